/*
 * Maps unit numbers to keys and display names, formats values with their unit, and converts
 * lengths and resolutions. The enum values index the tables directly, so the order of the entries
 * must match the enums in the class. Keys are fixed text that the FromString functions match,
 * while display names pass through the resource manager. Conversions between physical lengths need
 * one factor; those between pixels and a physical length also need a resolution.
 */
#include "TpUnits.h"

#include "awResourceManager.h"

namespace {

constexpr float kMmPerInch = 25.4f;
constexpr float kCmPerInch = 2.54f;
constexpr float kMmPerCm = 10.0f;

// key is the text that is handed out and matched again; localizedKey is only looked up for
// display, so it can be a plural such as "inches".
struct UnitText {
    const wchar_t* key;
    const wchar_t* localizedKey;
};
const UnitText kLengthUnits[] = {{L"pixel", L"pixels"}, {L"inch", L"inches"}, {L"cm", L"cm"}, {L"mm", L"mm"}};
const UnitText kResolutionUnits[] = {{L"pixels/inch", L"pixels/inch"}, {L"pixels/cm", L"pixels/cm"}, {L"pixels/mm", L"pixels/mm"}};

const awString::IString& unitsEmpty()
{
    static const awString::IString empty;
    return empty;
}

// The strings are static because callers receive a reference. A new unit needs an entry here and
// in the table, and a wider range check in each function that tests it.
const awString::IString& lengthKey(int unit)
{
    static const awString::IString keys[] = {kLengthUnits[0].key, kLengthUnits[1].key, kLengthUnits[2].key, kLengthUnits[3].key};
    return unit >= 0 && unit <= 3 ? keys[unit] : unitsEmpty();
}

const awString::IString& resolutionKey(int unit)
{
    static const awString::IString keys[] = {kResolutionUnits[0].key, kResolutionUnits[1].key, kResolutionUnits[2].key};
    return unit >= 0 && unit <= 2 ? keys[unit] : unitsEmpty();
}

// Makes the resource manager on first use; if there is still none, the key itself is shown.
awString::IString unitsLocalized(const wchar_t* key)
{
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne ? awResourceManager::_theOne->localizedString(awString::IString(key))
                                      : awString::IString(key);
}

// Expects units 1 to 3 only: a pixel unit would fall through to the last branches and be treated
// as inches, so callers sort pixels out first. For example, 50.8 mm to inches is 50.8 / 25.4 = 2.
float physical(float value, int from, int to)
{
    if (from == to)
        return value;
    // Each pair by the one factor that joins them, as the dialogs have always shown them.
    if (from == TpUnits::eMillimeter)
        return to == TpUnits::eCentimeter ? value / kMmPerCm : value / kMmPerInch;
    if (from == TpUnits::eCentimeter)
        return to == TpUnits::eMillimeter ? value * kMmPerCm : value / kCmPerInch;
    return to == TpUnits::eMillimeter ? value * kMmPerInch : value * kCmPerInch;
}

} // namespace

const awString::IString& TpUnits::stringForLengthUnit(LengthUnit unit) { return lengthKey(unit); }

// Compares with the keys, not the display names: "INCH" gives eInch, but "inches" gives
// eNoLengthUnit.
TpUnits::LengthUnit TpUnits::lengthUnitFromString(const awString::IString& text)
{
    for (int u = 0; u <= 3; ++u)
        if (wcsicmp(text.asWChar(), kLengthUnits[u].key) == 0)
            return LengthUnit(u);
    return eNoLengthUnit;
}

awString::IString TpUnits::localizedStringForLengthUnit(LengthUnit unit)
{
    return unit >= 0 && unit <= 3 ? unitsLocalized(kLengthUnits[unit].localizedKey) : awString::IString();
}

// A unit outside the table is formatted without decimals and has an empty name, so the text then
// ends in the space.
awString::IString TpUnits::localizedStringForLength(float value, LengthUnit unit)
{
    awString::IString text = formatterForLengthUnit(unit).format(double(value), true);
    text += L" ";
    text += localizedStringForLengthUnit(unit);
    return text;
}

awNumberFormatter TpUnits::formatterForLengthUnit(LengthUnit unit)
{
    awNumberFormatter f;
    f.kind = awNumberFormatter::eNumber;
    switch (unit) {
    case eInch: f.precision = 4; f.trimTrailingZeros = true; break;
    case eCentimeter: f.precision = 3; f.trimTrailingZeros = true; break;
    case eMillimeter: f.precision = 2; f.trimTrailingZeros = true; break;
    default: f.precision = 0; f.trimTrailingZeros = false; break;
    }
    return f;
}

const awString::IString& TpUnits::stringForResolutionUnit(ResolutionUnit unit) { return resolutionKey(unit); }

