// Writes the marker colour library's and the palette pictures' pictures into the folder named on
// the command line (the build's "resources" beside the program). Status 0 when all were written,
// 1 otherwise (one line on standard error).

#include "TpMarkerPictures.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_marker_pictures FOLDER\n");
        return 1;
    }
    const awUtil::Error error = TpMarkerPictures::writeAll(awString::IString(argv[1], awString::eUTF8));
    if (error.failed()) {
        std::fprintf(stderr, "make_marker_pictures: %s\n", error.message());
        return 1;
    }
    return 0;
}
