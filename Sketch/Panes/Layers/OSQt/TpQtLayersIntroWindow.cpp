#include "TpQtLayersIntroWindow.h"

#include "TpZazevaDeroController.h"
#include "awQtResourceManager.h"
#include "awResourceManager.h"
#include "awUserPreference.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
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

void TpQtLayersIntroWindow::place()
{
    float canvasX = 0.0f, canvasY = 0.0f, canvasWidth = 0.0f;
    if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController()) {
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
    TpLayersIntroController::sWindowTopLeft(canvasX, -canvasY, canvasWidth, static_cast<float>(frameGeometry().width()),
                                            leftHanded, x, y);
    move(static_cast<int>(x), static_cast<int>(-y));
}

void TpQtLayersIntroWindow::closeEvent(QCloseEvent* event)
{
    m_shownWhileActive = false;
    m_controller.onClose(m_check->isChecked());
    event->accept();
}
