#pragma once
// The eyedropper's colour source: samples the canvas's composited display image (the layers as
// the user sees them) under the pen. One lives for one pick of the eyedropper tool: the pen-down
// starts the pick with one sample, each drag the tool hands on samples again, and the pen-up (or
// the release of the key that keeps the eyedropper) ends it. Every sample goes only to the
// colour consumers that are not actions (colour editor, colour pad, lagoon); the tool records the
// final colour. Main thread only.

#include "PaintColor.h"

class ilImage;

class TpEyeDropper {
public:
    virtual ~TpEyeDropper();
    // A new eyedropper the caller owns.
    static TpEyeDropper* createInstance();

    // Starts the pick: the colour under (x, y) (view pixels: the view position times its scale)
    // into colour, reported. True.
    virtual bool pickColor(PaintColor& colour, float x, float y);
    // A drag of the running pick: samples and reports again.
    void dragTo(PaintColor& colour, float x, float y);
    // Ends the pick; keyHeld: the key that keeps the eyedropper was still held.
    void endPick(bool keyHeld) { m_modifierReleased = !keyHeld; }
    // The pick ended otherwise than with the key held.
    bool modifierReleased() const { return m_modifierReleased; }

    // One sample of the current canvas's composite at (x, y), view pixels; opaque black without
    // a canvas or an image.
    static void getMousePixelColor(PaintColor& colour, float x, float y);
    // The pixel (int(x + 0.5), int(y + 0.5)) of image as an opaque colour: channels over 255,
    // snapped to 0 below 1e-4 and to 1 above 0.9999. Opaque black for null.
    static PaintColor colorOfPixel(ilImage* image, float x, float y);
    // Passes a sample on to the colour editor, colour pad and lagoon (the panel link's
    // notifyEyedropperSample); no action is recorded.
    void onColorChanged(const PaintColor& colour);

protected:
    TpEyeDropper() = default;

private:
    bool m_modifierReleased = false;
};
