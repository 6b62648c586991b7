/*
 * Keeps a handle's canvas overlay in step with its state, centre and angle, and turns pen events
 * into window pixels for hit tests and drags. loadImages comes first, since it fills the pictures
 * and the size the rest relies on; addOverlay then stores the id that later overlay calls use,
 * with 0 meaning no overlay. position is the handle's centre while the overlay calls take a
 * corner, and the offset methods convert between them. setRotation fills a second set of pictures,
 * which imageFor prefers to the plain ones. The viewer is looked up again at each use, and the
 * overlay work is skipped when there is none.
 */
#include "TpManipulatorCore.h"

#include "HDImageUtil.h"
#include "TpLSVBase.h"
#include "TpZazevaDeroController.h"

#include "awLog.h"
#include "awResourceManager.h"

#include <cmath>
#include <set>
#include <string>

namespace {
// Puts the resource manager's mode back when the loads end, by return or by exception.
class ResourceModeGuard {
public:
    // The old mode is read in the initialiser list, before the body replaces it.
    ResourceModeGuard(awResourceManager* manager, EHDMode mode) : m_manager(manager), m_saved(manager->mode())
    {
        m_manager->setHDMode(mode);
    }
    ~ResourceModeGuard() { m_manager->setHDMode(m_saved); }
    ResourceModeGuard(const ResourceModeGuard&) = delete;
    ResourceModeGuard& operator=(const ResourceModeGuard&) = delete;

private:
    awResourceManager* m_manager;
    EHDMode m_saved;
};

// A missing handle picture: a grey square with a lighter frame, so the handle can still be seen
// and grabbed; the name goes to the log the first time only.
aw::Reference<ilSPMemoryImg> placeholderPicture(const awString::IString& name, int mode)
{
    static std::set<std::string> logged;
    if (logged.insert(name.asUTF8()).second)
        awLog::log("ZazevaDero", "guide handle: no picture %s, a placeholder is shown", name.asUTF8());
    const int side = mode == 1 ? 84 : 42;
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(side, side, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool frame = x < 2 || y < 2 || x >= side - 2 || y >= side - 2;
            // Premultiplied means the colour bytes are already scaled by alpha: 0x40 under alpha
            // 0x80 is a mid grey at about half opacity. The colour bytes are equal, so their
            // channel order does not matter.
            p[y * side + x] = frame ? 0xE0E0E0E0u : 0x80404040u; // premultiplied
        }
    return image;
}
} // namespace

TpManipPoint TpManipulatorCore::pixelPoint(const TpPenEvent& event)
{
    return TpManipPoint(static_cast<int>(pixelX(event) + 0.5f), static_cast<int>(pixelY(event) + 0.5f));
}

TpLSVBase* TpManipulatorCore::viewer()
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    return controller != nullptr ? controller->getLayerStackViewer() : nullptr;
}

void TpManipulatorCore::windowSize(int& width, int& height)
{
    width = height = 0;
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController()) {
        int x = 0, y = 0;
        controller->getWindowRectangle(x, y, width, height);
    }
}

void TpManipulatorCore::loadImages(const awString::IString& defaultName, const awString::IString& overName,
                                   const awString::IString& pressName)
{
    const int mode = HDImageUtil::currentZazevaDeroMode();
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    {
        // The inner block ends the guard's life right after the loads, so the manager's mode is
        // back before the handle is sized.
        ResourceModeGuard guard(awResourceManager::_theOne, static_cast<EHDMode>(mode));
        const awString::IString* names[3] = {&defaultName, &overName, &pressName};
        for (int i = 0; i < 3; ++i) {
            aw::Reference<ilSPMemoryImg> image = awResourceManager::_theOne->loadImage(*names[i]);
            // The placeholder leaves no slot null, which the size reads below depend on.
            images[i] = image.get() != nullptr ? image : placeholderPicture(*names[i], mode);
        }
    }
    state = 0;
    width = images[0]->getWidth();
    height = images[0]->getHeight();
}

void TpManipulatorCore::addOverlay(const TpManipPoint& offset)
{
    if (TpLSVBase* lsv = viewer())
        overlayId = lsv->addManipOverlay(images[0].get(), offset.x, offset.y, false, 1.0f, true);
}

void TpManipulatorCore::destroy()
{
    if (overlayId != 0) {
        // The overlay goes before the pictures are released, because it was given raw pointers to
        // them.
        if (TpLSVBase* lsv = viewer())
            lsv->removeManipOverlay(overlayId, false, true);
        // Cleared even without a viewer, so that later calls do not use an old id.
        overlayId = 0;
    }
    for (auto& image : images)
        image = nullptr;
    for (auto& image : rotated)
        image = nullptr;
}

void TpManipulatorCore::setOpacity(float opacity, bool force)
{
    if (TpLSVBase* lsv = viewer())
        lsv->setManipOverlayOpacity(overlayId, opacity, force);
}

