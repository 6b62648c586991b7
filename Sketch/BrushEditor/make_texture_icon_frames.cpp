// Writes the frames and the mask of the texture icons into the folder named on the command line
// (the build's "resources" beside the program). Status 0 when all were written, 1 otherwise (one
// line on standard error).

#include "TpTextureIconFrames.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_texture_icon_frames FOLDER\n");
        return 1;
    }
    const awUtil::Error error = TpTextureIconFrames::writeAll(awString::IString(argv[1], awString::eUTF8));
    if (error.failed()) {
        std::fprintf(stderr, "make_texture_icon_frames: %s\n", error.message());
        return 1;
    }
    return 0;
}