TpUnits::ResolutionUnit TpUnits::resolutionUnitFromString(const awString::IString& text)
{
    for (int u = 0; u <= 2; ++u)
        if (wcsicmp(text.asWChar(), kResolutionUnits[u].key) == 0)
            return ResolutionUnit(u);
    return eNoResolutionUnit;
}

awString::IString TpUnits::localizedStringForResolutionUnit(ResolutionUnit unit)
{
    return unit >= 0 && unit <= 2 ? unitsLocalized(kResolutionUnits[unit].localizedKey) : awString::IString();
}

awString::IString TpUnits::localizedStringForResolution(float value, ResolutionUnit unit)
{
    awString::IString text = formatterForResolutionUnit(unit).format(double(value), true);
    text += L" ";
    text += localizedStringForResolutionUnit(unit);
    return text;
}

awNumberFormatter TpUnits::formatterForResolutionUnit(ResolutionUnit)
{
    awNumberFormatter f;
    f.kind = awNumberFormatter::eNumber;
    f.precision = 3;
    f.trimTrailingZeros = true;
    return f;
}

float TpUnits::convertLength(float value, LengthUnit from, LengthUnit to)
{
    // This test comes before the range check, so a pixel unit paired with an invalid one still
    // returns the value, not 0.
    if (from == ePixel || to == ePixel)
        return value;
    if (from < 0 || from > 3 || to < 0 || to > 3)
        return 0.0f;
    return physical(value, from, to);
}

float TpUnits::convertLength(float value, LengthUnit from, LengthUnit to, float r, ResolutionUnit resolutionUnit)
{
    // Here the range check comes first, unlike in the overload without a resolution: pixels paired
    // with an invalid unit give 0.
    if (from < 0 || from > 3 || to < 0 || to > 3)
        return 0.0f;
    if (from != ePixel && to != ePixel)
        return physical(value, from, to);
    if (from == ePixel && to == ePixel)
        return value;
    // Checked only once pixels and a physical unit are known to meet, so a bad resolution unit
    // does not disturb the conversions above.
    if (resolutionUnit < 0 || resolutionUnit > 2)
        return 0.0f;
    // The resolution is first brought to pixels per target unit, then the value is divided by it.
    // 508 pixels at 100 pixels/cm to inches: 100 * 2.54 = 254 pixels/inch, and 508 / 254 = 2.
    if (from == ePixel) {
        switch (to) {
        case eInch:
            return resolutionUnit == ePixelsPerInch ? value / r
                   : resolutionUnit == ePixelsPerCentimeter ? value / (r * kCmPerInch) : value / (r * kMmPerInch);
        case eCentimeter:
            return resolutionUnit == ePixelsPerInch ? value / (r / kCmPerInch)
                   : resolutionUnit == ePixelsPerCentimeter ? value / r : value / (r * kMmPerCm);
        default:
            return resolutionUnit == ePixelsPerInch ? value / (r / kMmPerInch)
                   : resolutionUnit == ePixelsPerCentimeter ? value / (r / kMmPerCm) : value / r;
        }
    }
    // The reverse way multiplies: 10 cm at 254 pixels/inch is 10 * 254 / 2.54 = 1000 pixels. The
    // result is not rounded to whole pixels. The default branch can only be millimetres, as the
    // other units have been dealt with.
    switch (from) {
    case eInch:
        return resolutionUnit == ePixelsPerInch ? value * r
               : resolutionUnit == ePixelsPerCentimeter ? value * r * kCmPerInch : value * r * kMmPerInch;
    case eCentimeter:
        return resolutionUnit == ePixelsPerInch ? value * r / kCmPerInch
               : resolutionUnit == ePixelsPerCentimeter ? value * r : value * r * kMmPerCm;
    default:
        return resolutionUnit == ePixelsPerInch ? value * r / kMmPerInch
               : resolutionUnit == ePixelsPerCentimeter ? value * r / kMmPerCm : value * r;
    }
}

float TpUnits::convertResolution(float v, ResolutionUnit from, ResolutionUnit to)
{
    if (from < 0 || from > 2 || to < 0 || to > 2)
        return 0.0f;
    // The factors work the opposite way to lengths, since a shorter unit holds fewer pixels: 254
    // pixels/inch is 100 pixels/cm and 10 pixels/mm. The entry for the source unit is v itself, so
    // converting to the same unit changes nothing.
    float perInch, perCm, perMm;
    switch (from) {
    case ePixelsPerInch: perInch = v; perCm = v / kCmPerInch; perMm = v / kMmPerInch; break;
    case ePixelsPerCentimeter: perInch = v * kCmPerInch; perCm = v; perMm = v / kMmPerCm; break;
    default: perInch = v * kMmPerInch; perCm = v * kMmPerCm; perMm = v; break;
    }
    return to == ePixelsPerInch ? perInch : to == ePixelsPerCentimeter ? perCm : perMm;
}
