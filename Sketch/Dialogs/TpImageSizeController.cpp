/*
 * Turns what is typed into the image size dialog into a consistent set of pixel size, document
 * size and resolution. The pixel size and the resolution are the source; the document size is
 * derived from them, and each display is converted from pixels into the unit its field shows. A
 * field handler converts its value to pixels or resolution, has validateSide or validateResolution
 * correct it, then refreshes the other fields. The "Changed" handlers correct and explain, while
 * the "Edited" ones put the old values back and show "--". The current size and resolution must be
 * set before onInitDialog, which builds the starting state from them.
 */
#include "TpImageSizeController.h"

#include "TpDialogTexts.h"
#include "TpFileMessages.h"
#include "TpServiceOffer.h"
#include "awNumberFormatter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

// Stays null until sInstallMaker is called; create() then returns null and sRunDialog reports
// false.
TpImageSizeController::Maker s_imageSizeMaker = nullptr;

constexpr float kSmallestSide = 16.0f;
constexpr float kLargestSide = 30000.0f;
constexpr float kLowestResolution = 0.001f;
constexpr float kHighestResolution = 100000.0f;

// Applied last in largestWidth and largestHeight, so their limit is never below 16, even where the
// area alone would allow less.
float clampSide(float side) { return std::clamp(side, kSmallestSide, kLargestSide); }

// Held within plus or minus 1e12 before the fraction is dropped. fmin and fmax pass over a NaN, so
// a NaN comes out as 1e12 and not as a NaN.
double truncated(double value) { return std::trunc(std::fmax(-1.0e12, std::fmin(1.0e12, value))); }

// Whole pixels as the caller makes them.
double roundedPixels(double value) { return truncated(value + 0.5); }

// The length a resolution counts its pixels over. A document side in this unit times the
// resolution is directly its pixel count.
TpUnits::LengthUnit lengthOfResolution(TpImageSizeController::Unit unit)
{
    switch (unit) {
    case TpImageSizeController::ePixelsPerInch: return TpUnits::eInch;
    case TpImageSizeController::ePixelsPerCentimeter: return TpUnits::eCentimeter;
    case TpImageSizeController::ePixelsPerMillimeter: return TpUnits::eMillimeter;
    default: return TpUnits::eNoLengthUnit;
    }
}

// A range test, so it relies on the enumerators from eInches to eMillimeters standing together.
// Percent and pixels are not physical: they give no length to hold fixed while the resolution
// changes.
bool isPhysical(TpImageSizeController::Unit unit) { return unit >= TpImageSizeController::eInches && unit <= TpImageSizeController::eMillimeters; }

std::string imageUtf8(const awString::IString& text) { return text.asUTF8(); }

} // namespace

// The fields of one side, so that the width's rules serve the height mirrored.
struct TpImageSizeController::Side {
    // A reference to m_newWidth or m_newHeight: writing it changes the controller at once, so code
    // that may have to undo must save the values first.
    float& size;
    float& other;
    // The side before any change, which is what 100 percent means.
    int current;
    Unit& pixelUnit;
    Unit& documentUnit;
    const awString::IString& invalid;
};

TpImageSizeController::Side TpImageSizeController::side(bool width)
{
    // The initialisers follow the member order of Side. The first two are both float references,
    // so swapping them would compile and silently resize the wrong side.
    if (width)
        return {m_newWidth, m_newHeight, m_currentWidth, m_pixelWidthUnit, m_documentWidthUnit, m_invalidWidth};
    return {m_newHeight, m_newWidth, m_currentHeight, m_pixelHeightUnit, m_documentHeightUnit, m_invalidHeight};
}

void TpImageSizeController::sInstallMaker(Maker maker)
{
    s_imageSizeMaker = maker;
    TpServiceOffer::sOfferImageSizeDialog(maker ? &TpImageSizeController::sRunDialog : nullptr);
}

