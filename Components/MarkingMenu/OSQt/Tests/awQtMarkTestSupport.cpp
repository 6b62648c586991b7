/*
 * Builds the fixtures of the marking-menu tests: solid-colour pictures, a ready menu, temporary
 * settings and pen events. An awQtMarkImageItem loads its pictures and reads its tooltip font and
 * colours while it is constructed, so a ColourLoader or ScopedSettings has to exist before the
 * items it is meant to affect.
 */
#include "awQtMarkTestSupport.h"

#include "awMarkImageItem.h"
#include "awQtMarkCallbacks.h"
#include "awQtMarkSettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QTabletEvent>

#include <cstdlib>

namespace awMarkTest {

namespace {

int s_loaderCalls = 0;

QImage loadColourImage(const awString::IString& name)
{
    // Counted before the name is looked at, so requests for unknown pictures count too.
    ++s_loaderCalls;
    const QString n = QString::fromUtf8(name.asUTF8());
    QColor colour;
    if (n == QLatin1String("red.png"))
        colour = Qt::red;
    else if (n == QLatin1String("green.png"))
        colour = Qt::green;
    else if (n == QLatin1String("blue.png"))
        colour = Qt::blue;
    else
        return QImage();
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

const QPointingDevice* stylus()
{
    // Events keep only a pointer to their device, so it has to outlive them; being static, it also
    // stays the same device from press to release.
    static const QPointingDevice device(QStringLiteral("test stylus"), 4711, QInputDevice::DeviceType::Stylus,
                                        QPointingDevice::PointerType::Pen,
                                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    return &device;
}

}  // namespace

ColourLoader::ColourLoader()
{
    // The count is shared by all loaders and starts again with each new one.
    s_loaderCalls = 0;
    awQtMarkCallbacks::setImageLoaderCallBack(&loadColourImage);
}

ColourLoader::~ColourLoader() { awQtMarkCallbacks::setImageLoaderCallBack(nullptr); }

int ColourLoader::calls() { return s_loaderCalls; }

std::unique_ptr<awMarkMenu> eightItemMenu()
{
    std::unique_ptr<awMarkMenu> menu(awMarkMenu::create());
    // Steps 0, 2, ... 14 give the commands 500, 502, ... 514.
    for (int compass = 0; compass < 16; compass += 2) {
        const std::wstring tip = L"tip " + std::to_wstring(compass);
        (void)menu->addImageItem(L"red.png", L"green.png", L"blue.png", tip.c_str(), 500 + compass, compass);
    }
    return menu;
}

ScopedSettings::ScopedSettings(std::initializer_list<std::pair<QString, QVariant>> values)
{
    std::unique_ptr<QSettings> settings(awQtMarkSettings::open());
    for (const auto& [key, value] : values) {
        settings->setValue(key, value);
        m_keys << key;
    }
}

ScopedSettings::~ScopedSettings()
{
    // Keys are removed, not put back to an earlier value, so later reads get their defaults.
    std::unique_ptr<QSettings> settings(awQtMarkSettings::open());
    for (const QString& key : m_keys)
        settings->remove(key);
}

CanvasWindow::CanvasWindow() { resize(800, 600); }

void sendPen(QWidget* widget, Pen pen, QEvent::Type mouseType, QPointF at)
{
    const QPointF global = widget->mapToGlobal(at);
    const bool release = mouseType == QEvent::MouseButtonRelease;
    const bool press = mouseType == QEvent::MouseButtonPress;
    // A move is caused by no button although the left one is still held; a release names the left
    // button but leaves none held.
    const Qt::MouseButton button = mouseType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = release ? Qt::NoButton : Qt::LeftButton;
    if (pen == Pen::eMouse) {
        QMouseEvent event(mouseType, at, global, button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
        return;
    }
    const QEvent::Type type = press ? QEvent::TabletPress : release ? QEvent::TabletRelease : QEvent::TabletMove;
    // The pen presses with 0.6 while it touches and with 0 once lifted.
    QTabletEvent event(type, stylus(), at, global, release ? 0.0 : 0.6, 0.0f, 0.0f, 0.0f, 0.0, 0.0f, Qt::NoModifier,
                       button, held);
    QApplication::sendEvent(widget, &event);
}

QPointF yUpScreenPoint(QPointF qtGlobal)
{
    // With the screen's top at 0 and a height of 1080, a Qt y of 100 becomes 980.
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    return QPointF(qtGlobal.x(), g.top() + g.height() - qtGlobal.y());
}

bool sameColour(QColor a, QColor b, int tolerance)
{
    // Alpha counts as well, and a difference equal to the tolerance still passes.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace awMarkTest
