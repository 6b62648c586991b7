#pragma once
// The painter's rectangle copy, as the filters composite one image into another: the colour
// adjustment copies its result back with the factors (1, 0), the mask edge smoothing lays its
// ramps over the mask with (1, 7). The painter belongs to the brush engine, which sits above
// image storage: it installs its own copy here at start-up (sm_rectCopy), so that these copies
// blend exactly as every other painter operation does. Until then, and in programs without the
// engine, the built-in copy below does the two blends the filters ask for with the painter's
// arithmetic.
//
// Main thread (or the background worker while the main thread waits), like the images.

class ilImage;

struct PainterCopy {
    // The painter's blend factor codes that the filters use (the values are the painter's).
    enum Factor : int {
        eZero = 0,
        eOne = 1,
        eOneMinusSourceAlpha = 7,
    };

    // Blends the w by h rectangle of source whose corner is (sx, sy) into target's rectangle
    // (x, y, w, h) with the blend factors (sourceFactor, destinationFactor), scales 1 and no
    // configuration. Answers 0 when done or when the rectangle is empty, -1 on failure.
    using RectCopyFunction = int (*)(ilImage* target, int x, int y, int w, int h, ilImage* source, int sx, int sy,
                                     int sourceFactor, int destinationFactor);

    // The engine's painter copy; null: sBuiltInRectCopy.
    static RectCopyFunction sm_rectCopy;

    // The installed copy, else the built-in one.
    static int sRectCopy(ilImage* target, int x, int y, int w, int h, ilImage* source, int sx, int sy,
                         int sourceFactor, int destinationFactor);

    // The stand-in, counted as a painter operation (PaintOpsActivity) while it runs:
    // - (1, 0): every pixel of the rectangle is replaced by the source's (copyTile3D).
    // - (1, 7): the premultiplied source is laid over the target as the painter does it: with
    //   the source alpha a, a pixel with a = 0 stays, any other channel becomes
    //   min(255, S + ((D * (256 - a)) >> 8)); a one-channel side is its own alpha (a colour
    //   source over a mask gives its alpha, a mask over colour is (0, 0, 0, s)).
    // Source pixels outside the source read as its fill value. A paged target is not clipped;
    // any other target is clipped to its extent. Answers -1 for other factor pairs, for
    // images that are not unsigned bytes of 1 or 4 channels, and when a transfer fails.
    static int sBuiltInRectCopy(ilImage* target, int x, int y, int w, int h, ilImage* source, int sx, int sy,
                                int sourceFactor, int destinationFactor);
};
