/*
 * Keeps a small layer stack in the paint engine, lets the generator paint the current brush into
 * it and shows the result in a widget. An edit sets a flag; the timer's tick takes it, regenerates
 * and calls update(), and the paint that follows has the memory viewer compose its screen image,
 * which is flipped and drawn. Layer calls address the engine's current slot, so the preview's
 * stack must be current around them, and each such stretch runs under a guard. Painting is blocked
 * until the first regeneration and again during every later one.
 */
#include "TpQtBrushPreview.h"

#include "PaintManager.h"
#include "TpLSVBase.h"
#include "TpMemoryLayerStackView.h"
#include "TpPreviewCalls.h"
#include "TpPreviewEngineGuard.h"
#include "TpPreviewGenerator.h"
#include "ViewerParms.h"
#include "ilSPMemoryImg.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int kPreviewCurrentSlot = PaintManager::kCurrentSlot;

// Four interleaved bytes a pixel: paintEvent relies on this when it wraps the screen image with a
// row stride of width * 4.
aw::Reference<ilSPMemoryImg> previewViewImage(int width, int height)
{
    return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
}

// Gives null for a slot of -1 and for a viewer of another type, so callers test the result before
// using it.
TpMemoryLayerStackView* memoryViewer(int slot)
{
    return slot >= 0 ? dynamic_cast<TpMemoryLayerStackView*>(static_cast<TpLSVBase*>(PaintCore.GetViewer(slot)))
                     : nullptr;
}

} // namespace

TpQtBrushPreview::TpQtBrushPreview(QWidget* parent, int width, int height) : QWidget(parent)
{
    resize(width, height);
    setupLayerStack();
    int w = 0, h = 0;
    viewSizeInPixel(w, h);
    // Made even when no slot was free, because generator() and enableBlurSharpen() dereference it
    // without a check.
    m_generator = std::make_unique<TpPreviewGenerator>(w, h, m_lsh);
}

TpQtBrushPreview::~TpQtBrushPreview()
{
    setUpdatesEnabled(false);
    if (m_lsh < 0)
        return;
    TpPreviewEngineGuard guard(TpPreviewCalls::sCalls(), false);
    if (PaintCore.GetCurrentLayerStack() != m_lsh)
        PaintCore.DeleteLayerStack(m_lsh);
}

int TpQtBrushPreview::viewScale() const { return static_cast<int>(screenPixelRatio() + 0.5); }

void TpQtBrushPreview::viewSizeInPixel(int& width, int& height) const
{
    const int scale = viewScale();
    width = this->width() * scale;
    height = this->height() * scale;
}

// The preview's stack must be current, since the layer goes to the current slot. The size must be
// that of the stack's screen image, whose bare pointer is handed over as the frame buffer.
void TpQtBrushPreview::addPreviewLayer(int width, int height)
{
    (void)PaintCore.AddLayer(nullptr, nullptr, false, true, true, kPreviewCurrentSlot, false, 0, 0, kPreviewCurrentSlot,
                             true, false, true);
    if (const ViewerParms* parms = PaintCore.GetViewerParms(m_lsh); parms && parms->screenImage)
        PaintCore.SetVirtualFrameBuffer(static_cast<unsigned*>(parms->screenImage->getDataPtr()), width, height,
                                        kPreviewCurrentSlot);
}

void TpQtBrushPreview::setupLayerStack()
{
    int w = 0, h = 0;
    viewSizeInPixel(w, h);
    // Recorded here so that the first paint at an unchanged scale does not rebuild.
    m_oldViewScale = viewScale();
    ViewerParms parms;
    parms.viewerImage = previewViewImage(w, h);
    parms.screenImage = previewViewImage(w, h);
    {
        TpPreviewEngineGuard guard(TpPreviewCalls::sCalls(), false);
        // The preview's stack is shown through the in-memory viewer, whatever the canvas uses.
        const TpLSVBase::Factory canvasFactory = TpLSVBase::sInstalledFactory();
        TpLSVBase::sInstallFactory(&TpLSVBase::sMakeMemoryViewer);
        m_lsh = PaintCore.AddLayerStack(parms);
        // The factory is shared by all stacks. It is put back before the failure check, so the
        // early return cannot leave the memory viewer installed for later canvases.
        TpLSVBase::sInstallFactory(canvasFactory);
        // No free slot: nothing more, or the layer calls would act on the drawing's stack.
        if (m_lsh < 0)
            return;
        addPreviewLayer(w, h);
        PaintCore.ClearCurrentLayer(kPreviewCurrentSlot);
    }
    if (TpLSVBase* viewer = memoryViewer(m_lsh))
        viewer->setUIOverlay(nullptr, 0, 0);
}

