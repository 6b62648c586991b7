/*
 * Holds the new canvas size as unrounded pixels and converts to the fields' units only when
 * talking to the view. sRunDialog sets the current size and resolution before the run, since
 * onInitDialog starts from them, and reads the answers after OK. Keystrokes go through
 * onSideEdited, which accepts a value or shows "--"; the end of editing goes through
 * onSideChanged, which corrects and explains. OK repeats the latter check for both fields. Changes
 * of size or anchor also redraw the arrows.
 */
#include "TpCanvasSizeController.h"

#include "TpDialogTexts.h"
#include "TpFileMessages.h"
#include "TpServiceLink.h"
#include "TpServiceOffer.h"
#include "awNumberFormatter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

TpCanvasSizeController::Maker s_canvasSizeMaker = nullptr;

// The anchor grid's pictures while the canvas grows both ways, one row of nine per anchor cell
// (cells row by row from the top left).
constexpr int kGrowingArrows[9][9] = {
    {0, 6, 5, 8, 9, 5, 5, 5, 5},
    {4, 0, 6, 7, 8, 9, 5, 5, 5},
    {5, 4, 0, 5, 7, 8, 5, 5, 5},
    {2, 3, 5, 0, 6, 5, 8, 9, 5},
    {1, 2, 3, 4, 0, 6, 7, 8, 9},
    {5, 1, 2, 5, 4, 0, 5, 7, 8},
    {5, 5, 5, 2, 3, 5, 0, 6, 5},
    {5, 5, 5, 1, 2, 3, 4, 0, 6},
    {5, 5, 5, 5, 1, 2, 5, 4, 0},
};

long long clampSide(long long side)
{
    return std::clamp<long long>(side, TpCanvasSizeController::kSmallestSide, TpCanvasSizeController::kLargestSide);
}

// Truncated toward zero, far values limited first so the conversion cannot overflow.
long long truncated(float value)
{
    // Only NaN differs from itself. It becomes 0, which actionSide then raises to the smallest
    // side.
    if (!(value == value))
        return 0;
    return static_cast<long long>(std::fmax(-1.0e12, std::fmin(1.0e12, static_cast<double>(value))));
}

// The side the action will make of value (the window controller rounds to whole pixels), within
// the side limits. Rounded, not truncated: a truncation would call 800.6 a refused 800, though
// the canvas gets 801.
long long actionSide(float value) { return clampSide(truncated(value + 0.5f)); }

// Whether value is not the side the action makes of it; a half rounds up and is no correction.
bool differs(long long side, float value) { return std::fabs(static_cast<float>(side) - value) > 0.5f; }

awString::IString percentText(float value)
{
    return awNumberFormatter{awNumberFormatter::eNumber, 2, true}.format(value, true);
}

std::string utf8(const awString::IString& text) { return text.asUTF8(); }

} // namespace

void TpCanvasSizeController::sInstallMaker(Maker maker)
{
    s_canvasSizeMaker = maker;
    TpServiceOffer::sOfferCanvasSizeDialog(maker ? &TpCanvasSizeController::sRunDialog : nullptr);
}

TpCanvasSizeController* TpCanvasSizeController::create() { return s_canvasSizeMaker ? s_canvasSizeMaker() : nullptr; }

bool TpCanvasSizeController::sRunDialog(TpServiceLink::CanvasSizeDialog& record)
{
    std::unique_ptr<TpCanvasSizeController> dialog(create());
    if (!dialog)
        return false;
    dialog->setCurrentSize(record.width, record.height);
    dialog->setResolution(record.resolution, TpUnits::ResolutionUnit(record.resolutionUnit));
    if (!dialog->doModal())
        return false;
    // Reached only after OK, so Cancel leaves the record's answer fields as the caller had them.
    record.newWidth = dialog->newWidth();
    record.newHeight = dialog->newHeight();
    record.anchorX = dialog->anchorX();
    record.anchorY = dialog->anchorY();
    return true;
}

