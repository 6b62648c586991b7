#include "FlatHostileFiles.h"

#include "awDamagedJpegHeaders.h"
#include "awHarmlessJpegs.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gif_lib.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace flatHostile {

namespace {

void putLE16(std::string& s, int v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

void putLE32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}

// The 14-byte file header and a DIB header of headerSize bytes (its first 40 bytes as given,
// the rest zero), without pixels.
std::string bmpHeaders(std::uint32_t headerSize, std::int32_t w, std::int32_t h, int bits, std::uint32_t compression,
                       std::uint32_t pixelOffset, std::uint32_t colours = 0)
{
    std::string s = "BM";
    putLE32(s, 0); // file size: not read
    putLE32(s, 0);
    putLE32(s, pixelOffset);
    putLE32(s, headerSize);
    putLE32(s, std::uint32_t(w));
    putLE32(s, std::uint32_t(h));
    putLE16(s, 1);
    putLE16(s, bits);
    putLE32(s, compression);
    putLE32(s, 0); // image size: not read
    putLE32(s, 2835);
    putLE32(s, 2835);
    putLE32(s, colours);
    putLE32(s, 0);
    if (headerSize > 40 && headerSize < 4096)
        s.append(headerSize - 40, '\0');
    return s;
}

int gifWrite(GifFileType* gif, const GifByteType* data, int n)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), std::size_t(n));
    return n;
}

// A plain uncompressed grey TIFF of w x h in one strip, written by hand with its directory
// before the strip (libtiff puts it after), so that a file cut short keeps its header whole.
std::string tiffDirectoryFirst(std::uint16_t w, std::uint16_t h)
{
    std::string s("II*\0", 4);
    putLE32(s, 8);
    const std::uint32_t entries = 9, data = 8 + 2 + entries * 12 + 4;
    putLE16(s, int(entries));
    auto entry = [&s](int tag, int type, std::uint32_t value) {
        putLE16(s, tag);
        putLE16(s, type);
        putLE32(s, 1);
        putLE32(s, value); // a short's value sits in the low bytes
    };
    entry(256, 3, w);         // width
    entry(257, 3, h);         // length
    entry(258, 3, 8);         // bits per sample
    entry(259, 3, 1);         // no compression
    entry(262, 3, 1);         // black is zero
    entry(273, 4, data);      // strip offset
    entry(277, 3, 1);         // samples per pixel
    entry(278, 3, h);         // rows per strip
    entry(279, 4, std::uint32_t(w) * h); // strip byte count
    putLE32(s, 0);
    for (std::uint32_t i = 0; i < std::uint32_t(w) * h; ++i)
        s += char(i * 7);
    return s;
}

// A plain TIFF written by libtiff: w x h RGBA, rows strips of rowsPerStrip rows, each written
// when writeStrips is set (else the directory claims strips that are not there).
std::string tiffFile(std::uint32_t w, std::uint32_t h, std::uint32_t rowsPerStrip, bool writeStrips)
{
    awTest::TempFolder dir("vqFlatHostile");
    const std::string path = dir / "t.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    const std::uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (writeStrips) {
        std::string strip(std::size_t(w) * 4 * rowsPerStrip, '\0');
        for (std::uint32_t k = 0; k < (h + rowsPerStrip - 1) / rowsPerStrip; ++k)
            TIFFWriteEncodedStrip(tif, k, strip.data(), tmsize_t(strip.size()));
    } else {
        // One small strip for a directory that claims many.
        std::string strip(std::size_t(w) * 4, '\0');
        TIFFWriteEncodedStrip(tif, 0, strip.data(), tmsize_t(strip.size()));
    }
    TIFFClose(tif);
    return awTest::readFile(path);
}

// The first strip's or tile's place in a TIFF: its offset and byte count, which lie within the
// bytes; false when there is none.
bool firstStrip(const std::string& bytes, std::uint64_t& offset, std::uint64_t& count)
{
    awTest::TempFolder dir("vqFlatHostile");
    const std::string path = dir / "s.tif";
    if (!awTest::writeFile(path, bytes))
        return false;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return false;
    const bool tiled = TIFFIsTiled(tif);
    std::uint64_t* offsets = nullptr;
    std::uint64_t* counts = nullptr;
    const bool found = TIFFGetField(tif, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) == 1 &&
                       TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) == 1;
    if (found) {
        offset = offsets[0];
        count = counts[0];
    }
    TIFFClose(tif);
    return found && offset <= bytes.size() && count <= bytes.size() - offset;
}