void TpQtBrushPreview::setUpdatesEnabled(bool on)
{
    if (on) {
        if (m_updateTimer != nullptr)
            return;
        // Makes the next regeneration drop the last picture, which may date from before the
        // updates were switched off.
        m_needToClearDrawable = true;
        // A Qt timer fires in nested event loops too (a modal dialog, a slider being dragged).
        m_updateTimer = new QTimer(this);
        m_updateTimer->setInterval(kUpdateInterval);
        QObject::connect(m_updateTimer, &QTimer::timeout, this, [this] { onUpdateTimer(); });
        m_updateTimer->start();
    } else if (m_updateTimer != nullptr) {
        m_updateTimer->stop();
        delete m_updateTimer;
        m_updateTimer = nullptr;
    }
}

void TpQtBrushPreview::enableBlurSharpen(bool on) { m_generator->enableBlurSharpen(on); }

void TpQtBrushPreview::regenerate()
{
    // A paint arriving while the generator works would show a half-finished stack.
    m_isDrawBlocked = true;
    if (m_isStroke)
        m_generator->generateStrokePreview(m_oldViewScale);
    else
        m_generator->generatePreview();
    m_isDrawBlocked = false;
    ++m_regenerations;
}

void TpQtBrushPreview::onUpdateTimer()
{
    if (!m_needUpdate)
        return;
    // Cleared before the work, so an edit made during the regeneration stays pending for the next
    // tick.
    m_needUpdate = false;
    if (m_lsh < 0)
        return;
    regenerate();
    if (m_needToClearDrawable) {
        m_needToClearDrawable = false;
        m_lastPicture.reset();
    }
    ++m_displayRequests;
    update();
}

void TpQtBrushPreview::rebuildAtScale(int scale)
{
    // Recorded first: the next paint then finds equal scales and draws rather than rebuilding
    // again.
    m_oldViewScale = scale;
    m_isDrawBlocked = true;
    int w = 0, h = 0;
    viewSizeInPixel(w, h);
    {
        TpPreviewEngineGuard guard(TpPreviewCalls::sCalls(), false);
        PaintCore.SetCurrentLayerStack(m_lsh);
        ViewerParms parms;
        // The stack's other settings are carried over and only the two images are replaced.
        if (const ViewerParms* old = PaintCore.GetViewerParms(m_lsh))
            parms = *old;
        parms.viewerImage = previewViewImage(w, h);
        parms.screenImage = previewViewImage(w, h);
        PaintCore.SetViewerParms(parms, kPreviewCurrentSlot);
        // The new images must be in place by now, because addPreviewLayer reads the screen image
        // back from the stack's parms. The old layer has the old size and goes first.
        PaintCore.DeleteAllLayers(kPreviewCurrentSlot);
        addPreviewLayer(w, h);
        PaintCore.NotifyImagePlaneResize(kPreviewCurrentSlot);
    }
    // The generator's tables depend on the size, so they are renewed before it paints.
    m_generator->changePreviewSize(w, h);
    regenerate();
    m_needUpdate = true;
}

const QImage* TpQtBrushPreview::lastPicture() const { return m_lastPicture.get(); }

void TpQtBrushPreview::paintEvent(QPaintEvent*)
{
    if (m_isDrawBlocked || m_lsh < 0)
        return;
    const int scale = viewScale();
    if (m_oldViewScale == 0 || m_oldViewScale != scale) {
        // Nothing is drawn in this pass; the next tick paints and asks for display.
        rebuildAtScale(scale);
        return;
    }
    TpMemoryLayerStackView* viewer = memoryViewer(m_lsh);
    if (viewer == nullptr)
        return;
    int w = 0, h = 0;
    viewSizeInPixel(w, h);
    ilTile tile(0, 0, 0, w, h, 1);
    viewer->setUIOverlay(nullptr, 0, 0);
    {
        TpPreviewEngineGuard guard(TpPreviewCalls::sCalls(), false);
        PaintCore.DamageRegion(tile, m_lsh);
        viewer->PaintHandler(tile, true, false);
    }
    ilSPMemoryImg* screen = viewer->screen();
    if (screen == nullptr)
        return;
    // The engine's picture is bottom-up: flipped once, as it becomes a QImage.
    const QImage bottomUp(static_cast<const uchar*>(screen->getDataPtr()), screen->getWidth(), screen->getHeight(),
                          screen->getWidth() * 4, QImage::Format_RGBA8888_Premultiplied);
    // bottomUp only borrows the screen image's memory. The mirrored copy owns its pixels and stays
    // valid when a rebuild replaces that image.
    m_lastPicture = std::make_unique<QImage>(bottomUp.mirrored(false, true));
    // With the ratio set, a picture of 100 by 60 pixels at scale 2 covers the widget's 50 by 30
    // units.
    m_lastPicture->setDevicePixelRatio(scale);
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), *m_lastPicture);
    ++m_pictures;
}
