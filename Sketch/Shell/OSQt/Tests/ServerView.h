#pragma once
// What an X server shows, as a person's eyes see it, for the window tests of the whole program:
// the top-level windows (the window manager's frames) in the server's stacking order, their
// places, the active window and the screen's pixels, on a connection of the test's own.

#include <QImage>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace programondisplay {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
    bool intersects(const ScreenRect& r) const
    {
        return x < r.x + r.width && r.x < x + width && y < r.y + r.height && r.y < y + height;
    }
    bool contains(const ScreenRect& r) const
    {
        return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
    }
};

inline std::ostream& operator<<(std::ostream& out, const ScreenRect& r)
{
    return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// What the X server shows, on a connection of the test's own: the top-level windows (the window
// manager's frames) in the server's stacking order, the active window, the screen's pixels.
class ServerView {
public:
    explicit ServerView(const std::string& display) : m_connection(xcb_connect(display.c_str(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        if (screens.rem > 0) {
            m_root = screens.data->root;
            m_screen = {0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels};
        }
    }
    ~ServerView() { xcb_disconnect(m_connection); }
    ServerView(const ServerView&) = delete;
    ServerView& operator=(const ServerView&) = delete;

    bool ok() const { return m_root != 0; }
    const ScreenRect& screen() const { return m_screen; }

    // The top-level window holding window (its frame), 0 when none does.
    xcb_window_t topLevelOf(xcb_window_t window) const
    {
        while (window != 0) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
            const xcb_window_t parent = tree ? tree->parent : 0;
            std::free(tree);
            if (parent == m_root)
                return window;
            window = parent;
        }
        return 0;
    }
    // A top-level window's place on the screen, its border included.
    ScreenRect frameOf(xcb_window_t topLevel) const
    {
        ScreenRect r;
        if (xcb_get_geometry_reply_t* g =
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, topLevel), nullptr)) {
            r = {g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
            std::free(g);
        }
        return r;
    }
    // The mapped top-level windows, bottom to top.
    std::vector<xcb_window_t> stacking() const
    {
        std::vector<xcb_window_t> shown;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        const int count = tree ? xcb_query_tree_children_length(tree) : 0;
        const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
        for (int i = 0; i < count; ++i) {
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                shown.push_back(children[i]);
            std::free(attributes);
        }
        std::free(tree);
        return shown;
    }
    // The window with the keyboard's focus (XCB_NONE for none), and the focus put on window, as a
    // window manager puts it.
    xcb_window_t inputFocus() const
    {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t focus = reply != nullptr ? reply->focus : XCB_NONE;
        std::free(reply);
        return focus;
    }
    void focus(xcb_window_t window) const
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        (void)inputFocus(); // a round trip: done once it answers
    }
    // The window manager's active window (_NET_ACTIVE_WINDOW), 0 when none.
    xcb_window_t activeWindow() const
    {
        const char name[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 1, sizeof name - 1, name), nullptr);
        xcb_window_t active = 0;
        if (atom != nullptr) {
            xcb_get_property_reply_t* value = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, m_root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            if (value != nullptr && xcb_get_property_value_length(value) == sizeof(xcb_window_t))
                active = *static_cast<const xcb_window_t*>(xcb_get_property_value(value));
            std::free(value);
        }
        std::free(atom);
        return active;
    }
    // The screen's pixels as a PNG at path, and a copy in VQ_KEEP_PICTURES as name when that is set.
    bool screenshot(const std::string& path, const std::string& name) const
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, std::uint16_t(m_screen.width),
                          std::uint16_t(m_screen.height), ~0u),
            nullptr);
        if (image == nullptr)
            return false;
        const QImage picture = QImage(xcb_get_image_data(image), m_screen.width, m_screen.height, QImage::Format_RGB32).copy();
        std::free(image);
        if (const char* keep = std::getenv("VQ_KEEP_PICTURES"))
            (void)picture.save(QString::fromStdString(std::string(keep) + "/" + name));
        return picture.save(QString::fromStdString(path));
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    ScreenRect m_screen;
};

// The top-level windows shown over the window of id client (the window manager's frame of it)
// that cover part of it, as "WxH+X+Y" each; empty when nothing is over it.
inline std::string windowsOver(const ServerView& view, xcb_window_t client)
{
    const xcb_window_t frame = view.topLevelOf(client);
    const ScreenRect place = view.frameOf(frame);
    const std::vector<xcb_window_t> stacking = view.stacking();
    std::string over;
    bool above = false;
    for (const xcb_window_t window : stacking) {
        if (above && view.frameOf(window).intersects(place)) {
            std::ostringstream text;
            text << view.frameOf(window) << " ";
            over += text.str();
        }
        above = above || window == frame;
    }
    return above ? over : "the window is not shown";
}

} // namespace programondisplay
