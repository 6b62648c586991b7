#pragma once
// The Canvas Size dialog's values and rules: a new canvas size (pixels, a length at the
// document's resolution, or percent of the current size), kept within the engine's limits of 16
// to 30000 pixels a side and 40960000 pixels in all, and the anchor of the old picture in a
// three-by-three grid with arrows that show where the canvas grows or shrinks. The view (the
// fields, texts, arrows and alerts) is the platform subclass's; create() makes the one the
// dialogs' Qt library installed. One controller per opening, owned by the caller. Main thread.

#include "TpServiceLink.h"
#include "TpUnits.h"
#include "awStringIString.h"

class TpCanvasSizeController {
public:
    enum Unit { ePixels = 0,
                eInches = 1,
                eCentimeters = 2,
                eMillimeters = 3,
                ePercent = 4 };
    // One cell of the anchor grid, numbered as directions on a telephone keypad; eAnchor marks
    // the anchor cell and eEmpty a cell without a picture.
    enum Arrow {
        eAnchor = 0,
        eUpLeft = 1,
        eUp = 2,
        eUpRight = 3,
        eLeft = 4,
        eEmpty = 5,
        eRight = 6,
        eDownLeft = 7,
        eDown = 8,
        eDownRight = 9
    };
    static constexpr int kSmallestSide = 16;
    static constexpr int kLargestSide = 30000;
    static constexpr long long kLargestArea = 40960000;

    using Maker = TpCanvasSizeController* (*)();
    // The maker create() uses, and the dialog offered to the window controller through the
    // service link while there is one; null withdraws both.
    static void sInstallMaker(Maker maker);
    // A new controller (the caller's), or null without a maker.
    static TpCanvasSizeController* create();
    // Runs a new controller on the record's canvas and resolution; on OK fills in the size asked
    // for (unrounded) and the anchor. False for Cancel or without a maker.
    static bool sRunDialog(TpServiceLink::CanvasSizeDialog& record);

    TpCanvasSizeController() = default;
    virtual ~TpCanvasSizeController();
    TpCanvasSizeController(const TpCanvasSizeController&) = delete;
    TpCanvasSizeController& operator=(const TpCanvasSizeController&) = delete;

    // Runs the dialog; true when it closed with OK.
    virtual bool doModal() = 0;

    // --- Before the run (the caller's values) and after it (the answers).
    void setCurrentSize(int width, int height);
    // The document's resolution, kept in pixels per inch.
    void setResolution(float value, TpUnits::ResolutionUnit unit);
    float resolution() const { return m_resolution; }
    float newWidth() const { return m_newWidth; }
    float newHeight() const { return m_newHeight; }
    int anchorX() const { return m_anchorX; }
    int anchorY() const { return m_anchorY; }
    Unit widthUnit() const { return m_widthUnit; }
    Unit heightUnit() const { return m_heightUnit; }
    bool isCancelled() const { return m_cancelled; }

    // --- Events of the view.
    virtual void onInitDialog();
    // Reads both fields and checks both sizes; true (the dialog closes) when neither was corrected.
    virtual bool onOKClicked();
    virtual void onCancelClicked() { m_cancelled = true; }
    // Opens the help through the service link.
    virtual void onHelpClicked();
    // End of editing: true when the value was corrected (and explained).
    virtual bool onNewWidthChanged(float value);
    virtual bool onNewHeightChanged(float value);
    // Each keystroke: a refused value only shows "--" as the new size.
    virtual void onNewWidthEdited(float value);
    virtual void onNewHeightEdited(float value);
    // The width unit becomes both fields' unit; the height unit the height field's alone.
    virtual void onNewWidthUnitChanged(Unit unit);
    virtual void onNewHeightUnitChanged(Unit unit);
    // x: -1 left, 0 centre, 1 right; y: 1 top, 0 middle, -1 bottom.
    virtual void onAnchorChanged(int x, int y);

    // --- The view.
    virtual void setCurrentSizeText(const awString::IString& width, const awString::IString& height,
                                    const awString::IString& size) = 0;
    virtual void setNewSize(float width, Unit widthUnit, float height, Unit heightUnit) = 0;
    virtual void getNewSize(float& width, Unit& widthUnit, float& height, Unit& heightUnit) = 0;
    virtual void setNewSizeText(const awString::IString& text) = 0;
    // The nine cells row by row from the top left.
    virtual void setAnchorArrows(const Arrow arrows[9]) = 0;
    virtual void showWidthCorrectionMessage(const awString::IString& title, const awString::IString& message) = 0;
    virtual void showHeightCorrectionMessage(const awString::IString& title, const awString::IString& message) = 0;

    void updateCurrentSize();
    void updateAnchorArrows();
    // "A value between %S and %S is required. ..." with 16 and maximum (pixels) in unit, percent
    // taken of size.
    awString::IString formatCorrectionMessage(int size, Unit unit, int maximum) const;
    // value in unit as the fields show it (no unit name).
    static awString::IString sFieldText(float value, Unit unit);
    // value in unit to pixels and back; percent is of size.
    float toPixels(float value, Unit unit, int size) const;
    float fromPixels(float pixels, Unit unit, int size) const;

private:
    void refreshNewSize();
    void refreshNewSizeText();
    bool onSideChanged(bool width, float value);
    void onSideEdited(bool width, float value);

    int m_currentWidth = 0;
    int m_currentHeight = 0;
    float m_resolution = 100.0f; // pixels per inch
    float m_newWidth = 0.0f;
    float m_newHeight = 0.0f;
    Unit m_widthUnit = ePixels;
    Unit m_heightUnit = ePixels;
    int m_anchorX = 0;
    int m_anchorY = 0;
    bool m_cancelled = false;
};
