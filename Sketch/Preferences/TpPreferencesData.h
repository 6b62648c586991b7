#pragma once
// The live values the preferences dialog edits: pointers into the user preferences their owners
// declared (the document, the canvas view controller, the version manager and the brush tool).
// The dialog reads and writes through them, so an edit changes the preference itself and nothing
// is copied back. Each pointer is fetched with its key and its owner's default, whoever declared
// it first keeping the one entry. Main thread only.

#include "TpUnits.h"

#include "awStringIString.h"

#include <cstdint>

class TpPreferencesData {
public:
    // pageUpDefault: the default of "Page Up Is Previous", true unless the canvas takes ink.
    explicit TpPreferencesData(bool pageUpDefault = true);

    std::uint32_t* undoQueueSize;          // "Undo Queue Size"
    bool* pageUpIsPrevious;                // "Page Up Is Previous"
    bool* displayLayersIntroduction;       // "Display Layers Introduction"
    bool* useScrollBar;                    // "UseScrollBar"
    bool* autoUpdateNotification;          // "Auto Update Notification" (carried, not shown)
    bool* importImageIntoNewLayer;         // "Import a image into a new layer"
    std::int32_t* showBrushCursor;         // "Show Brush Cursor"
    bool* displayBrushOutline;             // "Display Brush Outline"
    bool* displayBrushOutlineForEraser;    // "Display Brush Outline For Eraser"
    bool* displayBrushOutlineForSmear;     // "Display Brush Outline For Smear"
    bool* displayBrushOutlineForShape;     // "Display Brush Outline For Shape"
    bool* displayBrushOutlineForBlur;      // "Display Brush Outline For Blur"
    bool* defaultSaveFormatIsTiff;         // "Default save format is Tiff"
    bool* defaultBackgroundIsTransparent;  // "Default background is transparent"
    bool* defaultSymmetryStopAtCenter;     // "Default symmetry stop at center"
    bool* autoCollapse;                    // "AutoCollapse"
    std::int32_t* prefStartPage;           // "PrefStartPage" (carried, not shown)
    bool* newCanvasSizeFromWindow;         // "New Canvas Size From Window"
    float* newCanvasWidth;                 // "New Canvas Width"
    awString::IString* newCanvasWidthUnit; // "New Canvas Width Unit"
    float* newCanvasHeight;                // "New Canvas Height"
    awString::IString* newCanvasHeightUnit;      // "New Canvas Height Unit"
    float* newCanvasResolution;                  // "New Canvas Resolution"
    awString::IString* newCanvasResolutionUnit;  // "New Canvas Resolution Unit"

    // The seven new-canvas values in their order, the unit texts as unit numbers (-1 for a text
    // that names no unit).
    void getNewCanvasSize(bool& fromWindow, float& width, TpUnits::LengthUnit& widthUnit, float& height,
                          TpUnits::LengthUnit& heightUnit, float& resolution,
                          TpUnits::ResolutionUnit& resolutionUnit) const;
    void setNewCanvasSize(bool fromWindow, float width, TpUnits::LengthUnit widthUnit, float height,
                          TpUnits::LengthUnit heightUnit, float resolution, TpUnits::ResolutionUnit resolutionUnit);
};