void putBE32(std::string& s, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        s += char((v >> (8 * i)) & 0xFF);
}

std::string pngChunk(const char* type, const std::string& data)
{
    std::string s;
    putBE32(s, std::uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    s += body;
    putBE32(s, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    return s;
}

// A PNG claiming w x h of the colour type and depth given, whose pixel data is `rows` rows (each
// a filter byte of 0 and samples of byte value 0x5A) compressed whole.
std::string pngFile(std::uint32_t w, std::uint32_t h, int colourType, int depth, std::uint32_t rows)
{
    const int samples = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const std::size_t rowBytes = 1 + (std::size_t(w) * std::size_t(samples) * std::size_t(depth) + 7) / 8;
    std::string raw;
    for (std::uint32_t y = 0; y < rows; ++y)
        raw += '\0' + std::string(rowBytes - 1, '\x5A');
    std::string packed(compressBound(uLong(raw.size())), '\0');
    uLongf packedSize = uLongf(packed.size());
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 6) != Z_OK)
        return {};
    packed.resize(packedSize);
    std::string header;
    putBE32(header, w);
    putBE32(header, h);
    header += char(depth);
    header += char(colourType);
    header += std::string(3, '\0'); // deflate, adaptive filters, not interlaced
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", packed) + pngChunk("IEND", "");
}

} // namespace

std::string runLengthBmp(int bits, std::int32_t w, std::int32_t h, const std::string& codes, int compression)
{
    if (compression < 0)
        compression = bits == 4 ? 2 : 1;
    std::string s = bmpHeaders(40, w, h, bits, std::uint32_t(compression), 14 + 40 + 16 * 4, 16);
    for (int i = 0; i < 16; ++i) {
        s += char(0);        // blue
        s += char(255 - i);  // green
        s += char(i);        // red
        s += char(0);
    }
    return s + codes;
}

std::string gifFile(int w, int h, const std::vector<std::string>& frames, int colours)
{
    int bits = 1;
    while ((1 << bits) < colours)
        ++bits;
    std::string s = "GIF89a";
    putLE16(s, w);
    putLE16(s, h);
    s += char(0x80 | (bits - 1)); // a global table of 2^bits entries
    s += '\0';
    s += '\0';
    for (int i = 0; i < (1 << bits); ++i) {
        const bool twoColours = bits == 1;
        s += char(twoColours ? (i ? 255 : 0) : i);
        s += char(twoColours ? 0 : 255 - i);
        s += '\0';
    }
    for (const std::string& f : frames)
        s += f;
    s += ';';
    return s;
}

std::string gifFrame(int left, int top, int w, int h, const std::vector<std::string>& rows, bool interlaced)
{
    // giflib writes a whole file; the frame is what lies between its header with a global table
    // of 256 entries (13 + 768 bytes) and its trailer.
    std::string file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, gifWrite, &error);
    if (!gif)
        return {};
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    bool ok = EGifPutScreenDesc(gif, left + w, top + h, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, left, top, w, h, interlaced, nullptr) == GIF_OK;
    for (std::size_t i = 0; ok && i < rows.size(); ++i) {
        std::string row = rows[i];
        ok = EGifPutLine(gif, reinterpret_cast<GifPixelType*>(row.data()), int(row.size())) == GIF_OK;
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    if (!ok || file.size() < 13 + 768 + 1)
        return {};
    return file.substr(13 + 768, file.size() - (13 + 768) - 1);
}

std::string gifEmptyFrame(int w, int h)
{
    std::string s(1, ',');
    putLE16(s, 0);
    putLE16(s, 0);
    putLE16(s, w);
    putLE16(s, h);
    s += '\0';
    // LZW of code size 2: the clear code (4) and the end code (5) in 3 bits each, then the end
    // of the data blocks.
    s += '\x02';
    s += std::string("\x02\x2C\x00\x00", 4);
    return s;
}

