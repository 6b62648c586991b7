/*
 * Lets the user name a layer by typing or by handwriting. The dialog is its own controller: the
 * surface turns mouse and tablet events into pen calls in picture pixels, and the updateControls
 * and drawingChanged overrides bring the controller's state back to the widgets. runModal fills in
 * the name, places the dialog and waits for OK or Cancel. OK hands over the typed name before the
 * dialog closes.
 */
#include "TpQtRenameLayerDialog.h"

#include "awQtResourceManager.h"
#include "awResourceManager.h"
#include "ilSPMemoryImg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabletEvent>
#include <QVBoxLayout>

// The drawing surface: the controller's shown picture scaled to the widget, the pen forwarded in
// picture pixels.
class TpQtNameSurface final : public QWidget {
public:
    TpQtNameSurface(TpRenameLayerController& controller, QWidget* parent) : QWidget(parent), m_controller(controller)
    {
        setObjectName(QStringLiteral("nameSurface"));
        setFixedSize(300, 132);
        // Without tablet tracking, tablet moves arrive only while the pen touches the surface, so
        // hovering does not draw.
        setAttribute(Qt::WA_TabletTracking, false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int grey = static_cast<int>(TpRenameLayerController::kSurfaceGrey);
        painter.fillRect(rect(), QColor(grey, grey, grey));
        if (ilSPMemoryImg* image = m_controller.shownImage()) {
            const QImage shown = awQtResourceManager::toQImage(*image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // The picture is stretched to the whole widget whatever its proportions; toPicture
            // undoes this scaling for the pen.
            painter.drawImage(rect(), shown);
        }
        painter.setPen(QColor(150, 150, 150));
        // A one-pixel outline is drawn one pixel beyond the rectangle's right and bottom, so the
        // rectangle is made smaller to keep the border inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const QPointF p = toPicture(event->position());
        // A mouse has no pressure and no eraser end, so it draws with full pressure.
        m_controller.penDown(float(p.x()), float(p.y()), 1.0f, false);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPointF p = toPicture(event->position());
        m_controller.penDrag(float(p.x()), float(p.y()), 1.0f);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_controller.penUp(); }
    void tabletEvent(QTabletEvent* event) override
    {
        const QPointF p = toPicture(event->position());
        const float pressure = float(event->pressure());
        switch (event->type()) {
        case QEvent::TabletPress:
            m_controller.penDown(float(p.x()), float(p.y()), pressure,
                                 event->pointerType() == QPointingDevice::PointerType::Eraser);
            break;
        case QEvent::TabletMove:
            m_controller.penDrag(float(p.x()), float(p.y()), pressure);
            break;
        case QEvent::TabletRelease:
            m_controller.penUp();
            break;
        default:
            break;
        }
        // Qt makes mouse events out of tablet events that are not accepted; the same stroke would
        // then reach the controller a second time through the mouse handlers.
        event->accept();
    }

private:
    QPointF toPicture(QPointF at) const
    {
        // Scales by the size of the drawing, not of the shown image. With a drawing 600 pixels
        // wide on the 300 wide widget, x 150 becomes 300. Without a drawing the point passes
        // unchanged.
        ilSPMemoryImg* image = m_controller.drawing();
        if (image == nullptr || width() <= 0 || height() <= 0)
            return at;
        return QPointF(at.x() * image->getWidth() / width(), at.y() * image->getHeight() / height());
    }

    TpRenameLayerController& m_controller;
};

namespace {

// An empty icon means that the resource manager or the picture is missing; updateControls then
// puts text on the button.
QIcon renamePicture(const char* name)
{
    if (auto* resources = dynamic_cast<awQtResourceManager*>(awResourceManager::_theOne)) {
        const QPixmap pixmap = resources->loadPixmap(awString::IString(name, awString::eUTF8));
        if (!pixmap.isNull())
            return QIcon(pixmap);
    }
    return QIcon();
}

} // namespace

// The surface gets this object as its controller while the dialog is still being built. That works
// because the surface's constructor only stores the reference.
TpQtRenameLayerDialog::TpQtRenameLayerDialog(QWidget* parent)
    : QDialog(parent),
      m_name(new QLineEdit(this)),
      m_showName(new QPushButton(this)),
      m_thumbnail(new QCheckBox(tr("Show thumbnail"), this)),
      m_clear(new QPushButton(tr("Clear"), this)),
      m_surface(new TpQtNameSurface(*this, this))
{
    setWindowTitle(tr("Rename Layer"));
    setModal(true);
    m_name->setObjectName(QStringLiteral("layerTextName"));
    m_name->setMinimumWidth(220);
    m_showName->setObjectName(QStringLiteral("showTextName"));
    m_showName->setIconSize(QSize(25, 25));
    m_showName->setFixedSize(33, 33);
    m_thumbnail->setObjectName(QStringLiteral("showThumbnail"));
    m_clear->setObjectName(QStringLiteral("clearName"));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_showName);
    auto* controls = new QHBoxLayout;
    controls->addWidget(m_thumbnail);
    controls->addStretch(1);
    controls->addWidget(m_clear);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(m_surface, 0, Qt::AlignHCenter);
    layout->addLayout(controls);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A stroke still under way is ended first, so that onOk works on a finished drawing;
        // accept() comes last because it lets exec() return.
        penUp();
        onOk(awString::IString(m_name->text().toUtf8().constData(), awString::eUTF8));
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_showName, &QPushButton::clicked, this, [this] { onShowTextName(); });
    connect(m_thumbnail, &QCheckBox::toggled, this, [this](bool on) {
        // Acts only when the box differs from the controller's state, so a box that merely catches
        // up does not switch the thumbnail again.
        if (on != isThumbnailVisible())
            onShowThumbnail(on);
    });
    connect(m_clear, &QPushButton::clicked, this, [this] { onClear(); });
}

