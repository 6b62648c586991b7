/*
 * Runs the platform's brush dialog on local copies of the caller's values and turns the chosen tag
 * into a media type. Installing a maker also offers the dialog through TpServiceOffer, whose
 * record is unpacked into showDialog, so both routes follow the same rules.
 */
#include "TpNewCustomBrushController.h"

#include "TpServiceOffer.h"

#include <memory>

namespace {
TpNewCustomBrushController::Maker s_newCustomBrushMaker = nullptr;
// Brush, smear, marker, soft eraser, smudge, synthetic paint, colourless blender.
constexpr int kMediaTypes[7] = {2, 5, 4, 9, 20, 21, 22};

bool runOfferedNewCustomBrushDialog(TpServiceLink::NewCustomBrushDialog& dialog)
{
    return TpNewCustomBrushController::showDialog(dialog.currentBrush, dialog.mediaType, dialog.path);
}
} // namespace

void TpNewCustomBrushController::sInstallMaker(Maker maker)
{
    s_newCustomBrushMaker = maker;
    TpServiceOffer::sOfferNewCustomBrushDialog(maker ? &runOfferedNewCustomBrushDialog : nullptr);
}

TpNewCustomBrushController* TpNewCustomBrushController::create()
{
    return s_newCustomBrushMaker ? s_newCustomBrushMaker() : nullptr;
}

TpNewCustomBrushController::~TpNewCustomBrushController() = default;

int TpNewCustomBrushController::sMediaTypeForTag(int tag)
{
    // Tag 3 gives 9; the current-brush tag 99, or a negative tag, falls outside the table and
    // gives 23.
    return tag >= 0 && tag < 7 ? kMediaTypes[tag] : kCustomMediaType;
}

bool TpNewCustomBrushController::showDialog(bool& currentBrush, int& mediaType, awString::IString& path)
{
    std::unique_ptr<TpNewCustomBrushController> dialog(create());
    if (!dialog)
        return false;
    bool current = currentBrush;
    // mediaType comes in as a tag but leaves as a media type, so an answer can't be passed back
    // in: tag 2 returns as 4, which as a tag means another choice.
    int tag = mediaType;
    awString::IString chosen = path;
    if (!dialog->doModal(current, tag, chosen))
        return false;
    currentBrush = current;
    mediaType = sMediaTypeForTag(tag);
    path = chosen;
    return true;
}
