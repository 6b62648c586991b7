#pragma once
// The heads-up message box over the canvas (zoom and angle, brush size, colour values): a value
// box in the current viewer's overlays, centred near the top of the view, or near the bottom
// while the tool pane sits in the upper half of the window. One process-wide object (theOne),
// which tests may replace to record the texts. Main thread only.

#include "TpDrawImage.h"

#include "awReference.h"
#include "awStringIString.h"

class TpHUD {
public:
    TpHUD();
    virtual ~TpHUD();
    TpHUD(const TpHUD&) = delete;
    TpHUD& operator=(const TpHUD&) = delete;

    // The installed one, else the built-in one (made on first use).
    static TpHUD& theOne();
    // Not owned; null goes back to the built-in one.
    static void sInstall(TpHUD* hud);

    // Shows text, or replaces the text shown. The image is kept while it is at most 1.5 times
    // the size the text needs; otherwise a new one is made.
    virtual void show(const awString::IString& text);
    // Takes the message off the viewer and releases its image; nothing when none is shown.
    virtual void hide();

    // The text's box at 18 px times the view scale, in pixels.
    void _measureText(const awString::IString& text, float& width, float& height);
    // The message image; null while hidden.
    TpDrawImage* image() const { return m_image.get(); }

private:
    aw::Reference<TpDrawImage> m_image;
    aw::Reference<TpDrawImage> m_scratch;
};