TpImageSizeController* TpImageSizeController::create() { return s_imageSizeMaker ? s_imageSizeMaker() : nullptr; }

// The record's new values are written only after doModal() returns true; without a dialog, or when
// it is declined, they stay as the caller left them.
bool TpImageSizeController::sRunDialog(TpServiceLink::ImageSizeDialog& record)
{
    std::unique_ptr<TpImageSizeController> dialog(create());
    if (!dialog)
        return false;
    // Both setters come before doModal() because onInitDialog derives the new size, the aspect and
    // the units from what they store.
    dialog->setCurrentSize(record.width, record.height);
    dialog->setResolution(record.resolution, resolutionUnit(TpUnits::ResolutionUnit(record.resolutionUnit)),
                          record.pixelsPerInch);
    if (!dialog->doModal())
        return false;
    record.newWidth = dialog->newWidth();
    record.newHeight = dialog->newHeight();
    record.newResolution = dialog->resolution();
    record.newResolutionUnit = resolutionUnit(dialog->resolutionUnitValue());
    return true;
}

TpImageSizeController::TpImageSizeController()
    : m_invalidWidth(TpFileMessages::sLocalized("Invalid Width")),
      m_invalidHeight(TpFileMessages::sLocalized("Invalid Height")),
      m_invalidResolution(TpFileMessages::sLocalized("Invalid Resolution")),
      m_pixelDimensions(TpFileMessages::sLocalized("Pixel Dimensions: "))
{
}

TpImageSizeController::~TpImageSizeController() = default;

void TpImageSizeController::setCurrentSize(int width, int height)
{
    m_currentWidth = width;
    m_currentHeight = height;
}

void TpImageSizeController::setResolution(float value, Unit unit, float pixelsPerInch)
{
    m_resolution = value;
    // A unit that is no resolution unit becomes pixels per inch, with the value taken over
    // unconverted. The range tests on this member elsewhere depend on it.
    m_resolutionUnit = unit >= ePixelsPerInch && unit <= ePixelsPerMillimeter ? unit : ePixelsPerInch;
    // Kept per inch whatever unit is shown, so that onResampleImageChanged can go back to the
    // starting resolution after any unit change.
    m_documentResolution = pixelsPerInch;
}

// Lengths go through the present resolution, so the same entry means other pixels once that
// changes: 2 inches at 300 per inch are 600 pixels. The size matters for percent alone: 50 percent
// of 800 is 400. A resolution unit gives 0.
float TpImageSizeController::toPixels(float value, Unit unit, int size) const
{
    if (unit >= ePixels && unit <= eMillimeters)
        return TpUnits::convertLength(value, lengthUnit(unit), TpUnits::ePixel, m_resolution, resolutionUnit(m_resolutionUnit));
    return unit == ePercent ? static_cast<float>(size) * value / 100.0f : 0.0f;
}

// The inverse of toPixels with the same resolution and size. Percent of an empty side is 0, which
// avoids the division by zero.
float TpImageSizeController::fromPixels(float pixels, Unit unit, int size) const
{
    if (unit >= ePixels && unit <= eMillimeters)
        return TpUnits::convertLength(pixels, TpUnits::ePixel, lengthUnit(unit), m_resolution, resolutionUnit(m_resolutionUnit));
    if (unit == ePercent)
        return size != 0 ? pixels / static_cast<float>(size) * 100.0f : 0.0f;
    return 0.0f;
}

awString::IString TpImageSizeController::sFieldText(float value, Unit unit)
{
    if (unit >= ePixels && unit <= eMillimeters)
        return TpUnits::formatterForLengthUnit(lengthUnit(unit)).format(value, true);
    if (unit >= ePixelsPerInch && unit <= ePixelsPerMillimeter)
        return TpUnits::formatterForResolutionUnit(resolutionUnit(unit)).format(value, true);
    return awNumberFormatter{awNumberFormatter::eNumber, 2, true}.format(value, true);
}

