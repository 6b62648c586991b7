#pragma once
// The Image Size dialog's values and rules: a new pixel size (every layer resampled) and a new
// resolution, typed in pixels or percent, or as a document size in inches, centimetres or
// millimetres with a resolution; every value kept within the engine's limits of 16 to 30000
// pixels a side and 40960000 pixels in all, each correction explained once. With resampling off
// the pixel size stays and the document size sets the resolution. The view is the platform
// subclass's; create() makes the one the dialogs' Qt library installed. One controller per
// opening, owned by the caller. Main thread.

#include "TpServiceLink.h"
#include "TpUnits.h"
#include "awStringIString.h"

class TpImageSizeController {
public:
    // Lengths 0 to 4 (4: percent of the current size), resolutions 5 to 7.
    enum Unit {
        ePixels = 0,
        eInches = 1,
        eCentimeters = 2,
        eMillimeters = 3,
        ePercent = 4,
        ePixelsPerInch = 5,
        ePixelsPerCentimeter = 6,
        ePixelsPerMillimeter = 7
    };
    static constexpr double kLargestArea = 40960000.0;

    using Maker = TpImageSizeController* (*)();
    // The maker create() uses, and the dialog offered to the window controller while there is
    // one; null withdraws both.
    static void sInstallMaker(Maker maker);
    static TpImageSizeController* create();
    // Runs a new controller on the record's canvas and resolution; on OK fills in the size
    // (unrounded), resolution and unit asked for. False for Cancel or without a maker.
    static bool sRunDialog(TpServiceLink::ImageSizeDialog& record);

    static TpUnits::LengthUnit lengthUnit(Unit unit) { return TpUnits::LengthUnit(unit); }
    static TpUnits::ResolutionUnit resolutionUnit(Unit unit) { return TpUnits::ResolutionUnit(int(unit) - 5); }
    static Unit resolutionUnit(TpUnits::ResolutionUnit unit) { return Unit(int(unit) + 5); }

    TpImageSizeController();
    virtual ~TpImageSizeController();
    TpImageSizeController(const TpImageSizeController&) = delete;
    TpImageSizeController& operator=(const TpImageSizeController&) = delete;

    virtual bool doModal() = 0;

    // --- The caller's values and the answers.
    void setCurrentSize(int width, int height);
    // The document's resolution in its unit, and the same in pixels per inch.
    void setResolution(float value, Unit unit, float pixelsPerInch);
    float newWidth() const { return m_newWidth; }
    float newHeight() const { return m_newHeight; }
    float resolution() const { return m_resolution; }
    Unit resolutionUnitValue() const { return m_resolutionUnit; }
    bool keepProportions() const { return m_keepProportions; }
    bool resampleImage() const { return m_resample; }
    bool isCancelled() const { return m_cancelled; }
    Unit pixelWidthUnit() const { return m_pixelWidthUnit; }
    Unit pixelHeightUnit() const { return m_pixelHeightUnit; }
    Unit documentWidthUnit() const { return m_documentWidthUnit; }
    Unit documentHeightUnit() const { return m_documentHeightUnit; }

    // --- Events of the view. The Changed handlers answer true when they corrected the value
    // (and explained it); the dialog then stays and the field keeps the focus.
    virtual void onInitDialog();
    virtual bool onOKClicked();
    virtual void onCancelClicked() { m_cancelled = true; }
    virtual void onHelpClicked();
    virtual bool onDimensionsWidthChanged(float value);
    virtual void onDimensionsWidthEdited(float value);
    virtual void onDimensionsWidthUnitChanged(Unit unit);
    virtual bool onDimensionsHeightChanged(float value);
    virtual void onDimensionsHeightEdited(float value);
    virtual void onDimensionsHeightUnitChanged(Unit unit);
    virtual bool onDocumentWidthChanged(float value);
    virtual void onDocumentWidthEdited(float value);
    virtual void onDocumentWidthUnitChanged(Unit unit);
    virtual bool onDocumentHeightChanged(float value);
    virtual void onDocumentHeightEdited(float value);
    virtual void onDocumentHeightUnitChanged(Unit unit);
    virtual bool onDocumentResolutionChanged(float value);
    virtual void onDocumentResolutionEdited(float value);
    virtual void onDocumentResolutionUnitChanged(Unit unit);
    virtual void onKeepProportionsChanged(bool on);
    virtual void onResampleImageChanged(bool on);

    // --- The view.
    virtual void setDimensionsWidth(float value, Unit unit) = 0;
    virtual void setDimensionsHeight(float value, Unit unit) = 0;
    virtual void getDimensions(float& width, Unit& widthUnit, float& height, Unit& heightUnit) = 0;
    virtual void setDimensionsText(const awString::IString& text) = 0;
    virtual void setDocumentWidth(float value, Unit unit) = 0;
    virtual void setDocumentHeight(float value, Unit unit) = 0;
    virtual void getDocumentSize(float& width, Unit& widthUnit, float& height, Unit& heightUnit) = 0;
    virtual void setDocumentResolution(float value, Unit unit) = 0;
    virtual void getDocumentResolution(float& value, Unit& unit) = 0;
    virtual void setKeepProportions(bool on) = 0;
    virtual void setResampleImage(bool on) = 0;
    // Each a warning with OK.
    virtual void showCorrectionMessage(const awString::IString& title, const awString::IString& message) = 0;

    // The rules, public for their tests.
    // True when the new width stands as asked; else corrected. min and max (pixels) when asked.
    bool validateNewWidth(float* min, float* max);
    bool validateNewHeight(float* min, float* max);
    bool validateResolution(float* min, float* max);
    float largestWidth(float height) const;
    float largestHeight(float width) const;
    // "A value between %S and %S is required. ..." with min and max (pixels) in unit, percent of size.
    awString::IString formatCorrectionMessage(float min, float max, int size, Unit unit) const;
    // value in unit as the fields show it (no unit name).
    static awString::IString sFieldText(float value, Unit unit);
    float toPixels(float value, Unit unit, int size) const;
    float fromPixels(float pixels, Unit unit, int size) const;

private:
    struct Side;
    Side side(bool width);
    bool validateSide(bool width, float* min, float* max);
    bool onDimensionChanged(bool width, float value);
    void onDimensionEdited(bool width, float value);
    bool onDocumentSideChanged(bool width, float value, bool explain);
    void updateDimensions();
    void updateDimensionsText();
    void updateDocumentSize(bool show = true);
    void showNoSize();

    int m_currentWidth = 0;
    int m_currentHeight = 0;
    float m_documentResolution = 100.0f; // pixels per inch
    float m_resolution = 100.0f;
    Unit m_resolutionUnit = ePixelsPerInch;
    float m_newWidth = 0.0f;
    float m_newHeight = 0.0f;
    Unit m_pixelWidthUnit = ePixels;
    Unit m_pixelHeightUnit = ePixels;
    float m_documentWidth = 0.0f;
    float m_documentHeight = 0.0f;
    Unit m_documentWidthUnit = ePercent;
    Unit m_documentHeightUnit = ePercent;
    double m_aspect = 1.0;
    bool m_keepProportions = true;
    bool m_cancelled = false;
    bool m_resample = true;
    awString::IString m_invalidWidth, m_invalidHeight, m_invalidResolution, m_pixelDimensions;
};
