#pragma once
// A scroll bar built of layout items: optional arrow buttons, a track (the container) holding
// the previous-page area, the thumb (slider, with two end caps and a middle) and the next-page
// area. The value, 0 to 1, is where the window stands in the content (0: its start shown); the
// thumb is as long as the share of the content shown (never shorter than the bar is thick) and
// stands at the value along its travel. The owner sets the visible size, the content size and
// the value from its content's own state, and scrolls its content to the value reported on the
// signal of a gesture: a thumb drag follows the pointer; an arrow moves a line step and a press
// in the track a page (the visible size less a line step), repeating while held until the thumb
// reaches the pointer. Parts exist after the first update(). A content size of 0 or less makes
// the bar inactive and scrolls nothing. Main thread only.

#include "awRTBSignal.h"
#include "awUIWindowLayout.h"

namespace awUI {

class MouseEvent;
class Timer;
class WheelEvent;

class ScrollBar : public WindowLayout {
public:
    ScrollBar(Window* window, awString::CString const& name, EPlacementKind kind);
    ~ScrollBar() override;

    // Makes the parts on the first call; lays them out again when anything changed.
    virtual void update();
    bool onMouseEvent(MouseEvent& e) override;
    bool onWheelEvent(WheelEvent& e) override;
    bool onEnter() override { return false; }
    bool onLeave() override;
    virtual void init();
    // Gives the parts their representations; none here.
    virtual void initReps() {}
    // Lays out and draws the parts itself.
    bool onUpdate(WindowUpdateContext* ctx) override;

    using WindowLayoutItem::setSize;
    // Clamped to 0..1.
    void setValue(double v);
    // The visible size: the bar's length along its axis.
    void setSize(int n);
    void setContentSize(int n);
    void setLineStep(int n) { m_lineStep = n; }
    void setActive(bool active);
    void recalculateItemsPos(bool positionsOnly);

    double value() const { return m_value; }
    int position() const { return m_position; }
    int greatestPosition() const { return m_greatest; }
    // In content units: how far the window can move, where its start stands, and the move of
    // a press in the track (the visible size less a line step, so that a line stays in view).
    int scrollRange() const;
    double offset() const { return m_value * scrollRange(); }
    int pageStep() const;
    int thumbLength() const;
    bool isVertical() const { return placementKind() == eVertical; }
    bool isActive() const;
    WindowLayoutItem* home() const { return m_home; }
    WindowLayoutItem* end() const { return m_end; }
    WindowLayout* container() const { return m_container; }
    WindowLayoutItem* prevPage() const { return m_prevPage; }
    WindowLayout* slider() const { return m_slider; }
    WindowLayoutItem* nextPage() const { return m_nextPage; }
    WindowLayoutItem* sliderBegin() const { return m_sliderBegin; }
    WindowLayoutItem* sliderMiddle() const { return m_sliderMiddle; }
    WindowLayoutItem* sliderEnd() const { return m_sliderEnd; }
    Window* window() const { return m_window; }

    awRTB::Signal2Args<ScrollBar*, double> scrollDownSignal;
    awRTB::Signal2Args<ScrollBar*, double> scrollUpSignal;
    awRTB::Signal2Args<ScrollBar*, double> scrollPageDownSignal;
    awRTB::Signal2Args<ScrollBar*, double> scrollPageUpSignal;
    awRTB::Signal2Args<ScrollBar*, double> wheelScrollSignal;
    awRTB::SignalArg<ScrollBar*> sliderPressSignal;
    awRTB::Signal2Args<ScrollBar*, double> sliderScrollSignal;
    awRTB::SignalArg<ScrollBar*> sliderReleaseSignal;

protected:
    // The part under the event (the tracked one while dragging), within this bar, or null.
    WindowLayoutItem* hitMe(MouseEvent& e);
    // The part of this bar at a point of the window, or null.
    WindowLayoutItem* hitAt(awLinear::Point2 const& point);
    bool handleHit(MouseEvent& e, WindowLayoutItem* item, bool pressed, bool dragging);
    void pressItem(MouseEvent& e, WindowLayoutItem* item);
    void dragItem(MouseEvent& e, WindowLayoutItem* item);
    // Draws one part into the context's image at its place on the root.
    void handleUpdateItem(WindowUpdateContext* ctx, WindowLayoutItem* item);

private:
    void initLayout();
    WindowLayoutItem* addPart(WindowLayout* parent, WindowLayoutItem* item);
    bool isPageArea(WindowLayoutItem* item) const { return item == m_prevPage || item == m_nextPage; }
    void showState(WindowLayoutItem* item, WindowLayoutItemRep::EState state);
    void setCapsState(WindowLayoutItemRep::EState state);
    // Position clamped, value from it; dirty.
    void moveTo(int position);
    // Moves the window by delta content units from its whole place, clamped, and reports the
    // new value on signal; false when it could not move.
    bool scrollBy(double delta, awRTB::Signal2Args<ScrollBar*, double>& signal);
    // The page toward the page area given; false when none is left.
    bool pageToward(WindowLayoutItem* area);
    void onRepeat(Timer* timer);
    void stopRepeat();
    int containerLength() const;
    void drawPart(WindowUpdateContext* ctx, WindowLayoutItem* item);

    Window* m_window;
    bool m_arrows = false;
    int m_thickness = 16;
    int m_itemThickness = 14;
    int m_capLength = 5;
    double m_value = 0.0;
    int m_position = 0;
    int m_least = 0;
    int m_greatest = 0;
    int m_size = 0;
    int m_contentSize = 0;
    int m_lineStep = 1;
    // A thumb drag: where the pointer (along the axis) and the thumb were at the press.
    double m_dragPointer = 0;
    double m_dragPosition = 0;
    // A press held in the track: its page area and the pointer's latest place; its repeat
    // comes after a first delay, then at a steady beat.
    WindowLayoutItem* m_repeatArea = nullptr;
    awLinear::Point2 m_repeatPointer;
    aw::Reference<Timer> m_repeatDelay;
    aw::Reference<Timer> m_repeat;
    awRTB::SignalClient m_timerClient;
    WindowLayoutItem* m_tracked = nullptr;
    WindowLayoutItem* m_home = nullptr;
    WindowLayoutItem* m_end = nullptr;
    WindowLayout* m_container = nullptr;
    WindowLayoutItem* m_prevPage = nullptr;
    WindowLayout* m_slider = nullptr;
    WindowLayoutItem* m_nextPage = nullptr;
    WindowLayoutItem* m_sliderBegin = nullptr;
    WindowLayoutItem* m_sliderEnd = nullptr;
    WindowLayoutItem* m_sliderMiddle = nullptr;
    bool m_initialised = false;
    bool m_sizesChanged = false;
    bool m_dirty = false;
};

} // namespace awUI
