#pragma once
// JPEG files with an Exif segment recording an orientation, for the tests of every path that
// reads a picture. The structure is written the way cameras write it: "Exif", two zero bytes,
// then a TIFF structure whose first directory holds the image width and the orientation.

#include <cstddef>
#include <string>

namespace awExifJpegs {

inline void append(std::string& s, unsigned value, int bytes, bool bigEndian)
{
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((value >> (8 * (bigEndian ? bytes - 1 - i : i))) & 0xFF);
}

// The payload of an APP1 segment (the bytes after its length) whose first directory holds
// ImageWidth (a LONG) and Orientation (one SHORT of orientationType and orientationCount, its
// value orientation), in Motorola byte order when bigEndian, else Intel's.
inline std::string exifPayload(unsigned orientation, bool bigEndian, unsigned orientationType = 3,
                               unsigned orientationCount = 1)
{
    std::string tiff = bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    append(tiff, 8, 4, bigEndian);
    append(tiff, 2, 2, bigEndian);
    append(tiff, 0x0100, 2, bigEndian);  // ImageWidth, LONG
    append(tiff, 4, 2, bigEndian);
    append(tiff, 1, 4, bigEndian);
    append(tiff, 640, 4, bigEndian);
    append(tiff, 0x0112, 2, bigEndian);  // Orientation: a SHORT in the value field's first two bytes
    append(tiff, orientationType, 2, bigEndian);
    append(tiff, orientationCount, 4, bigEndian);
    append(tiff, orientation, 2, bigEndian);
    append(tiff, 0, 2, bigEndian);
    append(tiff, 0, 4, bigEndian);  // no next directory
    return std::string("Exif\0\0", 6) + tiff;
}

// jpeg (a JPEG file) with an APP1 segment of payload right after its start marker.
inline std::string withApp1(const std::string& jpeg, const std::string& payload)
{
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>((payload.size() + 2) >> 8);
    segment += static_cast<char>((payload.size() + 2) & 0xFF);
    return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

}  // namespace awExifJpegs
