/*
 * Confines painting to a mask by letting the wrapped painter write freely and then blending the
 * old pixels back. A write computes the region it may touch, PreMask snapshots that region, the
 * base class forwards the write, and DoPostMask mixes the snapshot in through the mask. The
 * snapshot, its restore region and the processed region are shared by these steps and are dropped
 * together in finish(). Snapshotting has to come before the write, and the restore before
 * finish(). Streamed dabs inside an operation postpone the restore to EndOperation.
 */
#include "MaskingPaintOps.h"

#include "PageFunctions.h"
#include "Stamp.h"
#include "XYStream.h"
#include "ilSmartImage.h"
#include "ilTileComposeIter.h"

#include <cmath>

namespace {

const ilTile kMaskingEmpty{0, 0, 0, 0, 0, 1};

// Toward zero, as the dab regions are cut; values beyond the int range are held to it.
int maskingTrunc(float v)
{
    // The negated comparison also catches NaN, which becomes 0; converting NaN or an out-of-range
    // float to int is undefined in C++.
    if (!(v > -2147483520.0f))
        return v != v ? 0 : INT32_MIN + 128;
    if (v > 2147483520.0f)
        return INT32_MAX - 128;
    return static_cast<int>(v);
}

} // namespace

MaskingPaintOps::MaskingPaintOps(PaintOps* wrapped, ilSmartImage* maskImage, int x, int y)
    : m_mask(maskImage), m_offsetX(x), m_offsetY(y)
{
    if (m_mask)
        m_mask->ref();
    // Goes through painter() so that the wrapped painter's current stamp is referenced from the
    // start and dab regions have a radius.
    painter(wrapped);
}

MaskingPaintOps::~MaskingPaintOps()
{
    // The pending restore needs the mask, the snapshot and the stamp's painter, so it runs before
    // anything is released.
    if (m_inOperation)
        EndOperation();
    finish();
    Resource::unref(m_stamp);
    ilImage::sRelease(m_mask);
    Resource::unref(m_maskedViewPainter);
    ilImage::sRelease(m_maskedView);
}

// ---------------------------------------------------------------------------------------------
// The wrapped painter, the stamp and the mask

void MaskingPaintOps::painter(PaintOps* wrapped)
{
    set_rep_(wrapped, 0);
    Stamp* stamp = wrapped ? wrapped->get_stamp() : nullptr;
    // The new stamp is referenced before the old one is dropped, because both may be the same
    // object with no other holder.
    Resource::ref(stamp);
    Resource::unref(m_stamp);
    m_stamp = stamp;
}

void MaskingPaintOps::set_stamp(Stamp* stamp)
{
    Resource::ref(stamp);
    Resource::unref(m_stamp);
    m_stamp = stamp;
    (void)PaintOps::set_stamp(stamp, nullptr);
}

void MaskingPaintOps::mask(ilSmartImage* maskImage, int x, int y)
{
    m_offsetX = x;
    m_offsetY = y;
    // A mask offered during an operation is ignored, not kept for later; the offset above has
    // already changed by then.
    if (!maskImage || m_inOperation)
        return;
    maskImage->ref();
    ilImage::sRelease(m_mask);
    m_mask = maskImage;
    // Setting the mask that was shrunk last again skips the shrink.
    if (m_mask != m_lastShrunk) {
        m_mask->ForceShrinkAttempt(false);
        m_lastShrunk = m_mask;
    }
}

float MaskingPaintOps::stampRadius() const { return m_stamp ? m_stamp->get_radius() : 0.0f; }

// The comparison is exact: a fill of 254 does not count as protecting. A true result also implies
// that a mask exists, which getUnMaskedBounds relies on.
bool MaskingPaintOps::outsideProtected() const { return m_mask && m_mask->getFill().getElem(0) == 255.0; }