// With free proportions the other side is fixed, and the limit is the area divided by it. With
// kept proportions the height argument is not used, because the height will follow: the limit is
// then the width of the largest rectangle with the present aspect.
float TpImageSizeController::largestWidth(float height) const
{
    double w = 0.0;
    if (!m_keepProportions) {
        w = height > 0.0f ? truncated(kLargestArea / height) : kLargestSide;
    } else {
        w = truncated(std::sqrt(kLargestArea * m_aspect) + 0.5);
        const double h = truncated(std::sqrt(kLargestArea / m_aspect) + 0.5);
        // Rounding both sides up can pass the area. With an area of 10000 and an aspect of 1.61
        // the sides round to 127 and 79, which make 10033, so the width becomes floor(10000 / 79)
        // = 126.
        if (w * h > kLargestArea)
            w = std::floor(kLargestArea / h);
    }
    return clampSide(static_cast<float>(w));
}

// Mirrors largestWidth: the aspect divides where it multiplied there, and the height is the side
// that gives way when the rounded pair is too large.
float TpImageSizeController::largestHeight(float width) const
{
    double h = 0.0;
    if (!m_keepProportions) {
        h = width > 0.0f ? truncated(kLargestArea / width) : kLargestSide;
    } else {
        h = truncated(std::sqrt(kLargestArea / m_aspect) + 0.5);
        const double w = truncated(std::sqrt(kLargestArea * m_aspect) + 0.5);
        if (w * h > kLargestArea)
            h = std::floor(kLargestArea / w);
    }
    return clampSide(static_cast<float>(h));
}

// Checks the side just entered and, with kept proportions, sets the other from it: at an aspect of
// 2 a width of 1000 makes the height 500. Returns false when the entry had to be corrected; both
// sides then already hold corrected values, in pixels and not yet shown. The bounds are in pixels
// too, and either pointer may be null.
bool TpImageSizeController::validateSide(bool width, float* min, float* max)
{
    Side s = side(width);
    // R as this side over the other.
    const double ratio = width ? m_aspect : 1.0 / m_aspect;
    float lowest = kSmallestSide;
    // Taken before the other side is overwritten below, since with free proportions the limit
    // depends on it.
    const float highest = width ? largestWidth(s.other) : largestHeight(s.other);
    const float asked = s.size;
    const float allowed = asked < kSmallestSide ? kSmallestSide : std::min(asked, highest);
    if (m_keepProportions) {
        if (ratio > 1.0)
            lowest = static_cast<float>(kSmallestSide * ratio);
        const float follows = static_cast<float>(allowed / ratio);
        const float otherLargest = width ? largestHeight(allowed) : largestWidth(allowed);
        const float limited = follows < kSmallestSide ? kSmallestSide : std::min(follows, otherLargest);
        // Within half a pixel of the limit the exact proportional value is kept, so a fraction cut
        // off the limit does not disturb the ratio.
        s.other = std::fabs(limited - follows) >= 0.5f ? limited : follows;
    } else if (double(s.other) * allowed > kLargestArea) {
        // The entry is at its limit and the area is still too large, as can happen when the limit
        // was lifted to 16. Here the other side gives way, and the result counts as a correction.
        s.other = static_cast<float>(kLargestArea / allowed);
        s.size = allowed;
        if (min)
            *min = lowest;
        if (max)
            *max = highest;
        return false;
    }
    if (min)
        *min = lowest;
    if (max)
        *max = highest;
    // Less than half a pixel is no correction, and the entry stays as typed: 15.7 passes
    // unchanged, while 15.4 becomes 16 and returns false.
    if (std::fabs(allowed - asked) < 0.5f)
        return true;
    s.size = allowed;
    return false;
}

bool TpImageSizeController::validateNewWidth(float* min, float* max) { return validateSide(true, min, max); }

bool TpImageSizeController::validateNewHeight(float* min, float* max) { return validateSide(false, min, max); }

