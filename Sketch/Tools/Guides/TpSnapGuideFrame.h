#pragma once
// The frame every snapping guide (ruler, ellipse, French curve) stands on: a canvas tool that is
// switched on and off beside the current tool by init and exit, registered as the one active
// TpSnapTool while on. It takes the pen only on its handles (through an event compressor that
// passes at most one drag every 0.01 s), fades the guide while a stroke is drawn, lights the
// handle under a hovering pen and places the heads-up display. The guide supplies its geometry,
// its pictures and its handles through the hooks below. Window pixels, y up from the lower
// left (the pen sample times its view scale, the viewer's overlay frame). Main thread only.

#include "IGuideManipulators.h"
#include "TpTool.h"
#include "TpSnapTool.h"

#include "awReference.h"
#include "ilSPMemoryImg.h"

#include <array>
#include <memory>
#include <vector>

class EventCompressHelper;
class TpDrawImage;

// The handles of one guide in hit-test order, whatever their family; owned.
class TpGuideHandles {
public:
    virtual ~TpGuideHandles() = default;
    virtual int count() const = 0;
    virtual bool hitTest(int index, const TpPenEvent& event) = 0;
    virtual void beginDrag(int index, const TpPenEvent& event) = 0;
    virtual void doDrag(int index, const TpPenEvent& event) = 0;
    virtual void endDrag(int index, const TpPenEvent& event) = 0;
    virtual void doubleClick(int index) = 0;
    // 0 default, 1 over, 2 press.
    virtual void updateState(int index, int state) = 0;
    virtual void show(int index, bool visible) = 0;
};

// The handle set over one family's interface; the handles are deleted with it.
template <class Handle>
class TpGuideHandlesOf final : public TpGuideHandles {
public:
    explicit TpGuideHandlesOf(std::vector<Handle*> handles) : m_handles(std::move(handles)) {}
    ~TpGuideHandlesOf() override
    {
        for (Handle* handle : m_handles)
            delete handle;
    }
    TpGuideHandlesOf(const TpGuideHandlesOf&) = delete;
    TpGuideHandlesOf& operator=(const TpGuideHandlesOf&) = delete;
    int count() const override { return static_cast<int>(m_handles.size()); }
    bool hitTest(int i, const TpPenEvent& event) override { return at(i)->hitTest(event); }
    void beginDrag(int i, const TpPenEvent& event) override { at(i)->beginDrag(event); }
    void doDrag(int i, const TpPenEvent& event) override { at(i)->doDrag(event); }
    void endDrag(int i, const TpPenEvent& event) override { at(i)->endDrag(event); }
    void doubleClick(int i) override { at(i)->doubleClick(); }
    void updateState(int i, int state) override { at(i)->updateState(static_cast<typename Handle::EState>(state)); }
    void show(int i, bool visible) override
    {
        if (visible)
            at(i)->show();
        else
            at(i)->hide();
    }
    Handle* at(int i) const { return m_handles[static_cast<std::size_t>(i)]; }

private:
    std::vector<Handle*> m_handles;
};

class TpSnapGuideFrame : public TpTool, public TpSnapTool, public TpGuideRole {
public:
    // Two presses on a handle closer than this are a double-click.
    static constexpr double kDoubleClickSeconds = 0.4;
    // The guide's overlay while a stroke is drawn.
    static constexpr float kDimmedOpacity = 0.3f;

    // lastPressAtStart: the ruler counts its construction as a press (a press right after start
    // is a double-click), the others start with -1.
    TpSnapGuideFrame(TpSketchToolManager* manager, bool constructionIsPress);
    ~TpSnapGuideFrame() override;
    TpSnapGuideFrame(const TpSnapGuideFrame&) = delete;
    TpSnapGuideFrame& operator=(const TpSnapGuideFrame&) = delete;

    // Switches the guide on: placed in the middle on first use (or when the window changed while
    // it was off), overlay, HUD and handles shown, pen signals connected, registered.
    bool init() override;
    // Switches it off; its geometry and pictures stay, so it comes back where it was.
    bool exit() override;
    void terminate() override { exit(); }
    // False while the pan and zoom tool is current; else true when the press landed on a handle.
    bool OnPenDown(const TpPenEvent& event) override;
    bool OnPenDrag(const TpPenEvent& event) override;
    void OnPenUp(const TpPenEvent& event);
    // Lights the handle under the pen (none while the pan and zoom tool is current).
    void OnPenMoveInAir(const TpPenEvent& event);
    // The window changed size: the guide keeps its window position.
    virtual void OnResize();
    // The backing scale changed: exit then init (the pictures change size).
    virtual void OnResolutionChanged();
    void connectEventCompressHelperSignals(bool connect);
    virtual void onHandleDeferPenDown(const TpPenEvent& event);
    virtual void onHandleDeferPenDrag(const TpPenEvent& event);
    virtual void onHandleDeferPenUp(const TpPenEvent& event);

