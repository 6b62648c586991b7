/*
 * Passes painting calls down a chain of painters linked by m_rep until one without an
 * implementation answers, with its own state or with a fixed fallback. Scale, layer blend mode,
 * brush clip and modified rectangles therefore live on the innermost painter, and a handle's own
 * copies of those fields are not the ones in use. A writing painter records its rectangles with
 * tile_was_modified, and callers collect them through tile_modified, which scales, merges and
 * clips them. Retargeting either swaps the target pointer or builds a new SoftPaintOps and copies
 * selected state across before the old one is deleted. The operation and stroke counters are
 * shared by the whole process.
 */
#include "PaintOps.h"

#include "ILStampImpl.h"
#include "PainterCopy.h"
#include "SmartImageFlags.h"
#include "SoftPaintOps.h"
#include "Stamp.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cmath>

std::atomic<int>& PaintOps::OperationCount_ = PaintOpsActivity::sm_count;
std::int32_t PaintOps::StrokeCount_ = 0;
Observable PaintOps::OperationObservable_;

PaintOps::PaintOps(ilImage* target, short withImplementation) : m_target(target)
{
    if (withImplementation) {
        set_rep_(new SoftPaintOps(target), 1);
    } else {
        // Four flags are allocated whatever the target's channel count. On the other branch
        // m_writable stays null, because the implementation answers get_writable.
        m_writable = std::make_unique<std::int32_t[]>(4);
        std::fill(m_writable.get(), m_writable.get() + 4, 1);
    }
}

PaintOps::PaintOps() = default;

PaintOps::~PaintOps() { set_rep_(nullptr, 0); }

// The old implementation is deleted outright, not unreferenced, and only if it is owned. Passing
// the pointer already held changes just the ownership flag, so the object is not deleted while
// still in use.
void PaintOps::set_rep_(PaintOps* implementation, int owns)
{
    if (m_ownsRep && m_rep != implementation)
        delete m_rep;
    m_rep = implementation;
    m_ownsRep = owns;
}

// Both fields are cleared without going through set_rep_, which would delete an owned
// implementation just as it is handed over. The result is null if there was none.
PaintOps* PaintOps::transform()
{
    PaintOps* implementation = m_rep;
    m_rep = nullptr;
    m_ownsRep = 0;
    return implementation;
}

// ---------------------------------------------------------------------------------------------
// Forwarding operations: with an implementation its answer, else the handle's own.

int PaintOps::set_writable(const int* flags) { return m_rep ? m_rep->set_writable(flags) : -1; }

int PaintOps::set_writable(int c0, int c1, int c2, int c3)
{
    return m_rep ? m_rep->set_writable(c0, c1, c2, c3) : -1;
}

void PaintOps::forceSepIl(bool on)
{
    if (m_rep)
        m_rep->forceSepIl(on);
}

bool PaintOps::getForceSepIl() { return m_rep ? m_rep->getForceSepIl() : false; }

int PaintOps::set_stamp(Stamp* stamp, StampFeedback feedback) { return m_rep ? m_rep->set_stamp(stamp, feedback) : -1; }

int PaintOps::draw_stamps(const Point* points, int count, float (*unused)())
{
    return m_rep ? m_rep->draw_stamps(points, count, unused) : -1;
}

int PaintOps::draw_stamps(PointStream& stream, float (*unused)()) { return m_rep ? m_rep->draw_stamps(stream, unused) : -1; }

// The stamp's transform is reset only through an implementation that has a stamp. The cache call
// is made on the class, not on a painter, so it runs in either case.
void PaintOps::reset()
{
    if (m_rep) {
        if (Stamp* stamp = m_rep->get_stamp())
            stamp->set_identity_xform();
    }
    ILStampImpl::reset_cache();
}

// Goes through the virtual blend_func, so on a handle the factors land in the implementation; with
// no implementation the call has no effect.
void PaintOps::set_application_mode(int mode, Layer*)
{
    (void)blend_func(mode == 0 ? eBlendOne : eBlendZero, eBlendOneMinusSrcAlpha);
}

