/*
 * Shows the layers introduction as a floating window beside the canvas, and tells other floating
 * windows which screen areas to leave clear. The constructor builds the widgets and registers a
 * listener for the application going inactive; the destructor removes that listener. showWindow
 * sizes, places and then shows the window, and closeEvent passes the check box's state to the
 * controller. The listener and closeEvent share m_shownWhileActive, which tells a window that is
 * hidden for a while from one that was closed.
 */
#include "TpQtLayersIntroWindow.h"

#include "TpBrushResizePad.h"
#include "TpColorPad.h"
#include "TpLayerPaneController.h"
#include "TpPane.h"
#include "TpSketchLagoon.h"
#include "TpZazevaDeroController.h"
#include "awQtResourceManager.h"
#include "awQtScreen.h"
#include "awResourceManager.h"
#include "awUIQtToolkitImpl.h"
#include "awUserPreference.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TpQtLayersIntroWindow::TpQtLayersIntroWindow(TpLayersIntroController& controller)
    : QWidget(nullptr, Qt::Tool),
      m_controller(controller),
      m_picture(new QLabel(this)),
      m_check(new QCheckBox(tr("Do not show this again"), this)),
      m_close(new QPushButton(tr("Close"), this))
{
    setObjectName(QStringLiteral("layersIntro"));
    setWindowTitle(tr("Layers"));
    setAttribute(Qt::WA_MacAlwaysShowToolWindow, false);
    awQtScreen::floatOverDrawingWindow(this);
    m_picture->setObjectName(QStringLiteral("introPicture"));
    m_check->setObjectName(QStringLiteral("doNotShowAgain"));
    m_close->setObjectName(QStringLiteral("closeIntro"));
    QPixmap pixmap;
    // The cast gives null for a missing manager or one of another kind; the pixmap then stays null
    // and the picture label stays empty.
    if (auto* resources = dynamic_cast<awQtResourceManager*>(awResourceManager::_theOne))
        pixmap = resources->loadPixmap(L"Layers_Intro.png");
    if (!pixmap.isNull()) {
        m_picture->setPixmap(pixmap);
        // Device pixels divided by the pixmap's pixel ratio: a 680 by 400 picture at ratio 2 takes
        // 340 by 200 on the screen.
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
    // Hidden while another application has the keys, back when this one is active again.
    m_awayListener = awQtScreen::addAwayListener([this](bool away) {
        // A window that is neither visible nor hidden by this listener was closed or not yet
        // shown, and must not appear when the application comes back.
        if (!isVisible() && !m_shownWhileActive)
            return;
        if (!away) {
            if (m_shownWhileActive)
                show();
        } else if (isVisible()) {
            // hide() sends no close event, so the controller is not told and the flag survives
            // until closeEvent clears it.
            m_shownWhileActive = true;
            hide();
        }
    });
}

// The listener holds this window's pointer and must not outlive it.
TpQtLayersIntroWindow::~TpQtLayersIntroWindow() { awQtScreen::removeAwayListener(m_awayListener); }

TpLayersIntroController::Window* TpQtLayersIntroWindow::sMake(TpLayersIntroController& controller)
{
    return new TpQtLayersIntroWindow(controller);
}

bool TpQtLayersIntroWindow::showWindow()
{
    // The size has to be settled first, because place() reckons with the framed size.
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
    return true;
}

namespace {

// A view-point rectangle of the canvas (corner at x, y; y up) on the screen.
awRect canvasRectOnScreen(TpZazevaDeroController& canvas, float x, float y, float width, float height)
{
    // With y up the top edge is y + height: a pad at y 10 and 30 high has its top at 40. Only this
    // corner is converted; width and height are taken over as they are.
    float left = x, top = y + height;
    canvas.convertViewportToScreenCoord(left, top);
    return awRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height)};
}

} // namespace

void TpQtLayersIntroWindow::sCanvasParts(std::vector<awRect>& keepClear, awRect& pane)
{
    // The layer pane's window, while it is shown.
    TpPane* layerPane = TpLayerPaneController::instance()->layerPane();
    // Without a visible pane window the caller's rectangle is left as it was.
    QWidget* widget = layerPane != nullptr && layerPane->isVisible() ? awUI::qtWidgetOf(layerPane) : nullptr;
    if (widget != nullptr && widget->isVisible()) {
        const QRect frame = widget->window()->frameGeometry();
        pane = awRect{frame.x(), frame.y(), frame.width(), frame.height()};
    }
    TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
    if (canvas == nullptr)
        return;
    // The casts give both pads one pointer type, so that a single loop can go through them; a pad
    // that was not created or is not visible is passed over.
    for (TpView* pad : {static_cast<TpView*>(TpColorPad::existing()), static_cast<TpView*>(TpBrushResizePad::existing())})
        if (pad != nullptr && pad->visible())
            keepClear.push_back(canvasRectOnScreen(*canvas, static_cast<float>(pad->getPos().x),
                                                   static_cast<float>(pad->getPos().y), static_cast<float>(pad->getWidth()),
                                                   static_cast<float>(pad->getHeight())));
    // The lagoon counts in view pixels.
    if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent()) {
        // A scale of 0 or less counts as 1, which keeps the divisions below valid. At scale 2 a
        // lagoon at pixel 200 lies at view point 100.
        const float scale = canvas->viewScale() > 0.0f ? canvas->viewScale() : 1.0f;
        keepClear.push_back(canvasRectOnScreen(*canvas, static_cast<float>(lagoon->panelX()) / scale,
                                               static_cast<float>(lagoon->panelY()) / scale,
                                               static_cast<float>(lagoon->getWidth()) / scale,
                                               static_cast<float>(lagoon->getHeight()) / scale));
    }
}

void TpQtLayersIntroWindow::place()
{
    float canvasX = 0.0f, canvasY = 0.0f, canvasWidth = 0.0f;
    TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
    if (canvas != nullptr) {
        canvas->topLeftCornerScreenCoords(canvasX, canvasY);
        int x = 0, y = 0, w = 0, h = 0;
        // Of this rectangle only the width is used; the corner comes from the call above.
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
    const QSize frame = awQtScreen::framedSize(this);
    // The sign of y is turned on the way in and again on the way out: a canvas top at Qt's 120
    // goes in as -120, and an answer of -150 means Qt's 150.
    TpLayersIntroController::sWindowTopLeft(canvasX, -canvasY, canvasWidth, static_cast<float>(frame.width()),
                                            leftHanded, x, y);
    // move() places the frame's corner.
    move(awQtScreen::clearPlace(this, QRect(QPoint(static_cast<int>(x), static_cast<int>(-y)), frame)));
}

void TpQtLayersIntroWindow::closeEvent(QCloseEvent* event)
{
    // Cleared so that the away listener does not bring a closed window back when the application
    // becomes active.
    m_shownWhileActive = false;
    m_controller.onClose(m_check->isChecked());
    event->accept();
}
