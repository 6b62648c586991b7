// The software painter's stamps: choosing the stamp implementation and drawing dabs, from a
// list of points or from a stroke's stream with its symmetric copies.

#include "SoftPaintOps.h"

#include "FeedbackStampImpl.h"
#include "ILStampImpl.h"
#include "ImagePaintObj.h"
#include "SepILStampImpl.h"
#include "Stamp.h"
#include "StampDrawContext.h"
#include "XYStream.h"

#include "ilImage.h"
#include "ilSPMemoryImg.h"

// Picks one of three stamp implementations for the current stamp and draws dabs through it.
// set_stamp must run first, because both draw_stamps overloads return -1 while m_currentImpl is
// null. Each draw holds the target pages and defers blends around its puts, joins the dab tiles
// into one rectangle, and reports that once through tile_was_modified. The stream version also
// clips points and adds mirrored dabs.
void SoftPaintOps::releaseStampImpls()
{
    // m_currentImpl only aliases one of the three owned objects below, so it is cleared rather
    // than deleted.
    m_currentImpl = nullptr;
    delete m_feedbackImpl;
    delete m_sepImpl;
    delete m_plainImpl;
    m_feedbackImpl = nullptr;
    m_sepImpl = nullptr;
    m_plainImpl = nullptr;
    Resource::unref(m_stamp);
    m_stamp = nullptr;
}

int SoftPaintOps::set_stamp(Stamp* stamp, StampFeedback feedback)
{
    // The new stamp is referenced before the old one is released, so passing the stamp already
    // held cannot drop its last reference in between.
    if (stamp)
        stamp->ref();
    Resource::unref(m_stamp);
    m_stamp = stamp;
    m_lastDrawPixels = -1;
    if (!m_stamp) {
        if (m_currentImpl)
            (void)m_currentImpl->implement(nullptr);
        m_currentImpl = nullptr;
        return 0;
    }

    ImagePaintObj* source = m_stamp->get_source();
    ilImage* sourceImage = source ? source->image(0, 0) : nullptr;
    const bool oneColor = sourceImage && sourceImage->getWidth() == 1 && sourceImage->getHeight() == 1;
    bool separate = oneColor;
    ImagePaintObj* mask = m_stamp->get_stamp_mask();
    const bool styled = IsMarkerBlend() || IsSmudgeBlend() || IsAcrylicBlend() || IsMarkerColorlessBlend();
    // A 1x1 source normally takes the separate path. With a mask image and none of the four styled
    // blends, m_forceSepIl decides instead.
    if (mask && mask->image(0, 0) && !styled && oneColor)
        separate = m_forceSepIl;

    StampImpl* chosen = nullptr;
    // Feedback outranks the other choices. Implementations are created on first need and kept, so
    // a reused one must be given the new feedback and stamp.
    if (feedback) {
        if (!m_feedbackImpl)
            m_feedbackImpl = new FeedbackStampImpl(m_stamp, *this, feedback);
        m_feedbackImpl->setFeedback(feedback);
        chosen = m_feedbackImpl;
    } else if (separate || m_stamp->get_method() == eSrcToStampCanvas) {
        if (!m_sepImpl)
            m_sepImpl = new SepILStampImpl(m_stamp, *this);
        chosen = m_sepImpl;
    } else {
        if (!m_plainImpl)
            m_plainImpl = new ILStampImpl(m_stamp, *this);
        chosen = m_plainImpl;
    }
    (void)chosen->implement(m_stamp);
    // The previous implementation is detached only when the choice changes; otherwise this would
    // undo the implement call just made.
    if (chosen != m_currentImpl) {
        if (m_currentImpl)
            (void)m_currentImpl->implement(nullptr);
        m_currentImpl = chosen;
    }
    return m_currentImpl->implemented() ? 1 : 0;
}

// Returns the first nonzero put result, which ends the loop. Dabs placed before it still count and
// are still reported as modified.
int SoftPaintOps::draw_stamps(const Point* points, int count, float (*)())
{
    AllocateLowOrderBits();
    if (!m_currentImpl)
        return -1;
    if (count <= 0 || !points)
        return 0;
    StampDrawContext::sGet().setDabsDrawn();
    (void)m_currentImpl->begin_put();
    holdTargetPages(true);
    deferBlends(true);
    ilTile dab, joined;
    int result = 0;
    int drawn = 0;
    std::int64_t pixels = 0;
    for (int i = 0; i < count; ++i) {
        result = m_currentImpl->put(points[i].x - 0.5f, points[i].y - 0.5f, dab);
        if (result != 0)
            break;
        // Widened before multiplying: a 50000 by 50000 dab is 2.5 billion pixels, beyond a 32-bit
        // int. Overlapping dabs are counted in full each time.
        pixels += std::int64_t(dab.nx) * dab.ny;
        if (drawn++ == 0)
            joined = dab;
        else
            update_tile(joined, dab);
    }
    m_currentImpl->end_put();
    deferBlends(false);
    holdTargetPages(false);
    if (drawn > 0) {
        m_lastDrawPixels = pixels;
        tile_was_modified(joined);
    }
    return result;
}