int PaintOps::blend_func(BlendFactor source, BlendFactor destination)
{
    return m_rep ? m_rep->blend_func(source, destination) : -1;
}

int PaintOps::rect_read(int x, int y, int w, int h, void* pixels, const ilConfig* config)
{
    return m_rep ? m_rep->rect_read(x, y, w, h, pixels, config) : -1;
}

int PaintOps::rect_write(int x, int y, int w, int h, void* pixels, const ilConfig* config)
{
    return m_rep ? m_rep->rect_write(x, y, w, h, pixels, config) : -1;
}

int PaintOps::rect_copy(int x, int y, int w, int h, ilImage* source, int sourceX, int sourceY, const ilConfig* config,
                        float scaleX, float scaleY)
{
    return m_rep ? m_rep->rect_copy(x, y, w, h, source, sourceX, sourceY, config, scaleX, scaleY) : -1;
}

int PaintOps::image_proxy(ilImage* image, int x, int y, float scale, ProxyQualityHint hint)
{
    return m_rep ? m_rep->image_proxy(image, x, y, scale, hint) : -1;
}

int PaintOps::grid_warp_image_proxy(ilImage* image, int x, int y, float scale, ProxyQualityHint hint)
{
    return m_rep ? m_rep->grid_warp_image_proxy(image, x, y, scale, hint) : -1;
}

ilImage* PaintOps::target_img() const { return m_rep ? m_rep->target_img() : m_target; }

ilTile PaintOps::getUnMaskedBounds()
{
    if (m_rep)
        return m_rep->getUnMaskedBounds();
    // Tried before the plain case, since an image of this kind reports its own bounds. Other
    // images get a rectangle from 0, 0 with their width and height, and a null target gets an
    // empty one.
    if (ilSIDImage* image = ilSIDImage::sAsSIDImage(m_target))
        return image->getBounds();
    return m_target ? ilTile(0, 0, 0, m_target->getWidth(), m_target->getHeight(), 1) : ilTile(0, 0, 0, 0, 0, 1);
}

int PaintOps::keep_read_valid(int on) { return m_rep ? m_rep->keep_read_valid(on) : 0; }

bool PaintOps::is_read_valid() const { return m_rep ? m_rep->is_read_valid() : false; }

int PaintOps::get_blend_func(BlendFactor& source, BlendFactor& destination)
{
    return m_rep ? m_rep->get_blend_func(source, destination) : -1;
}

int PaintOps::connect_stamps(int a, int b, int c) { return m_rep ? m_rep->connect_stamps(a, b, c) : -1; }

int PaintOps::connect_stamps() const { return m_rep ? m_rep->connect_stamps() : 0; }

void PaintOps::BeginOperation()
{
    ++OperationCount_;
    if (m_rep)
        m_rep->BeginOperation();
}

// The count drops before anything is forwarded, mirroring BeginOperation. A handle does not test
// for a negative count itself; that test runs only on a painter without an implementation.
void PaintOps::EndOperation()
{
    --OperationCount_;
    if (m_rep) {
        m_rep->EndOperation();
    } else if (OperationCount_ < 0) {
        // An unmatched end: paged images must not read "painting" as a negative count.
        OperationCount_ = 0;
        // Notified after the count is back at 0, so an observer that calls InOperation reads 0 and
        // not -1.
        OperationObservable_.notify();
    }
}

void PaintOps::BeginStroke() { ++StrokeCount_; }

// An unmatched end is ignored, so a later BeginStroke still brings the count to 1.
void PaintOps::EndStroke()
{
    if (StrokeCount_ > 0)
        --StrokeCount_;
}

void PaintOps::dst_copy_img(ilImage* image)
{
    if (m_rep)
        m_rep->dst_copy_img(image);
}

