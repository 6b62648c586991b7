// Writes the command table's pictures, the lagoon's and the gallery's into the folder named on the command line (the build's
// "resources" beside the program). Status 0 when all were written, 1 otherwise (one line on
// standard error).

#include "TpCommandPictures.h"
#include "TpGalleryPictures.h"
#include "TpLagoonPictures.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_command_pictures FOLDER\n");
        return 1;
    }
    const awString::IString folder(argv[1], awString::eUTF8);
    awUtil::Error error = TpCommandPictures::writeAll(folder);
    if (!error.failed())
        error = TpLagoonPictures::writeAll(folder);
    if (!error.failed())
        error = TpGalleryPictures::writeAll(folder);
    if (error.failed()) {
        std::fprintf(stderr, "make_command_pictures: %s\n", error.message());
        return 1;
    }
    return 0;
}