bool MaskingPaintOps::missesMask(const ilTile& region) const
{
    // Callers test outsideProtected() first, which is false without a mask, so this answer does
    // not suppress their writes.
    if (!m_mask)
        return true;
    const ilTile moved(region.x + m_offsetX, region.y + m_offsetY, 0, region.nx, region.ny, 1);
    return moved.empty() || ilTile(moved, m_mask->getBounds()).empty();
}

ilTile MaskingPaintOps::maskedPart(const ilTile& region) const
{
    if (!m_mask)
        return kMaskingEmpty;
    const ilTile bounds = m_mask->getBounds();
    if (bounds.empty())
        return kMaskingEmpty;
    // The result stays in target pixels, so mask bounds are moved by minus the offset: bounds
    // starting at x = 100 with offset 30 start at target x = 70.
    ilTile r(region.x, region.y, 0, region.nx, region.ny, 1);
    // A fill that is not 0 acts outside the bounds too; a fill of 0 lets everything there through.
    if (m_mask->getFill().getElem(0) == 0.0)
        r = ilTile(r, ilTile(bounds.x - m_offsetX, bounds.y - m_offsetY, 0, bounds.nx, bounds.ny, 1));
    return r.empty() ? kMaskingEmpty : r;
}

// ---------------------------------------------------------------------------------------------
// Snapshot and restore

void MaskingPaintOps::PreMask(const ilTile& region)
{
    ilTile r = maskedPart(region);
    if (r.empty())
        return;
    if (!m_snapshot) {
        ilImage* target = target_img();
        if (!target)
            return;
        // Seeded from the target, the snapshot shares its pages copy-on-write: the target's later
        // writes leave the snapshot as it was, and no pixel is copied now.
        m_snapshot = new ilSmartImage(target, 0, 0, 0, -1);
        m_snapshot->ref();
        m_snapshot->ReferenceSeedPages(&r);
        m_restore = r;
        m_snapshotTaken = true;
        return;
    }
    // Later regions join the existing snapshot. They must be referenced before the write reaches
    // them, or the snapshot would hold painted pixels there.
    m_snapshot->ReferenceSeedPages(&r);
    add_tile(m_restore, r);
}

// The copy names PaintOps:: explicitly because p may be this painter: a virtual call would enter
// this class's rect_copy, which snapshots and restores by itself and would lead back here.
void MaskingPaintOps::DoPostMask(PaintOps* p, const ilTile& region)
{
    if (!p || !m_snapshot)
        return;
    const ilTile r = maskedPart(region);
    if (r.empty())
        return;
    BlendFactor source = eBlendOne, destination = eBlendZero;
    const bool haveFactors = p->get_blend_func(source, destination) == 0;
    p->dst_copy_img(m_snapshot);
    p->SetMaskBlend(true);
    (void)p->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    // The forwarding copy: the mask is the source, the snapshot the saved copy, and the blend
    // dispatch mixes the painted target with the snapshot by the mask.
    (void)p->PaintOps::rect_copy(r.x, r.y, r.nx, r.ny, m_mask, r.x + m_offsetX, r.y + m_offsetY, nullptr, 1.0f, 1.0f);
    p->SetMaskBlend(false);
    if (haveFactors)
        (void)p->blend_func(source, destination);
}

// Discards the snapshot without blending it, so a caller that wants the mask applied has to run
// DoPostMask first.
void MaskingPaintOps::finish()
{
    ilImage::sRelease(m_snapshot);
    m_snapshot = nullptr;
    m_restore = kMaskingEmpty;
    m_processed = kMaskingEmpty;
    m_snapshotTaken = false;
}

void MaskingPaintOps::restoreAndFinish()
{
    if (m_snapshotTaken)
        DoPostMask(this, m_restore);
    finish();
}

// ---------------------------------------------------------------------------------------------
// Rectangles

