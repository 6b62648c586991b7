/*
 * Shows the thumbnail picture inside the scroll area and turns mouse input into selection changes
 * on the controller. loadGalleryImage refreshes the thumbnail list and overlays of a
 * TpGalleryImage, and paintEvent composes just the visible strip of it. The image is tied to the
 * scale it was made for, so paintEvent replaces it when the screen's scale changes. Presses,
 * roll-overs and their clearing change overlay states in the image and then ask for a redraw.
 */
#include "TpQtGalleryImageView.h"

#include "TpBrushIconOverlay.h"
#include "TpGalleryController.h"
#include "TpGalleryImage.h"
#include "TpSketchToolManager.h"
#include "awQtResourceManager.h"
#include "awResourceManager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

TpQtGalleryImageView::TpQtGalleryImageView(QWidget* parent) : QWidget(parent), m_updateTimer(new QTimer(this))
{
    // Without tracking, Qt sends move events just while a button is held, and roll-over would not
    // work.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Single shot: several loads within 50 ms restart the timer and end in one delayed redraw.
    m_updateTimer->setSingleShot(true);
    m_updateTimer->setInterval(50);
    connect(m_updateTimer, &QTimer::timeout, this, [this] {
        ++m_timedRedraws;
        update();
    });
}

TpQtGalleryImageView::~TpQtGalleryImageView() = default;

namespace {

// A key held down for a tool stands for the pen on the canvas; the gallery ignores the mouse then.
bool galleryPenFaked() { return TpSketchToolManager::inited() && TpSketchToolManager::instance()->isFakePenDown(); }

} // namespace

// The picture comes in two scales: a device ratio of 1.5 still gives 1, while 1.75 gives 2.
int TpQtGalleryImageView::viewScale() const { return devicePixelRatioF() > 1.5 ? 2 : 1; }

void TpQtGalleryImageView::loadGalleryImage()
{
    const int scale = viewScale();
    awResourceManager* resources = awResourceManager::_theOne;
    // The resource mode is shared, so it is remembered here, set to suit this view's scale while
    // the overlays are made, and put back at the end.
    const EHDMode mode = resources ? resources->mode() : eNormalResolution;
    if (resources)
        resources->setHDMode(scale > 1 ? eHighResolution : eNormalResolution);
    if (!m_image)
        m_image = std::make_unique<TpGalleryImage>(m_controller, static_cast<float>(scale));
    m_image->updateThumbnailInforList();
    // The canvas is as tall as the visible part, not the whole gallery, since paintEvent composes
    // one visible strip at a time.
    aw::Reference<ilSPMemoryImg> canvas(
        new ilSPMemoryImg(ilSize(m_image->imageWidth(), m_image->imageVisibleHeight(), 1, 4), ilUChar, ilInterleaved));
    m_image->SetImage(canvas.get());
    m_image->InitToolOverlays();
    // The pressed thumbnail is pressed again on the fresh overlays, and the controller is told of
    // the resulting state.
    if (m_image->pressedIndex() >= 0) {
        TpBrushIconOverlay* overlay = m_image->getHotSpot(m_image->pressedIndex());
        if (m_image->pressIcon(overlay) && m_controller) {
            if (const ThumbnailInfo* info = m_image->getThumbnailInfoAt(static_cast<int>(overlay->GetId())))
                m_controller->changeSelection(info->url, overlay->GetState() == TpBrushIconOverlay::ePressed);
        }
    }
    updateImage();
    if (resources)
        resources->setHDMode(mode);
    m_oldViewScale = scale;
    m_updateTimer->start();
}

void TpQtGalleryImageView::updateImage()
{
    if (!m_image)
        return;
    // Image sizes are in picture pixels and widget sizes are not: a width of 1600 at scale 2 makes
    // the widget 800 wide.
    setFixedSize(static_cast<int>(m_image->imageWidth() / m_image->scale()),
                 static_cast<int>(m_image->imageHeight() / m_image->scale()));
    update();
}

