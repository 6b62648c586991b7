#pragma once
// A small read-only library for layered PSD documents (version 1). PSDOpen parses a file up to its
// image data: header, colour mode data, image resources and every layer record. Channels are then
// decoded one at a time (raw, PackBits, Zip, Zip with prediction; 8 or 16 bits per sample), the
// merged image as consecutive planes, and separate planes interleaved into 32-bit pixels.
//
// Errors are codes kept in the PSDFile (PSDGetLastError): 0 none, 2 out of memory, 3 the file
// could not be opened, 5 not a PSD or damaged (a wrong signature or version, a length that runs
// past its section or the file, an inverted rectangle). Every length is checked against the bytes
// that remain before anything is read or allocated for it. Callers check the error after PSDOpen
// and always PSDClose. One PSDFile serves one thread at a time (it has one file position).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vrnh::libPSD {

enum PSDError : int {
    kPSDNoError = 0,
    kPSDOutOfMemory = 2,
    kPSDCannotOpen = 3,
    kPSDNotPSD = 5,
    kPSDNoFile = 8,
};

struct ChannelInfo {
    std::int16_t id = 0;
    std::uint32_t length = 0;
};

// An image resource kept as it is (ids other than 1005, 1024 and 1057).
struct IMAGERESOURCES {
    std::uint16_t id = 0;
    std::string name;
    std::uint32_t length = 0; // rounded up to even
    std::vector<std::uint8_t> data;
};

// A tagged block of additional information ("8BIM" key length data).
struct PSDAdditionalInfo {
    std::uint32_t signature = 0;
    std::uint32_t key = 0;
    std::uint32_t length = 0;
    std::vector<std::uint8_t> data;
};

struct PSDFileMeta {
    // Resource 1005, present when hasResolution.
    bool hasResolution = false;
    std::uint32_t hRes = 0; // 16.16 fixed
    std::uint16_t hResUnit = 0;
    std::uint16_t widthUnit = 0;
    std::uint32_t vRes = 0;
    std::uint16_t vResUnit = 0;
    std::uint16_t heightUnit = 0;

    std::vector<std::uint8_t> colorModeData;

    // Resource 1024, present when hasLayerState.
    bool hasLayerState = false;
    std::uint16_t targetLayer = 0;

    char signature[4] = {0, 0, 0, 0};
    std::uint16_t version = 0;
    std::uint8_t reserved[6] = {0, 0, 0, 0, 0, 0};
    std::uint16_t channels = 0;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::uint16_t depth = 0;
    std::uint16_t mode = 0;

    // Resource 1057.
    bool hasVersionInfo = false;
    std::uint32_t versionInfoVersion = 0;
    bool hasRealMergedData = false;
    std::vector<std::uint16_t> writerName;
    std::vector<std::uint16_t> readerName;
    std::uint32_t fileVersion = 0;

    std::uint32_t layerCount = 0; // the absolute value of the stored count
    std::vector<std::unique_ptr<IMAGERESOURCES>> resources;

    // Pixels per unit (the fixed value / 65536); 0 without resource 1005.
    float GetXResolution() const;
    float GetYResolution() const;
    // The vertical resolution's unit: 1 pixels per inch, 2 pixels per centimetre; 0 without 1005.
    int GetResUnit() const;
};

struct PSDLayerMeta {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::uint16_t channelCount = 0;
    std::vector<ChannelInfo> channels;
    std::uint32_t blendSignature = 0x3842494D; // "8BIM"
    std::uint32_t blendKey = 0x6E6F726D;       // "norm"
    std::uint8_t opacity = 255;
    std::uint8_t clipping = 0;
    std::uint8_t flags = 40;
    std::uint8_t filler = 0;
    std::uint32_t extraLength = 0;

    std::uint32_t maskLength = 0;
    std::int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
    std::uint8_t maskDefaultColor = 0, maskFlags = 0;
    std::uint8_t maskRealFlags = 0, maskRealBackground = 0;
    std::int32_t maskRealTop = 0, maskRealLeft = 0, maskRealBottom = 0, maskRealRight = 0;

    std::uint32_t blendingRangesLength = 0;
    std::uint32_t greySource = 0, greyDestination = 0;
    std::vector<std::uint32_t> channelRanges; // source, destination pairs

    std::string name; // UTF-8 when the record has "luni"
    std::uint8_t colorLabel = 0;
    std::uint32_t layerId = 0;
    // The group divider setting ("lsct" or "lsdk"): 0 a layer, 1 and 2 a group's opening record
    // (open or closed in the panel), 3 the record that bounds a group's layers from below.
    std::uint32_t sectionType = 0, sectionSignature = 0, sectionKey = 0;
    bool hasSection = false; // the record carries a divider setting
    std::vector<PSDAdditionalInfo> blocks;

    std::int64_t width() const { return std::int64_t(right) - left; }
    std::int64_t height() const { return std::int64_t(bottom) - top; }
    // width x height; INT64_MAX when that would not fit (each side may reach 2^32 - 1).
    std::int64_t pixelCount() const
    {
        const std::int64_t w = width(), h = height();
        return h != 0 && w > INT64_MAX / h ? INT64_MAX : w * h;
    }
    // 0 "norm", 1 "mul ", 2 "dark", 3 "diff", ... 22 "hMix"; 23 for any other key.
    int getBlendingType() const;
};

struct PSDFile;

// Opens and parses path (write false), or only creates it with "w+b" (write true). Null only when
// the object cannot be allocated; failures are in its error code.
PSDFile* PSDOpen(const char* path, bool write);
int PSDGetLastError(const PSDFile* file);
const PSDFileMeta* PSDGetFileMeta(const PSDFile* file);
const PSDLayerMeta* PSDGetLayerMeta(const PSDFile* file, unsigned int i);
// Decodes channel `channel` (its place in the record's list) of record `layer` into len bytes at
// dst, which is zeroed first. False for an unknown compression, damaged data, or output that would
// pass len; a channel of length 0 is all zeros and succeeds.
bool PSDReadChannelImageData(PSDFile* file, unsigned int layer, unsigned int channel, void* dst, unsigned long len);
// Decodes the merged image into dst as consecutive planes of width x height samples, as many as
// len holds (up to the file's channel count).
bool PSDReadCompositeImageData(PSDFile* file, unsigned int width, unsigned int height, void* dst, unsigned long len);
bool PSDReadImageData_RLE(PSDFile* file, unsigned int width, unsigned int height, void* dst, unsigned long len);
bool PSDReadImageData_Zip(PSDFile* file, unsigned int width, unsigned int height, void* dst, unsigned long len);
bool PSDReadImageData_PredicationZip(PSDFile* file, unsigned int width, unsigned int height, void* dst,
                                     unsigned long len);
// count pixels with the bytes R, G, B, A. Without a, alpha is 255; with premultiply (and all
// three colour planes) each colour becomes c x a / 255 rounded to nearest, (c x a + 127) / 255,
// unless a is 255. A missing colour plane reads as 0.
void PSDInterleaveImageData(int count, const unsigned char* r, const unsigned char* g, const unsigned char* b,
                            const unsigned char* a, unsigned int* out, bool premultiply);
void PSDClose(PSDFile* file);

// UTF-16BE code units to UTF-8; empty when a surrogate is unpaired.
std::string utf16ToUtf8(const std::vector<std::uint16_t>& units);

} // namespace vrnh::libPSD
