#pragma once
// One docking relation: the window it names, the kind, the position (one position in a docking
// record, a set of allowed positions in a dock style), the class of the named window and the
// offsets that keep a docked window in place as its target moves or resizes. Frames are in
// screen points with y upwards, so a top edge is y + height. Reference-counted; main thread.

#include "awReferenceCount.h"

namespace awUI {

class FakeMainWindow;
class Rectangle;
class Window;

class DockAttribute : public aw::ReferenceCount {
public:
    enum EDockKind : int {
        eInside = 0,  // inside the target's docking region
        eOutside = 1, // against the target's outer edges
        eEither = 2,  // matches both
    };
    // Single bits; a set of allowed positions is their sum. The docked window's x follows the
    // left edges for top, bottom, left and the left corners, the right edges otherwise; its y
    // follows the top edges for top, left, right and the top corners, the bottom edges
    // otherwise.
    enum EDockPos : int {
        eTop = 1,
        eBottom = 2,
        eLeft = 4,
        eRight = 8,
        eTopLeft = 16,
        eBottomLeft = 32,
        eTopRight = 64,
        eBottomRight = 128,
    };
    enum EWindowClass : int { eFakeMainWindow = 0,
                              eFakeScreenWindow = 1,
                              eOtherWindow = 2 };

    DockAttribute(Window* window, EDockKind kind, int pos);

    Window* window() const { return m_window; }
    EDockKind kind() const { return m_kind; }
    int pos() const { return m_pos; }
    EWindowClass windowClass() const { return m_windowClass; }
    double xOffset() const { return m_xOffset; }
    double yOffset() const { return m_yOffset; }
    void set(Window* window, EDockKind kind, int pos);
    // From the window as the installed factory knows it.
    void setWindowClassFrom(Window* window);
    bool isMainWindow() const { return m_windowClass == eFakeMainWindow; }

    // (allowed & pos) != 0, or allowed == pos (so 0 matches only 0).
    static bool evalPos(int allowed, EDockPos pos);
    // allowed is eEither, or equals kind.
    static bool evalKind(EDockKind allowed, EDockKind kind);
    // The installed factory's fake main window and fake screen; null without a factory.
    static FakeMainWindow* fakeMainWindow();
    static Window* fakeScreenWindow();

    // Records the offsets of docked from target by the position's edges.
    void updateSpace(Rectangle const& docked, Rectangle const& target);
    // Offsets recorded elsewhere (a docked window's place kept from an earlier run).
    void setOffsets(double x, double y)
    {
        m_xOffset = x;
        m_yOffset = y;
    }
    // Moves docked's origin so that the offsets hold against target; its size stays. A
    // position outside the table (a sum of bits included) leaves offsets and frames alone.
    void updateRegion(Rectangle const& target, Rectangle& docked) const;

private:
    Window* m_window;
    EDockKind m_kind;
    int m_pos;
    EWindowClass m_windowClass = eOtherWindow;
    double m_xOffset = 0.0;
    double m_yOffset = 0.0;
};

} // namespace awUI
