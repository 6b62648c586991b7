#pragma once
// What the application's events read of the paint engine: the current paint colour, the first
// four values of the engine's brush parameters. The application installs the link that reads
// the engine (PaintCore); tests install a fake. Without a link the colour is opaque black.

#include "PaintColor.h"

class TpPaintEngineLink {
public:
    virtual ~TpPaintEngineLink();

    // Red, green, blue and alpha, 0 to 1, not premultiplied.
    virtual PaintColor GetPaintColor() = 0;

    // Not owned; null removes the link.
    static void sInstall(TpPaintEngineLink* link);
    static TpPaintEngineLink* sInstalled();
    // The installed link's colour, or opaque black.
    static PaintColor sPaintColor();
};
