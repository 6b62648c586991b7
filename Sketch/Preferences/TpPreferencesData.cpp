/*
 * Connects the preferences dialog's values to the user preference store. The constructor asks the
 * store for one entry per key and keeps the pointers; the two new-canvas methods then read and
 * write through them, so a set is seen by the next get with nothing cached in between. Units live
 * in the store as text and outside it as enum values, so reading parses them and writing formats
 * them.
 */
#include "TpPreferencesData.h"

#include "awUserPreference.h"

namespace {
using Bool = awTypedUserPreference<bool>;
using UInt = awTypedUserPreference<std::uint32_t>;
using Int = awTypedUserPreference<std::int32_t>;
using Float = awTypedUserPreference<float>;
using Text = awTypedUserPreference<awString::IString>;
} // namespace

// The key texts identify the stored entries, so rewording one, odd spelling included, binds the
// member to a different entry. The second argument is the default: an untouched store gives a
// canvas of 1024 by 1024 pixel at 100 pixels/inch, with the size taken from the window. The unit
// defaults must stay texts that TpUnits can parse.
TpPreferencesData::TpPreferencesData(bool pageUpDefault)
    : undoQueueSize(UInt::sCreate(L"Undo Queue Size", 30u)),
      pageUpIsPrevious(Bool::sCreate(L"Page Up Is Previous", pageUpDefault)),
      displayLayersIntroduction(Bool::sCreate(L"Display Layers Introduction", true)),
      useScrollBar(Bool::sCreate(L"UseScrollBar", false)),
      autoUpdateNotification(Bool::sCreate(L"Auto Update Notification", false)),
      importImageIntoNewLayer(Bool::sCreate(L"Import a image into a new layer", false)),
      showBrushCursor(Int::sCreate(L"Show Brush Cursor", 1)),
      displayBrushOutline(Bool::sCreate(L"Display Brush Outline", true)),
      displayBrushOutlineForEraser(Bool::sCreate(L"Display Brush Outline For Eraser", true)),
      displayBrushOutlineForSmear(Bool::sCreate(L"Display Brush Outline For Smear", true)),
      displayBrushOutlineForShape(Bool::sCreate(L"Display Brush Outline For Shape", true)),
      displayBrushOutlineForBlur(Bool::sCreate(L"Display Brush Outline For Blur", true)),
      defaultSaveFormatIsTiff(Bool::sCreate(L"Default save format is Tiff", true)),
      defaultBackgroundIsTransparent(Bool::sCreate(L"Default background is transparent", false)),
      defaultSymmetryStopAtCenter(Bool::sCreate(L"Default symmetry stop at center", false)),
      autoCollapse(Bool::sCreate(L"AutoCollapse", false)),
      prefStartPage(Int::sCreate(L"PrefStartPage", 0)),
      newCanvasSizeFromWindow(Bool::sCreate(L"New Canvas Size From Window", true)),
      newCanvasWidth(Float::sCreate(L"New Canvas Width", 1024.0f)),
      newCanvasWidthUnit(Text::sCreate(L"New Canvas Width Unit", awString::IString(L"pixel"))),
      newCanvasHeight(Float::sCreate(L"New Canvas Height", 1024.0f)),
      newCanvasHeightUnit(Text::sCreate(L"New Canvas Height Unit", awString::IString(L"pixel"))),
      newCanvasResolution(Float::sCreate(L"New Canvas Resolution", 100.0f)),
      newCanvasResolutionUnit(Text::sCreate(L"New Canvas Resolution Unit", awString::IString(L"pixels/inch")))
{
}

// Each call reads the preferences afresh, so edits made through the public pointers show up at
// once.
void TpPreferencesData::getNewCanvasSize(bool& fromWindow, float& width, TpUnits::LengthUnit& widthUnit, float& height,
                                         TpUnits::LengthUnit& heightUnit, float& resolution,
                                         TpUnits::ResolutionUnit& resolutionUnit) const
{
    fromWindow = *newCanvasSizeFromWindow;
    width = *newCanvasWidth;
    // The unit text is parsed on its own, apart from the number beside it, so callers must be
    // ready for -1 here even when the width is usable.
    widthUnit = TpUnits::lengthUnitFromString(*newCanvasWidthUnit);
    height = *newCanvasHeight;
    heightUnit = TpUnits::lengthUnitFromString(*newCanvasHeightUnit);
    resolution = *newCanvasResolution;
    resolutionUnit = TpUnits::resolutionUnitFromString(*newCanvasResolutionUnit);
}

// Stores the values as given, so range checks such as validateNewCanvasDimension belong before the
// call.
void TpPreferencesData::setNewCanvasSize(bool fromWindow, float width, TpUnits::LengthUnit widthUnit, float height,
                                         TpUnits::LengthUnit heightUnit, float resolution,
                                         TpUnits::ResolutionUnit resolutionUnit)
{
    *newCanvasSizeFromWindow = fromWindow;
    *newCanvasWidth = width;
    *newCanvasWidthUnit = TpUnits::stringForLengthUnit(widthUnit);
    *newCanvasHeight = height;
    *newCanvasHeightUnit = TpUnits::stringForLengthUnit(heightUnit);
    *newCanvasResolution = resolution;
    *newCanvasResolutionUnit = TpUnits::stringForResolutionUnit(resolutionUnit);
}