TpCanvasSizeController::~TpCanvasSizeController() = default;

void TpCanvasSizeController::setCurrentSize(int width, int height)
{
    m_currentWidth = width;
    m_currentHeight = height;
}

void TpCanvasSizeController::setResolution(float value, TpUnits::ResolutionUnit unit)
{
    m_resolution = TpUnits::convertResolution(value, unit, TpUnits::ePixelsPerInch);
}

float TpCanvasSizeController::toPixels(float value, Unit unit, int size) const
{
    // Percent is handled first because it has no length unit: 150 percent of 800 gives 1200
    // pixels. The other units are cast by number, so Unit and TpUnits::LengthUnit must keep the
    // same values.
    if (unit == ePercent)
        return static_cast<float>(size) * value / 100.0f;
    return TpUnits::convertLength(value, TpUnits::LengthUnit(unit), TpUnits::ePixel, m_resolution,
                                  TpUnits::ePixelsPerInch);
}

float TpCanvasSizeController::fromPixels(float pixels, Unit unit, int size) const
{
    // A current side of 0 has no percentage, so 0 is returned instead of dividing by it.
    if (unit == ePercent)
        return size != 0 ? pixels / static_cast<float>(size) * 100.0f : 0.0f;
    return TpUnits::convertLength(pixels, TpUnits::ePixel, TpUnits::LengthUnit(unit), m_resolution,
                                  TpUnits::ePixelsPerInch);
}

awString::IString TpCanvasSizeController::sFieldText(float value, Unit unit)
{
    // The range test relies on the length units being numbered without a gap from ePixels to
    // eMillimeters.
    if (unit >= ePixels && unit <= eMillimeters)
        return TpUnits::formatterForLengthUnit(TpUnits::LengthUnit(unit)).format(value, true);
    return percentText(value);
}

void TpCanvasSizeController::onInitDialog()
{
    m_newWidth = static_cast<float>(m_currentWidth);
    m_newHeight = static_cast<float>(m_currentHeight);
    m_widthUnit = m_heightUnit = ePixels;
    m_anchorX = m_anchorY = 0;
    m_cancelled = false;
    // A canvas outside the limits opens at the nearest size the dialog can give.
    const long long w = clampSide(m_currentWidth), h = clampSide(m_currentHeight);
    // For example, a canvas of 10 by 40000 opens with a new size of 16 by 30000, while the current
    // size still shows the real one.
    if (w != m_currentWidth || h != m_currentHeight) {
        m_newWidth = static_cast<float>(w);
        m_newHeight = static_cast<float>(h);
    }
    updateCurrentSize();
    refreshNewSize();
    refreshNewSizeText();
    updateAnchorArrows();
}

void TpCanvasSizeController::updateCurrentSize()
{
    // Percent of the current size would always read 100: the current size shows in pixels then.
    const auto shown = [this](int size, Unit unit) {
        const Unit u = unit == ePercent ? ePixels : unit;
        return TpUnits::localizedStringForLength(fromPixels(static_cast<float>(size), u, size), TpUnits::LengthUnit(u));
    };
    // Multiplied as double, since 30000 x 30000 x 4 would overflow a 32-bit int.
    setCurrentSizeText(shown(m_currentWidth, m_widthUnit), shown(m_currentHeight, m_heightUnit),
                       awNumberFormatter::formatByteSize(double(m_currentWidth) * double(m_currentHeight) * 4.0));
}

void TpCanvasSizeController::refreshNewSize()
{
    setNewSize(fromPixels(m_newWidth, m_widthUnit, m_currentWidth), m_widthUnit,
               fromPixels(m_newHeight, m_heightUnit, m_currentHeight), m_heightUnit);
}

void TpCanvasSizeController::refreshNewSizeText()
{
    setNewSizeText(awNumberFormatter::formatByteSize(double(m_newWidth) * double(m_newHeight) * 4.0));
}