    // The HUD's text redrawn and its lower-left corner computed (applied by init and OnResize);
    // nothing for a guide without a HUD.
    void updateHUD() override;
    // HUD opacity 1 or 0, not forced.
    void showHUD(bool show) override;
    bool isOn() const override { return isActive(); }

    // Read by tests and the canvas's overlays.
    EventCompressHelper* compressor() const { return m_compressor.get(); }
    TpGuideHandles* handles() const { return m_handles.get(); }
    int pressedHandle() const { return m_pressed; }
    bool tookPen() const { return m_tookPen; }
    bool isDimmed() const { return m_dimmed; }
    bool isDoubleClick() const { return m_doubleTap; }
    TpDrawImage* hudImage() const;
    const TpManipPoint& hudCorner() const { return m_hudCorner; }
    ilSPMemoryImg* shownOverlay() const { return m_dimmed ? plainOverlay() : fullOverlay(); }

protected:
    // --- What a guide supplies.
    // Places the guide in the middle of the window (first init, or a changed window).
    virtual void placeInMiddle() = 0;
    // Builds the guide's pictures at the present window size (the full and the plain overlay).
    virtual void buildOverlay() = 0;
    // Drops the pictures that depend on the window size (before buildOverlay at a new size).
    virtual void dropOverlay() {}
    // The handles, made and created (their overlays shown), not yet placed.
    virtual std::unique_ptr<TpGuideHandles> makeHandles() = 0;
    // Sets every handle's position from the guide's geometry.
    virtual void placeHandles() = 0;
    // After init made the handles, before it places them (the ruler keeps its minimum length).
    virtual void afterHandlesMade() {}
    // The picture shown while the guide is edited, and the cheaper one shown while a stroke is
    // drawn (the same picture when the guide has only one); null before buildOverlay.
    virtual ilSPMemoryImg* fullOverlay() const = 0;
    virtual ilSPMemoryImg* plainOverlay() const { return fullOverlay(); }
    // The overlay's lower-left corner.
    virtual TpManipPoint overlayOffset() const = 0;
    // The HUD's widest text (the template its picture is sized by) and its present text; a guide
    // without a HUD answers empty templates.
    virtual bool hasHUD() const { return false; }
    virtual awString::IString hudTemplate() const { return {}; }
    virtual awString::IString hudText() const { return {}; }
    // After a handle's press (index in hit-test order), before a handle's drag, after its release
    // (the ellipse shows its axis while turned, records its points before each step and takes
    // its axes as the next scaling's reference).
    virtual void onHandlePressed(int) {}
    virtual void beforeHandleDrag() {}
    virtual void onHandleReleased(int) {}
    // Whether init places the guide in the middle again when the window changed while it was
    // off (the ellipse stays where it was).
    virtual bool recentresOnWindowChange() const { return true; }
    // Releases the pictures that depend on the guide's angle (exit).
    virtual void releaseAngleImages() {}
    // Whether a pen-up right after a double-click is ignored (the French curve restores a faded
    // curve at once instead).
    virtual bool ignoresPenUpAfterDoubleClick() const { return true; }

    // Ends the layer stack's proxy mode when it is in it, and redraws the canvas with overlays.
    static void endProxyAndRedraw();
    // The engine's display filter overridden for a handle drag (cheaper redraws), and back; the
    // frame remembers whether it did so, so only its own override is ended.
    void beginDisplayOverride();
    void endDisplayOverride();

    bool m_firstUse = true;
    bool m_manipulating = false;
    bool m_displayOverridden = false;
    std::array<int, 4> m_overlayWindow{}; // window rectangle when the overlay was last built
    TpManipPoint m_dragOrigin;            // the guide point under the pressed handle at the press
    TpManipPoint m_dragPen;               // the pen's pixel point at the press

    // The full and plain overlays swapped in the viewer, and the flag.
    void setDimmed(bool dimmed);
    void setHandlesShown(bool shown);

private:
    void connectPenSignals(bool connect);

    std::unique_ptr<TpGuideHandles> m_handles;
    int m_pressed = -1; // -1: none
    bool m_tookPen = false;
    bool m_dimmed = false;
    std::unique_ptr<EventCompressHelper> m_compressor;
    aw::Reference<ilSPMemoryImg> m_hud;
    TpManipPoint m_hudCorner;
    bool m_overlayShown = false;
};