// When resampling with physical document units, the document size is held and the pixels follow
// the resolution. Otherwise the pixel size goes back to the current one and only the fixed
// resolution range applies. Returns false if the value had to be clamped. The early returns leave
// the sizes, the resolution and both bounds untouched.
bool TpImageSizeController::validateResolution(float* min, float* max)
{
    const float entry = m_resolution;
    float lo = kLowestResolution, hi = kHighestResolution;
    if (m_resample && isPhysical(m_documentWidthUnit) && isPhysical(m_documentHeightUnit)) {
        const TpUnits::LengthUnit u = lengthOfResolution(m_resolutionUnit);
        if (u == TpUnits::eNoLengthUnit)
            return false;
        const float dw = TpUnits::convertLength(m_documentWidth, lengthUnit(m_documentWidthUnit), u);
        const float dh = TpUnits::convertLength(m_documentHeight, lengthUnit(m_documentHeightUnit), u);
        // Written as a negation so that a NaN is turned away together with zero and negative
        // lengths, before the divisions below.
        if (!(dw > 0.0f) || !(dh > 0.0f))
            return false;
        // The stricter side decides each bound: 8 by 10 inches needs at least max(2, 1.6) = 2 and
        // at most min(3750, 3000) = 3000 pixels per inch.
        lo = std::max(kSmallestSide / dw, kSmallestSide / dh);
        hi = std::min(kLargestSide / dw, kLargestSide / dh);
        // The area too, not only each side: the largest resolution whose rounded size fits.
        float byArea = static_cast<float>(std::sqrt(kLargestArea / (double(dw) * dh)));
        // The square root fits the unrounded area, but rounding may pass it: under a limit of
        // 10000, 126.6 by 78.9 fits while 127 by 79 does not. Each pass lowers the value by about
        // a millionth, and nextafter makes sure it really falls, until the rounded size fits or
        // the lower bound is reached.
        while (byArea > lo && roundedPixels(double(dw) * byArea) * roundedPixels(double(dh) * byArea) > kLargestArea)
            byArea = std::nextafter(byArea - byArea * 1e-6f, 0.0f);
        hi = std::min(hi, byArea);
        // std::clamp needs ordered bounds, and a very long shape can cross them: 1 by 3000 inches
        // gives 16 as the lower and 10 as the upper. The lower one then wins.
        m_resolution = std::clamp(m_resolution, lo, std::max(lo, hi));
        m_newWidth = dw * m_resolution;
        m_newHeight = dh * m_resolution;
    } else {
        m_newWidth = static_cast<float>(m_currentWidth);
        m_newHeight = static_cast<float>(m_currentHeight);
        m_resolution = std::clamp(m_resolution, lo, hi);
    }
    if (min)
        *min = lo;
    if (max)
        *max = hi;
    // An exact comparison is enough, since std::clamp hands back the same value when it is in
    // range.
    return m_resolution == entry;
}

awString::IString TpImageSizeController::formatCorrectionMessage(float min, float max, int size, Unit unit) const
{
    // The bounds arrive in pixels and are told in the unit the user typed in: 16 pixels of a side
    // of 800 read as 2 percent.
    const auto bound = [&](float pixels) {
        const float value = fromPixels(pixels, unit, size);
        if (unit == ePercent)
            return imageUtf8(sFieldText(value, ePercent)) + "%";
        return imageUtf8(TpUnits::localizedStringForLength(value, lengthUnit(unit)));
    };
    return TpDialogTexts::sValueBetween(bound(min), bound(max));
}

// --- Displays

void TpImageSizeController::updateDimensions()
{
    // Each side is converted with its own unit and its own current size, as the two units may
    // differ.
    setDimensionsWidth(fromPixels(m_newWidth, m_pixelWidthUnit, m_currentWidth), m_pixelWidthUnit);
    setDimensionsHeight(fromPixels(m_newHeight, m_pixelHeightUnit, m_currentHeight), m_pixelHeightUnit);
}

