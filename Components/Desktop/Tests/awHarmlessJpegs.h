#pragma once
// JPEG files that differ from a whole one only where no pixel is, for the tests of every path
// that reads a picture: libjpeg warns of all but the bytes after the end, and decodes each to
// the whole file's pixels (as other programs do), so each must read as that file.

#include <string>
#include <vector>

namespace awHarmlessJpegs {

struct Variant {
    const char* name;
    std::string bytes;
};

// The variants of whole, a JPEG file with a JFIF header and quantization tables that ends in its
// end-of-image marker; none for any other bytes.
inline std::vector<Variant> of(const std::string& whole)
{
    const std::size_t tables = whole.find("\xFF\xDB");
    const std::size_t jfif = whole.find(std::string("JFIF\0", 5));
    if (tables == std::string::npos || jfif == std::string::npos || whole.size() < 4 ||
        whole.compare(whole.size() - 2, 2, "\xFF\xD9") != 0)
        return {};
    std::string stray = whole;  // "3 extraneous bytes before marker 0xdb"
    stray.insert(tables, 3, '\0');
    std::string padded = whole;  // as writers that fill a fixed size leave it
    padded.insert(whole.size() - 2, 64, '\0');
    std::string version = whole;  // "unknown JFIF revision number 3.01"
    version[jfif + 5] = 3;
    return {{"3 zero bytes between two header segments", stray},
            {"64 zero bytes before the end marker", padded},
            {"bytes after the end marker", whole + "bytes after the picture"},
            {"JFIF version 3", version}};
}

}  // namespace awHarmlessJpegs
