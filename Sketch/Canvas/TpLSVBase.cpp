#include "TpLSVBase.h"

#include "TpCanvasViewBase.h"
#include "TpEngineTimers.h"
#include "TpMemoryLayerStackView.h"

#include "PaintManager.h"
#include "PntHostCallbacks.h"
#include "ilSmartImage.h"

namespace {
// The size the engine assumes for a viewer image it cannot see.
constexpr int kViewerImageSideWithoutImage = 2048;

TpLSVBase* makeMemoryViewer(int handle, const ViewerParms& parms) { return new TpMemoryLayerStackView(handle, parms); }

TpLSVBase::Factory s_viewerFactory = &makeMemoryViewer;

aw::Reference<ilSPMemoryImg> frameBufferOf(int width, int height)
{
    // Zero-filled at construction.
    return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
}
} // namespace

TpCanvasViewBase::~TpCanvasViewBase() = default;

std::uint16_t TpLSVBase::sm_antsPatterns[2] = {0xF0F0u, 0x0F0Fu};
int TpLSVBase::sm_scrollerWidth = 15;

TpLSVBase::TpLSVBase(int layerStackHandle, const ViewerParms& parms) : m_handle(layerStackHandle)
{
    setParms(parms);
}

TpLSVBase::~TpLSVBase()
{
    if (m_updateTimer != 0)
        PntHost::stopTimer(m_updateTimer);
}

void TpLSVBase::unref()
{
    if (--m_refCount <= 0)
        delete this;
}

void TpLSVBase::setParms(const ViewerParms& parms)
{
    // References are taken before the old ones go: setting the same images again is safe.
    ViewerParms next = parms;
    if (!next.viewerImage)
        next.viewerImage = frameBufferOf(kViewerImageSideWithoutImage, kViewerImageSideWithoutImage);
    m_parms = std::move(next);
}

TpCanvasViewBase* TpLSVBase::view() const { return static_cast<TpCanvasViewBase*>(m_parms.view); }

void TpLSVBase::damage(const ilTile& tile, bool displayNow)
{
    if (TpCanvasViewBase* v = view())
        v->damageRegion(tile, displayNow);
}

void TpLSVBase::ForceUpdate() { damage(ilTile(100, 100, 0, 1, 1, 1), !m_redrawBlocked); }

void TpLSVBase::BeginTimerBasedUpdate(int milliseconds)
{
    if (m_updateTimer != 0)
        EndTimerBasedUpdate();
    m_updateTimer = PntHost::startTimer(milliseconds, &TpLSVBase::LSVTimerTriggerFunc, this);
}

void TpLSVBase::EndTimerBasedUpdate()
{
    if (m_updateTimer != 0)
        PntHost::stopTimer(m_updateTimer);
    m_updateTimer = 0;
}

bool TpLSVBase::TimeToUpdate()
{
    SID_Timer(TpEngineTimers::get_time());
    return true;
}

void TpLSVBase::LSVTimerTriggerFunc(void* viewer) { static_cast<TpLSVBase*>(viewer)->ForceUpdate(); }

void TpLSVBase::setUIOverlay(ilSPMemoryImg* image, int x, int y)
{
    const ilTile old = m_uiOverlay ? uiOverlayBounds() : ilTile();
    m_overlayX = x;
    m_overlayY = y;
    m_uiOverlay = image;
    if (image) {
        damage(old, false);
        damage(uiOverlayBounds(), false);
    }
}

ilTile TpLSVBase::uiOverlayBounds() const
{
    return ilTile(m_overlayX, m_overlayY, 0, uiOverlayImgWidth(), uiOverlayImgHeight(), 1);
}

int TpLSVBase::uiOverlayImgWidth() const { return m_uiOverlay ? m_uiOverlay->getWidth() : 0; }

int TpLSVBase::uiOverlayImgHeight() const { return m_uiOverlay ? m_uiOverlay->getHeight() : 0; }

ilTile TpLSVBase::viewerScreenBounds() const
{
    ilSPMemoryImg* screen = m_parms.screenImage.get();
    return screen ? ilTile(0, 0, 0, screen->getWidth(), screen->getHeight(), 1) : ilTile();
}

void TpLSVBase::ForceRedrawSelection(const ilTile& tile)
{
    ilTile area(0, 0, 0, 1, 1, 1);
    if (m_uiOverlay) {
        const ilTile meet(tile, uiOverlayBounds());
        if (!meet.empty())
            area = meet;
    }
    damage(area, !m_redrawBlocked);
}

void TpLSVBase::invalidateTile(const ilTile& tile, bool redraw)
{
    if (redraw)
        damage(tile, !m_redrawBlocked);
}

void TpLSVBase::marchAntsTrigger()
{
    for (std::uint16_t& p : sm_antsPatterns)
        p = static_cast<std::uint16_t>((p << 1) | (p >> 15));
}

void TpLSVBase::setResizeIndicatorVisible(bool visible)
{
    if (visible == m_resizeIndicator)
        return;
    m_resizeIndicator = visible;
    if (!m_parms.screenImage)
        return;
    const ilTile screen = viewerScreenBounds();
    const int side = sm_scrollerWidth - 1;
    damage(ilTile(screen.x + screen.nx - sm_scrollerWidth, screen.y + 1, 0, side, side, 1), false);
}

void TpLSVBase::notifyEngineOfViewerImage()
{
    PaintCore.SetViewerParms(m_parms, m_handle);
    PaintCore.NotifyImagePlaneResize(m_handle);
}

void TpLSVBase::CacheCanvasImage()
{
    ilSPMemoryImg* image = m_parms.viewerImage.get();
    if (!image)
        return;
    m_parked = new ilSmartImage(image, 0, 0, 0, -1);
    m_parms.viewerImage = frameBufferOf(1, 1);
    notifyEngineOfViewerImage();
}

void TpLSVBase::ShrinkCanvasImage()
{
    if (!m_parms.viewerImage)
        return;
    m_parms.viewerImage = frameBufferOf(1, 1);
    m_parked = nullptr;
    notifyEngineOfViewerImage();
}

void TpLSVBase::RestoreCanvasImage()
{
    if (!m_parms.viewerImage || !m_parked)
        return;
    const int width = m_parked->getWidth();
    const int height = m_parked->getHeight();
    aw::Reference<ilSPMemoryImg> restored = frameBufferOf(width, height);
    (void)restored->copyTile3D(0, 0, 0, width, height, 1, m_parked.get(), 0, 0, 0);
    m_parms.viewerImage = restored;
    m_parked = nullptr;
    notifyEngineOfViewerImage();
}

void TpLSVBase::sInstallFactory(Factory factory) { s_viewerFactory = factory ? factory : &makeMemoryViewer; }

TpLSVBase* TpLSVBase::sCreate(int layerStackHandle, const ViewerParms& parms)
{
    return s_viewerFactory(layerStackHandle, parms);
}