void TpImageSizeController::updateDimensionsText()
{
    // Four bytes for each pixel, so 1000 by 500 counts as 2000000 bytes. The negated test below
    // also sends a NaN to showNoSize.
    const double bytes = double(m_newWidth) * m_newHeight * 4.0;
    if (!(bytes > 0.0)) {
        showNoSize();
        return;
    }
    setDimensionsText(awString::IString((imageUtf8(m_pixelDimensions) + imageUtf8(awNumberFormatter::formatByteSize(bytes))).c_str(),
                                        awString::eUTF8));
}

void TpImageSizeController::showNoSize()
{
    setDimensionsText(awString::IString((imageUtf8(m_pixelDimensions) + "--").c_str(), awString::eUTF8));
}

void TpImageSizeController::updateDocumentSize(bool show)
{
    // The stored document size is refreshed even when nothing is shown, because validateResolution
    // computes from it. Callers pass false to keep the field being typed in from being rewritten,
    // then show the others themselves.
    m_documentWidth = fromPixels(m_newWidth, m_documentWidthUnit, m_currentWidth);
    m_documentHeight = fromPixels(m_newHeight, m_documentHeightUnit, m_currentHeight);
    if (!show)
        return;
    setDocumentWidth(m_documentWidth, m_documentWidthUnit);
    setDocumentHeight(m_documentHeight, m_documentHeightUnit);
    setDocumentResolution(m_resolution, m_resolutionUnit);
}

void TpImageSizeController::onInitDialog()
{
    m_newWidth = static_cast<float>(m_currentWidth);
    m_newHeight = static_cast<float>(m_currentHeight);
    m_pixelWidthUnit = m_pixelHeightUnit = ePixels;
    const Unit documentUnit = m_resolutionUnit == ePixelsPerMillimeter   ? eMillimeters
                              : m_resolutionUnit == ePixelsPerCentimeter ? eCentimeters
                              : m_resolutionUnit == ePixelsPerInch       ? eInches
                                                                         : ePercent;
    // Must be set before updateDocumentSize below, which converts into these units.
    m_documentWidthUnit = m_documentHeightUnit = documentUnit;
    // Width over height; a height of 0 falls back to a square instead of dividing by zero.
    m_aspect = m_currentHeight > 0 ? double(m_currentWidth) / m_currentHeight : 1.0;
    m_keepProportions = true;
    m_cancelled = false;
    updateDimensions();
    updateDimensionsText();
    updateDocumentSize();
    setKeepProportions(m_keepProportions);
    setResampleImage(m_resample);
}

// --- Pixel dimensions

bool TpImageSizeController::onDimensionChanged(bool width, float value)
{
    Side s = side(width);
    const float v = toPixels(value, s.pixelUnit, s.current);
    // Fields show rounded numbers, so reading one back rarely gives the stored value exactly.
    // Ignoring less than half a pixel keeps such a reading, as in onOKClicked, from counting as an
    // edit.
    if (std::fabs(v - s.size) < 0.5f)
        return false;
    s.size = v;
    float min = 0.0f, max = 0.0f;
    bool corrected = false;
    if (validateSide(width, &min, &max)) {
        // After a valid entry only the following side is written; the typed field is left alone. A
        // correction below rewrites both.
        if (m_keepProportions)
            width ? setDimensionsHeight(fromPixels(m_newHeight, m_pixelHeightUnit, m_currentHeight), m_pixelHeightUnit)
                  : setDimensionsWidth(fromPixels(m_newWidth, m_pixelWidthUnit, m_currentWidth), m_pixelWidthUnit);
    } else {
        updateDimensions();
        // The fields already show the corrected size when the message appears.
        showCorrectionMessage(s.invalid, formatCorrectionMessage(min, max, s.current, s.pixelUnit));
        corrected = true;
    }
    updateDimensionsText();
    updateDocumentSize();
    return corrected;
}