ilImage* PaintOps::dst_copy_img() const { return m_rep ? m_rep->dst_copy_img() : nullptr; }

void PaintOps::SetMaskBlend(bool on)
{
    if (m_rep)
        m_rep->SetMaskBlend(on);
}

bool PaintOps::IsMaskBlend() { return m_rep ? m_rep->IsMaskBlend() : false; }

ilImage* PaintOps::GetMaskedTargetImg(const ilTile& tile) { return m_rep ? m_rep->GetMaskedTargetImg(tile) : target_img(); }

const std::int32_t* PaintOps::get_writable(int& count) const
{
    if (m_rep)
        return m_rep->get_writable(count);
    // This is the target's channel count, not the length of the array, which holds four flags; do
    // not index past 3 even if count is larger. The returned pointer is null for a
    // default-constructed painter.
    count = m_target ? m_target->getNumChans() : 0;
    return m_writable.get();
}

const std::int32_t* PaintOps::get_writable() const { return m_rep ? m_rep->get_writable() : m_writable.get(); }

// With an implementation the scale is stored only there and the handle's own fields stay as they
// were. Neither factor may be 0, because tile_modified and clip_tile divide by them.
void PaintOps::set_scale(float x, float y)
{
    if (m_rep) {
        m_rep->set_scale(x, y);
        return;
    }
    m_scaleX = x;
    m_scaleY = y;
}

void PaintOps::get_scale(float& x, float& y)
{
    if (m_rep) {
        m_rep->get_scale(x, y);
        return;
    }
    x = m_scaleX;
    y = m_scaleY;
}

Stamp* PaintOps::get_stamp() const { return m_rep ? m_rep->get_stamp() : nullptr; }

void PaintOps::src_alpha_img(ilImage* image)
{
    if (m_rep)
        m_rep->src_alpha_img(image);
}

ilImage* PaintOps::src_alpha_img() const { return m_rep ? m_rep->src_alpha_img() : nullptr; }

int PaintOps::rect_fill(int x, int y, int w, int h, void* pixel, const ilConfig* config)
{
    return m_rep ? m_rep->rect_fill(x, y, w, h, pixel, config) : -1;
}

bool PaintOps::IsMarkerBlend() { return m_rep ? m_rep->IsMarkerBlend() : false; }

void PaintOps::SetMarkerBlend(bool on)
{
    if (m_rep)
        m_rep->SetMarkerBlend(on);
}

float PaintOps::MarkerWetness() { return m_rep ? m_rep->MarkerWetness() : 0.5f; }

// Without an implementation the value is dropped and MarkerWetness goes on answering 0.5. The
// smudge strength and blending setters behave the same way.
void PaintOps::SetMarkerWetness(float wetness)
{
    if (m_rep)
        m_rep->SetMarkerWetness(wetness);
}

float PaintOps::SmudgeStrength() { return m_rep ? m_rep->SmudgeStrength() : 0.5f; }

void PaintOps::SetSmudgeStrength(float strength)
{
    if (m_rep)
        m_rep->SetSmudgeStrength(strength);
}

float PaintOps::SmudgeBlending() { return m_rep ? m_rep->SmudgeBlending() : 0.5f; }

void PaintOps::SetSmudgeBlending(float blending)
{
    if (m_rep)
        m_rep->SetSmudgeBlending(blending);
}

bool PaintOps::IsSmudgeBlend() { return m_rep ? m_rep->IsSmudgeBlend() : false; }

bool PaintOps::IsAcrylicBlend() { return m_rep ? m_rep->IsAcrylicBlend() : false; }

bool PaintOps::IsMarkerColorlessBlend() { return m_rep ? m_rep->IsMarkerColorlessBlend() : false; }

StrokeParameters::EStampBlendStyle PaintOps::GetStampBlendStyle()
{
    return m_rep ? m_rep->GetStampBlendStyle() : StrokeParameters::ePaint;
}