TpQtRenameLayerDialog::~TpQtRenameLayerDialog() = default;

TpRenameLayerController* TpQtRenameLayerDialog::sMake() { return new TpQtRenameLayerDialog; }

QWidget* TpQtRenameLayerDialog::surface() const { return m_surface; }

bool TpQtRenameLayerDialog::runModal(int x, int y)
{
    m_name->setText(QString::fromUtf8(textName().asUTF8()));
    adjustSize();
    // The caller's point is on a screen with y up; Qt's y runs down from the screen's top.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen a size of 1920 by 1200 is assumed, so that the placing below still has
    // numbers to work with.
    const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 1920, 1200);
    const QSize size = frameGeometry().size();
    int originX = 0, originY = 0;
    // QRect's right() is the last pixel inside, so 1 is added to get the edge: 1919 becomes 1920.
    sWindowOrigin(x, y, size.width(), size.height(), area.right() + 1, originX, originY);
    // Turns the bottom-left origin with y up into Qt's top edge: on a screen 1200 high, a dialog
    // 400 high with its origin at 300 gets its top at 1200 - (300 + 400) = 500.
    move(originX, area.bottom() + 1 - (originY + size.height()));
    return exec() == QDialog::Accepted;
}

void TpQtRenameLayerDialog::updateControls()
{
    m_name->setEnabled(isTextNameVisible());
    const QIcon icon = renamePicture(textNameButtonImage());
    m_showName->setIcon(icon);
    m_showName->setText(icon.isNull() ? (isTextNameVisible() ? tr("Aa") : tr("--")) : QString());
    m_showName->setToolTip(isTextNameVisible() ? tr("Hide the text name") : tr("Show the text name"));
    {
        // Here the box follows the controller, so its toggled signal is held back and does not
        // count as a click by the user.
        const QSignalBlocker quiet(m_thumbnail);
        m_thumbnail->setChecked(isThumbnailVisible());
    }
    // While the thumbnail is shown the handwriting is not on the surface, so there is nothing
    // visible to clear.
    m_clear->setEnabled(!isThumbnailVisible());
    m_surface->setCursor(isLocked() ? Qt::ForbiddenCursor : Qt::CrossCursor);
    m_surface->update();
}

// update() only schedules a repaint, so many changes during one stroke can share a single paint.
void TpQtRenameLayerDialog::drawingChanged() { m_surface->update(); }