awString::IString TpCanvasSizeController::formatCorrectionMessage(int size, Unit unit, int maximum) const
{
    // Turns a pixel limit into the field's unit. With a current side of 800 and percent, the lower
    // bound of 16 pixels reads as 2 percent.
    const auto bound = [&](int pixels) {
        const float value = fromPixels(static_cast<float>(pixels), unit, size);
        if (unit == ePercent)
            return utf8(percentText(value)) + "%";
        return utf8(TpUnits::localizedStringForLength(value, TpUnits::LengthUnit(unit)));
    };
    return TpDialogTexts::sValueBetween(bound(kSmallestSide), bound(maximum));
}

bool TpCanvasSizeController::onSideChanged(bool width, float value)
{
    float& side = width ? m_newWidth : m_newHeight;
    float& other = width ? m_newHeight : m_newWidth;
    const int size = width ? m_currentWidth : m_currentHeight;
    const Unit unit = width ? m_widthUnit : m_heightUnit;
    const float v = toPixels(value, unit, size);
    // Less than half a pixel from the stored side counts as unchanged, so text rounded for the
    // field neither replaces the exact size nor raises an alert. A value already accepted by
    // onSideEdited ends here too.
    if (std::fabs(v - side) < 0.5f)
        return false;
    side = v;
    // The other side as the action will make it; this side may take what the area leaves.
    const long long e = actionSide(other);
    // e is at least 16, so the division is defined. With e = 16, f is 2560000, which is why the
    // maximum told to the user is clamped separately.
    const long long f = kLargestArea / e;
    const long long maximum = clampSide(f);
    const long long g = actionSide(v);
    // With the other side at 5000, a typed 10000 would make 50000000 pixels, so the side is cut to
    // f = 8192. When the area is the obstacle, f is below g and so already within the side limit.
    const long long allowed = e * g <= kLargestArea ? g : f;
    bool corrected = false;
    // Only a real correction stores whole pixels. A typed 800.6 stays 800.6, as the action's 801
    // is within half a pixel of it.
    if (differs(allowed, v) || differs(e, other)) {
        side = static_cast<float>(allowed);
        other = static_cast<float>(e);
        // The fields take the corrected values before the alert is shown.
        refreshNewSize();
        const awString::IString title = TpFileMessages::sLocalized(width ? "Invalid Width" : "Invalid Height");
        const awString::IString message = formatCorrectionMessage(size, unit, static_cast<int>(maximum));
        if (width)
            showWidthCorrectionMessage(title, message);
        else
            showHeightCorrectionMessage(title, message);
        corrected = true;
    }
    refreshNewSizeText();
    updateAnchorArrows();
    return corrected;
}

bool TpCanvasSizeController::onNewWidthChanged(float value) { return onSideChanged(true, value); }

bool TpCanvasSizeController::onNewHeightChanged(float value) { return onSideChanged(false, value); }

void TpCanvasSizeController::onSideEdited(bool width, float value)
{
    float& side = width ? m_newWidth : m_newHeight;
    float& other = width ? m_newHeight : m_newWidth;
    const int size = width ? m_currentWidth : m_currentHeight;
    // Kept so that a refused keystroke can be undone below.
    const float saved = side;
    const float v = toPixels(value, width ? m_widthUnit : m_heightUnit, size);
    // Stored before the check, because the size text and the arrows are computed from the members.
    side = v;
    long long g = actionSide(v);
    const long long e = actionSide(other);
    if (e * g > kLargestArea)
        g = kLargestArea / e;
    if (!differs(g, v) && !differs(e, other)) {
        refreshNewSizeText();
        updateAnchorArrows();
        return;
    }
    other = static_cast<float>(e);
    // The old side returns, so the end of editing still sees a difference. With 800 stored and 5
    // typed, "--" appears here, and onSideChanged later compares 5 with 800, corrects it to 16 and
    // explains.
    side = saved;
    setNewSizeText(L"--");
}

