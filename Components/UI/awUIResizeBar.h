#pragma once
// The resize bar: dragged by the user to ask for another size of a layout. One bar is dragged
// at a time. Main thread only.

#include "awRTBSignal.h"
#include "awUIWindowLayout.h"

namespace awUI {

class MouseEvent;

// A thin item along one edge of a layout, dragged to change the layout's height (top and
// bottom bars) or width (left and right) within limits; it reports the size asked for and
// never changes the layout itself.
class ResizeBar : public WindowLayoutItem {
public:
    enum EType : int { eTop = 0,
                       eBottom = 1,
                       eLeft = 2,
                       eRight = 3 };

    // Takes the layout's length along its edge the first time the layout reports a size.
    ResizeBar(Window* window, WindowLayout* layout, EType type, int thickness);
    ~ResizeBar() override;

    bool onMouseEvent(MouseEvent& e) override;
    bool onLeave() override;
    void setLimitation(int least, int greatest)
    {
        m_least = least;
        m_greatest = greatest;
    }
    void onContainerModified(Message& m);
    bool dragging() const { return m_dragging; }

    awRTB::SignalVoid startResizeSignal;
    awRTB::SignalArg<int> resizeSignal;
    awRTB::SignalVoid stopResizeSignal;

private:
    awLinear::Point2 topLeftScreenPoint(MouseEvent const& e) const;

    Window* m_window;
    EType m_type;
    WindowLayout* m_layout;
    int m_thickness;
    int m_least = 0;
    int m_greatest = 0;
    bool m_dragging = false;
    awRTB::Connection* m_layoutConnection = nullptr;
};

} // namespace awUI
