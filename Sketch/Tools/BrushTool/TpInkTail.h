#pragma once
// The provisional end of a live brush stroke: a stripe in the brush's colour and size from where
// the stroke's ink ends to the pen, shown on the canvas viewer as an overlay until the next
// sample replaces it or the stroke ends. The engine's stroke path trails its newest sample (its
// smoothing holds back what the next sample may still change), and a mouse stroke's first sample
// waits for its second; without the stripe the ink stayed a step behind the pen and a press with
// one step showed nothing. Display only: the layer, the undo record and recordings never see it.
// Owned by the brush tool; main thread.

#include "awReference.h"
#include "ilSPMemoryImg.h"

class TpLSVBase;

class TpInkTail {
public:
    // The stripe from (fromX, fromY) to (toX, toY) (view pixels, y up, the stroke points' own
    // coordinates) with round ends of radius view pixels; colour red, green, blue 0 to 1 (not
    // premultiplied) at opacity 0 to 1, on viewer, the current canvas's (null: nothing shown).
    // Replaces the stripe shown before.
    void show(TpLSVBase* viewer, float fromX, float fromY, float toX, float toY, float radius, const float colour[3],
              float opacity);
    // Takes the stripe off viewer, the current canvas's (it shows it only if it is the viewer
    // it was shown on; null: the stripe is dropped).
    void hide(TpLSVBase* viewer);
    bool shown() const { return m_image.get() != nullptr; }
    ilSPMemoryImg* image() const { return m_image.get(); }
    int left() const { return m_left; }
    int bottom() const { return m_bottom; }

    // The stripe's picture: premultiplied, red in the low byte, row 0 at the bottom, covering
    // every view pixel within radius + 0.5 of the segment (each pixel's coverage the part of it
    // inside the radius, measured from its centre); left and bottom receive the view pixel of
    // its pixel (0, 0). Null for a radius or position that is not finite and positive.
    static aw::Reference<ilSPMemoryImg> sStripe(float fromX, float fromY, float toX, float toY, float radius,
                                                const float colour[3], float opacity, int& left, int& bottom);

private:
    aw::Reference<ilSPMemoryImg> m_image;
    int m_left = 0, m_bottom = 0;
};
