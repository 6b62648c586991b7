#include "TpQtLayersIntroWindow.h"

#include "TpBrushResizePad.h"
#include "TpColorPad.h"
#include "TpPane.h"
#include "TpLayerPaneController.h"
#include "TpSketchLagoon.h"
#include "TpZazevaDeroController.h"
#include "awUIQtToolkitImpl.h"
#include "awQtResourceManager.h"
#include "awResourceManager.h"
#include "awUserPreference.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TpQtLayersIntroWindow::TpQtLayersIntroWindow(TpLayersIntroController& controller)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_controller(controller),
      m_picture(new QLabel(this)),
      m_check(new QCheckBox(tr("Do not show this again"), this)),
      m_close(new QPushButton(tr("Close"), this))
{
    setObjectName(QStringLiteral("layersIntro"));
    setWindowTitle(tr("Layers"));
    setAttribute(Qt::WA_MacAlwaysShowToolWindow, false);
    m_picture->setObjectName(QStringLiteral("introPicture"));
    m_check->setObjectName(QStringLiteral("doNotShowAgain"));
    m_close->setObjectName(QStringLiteral("closeIntro"));
    QPixmap pixmap;
    if (auto* resources = dynamic_cast<awQtResourceManager*>(awResourceManager::_theOne))
        pixmap = resources->loadPixmap(L"Layers_Intro.png");
    if (!pixmap.isNull()) {
        m_picture->setPixmap(pixmap);
        m_picture->setFixedSize(pixmap.deviceIndependentSize().toSize());
    }
    auto* caption = new QLabel(tr("Each row of the layer pane is one layer. Its eye hides it, the handle of the "
                                  "current row moves it up or down, the slider fades it, and a press on its "
                                  "picture opens the layer menu."),
                               this);
    caption->setObjectName(QStringLiteral("introText"));
    caption->setWordWrap(true);
    caption->setFixedWidth(340);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_check);
    bottom->addStretch(1);
    bottom->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picture);
    layout->addWidget(caption);
    layout->addLayout(bottom);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // Hidden while another application is active, back when this one is.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (!isVisible() && !m_shownWhileActive)
            return;
        if (state == Qt::ApplicationActive) {
            if (m_shownWhileActive)
                show();
        } else if (isVisible()) {
            m_shownWhileActive = true;
            hide();
        }
    });
}

TpQtLayersIntroWindow::~TpQtLayersIntroWindow() = default;

TpLayersIntroController::Window* TpQtLayersIntroWindow::sMake(TpLayersIntroController& controller)
{
    return new TpQtLayersIntroWindow(controller);
}

bool TpQtLayersIntroWindow::showWindow()
{
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
    return true;
}

namespace {

awRect introRect(const QRect& r) { return awRect{r.x(), r.y(), r.width(), r.height()}; }

// A view-point rectangle of the canvas (corner at x, y; y up) on the screen.
awRect canvasRectOnScreen(TpZazevaDeroController& canvas, float x, float y, float width, float height)
{
    float left = x, top = y + height;
    canvas.convertViewportToScreenCoord(left, top);
    return awRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height)};
}

// What the introduction must leave uncovered, in screen pixels: the menu bars, every other
// window (the tool strip, the panes, the floating panels) and, on the canvas, the pads and the
// lagoon.
std::vector<awRect> introKeepClear(const QWidget* intro, TpZazevaDeroController* canvas)
{
    std::vector<awRect> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == intro || !w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            if (QMenuBar* bar = main->menuBar(); bar != nullptr && bar->isVisible())
                out.push_back(introRect(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));
            continue;
        }
        out.push_back(introRect(w->frameGeometry()));
    }
    if (canvas == nullptr)
        return out;
    for (TpView* pad : {static_cast<TpView*>(TpColorPad::existing()), static_cast<TpView*>(TpBrushResizePad::existing())})
        if (pad != nullptr && pad->visible())
            out.push_back(canvasRectOnScreen(*canvas, static_cast<float>(pad->getPos().x), static_cast<float>(pad->getPos().y),
                                             static_cast<float>(pad->getWidth()), static_cast<float>(pad->getHeight())));
    // The lagoon counts in view pixels.
    if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent()) {
        const float scale = canvas->viewScale() > 0.0f ? canvas->viewScale() : 1.0f;
        out.push_back(canvasRectOnScreen(*canvas, static_cast<float>(lagoon->panelX()) / scale,
                                         static_cast<float>(lagoon->panelY()) / scale,
                                         static_cast<float>(lagoon->getWidth()) / scale,
                                         static_cast<float>(lagoon->getHeight()) / scale));
    }
    return out;
}

// The layer pane's window on the screen; empty while it is not shown.
QRect layerPaneFrame()
{
    TpPane* pane = TpLayerPaneController::instance()->layerPane();
    QWidget* widget = pane != nullptr && pane->isVisible() ? awUI::qtWidgetOf(pane) : nullptr;
    return widget != nullptr && widget->isVisible() ? widget->window()->frameGeometry() : QRect();
}

// The window's size with its frame. Before it is first shown the window manager has not framed
// it yet: the document window's frame stands in for the one it will get.
QSize framedSize(const QWidget* window)
{
    const QSize size = window->frameGeometry().size();
    if (window->frameGeometry() != window->geometry())
        return size;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w); main != nullptr && main->isVisible())
            return size + (main->frameGeometry().size() - main->geometry().size());
    return size;
}

} // namespace

void TpQtLayersIntroWindow::place()
{
    float canvasX = 0.0f, canvasY = 0.0f, canvasWidth = 0.0f;
    TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
    if (canvas != nullptr) {
        canvas->topLeftCornerScreenCoords(canvasX, canvasY);
        int x = 0, y = 0, w = 0, h = 0;
        canvas->getWindowRectangle(x, y, w, h);
        canvasWidth = static_cast<float>(w);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        canvasX = static_cast<float>(area.x());
        canvasY = static_cast<float>(area.y());
        canvasWidth = static_cast<float>(area.width());
    }
    const bool leftHanded = *awUserPreferenceBool::sGet(L"Left Handed");
    // Qt's y runs down: the controller's y-up rule on the mirrored value.
    float x = 0.0f, y = 0.0f;
    const QSize frame = framedSize(this);
    TpLayersIntroController::sWindowTopLeft(canvasX, -canvasY, canvasWidth, static_cast<float>(frame.width()),
                                            leftHanded, x, y);
    const QRect ruled(QPoint(static_cast<int>(x), static_cast<int>(-y)), frame);
    const QScreen* screen = QGuiApplication::screenAt(ruled.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        move(ruled.topLeft());
        return;
    }
    const awRect place = TpLayersIntroController::sClearPlace(introRect(screen->availableGeometry()), introRect(ruled),
                                                              introRect(layerPaneFrame()), introKeepClear(this, canvas));
    // move() places the frame's corner.
    move(place.x, place.y);
}

void TpQtLayersIntroWindow::closeEvent(QCloseEvent* event)
{
    m_shownWhileActive = false;
    m_controller.onClose(m_check->isChecked());
    event->accept();
}