void TpCanvasSizeController::onNewWidthEdited(float value) { onSideEdited(true, value); }

void TpCanvasSizeController::onNewHeightEdited(float value) { onSideEdited(false, value); }

void TpCanvasSizeController::onNewWidthUnitChanged(Unit unit)
{
    // Choosing the unit already set leaves a different height unit alone. The stored size is in
    // pixels, so a change of unit only alters how it is shown.
    if (unit != m_widthUnit)
        m_widthUnit = m_heightUnit = unit;
    updateCurrentSize();
    refreshNewSize();
    refreshNewSizeText();
}

void TpCanvasSizeController::onNewHeightUnitChanged(Unit unit)
{
    m_heightUnit = unit;
    updateCurrentSize();
    refreshNewSize();
    refreshNewSizeText();
}

void TpCanvasSizeController::onAnchorChanged(int x, int y)
{
    if (x == m_anchorX && y == m_anchorY)
        return;
    m_anchorX = x;
    m_anchorY = y;
    updateAnchorArrows();
}

bool TpCanvasSizeController::onOKClicked()
{
    float width = 0.0f, height = 0.0f;
    // The view fills in the units as well, and the two checks below convert with them.
    getNewSize(width, m_widthUnit, height, m_heightUnit);
    // Both checks run, so that both fields are corrected at once.
    const bool widthCorrected = onNewWidthChanged(width);
    // Runs second, so it sees the width as already accepted or corrected. If 800 by 600 is changed
    // to 10000 by 10000 and only checked here, the width passes against 600 and the height is then
    // cut to 4096.
    const bool heightCorrected = onNewHeightChanged(height);
    return !widthCorrected && !heightCorrected;
}

void TpCanvasSizeController::onHelpClicked()
{
    (void)TpServiceLink::sPerform(TpServiceLink::eWebLink, awString::IString(L"application help document"));
}

void TpCanvasSizeController::updateAnchorArrows()
{
    // Rounded to whole pixels first, so a fraction below one half does not count as growth.
    const long long dw = truncated(m_newWidth + 0.5f) - m_currentWidth;
    const long long dh = truncated(m_newHeight + 0.5f) - m_currentHeight;
    // The top row has y = 1, so y is turned round: top left (-1, 1) is cell 0, the centre is 4 and
    // bottom right (1, -1) is 8. The clamp keeps the table index in range for other values.
    const int cell = std::clamp((1 - m_anchorY) * 3 + (m_anchorX + 1), 0, 8);
    // A side that shrinks turns its arrows toward the anchor; a side that stays follows the other.
    const bool mirrorX = dw < 0 || (dw == 0 && dh < 0);
    // With only the width shrinking and the height unchanged, both directions are mirrored.
    const bool mirrorY = dh < 0 || (dh == 0 && dw < 0);
    Arrow arrows[9];
    for (int i = 0; i < 9; ++i) {
        int code = kGrowingArrows[cell][i];
        // The anchor (0) and an empty cell (5) have no direction to turn.
        if (mirrorX && code != 0 && code != 5) {
            const int column = (code - 1) % 3;
            // Swaps the outer columns of the keypad: left 4 becomes right 6, and 9 becomes 7. The
            // middle column stays.
            code += column == 0 ? 2 : column == 2 ? -2
                                                  : 0;
        }
        if (mirrorY && code != 0 && code != 5) {
            const int row = (code - 1) / 3;
            // Swaps the outer rows in the same way, working on the code the column step left: with
            // both mirrored, 9 becomes 7 and then 1.
            code += row == 0 ? 6 : row == 2 ? -6
                                            : 0;
        }
        arrows[i] = static_cast<Arrow>(code);
    }
    // With a centre anchor, a shrinking width and a growing height, the row 1 2 3 4 0 6 7 8 9
    // arrives here as 3 2 1 6 0 4 9 8 7.
    setAnchorArrows(arrows);
}
