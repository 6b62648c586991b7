#pragma once
// The listener interfaces of the on-canvas colour tools (OnClickListener, for clicks, is the
// views' own, in TpView.h). Main thread only.

#include "PaintColor.h"

// Told of a colour adjusted on the colour puck.
class IColorChangedListener {
public:
    virtual ~IColorChangedListener() = default;
    // Every drag step of an adjustment.
    virtual void onColorChanging(const PaintColor& colour) = 0;
    // The adjustment committed (pen up).
    virtual void onColorChanged(const PaintColor& colour) = 0;
};

// Told of a pick in the colour palette and of the palette closing itself.
class IColorPaletteListener {
public:
    virtual ~IColorPaletteListener() = default;
    virtual void onColorChanged(const PaintColor& colour) = 0;
    virtual void onClose() = 0;
};

// Told of every colour committed on the colour pad.
class IColorPadListener {
public:
    virtual ~IColorPadListener() = default;
    virtual void onColorChanged(const PaintColor& colour) = 0;
};
