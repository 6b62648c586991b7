/*
 * Holds the image colour dialog's rules, while the view supplies the sliders through virtual
 * calls. sRunDialog makes a controller of the requested kind, runs it and copies the results into
 * the caller's record. Shown integers become adjustment parameters in sHandedOn. They are read
 * live by currentValues for the preview and Apply, and stored by onOK for the getters, which
 * sRunDialog reads after doModal has returned true.
 */
#include "TpImageColorController.h"

#include "TpServiceOffer.h"
#include "TpSketchWindowController.h"

#include <algorithm>
#include <memory>

namespace {

TpImageColorController::Maker s_imageColorMaker = nullptr;

// Gives the items belonging to kind and their number, so that set-up and reset leave the other
// kinds' sliders alone.
const int* itemsOf(TpImageColorController::eColorAdjustType kind, int& count)
{
    switch (kind) {
    case TpImageColorController::eBrightnessContrast:
        count = 2;
        return TpImageColorController::kBCItems;
    case TpImageColorController::eHueSaturationLightness:
        count = 3;
        return TpImageColorController::kHSItems;
    default:
        count = 3;
        return TpImageColorController::kColorBalanceItems;
    }
}

} // namespace

TpImageColorController::~TpImageColorController() = default;

void TpImageColorController::sInstallMaker(Maker maker)
{
    s_imageColorMaker = maker;
    TpServiceOffer::sOfferImageColorDialog(maker ? &TpImageColorController::sRunDialog : nullptr);
}

TpImageColorController* TpImageColorController::create(eColorAdjustType kind)
{
    return s_imageColorMaker ? s_imageColorMaker(kind) : nullptr;
}

bool TpImageColorController::sRunDialog(TpServiceLink::ImageColorDialog& record)
{
    // The record carries the kind as a plain number, so it is checked against the enum's ends
    // before the cast.
    if (record.kind < eBrightnessContrast || record.kind > eColorBalance)
        return false;
    std::unique_ptr<TpImageColorController> controller(create(static_cast<eColorAdjustType>(record.kind)));
    if (!controller || !controller->doModal())
        return false;
    // Cleared first because colour balance alone fills it in; the other kinds then hand back
    // false, not what the caller left there. On Cancel the record is untouched.
    record.flag = false;
    switch (controller->kind()) {
    case eBrightnessContrast:
        controller->getBrightnessAndContrast(record.values[0], record.values[1]);
        record.values[2] = 0.0f;
        break;
    case eHueSaturationLightness:
        controller->getHueSaturationLightness(record.values[0], record.values[1], record.values[2]);
        break;
    case eColorBalance:
        controller->getColorBalanceParms(record.values[0], record.values[1], record.values[2], record.flag);
        break;
    }
    return true;
}

float TpImageColorController::sHandedOn(Item item, int shown)
{
    // A brightness of 75 gives 75 / 150 = 0.5, a hue of 90 gives -90, and a contrast of -50 gives
    // -0.5.
    switch (item) {
    case eBrightness:
        return static_cast<float>(shown) / static_cast<float>(kBrightnessMax);
    case eHue:
        return -static_cast<float>(shown);
    default:
        return static_cast<float>(shown) / 100.0f;
    }
}

void TpImageColorController::sRange(Item item, int& minimum, int& maximum)
{
    switch (item) {
    case eBrightness:
        minimum = -kBrightnessMax, maximum = kBrightnessMax;
        return;
    case eContrast:
        minimum = kContrastMin, maximum = kContrastMax;
        return;
    case eHue:
        minimum = -kHueMax, maximum = kHueMax;
        return;
    case eSaturation:
        minimum = -kSaturationMax, maximum = kSaturationMax;
        return;
    case eLightness:
        minimum = -kLightnessMax, maximum = kLightnessMax;
        return;
    default:
        minimum = -kColorBalanceMax, maximum = kColorBalanceMax;
        return;
    }
}