std::vector<RunLengthCase> runLengthCodes()
{
    // Pixels the codes pass over hold entry 0, as those painted with it do.
    auto bytes = [](std::initializer_list<int> b) {
        std::string s;
        for (int v : b)
            s += char(v);
        return s;
    };
    return {
        {"RLE8 runs, ends of rows and the end of the picture before its top",
         runLengthBmp(8, 4, 3, bytes({2, 1, 0, 0, 4, 2, 0, 0, 1, 3, 0, 1})), {"1100", "2222", "3000"}},
        {"RLE8 moved right and up", runLengthBmp(8, 4, 3, bytes({1, 1, 0, 2, 2, 1, 1, 2, 0, 0, 0, 1})),
         {"1000", "0002", "0000"}},
        {"RLE8 moved up from its row's end to the top",
         runLengthBmp(8, 4, 3, bytes({4, 5, 0, 2, 0, 2, 0, 1})), {"5555", "0000", "0000"}},
        {"RLE8 pixels as they are, of odd count with a pad byte, and of even count",
         runLengthBmp(8, 4, 3, bytes({0, 3, 7, 8, 9, 0, 1, 10, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1})), {"789a", "1234", "0000"}},
        {"RLE8 whose rows all end but no end code follows",
         runLengthBmp(8, 4, 3, bytes({4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0})), {"1111", "2222", "3333"}},
        {"RLE8 runs into the row's padding, as ImageMagick writes them, not painted there",
         runLengthBmp(8, 3, 2, bytes({4, 1, 0, 0, 0, 4, 2, 3, 4, 5, 0, 1})), {"111", "234"}},
        {"RLE4 runs of two indices by turns", runLengthBmp(4, 5, 2, bytes({5, 0x12, 0, 0, 3, 0xab, 0, 1})),
         {"12121", "aba00"}},
        {"RLE4 pixels as they are, of odd count, each padded to even bytes",
         runLengthBmp(4, 5, 2, bytes({0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 0, 3, 0xcd, 0xe0, 2, 0xff, 0, 1})),
         {"34567", "cdeff"}},
        {"RLE4 moved right and up", runLengthBmp(4, 5, 2, bytes({2, 0xab, 0, 2, 1, 1, 1, 0xc0, 0, 1})),
         {"ab000", "000c0"}},
    };
}

std::string withDamagedFirstStrip(const std::string& bytes, bool zeros)
{
    std::uint64_t offset = 0, count = 0;
    if (!firstStrip(bytes, offset, count))
        return {};
    std::string out = bytes;
    std::uint32_t seed = 4242;
    for (std::uint64_t i = count / 4; i < count * 3 / 4; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[offset + i] = zeros ? '\0' : char(seed >> 24);
    }
    return out;
}

