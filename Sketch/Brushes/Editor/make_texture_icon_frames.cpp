// Writes the frames and the mask of the texture icons, and the personalisation dialog's missing
// and invalid icon pictures, into the folder named on the command line (the build's "resources"
// beside the program). Status 0 when all were written, 1 otherwise (one
// line on standard error).

#include "TpBrushEditorPictures.h"
#include "TpTextureIconFrames.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_texture_icon_frames FOLDER\n");
        return 1;
    }
    const awString::IString folder(argv[1], awString::eUTF8);
    std::vector<TpPicture> pictures = TpBrushEditorPictures::all(1);
    for (TpPicture& picture : TpBrushEditorPictures::all(2))
        pictures.push_back(std::move(picture));
    awUtil::Error error = TpTextureIconFrames::writeAll(folder);
    if (!error.failed())
        error = TpInterfacePictures::writeInto(folder, pictures);
    if (error.failed()) {
        std::fprintf(stderr, "make_texture_icon_frames: %s\n", error.message());
        return 1;
    }
    return 0;
}