void TpImageSizeController::onDimensionEdited(bool width, float value)
{
    Side s = side(width);
    // Both sides are saved, since validateSide can change the other one as well.
    const float savedWidth = m_newWidth, savedHeight = m_newHeight;
    s.size = toPixels(value, s.pixelUnit, s.current);
    if (!validateSide(width, nullptr, nullptr)) {
        m_newWidth = savedWidth;
        m_newHeight = savedHeight;
        showNoSize();
        return;
    }
    if (m_keepProportions)
        width ? setDimensionsHeight(fromPixels(m_newHeight, m_pixelHeightUnit, m_currentHeight), m_pixelHeightUnit)
              : setDimensionsWidth(fromPixels(m_newWidth, m_pixelWidthUnit, m_currentWidth), m_pixelWidthUnit);
    updateDimensionsText();
    updateDocumentSize();
}

bool TpImageSizeController::onDimensionsWidthChanged(float value) { return onDimensionChanged(true, value); }
bool TpImageSizeController::onDimensionsHeightChanged(float value) { return onDimensionChanged(false, value); }
void TpImageSizeController::onDimensionsWidthEdited(float value) { onDimensionEdited(true, value); }
void TpImageSizeController::onDimensionsHeightEdited(float value) { onDimensionEdited(false, value); }

void TpImageSizeController::onDimensionsWidthUnitChanged(Unit unit)
{
    // A new width unit carries the height along, while a new height unit applies to the height
    // alone. The pixels stay; only their display is converted.
    if (unit != m_pixelWidthUnit)
        m_pixelWidthUnit = m_pixelHeightUnit = unit;
    updateDimensions();
}

void TpImageSizeController::onDimensionsHeightUnitChanged(Unit unit)
{
    m_pixelHeightUnit = unit;
    updateDimensions();
}

// --- Document size

bool TpImageSizeController::onDocumentSideChanged(bool width, float value, bool explain)
{
    // With resampling a new document side changes the pixels; without it the pixels stay and the
    // resolution changes. With explain false a refused entry is undone and only "--" is shown.
    // Returns true when the entry was refused or corrected.
    Side s = side(width);
    if (m_resample) {
        const float savedWidth = m_newWidth, savedHeight = m_newHeight;
        const float v = toPixels(value, s.documentUnit, s.current);
        if (std::fabs(v - s.size) < 0.5f)
            return false;
        s.size = v;
        float min = 0.0f, max = 0.0f;
        if (!validateSide(width, explain ? &min : nullptr, explain ? &max : nullptr)) {
            if (!explain) {
                m_newWidth = savedWidth;
                m_newHeight = savedHeight;
                showNoSize();
                return true;
            }
            updateDocumentSize();
            showCorrectionMessage(s.invalid, formatCorrectionMessage(min, max, s.current, s.documentUnit));
            updateDimensions();
            updateDimensionsText();
            return true;
        }
        // Refreshes the stored size without showing it, so that just the side not being typed in
        // is written next.
        updateDocumentSize(false);
        if (m_keepProportions)
            width ? setDocumentHeight(m_documentHeight, m_documentHeightUnit) : setDocumentWidth(m_documentWidth, m_documentWidthUnit);
        updateDimensions();
        updateDimensionsText();
        return false;
    }
    // Without resampling the pixel size stays: the document size sets the resolution.
    const float saved = m_resolution;
    const float inches = isPhysical(s.documentUnit) ? TpUnits::convertLength(value, lengthUnit(s.documentUnit), TpUnits::eInch) : value;
    // The same pixels spread over the new length: 1200 pixels on 4 inches are 300 per inch. A
    // length of 0 gives resolution 0, which is below the lowest allowed and so is refused by
    // validateResolution.
    const float perInch = inches != 0.0f ? s.size / inches : 0.0f;
    m_resolution = TpUnits::convertResolution(perInch, TpUnits::ePixelsPerInch, resolutionUnit(m_resolutionUnit));
    if (std::fabs(m_resolution - saved) < 0.00001f) {
        // Puts the exact old value back, so repeated readings of a rounded field do not make the
        // resolution drift.
        m_resolution = saved;
        return false;
    }
    if (!validateResolution(nullptr, nullptr)) {
        // validateResolution has left a clamped value here; a refused document side goes back to
        // the resolution before it instead.
        m_resolution = saved;
        if (!explain) {
            showNoSize();
            return true;
        }
        updateDocumentSize();
        const auto bound = [&](float resolution) {
            const float length = static_cast<float>(s.current) / resolution;
            const float shown = isPhysical(s.documentUnit) ? TpUnits::convertLength(length, TpUnits::eInch, lengthUnit(s.documentUnit)) : length;
            return isPhysical(s.documentUnit) ? imageUtf8(TpUnits::localizedStringForLength(shown, lengthUnit(s.documentUnit))) : imageUtf8(sFieldText(shown, s.documentUnit));
        };
        // The bounds are swapped on purpose: length is pixels over resolution, so the highest
        // resolution gives the shortest length.
        showCorrectionMessage(s.invalid, TpDialogTexts::sValueBetween(bound(kHighestResolution), bound(kLowestResolution)));
        return true;
    }
    setDocumentResolution(m_resolution, m_resolutionUnit);
    updateDocumentSize(false);
    width ? setDocumentHeight(m_documentHeight, m_documentHeightUnit) : setDocumentWidth(m_documentWidth, m_documentWidthUnit);
    updateDimensions();
    updateDimensionsText();
    return false;
}

