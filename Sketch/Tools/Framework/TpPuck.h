#pragma once
// The on-canvas puck a transforming tool shows under the hovering pen: concentric rings with a
// close tab at the corner of larger x and y. While the pen hovers inside the outer ring the puck
// stays put; a pen outside drags it along. The ring (or close button) under the pen is the
// highlight area the tool reads at pen-down: -1 the close button, 0 none (the pen is over the
// lagoon), 1 to n the rings from the innermost, n also everything beyond the outer ring.
//
// This base owns the geometry, the hit test, the following, showing and hiding, the screen
// invalidation and a pop-and-fade overlay (one running in the whole process) that a puck shows
// when it is dismissed; subclasses supply the pictures and the lagoon test. Positions are whole
// screen pixels as the tools pass them (pen position times the view scale), y up; every radius
// and tab value is unscaled and multiplied by the display factor S at each use. Main thread only.

#include "awRTBSignalClient.h"
#include "awReference.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

#include <cstdint>

class TpPuck {
public:
    // Relative to the corner of the bounding square with the smallest coordinates: the tab spans
    // tabStart to tabEnd on both axes, its outer corner rounded about (cornerCentre, cornerCentre)
    // with radius tabEnd - cornerCentre; the close button is the disc of closeRadius about it.
    struct CloseTab {
        int tabStart;     // T0
        int tabEnd;       // T1
        int cornerCentre; // T2
        int closeRadius;  // T3
    };

    // ringRadii (ringCount values, innermost first) and closeTab (may be null) are not copied and
    // must outlive the puck. Subscribes to the current canvas controller's resolution changes.
    TpPuck(int ringCount, int baseRadius, const int* ringRadii, const CloseTab* closeTab);
    // Cancels a fade of this puck (and, while a canvas controller exists, whichever runs).
    virtual ~TpPuck();
    TpPuck(const TpPuck&) = delete;
    TpPuck& operator=(const TpPuck&) = delete;

    // Shows the pictures of the highlight area.
    virtual void draw(int area) = 0;
    // S × base radius: half the side of the bounding square.
    virtual float getRadius();
    // The hit test of the anchor against the rings and the close button.
    virtual void updateCurrentState();
    virtual bool isCursorInLagoon() const = 0;
    // The picture popped and faded when the puck is dismissed; none here.
    virtual ilSPMemoryImg* getPopImage() { return nullptr; }
    // Drops every picture, so that the next draw loads them again.
    virtual void resetImages() = 0;

    void OnResolutionChanged() { resetImages(); }
    void setRingsData(int ringCount, const int* ringRadii);
    // -1 to 7; other values are ignored.
    void setHighlightArea(int area);
    int highlightArea() const { return m_highlightArea; }

    // Shows the puck at the pen plus the remembered offset (cancelling a running pop first).
    void activate(int x, int y);
    // Hides it, remembering where it was relative to the pen.
    void deactivate();
    // The pen hovers at (x, y): the puck follows when the pen left the outer ring.
    void move(int x, int y);
    // Joins the bounding square into the damage tile; flush asks the controller to repaint the
    // whole damage tile and empties it.
    void invalidateArea(bool flush);
    // Shows getPopImage() centred on (x, y), fading out over eight steps of the engine timer.
    void PopAndFade(int x, int y);

    bool isActive() const { return m_active; }
    int centerX() const { return m_centerX; }
    int centerY() const { return m_centerY; }
    int anchorX() const { return m_anchorX; }
    int anchorY() const { return m_anchorY; }
    int offsetX() const { return m_offsetX; }
    int offsetY() const { return m_offsetY; }
    // The offset an activation applies, each axis held to ±2 × S × base radius (a recorded offset
    // is outside input).
    void setOffset(int x, int y);
    bool isCloseTabEnabled() const { return m_closeTabEnabled; }
    // Only a puck with close-tab geometry has a tab to enable.
    void setCloseTabEnabled(bool on) { m_closeTabEnabled = on && m_closeTab != nullptr; }
    const ilTile& damageTile() const { return m_damage; }
    ilSPMemoryImg* popImage() const { return m_popImage.get(); }
    float popOpacity() const { return m_popOpacity; }
    int ringCount() const { return m_ringCount; }
    int baseRadius() const { return m_baseRadius; }

    // 2 on a high-resolution canvas, else 1.
    static int displayFactor();
    // The engine timer of the running pop-and-fade, 0 when none runs; and the puck it belongs to.
    static int sFadeTimerId();
    static const TpPuck* sFadingPuck();
    // Stops the running pop-and-fade: timer stopped, overlay removed, picture released.
    static void sCancelFade();
    // Each named picture (null: none) into its reference (replacing what it held) through the
    // resource manager, switched for the loads to the canvas's image mode ("@2x" first on a
    // high-resolution canvas) and then put back. Other canvas handles load theirs here too.
    static void loadPictures(const char* const* names, aw::Reference<ilSPMemoryImg>* const* images, int count);

protected:

private:
    static void fadeStep(void* record);
    void setCenter(std::int64_t x, std::int64_t y);

    awRTB::SignalClient m_signalClient;
    int m_centerX = 0, m_centerY = 0;
    int m_anchorX = 0, m_anchorY = 0;
    int m_offsetX = 0, m_offsetY = 0;
    bool m_active = false;
    bool m_closeTabEnabled;
    int m_highlightArea = 0;
    int m_ringCount;
    int m_baseRadius;
    const int* m_ringRadii;
    const CloseTab* m_closeTab;
    ilTile m_damage{0, 0, 0, 0, 0, 1};
    aw::Reference<ilSPMemoryImg> m_popImage;
    float m_popOpacity = 1.0f;
};
