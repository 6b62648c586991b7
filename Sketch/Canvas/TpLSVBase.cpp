#include "TpLSVBase.h"

#include "TpCanvasViewBase.h"
#include "TpColor.h"
#include "TpEngineTimers.h"
#include "TpMemoryLayerStackView.h"
#include "TpPenTrace.h"
#include "TpZazevaDeroController.h"

#include "PaintManager.h"
#include "PntHostCallbacks.h"
#include "TpServiceLink.h"
#include "TpToolLink.h"
#include "ilSmartImage.h"
#include "ilTileUnion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <tuple>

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

// Opacities at which an overlay is drawn as it is, or not at all.
constexpr float kOpaqueOverlay = 0.996f;
constexpr float kInvisibleOverlay = 0.13333334f;

ilTile imageBounds(ilSPMemoryImg* image)
{
    return image ? ilTile(0, 0, 0, image->getWidth(), image->getHeight(), 1) : ilTile();
}

ilTile grownBy(const ilTile& tile, int pixels)
{
    return ilTile(tile.x - pixels, tile.y - pixels, tile.z, tile.nx + 2 * pixels, tile.ny + 2 * pixels, tile.nz);
}

// The coordinates overlay of the current canvas's viewer, for the menu.
class ViewerCoordsOverlay final : public TpServiceLink::CoordsOverlay {
public:
    bool available() override { return viewer() != nullptr; }
    bool isShown() override
    {
        TpLSVBase* v = viewer();
        return v && v->isCoordsOverlayShown();
    }
    void toggle() override
    {
        if (TpLSVBase* v = viewer())
            v->showCoordsOverlay(!v->isCoordsOverlayShown());
    }

private:
    static TpLSVBase* viewer()
    {
        TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
        return controller ? controller->getLayerStackViewer() : nullptr;
    }
};
ViewerCoordsOverlay s_coordsOverlayAnswer;

// Paints of any viewer under way: the engine's image-plane notices they cause are theirs.
int lsvPaintsUnderWay = 0;

// Every viewer alive, for the engine's image-plane notice, which names only the image.
std::vector<TpLSVBase*>& lsvLiveViewers()
{
    static std::vector<TpLSVBase*> s_viewers;
    return s_viewers;
}
} // namespace

TpViewAffine TpViewAffine::sFromTransform(const LayerStackTransform& t)
{
    // translate(centre) scale(s) rotate(angle) translate(-centre / s) translate(-offset / s).
    const double radians = static_cast<double>(t.rotation) * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(radians), sn = std::sin(radians);
    const double sx = t.scaleX, sy = t.scaleX;
    TpViewAffine m;
    m.a = sx * cs, m.b = sy * sn, m.c = -sx * sn, m.d = sy * cs;
    const double px = -(static_cast<double>(t.centerX) + t.offsetX), py = -(static_cast<double>(t.centerY) + t.offsetY);
    m.tx = t.centerX + (cs * px - sn * py);
    m.ty = t.centerY + (sn * px + cs * py);
    return m;
}

TpViewAffine TpViewAffine::translated(double x, double y) const
{
    TpViewAffine m = *this;
    m.tx += a * x + c * y;
    m.ty += b * x + d * y;
    return m;
}

void TpViewAffine::apply(double& x, double& y) const
{
    const double nx = a * x + c * y + tx;
    y = b * x + d * y + ty;
    x = nx;
}