bool TpImageSizeController::onDocumentWidthChanged(float value) { return onDocumentSideChanged(true, value, true); }
bool TpImageSizeController::onDocumentHeightChanged(float value) { return onDocumentSideChanged(false, value, true); }
void TpImageSizeController::onDocumentWidthEdited(float value) { (void)onDocumentSideChanged(true, value, false); }
void TpImageSizeController::onDocumentHeightEdited(float value) { (void)onDocumentSideChanged(false, value, false); }

void TpImageSizeController::onDocumentWidthUnitChanged(Unit unit)
{
    if (unit != m_documentWidthUnit)
        m_documentWidthUnit = m_documentHeightUnit = unit;
    updateDocumentSize();
}

void TpImageSizeController::onDocumentHeightUnitChanged(Unit unit)
{
    m_documentHeightUnit = unit;
    updateDocumentSize();
}

// --- Resolution

bool TpImageSizeController::onDocumentResolutionChanged(float value)
{
    // While resampling with physical units the document size stays and the pixels follow: 4 inches
    // going from 300 to 150 per inch shrink from 1200 to 600 pixels. Otherwise the pixels are the
    // current ones and the document size changes.
    if (std::fabs(value - m_resolution) < 0.00001f)
        return false;
    const float savedWidth = m_newWidth, savedHeight = m_newHeight;
    m_resolution = value;
    float min = 0.0f, max = 0.0f;
    bool corrected = false;
    if (!validateResolution(&min, &max)) {
        setDocumentResolution(m_resolution, m_resolutionUnit);
        const auto bound = [this](float value) {
            return imageUtf8(TpUnits::localizedStringForResolution(value, resolutionUnit(m_resolutionUnit)));
        };
        showCorrectionMessage(m_invalidResolution, TpDialogTexts::sValueBetween(bound(min), bound(max)));
        corrected = true;
    }
    updateDimensions();
    updateDimensionsText();
    const bool sameSize = m_newWidth == savedWidth && m_newHeight == savedHeight;
    updateDocumentSize(false);
    // The pixels did not move, so the document size did, and its fields need rewriting. If the
    // pixels followed the resolution, the document fields still hold.
    if (sameSize) {
        setDocumentWidth(m_documentWidth, m_documentWidthUnit);
        setDocumentHeight(m_documentHeight, m_documentHeightUnit);
    }
    return corrected;
}

