#pragma once
// An element drawn over the canvas as a viewer overlay (the pads, their buttons, the colour
// palette's buttons): a position in view points, a view state, its own opacity, an enabled
// state and pen and hot-key handlers that answer whether they used the event. Owners pass the
// canvas's pen events to their views. TpViewConfiguration keeps the per-display-scale
// constants. Main thread only.

#include "TpPenEvent.h"

#include "awPreferenceResetEventHandler.h"
#include "awReference.h"
#include "awStringIString.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

class TpLSVBase;
class TpView;

// Told when a view is clicked (the pen went down and up on it).
class OnClickListener {
public:
    virtual ~OnClickListener() = default;
    virtual void onClick(TpView* view) = 0;
};

class TpView : public awPreferenceResetEventHandler {
public:
    using Position = ilXYobj<ilXYstruct<int>, int>;
    // 0 hidden, 1 shown, 2 hovered; the pads use 3 (centre pressed) and 4 (ring grabbed).
    enum ViewState { eHidden = 0,
                     eShown = 1,
                     eHovered = 2,
                     eStateThree = 3,
                     eStateFour = 4 };

    TpView(const Position& position, unsigned id);
    ~TpView() override;
    TpView(const TpView&) = delete;
    TpView& operator=(const TpView&) = delete;

    void OnToResetData(awPersistentData::PrefResetType) override {}
    void OnToUpdateUI(awPersistentData::PrefResetType) override {}

    // Whether the event lies on the view.
    virtual bool onHitTest(const TpPenEvent& event) = 0;
    virtual bool OnPenMoveInAir(const TpPenEvent&) { return false; }
    virtual bool OnPenDrag(const TpPenEvent&) { return false; }
    // Marks the view pressed; false.
    virtual bool OnPenDown(const TpPenEvent& event);
    // Clicks a pressed view and clears the mark; false.
    virtual bool OnPenUp(const TpPenEvent& event);
    virtual bool onPenWheelChanged(const TpPenEvent&, int) { return false; }
    virtual void doCursor(const TpPenEvent&) {}
    virtual void OnHotKeyDown() {}
    virtual void OnHotKeyUp() {}
    // The display's resolution changed: images are loaded again.
    virtual void OnResolutionChanged() {}
    // Redraws (onDraw).
    virtual void update();
    virtual void layout(const Position& position);
    // In view points; -1 when the view has no size of its own.
    virtual int getWidth() { return -1; }
    virtual int getHeight() { return -1; }
    virtual void onDraw() {}
    virtual void notifyVisibilityChanged(int) {}
    virtual void notifyOpacityChanged(float) {}
    virtual void performClick(const TpPenEvent&) {}

    const Position& getPos() const { return m_pos; }
    void setPos(const Position& position) { m_pos = position; }
    TpView* parent() const { return m_parent; }
    void setParent(TpView* view) { m_parent = view; }
    void setPressed(bool pressed);
    bool isPressed() const { return (m_flags & kPressed) != 0; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    unsigned id() const { return m_id; }
    bool visible() const { return m_state > 0; }
    // The own opacity times 0.3 while disabled.
    float opacity() const { return m_opacity * m_enabledFactor; }
    bool enabled() const { return m_enabled; }
    bool wantInput() const { return m_wantInput; }
    // A change of visibility sets the state to 1 or 0, redraws and tells notifyVisibilityChanged;
    // a hovered view asked to be visible stays as it is.
    void setVisible(bool visible);
    void setWantInput(bool want) { m_wantInput = want; }
    void setOpacity(float opacity);
    void enable(bool enabled);

protected:
    // --- What the views that draw themselves share; each answers sensibly without a canvas
    // controller (scale 1, no viewer).
    static float canvasViewScale();
    static TpLSVBase* canvasViewer();
    static void setCanvasCursor(int id);
    // The picture through the resource manager at the canvas view's resolution (its "@2x"
    // picture on a high-resolution canvas); the manager's mode is put back. Null when missing.
    static aw::Reference<ilSPMemoryImg> loadViewImage(const awString::IString& name);
    // The view's position in screen pixels (view points times the view scale, rounded).
    void screenPosition(int& x, int& y) const;
    enum class OverlayChange { eNone,
                               eShown,
                               eRemoved };
    // Puts the image of the current state on the viewer in place of the one of drawnState (0:
    // none shown): added, moved, swapped or removed; drawnState follows.
    OverlayChange drawStateOverlay(aw::Reference<ilSPMemoryImg> (&images)[5], int& drawnState);
    // Takes every state image off the viewer and releases them all.
    static void releaseStateImages(aw::Reference<ilSPMemoryImg> (&images)[5], int& drawnState);

private:
    static constexpr int kPressed = 0x4000;
    Position m_pos;
    TpView* m_parent = nullptr;
    int m_state = eHidden;
    unsigned m_id;
    float m_opacity = 1.0f;
    bool m_enabled = true;
    float m_enabledFactor = 1.0f;
    bool m_wantInput = true;
    int m_flags = 0;
};

// The views' constants for one display scale, kept for the life of the process.
class TpViewConfiguration {
public:
    // Shared by scales whose hundredfold truncates to the same key (1.0 and 1.004).
    static const TpViewConfiguration& get(float displayScale);
    // The distance a pen may move before a press becomes a drag: 16 px at scale 1.
    int getScaledTouchSlop() const { return m_scaledTouchSlop; }

private:
    explicit TpViewConfiguration(int slop) : m_scaledTouchSlop(slop) {}
    int m_scaledTouchSlop;
};