void PaintOps::SetStampBlendStyle(StrokeParameters::EStampBlendStyle style)
{
    if (m_rep)
        m_rep->SetStampBlendStyle(style);
}

void PaintOps::SetStampSourceImage(aw::Reference<ilSPMemoryImg> image)
{
    if (m_rep)
        m_rep->SetStampSourceImage(image);
}

aw::Reference<ilSPMemoryImg> PaintOps::GetStampSourceImage() const
{
    return m_rep ? m_rep->GetStampSourceImage() : aw::Reference<ilSPMemoryImg>();
}

void PaintOps::CleanStampSourceImage()
{
    if (m_rep)
        m_rep->CleanStampSourceImage();
}

namespace {

float paintOpsUnit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Expects four values already clamped to 0..1; a larger one would spill into the next channel's
// byte. The product is truncated, so 0.5 gives 127, and (1, 0.5, 0, 1) packs to 0xFF007FFF.
std::uint32_t paintOpsPack(const float* v)
{
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= static_cast<std::uint32_t>(static_cast<int>(v[i] * 255.0f)) << (8 * i);
    return word;
}

} // namespace

// On a handle the values go only to the implementation. The inline getters for scale, offset and
// packed words are not forwarded, so they must be read from the painter that holds the values.
void PaintOps::SetScaleAndOffset(float s0, float s1, float s2, float s3, float o0, float o1, float o2, float o3)
{
    if (m_rep) {
        m_rep->SetScaleAndOffset(s0, s1, s2, s3, o0, o1, o2, o3);
        return;
    }
    const float values[8] = {s0, s1, s2, s3, o0, o1, o2, o3};
    for (int i = 0; i < 8; ++i)
        m_scaleAndOffset[i] = paintOpsUnit(values[i]);
    m_packedScale = paintOpsPack(m_scaleAndOffset);
    m_packedOffset = paintOpsPack(m_scaleAndOffset + 4);
}

// Exact comparison works here because the clamp returns exactly 1.0f and 0.0f at its limits. It
// reads this painter's own values, without forwarding.
bool PaintOps::scaleAndOffsetIsNeutral() const
{
    for (int i = 0; i < 4; ++i)
        if (m_scaleAndOffset[i] != 1.0f || m_scaleAndOffset[4 + i] != 0.0f)
            return false;
    return true;
}

ilSmartImage* PaintOps::GetLowOrderBitImage() { return m_rep ? m_rep->GetLowOrderBitImage() : nullptr; }

void PaintOps::SetLowOrderBitImage(ilSmartImage* image)
{
    if (m_rep)
        m_rep->SetLowOrderBitImage(image);
}

void PaintOps::SetChannelLock(unsigned lock)
{
    if (m_rep)
        m_rep->SetChannelLock(lock);
}

unsigned PaintOps::GetChannelLock() { return m_rep ? m_rep->GetChannelLock() : 0; }

PSDBlendMode PaintOps::GetPSDBlendMode() { return m_rep ? m_rep->GetPSDBlendMode() : m_psdBlendMode; }

// Unlike most of the state here, the mode is kept by the base class when there is no
// implementation. It is stored unchecked, so a value outside the known modes reads back unchanged.
void PaintOps::SetPSDBlendMode(PSDBlendMode mode)
{
    if (m_rep)
        m_rep->SetPSDBlendMode(mode);
    else
        m_psdBlendMode = mode;
}

// Not forwarded either, so calling it on a handle does nothing; retarget calls it on the
// implementation instead.
void PaintOps::MarkerInfoCopy(PaintOps*) {}

// ---------------------------------------------------------------------------------------------
// Retargeting

void PaintOps::replaceTarget(ilImage* image)
{
    // The handle's own pointer is kept in step with the implementation's, since retarget tests it
    // on the next call.
    m_target = image;
    if (m_rep)
        m_rep->replaceTarget(image);
}

