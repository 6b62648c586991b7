#include "awUIQtUtil.h"

#include "awUIColor.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <qguiapplication_platform.h>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <xcb/xcb.h>

// Qt's own setter of its global share context (exported by Qt GUI, declared in no public header).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace awUIQtUtil {

namespace {

// Nearest whole point, a half up, the same on both sides of zero: a frame below or left of the
// primary screen's origin (a pane partly off the screen, a second screen) must not land a point
// off, and drift by one each time it is set again.
int snapped(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

QScreen* screenOf(QWidget const* widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

} // namespace

QRect toRectangle(awUI::Rectangle const& rect)
{
    return QRect(snapped(rect.x()), snapped(rect.y()), snapped(rect.width()), snapped(rect.height()));
}

awUI::Rectangle toRectangle(QRectF const& rect)
{
    return awUI::Rectangle(rect.x(), rect.y(), rect.width(), rect.height());
}

int primaryScreenHeight()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

QRect toQtScreenRect(awUI::Rectangle const& frame, int screenHeight)
{
    return toWidgetRect(frame, screenHeight);
}

QRect toQtScreenRect(awUI::Rectangle const& frame)
{
    return toQtScreenRect(frame, primaryScreenHeight());
}

awUI::Rectangle fromQtScreenRect(QRect const& rect, int screenHeight)
{
    return awUI::Rectangle(rect.x(), screenHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

awUI::Rectangle fromQtScreenRect(QRect const& rect)
{
    return fromQtScreenRect(rect, primaryScreenHeight());
}

QRect toWidgetRect(awUI::Rectangle const& rect, int height)
{
    const QRect r = toRectangle(rect);
    return QRect(r.x(), height - r.y() - r.height(), r.width(), r.height());
}

QRect toControlRect(awUI::Rectangle const& frame, QWidget const* parent)
{
    return parent ? toWidgetRect(frame, parent->height()) : toRectangle(frame);
}

awUI::Rectangle& screenFrame(QWidget const* widget, awUI::Rectangle& frame)
{
    QScreen* screen = screenOf(widget);
    if (!screen)
        frame.set(0, 0, 0, 0);
    else
        frame = fromQtScreenRect(screen->geometry());
    return frame;
}

void screenSize(int& width, int& height)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    width = screen ? screen->geometry().width() : 0;
    height = screen ? screen->geometry().height() : 0;
}

QColor toQColor(awUI::Color const* color)
{
    if (!color)
        return QColor(0, 0, 0, 255);
    const int n = color->values()->count();
    std::vector<double> v(std::max(n, 4), 0.0);
    color->eval(v.data(), color->holdsIntValues() ? 1.0 / 255.0 : 1.0);
    const double alpha = n >= 4 ? v[3] : 1.0;
    QColor out;
    out.setRgbF(float(std::clamp(v[0], 0.0, 1.0)), float(std::clamp(v[1], 0.0, 1.0)), float(std::clamp(v[2], 0.0, 1.0)),
                float(std::clamp(alpha, 0.0, 1.0)));
    return out;
}

double hdFactorOverride()
{
    const char* text = std::getenv("QVX_HD_FACTOR");
    if (!text || !*text)
        return 0.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Text after the number, or a value that is no positive number, would give panels of no
    // size: the screen's own factor serves instead.
    if (end == text || *end != '\0' || !(value > 0.0) || value > 16.0)
        return 0.0;
    return value;
}

double scaleFactor(QWidget const* widget)
{
    const double forced = hdFactorOverride();
    if (forced > 0.0)
        return forced;
    return widget ? widget->devicePixelRatioF() : 1.0;
}

bool windowsCanBeTranslucent()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    const std::string name = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str()), nullptr);
    if (!atom)
        return true;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool composited = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return composited;
}

bool preferXcbForPanels()
{
    auto isSet = [](char const* name) {
        char const* v = std::getenv(name);
        return v && *v;
    };
    if (isSet("QT_QPA_PLATFORM") || !isSet("WAYLAND_DISPLAY") || !isSet("DISPLAY"))
        return false;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

bool platformHasOpenGL()
{
    if (!QGuiApplication::instance())
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QOpenGLContext* sharedOpenGLContext()
{
    if (QOpenGLContext* existing = QOpenGLContext::globalShareContext())
        return existing;
    static bool s_tried = false;
    if (s_tried || !platformHasOpenGL())
        return nullptr;
    s_tried = true;
    auto* context = new QOpenGLContext();
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        delete context;
        return nullptr;
    }
    // Qt's own OpenGL widgets and the web engine look for it when they make their contexts (the
    // attribute itself may only be set before the application exists).
    qt_gl_set_global_share_context(context);
    // Gone while the platform that made it still exists (post routines run first in the
    // application's destructor).
    qAddPostRoutine([] {
        QOpenGLContext* made = QOpenGLContext::globalShareContext();
        qt_gl_set_global_share_context(nullptr);
        delete made;
    });
    return context;
}

} // namespace awUIQtUtil