bool TpViewAffine::inverse(TpViewAffine& out) const
{
    const double det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return false;
    out.a = d / det, out.b = -b / det, out.c = -c / det, out.d = a / det;
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

aw::Reference<ilSPMemoryImg> preprocessOpacity(ilSPMemoryImg* image, float opacity)
{
    if (!image)
        return nullptr;
    if (opacity > kOpaqueOverlay)
        return aw::Reference<ilSPMemoryImg>(image);
    if (opacity < kInvisibleOverlay)
        return nullptr;
    float alpha = static_cast<float>(static_cast<int>(opacity * 225.0f + 30.0f) & 255) / 255.0f;
    if (alpha < 0.0001f)
        alpha = 0.0f;
    if (alpha > 0.9999f)
        alpha = 1.0f;
    // Every premultiplied channel times alpha, rounded: a full channel keeps the whole alpha byte
    // (the blender's mask-in rule truncates 255 x 142 / 255 to 141).
    const std::uint32_t factor = static_cast<std::uint32_t>(static_cast<int>(alpha * 255.0f + 0.5f));
    aw::Reference<ilSPMemoryImg> copy(new ilSPMemoryImg(image));
    if (copy->getDataPtr() == nullptr || image->getNumChans() != 4)
        return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(copy->getDataPtr());
    const std::size_t count = static_cast<std::size_t>(copy->getWidth()) * copy->getHeight() * 4u;
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>((bytes[i] * factor + 127u) / 255u);
    return copy;
}

TpCanvasViewBase::~TpCanvasViewBase() = default;

std::uint16_t TpLSVBase::sm_antsPatterns[2] = {0xF0F0u, 0x0F0Fu};
int TpLSVBase::sm_scrollerWidth = 15;

TpLSVBase::TpLSVBase(int layerStackHandle, const ViewerParms& parms) : m_handle(layerStackHandle)
{
    lsvLiveViewers().push_back(this);
    setParms(parms);
    TpServiceLink::sInstallCoordsOverlay(&s_coordsOverlayAnswer);
}

TpLSVBase::~TpLSVBase()
{
    std::vector<TpLSVBase*>& live = lsvLiveViewers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (m_updateTimer != 0)
        PntHost::stopTimer(m_updateTimer);
    removeAllManipOverlays();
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

void TpLSVBase::sImagePlaneChanged(void* image)
{
    if (!image)
        return;
    for (TpLSVBase* viewer : lsvLiveViewers()) {
        // A paint uploads what it composites itself (a second viewer of the same image, as tests
        // make, keeps what it had).
        if (lsvPaintsUnderWay > 0 || viewer->GetCanvasImage() != image)
            continue;
        ilTile region = PaintCore.GetUpdateRegion(viewer->m_handle);
        if (region.nx <= 0 || region.ny <= 0 || region.nz <= 0) {
            // A live transform shown at the view's resolution composites nothing: its picture
            // is taken at the paint.
            if (PaintCore.HasViewPreview(viewer->m_handle))
                viewer->damage(ilTile(100, 100, 0, 1, 1, 1), false);
            continue;
        }
        // Composited while the redraw is blocked: a step of a change half done (a floating
        // selection resampled before its move is added), where later steps need not damage
        // again. Uploaded as it was composited, it would stay on the screen.
        if (viewer->m_redrawBlocked)
            viewer->m_heldDamage = ilTileUnion(viewer->m_heldDamage, region);
        int stackX = 0, stackY = 0;
        PaintCore.GetLayerStackOffset(stackX, stackY, viewer->m_handle);
        region.x += stackX;
        region.y += stackY;
        viewer->m_unshown = ilTileUnion(viewer->m_unshown, region);
        viewer->damage(ilTile(100, 100, 0, 1, 1, 1), false);
    }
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

bool TpLSVBase::hasCanvasChangesToShow() const
{
    if (m_unshown.nx > 0 && m_unshown.ny > 0)
        return true;
    // The engine asks for the same region at each stroke point: asking does not change it.
    const ilTile region = PaintCore.GetUpdateRegion(m_handle);
    return region.nx > 0 && region.ny > 0 && region.nz > 0;
}

// A held pen's stroke timer keeps firing whether or not dabs were laid since the last paint. A
// paint with nothing new redrew and composed the whole window for nothing, and on a software GL
// driver that frame kept the main thread from the next pen sample for tens of milliseconds.
void TpLSVBase::LSVTimerTriggerFunc(void* viewer)
{
    auto* v = static_cast<TpLSVBase*>(viewer);
    if (v->hasCanvasChangesToShow())
        v->ForceUpdate();
}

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

void TpLSVBase::notifyEngineOfViewerImage(bool remakeComposites)
{
    PaintCore.SetViewerParms(m_parms, m_handle);
    PaintCore.NotifyImagePlaneResize(m_handle, remakeComposites);
}

void TpLSVBase::CacheCanvasImage()
{
    ilSPMemoryImg* image = m_parms.viewerImage.get();
    if (!image)
        return;
    m_parked = new ilSmartImage(image, 0, 0, 0, -1);
    m_parms.viewerImage = frameBufferOf(1, 1);
    // The composites were made for the whole canvas just before (the controller's cache), and
    // nothing is shown while the image is parked: made again for the stand-in they would cost a
    // draw of every layer for nothing.
    notifyEngineOfViewerImage(false);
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

TpLSVBase::Factory TpLSVBase::sInstalledFactory() { return s_viewerFactory; }

TpLSVBase* TpLSVBase::sMakeMemoryViewer(int layerStackHandle, const ViewerParms& parms)
{
    return makeMemoryViewer(layerStackHandle, parms);
}

TpLSVBase* TpLSVBase::sCreate(int layerStackHandle, const ViewerParms& parms)
{
    return s_viewerFactory(layerStackHandle, parms);
}

// --- Overlays

ilTile TpLSVBase::OverlayInfo::bounds() const
{
    if (overrideBounds.nx > 0 && overrideBounds.ny > 0)
        return overrideBounds;
    if (!image)
        return ilTile();
    return ilTile(x, y, 0, image->getWidth(), image->getHeight(), 1);
}

TpLSVBase::OverlayInfo* TpLSVBase::findOverlay(unsigned id) const
{
    if (id == 0)
        return nullptr;
    for (const auto& o : m_overlays)
        if (o->id == id)
            return o.get();
    return nullptr;
}

TpLSVBase::OverlayInfo* TpLSVBase::findOverlay(ilSPMemoryImg* image) const
{
    if (!image)
        return nullptr;
    for (const auto& o : m_overlays)
        if (o->image.get() == image)
            return o.get();
    return nullptr;
}

void TpLSVBase::sortOverlays()
{
    std::stable_sort(m_overlays.begin(), m_overlays.end(),
                     [](const auto& l, const auto& r) { return l->z < r->z; });
}

unsigned TpLSVBase::addManipOverlay(ilSPMemoryImg* image, int x, int y, bool redrawNow, float opacity,
                                    bool invalidate)
{
    if (!image)
        return 0;
    auto overlay = std::make_unique<OverlayInfo>();
    overlay->image = image;
    overlay->x = x, overlay->y = y;
    overlay->opacity = opacity;
    overlay->z = m_overlays.empty() ? INT32_MIN : m_overlays.back()->z + (m_overlays.back()->z < INT32_MAX ? 1 : 0);
    // A counter, not the record's address: ids are never 0 and never come back.
    overlay->id = m_nextOverlayId++;
    if (m_nextOverlayId == 0)
        m_nextOverlayId = 1;
    OverlayInfo* added = overlay.get();
    m_overlays.push_back(std::move(overlay));
    sortOverlays();
    if (invalidate)
        invalidateTile(added->bounds(), redrawNow);
    return added->id;
}

bool TpLSVBase::removeOverlay(OverlayInfo* overlay, bool redrawNow, bool invalidate)
{
    if (!overlay)
        return false;
    const ilTile bounds = overlay->bounds();
    m_overlays.erase(std::find_if(m_overlays.begin(), m_overlays.end(),
                                  [overlay](const auto& o) { return o.get() == overlay; }));
    if (invalidate)
        invalidateTile(bounds, redrawNow);
    return true;
}

bool TpLSVBase::removeManipOverlay(unsigned& id, bool redrawNow, bool invalidate)
{
    if (!removeOverlay(findOverlay(id), redrawNow, invalidate))
        return false;
    id = 0;
    return true;
}

bool TpLSVBase::removeManipOverlay(ilSPMemoryImg* image, bool redrawNow, bool invalidate)
{
    return removeOverlay(findOverlay(image), redrawNow, invalidate);
}

void TpLSVBase::removeAllManipOverlays() { m_overlays.clear(); }

bool TpLSVBase::moveOverlay(OverlayInfo* overlay, int x, int y, bool force, bool enclose)
{
    if (!overlay || (!force && overlay->x == x && overlay->y == y))
        return false;
    const ilTile before = overlay->bounds();
    overlay->x = x, overlay->y = y;
    ilTile area = grownBy(ilTileUnion(before, overlay->bounds()), 2);
    if (enclose)
        if (const LayerStackTransform* t = PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot))
            if (t->rotation != 0.0f)
                getEnclosingTile(area, *t, false);
    invalidateTile(area, force);
    return true;
}

bool TpLSVBase::setManipOverlayOffset(unsigned id, int x, int y, bool force)
{
    return moveOverlay(findOverlay(id), x, y, force, true);
}

bool TpLSVBase::setManipOverlayOffset(ilSPMemoryImg* image, int x, int y, bool force)
{
    return moveOverlay(findOverlay(image), x, y, force, false);
}

bool TpLSVBase::setOverlayOpacity(OverlayInfo* overlay, float opacity, bool force)
{
    if (!overlay || (!force && overlay->opacity == opacity))
        return false;
    overlay->opacity = opacity;
    overlay->opacityImage = preprocessOpacity(overlay->image.get(), opacity);
    invalidateTile(overlay->bounds(), force);
    return true;
}

bool TpLSVBase::setManipOverlayOpacity(unsigned id, float opacity, bool force)
{
    return setOverlayOpacity(findOverlay(id), opacity, force);
}

bool TpLSVBase::setManipOverlayOpacity(ilSPMemoryImg* image, float opacity, bool force)
{
    return setOverlayOpacity(findOverlay(image), opacity, force);
}

bool TpLSVBase::setManipOverlayZPosition(unsigned id, int z, bool redrawNow)
{
    OverlayInfo* overlay = findOverlay(id);
    if (!overlay || overlay->z == z)
        return false;
    overlay->z = z;
    sortOverlays();
    invalidateTile(overlay->bounds(), redrawNow);
    return true;
}

bool TpLSVBase::setManipOverlayOverrideBounds(unsigned id, const ilTile& bounds, bool redrawNow)
{
    OverlayInfo* overlay = findOverlay(id);
    if (!overlay)
        return false;
    const ilTile before = overlay->bounds();
    overlay->overrideBounds = bounds;
    invalidateTile(ilTileUnion(before, overlay->bounds()), redrawNow);
    return true;
}

bool TpLSVBase::swapOverlayImage(OverlayInfo* overlay, ilSPMemoryImg* newImage, bool redrawNow)
{
    if (!overlay || !newImage)
        return false;
    const ilTile before = overlay->bounds();
    overlay->image = newImage;
    overlay->opacityImage = nullptr;
    invalidateTile(ilTileUnion(before, overlay->bounds()), redrawNow);
    return true;
}

bool TpLSVBase::swapManipOverlayImages(unsigned id, ilSPMemoryImg* newImage, bool redrawNow)
{
    return swapOverlayImage(findOverlay(id), newImage, redrawNow);
}

bool TpLSVBase::swapManipOverlayImages(ilSPMemoryImg* oldImage, ilSPMemoryImg* newImage, bool redrawNow)
{
    return swapOverlayImage(findOverlay(oldImage), newImage, redrawNow);
}

bool TpLSVBase::getManipOverlay(int index, ilSPMemoryImg*& image, int& x, int& y, ilTile& bounds, float& opacity,
                                int& z) const
{
    if (index < 0 || index >= static_cast<int>(m_overlays.size()))
        return false;
    const OverlayInfo& o = *m_overlays[static_cast<std::size_t>(index)];
    image = o.opacityImage ? o.opacityImage.get() : o.image.get();
    opacity = o.opacityImage ? 1.0f : o.opacity;
    x = o.x, y = o.y;
    bounds = o.bounds();
    z = o.z;
    return true;
}

bool TpLSVBase::getManipOverlayInformation(unsigned id, ilSPMemoryImg** image, int& x, int& y, ilTile& bounds,
                                           float& opacity, int& z) const
{
    const OverlayInfo* o = findOverlay(id);
    if (!o)
        return false;
    if (image)
        *image = o->image.get();
    x = o->x, y = o->y;
    bounds = o->bounds();
    opacity = o->opacity;
    z = o->z;
    return true;
}

bool TpLSVBase::getManipOverlayInformation(ilSPMemoryImg* image, int& x, int& y, ilTile& bounds, float& opacity,
                                           int& z) const
{
    const OverlayInfo* o = findOverlay(image);
    return o && getManipOverlayInformation(o->id, nullptr, x, y, bounds, opacity, z);
}

bool TpLSVBase::isAManipOverlay(ilSPMemoryImg* image) const { return findOverlay(image) != nullptr; }

void TpLSVBase::getEnclosingTile(ilTile& tile, const LayerStackTransform& transform, bool inverse)
{
    const int cx = static_cast<int>(transform.centerX), cy = static_cast<int>(transform.centerY);
    const double x = tile.x - cx, y = tile.y - cy;
    const double angle = (inverse ? 1.0 : -1.0) * transform.rotation * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double xs[4] = {x, x + tile.nx, x, x + tile.nx};
    const double ys[4] = {y, y, y + tile.ny, y + tile.ny};
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (int i = 0; i < 4; ++i) {
        const double rx = xs[i] * cs - ys[i] * sn, ry = xs[i] * sn + ys[i] * cs;
        minX = std::min(minX, rx), maxX = std::max(maxX, rx);
        minY = std::min(minY, ry), maxY = std::max(maxY, ry);
    }
    tile.nx = static_cast<int>(maxX - minX + 1.0);
    tile.ny = static_cast<int>(maxY - minY + 1.0);
    // Floored: truncating a negative minimum toward zero would lose that side's row or column.
    // The sine and cosine of right angles are not exact: a whole minimum must not drop a pixel.
    constexpr double kSlack = 1e-9;
    tile.x = static_cast<int>(std::floor(minX + kSlack)) + cx;
    tile.y = static_cast<int>(std::floor(minY + kSlack)) + cy;
}

void TpLSVBase::showCoordsOverlay(bool show)
{
    if (show == m_showCoords)
        return;
    m_showCoords = show;
    invalidateTile(viewerScreenBounds(), true);
}

void TpLSVBase::updateFPSImg(bool show, unsigned framesPerSecond, const ilTile& screen)
{
    if (!show) {
        if (m_fpsImage) {
            removeManipOverlay(m_fpsImage.get(), false, false);
            m_fpsImage = nullptr;
        }
        return;
    }
    if (m_fpsImage && framesPerSecond == m_lastFps)
        return;
    m_lastFps = framesPerSecond;
    awString::IString text;
    (void)text.format(L"FPS: %u", framesPerSecond);
    if (m_fpsImage) {
        removeManipOverlay(m_fpsImage.get(), false, false);
    } else {
        // Sized for two digits.
        m_fpsImage = TpDrawImage::updateTextOverlayImage(nullptr, awString::IString(L"FPS: 99"), 1.0f);
        if (!m_fpsImage)
            return;
    }
    (void)TpDrawImage::updateTextOverlayImage(m_fpsImage.get(), text, 1.0f);
    addManipOverlay(m_fpsImage.get(), screen.nx - m_fpsImage->getWidth(), screen.ny - m_fpsImage->getHeight(), false,
                    1.0f, false);
}

// --- Paint

void TpLSVBase::PaintHandler(ilTile&, bool drawUpdateImageOnly, bool)
{
    ++m_paints;
    const bool blocked = m_redrawBlocked;
    ++lsvPaintsUnderWay;
    PaintCore.BeginScreenUpdate(m_handle);
    const ilTile screen = viewerScreenBounds();
    int stackX = 0, stackY = 0;
    PaintCore.GetLayerStackOffset(stackX, stackY, m_handle);

    beginFrame(screen);
    // A live transform on a zoomed-out view comes as a picture at the view's resolution; the
    // canvas textures keep what they had until a composite is uploaded again.
    SceneParts scene;
    scene.screen = screen;
    scene.blocked = blocked;
    scene.updateImageOnly = drawUpdateImageOnly;
    if (!blocked && !drawUpdateImageOnly)
        scene.preview = PaintCore.GetViewPreviewImage(m_handle, screen.nx, screen.ny);
    ilTile uploaded;
    if (!blocked && !scene.preview) {
        // What the block held is composited now, from the drawing as it is.
        if (m_heldDamage.nx > 0 && m_heldDamage.ny > 0)
            PaintCore.DamageRegion(m_heldDamage, m_handle);
        m_heldDamage = ilTile();
        ilTile region = PaintCore.GetUpdateRegion(m_handle);
        region.x += stackX;
        region.y += stackY;
        if (region.nx <= 0 || region.ny <= 0 || region.nz <= 0)
            region = m_unshown;
        else if (m_unshown.nx > 0 && m_unshown.ny > 0)
            region = ilTileUnion(region, m_unshown);
        m_unshown = ilTile();
        if (region.nx > 0 && region.ny > 0 && region.nz > 0) {
            if (ilSPMemoryImg* update = PaintCore.GetUpdateImage(m_handle, m_parms.updateImage)) {
                TpPenTrace::mark("composited");
                const ilTile upload(ilTile(region.x, region.y, 0, region.nx, region.ny, 1), imageBounds(update));
                if (!upload.empty()) {
                    uploadCanvas(upload, update);
                    uploaded = upload;
                    ++m_uploads;
                }
                TpPenTrace::mark("uploaded");
            }
        }
    }
    if (!blocked)
        if (const LayerStackTransform* t = PaintCore.GetLayerStackTransform(m_handle))
            m_viewTransform = *t;
    const TpViewAffine view = TpViewAffine::sFromTransform(m_viewTransform);

    const PaintColor* ground = PaintCore.GetBackgroundColor(m_handle);
    // Packed as the engine packs colours: only transparent black shows the checks.
    scene.checks = ground && TpColor::GetPacked(*ground) == 0u;
    if (auto* crop = TpToolLink::sTool<TpSelectRole>(eToolCrop); crop && crop->isCropRegionSelected()) {
        scene.crop = crop->getRegion();
        scene.crop.x += stackX;
        scene.crop.y += stackY;
        scene.cropped = true;
    }
    scene.selectionAnts = collectSelectionOutline();
    scene.shapeAnts = collectShapeOutline(scene.shapeClosed);

    // A paint in parts draws again only what can differ from the last paint: the uploaded canvas
    // where the view shows it and every overlay. Anything else changed (the view's size or
    // transform, the checks, a preview, ants, a crop) and the whole view is drawn.
    std::vector<DrawnOverlay> drawnNow = drawnOverlays(screen);
    const std::vector<ilTile> overlays = changedOverlayAreas(drawnNow);
    const FrameLook look{true, screen, view, scene.checks};
    const bool whole = scene.preview || blocked || drawUpdateImageOnly || scene.cropped || scene.selectionAnts ||
                       scene.shapeAnts;
    std::vector<ilTile> parts;
    if (m_partialPaintAllowed && !whole && m_lastLook.sameAs(look) && partialAreas(screen, view, uploaded, overlays, parts)) {
        ++m_partialPaints;
        TpPenTrace::mark("paint in parts");
        for (const ilTile& part : parts) {
            clipTo(&part);
            drawScene(part, view, scene);
        }
        clipTo(nullptr);
    } else {
        drawScene(screen, view, scene);
    }
    endFrame();
    // After a preview, a blocked paint, ants or a crop mask, the next paint draws everything again.
    m_lastLook = look;
    m_lastLook.valid = !whole;
    m_lastOverlays = std::move(drawnNow);

    // The engine forgets its update region at the end of every paint; a blocked paint composited
    // none of it.
    if (blocked)
        m_heldDamage = ilTileUnion(m_heldDamage, PaintCore.GetUpdateRegion(m_handle));
    PaintCore.EndScreenUpdate(m_handle);
    m_parms.fullRedraw = false;
    --lsvPaintsUnderWay;
}

void TpLSVBase::drawScene(const ilTile& clip, const TpViewAffine& view, const SceneParts& scene)
{
    clearView();
    ilTile drawn;
    if (scene.preview) {
        loadTransform(TpViewAffine());
        drawPixels(0, 0, scene.screen.nx, scene.screen.ny, scene.preview, 0, 0, true);
        loadTransform(view);
        drawn = canvasTextureBounds();
    } else if (scene.updateImageOnly) {
        loadTransform(view);
        ilSPMemoryImg* update = scene.blocked ? nullptr : PaintCore.GetUpdateImage(m_handle, m_parms.updateImage);
        drawn = imageBounds(update);
        if (!drawn.empty())
            drawPixels(drawn.x, drawn.y, drawn.nx, drawn.ny, update, drawn.x, drawn.y, false);
        else
            drawn = canvasTextureBounds();
    } else {
        loadTransform(view);
        drawn = canvasTextureBounds();
        drawCanvasTiles(drawn, scene.checks);
    }

    if (scene.cropped)
        drawCropMask(scene.crop, drawn);

    // The outline comes in screen pixels: drawn without the canvas transform.
    loadTransform(TpViewAffine());
    if (scene.selectionAnts)
        drawAnts(m_outlinePoints.data(), static_cast<int>(m_outlinePoints.size() / 2), true);
    if (scene.shapeAnts)
        drawAnts(m_shapePoints.data(), static_cast<int>(m_shapePoints.size() / 2), scene.shapeClosed);

    paintManipOverlays(clip, false);
    drawScreenImage(m_puck.get(), m_puckX, m_puckY, clip);
    drawScreenImage(m_uiOverlay.get(), m_overlayX, m_overlayY, clip);
    drawScreenImage(m_puckOutline.get(), m_puckX, m_puckY, clip);
}

std::vector<TpLSVBase::DrawnOverlay> TpLSVBase::drawnOverlays(const ilTile& screen) const
{
    std::vector<DrawnOverlay> drawn;
    auto add = [&](int kind, unsigned id, ilSPMemoryImg* image, int x, int y, const ilTile& bounds, float opacity,
                   int z) {
        DrawnOverlay d;
        d.kind = kind, d.id = id, d.image = image, d.x = x, d.y = y, d.z = z, d.opacity = opacity, d.bounds = bounds;
        d.width = image ? image->getWidth() : 0;
        d.height = image ? image->getHeight() : 0;
        for (const ilTile& area : {bounds, ilTile(x, y, 0, d.width, d.height, 1)}) {
            const ilTile shown(area, screen);
            if (!shown.empty())
                d.areas.push_back(shown);
        }
        if (!d.areas.empty())
            drawn.push_back(std::move(d));
    };
    // As paintManipOverlays draws them: the faded copy made when the opacity was set, if any.
    for (const auto& o : m_overlays) {
        if (o->opacityImage)
            add(0, o->id, o->opacityImage.get(), o->x, o->y, o->bounds(), 1.0f, o->z);
        else
            add(0, o->id, o->image.get(), o->x, o->y, o->bounds(), o->opacity, o->z);
    }
    int kind = 1;
    for (const auto& [image, x, y] : {std::tuple{m_puck.get(), m_puckX, m_puckY},
                                      std::tuple{m_uiOverlay.get(), m_overlayX, m_overlayY},
                                      std::tuple{m_puckOutline.get(), m_puckX, m_puckY}}) {
        if (image)
            add(kind, 0, image, x, y, ilTile(x, y, 0, image->getWidth(), image->getHeight(), 1), 1.0f, 0);
        ++kind;
    }
    return drawn;
}

namespace {
// The bytes of a picture that can be kept and compared: 8-bit interleaved, held in memory.
const std::uint8_t* overlayBytes(const ilSPMemoryImg* image, long mostPixels, std::size_t& count)
{
    auto* img = const_cast<ilSPMemoryImg*>(image);
    if (!img || img->getDataType() != ilUChar || img->getNumChans() != 4)
        return nullptr;
    const long pixels = static_cast<long>(img->getWidth()) * img->getHeight();
    if (pixels <= 0 || pixels > mostPixels)
        return nullptr;
    count = static_cast<std::size_t>(pixels) * 4u;
    return static_cast<const std::uint8_t*>(img->getDataPtr());
}
} // namespace

std::vector<ilTile> TpLSVBase::changedOverlayAreas(std::vector<DrawnOverlay>& now)
{
    std::vector<ilTile> areas;
    std::vector<bool> matched(m_lastOverlays.size(), false);
    for (DrawnOverlay& d : now) {
        std::size_t count = 0;
        const std::uint8_t* bytes = overlayBytes(d.image, kMostKeptOverlayPixels, count);
        DrawnOverlay* last = nullptr;
        for (std::size_t i = 0; i < m_lastOverlays.size() && !last; ++i)
            if (!matched[i] && m_lastOverlays[i].kind == d.kind && m_lastOverlays[i].id == d.id) {
                matched[i] = true;
                last = &m_lastOverlays[i];
            }
        // Unchanged: drawn from the same picture with the same pixels, at the same place, bounds,
        // opacity and z. A picture too large to keep counts as changed every paint.
        const bool same = last && bytes && last->kept && last->image == d.image && last->x == d.x &&
                          last->y == d.y && last->width == d.width && last->height == d.height &&
                          last->z == d.z && last->opacity == d.opacity && last->bounds.x == d.bounds.x &&
                          last->bounds.y == d.bounds.y && last->bounds.nx == d.bounds.nx &&
                          last->bounds.ny == d.bounds.ny && last->areas.size() == d.areas.size() &&
                          last->pixels.size() == count && std::memcmp(last->pixels.data(), bytes, count) == 0;
        d.kept = bytes != nullptr;
        if (same) {
            d.pixels = std::move(last->pixels);
            continue;
        }
        if (bytes)
            d.pixels.assign(bytes, bytes + count);
        areas.insert(areas.end(), d.areas.begin(), d.areas.end());
        if (last)
            areas.insert(areas.end(), last->areas.begin(), last->areas.end());
    }
    for (std::size_t i = 0; i < m_lastOverlays.size(); ++i)
        if (!matched[i])
            areas.insert(areas.end(), m_lastOverlays[i].areas.begin(), m_lastOverlays[i].areas.end());
    return areas;
}

bool TpLSVBase::partialAreas(const ilTile& screen, const TpViewAffine& view, const ilTile& uploaded,
                             const std::vector<ilTile>& overlays, std::vector<ilTile>& parts) const
{
    parts.clear();
    if (!uploaded.empty()) {
        // The uploaded canvas rectangle where the view puts it, 2 pixels more each side for what
        // filtering and rounding reach.
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        const int xs[2] = {uploaded.x, uploaded.x + uploaded.nx}, ys[2] = {uploaded.y, uploaded.y + uploaded.ny};
        for (int cx : xs)
            for (int cy : ys) {
                double x = cx, y = cy;
                view.apply(x, y);
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        // A view far out of range is drawn whole rather than converted past int.
        if (!(minX > -1e7 && maxX < 1e7 && minY > -1e7 && maxY < 1e7))
            return false;
        const int x0 = static_cast<int>(std::floor(minX)) - 2, y0 = static_cast<int>(std::floor(minY)) - 2;
        const int x1 = static_cast<int>(std::ceil(maxX)) + 2, y1 = static_cast<int>(std::ceil(maxY)) + 2;
        const ilTile shown(ilTile(x0, y0, 0, x1 - x0, y1 - y0, 1), screen);
        if (!shown.empty())
            parts.push_back(shown);
    }
    // The overlays that changed, where they stand and where they stood.
    parts.insert(parts.end(), overlays.begin(), overlays.end());
    // Parts that overlap or touch become one, so that no pixel is drawn twice.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < parts.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < parts.size() && !merged; ++j) {
                if (ilTile(grownBy(parts[i], 1), parts[j]).empty())
                    continue;
                parts[i] = ilTileUnion(parts[i], parts[j]);
                parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
    }
    long area = 0;
    for (const ilTile& part : parts)
        area += static_cast<long>(part.nx) * part.ny;
    // Each part draws the scene once more: past a few parts, or half the view, one whole paint
    // costs less.
    return parts.size() <= kMostPaintParts && area * 2 < static_cast<long>(screen.nx) * screen.ny;
}

bool TpLSVBase::collectSelectionOutline()
{
    // The tool gives screen points with y counted down from the view's top (the controller's
    // height); the drawing counts y up from the bottom.
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    const float height = controller ? static_cast<float>(controller->height()) : static_cast<float>(viewerScreenBounds().ny);
    for (int id : {eToolRectSelect, eToolLassoSelect, eToolCrop}) {
        auto* tool = TpToolLink::sTool<TpSelectRole>(id);
        m_outlinePoints.clear();
        if (!tool || !tool->getSelectPts(m_outlinePoints))
            continue;
        for (std::size_t i = 1; i < m_outlinePoints.size(); i += 2)
            m_outlinePoints[i] = height - m_outlinePoints[i];
        return true;
    }
    return false;
}

bool TpLSVBase::collectShapeOutline(bool& closed)
{
    closed = false;
    TpToolLink* tools = TpToolLink::sInstalled();
    // The lagoon, up in its corner, hides no outline: a shape shows while it is drawn.
    if (!tools || !tools->lineShapeToolIsExecuting() || tools->isMomentaryToolActive(eToolBrushResize))
        return false;
    if (PaintCore.isTextLayer(PaintManager::kCurrentSlot, PaintManager::kCurrentSlot))
        return false;
    for (int id : {eToolLine, eToolRectangle, eToolOval, eToolPolyline}) {
        auto* shape = TpToolLink::sTool<TpShapeToolRole>(id);
        if (!shape || !shape->isOn())
            continue;
        m_shapePoints.clear();
        return shape->getOutline(m_shapePoints, closed) && m_shapePoints.size() >= 2;
    }
    return false;
}

void TpLSVBase::drawScreenImage(ilSPMemoryImg* image, int x, int y, const ilTile& screen)
{
    if (!image)
        return;
    const ilTile clip(ilTile(x, y, 0, image->getWidth(), image->getHeight(), 1), screen);
    if (!clip.empty())
        drawPixels(clip.x, clip.y, clip.nx, clip.ny, image, clip.x - x, clip.y - y, true);
}

void TpLSVBase::paintManipOverlays(const ilTile& screen, bool above)
{
    for (int i = 0;; ++i) {
        ilSPMemoryImg* image = nullptr;
        int x = 0, y = 0, z = 0;
        ilTile bounds;
        float opacity = 1.0f;
        if (!getManipOverlay(i, image, x, y, bounds, opacity, z))
            return;
        if ((z < 0) == above || !image)
            continue;
        // Override bounds may reach past the image: only its own pixels are drawn.
        const ilTile clip(ilTile(bounds, ilTile(x, y, 0, image->getWidth(), image->getHeight(), 1)), screen);
        if (clip.empty() || opacity < kInvisibleOverlay)
            continue;
        if (opacity > kOpaqueOverlay) {
            drawPixels(clip.x, clip.y, clip.nx, clip.ny, image, clip.x - x, clip.y - y, true);
            continue;
        }
        aw::Reference<ilSPMemoryImg> faded = preprocessOpacity(image, opacity);
        drawPixels(clip.x, clip.y, clip.nx, clip.ny, faded.get(), clip.x - x, clip.y - y, true);
    }
}
