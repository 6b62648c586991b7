#pragma once
// What the application's events read of the paint engine: the current paint colour, the first
// four values of the engine's brush parameters. Without an installed link it is read from the
// process's engine (PaintCore); tests install a fake so that they need no engine state.

#include "PaintColor.h"

class TpPaintEngineLink {
public:
    virtual ~TpPaintEngineLink();

    // Red, green, blue and alpha, 0 to 1, not premultiplied.
    virtual PaintColor GetPaintColor() = 0;

    // Not owned; null removes the link.
    static void sInstall(TpPaintEngineLink* link);
    static TpPaintEngineLink* sInstalled();
    // The installed link's colour, else the engine's.
    static PaintColor sPaintColor();
};