void TpManipulatorCore::moveOverlay(const TpManipPoint& offset)
{
    if (overlayId == 0)
        return;
    if (TpLSVBase* lsv = viewer())
        lsv->setManipOverlayOffset(overlayId, offset.x, offset.y, false);
}

// Halves are whole numbers: a width of 42 round a centre at 100 accepts 79 to 121, both ends
// included.
bool TpManipulatorCore::hitTest(const TpPenEvent& event) const
{
    const float x = pixelX(event), y = pixelY(event);
    const int hw = width / 2, hh = height / 2;
    return static_cast<float>(position.x - hw) <= x && x <= static_cast<float>(position.x + hw) &&
           static_cast<float>(position.y - hh) <= y && y <= static_cast<float>(position.y + hh);
}

ilSPMemoryImg* TpManipulatorCore::imageFor(int which) const
{
    return rotated[which].get() != nullptr ? rotated[which].get() : images[which].get();
}

// The new state is recorded even when there is no overlay to swap.
void TpManipulatorCore::updateState(int newState)
{
    if (newState == state)
        return;
    if (TpLSVBase* lsv = viewer(); lsv != nullptr && overlayId != 0)
        lsv->swapManipOverlayImages(overlayId, imageFor(newState), true);
    state = newState;
}

// Writes the clamped centre back into position, so the handle itself moves and not only its
// picture. With width 42 and margin 1 in a wide window, a centre at x = 10 becomes 43 and the
// corner 22.
TpManipPoint TpManipulatorCore::clampedOffset()
{
    position = TpClampToWindow(position, width + margin, height + margin);
    return plainOffset();
}

void TpManipulatorCore::setRotation(float angle, float threshold)
{
    // Written as a negation so that a NaN angle counts as no turn. The difference is taken from
    // the last angle applied, so small steps add up until they reach the threshold.
    if (!(std::fabs(angle - appliedRotation) >= threshold) || images[0].get() == nullptr)
        return;
    appliedRotation = angle;
    const int W = images[0]->getWidth(), H = images[0]->getHeight();
    const int channels = images[0]->getNumChans();
    for (int which : {2, 1, 0}) {
        ilSPMemoryImg* source = images[which].get();
        if (source == nullptr)
            continue;
        source->SetScaleAndRotation(1.0f, 1.0f, -angle, static_cast<float>(W) * 0.5f, static_cast<float>(H) * 0.5f);
        int tw = 0, th = 0, ox = 0, oy = 0;
        // Gives the size of the box the turned picture fills, which at slanted angles is larger
        // than the source.
        source->getTargetSizeAndOffset(0, 0, W, H, tw, th, ox, oy);
        // Released first, so that if the turned size is empty imageFor falls back to the plain
        // picture.
        rotated[which] = nullptr;
        if (tw <= 0 || th <= 0)
            continue;
        aw::Reference<ilSPMemoryImg> turned(new ilSPMemoryImg(ilSize(tw, th, 1, channels), ilUChar, ilInterleaved));
        (void)source->getScaleTile(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H), turned->getDataPtr(),
                                   tw, th);
        // The source keeps no turn: the viewer and later turns read it plain.
        source->SetScaleAndRotation(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        // Cuts the middle out so that the picture keeps the size the hit box and the corner offset
        // assume. A turned box of 60 x 60 from a 42 x 42 source starts at 9 on each axis.
        if (tw != W || th != H) {
            aw::Reference<ilSPMemoryImg> cut(new ilSPMemoryImg(ilSize(W, H, 1, channels), ilUChar, ilInterleaved));
            (void)turned->getSubTile3D((tw - W) / 2, (th - H) / 2, 0, W, H, 1, cut->getDataPtr(), 0, 0, 0, W, H, 1);
            turned = cut;
        }
        rotated[which] = turned;
    }
    if (TpLSVBase* lsv = viewer(); lsv != nullptr && overlayId != 0)
        lsv->swapManipOverlayImages(overlayId, imageFor(0), true);
}

// Both points start equal, so dragMoved answers false until the pen reaches another pixel.
void TpManipulatorCore::beginDrag(const TpPenEvent& event)
{
    pressPoint = lastPoint = pixelPoint(event);
}

// Compares whole pixels, so movement within one pixel causes no work for the caller.
bool TpManipulatorCore::dragMoved(const TpPenEvent& event)
{
    const TpManipPoint p = pixelPoint(event);
    if (p == lastPoint)
        return false;
    lastPoint = p;
    return true;
}

// The axes are clamped independently, against the window size at the time of the call. In a window
// 800 wide with bx = 43, an x of 790 becomes 757.
TpManipPoint TpClampToWindow(TpManipPoint point, int bx, int by)
{
    int W = 0, H = 0;
    TpManipulatorCore::windowSize(W, H);
    if (point.x < bx)
        point.x = bx;
    else if (point.x > W - bx)
        point.x = W - bx;
    if (point.y < by)
        point.y = by;
    else if (point.y > H - by)
        point.y = H - by;
    return point;
}