std::vector<Case> damagedFlatPictures()
{
    std::vector<Case> cases;
    // --- BMP
    // The 52-byte header of bit fields with alpha (compression 6) ends the file: its fourth
    // mask would lie 4 bytes past the end.
    cases.push_back({"BMP whose alpha mask lies past its end", bmpHeaders(52, 1, 1, 32, 6, 66), false});
    cases.push_back({"BMP of 40-byte header cut before its masks", bmpHeaders(40, 1, 1, 32, 3, 54), false});
    cases.push_back({"BMP whose header is longer than the file", bmpHeaders(0xFFFFFFF0u, 1, 1, 24, 0, 54), false});
    cases.push_back({"BMP core header cut short", bmpHeaders(12, 1, 1, 24, 0, 26).substr(0, 20), false});
    cases.push_back({"BMP whose pixels lie past its end", bmpHeaders(40, 4, 4, 24, 0, 0xFFFFFF00u) + std::string(48, 'x'), false});
    cases.push_back({"BMP claiming 30000 x 30000", bmpHeaders(40, 30000, 30000, 24, 0, 54) + std::string(64, 'x'), false});
    cases.push_back({"BMP of palette past its end", bmpHeaders(40, 2, 2, 8, 0, 54, 0xFFFFFFFFu) + std::string(8, 'x'), false});
    // Run-length BMPs of 4 x 3 (8 bits a pixel, no row padding) and 5 x 2 (4 bits): codes that
    // would paint past a padded row or the picture, streams cut short, layouts the format has no
    // run lengths for.
    const std::string rows8 = std::string("\x04\x01\x00\x00", 4) + std::string("\x04\x02\x00\x00", 4) +
                              std::string("\x04\x03\x00\x00", 4);
    const std::string end("\x00\x01", 2);
    cases.push_back({"RLE8 of three whole rows", runLengthBmp(8, 4, 3, rows8 + end), true});
    cases.push_back({"RLE8 whose rows all end but no end code follows", runLengthBmp(8, 4, 3, rows8), true});
    cases.push_back({"RLE8 of an end code alone", runLengthBmp(8, 4, 3, end), true});
    cases.push_back({"RLE8 whose run passes its row's end", runLengthBmp(8, 4, 3, std::string("\x05\x01", 2) + end), false});
    cases.push_back({"RLE8 whose second run passes its row's end",
                     runLengthBmp(8, 4, 3, std::string("\x03\x01\x02\x01", 4) + end), false});
    cases.push_back({"RLE8 whose pixels as they are pass the row's end",
                     runLengthBmp(8, 4, 3, std::string("\x00\x05\x01\x02\x03\x04\x05\x00", 8) + end), false});
    cases.push_back({"RLE8 moved past its row's end", runLengthBmp(8, 4, 3, std::string("\x00\x02\x05\x00", 4) + end), false});
    cases.push_back({"RLE8 moved past its top", runLengthBmp(8, 4, 3, std::string("\x00\x02\x00\x04", 4) + end), false});
    cases.push_back({"RLE8 painting after its last row", runLengthBmp(8, 4, 3, rows8 + "\x01\x01" + end), false});
    cases.push_back({"RLE8 moved to its top, then painting",
                     runLengthBmp(8, 4, 3, std::string("\x00\x02\x00\x03\x01\x01", 6) + end), false});
    cases.push_back({"RLE8 without its end code", runLengthBmp(8, 4, 3, rows8.substr(0, 8)), false});
    cases.push_back({"RLE8 cut inside a code", runLengthBmp(8, 4, 3, rows8.substr(0, 9)), false});
    cases.push_back({"RLE8 cut inside a move", runLengthBmp(8, 4, 3, std::string("\x00\x02\x01", 3)), false});
    cases.push_back({"RLE8 cut inside pixels as they are", runLengthBmp(8, 4, 3, std::string("\x00\x04\x01\x02", 4)), false});
    cases.push_back({"RLE8 whose last pixels as they are lack their pad byte",
                     runLengthBmp(8, 4, 3, std::string("\x00\x03\x01\x02\x03", 5)), false});
    cases.push_back({"RLE8 without codes", runLengthBmp(8, 4, 3, ""), false});
    cases.push_back({"RLE8 whose codes start past its end", bmpHeaders(40, 4, 3, 8, 1, 0x7FFFFFF0u) + rows8 + end, false});
    cases.push_back({"RLE8 stored top row first", runLengthBmp(8, 4, -3, rows8 + end), false});
    cases.push_back({"RLE8 of 4 bits a pixel", runLengthBmp(4, 4, 3, rows8 + end, 1), false});
    cases.push_back({"RLE4 of 8 bits a pixel", runLengthBmp(8, 4, 3, rows8 + end, 2), false});
    // A row of 5 at 4 bits is padded to 8 pixels.
    cases.push_back({"RLE4 whose run passes its padded row's end", runLengthBmp(4, 5, 2, std::string("\x09\x12", 2) + end), false});
    cases.push_back({"RLE4 whose pixels as they are pass the padded row's end",
                     runLengthBmp(4, 5, 2, std::string("\x00\x09\x12\x34\x56\x78\x90\x00", 8) + end), false});
    cases.push_back({"RLE4 moved past its padded row's end", runLengthBmp(4, 5, 2, std::string("\x04\x12\x00\x02\x05\x00", 6) + end), false});
    cases.push_back({"RLE4 cut inside pixels as they are", runLengthBmp(4, 5, 2, std::string("\x00\x05\x12\x34", 4)), false});
    cases.push_back({"RLE4 moved past its top", runLengthBmp(4, 5, 2, std::string("\x00\x02\x00\x03", 4) + end), false});
    // --- PNG of 16 bits per sample (read, reduced to 8 bits)
    const std::string png16 = pngFile(64, 64, 6, 16, 64);
    cases.push_back({"16-bit PNG", png16, true});
    cases.push_back({"16-bit PNG followed by other bytes", pngFile(4, 2, 4, 16, 2) + "trailing bytes", true});
    cases.push_back({"16-bit PNG cut in its pixels", png16.substr(0, png16.size() / 2), false});
    cases.push_back({"16-bit PNG whose pixels hold 1 row of 64", pngFile(64, 64, 0, 16, 1), false});
    cases.push_back({"16-bit PNG claiming 40000 x 2", pngFile(40000, 2, 6, 16, 2), false});
    cases.push_back({"16-bit PNG claiming 7000 x 7000", pngFile(7000, 7000, 2, 16, 1), false});
    cases.push_back({"PNG of a 16-bit palette", pngFile(2, 2, 3, 16, 2), false});
    std::string badSum = png16;
    badSum[badSum.size() - 12 - 1] ^= 0x40; // the IDAT's checksum, just before the 12 bytes of IEND
    cases.push_back({"16-bit PNG whose pixels fail their checksum", badSum, false});
    // Headers whose values no PNG may hold, and a file without pixel data: each chunk whole and
    // its sum sound, so only the decoder tells.
    const std::string header8 = pngFile(4, 2, 6, 8, 2);
    std::string depth3 = header8, type5 = header8;
    depth3[24] = 3;
    type5[25] = 5;
    for (std::string* forged : {&depth3, &type5}) {
        const std::string body = forged->substr(12, 17);
        const std::uint32_t sum = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
        for (int i = 0; i < 4; ++i)
            (*forged)[29 + std::size_t(i)] = char(sum >> (24 - 8 * i));
    }
    cases.push_back({"PNG of bit depth 3", depth3, false});
    cases.push_back({"PNG of colour type 5", type5, false});
    cases.push_back({"PNG without pixel data", header8.substr(0, 33) + pngChunk("IEND", ""), false});
    // --- JPEG: its decoder only warns when the data runs out or is damaged, and fills the rows it
    // could not decode with grey.
    const std::string jpeg = awTest::readFile(std::string(TESTDATA_DIR) + "/flat/noise.jpg");
    const std::string progressive = awTest::readFile(std::string(TESTDATA_DIR) + "/flat/noise-progressive.jpg");
    cases.push_back({"JPEG", jpeg, true});
    cases.push_back({"JPEG followed by other bytes", jpeg + "trailing bytes", true});
    // Bytes the decoder warns of where no pixel is: the picture opens whole.
    for (awHarmlessJpegs::Variant& v : awHarmlessJpegs::of(jpeg))
        cases.push_back({v.name, std::move(v.bytes), true});
    // Damaged in its header: libjpeg would decode another picture than the file's.
    const std::string exif = awDamagedJpegHeaders::withExifThumbnail(
        jpeg, awTest::readFile(std::string(TESTDATA_DIR) + "/flat/solid.jpg"));
    cases.push_back({"JPEG with an Exif thumbnail", exif, true});
    for (awDamagedJpegHeaders::Variant& v : awDamagedJpegHeaders::of(exif))
        cases.push_back({v.name, std::move(v.bytes), false});
    for (int percent : {30, 60, 95})
        cases.push_back({percent == 30 ? "JPEG cut at 30 %" : percent == 60 ? "JPEG cut at 60 %" : "JPEG cut at 95 %",
                         jpeg.substr(0, jpeg.size() * std::size_t(percent) / 100), false});
    cases.push_back({"JPEG without its end marker", jpeg.substr(0, jpeg.size() - 2), false});
    cases.push_back({"progressive JPEG cut at 60 %", progressive.substr(0, progressive.size() * 6 / 10), false});
    // 4 KB of the scan overwritten (a fixed sequence of bytes).
    std::string overwritten = jpeg;
    std::uint32_t seed = 777;
    const std::size_t scan = jpeg.find("\xFF\xDA");
    for (std::size_t i = 0; scan != std::string::npos && i < 4096 && scan + 1000 + i < jpeg.size() - 2; ++i) {
        seed = seed * 1664525u + 1013904223u;
        overwritten[scan + 1000 + i] = char(seed >> 24);
    }
    cases.push_back({"JPEG whose scan has 4 KB overwritten", overwritten, false});
    // --- GIF
    const std::string pixelRow(4, '\x01');
    const std::string smallFrame = gifFrame(0, 0, 4, 2, {pixelRow, pixelRow});
    cases.push_back({"GIF whose frame is larger than its screen", gifFile(1, 1, {gifFrame(0, 0, 2, 2, {"\x01\x01", "\x01\x01"})}), false});
    cases.push_back({"GIF frame of 46340 x 46340 on a 1 x 1 screen", gifFile(1, 1, {gifEmptyFrame(46340, 46340)}), false});
    std::vector<std::string> bombs(200, gifEmptyFrame(6000, 6000));
    cases.push_back({"GIF of 200 frames of 6000 x 6000 on a 64 x 48 screen", gifFile(64, 48, bombs), false});
    bombs[0] = smallFrame;
    cases.push_back({"GIF whose frames after the first are damaged", gifFile(4, 2, bombs), true});
    cases.push_back({"GIF without a frame", gifFile(4, 2, {}), false});
    cases.push_back({"GIF cut in its first frame", gifFile(4, 2, {smallFrame}).substr(0, 30), false});
    cases.push_back({"GIF of an empty screen", gifFile(0, 0, {smallFrame}), false});
    cases.push_back({"GIF screen of 40000 x 1", gifFile(40000, 1, {smallFrame}), false});
    // --- TIFF
    // A strip that cannot be read leaves its rows blank: the picture is refused.
    cases.push_back({"TIFF whose strips are missing", tiffFile(3000, 1365, 16, false), false});
    cases.push_back({"TIFF claiming 40000 x 2", tiffFile(40000, 2, 2, true), false});
    std::string cut = tiffFile(64, 64, 8, true);
    cases.push_back({"TIFF cut in its strips", cut.substr(0, cut.size() / 3), false});
    const std::string directoryFirst = tiffDirectoryFirst(64, 64);
    cases.push_back({"TIFF with its directory first", directoryFirst, true});
    cases.push_back({"TIFF with its directory first cut in its strip", directoryFirst.substr(0, directoryFirst.size() / 2),
                     false});
    // --- JPEG-compressed TIFF: libjpeg only warns of damage in a strip's data, and fills grey.
    const struct {
        const char* file;
        const char* whole;
        const char* zeroed;
        const char* overwritten;
    } jpegTiffs[] = {
        {"ycbcr-strips.tif", "JPEG-compressed TIFF, YCbCr in strips",
         "JPEG-compressed TIFF, YCbCr in strips, its first strip zeroed in the middle",
         "JPEG-compressed TIFF, YCbCr in strips, its first strip overwritten in the middle"},
        {"rgb-strips.tif", "JPEG-compressed TIFF, RGB in strips",
         "JPEG-compressed TIFF, RGB in strips, its first strip zeroed in the middle",
         "JPEG-compressed TIFF, RGB in strips, its first strip overwritten in the middle"},
        {"ycbcr-tiles.tif", "JPEG-compressed TIFF, YCbCr in tiles",
         "JPEG-compressed TIFF, YCbCr in tiles, its first tile zeroed in the middle",
         "JPEG-compressed TIFF, YCbCr in tiles, its first tile overwritten in the middle"},
    };
    for (const auto& t : jpegTiffs) {
        const std::string whole = awTest::readFile(std::string(TESTDATA_DIR) + "/jpeg/" + t.file);
        cases.push_back({t.whole, whole, true});
        cases.push_back({t.zeroed, withDamagedFirstStrip(whole, true), false});
        cases.push_back({t.overwritten, withDamagedFirstStrip(whole, false), false});
    }
    return cases;
}

} // namespace flatHostile