// On a handle, the implementation survives only if both flags are set; otherwise a new one is
// built, even with keepPainter alone. The new one takes over writable flags, forced separation,
// stamp, blend factors, stamp blend style, mask flag, scale, brush clip and any low-order image
// still held. The stamp feedback is passed as null, and the layer blend mode, channel lock, colour
// scale and offset and modified rectangles are not copied here.
void PaintOps::retarget(ilImage* image, bool keepLowOrder, bool keepPainter)
{
    // Without both an old and a new image there is nothing to carry over, so a handle gets a fresh
    // implementation and the low-order image is let go.
    if (!image || !m_target)
        keepLowOrder = keepPainter = false;
    PaintOps* current = m_rep ? m_rep : this;
    ilSmartImage* lowOrder = current->GetLowOrderBitImage();
    // The low-order image holds bytes for each target channel, so it can only follow to an image
    // with the same channel count: one with 4 channels is dropped when the new target has 1. Sizes
    // are not compared.
    if (lowOrder && (!keepLowOrder || (image && image->getNumChans() != lowOrder->getNumChans()))) {
        // Taken off the current painter as well, because the path below may keep that painter and
        // only change its target.
        current->SetLowOrderBitImage(nullptr);
        lowOrder = nullptr;
    }
    // A painter that does the work itself has no implementation to replace: only its target
    // changes, whatever the flags say.
    if ((keepLowOrder && keepPainter) || !m_rep) {
        replaceTarget(image);
        return;
    }

    auto* next = new SoftPaintOps(image);
    if (current->GetStampBlendStyle() != StrokeParameters::ePaint)
        current->MarkerInfoCopy(next);
    int covered = 0;
    const std::int32_t* flags = current->get_writable(covered);
    // Channels the old flags do not cover start writable. If one channel was covered with flag 0
    // and the new image has four, the result is 0, 1, 1, 1; with a null image all four stay 1.
    int wanted[4] = {1, 1, 1, 1};
    const int channels = image ? std::min(4, image->getNumChans()) : 0;
    for (int i = 0; i < channels; ++i)
        wanted[i] = flags && i < covered ? flags[i] : 1;
    (void)next->set_writable(wanted);
    next->forceSepIl(current->getForceSepIl());
    (void)next->set_stamp(current->get_stamp(), nullptr);
    // These starting values, a plain copy, are what the new painter gets if get_blend_func fails
    // and leaves them untouched.
    BlendFactor source = eBlendOne, destination = eBlendZero;
    (void)current->get_blend_func(source, destination);
    (void)next->blend_func(source, destination);
    next->SetStampBlendStyle(current->GetStampBlendStyle());
    next->SetMaskBlend(current->IsMaskBlend());
    float scaleX = 1.0f, scaleY = 1.0f;
    current->get_scale(scaleX, scaleY);
    next->set_scale(scaleX, scaleY);
    // Read through innermost because SetBrushClippingRect stores the rectangle at the end of the
    // chain, which need not be current itself.
    next->m_brushClip = current->innermost().m_brushClip;
    // Taken before the old painter goes, so the image keeps a holder throughout.
    next->SetLowOrderBitImage(lowOrder);
    // Deletes the old implementation if it was owned, so current must not be used after this line;
    // everything read from it has to be copied before.
    set_rep_(next, 1);
    m_target = image;
}

// ---------------------------------------------------------------------------------------------
// Modified rectangles

const PaintOps& PaintOps::innermost() const
{
    // Stops at the first painter without an implementation, which may be this one. The chain must
    // not loop back on itself, or the walk would not end.
    const PaintOps* p = this;
    while (p->m_rep)
        p = p->m_rep;
    return *p;
}

void PaintOps::reset_tile_modified()
{
    // Casting away const is valid because this method is itself non-const. The since-query
    // rectangle is left alone, as the two are emptied independently.
    auto& inner = const_cast<PaintOps&>(innermost());
    inner.m_modifiedSinceReset.x = inner.m_modifiedSinceReset.y = 0;
    inner.m_modifiedSinceReset.nx = inner.m_modifiedSinceReset.ny = 0;
}

