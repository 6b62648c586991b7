#pragma once
// Writes a layered picture and its composite as an 8-bit RGB PSD document (version 1): every layer at
// canvas size with transparency, red, green and blue packed with PackBits, the merged image as
// three packed channels, and each layer's name, opacity, visibility, lock, blend mode and colour
// label in its record. One exporter serves one save. Only one canvas-sized scratch image and one
// plane are held, whatever the layer count; the channel lengths are patched in at the end.
//
// A save that fails in any write, seek or close fails, so a full disk is never reported as a
// written file (the caller then keeps the user's file and drops the incomplete one). Mask and
// stencil layers are written as empty layers, as every layer without four channels.

#include "awFileMetadata.h"
#include "awLayeredPicture.h"
#include "awUtilError.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class ilSPMemoryImg;
namespace awOS {
class Filename;
}
namespace awUtil {
class AsyncTaskProgress;
}

class awPhotoshopFileExporter {
public:
    awPhotoshopFileExporter() = default;
    virtual ~awPhotoshopFileExporter();
    awPhotoshopFileExporter(const awPhotoshopFileExporter&) = delete;
    awPhotoshopFileExporter& operator=(const awPhotoshopFileExporter&) = delete;

    // Whether layer colours are divided by alpha before writing (on by default).
    void setUnPremultiplyAlpha(bool on) { m_unPremultiply = on; }

    // Codes of writePicture's errors.
    enum ErrorCode : std::int32_t {
        eNothingToWrite = 1, // no layers, or no RGBA composite (no file is made)
        eCannotCreate = 2,   // the file cannot be created (the system's reason follows)
        eWriteFailed = 3,    // a write, seek or close failed, or a section outgrew the format
        eNoMemory = 4,       // no room for the canvas-sized scratch image
    };

    // Writes the picture's layers and composite (RGBA, rows bottom first) to path, at the
    // picture's resolution (as pixels per inch). Succeeds when written, and also when the
    // progress was cancelled (the caller then discards the incomplete file).
    awUtil::Error writePicture(const awLayeredPicture& picture, const awOS::Filename& path,
                               awUtil::AsyncTaskProgress* progress);
    // writePicture of the stack's picture, with the resolution of metadata when given: false
    // when it fails (awImageFileStack.cpp: the engine's side).
    bool savePSDImg(ilSPMemoryImg& composite, const awOS::Filename& path, int stack, awFileMetadata* metadata,
                    bool option, awUtil::AsyncTaskProgress* progress);
    // After savePSDImg: why it failed, or success.
    const awUtil::Error& error() const { return m_error; }

    // Packs rows of width bytes from plane and writes them after their byte-count table (at
    // countTableOffset when given, else right before the rows), preceded by the compression word 1
    // when asked. Returns the bytes written here, -1 on failure (the file position is then back
    // at the start).
    std::int64_t WritePackBitsChannel(std::uint32_t width, const std::uint8_t* plane, std::uint32_t rows,
                                      std::FILE* file, bool writeCompressionWord, std::int64_t countTableOffset = -1);
    // Packs one row of PackBits into out (room for 2 x width + 2 bytes); the packed length, or -1
    // when it would not fit.
    static int PackRow(const std::uint8_t* row, std::uint32_t width, std::uint8_t* out, std::size_t room);

private:
    struct ChannelRecord {
        std::int64_t listOffset = 0;
        std::uint32_t lengths[4] = {0, 0, 0, 0};
    };

    bool WriteFileHeader();
    bool WriteImageResources();
    bool WriteLayerInformation(float share, awUtil::AsyncTaskProgress* progress);
    std::int64_t WriteLayerRecord(unsigned int i);
    std::int64_t WriteLayerData(unsigned int i, float share, awUtil::AsyncTaskProgress* progress);
    bool PopulateCurLayerImage(unsigned int index);
    bool WriteImageData(ilSPMemoryImg& composite, float share, awUtil::AsyncTaskProgress* progress);
    bool BackPatchChannelSizes();
    std::int64_t WriteChannelData(std::uint32_t width, const std::uint8_t* plane, std::uint32_t height, std::FILE* file);
    // One byte of each scratch pixel, rows from the top of the picture down.
    void FillPlane(const std::uint8_t* pixels, int channel, float share, awUtil::AsyncTaskProgress* progress);

    bool put(const void* data, std::size_t n);
    bool put8(std::uint8_t v) { return put(&v, 1); }
    bool put16(std::uint16_t v);
    bool put32(std::uint32_t v);
    bool seekTo(std::int64_t offset);
    std::int64_t tell();

    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::int32_t m_xResolution = 100;
    std::int32_t m_yResolution = 100;
    std::uint32_t m_layerCount = 0;
    std::FILE* m_file = nullptr;
    const awLayeredPicture* m_picture = nullptr; // during writePicture
    int m_errno = 0;                             // the system's error number at the first failure
    awUtil::Error m_error;                       // savePSDImg's
    int m_stackX = 0;
    int m_stackY = 0;
    bool m_ok = true;
    bool m_unPremultiply = true;
    std::vector<std::uint8_t> m_scratch; // width x height RGBA, rows bottom first
    std::vector<std::uint8_t> m_plane;   // width x height
    std::vector<std::uint8_t> m_rowBuffer;
    std::vector<std::uint8_t> m_countTable;
    std::vector<ChannelRecord> m_channels; // entry 0 stays empty
};
