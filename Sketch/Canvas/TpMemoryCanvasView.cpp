#include "TpMemoryCanvasView.h"

#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpMemoryLayerStackView.h"
#include "TpZazevaDeroController.h"

#include "PaintManager.h"
#include "ViewerParms.h"
#include "awTimer.h"
#include "ilTileUnion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
aw::Reference<ilSPMemoryImg> whiteImage(int width, int height)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    const std::uint32_t white = 0xFFFFFFFFu;
    (void)image->fillTile3D(0, 0, 0, width, height, 1, &white);
    return image;
}
} // namespace

TpMemoryCanvasView::TpMemoryCanvasView(int width, int height, float viewScale)
    : m_width(width), m_height(height), m_viewScale(viewScale > 0.0f ? viewScale : 1.0f)
{
    TpHostCallbacks::sNoteViewSize(widthInPixel(), heightInPixel());
}

TpMemoryCanvasView::~TpMemoryCanvasView()
{
    if (m_timer)
        m_timer->stop();
}

int TpMemoryCanvasView::widthInPixel() const { return static_cast<int>(std::lround(m_width * m_viewScale)); }

int TpMemoryCanvasView::heightInPixel() const { return static_cast<int>(std::lround(m_height * m_viewScale)); }

bool TpMemoryCanvasView::createCanvas()
{
    const int w = widthInPixel(), h = heightInPixel();
    ViewerParms parms;
    // The viewer uploads canvas pixels (the composite), not the engine's rendering of the screen.
    parms.updateImage = false;
    parms.viewerImage = whiteImage(w, h);
    m_frameBuffer = whiteImage(w, h);
    m_frameWidth = w;
    m_frameHeight = h;
    parms.screenImage = m_frameBuffer;
    parms.view = static_cast<TpCanvasViewBase*>(this);
    m_handle = PaintCore.AddLayerStack(parms);
    if (m_handle < 0)
        return false;
    (void)PaintCore.AddLayer(nullptr, nullptr, false, false, false, PaintManager::kCurrentSlot, false, 0, 0, -2, true,
                             false, false);
    PaintCore.SetVirtualFrameBuffer(static_cast<unsigned*>(m_frameBuffer->getDataPtr()), w, h, PaintManager::kCurrentSlot);
    PaintCore.ClearCurrentLayer(PaintManager::kCurrentSlot);
    PaintCore.DamageRegion(ilTile(0, 0, 0, w, h, 1), PaintManager::kCurrentSlot);
    PaintCore.UpdateImagePlaneBits(true, true);
    PaintCore.ForceUpdate();
    PaintCore.SetBackgroundColor(PaintColor{1.0f, 1.0f, 1.0f, 1.0f}, PaintManager::kCurrentSlot, true);

    StrokeParameters stroke = *PaintCore.GetStrokeParameters();
    TpHostCallbacks::sOpeningStroke(stroke);
    PaintCore.SetStrokeParameters(stroke);
    BrushParameters brush = *PaintCore.GetBrushParameters();
    TpHostCallbacks::sOpeningBrush(brush);
    PaintCore.SetBrushParameters(brush, true);
    PaintCore.SetDisplayUpdate(PaintManager::kCurrentSlot, true, true);
    PaintCore.FlushUndoQueue();

    m_flush.armFirstPaint();
    return true;
}

void TpMemoryCanvasView::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
    TpHostCallbacks::sNoteViewSize(widthInPixel(), heightInPixel());
    m_flush.tick(); // a reshape lets the next paint show
    if (m_controller)
        m_controller->onResized(widthInPixel(), heightInPixel());
}

void TpMemoryCanvasView::startTimer()
{
    if (!m_timer) {
        m_timer = std::make_unique<awTimer>(kTickMilliseconds, this, true);
        m_timer->setCallback([](awTimer*, void* view) { static_cast<TpMemoryCanvasView*>(view)->tick(); });
    }
    m_timer->start();
}

