#pragma once
// A person at an X server: the mouse and keys through the server's test extension, and the
// screen's pixels, on a connection of the test's own (the window tests of the whole program).

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace programondisplay {

class ServerInput {
public:
    explicit ServerInput(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        int event = 0, error = 0, major = 0, minor = 0;
        m_ok = m_display != nullptr && XTestQueryExtension(m_display, &event, &error, &major, &minor);
    }
    ~ServerInput()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    ServerInput(const ServerInput&) = delete;
    ServerInput& operator=(const ServerInput&) = delete;

    bool ok() const { return m_ok; }
    // The pointer moved to (x, y) (root coordinates), no button held.
    void move(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
    }
    // A click of the first button at (x, y) (root coordinates).
    void click(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
        ::usleep(150000);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }
    // A press at (x0, y0), a drag in small steps to (x1, y1), the release (root coordinates),
    // after holdMicroseconds at the end (a drop between programs: the windows agree on it first).
    void drag(int x0, int y0, int x1, int y1, int stepMicroseconds = 15000, int holdMicroseconds = 0)
    {
        XTestFakeMotionEvent(m_display, -1, x0, y0, CurrentTime);
        XSync(m_display, False);
        ::usleep(100000);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XSync(m_display, False);
        constexpr int kSteps = 30;
        for (int i = 1; i <= kSteps; ++i) {
            ::usleep(stepMicroseconds);
            XTestFakeMotionEvent(m_display, -1, x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps, CurrentTime);
            XSync(m_display, False);
        }
        if (holdMicroseconds > 0)
            ::usleep(holdMicroseconds);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }
    // A press at the first point, a drag through the others in small steps, the release at the
    // last (root coordinates): a lasso's loop, a turn of a puck's ring.
    void path(const std::vector<std::pair<int, int>>& points, int stepMicroseconds = 15000)
    {
        if (points.empty())
            return;
        XTestFakeMotionEvent(m_display, -1, points.front().first, points.front().second, CurrentTime);
        XSync(m_display, False);
        ::usleep(100000);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XSync(m_display, False);
        constexpr int kSteps = 10;
        for (std::size_t k = 1; k < points.size(); ++k) {
            const auto [x0, y0] = points[k - 1];
            const auto [x1, y1] = points[k];
            for (int i = 1; i <= kSteps; ++i) {
                ::usleep(stepMicroseconds);
                XTestFakeMotionEvent(m_display, -1, x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps,
                                     CurrentTime);
                XSync(m_display, False);
            }
        }
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }
    // The top-level window of id window (the program's, not the window manager's frame) moved so
    // that its frame's top left corner lies at (x, y) (root coordinates), by the window manager
    // at a pager's request (_NET_MOVERESIZE_WINDOW): where the person's drag of its title bar puts
    // it, without the keyboard grab that such a drag holds meanwhile.
    void moveWindow(std::uint32_t window, int x, int y)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "_NET_MOVERESIZE_WINDOW", False);
        event.xclient.format = 32;
        // North-west gravity, x and y given, asked by a pager.
        event.xclient.data.l[0] = NorthWestGravity | (1 << 8) | (1 << 9) | (2 << 12);
        event.xclient.data.l[1] = x;
        event.xclient.data.l[2] = y;
        XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XSync(m_display, False);
    }
    // symbol pressed and released, with Control held when control, Alt when alt, and Shift when
    // the symbol is on its key's shifted level.
    void key(KeySym symbol, bool control = false, bool alt = false)
    {
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != symbol;
        const KeyCode ctrl = XKeysymToKeycode(m_display, XK_Control_L);
        const KeyCode altKey = XKeysymToKeycode(m_display, XK_Alt_L);
        const KeyCode shiftKey = XKeysymToKeycode(m_display, XK_Shift_L);
        if (control)
            XTestFakeKeyEvent(m_display, ctrl, True, CurrentTime);
        if (alt)
            XTestFakeKeyEvent(m_display, altKey, True, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftKey, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftKey, False, CurrentTime);
        if (alt)
            XTestFakeKeyEvent(m_display, altKey, False, CurrentTime);
        if (control)
            XTestFakeKeyEvent(m_display, ctrl, False, CurrentTime);
        XSync(m_display, False);
    }
    // The symbols one after another, a moment apart.
    void keys(const std::vector<KeySym>& symbols)
    {
        for (KeySym symbol : symbols) {
            key(symbol);
            ::usleep(80000);
        }
    }
    // Printable ASCII typed key by key (its keysyms are its codes).
    void type(const std::string& text)
    {
        for (char c : text) {
            key(static_cast<KeySym>(static_cast<unsigned char>(c)));
            ::usleep(80000);
        }
    }
    // The screen's pixels in the rectangle at (x, y) of width by height (root coordinates), row by
    // row; empty when unreadable.
    std::vector<std::uint32_t> pixels(int x, int y, int width, int height)
    {
        std::vector<std::uint32_t> out;
        XImage* image =
            XGetImage(m_display, DefaultRootWindow(m_display), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return out;
        out.reserve(std::size_t(width) * std::size_t(height));
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                out.push_back(std::uint32_t(XGetPixel(image, column, row)));
        XDestroyImage(image);
        return out;
    }

private:
    Display* m_display;
    bool m_ok = false;
};

} // namespace programondisplay