void PaintOps::SetBrushClippingRect(const ilTile& rect) { const_cast<PaintOps&>(innermost()).m_brushClip = rect; }

// The reference points into the innermost painter, so copy the rectangle if it must outlive a
// retarget or set_rep_ that deletes that painter.
const ilTile& PaintOps::GetBrushClippingRect() const { return innermost().m_brushClip; }

namespace {

// One axis of add_tile: origin o and extent n grown by (io, in).
void paintOpsGrowAxis(std::int32_t& o, std::int32_t& n, std::int32_t io, std::int32_t in)
{
    // An extent of 0 means nothing has been collected yet, so the old origin is meaningless and
    // must not pull the start towards it. The incoming span is taken as it is, even when it is
    // empty.
    if (n == 0) {
        o = io;
        n = in;
        return;
    }
    // Without this test an empty rectangle lying far away would still stretch the span to its
    // origin.
    if (in <= 0)
        return;
    const std::int64_t start = std::min<std::int64_t>(o, io);
    // Ends are inclusive and computed in 64 bits, so origin plus extent cannot overflow. Growing
    // origin 10, extent 20 by origin 25, extent 10 compares ends 29 and 34 and yields origin 10,
    // extent 25.
    const std::int64_t end = std::max<std::int64_t>(std::int64_t(o) + n - 1, std::int64_t(io) + in - 1);
    o = static_cast<std::int32_t>(start);
    n = static_cast<std::int32_t>(std::min<std::int64_t>(end - start + 1, INT32_MAX));
}

// Unlike paintOpsGrowAxis it does not treat extent 0 as empty: origin 0, extent 0 spanned with
// origin 50, extent 10 gives 0 and 60, where growing would give 50 and 10. Both inputs must
// therefore be real rectangles.
void paintOpsSpanAxis(std::int32_t& o, std::int32_t& n, std::int32_t io, std::int32_t in)
{
    const std::int64_t start = std::min<std::int64_t>(o, io);
    const std::int64_t end = std::max<std::int64_t>(std::int64_t(o) + n - 1, std::int64_t(io) + in - 1);
    o = static_cast<std::int32_t>(start);
    n = static_cast<std::int32_t>(std::clamp<std::int64_t>(end - start + 1, INT32_MIN, INT32_MAX));
}

} // namespace

void PaintOps::add_tile(ilTile& a, const ilTile& b) const
{
    paintOpsGrowAxis(a.x, a.nx, b.x, b.nx);
    paintOpsGrowAxis(a.y, a.ny, b.y, b.ny);
}

void PaintOps::update_tile(ilTile& a, const ilTile& b) const
{
    paintOpsSpanAxis(a.x, a.nx, b.x, b.nx);
    paintOpsSpanAxis(a.y, a.ny, b.y, b.ny);
}

// Records on this painter without forwarding, while tile_modified reads from the end of the chain.
// The call therefore belongs on the innermost painter, the one that writes the pixels.
void PaintOps::tile_was_modified(const ilTile& tile)
{
    add_tile(m_modifiedSinceQuery, tile);
    add_tile(m_modifiedSinceReset, tile);
}