bool TpMemoryCanvasView::isCurrentLayerStack() const
{
    return m_handle >= 0 && PaintCore.GetCurrentLayerStack() == m_handle;
}

TpMemoryLayerStackView* TpMemoryCanvasView::viewer() const
{
    return m_handle >= 0 ? dynamic_cast<TpMemoryLayerStackView*>(static_cast<TpLSVBase*>(PaintCore.GetViewer(m_handle)))
                         : nullptr;
}

void TpMemoryCanvasView::tick()
{
    if (TpCanvasFlushRule::isTickSkipped(m_controller && m_controller->isLayerStackBusy()))
        return;
    SID_Timer(TpEngineTimers::get_time());
    m_flush.tick();
    if (m_flush.hasPending())
        redrawTile(m_flush.pending());
    display();
}

void TpMemoryCanvasView::damageRegion(const ilTile& pixels, bool displayNow)
{
    m_needsDisplay = ilTileUnion(m_needsDisplay, ilTile(pixels.x, pixels.y, 0, pixels.nx, pixels.ny, 1));
    if (displayNow)
        display();
}

void TpMemoryCanvasView::display()
{
    if (m_needsDisplay.empty())
        return;
    ilTile area(m_needsDisplay, ilTile(0, 0, 0, widthInPixel(), heightInPixel(), 1));
    m_needsDisplay = ilTile(0, 0, 0, 0, 0, 1);
    // The engine's token tile (100, 100) may lie beyond a small view; it still asks for a paint,
    // which covers whatever the engine marked.
    if (area.empty())
        area = ilTile(0, 0, 0, 1, 1, 1);
    OurDrawPixels(area);
}

void TpMemoryCanvasView::redrawAll()
{
    if (isRedrawBlocked())
        return;
    int x = 0, y = 0, w = 0, h = 0;
    PaintCore.GetCanvasBounds(x, y, w, h, PaintManager::kCurrentSlot);
    PaintCore.DamageRegion(ilTile(x, y, 0, w, h, 1), PaintManager::kCurrentSlot);
    redrawAllNoDamage();
}

void TpMemoryCanvasView::redrawAllNoDamage() { damageRegion(ilTile(0, 0, 0, widthInPixel(), heightInPixel(), 1), true); }

bool TpMemoryCanvasView::blockRedraw(bool block)
{
    TpMemoryLayerStackView* v = viewer();
    if (!v)
        return false;
    const bool previous = v->IsRedrawBlocked();
    v->BlockRedraw(block);
    return previous;
}

bool TpMemoryCanvasView::isRedrawBlocked() const
{
    TpMemoryLayerStackView* v = viewer();
    return v && v->IsRedrawBlocked();
}

void TpMemoryCanvasView::OurDrawPixels(const ilTile& pixels)
{
    if ((m_controller && m_controller->isLayerStackBusy()) || !isCurrentLayerStack())
        return;
    TpMemoryLayerStackView* v = viewer();
    if (!v || pixels.nx <= 0 || pixels.ny <= 0)
        return;
    const int w = widthInPixel(), h = heightInPixel();
    const bool resized = w != m_frameWidth || h != m_frameHeight;
    if (resized) {
        m_frameBuffer = new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved);
        m_frameWidth = w;
        m_frameHeight = h;
        ViewerParms parms = v->parms();
        parms.screenImage = m_frameBuffer;
        PaintCore.SetViewerParms(parms, m_handle);
        PaintCore.SetVirtualFrameBuffer(static_cast<unsigned*>(m_frameBuffer->getDataPtr()), w, h, m_handle);
    }
    if (m_controller)
        m_controller->validateCanvasTextures();
    ilTile area = pixels;
    v->PaintHandler(area, false, false);
    (void)m_flush.afterPaint(pixels, v->IsRedrawBlocked(), resized); // in memory a flush shows nothing more
}
