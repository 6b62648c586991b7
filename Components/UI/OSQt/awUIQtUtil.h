#pragma once
// Conversions between toolkit values and Qt's. The toolkit keeps screen frames with y upwards
// from the bottom of the primary screen; Qt has y downwards from its top. Only the functions
// here flip, so every caller agrees on where a panel is.

#include "awUIRectangle.h"

#include <QColor>
#include <QRect>

class QOpenGLContext;
class QWidget;

namespace awUI {
class Color;
}

namespace awUIQtUtil {

// Each of x, y, width and height plus one half, truncated toward zero; no flip.
QRect toRectangle(awUI::Rectangle const& rect);
// The same numbers; no flip.
awUI::Rectangle toRectangle(QRectF const& rect);

// Height of the primary screen in points, 0 without a screen.
int primaryScreenHeight();
// A toolkit screen frame as a Qt screen rectangle (snapped as toRectangle), and back, for a
// primary screen screenHeight points high.
QRect toQtScreenRect(awUI::Rectangle const& frame, int screenHeight);
QRect toQtScreenRect(awUI::Rectangle const& frame);
awUI::Rectangle fromQtScreenRect(QRect const& rect, int screenHeight);
awUI::Rectangle fromQtScreenRect(QRect const& rect);

// A rectangle in a widget's toolkit coordinates (y upwards from its bottom, as controls and dirty
// rectangles are given), snapped as toRectangle, in the widget's Qt coordinates: the widget is
// height points high.
QRect toWidgetRect(awUI::Rectangle const& rect, int height);
// A native control's frame in its parent widget; with no parent it keeps its own numbers.
QRect toControlRect(awUI::Rectangle const& frame, QWidget const* parent);

// The toolkit frame of the screen widget is on (the primary screen when it is null or on
// none); all zeros without a screen. Returns frame.
awUI::Rectangle& screenFrame(QWidget const* widget, awUI::Rectangle& frame);
// The primary screen's width and height in points; 0 without a screen.
void screenSize(int& width, int& height);

// Opaque black for null; an integer colour's values over 255, others as they are; alpha 1
// when the colour has three values.
QColor toQColor(awUI::Color const* color);

// A scale given in QVX_HD_FACTOR: a positive decimal number, or 0 when it is unset, does not
// parse or is not above 0.
double hdFactorOverride();
// The pixels per point a panel draws at: hdFactorOverride() when it gives one, else the widget's
// device pixel ratio (1 without a widget).
double scaleFactor(QWidget const* widget);

// Whether translucent windows show what lies behind them: false on an X display without a
// compositing manager (panels then cut their corners with a mask), true elsewhere.
bool windowsCanBeTranslucent();

// Panels are windows of their own that the program places; a Wayland compositor does not let
// it. So when QT_QPA_PLATFORM is unset (or empty) and both WAYLAND_DISPLAY and DISPLAY are set,
// QT_QPA_PLATFORM becomes "xcb" (through XWayland). Answers whether it chose. Call before the
// QApplication exists.
bool preferXcbForPanels();

// Whether windows get OpenGL on this platform: not on the offscreen or minimal one (nor without
// an application). Decided without loading the OpenGL driver.
bool platformHasOpenGL();

// The context every OpenGL context of the program shares its textures with (Qt's global share
// context, as Qt::AA_ShareOpenGLContexts would make it), made on the first call and kept until
// the application ends. Asked of Qt before the application exists it would load the OpenGL
// driver before the first window can show; made here, it comes with the first OpenGL view. The
// one Qt made is answered where there is one. Null without an application, on platforms without
// OpenGL (offscreen) and where no context can be made (asked once). Main thread only.
QOpenGLContext* sharedOpenGLContext();

} // namespace awUIQtUtil
