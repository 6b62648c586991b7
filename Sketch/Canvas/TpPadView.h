#pragma once
// A round pad of about 95 points floating over the canvas: dragged by its ring, its centre
// activates the pad's tool, a small button closes it. Concrete pads (the colour pad, the
// brush-resize pad) name its pictures and supply the tool. Its pen events pass an event
// compressor, so drags are handled at most once per 0.01 s; its pictures are loaded again when
// the canvas's resolution changes. Main thread only.

#include "EventCompressHelper.h"
#include "TpAreaTip.h"
#include "TpViewGroup.h"

#include "awRTBSignalClient.h"

#include <vector>

class TpPadView : public TpViewGroup {
public:
    // Where a pad-local point (points from the pad's corner) lies.
    enum Area { eCentre = 0,
                eRing = 1,
                eOutside = 2,
                eCloseButton = 3,
                eChildArea = 16 };

    TpPadView(const Position& position, unsigned id);
    ~TpPadView() override;

    static int xyToArea(int x, int y);
    void init() { onDraw(); }
    // Where to show the pad: its place when at least half of it lies in the view, else a
    // default place near the top left, its top 42 points below the view's top (positions count
    // up from the bottom); the top right for the left-handed.
    Position fit();
    // False when the pictures are loaded already or the pad names none.
    bool loadImage();
    // The pad kept inside the view (after the view was resized), moved there and drawn.
    Position polishPadPosition();
    // The position held inside the view, without moving the pad.
    Position polishPadPosition(const Position& position);

    bool onHitTest(const TpPenEvent& event) override;
    bool OnPenDown(const TpPenEvent& event) override;
    bool OnPenDrag(const TpPenEvent& event) override;
    bool OnPenUp(const TpPenEvent& event) override;
    bool OnPenMoveInAir(const TpPenEvent& event) override;
    void OnHotKeyDown() override;
    void OnHotKeyUp() override { m_hotKeyHeld = false; }
    void OnResolutionChanged() override;
    // The ring picture's size in points; 95 without one.
    int getWidth() override;
    int getHeight() override;
    void onDraw() override;
    void notifyOpacityChanged(float opacity) override;

    virtual bool HandleEvent(const TpPenEvent& event) { return onHitTest(event); }
    virtual void onHandleDeferPenDown(const TpPenEvent& event);
    virtual void onHandleDeferPenDrag(const TpPenEvent& event);
    virtual void onHandleDeferPenUp(const TpPenEvent& event);
    virtual void connectEventCompressHelperSignals(bool connect);
    // Shows a hidden pad at its fitted place, hides a shown one.
    virtual void toggle();
    virtual void onDragBegin(const TpPenEvent&) { m_dragging = true; }
    virtual void onDrag(const TpPenEvent&) {}
    virtual void onDragEnd(const TpPenEvent&) { m_dragging = false; }
    // The picture now on the viewer (null: none).
    virtual void notifyStateImageChanged(ilSPMemoryImg*) {}
    // The ring's picture and, optionally, its hovered picture.
    virtual std::vector<awString::IString> outerRingImageName() = 0;
    virtual void _activateTool() {}
    // The subclass may put its own pictures for the state into the pad images.
    virtual void updatePadImage(int) {}
    // What the pad's area does, in words for its tooltip: the ring moves the pad, the button
    // closes it; the centre is the concrete pad's; nothing outside. Codes from eChildArea on are
    // the concrete pad's children's parts.
    virtual awString::IString areaTooltip(int area) const;
    // The tooltip area of the part of a child view under the pen, when a child took the hover:
    // eChildArea or above for a part with a name, eOutside for none.
    virtual int childArea(const TpPenEvent&) const { return eOutside; }

    EventCompressHelper& compressor() { return *m_compressor; }
    bool handled() const { return m_handled; }
    bool isDragging() const { return m_dragging; }
    int downArea() const { return m_downArea; }
    // A pad hotkey is held (OnHotKeyDown while the brush tool was current).
    bool hotKeyHeld() const { return m_hotKeyHeld; }
    ilSPMemoryImg* padImage(int state) const { return state >= 0 && state < 5 ? m_padImages[state].get() : nullptr; }

protected:
    // A tooltip's words in the user's language.
    static awString::IString padText(const wchar_t* text);
    // What the pen handlers answer for the sample being handled.
    void setHandled(bool handled) { m_handled = handled; }
    void setPadImage(int state, ilSPMemoryImg* image) { m_padImages[state] = image; }
    ilSPMemoryImg* ringImage() const { return m_ringImage.get(); }
    ilSPMemoryImg* ringHoverImage() const { return m_ringHoverImage.get(); }

private:
    // The pen position rounded, and relative to the pad.
    static int penX(const TpPenEvent& event) { return static_cast<int>(event.x + 0.5f); }
    static int penY(const TpPenEvent& event) { return static_cast<int>(event.y + 0.5f); }
    int areaOf(const TpPenEvent& event) const { return xyToArea(penX(event) - getPos().x, penY(event) - getPos().y); }
    // The tooltip of the area under the pointer shown through the canvas, once per area entered;
    // eOutside takes down the one this pad showed.
    void showAreaTooltip(int area);

    awRTB::SignalClient m_compressorClient;
    awRTB::SignalClient m_resolutionClient;
    aw::Reference<ilSPMemoryImg> m_ringImage, m_ringHoverImage;
    int m_downArea = eOutside;
    TpAreaTip m_tip{eOutside};
    int m_lastX = -1, m_lastY = -1;
    bool m_hotKeyHeld = false;
    bool m_closePressed = false;
    bool m_handled = false;
    int m_drawnState = 0;
    aw::Reference<ilSPMemoryImg> m_padImages[5];
    std::unique_ptr<EventCompressHelper> m_compressor;
    bool m_dragging = false;
};