template <class Write>
int MaskingPaintOps::maskedWrite(const ilTile& region, Write write)
{
    if (outsideProtected() && missesMask(region))
        return 0;
    PreMask(region);
    const int result = write();
    // This also happens inside an operation: the restore then covers the streamed dabs snapshotted
    // so far, and since finish() clears m_processed, the next streamed dab starts a new snapshot.
    if (m_snapshotTaken)
        restoreAndFinish();
    return result;
}

int MaskingPaintOps::rect_write(int x, int y, int w, int h, void* pixels, const ilConfig* config)
{
    return maskedWrite(ilTile(x, y, 0, w, h, 1), [&] { return PaintOps::rect_write(x, y, w, h, pixels, config); });
}

int MaskingPaintOps::rect_fill(int x, int y, int w, int h, void* pixel, const ilConfig* config)
{
    return maskedWrite(ilTile(x, y, 0, w, h, 1), [&] { return PaintOps::rect_fill(x, y, w, h, pixel, config); });
}

int MaskingPaintOps::rect_copy(int x, int y, int w, int h, ilImage* source, int sourceX, int sourceY,
                               const ilConfig* config, float scaleX, float scaleY)
{
    return maskedWrite(ilTile(x, y, 0, w, h, 1), [&] {
        return PaintOps::rect_copy(x, y, w, h, source, sourceX, sourceY, config, scaleX, scaleY);
    });
}

int MaskingPaintOps::rect_read(int x, int y, int w, int h, void* pixels, const ilConfig* config)
{
    ilImage* image = GetMaskedTargetImg(ilTile(x, y, 0, w, h, 1));
    if (!image)
        return -1;
    return image->getSubTile3D(x, y, 0, w, h, 1, pixels, x, y, 0, w, h, 1, config);
}

ilImage* MaskingPaintOps::GetMaskedTargetImg(const ilTile& region)
{
    ilImage* target = target_img();
    // Without a snapshot no restore is pending, so the target itself already shows the final
    // pixels.
    if (!m_snapshot || !target)
        return target;
    if (!m_maskedView) {
        m_maskedView = new ilSmartImage(target->getFill());
        m_maskedView->ref();
        m_maskedViewPainter = new PaintOps(m_maskedView, 1);
        m_maskedViewPainter->ref();
        (void)m_maskedViewPainter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    }
    (void)m_maskedView->copyTileCfg(region.x, region.y, 0, region.nx, region.ny, 1, target, region.x, region.y, 0,
                                    nullptr, 1);
    // The restore is applied to the view only; the target keeps its unmasked paint until the real
    // restore.
    DoPostMask(m_maskedViewPainter, region);
    return m_maskedView;
}

ilTile MaskingPaintOps::getUnMaskedBounds()
{
    const ilTile bounds = PaintOps::getUnMaskedBounds();
    if (!outsideProtected())
        return bounds;
    m_mask->ForceShrinkAttempt(false);
    const ilTile cut(bounds, m_mask->getBounds());
    return cut.empty() ? ilTile(cut.x, cut.y, 0, 0, 0, 1) : cut;
}

// ---------------------------------------------------------------------------------------------
// Dabs

ilTile MaskingPaintOps::dabRegion(float x, float y, float r)
{
    const int x0 = maskingTrunc(x - r), y0 = maskingTrunc(y - r);
    // For x = 10.5 and r = 3 the edges truncate to 7 and 13, so the tile starts at 6 and is 13 - 7
    // + 3 = 9 wide, covering pixels 6 to 14.
    return ilTile(x0 - 1, y0 - 1, 0, maskingTrunc(r + x) - x0 + 3, maskingTrunc(r + y) - y0 + 3, 1);
}

int MaskingPaintOps::connect_stamps(int a, int b, int c)
{
    const int result = PaintOps::connect_stamps(a, b, c);
    m_hasLastDab = false;
    return result;
}

int MaskingPaintOps::connect_stamps() const { return PaintOps::connect_stamps(); }

