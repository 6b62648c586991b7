#include "awQtScreen.h"

#include "awClearPlace.h"
#include "awScreenTitleBar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

namespace {

awQtScreen::CanvasParts s_canvasParts = nullptr;

awRect rectOf(const QRect& r) { return awRect{r.x(), r.y(), r.width(), r.height()}; }

} // namespace

QScreen* awQtScreen::screenForPoint(const QPoint& point)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(point))
            return screen;
    return nullptr;
}

bool awQtScreen::containsTitleBarOfWindow(QScreen* screen, const QWidget* window, const QPoint& topLeft)
{
    if (!screen || !window)
        return false;
    const QRect frame = window->frameGeometry();
    const QRect content = window->geometry();
    const QRect available = screen->availableGeometry();
    return awScreenTitleBar::containsTitleBar(awRect{0, 0, frame.width(), frame.height()}, content.top() - frame.top(),
                                              topLeft.x(), topLeft.y(),
                                              awRect{available.x(), available.y(), available.width(), available.height()});
}

void awQtScreen::installCanvasParts(CanvasParts parts) { s_canvasParts = parts; }

QSize awQtScreen::framedSize(const QWidget* window)
{
    const QSize size = window->frameGeometry().size();
    if (window->frameGeometry() != window->geometry())
        return size;
    // A zoomed main window shows no side or bottom border: a border of up to 2 pixels a side is
    // allowed for whenever the main window is framed.
    constexpr int kBorders = 4;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w); main != nullptr && main->isVisible()) {
            const QSize frame = main->frameGeometry().size() - main->geometry().size();
            return frame.isNull() ? size : size + frame + QSize(kBorders, kBorders);
        }
    return size;
}

QPoint awQtScreen::clearPlace(const QWidget* window, const QRect& ruled)
{
    const QScreen* screen = QGuiApplication::screenAt(ruled.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return ruled.topLeft();
    std::vector<awRect> keepClear;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            if (QMenuBar* bar = main->menuBar(); bar != nullptr && bar->isVisible())
                keepClear.push_back(rectOf(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));
            continue;
        }
        keepClear.push_back(rectOf(w->frameGeometry()));
    }
    awRect pane{};
    if (s_canvasParts != nullptr)
        s_canvasParts(keepClear, pane);
    const awRect place = awClearPlace::place(rectOf(screen->availableGeometry()), rectOf(ruled), pane, keepClear);
    return QPoint(place.x, place.y);
}

QWidget* awQtScreen::dialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible())
        return modal;
    // A minimised main window would hide its dialogs with it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) != nullptr && w->isVisible() && !w->isMinimized())
            return w;
    return QApplication::activeWindow();
}

void awQtScreen::openOverApplication(QWidget* dialog)
{
    dialog->setParent(dialogParent(), dialog->windowFlags() | Qt::WindowStaysOnTopHint);
}
