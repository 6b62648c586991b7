/*
 * Puts the dabs of one stamp into a painter. implement binds the stamp and observes it; put gets
 * an image and its corner from impl_img_, copies it and reports the changed rectangle, scaled by
 * the factors that begin_put read from the painter beforehand. Images come from a private instance
 * when the stamp's method is eSrcToStampCanvas, and otherwise from a cache shared by all objects
 * of this class. update keeps the private copy in step with the stamp and switches between the two
 * sources when the method changes.
 */
#include "ILStampImpl.h"

#include "ILStampImg.h"
#include "ImagePaintObj.h"
#include "PaintOps.h"
#include "Stamp.h"

#include "ilImage.h"
#include "ilTruncate.h"

#include <bit>
#include <cmath>

ILStampImpl::ILStampImpl(Stamp* stamp, PaintOps& painter) : StampImpl(painter) { (void)implement(stamp); }

ILStampImpl::~ILStampImpl()
{
    // m_stamp is null here if the stamp died first, because disconnect clears it.
    if (m_stamp)
        m_stamp->detach(this);
    dropPrivate();
}

StampImplCache& ILStampImpl::cache_()
{
    // Never destroyed: entries hold images and stamps that may outlive static destruction order.
    static StampImplCache* cache = new StampImplCache;
    return *cache;
}

void ILStampImpl::reset_cache() { cache_().invalidate(); }

void ILStampImpl::dropPrivate()
{
    delete m_private;
    // impl_img_ and update choose their path by testing this pointer, so it must not outlive the
    // instance.
    m_private = nullptr;
}

bool ILStampImpl::implement(Stamp* stamp)
{
    // Compared directly: a derived implementation's implementing() speaks of another stamp.
    if (stamp && stamp == m_stamp)
        return implemented();
    if (m_stamp)
        m_stamp->detach(this);
    m_stamp = stamp;
    // Forgets the instance found for the old stamp, so the new stamp's first cached dab goes
    // through a real lookup.
    m_lastInstance = nullptr;
    dropPrivate();
    if (m_stamp) {
        m_stamp->attach(this);
        if (m_stamp->get_method() == eSrcToStampCanvas)
            m_private = new StampImplInst(m_stamp, 0.0f, 0.0f);
    }
    return implemented();
}

int ILStampImpl::begin_put()
{
    painter().get_scale(m_scaleX, m_scaleY);
    m_unitScale = m_scaleX == 1.0f && m_scaleY == 1.0f ? 1 : 0;
    return 0;
}

ILStampImg* ILStampImpl::impl_img_(float x, float y, int& left, int& top, int& width, int& height)
{
    if (!m_stamp)
        return nullptr;
    // floor, not truncation, keeps the fraction non-negative left of the origin: x = -0.25 splits
    // into -1 and 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const float dx = x - fx, dy = y - fy;
    ILStampImg* image = nullptr;
    if (m_private) {
        image = m_private->image();
        image->set_center_offset(dx, dy);
    } else {
        image = cachedInstance(dx, dy)->image();
    }
    width = image->getWidth();
    height = image->getHeight();
    // The dab is centred on the whole pixel: x = 100.6 with a 21 pixel wide image gives left = 100
    // - 10 = 90, covering pixels 90 to 110.
    left = il::truncToInt32(fx) - (width >> 1);
    top = il::truncToInt32(fy) - (height >> 1);
    return image;
}

ILStampImpl::DabShapeInputs ILStampImpl::DabShapeInputs::of(const Stamp& stamp)
{
    DabShapeInputs in;
    in.profile = stamp.get_profile();
    in.source = stamp.get_source();
    in.mask = stamp.get_stamp_mask();
    in.opacityLevel = ILStampImg::sOpacityLevel(stamp.get_opacity());
    ilImage* sourceImage = in.source ? stamp.get_source()->image(0, 0) : nullptr;
    in.sourceChannels = sourceImage ? sourceImage->getNumChans() : 0;
    // This switch decides how MakeStampXform snaps sizes, so changing it can change the dab even
    // when the stamp stays the same.
    in.smallRadii = ILStampImg::EnableMaxAARadius;
    // Floats are recorded as bit patterns, which makes the comparison exact; 0 and -0 count as
    // different, at the cost of one extra lookup.
    in.radius = std::bit_cast<std::uint32_t>(stamp.get_radius());
    in.squish = std::bit_cast<std::uint32_t>(stamp.get_squish());
    in.angle = std::bit_cast<std::uint32_t>(stamp.get_angle());
    const Matrix2D& t = stamp.get_xform();
    in.xform[0] = std::bit_cast<std::uint32_t>(t.m0);
    in.xform[1] = std::bit_cast<std::uint32_t>(t.m1);
    in.xform[2] = std::bit_cast<std::uint32_t>(t.m2);
    in.xform[3] = std::bit_cast<std::uint32_t>(t.m3);
    return in;
}

