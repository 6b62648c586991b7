/*
 * Turns a stamp's settings into a comparable key for looking up dab images. The constructor reads
 * the stamp, and MakeStampXform reduces radius, squish, angle and extra transform to a snapped
 * matrix. That snapping is what makes the exact float comparison in operator== and the float sum
 * in hash usable, since nearly equal shapes come out as identical numbers. The pointers to
 * profile, source and mask are counted references, so each path that sets them ends in hold and
 * each path that drops them goes through release.
 */
#include "ILStampImgKey.h"

#include "ilTruncate.h"
#include "GenericFunction.h"
#include "ILStampImg.h"
#include "ImagePaintObj.h"
#include "Stamp.h"

#include "ilImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// x rounded half away from zero to whole pixels (the half added in double), or to 1/16 pixel.
double keyWholePixels(double v) { return il::truncToInt32(v + 0.5); }
// For example, 10.30 gives trunc(164.8 + 0.5) = 165, so 10.3125; 10.32 gives the same value.
double keySixteenths(double v) { return il::truncToInt32(16.0 * v + 0.5) / 16.0; }

} // namespace

ILStampImgKey::ILStampImgKey() = default;

ILStampImgKey::ILStampImgKey(const Stamp* stamp, float fx, float fy, int flag)
{
    if (!stamp)
        return;
    m_profile = stamp->get_profile();
    m_source = flag ? nullptr : stamp->get_source();
    m_mask = stamp->get_stamp_mask();
    m_opacityLevel = ILStampImg::sOpacityLevel(stamp->get_opacity());
    m_tableSize = ILStampImg::sTableSize(stamp->get_radius());
    if (ILStampImg::sIsSmallRadius(stamp->get_radius())) {
        m_centerOffsetX = il::truncToInt32(255.0f * fx);
        m_centerOffsetY = il::truncToInt32(255.0f * fy);
    }
    // Read from the stamp, not from m_source, so a key made with a non-zero flag still tells
    // sources of different channel counts apart.
    ImagePaintObj* source = stamp->get_source();
    ilImage* sourceImage = source ? source->image(0, 0) : nullptr;
    m_sourceChannels = static_cast<std::int16_t>(sourceImage ? sourceImage->getNumChans() : 0);
    MakeStampXform(m_transform, stamp);
    hold();
}

ILStampImgKey::ILStampImgKey(const ILStampImgKey& other)
    : m_profile(other.m_profile), m_source(other.m_source), m_mask(other.m_mask),
      m_opacityLevel(other.m_opacityLevel), m_tableSize(other.m_tableSize), m_centerOffsetX(other.m_centerOffsetX),
      m_centerOffsetY(other.m_centerOffsetY), m_sourceChannels(other.m_sourceChannels),
      m_transform(other.m_transform)
{
    hold();
}

ILStampImgKey& ILStampImgKey::operator=(const ILStampImgKey& other)
{
    if (this == &other)
        return *this;
    // other's objects are referenced before ours are released: they may be the same objects.
    ILStampImgKey keep(*this);
    // keep still holds a reference on each old object, so none can die here; those references go
    // when keep leaves scope, after hold has taken the new ones.
    release();
    m_profile = other.m_profile;
    m_source = other.m_source;
    m_mask = other.m_mask;
    m_opacityLevel = other.m_opacityLevel;
    m_tableSize = other.m_tableSize;
    m_centerOffsetX = other.m_centerOffsetX;
    m_centerOffsetY = other.m_centerOffsetY;
    m_sourceChannels = other.m_sourceChannels;
    m_transform = other.m_transform;
    hold();
    return *this;
}

ILStampImgKey::~ILStampImgKey() { release(); }

void ILStampImgKey::hold()
{
    Resource::ref(m_profile);
    Resource::ref(m_source);
    Resource::ref(m_mask);
}

void ILStampImgKey::release()
{
    Resource::unref(m_profile);
    Resource::unref(m_source);
    Resource::unref(m_mask);
}

bool ILStampImgKey::operator==(const ILStampImgKey& other) const
{
    if (m_source && m_source != other.m_source)
        return false;
    if (m_mask != other.m_mask)
        return false;
    // Profiles match by value, so separate but equal function objects can share an image; a null
    // profile matches only another null.
    if (m_profile != other.m_profile && !(m_profile && other.m_profile && *m_profile == *other.m_profile))
        return false;
    if (m_sourceChannels != other.m_sourceChannels || m_opacityLevel != other.m_opacityLevel ||
        m_tableSize != other.m_tableSize)
        return false;
    const Matrix2D& a = m_transform;
    const Matrix2D& b = other.m_transform;
    return a.m0 == b.m0 && a.m3 == b.m3 && a.m2 == b.m2 && a.m1 == b.m1;
}

