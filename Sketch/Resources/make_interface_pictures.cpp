// Writes the interface pictures into the folder named on the command line (the build's
// "resources" beside the program). Status 0 when all were written, 1 otherwise (one line on
// standard error).

#include "TpBrushPanePictures.h"
#include "TpBrushPictures.h"
#include "TpGuidePictures.h"
#include "TpInterfacePictures.h"
#include "TpPadPictures.h"
#include "TpLayerPanePictures.h"
#include "TpNotificationPanePictures.h"
#include "TpPanePictures.h"
#include "TpPuckPictures.h"
#include "TpToolPanePictures.h"

#include <cstdio>

// Runs the picture writers one after another on the same folder, whose name is read as UTF-8.
// Exactly one argument is accepted; otherwise the usage line is printed and nothing is written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_interface_pictures FOLDER\n");
        return 1;
    }
    const awString::IString folder(argv[1], awString::eUTF8);
    awUtil::Error error = TpInterfacePictures::writeAll(folder);
    // Each writer runs only if those before it succeeded. Without this guard the next assignment
    // would overwrite the first error, and the program could end with status 0. A new writer needs
    // the same guard, before the final check.
    if (!error.failed())
        error = TpBrushPictures::writeAll(folder);
    if (!error.failed())
        error = TpPanePictures::writeAll(folder);
    if (!error.failed())
        error = TpToolPanePictures::writeAll(folder);
    if (!error.failed())
        error = TpPuckPictures::writeAll(folder);
    if (!error.failed())
        error = TpPadPictures::writeAll(folder);
    if (!error.failed())
        error = TpLayerPanePictures::writeAll(folder);
    if (!error.failed())
        error = TpGuidePictures::writeAll(folder);
    if (!error.failed())
        error = TpBrushPanePictures::writeAll(folder);
    if (!error.failed())
        error = TpNotificationPanePictures::writeAll(folder);
    // The message belongs to the writer that stopped the chain; main does not remove pictures
    // already written.
    if (error.failed()) {
        std::fprintf(stderr, "make_interface_pictures: %s\n", error.message());
        return 1;
    }
    return 0;
}
