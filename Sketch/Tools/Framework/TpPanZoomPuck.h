#pragma once
// The puck of the pan, zoom and rotate tool: two rings (39 and 62, base radius 70) with the close
// tab. The inner disc zooms (area 1), the outer ring and beyond pans (2), the part of the inner
// disc more than 17 × S below the centre turns the view (3) while canvas rotation is offered, and
// the close button (-1) leaves the tool. Without rotation the "_2R" pictures are shown. With the
// ring turning (only to replay recordings marked "ringTurns"), the whole inner disc zooms, the ring
// between 39 and 62 turns the view and beyond it pans; its pictures are the "_RT" ones. Main
// thread only.

#include "TpPuck.h"

class TpPanZoomPuck : public TpPuck {
public:
    static const int kRingRadii[2];
    static const CloseTab kCloseTab;

    explicit TpPanZoomPuck(bool hasRotateCanvas);
    ~TpPanZoomPuck() override;

    void draw(int area) override;
    void updateCurrentState() override;
    // The pan and zoom tool's answer (true only outside playback).
    bool isCursorInLagoon() const override;
    void resetImages() override;

    // A change sets the rings again and drops the pictures of the other variant.
    void setHasRotateCanvas(bool on);
    bool hasRotateCanvas() const { return m_hasRotateCanvas; }
    // Whether the ring turns the view (while rotation is offered), for replays of drags recorded
    // so; a change drops the pictures.
    void setRingTurns(bool on);
    bool ringTurns() const { return m_ringTurns; }
    // The pictures of the current variant in the canvas's resolution, once.
    void loadImages();

    ilSPMemoryImg* outlineImage() const { return m_outline.get(); }
    ilSPMemoryImg* zoomImage() const { return m_zoom.get(); }
    ilSPMemoryImg* panImage() const { return m_pan.get(); }
    ilSPMemoryImg* closeImage() const { return m_close.get(); }
    ilSPMemoryImg* rotateImage() const { return m_rotate.get(); }

private:
    aw::Reference<ilSPMemoryImg> m_outline, m_zoom, m_pan, m_close, m_rotate;
    bool m_hasRotateCanvas;
    bool m_ringTurns = false;
};