int SoftPaintOps::draw_stamps(PointStream& stream, float (*)())
{
    if (!m_currentImpl)
        return -1;
    Point p;
    // An empty stream leaves here, before pages are held or blends deferred.
    if (!stream.next(p))
        return 0;
    StampDrawContext& context = StampDrawContext::sGet();
    context.setDabsDrawn();

    holdTargetPages(true);
    deferBlends(true);
    bool pointDrawn = false;
    bool haveRect = false;
    ilTile rect, dab;
    int result = 0;
    std::int64_t pixels = 0;
    // Shared by the direct and mirrored dabs; a failed put adds neither pixels nor area.
    const auto putDab = [&](float x, float y) {
        const int r = m_currentImpl->put(x, y, dab);
        if (r == 0) {
            pixels += std::int64_t(dab.nx) * dab.ny;
            if (!haveRect)
                rect = dab;
            else
                update_tile(rect, dab);
            haveRect = true;
        }
        return r;
    };
    do {
        const ilTile& clip = GetBrushClippingRect();
        // Both edges are inclusive, and only the stream's point is tested, not its mirrored
        // copies. Here continue still evaluates stream.next, so the loop advances.
        if (p.x < clip.x || p.x > clip.x + clip.nx || p.y < clip.y || p.y > clip.y + clip.ny)
            continue;
        const StampDrawContext::Geometry g = context.geometry();
        if (!pointDrawn)
            (void)m_currentImpl->begin_put();
        if (!context.isValidPointForXSymmetry(p.x, p.y) || !context.isValidPointForYSymmetry(p.x, p.y))
            continue;
        pointDrawn = true;
        // Mirror positions about the centre lines of the canvas, in the current layer's space.
        const float mirroredX = static_cast<float>(g.width) - p.x - 2.0f * static_cast<float>(g.layerX) -
                                2.0f * static_cast<float>(g.stackX) - 0.5f;
        // The offsets count twice, once into canvas space and once back. With height 100 and
        // offsets summing to 10, y 20.5 puts the direct dab at 20 and the mirrored one at 59; on
        // the canvas those are 30 and 69.
        const float mirroredY = static_cast<float>(g.height) - p.y - 2.0f * static_cast<float>(g.layerY) -
                                2.0f * static_cast<float>(g.stackY) - 0.5f;
        int last = putDab(p.x - 0.5f, p.y - 0.5f);
        // ySymmetry flips x and xSymmetry flips y; with both set, a point yields four dabs.
        if (g.ySymmetry)
            last = putDab(mirroredX, p.y - 0.5f);
        if (g.xSymmetry)
            last = putDab(p.x - 0.5f, mirroredY);
        if (g.xSymmetry && g.ySymmetry)
            last = putDab(mirroredX, mirroredY);
        if (last != 0) {
            result = last;
            break;
        }
    } while (stream.next(p));

    if (pointDrawn)
        m_currentImpl->end_put();
    deferBlends(false);
    holdTargetPages(false);
    // Without a successful put, m_lastDrawPixels keeps its earlier value and nothing is reported.
    if (haveRect) {
        m_lastDrawPixels = pixels;
        tile_was_modified(rect);
    }
    return result;
}

void SoftPaintOps::SetStampSourceImage(aw::Reference<ilSPMemoryImg> image)
{
    // The image is held by the separate implementation alone, so this does nothing until set_stamp
    // has created one.
    if (m_sepImpl)
        m_sepImpl->setStampSourceImage(image);
}

aw::Reference<ilSPMemoryImg> SoftPaintOps::GetStampSourceImage() const
{
    return m_sepImpl ? m_sepImpl->getStampSourceImage() : aw::Reference<ilSPMemoryImg>();
}

void SoftPaintOps::CleanStampSourceImage()
{
    if (m_sepImpl)
        m_sepImpl->cleanStampSourceImage();
}

void SoftPaintOps::prepareSepSourceLowBytes()
{
    if (m_sepImpl)
        prepareStampSourceLowBytes(m_sepImpl->getStampWidth(), m_sepImpl->getStampHeight());
}