void TpQtGalleryImageView::paintEvent(QPaintEvent*)
{
    if (m_drawBlocked)
        return;
    QPainter painter(this);
    // m_drawBlocked turns away a paint that arrives during the rebuild. Nothing is drawn in this
    // pass; the update and the timer set off by loadGalleryImage bring the next one.
    if (!m_image || m_oldViewScale != viewScale()) {
        // First drawing, or another screen: a picture for this scale, the pressed one kept.
        m_drawBlocked = true;
        const awString::IString pressed = m_image ? m_image->pressedURL() : awString::IString();
        m_image.reset();
        loadGalleryImage();
        m_image->setPressedURL(pressed);
        // The load above ran on a new image before the pressed URL was set, so the overlays are
        // made again with it.
        m_image->InitToolOverlays();
        if (m_image->pressedIndex() >= 0)
            (void)m_image->pressIcon(m_image->getHotSpot(m_image->pressedIndex()));
        m_drawBlocked = false;
        return;
    }
    // Composes and draws at the scroll offset: scrolled to 300, the tile starts at 300 and is
    // painted at y 300 of the widget.
    const int top = m_scrollArea ? m_scrollArea->verticalScrollBar()->value() : 0;
    const int visibleHeight = static_cast<int>(m_image->imageVisibleHeight() / m_image->scale());
    aw::Reference<ilSPMemoryImg> composed =
        m_image->GenerateCompositedImg(ilTile(0, top, 0, width(), visibleHeight, 1));
    if (!composed)
        return;
    QImage picture = awQtResourceManager::toQImage(*composed);
    picture.setDevicePixelRatio(m_image->scale());
    painter.drawImage(QPoint(0, top), picture);
}

void TpQtGalleryImageView::mousePressEvent(QMouseEvent* event)
{
    if (!m_image || galleryPenFaked())
        return;
    const QPoint at = event->position().toPoint();
    TpBrushIconOverlay* overlay = m_image->getHotSpot(at.x(), at.y());
    if (overlay == nullptr || !m_image->pressIcon(overlay))
        return;
    if (const ThumbnailInfo* info = m_image->getThumbnailInfoAt(static_cast<int>(overlay->GetId()))) {
        // Remembered by URL so that paintEvent can carry the choice over to a new image.
        m_image->setPressedURL(info->url);
        if (m_controller)
            m_controller->changeSelection(info->url, overlay->GetState() == TpBrushIconOverlay::ePressed);
    }
    updateImage();
}

void TpQtGalleryImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_image || galleryPenFaked())
        return;
    const QPoint at = event->position().toPoint();
    if (m_image->rollOverIcon(m_image->getHotSpot(at.x(), at.y())))
        updateImage();
}

// Works as OK in open mode, provided the pointer is exactly where the last release was and over a
// thumbnail. Scene positions are compared because they do not shift when the view scrolls.
void TpQtGalleryImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_image || !m_controller || !m_openMode)
        return;
    const QPoint at = event->position().toPoint();
    if (event->scenePosition().toPoint() == m_lastUp && m_image->getHotSpot(at.x(), at.y()) != nullptr)
        m_controller->onOk();
}

void TpQtGalleryImageView::mouseReleaseEvent(QMouseEvent* event) { m_lastUp = event->scenePosition().toPoint(); }

void TpQtGalleryImageView::clearRollOver()
{
    if (m_image && m_image->rollOverIcon(nullptr))
        updateImage();
}

void TpQtGalleryImageView::leaveEvent(QEvent*) { clearRollOver(); }

void TpQtGalleryImageView::focusOutEvent(QFocusEvent*) { clearRollOver(); }

// A window that loses activation may get no leave event while the pointer rests on it, so the
// highlight is cleared here as well.
void TpQtGalleryImageView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        clearRollOver();
}
