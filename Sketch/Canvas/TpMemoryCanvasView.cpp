#include "TpMemoryCanvasView.h"

#include "TpEngineTimers.h"
#include "TpCanvasViewSupport.h"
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
    m_handle = TpCanvasViewSupport::createLayerStack(this, w, h, m_frameBuffer);
    if (m_handle < 0)
        return false;
    m_frameWidth = w;
    m_frameHeight = h;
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
    if (m_controller && m_controller->isLayerStackBusy())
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
    const ilTile area = TpCanvasViewSupport::displayArea(m_needsDisplay, widthInPixel(), heightInPixel());
    m_needsDisplay = ilTile(0, 0, 0, 0, 0, 1);
    OurDrawPixels(area);
}

void TpMemoryCanvasView::redrawAll()
{
    if (isRedrawBlocked())
        return;
    TpCanvasViewSupport::damageWholeCanvas();
    redrawAllNoDamage();
}

void TpMemoryCanvasView::redrawAllNoDamage() { damageRegion(ilTile(0, 0, 0, widthInPixel(), heightInPixel(), 1), true); }

bool TpMemoryCanvasView::blockRedraw(bool block) { return TpCanvasViewSupport::blockRedraw(viewer(), block); }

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
        m_frameBuffer = TpCanvasViewSupport::renewFrameBuffer(*v, m_handle, w, h);
        m_frameWidth = w;
        m_frameHeight = h;
    }
    if (m_controller)
        m_controller->validateCanvasTextures();
    ilTile area = pixels;
    v->PaintHandler(area, false, false);
    (void)m_flush.afterPaint(pixels, v->IsRedrawBlocked(), resized); // in memory a flush shows nothing more
}