void TpImageColorController::sDefaultPosition(int canvasX, int canvasY, int canvasWidth, int dialogWidth,
                                              bool leftHanded, int& x, int& y)
{
    // For a canvas view at x 100 that is 1000 wide and a dialog 300 wide, x is 116, or 1100 - 16 -
    // 300 = 784 for a left-handed user.
    y = canvasY + 188;
    x = leftHanded ? canvasX + canvasWidth - 16 - dialogWidth : canvasX + 16;
}

void TpImageColorController::onInitDialog()
{
    int count = 0;
    const int* items = itemsOf(m_kind, count);
    // The ranges all go in before the first value, because setting a value refreshes the preview,
    // which can read the kind's other items too.
    for (int i = 0; i < count; ++i) {
        int minimum = 0, maximum = 0;
        sRange(static_cast<Item>(items[i]), minimum, maximum);
        setRange(static_cast<Item>(items[i]), minimum, maximum);
    }
    for (int i = 0; i < count; ++i)
        setValue(static_cast<Item>(items[i]), 0);
}

bool TpImageColorController::onOK()
{
    // Runs over all eight items whatever the kind, so the view's shownValue must also answer for
    // items it does not show. The getters then pick out those of their kind.
    for (int i = 0; i < eItemCount; ++i)
        m_values[i] = getValue(static_cast<Item>(i));
    m_applyHueToGray = applyHueToGray();
    return true;
}

void TpImageColorController::onReset()
{
    int count = 0;
    const int* items = itemsOf(m_kind, count);
    for (int i = 0; i < count; ++i)
        setValue(static_cast<Item>(items[i]), 0);
}

void TpImageColorController::currentValues(float values[4]) const
{
    // The fourth slot carries the flag as 1 or 0 for colour balance. Unused slots are set to 0, so
    // the caller need not clear the array.
    switch (m_kind) {
    case eBrightnessContrast:
        values[0] = getBrightness(), values[1] = getContrast(), values[2] = 0.0f, values[3] = 0.0f;
        break;
    case eHueSaturationLightness:
        values[0] = getHue(), values[1] = getSaturation(), values[2] = getLightness(), values[3] = 0.0f;
        break;
    case eColorBalance:
        values[0] = getCyanRed(), values[1] = getMagentaGreen(), values[2] = getYellowBlue();
        values[3] = applyHueToGray() ? 1.0f : 0.0f;
        break;
    }
}

void TpImageColorController::onApply()
{
    // The values are read before anything is reset, since onReset puts the sliders back to 0.
    float v[4] = {};
    currentValues(v);
    (void)TpSketchWindowController::sIssueImageColor(m_kind, v[0], v[1], v[2], v[3] > 0.0f);
    // Must come before onReset: resetting the sliders refreshes the preview, which should by then
    // start from the adjusted layer and not from the old copy.
    updateCurrentLayer();
    onReset();
}

void TpImageColorController::update(Item item, int shown)
{
    int minimum = 0, maximum = 0;
    sRange(item, minimum, maximum);
    // Typed values can lie outside the slider's range: a contrast of -80 becomes -50, and one of
    // 130 becomes 100.
    setValue(item, std::clamp(shown, minimum, maximum));
}

void TpImageColorController::getBrightnessAndContrast(float& brightness, float& contrast) const
{
    // These getters return what onOK stored; before that the values are 0. For the values on show
    // use getBrightness and its siblings.
    brightness = m_values[eBrightness];
    contrast = m_values[eContrast];
}

void TpImageColorController::getHueSaturationLightness(float& hue, float& saturation, float& lightness) const
{
    hue = m_values[eHue];
    saturation = m_values[eSaturation];
    lightness = m_values[eLightness];
}

void TpImageColorController::getColorBalanceParms(float& cyanRed, float& magentaGreen, float& yellowBlue,
                                                  bool& applyHueToGray) const
{
    cyanRed = m_values[eCyanRed];
    magentaGreen = m_values[eMagentaGreen];
    yellowBlue = m_values[eYellowBlue];
    applyHueToGray = m_applyHueToGray;
}