void TpImageSizeController::onDocumentResolutionEdited(float value)
{
    // The resolution is saved with the sizes because validateResolution may rewrite all three.
    const float savedWidth = m_newWidth, savedHeight = m_newHeight, savedResolution = m_resolution;
    m_resolution = value;
    if (!validateResolution(nullptr, nullptr)) {
        m_newWidth = savedWidth;
        m_newHeight = savedHeight;
        m_resolution = savedResolution;
        showNoSize();
        return;
    }
    updateDimensions();
    updateDimensionsText();
    updateDocumentSize(false);
}

void TpImageSizeController::onDocumentResolutionUnitChanged(Unit unit)
{
    if (unit == m_resolutionUnit || unit < ePixelsPerInch || unit > ePixelsPerMillimeter)
        return;
    // Converted while the old unit is still known; swapping this with the next line would lose it.
    // The density stays the same: 300 per inch becomes about 118.11 per centimeter.
    m_resolution = TpUnits::convertResolution(m_resolution, resolutionUnit(m_resolutionUnit), resolutionUnit(unit));
    m_resolutionUnit = unit;
    updateDocumentSize();
}

// --- Check boxes and buttons

void TpImageSizeController::onKeepProportionsChanged(bool on)
{
    m_keepProportions = on;
    // The ratio is taken from the new size, not the current one: an image freely changed to 800 by
    // 400 is from then on held at 2. With a height of 0 the former ratio stays.
    if (m_newHeight > 0.0f)
        m_aspect = double(m_newWidth) / m_newHeight;
}

void TpImageSizeController::onResampleImageChanged(bool on)
{
    // Without resampling the pixels cannot change, so the current size and the starting resolution
    // come back, the latter converted to the unit now shown. Turning resampling on changes the
    // flag alone.
    if (!on) {
        setKeepProportions(true);
        m_newWidth = static_cast<float>(m_currentWidth);
        m_newHeight = static_cast<float>(m_currentHeight);
        m_resolution = TpUnits::convertResolution(m_documentResolution, TpUnits::ePixelsPerInch, resolutionUnit(m_resolutionUnit));
        updateDimensions();
        updateDimensionsText();
        updateDocumentSize();
    }
    m_resample = on;
}

// Takes every field again through its "Changed" handler, so an entry not yet handled is still
// checked. Returns false if anything was corrected, after the handlers have explained it.
bool TpImageSizeController::onOKClicked()
{
    float width = 0.0f, height = 0.0f;
    bool corrected = false;
    getDimensions(width, m_pixelWidthUnit, height, m_pixelHeightUnit);
    // If the width was corrected the height is skipped: it was read before the correction and
    // would now overwrite the corrected height.
    corrected = onDimensionsWidthChanged(width) || onDimensionsHeightChanged(height);
    float documentWidth = 0.0f, documentHeight = 0.0f;
    // Read only now, because the handlers above may have rewritten the document fields.
    getDocumentSize(documentWidth, m_documentWidthUnit, documentHeight, m_documentHeightUnit);
    // The handlers stand before "|| corrected" so that they run even after an earlier correction;
    // the other order would skip them.
    corrected = (onDocumentWidthChanged(documentWidth) || onDocumentHeightChanged(documentHeight)) || corrected;
    float resolution = 0.0f;
    // Read into a local first, so that a unit outside the resolution units never reaches the
    // member.
    Unit unit = m_resolutionUnit;
    getDocumentResolution(resolution, unit);
    if (unit >= ePixelsPerInch && unit <= ePixelsPerMillimeter)
        m_resolutionUnit = unit;
    corrected = onDocumentResolutionChanged(resolution) || corrected;
    return !corrected;
}

void TpImageSizeController::onHelpClicked()
{
    (void)TpServiceLink::sPerform(TpServiceLink::eWebLink, awString::IString(L"application help document"));
}