bool PaintOps::tile_modified(ilTile& out, ModifySince since, int merge, int scaled)
{
    if (m_rep)
        return m_rep->tile_modified(out, since, merge, scaled);
    ilTile& source = since == eModifiedSinceReset ? m_modifiedSinceReset : m_modifiedSinceQuery;
    // Decided before scaling and clipping, so true can come with a rectangle that clipping left
    // without extent.
    const bool modified = source.nx > 0 && source.ny > 0;
    ilTile r = source;
    // The scale is target pixels per caller unit, so pixels are divided by it; at scale 2 an
    // origin of 100 becomes 50.
    if (scaled && (m_scaleX != 1.0f || m_scaleY != 1.0f)) {
        r.x = static_cast<std::int32_t>(std::floor(r.x / m_scaleX));
        r.y = static_cast<std::int32_t>(std::floor(r.y / m_scaleY));
        r.nx = static_cast<std::int32_t>(std::ceil(r.nx / m_scaleX));
        r.ny = static_cast<std::int32_t>(std::ceil(r.ny / m_scaleY));
    }
    // Merging comes after the conversion because out already holds caller units when scaled is
    // set. The clip that follows then applies to the merged rectangle, including what the caller
    // passed in.
    if (merge)
        add_tile(out, r);
    else
        out = r;
    clip_tile(out, scaled);
    // Clearing the extents is enough: add_tile replaces a stale origin when the extent is 0. The
    // since-reset rectangle stays until reset_tile_modified, so it can be queried repeatedly.
    if (since == eModifiedSinceQuery)
        source.nx = source.ny = 0;
    return modified;
}

// Uses this painter's own target and scale, without forwarding. With width 100, origin -5 and
// extent 20 become 0 and 15. A tile wholly outside ends with an extent of 0 or less, as origin
// 120, extent 10 gives -20, so callers must test for a positive extent.
void PaintOps::clip_tile(ilTile& tile, int scaled)
{
    if (!m_target || isSmartImage(m_target))
        return;
    std::int64_t width = m_target->getWidth(), height = m_target->getHeight();
    if (scaled && (m_scaleX != 1.0f || m_scaleY != 1.0f)) {
        width = static_cast<std::int64_t>(std::floor(width / m_scaleX));
        height = static_cast<std::int64_t>(std::floor(height / m_scaleY));
    }
    // The clipped origin is held apart until the extents are done, since the far edge is still
    // computed from the old tile.x and tile.y.
    const std::int32_t x = std::max(tile.x, 0), y = std::max(tile.y, 0);
    tile.nx = static_cast<std::int32_t>(std::min<std::int64_t>(width, std::int64_t(tile.x) + tile.nx) - x);
    tile.ny = static_cast<std::int32_t>(std::min<std::int64_t>(height, std::int64_t(tile.y) + tile.ny) - y);
    tile.x = x;
    tile.y = y;
}

// ---------------------------------------------------------------------------------------------
// Class data

int PaintOps::InOperation() { return OperationCount_; }

namespace {

// The filters' rectangle copy as one painter operation of a software painter over the target.
int paintOpsFilterCopy(ilImage* target, int x, int y, int w, int h, ilImage* source, int sx, int sy, int sourceFactor,
                       int destinationFactor)
{
    // A temporary painter used directly, without a handle around it; its blend state ends with
    // this call. The factors arrive as plain integers and are cast unchecked, so they must carry
    // BlendFactor's numbering.
    SoftPaintOps painter(target);
    (void)painter.blend_func(static_cast<BlendFactor>(sourceFactor), static_cast<BlendFactor>(destinationFactor));
    painter.BeginOperation();
    const int result = painter.rect_copy(x, y, w, h, source, sx, sy, nullptr, 1.0f, 1.0f);
    painter.EndOperation();
    return result;
}

} // namespace

// Only stores a function pointer, so repeating the call changes nothing.
void PaintOps::sInstallPainterCopy() { PainterCopy::sm_rectCopy = &paintOpsFilterCopy; }

// Callers share one painter, so factors, stamp, scale and pixels left by one are seen by the next;
// set what you depend on before using it. The local static makes the setup run once, on the first
// call.
PaintOps* PaintOps::fast_painter()
{
    static PaintOps* const shared = [] {
        auto* image = new ilSPMemoryImg(ilSize(512, 512, 1, 4), ilUChar, ilInterleaved);
        // A painter does not own its target, so without this reference nothing here would hold the
        // image.
        image->ref(); // held for the life of the process, like the painter
        auto* painter = new PaintOps(image, 1);
        painter->ref();
        return painter;
    }();
    return shared;
}
