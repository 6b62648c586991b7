#pragma once
// Decoders and encoders of single pictures (PNG, JPEG, GIF, BMP, plain TIFF) behind the flattened
// format awQuickTimeImageIO. Pictures in memory are the system's: 8 bits, R G B A with colour
// premultiplied, row 0 at the bottom. Files hold straight alpha, top row first.
// Every decoder refuses sizes beyond the canvas limits before allocating. PNG files of 16 bits per
// sample are reduced to 8 bits (rounded); TIFF layouts the RGBA reader does not take exactly
// (16 bits per sample, planar) are refused so the next format can try. JPEG-compressed TIFFs,
// which no other format reads, are read here, and refused with the cause told.
// Reentrant: no state outside each call.

#include "awReference.h"
#include "ilSPMemoryImg.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace FlatPictureCodecs {

enum class Kind { eUnknown, ePNG, eJPEG, eGIF, eBMP, eTIFF };
Kind sniff(const std::uint8_t* data, std::size_t size);

// The canvas limits: 30000 a side, 40960000 pixels.
bool sizeAllowed(std::int64_t width, std::int64_t height);

// The most bytes a picture file may hold: more than the largest picture's pixels stored raw
// at 16 bits a sample with alpha, with room for its other chunks.
constexpr std::size_t kMaxPictureFileBytes = std::size_t(1) << 30;
// Reads the file whole; false when it cannot be read or holds more than kMaxPictureFileBytes.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);
// The picture's size from its header alone (a JPEG's or a TIFF's turned as its orientation says).
bool readDimension(const std::string& path, int& width, int& height);

struct Decoded {
    aw::Reference<ilSPMemoryImg> image;
    double xPerInch = 72.0;  // pixels per inch the file records (72 when it records none)
    double yPerInch = 72.0;
    // Why the bytes could not be decoded, naming the file, when the decoder told; else empty.
    std::string why;
};
// Each answers false, leaving `out` empty, when the bytes are damaged or of a refused layout.
bool decodePngOrJpeg(const std::vector<std::uint8_t>& bytes, const std::string& name, Decoded& out);
bool decodeGif(const std::vector<std::uint8_t>& bytes, Decoded& out);
bool decodeBmp(const std::vector<std::uint8_t>& bytes, Decoded& out);
bool decodeTiff(const std::string& path, Decoded& out);

// Encoders. `row(y)` answers the picture's row y counted from the top, straight-alpha R G B A;
// the pointer stays valid until the next call. Resolutions in pixels per inch; 0 writes none.
// `error` receives the library's reason on failure. A failed write removes what it wrote.
using RowSource = std::function<const std::uint8_t*(int y)>;
struct EncodeJob {
    std::string path;
    int width = 0;
    int height = 0;
    RowSource row;
    double xPerInch = 0.0;
    double yPerInch = 0.0;
    bool opaque = false;        // every alpha is 255 (BMP then writes 24 bits)
    int jpegQuality = 90;
    int pngCompression = 6;
};
bool encodePng(const EncodeJob& job, std::string& error);
bool encodeJpeg(const EncodeJob& job, std::string& error);
bool encodeTiff(const EncodeJob& job, std::string& error);
bool encodeBmp(const EncodeJob& job, std::string& error);

// BMP pixels-per-metre and PNG pixels-per-metre from pixels per inch, rounded.
std::uint32_t perMetre(double perInch);

} // namespace FlatPictureCodecs
