/*
 * Turns the command table's image names into drawn pictures. For each name draw picks a look from
 * the state or the name, then samples either a colour disc or line art on a plate. all does this
 * for one scale, and writeAll joins both scales into one list and writes it in a single call.
 */
#include "TpCommandPictures.h"

#include "TpLayerPanePictures.h"
#include "TpLineArt.h"
#include "TpMMControls.h"

#include "PaintColor.h"

namespace {

constexpr std::uint32_t kFirstLabelCommand = 639; // "No Color"; 639 to 646 highlighted, 647 to 654 plain
constexpr std::uint32_t kLastLabelCommand = 654;

TpLineArt::Look lookOf(const TpMMControls::ImageName& image)
{
    // The state in the table decides first; the name is consulted only when the state is neither
    // disabled nor roll-over.
    if (image.state == TpMMControls::eDisabledImage)
        return TpLineArt::eDisabled;
    if (image.state == TpMMControls::eRollOverImage)
        return TpLineArt::eRollOver;
    // The highlighted blend modes and labels are named "_over" in their normal state too.
    return TpLineArt::lookOf(image.name.asUTF8());
}

// The colour a colour command sets or a label command gives a layer; false for other commands.
// A label without colour comes back transparent.
bool colourOf(std::uint32_t command, TpPictureRgba& colour)
{
    PaintColor paint;
    if (TpMMControls::sCommandColour(command, paint)) {
        colour = {paint.r, paint.g, paint.b, paint.a};
        return true;
    }
    if (command >= kFirstLabelCommand && command <= kLastLabelCommand) {
        // The sixteen label commands are two runs of eight in the same order, so the remainder
        // maps both onto one label: 639 and 647 give 0, 646 and 654 give 7.
        if (!TpLayerPanePictures::labelColour(static_cast<int>((command - kFirstLabelCommand) % 8), colour))
            colour = {0, 0, 0, 0};
        return true;
    }
    return false;
}

TpPicture draw(const TpMMControls::ImageName& image, int scale)
{
    std::string base = image.name.asUTF8();
    // Each name must contain ".png"; without it rfind returns npos and erase throws
    // std::out_of_range.
    base.erase(base.rfind(".png"));
    const TpLineArt::Look look = lookOf(image);
    TpPictureRgba colour{};
    // Colour and label commands leave here, before any line art is looked up for them.
    if (colourOf(image.command, colour))
        return TpInterfacePictures::sampled(base, TpCommandPictures::kSide, TpCommandPictures::kSide, scale,
                                            [colour, look](float x, float y) {
                                                return TpLineArt::colourOnPlate(colour, x, y, look);
                                            });
    // The lambda below refers to this local, so it may only be called before draw returns.
    const TpLineArtDrawing drawing = TpLineArt::art(base);
    return TpInterfacePictures::sampled(base, TpCommandPictures::kSide, TpCommandPictures::kSide, scale,
                                        [&drawing, look](float x, float y) { return TpLineArt::onPlate(drawing, x, y, look); });
}

} // namespace

std::vector<TpPicture> TpCommandPictures::all(int scale)
{
    std::vector<TpPicture> pictures;
    for (const TpMMControls::ImageName& image : TpMMControls::sImageNames())
        pictures.push_back(draw(image, scale));
    return pictures;
}

awUtil::Error TpCommandPictures::writeAll(const awString::IString& folder)
{
    std::vector<TpPicture> pictures = all(1);
    for (TpPicture& picture : all(2))
        pictures.push_back(std::move(picture));
    return TpInterfacePictures::writeInto(folder, pictures);
}