int MaskingPaintOps::draw_stamps(const Point* points, int count, float (*unused)())
{
    if (!points || count <= 0)
        return 0;
    float minX = points[0].x, minY = points[0].y;
    // A connected stroke also paints between the previous dab and the first point, so the box
    // starts from that dab.
    if (connect_stamps() && m_hasLastDab) {
        minX = m_lastDabX;
        minY = m_lastDabY;
    }
    float maxX = minX, maxY = minY;
    for (int i = 0; i < count; ++i) {
        minX = std::fmin(minX, points[i].x);
        minY = std::fmin(minY, points[i].y);
        maxX = std::fmax(maxX, points[i].x);
        maxY = std::fmax(maxY, points[i].y);
    }
    const float r = stampRadius();
    const int x0 = maskingTrunc(minX - r), y0 = maskingTrunc(minY - r);
    const ilTile region(x0 - 1, y0 - 1, 0, maskingTrunc(maxX + r) - x0 + 3, maskingTrunc(maxY + r) - y0 + 3, 1);
    int result = 0;
    if (!(outsideProtected() && missesMask(region))) {
        PreMask(region);
        result = PaintOps::draw_stamps(points, count, unused);
        if (m_snapshotTaken)
            restoreAndFinish();
    }
    // Recorded even when drawing was skipped, so that a stroke re-entering the mask connects from
    // its true last position.
    m_lastDabX = points[count - 1].x;
    m_lastDabY = points[count - 1].y;
    m_lastDabRadius = r;
    m_hasLastDab = true;
    return result;
}

int MaskingPaintOps::draw_stamps(PointStream& stream, float (*unused)())
{
    if (!m_mask)
        return PaintOps::draw_stamps(stream, unused);
    Point p;
    while (stream.next(p)) {
        // The stream prepares the stamp for each dab, so the radius is read after next().
        const float r = stampRadius();
        ilTile region = dabRegion(p.x, p.y, r);
        const bool skipped = outsideProtected() && missesMask(region);
        // The previous dab keeps its own radius here, since the stamp's radius may have changed
        // with this dab.
        if (connect_stamps() && m_hasLastDab)
            add_tile(region, dabRegion(m_lastDabX, m_lastDabY, m_lastDabRadius));
        // Joining the processed region makes m_processed grow through the operation, so the
        // subtraction below needs just one rectangle.
        add_tile(region, m_processed);
        SnapOutTile_(region);
        // Only the pages not yet in the snapshot are added: a stroke takes each page once.
        if (m_processed.empty()) {
            PreMask(region);
        } else {
            // Yields the parts of region outside m_processed: with x 0 to 255 processed and a
            // region of 0 to 511, only 256 to 511 is added.
            ilTileComposeIter parts(region, m_processed, ilAoutB);
            while (parts.more())
                PreMask(parts.getTile());
        }
        int result = 0;
        if (!skipped)
            result = PaintOps::draw_stamps(&p, 1, unused);
        m_processed = region;
        m_lastDabX = p.x;
        m_lastDabY = p.y;
        m_lastDabRadius = r;
        m_hasLastDab = true;
        // Outside an operation each dab is restored before the next one, and the cleared region
        // makes the next dab snapshot its pages afresh.
        if (!m_inOperation) {
            if (m_snapshotTaken)
                restoreAndFinish();
            m_processed = kMaskingEmpty;
        }
        // A failing dab ends the stream only after its bookkeeping and any immediate restore are
        // done.
        if (result != 0)
            return result;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Operations

void MaskingPaintOps::BeginOperation()
{
    if (m_inOperation)
        EndOperation();
    m_processed = kMaskingEmpty;
    m_restore = kMaskingEmpty;
    m_hasLastDab = false;
    m_inOperation = true;
    PaintOps::BeginOperation();
}

void MaskingPaintOps::EndOperation()
{
    // The wrapped painter ends first, so that anything it still writes into the snapshotted region
    // comes before the restore.
    PaintOps::EndOperation();
    if (!m_inOperation)
        return;
    m_inOperation = false;
    if (m_snapshot)
        restoreAndFinish();
}