StampImplInst* ILStampImpl::cachedInstance(float dx, float dy)
{
    StampImplCache& cache = cache_();
    const DabShapeInputs shape = DabShapeInputs::of(*m_stamp);
    // Skips building a key and searching when neither the cache nor the recorded inputs have
    // changed since the last lookup. dx and dy play no part, because keys do not compare the
    // centre offset.
    if (m_lastInstance && cache.changes() == m_lastChanges && shape == m_lastShape) {
        cache.countHitOnMostRecent();
        return m_lastInstance;
    }
    m_lastInstance = cache.get_instance(m_stamp, dx, dy);
    // Read after get_instance, so a change made by that very call does not defeat the shortcut for
    // the next dab.
    m_lastChanges = cache.changes();
    m_lastShape = shape;
    return m_lastInstance;
}

void ILStampImpl::scaleToTarget(ilTile& modified) const
{
    if (m_unitScale)
        return;
    // Position rounds down and size rounds up: at scale 0.5, x = 90 and nx = 21 become 45 and 11.
    const float x = std::floor(modified.x * m_scaleX);
    const float y = std::floor(modified.y * m_scaleY);
    const float w = std::ceil(modified.nx * m_scaleX);
    const float h = std::ceil(modified.ny * m_scaleY);
    modified.x = il::truncToInt32(x);
    modified.y = il::truncToInt32(y);
    modified.nx = il::truncToInt32(w);
    modified.ny = il::truncToInt32(h);
}

int ILStampImpl::put(float x, float y, ilTile& modified)
{
    int left = 0, top = 0, width = 0, height = 0;
    ILStampImg* image = impl_img_(x, y, left, top, width, height);
    if (!image)
        return -1;
    // The painter receives the corner and size unscaled; only the reported rectangle is scaled. On
    // failure modified is left untouched.
    const int result = painter().rect_copy(left, top, width, height, image, 0, 0, nullptr, 1.0f, 1.0f);
    if (result != 0)
        return result;
    modified.x = left;
    modified.y = top;
    modified.nx = width;
    modified.ny = height;
    scaleToTarget(modified);
    return 0;
}

bool ILStampImpl::copyShapeChange(Stamp& copy, const Stamp& s)
{
    // Copies just the setting named by the change code. False means the code is not handled here,
    // and update then deals with source, source offset and whole-stamp changes itself.
    switch (s.get_change_code()) {
    case Stamp::eChangeRadius:
        copy.set_radius(s.get_radius());
        return true;
    case Stamp::eChangeProfile:
        copy.set_profile(s.get_profile());
        return true;
    case Stamp::eChangeMask:
        copy.set_stamp_mask(s.get_stamp_mask());
        return true;
    case Stamp::eChangeOpacity:
        // The stroke opacity counts only when opacity is deferred; otherwise the dab opacity is
        // passed for both.
        copy.set_opacity(s.get_opacity(), s.is_opacity_deferred() ? s.get_stroke_opacity() : s.get_opacity(),
                         s.is_opacity_deferred());
        return true;
    case Stamp::eChangeSquish:
        copy.set_squish(s.get_squish());
        return true;
    case Stamp::eChangeAngle:
        copy.set_angle(s.get_angle());
        return true;
    case Stamp::eChangeXform:
        copy.set_xform(s.get_xform());
        return true;
    default:
        return false;
    }
}

void ILStampImpl::update(Observable* changed)
{
    if (!m_stamp || changed != static_cast<Observable*>(m_stamp))
        return;
    if (m_private) {
        Stamp& copy = *m_private->stamp();
        const Stamp& s = *m_stamp;
        if (!copyShapeChange(copy, s)) {
            switch (s.get_change_code()) {
            case Stamp::eChangeSource:
                copy.set_source(s.get_source());
                break;
            case Stamp::eChangeSourceOffset:
                copy.set_source_offset(s.get_source_offset_x(), s.get_source_offset_y());
                break;
            case Stamp::eChangeAll:
                copy = s;
                break;
            default:
                break;
            }
        }
    }
    // Tested on each notification from the stamp, whatever its code. An instance created here is
    // built from the stamp as it now stands, so it needs no change copied into it.
    const bool sampled = m_stamp->get_method() == eSrcToStampCanvas;
    if (sampled && !m_private)
        m_private = new StampImplInst(m_stamp, 0.0f, 0.0f);
    else if (!sampled && m_private)
        dropPrivate();
}

void ILStampImpl::disconnect(Observable* dying)
{
    if (m_stamp && dying == static_cast<Observable*>(m_stamp)) {
        // No detach here, since the stamp is already going away. With m_stamp null, put returns -1
        // until implement binds another stamp.
        m_stamp = nullptr;
        m_lastInstance = nullptr;
        dropPrivate();
    }
}