std::uint32_t ILStampImgKey::hash(std::uint32_t bucketMask) const
{
    const Matrix2D& m = m_transform;
    // Profile, mask, source and channel count stay out of the sum: keys differing only there share
    // a bucket, and operator== separates them. With matrix 10, 0, 0, 10, table size 100 and level
    // 24, the sum is 40 + 400 + 24 = 464, and a mask of 255 gives bucket 208.
    const float mix = ((m.m1 * 217.0f + m.m0) + m.m2 * 81.0f) + m.m3 * 3.0f;
    const std::uint32_t h = static_cast<std::uint32_t>(il::truncToInt32(mix)) +
                            4u * static_cast<std::uint32_t>(m_tableSize) + static_cast<std::uint32_t>(m_opacityLevel);
    return h & bucketMask;
}

void ILStampImgKey::MakeStampXform(Matrix2D& out, const Stamp* stamp)
{
    out = Matrix2D();
    if (!stamp)
        return;
    const double r = stamp->get_radius();
    const double s = stamp->get_squish();
    const double a = stamp->get_angle();
    const Matrix2D& t = stamp->get_xform();
    const bool identity = t.isIdentity();

    // Without an extra transform the factors are known directly: axes r and r s, no shear, turned
    // by -a.
    double h = r, g = r * s, e = 0.0, phi = -a;
    if (!identity) {
        const double th = -a * kDegToRad;
        const double a0 = r * std::cos(th), a1 = r * s * std::sin(th);
        const double a2 = -r * std::sin(th), a3 = r * s * std::cos(th);
        const double m0 = t.m0 * a0 + t.m1 * a2, m1 = t.m0 * a1 + t.m1 * a3;
        const double m2 = t.m2 * a0 + t.m3 * a2, m3 = t.m2 * a1 + t.m3 * a3;
        // The matrix is R(phi) L, so its second column is g (sin phi, cos phi), which yields g and
        // phi. The determinant is h g, and the dot product of the columns is e h g. Radius 10 with
        // T = [[1, 0.5], [0, 1]] gives columns (10, 0) and (5, 10): g = 11.18, h = 8.94, e = 0.5,
        // phi = 26.57.
        g = std::hypot(m1, m3);
        const double det = m0 * m3 - m1 * m2;
        if (g == 0.0) {
            // The second column vanished (squish 0, or T flattens it): h / g and the shear would
            // divide by zero. The dab is the line along the first column, (m0, m2) = h (c, -s').
            h = std::hypot(m0, m2);
            phi = std::atan2(-m2, m0) / kDegToRad;
        } else {
            h = det / g;
            // No area: h is 0 and the shear has no effect (and no finite value).
            e = det == 0.0 ? 0.0 : (m0 * m1 + m2 * m3) / det;
            phi = std::atan2(m1, m3) / kDegToRad;
        }
    }

    // Truncation goes toward zero, so the half takes the sign of phi: 26.57 becomes 27 and -4
    // becomes -3.
    phi = phi >= 0.0 ? 3.0 * il::truncToInt32(phi / 3.0 + 0.5)
                     : 3.0 * il::truncToInt32(phi / 3.0 - 0.5);

    const double smallLimit = ILStampImg::EnableMaxAARadius ? ILStampImg::kMaxSmallRadius : 0.0;
    if (!identity || std::max(h, g) > smallLimit) {
        h = keyWholePixels(h);
        g = keyWholePixels(g);
    } else {
        h = keySixteenths(h);
        g = keySixteenths(g);
    }

    // Both signs snap alike: 0.27 becomes 0.3 and -0.27 becomes -0.3, while 0.03 becomes 0.
    if (e > 1.5)
        e = 1.5;
    else if (e < -1.5)
        e = -1.5;
    else if (e > 0.0)
        e = std::floor((e + 0.05) * 10.0) / 10.0;
    else if (e < 0.0)
        e = -std::floor((0.05 - e) * 10.0) / 10.0;

    // An unturned dab (the usual one) needs no cosine and sine: theirs at 0 are 1 and 0 exactly.
    const double c = phi == 0.0 ? 1.0 : std::cos(phi * kDegToRad);
    const double sn = phi == 0.0 ? 0.0 : std::sin(phi * kDegToRad);
    // Multiplies R(phi) L out again. The example above, snapped to h = 9, g = 11, e = 0.5 and phi
    // = 27, gives about 10.06, 4.99, -0.08, 9.80 in place of 10, 5, 0, 10.
    out.m0 = static_cast<float>((e * sn + c) * h);
    out.m1 = static_cast<float>(g * sn);
    out.m2 = static_cast<float>((e * c - sn) * h);
    out.m3 = static_cast<float>(g * c);
}
