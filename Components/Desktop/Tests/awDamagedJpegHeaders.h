#pragma once
// JPEG files damaged in their headers, for the tests of every path that reads a picture: libjpeg
// decodes each to some picture (warning of bytes it skipped between segments, or not at all), but
// not to the whole file's, so each must be refused.

#include "awHarmlessJpegs.h"

#include <cstddef>
#include <string>
#include <vector>

namespace awDamagedJpegHeaders {

using awHarmlessJpegs::Variant;

inline void appendLE(std::string& s, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An IFD entry of one value.
inline void appendEntry(std::string& s, unsigned tag, unsigned type, unsigned value)
{
    appendLE(s, tag, 2);
    appendLE(s, type, 2);
    appendLE(s, 1, 4);
    appendLE(s, value, 4);
}

// whole (a JPEG file) with an Exif segment after its start marker, as cameras write it: its
// second directory holds thumbnail (another JPEG file) as the embedded picture, at the segment's
// end. The thumbnail is given a comment after its start marker, of a length that puts the
// comment's marker a whole number of 256 bytes before the segment's end, so that lowering the high
// byte of the segment's length lands the reader exactly on that marker.
inline std::string withExifThumbnail(const std::string& whole, const std::string& thumbnail)
{
    const std::size_t pad = (256 - (thumbnail.size() + 2) % 256) % 256;
    std::string comment = "\xFF\xFE";
    comment += static_cast<char>((pad + 2) >> 8);
    comment += static_cast<char>((pad + 2) & 0xFF);
    comment += std::string(pad, 'c');
    const std::string embedded = thumbnail.substr(0, 2) + comment + thumbnail.substr(2);
    std::string tiff("II*\0", 4);
    appendLE(tiff, 8, 4);
    appendLE(tiff, 1, 2);  // the first directory at 8: the orientation, then the second's offset
    appendEntry(tiff, 0x0112, 3, 1);
    appendLE(tiff, 26, 4);
    appendLE(tiff, 3, 2);  // the second at 26: a JPEG thumbnail, where it is, how long
    appendEntry(tiff, 0x0103, 3, 6);
    appendEntry(tiff, 0x0201, 4, 26 + 2 + 3 * 12 + 4);
    appendEntry(tiff, 0x0202, 4, static_cast<unsigned>(embedded.size()));
    appendLE(tiff, 0, 4);
    const std::string body = std::string("Exif\0\0", 6) + tiff + embedded;
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>((body.size() + 2) >> 8);
    segment += static_cast<char>((body.size() + 2) & 0xFF);
    return whole.substr(0, 2) + segment + body + whole.substr(2);
}

// The variants of exif, a file made by withExifThumbnail of a whole file whose first segment is
// not the Exif one, that are damaged in its header: a byte inserted in its first quantization
// table, its first Huffman table or its frame header, and the Exif segment's length with one byte
// changed (the reader resuming inside the thumbnail, exactly at its comment marker, beside the
// segment's end or past it). None for any other bytes.
inline std::vector<Variant> of(const std::string& exif)
{
    if (exif.size() < 6 || exif.compare(0, 4, "\xFF\xD8\xFF\xE1") != 0)
        return {};
    const unsigned char high = static_cast<unsigned char>(exif[4]);
    const unsigned char low = static_cast<unsigned char>(exif[5]);
    const std::size_t end = 4 + (std::size_t(high) << 8 | low);
    const std::size_t comment = exif.find("\xFF\xFE", 4);
    const std::size_t tables = exif.find("\xFF\xDB", end);
    const std::size_t huffman = exif.find("\xFF\xC4", end);
    std::size_t frame = end;
    while (frame < exif.size() && exif.compare(frame, 2, "\xFF\xC0") != 0 && exif.compare(frame, 2, "\xFF\xC2") != 0)
        ++frame;
    if (high < 2 || comment == std::string::npos || (end - comment) % 256 != 0 || tables == std::string::npos ||
        huffman == std::string::npos || frame >= exif.size())
        return {};
    std::vector<Variant> variants;
    const auto inserted = [&](const char* name, std::size_t at, char byte) {
        std::string bytes = exif;
        bytes.insert(at, 1, byte);
        variants.push_back({name, bytes});
    };
    const auto lengthByte = [&](const char* name, std::size_t at, unsigned char value) {
        std::string bytes = exif;
        bytes[at] = static_cast<char>(value);
        variants.push_back({name, bytes});
    };
    inserted("a byte inserted in a quantization table", tables + 10, '\x20');
    inserted("a byte inserted in a Huffman table", huffman + 24, '\x03');
    inserted("a byte inserted in the frame header", frame + 5, '\x10');
    lengthByte("the Exif length 256 bytes short: the reader resumes inside the thumbnail", 4,
               static_cast<unsigned char>(high - 1));
    lengthByte("the Exif length 1 byte off", 5,
               static_cast<unsigned char>(low ^ 1));
    lengthByte("the Exif length exactly as short as the thumbnail: the reader resumes at its comment marker", 4,
               static_cast<unsigned char>(high - (end - comment) / 256));
    lengthByte("the Exif length 256 bytes long: the reader resumes past the segment", 4,
               static_cast<unsigned char>(high + 1));
    return variants;
}

}  // namespace awDamagedJpegHeaders
