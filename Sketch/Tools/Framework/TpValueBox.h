#pragma once
// The value box a transforming drag shows over the canvas (an angle, a percentage, a size): a
// text overlay of the current canvas viewer, centred across it, its top edge 21 pixels in from
// the viewer's edge at y + height, or its bottom edge 19 pixels in from the edge at y while the
// tool pane (or palette) lies in the window's upper half. Screen pixels, y up. Main thread only.

#include "TpDrawImage.h"

#include "awReference.h"
#include "awStringIString.h"

class TpValueBox {
public:
    TpValueBox() = default;
    // Leaves the viewer.
    ~TpValueBox();
    TpValueBox(const TpValueBox&) = delete;
    TpValueBox& operator=(const TpValueBox&) = delete;

    // Draws text into the box and places it: the box is made on first use, sized on sizing;
    // added to the viewer then, only moved afterwards. Nothing without a viewer or a picture.
    void show(const awString::IString& sizing, const awString::IString& text);
    // Removes the overlay and releases the box.
    void hide();

    TpDrawImage* image() const { return m_image.get(); }
    // The text drawn last; empty while hidden.
    const awString::IString& text() const { return m_text; }

private:
    aw::Reference<TpDrawImage> m_image;
    awString::IString m_text;
};
