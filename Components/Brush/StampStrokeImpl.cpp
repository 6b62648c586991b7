/*
 * Turns the points of a stroke into a sequence of dabs. update passes each pending point to
 * new_point_, which applies the first point's values to the stamp and, for later points, prepares
 * a line for each changing value before handing this object to the painter's draw_stamps. next
 * yields one dab position per call and sets the stamp for that dab. Between segments the stamp
 * carries the current values, while the jitter, rotation and smear settings are static and shared
 * by all strokes.
 */
#include "StampStrokeImpl.h"

#include "PaintOps.h"
#include "Stamp.h"
#include "Stroke.h"

#include "ilTruncate.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

// The jitters scale rand() by 2^31 and take its low bytes as noise: both assume the full
// 31-bit range of glibc's generator.
static_assert(RAND_MAX == 2147483647, "stroke jitter expects rand() to span 0 .. 2^31 - 1");

double StampStrokeImpl::StampStrokeSpacingBias_ = 0.0;
double StampStrokeImpl::StampStrokeSpacingJitter_ = 0.0;
double StampStrokeImpl::StampStrokeRotationJitter_ = 0.0;
double StampStrokeImpl::StampStrokeOpacityJitter_ = 0.0;
double StampStrokeImpl::StampStrokeRadiusJitter_ = 0.0;
std::int32_t StampStrokeImpl::StampStrokeRotate_ = 0;
std::int32_t StampStrokeImpl::StampStrokeSmear_ = 0;
std::int32_t StampStrokeImpl::LastRotationRandom_ = 0;

namespace {

// Sixteen bits of noise from two draws of rand(), a byte each.
int strokeNoise16()
{
    // The high byte is drawn first, in a statement of its own, so the order of the draws is fixed;
    // bytes 0x12 and 0x34 give 0x1234, and the result spans 0 to 65535.
    const int hi = std::rand() & 0xff;
    const int lo = std::rand() & 0xff;
    return (hi << 8) | lo;
}

} // namespace

// The units differ: spacing jitter is a fraction of the spacing, rotation jitter is in degrees,
// and opacity and radius jitter count in twentieths of the value. Strokes already under way see
// the change at their next dab.
void SetStrokeImplParms(float spacingJitter, float rotationJitter, float opacityJitter, float radiusJitter, bool rotate)
{
    StampStrokeImpl::StampStrokeSpacingJitter_ = spacingJitter;
    StampStrokeImpl::StampStrokeRotationJitter_ = rotationJitter;
    StampStrokeImpl::StampStrokeOpacityJitter_ = opacityJitter;
    StampStrokeImpl::StampStrokeRadiusJitter_ = radiusJitter;
    StampStrokeImpl::StampStrokeRotate_ = rotate ? 1 : 0;
}

StampStrokeImpl::StampStrokeImpl(Stroke* stroke, PaintOps* painter, Stamp* stamp, Interpolate2D* interpolator,
                                 double spacingBias)
    : StrokeImpl(stroke, painter), m_stamp(stamp), m_interpolator(interpolator)
{
    // The bias is static too, so the latest stroke's value serves every live stroke. It must be
    // set before init_, whose spacing calculation reads it.
    StampStrokeSpacingBias_ = spacingBias;
    init_();
}

StampStrokeImpl::~StampStrokeImpl()
{
    if (m_painter)
        (void)m_painter->connect_stamps(0, 0, 0);
    // Rotation has overwritten the stamp's angle dab by dab; the base angle is put back while the
    // stamp reference is still held.
    if (m_stamp && (StampStrokeRotate_ || StampStrokeRotationJitter_ > 0.0))
        m_stamp->set_angle(m_baseAngle);
    flushFeedback();
    Resource::unref(m_stamp);
    Resource::unref(m_interpolator);
}

float StampStrokeImpl::strokeOpacity() const
{
    // While the opacity is deferred the dab opacity is 1, so reading it would lose the stroke's
    // value: an opacity of 0.25 is then found only in the stroke opacity.
    return m_stamp->is_opacity_deferred() ? m_stamp->get_stroke_opacity() : m_stamp->get_opacity();
}

void StampStrokeImpl::init_()
{
    m_feedback = nullptr;
    m_feedbackCount = 0;
    m_feedbackBuffer.reset();
    Resource::ref(m_stamp);
    Resource::ref(m_interpolator);
    if (m_painter) {
        (void)m_painter->set_stamp(m_stamp, nullptr);
        if (m_stamp)
            make_dist_();
        (void)m_painter->connect_stamps(1, m_stroke && m_stroke->omitsRadius() ? 1 : 0,
                                        m_stroke && m_stroke->omitsOpacity() ? 1 : 0);
        // The mode is read back from the painter, whose answer decides which form of interpolation
        // next uses.
        m_connectMode = m_painter->connect_stamps();
    }
    if (m_stamp) {
        m_radius = m_stamp->get_radius();
        m_opacity = strokeOpacity();
        m_angle = m_stamp->get_angle();
        m_squish = m_stamp->get_squish();
        m_baseAngle = m_angle;
    }
    m_radiusChanges = m_opacityChanges = m_angleChanges = m_squishChanges = 1;
    m_tp = &m_t;
    m_t = 0.001f;
}

// Derives the dab spacing as a percentage of the radius, scaled by the bias. With bias 1 the
// percentage falls from 37.5 at radius 1.05 to about 34 at radius 4, climbs to about 37 at radius
// 10 and returns to 30 from radius 20 on, where the spacing is 6 pixels.
void StampStrokeImpl::make_dist_()
{
    const double bias = StampStrokeSpacingBias_;
    const double jitter = StampStrokeSpacingJitter_;
    // A jittered spacing stands until next clears it to 0, so the extra call for each new point
    // neither replaces it nor uses up random numbers.
    if (jitter > 0.0 && m_spacing != 0.0f)
        return;
    float r = m_stamp->get_radius();
    const float s = m_stamp->get_squish();
    // A squished dab is spaced like a smaller one: radius 10 at squish 0.5 counts as 2.5. Squaring
    // makes a negative squish count like its positive value.
    if (s < 1.0f)
        r = r * s * s;
    double percent;
    if (r <= 1.05f) {
        percent = 75.0 * 0.5 * bias;
        r = 1.05f;
    } else if (r < 4.0f) {
        percent = bias * (75.0 - 2.37467 * (r - 1.05)) * 0.5;
    } else if (r < 20.0f) {
        percent = bias * (75.0 - 2.37467 * (r - 1.05)) * ((r - 4.0) * 0.03125 + 0.5);
    } else {
        percent = bias * 30.0;
    }
    double spacing = percent * r * 0.01;
    // The noise term runs from -1 to just over 1, so a spacing of 6 with jitter 0.5 lands between
    // 3 and about 9.
    if (jitter > 0.0)
        spacing += jitter * spacing * (strokeNoise16() / 32767.0 - 1.0);
    // A zero bias or strong jitter can bring the spacing to zero or below; the minimum keeps
    // successive dabs advancing.
    m_spacing = static_cast<float>(spacing < 0.125 ? 0.125 : spacing);
}

int StampStrokeImpl::update()
{
    if (!m_stroke || !m_interpolator || !m_stamp)
        return -1;
    while (m_next < m_stroke->count()) {
        const StrokePoint pt = m_stroke->point(m_next);
        const int result = new_point_(pt);
        // The index moves on after a failure too, so a failed point is not retried. It must not
        // move earlier, because new_point_ recognises the first point by index 0.
        ++m_next;
        if (result != 0)
            return result;
    }
    return 0;
}

int StampStrokeImpl::new_point_(const StrokePoint& pt)
{
    if (!m_painter)
        return 0;
    if (pt.markKind() == StrokePoint::eMarkFirst)
        m_painter->BeginOperation();
    m_interpolator->add_point(Point(pt.x, pt.y));
    make_dist_();

    int result = 0;
    // The first point draws nothing; it only sets the values from which the first segment starts.
    if (m_next == 0) {
        if (pt.has(StrokePoint::eRadius)) {
            m_radius = pt.radius;
            m_stamp->set_radius(pt.radius);
        }
        if (pt.has(StrokePoint::eOpacity)) {
            m_opacity = pt.opacity;
            m_stamp->set_opacity(pt.opacity);
        }
        if (pt.has(StrokePoint::eAngle)) {
            m_angle = pt.angle;
            m_stamp->set_angle(pt.angle);
        }
        if (pt.has(StrokePoint::eSquish)) {
            m_squish = pt.squish;
            m_stamp->set_squish(pt.squish);
        }
        m_smearX = pt.x;
        m_smearY = pt.y;
        m_baseAngle = m_stamp->get_angle();
    } else {
        // Each value that differs between the segment's two samples gets a line over t.
        const auto segment = [](bool present, float value, float current, std::int32_t& changes, Poly1D& line) {
            changes = present && value != current ? 1 : 0;
            if (changes)
                line.set_coeff(current, value - current, 0, 0, 0, 0, 0, 0);
        };
        segment(pt.has(StrokePoint::eRadius), pt.radius, m_radius, m_radiusChanges, m_radiusLine);
        segment(pt.has(StrokePoint::eOpacity), pt.opacity, m_opacity, m_opacityChanges, m_opacityLine);
        segment(pt.has(StrokePoint::eAngle), pt.angle, m_angle, m_angleChanges, m_angleLine);
        // Rotation and its jitter turn from the angle at the segment's end, not from the
        // interpolated one.
        if (m_angleChanges)
            m_baseAngle = pt.angle;
        segment(pt.has(StrokePoint::eSquish), pt.squish, m_squish, m_squishChanges, m_squishLine);
        // Without a changing value no t is requested; m_t then goes stale, which is harmless
        // because no line is evaluated.
        m_tp = (m_radiusChanges || m_opacityChanges || m_angleChanges || m_squishChanges) ? &m_t : nullptr;

        result = m_painter->draw_stamps(*this, nullptr);

        // The start values for the next segment come from the stamp, not from the point: the last
        // dab may fall short of the segment's end, and the setters snap what they are given.
        m_radius = m_stamp->get_radius();
        m_opacity = strokeOpacity();
        m_angle = m_stamp->get_angle();
        m_squish = m_stamp->get_squish();
    }
    // The operation is closed even when drawing failed, so it stays paired with the BeginOperation
    // of the first mark.
    if (pt.markKind() == StrokePoint::eMarkLast)
        m_painter->EndOperation();
    return result;
}

int StampStrokeImpl::next(Point& p)
{
    const bool found = m_connectMode ? m_interpolator->interpolate(p, m_tp)
                                     : m_interpolator->interpolate(m_spacing, p, m_tp);
    if (!found)
        return 0;
    m_lastDab = p;
    m_hasDab = true;
    const float t = m_t;
    if (m_squishChanges || m_radiusChanges || StampStrokeSpacingJitter_ > 0.0) {
        // From the stamp as the last dab left it.
        m_spacing = 0.0f;
        make_dist_();
        if (m_radiusChanges)
            m_stamp->set_radius(m_radiusLine(t));
    }
    if (m_opacityChanges)
        m_stamp->set_opacity(m_opacityLine(t));
    if (m_angleChanges)
        m_stamp->set_angle(m_angleLine(t));
    if (m_squishChanges)
        m_stamp->set_squish(m_squishLine(t));

    if (m_feedback) {
        if (!m_feedbackBuffer)
            m_feedbackBuffer.reset(new StrokeFeedbackPoint[kFeedbackRecords]);
        // The record is taken before this dab's jitter and rotation, and it holds the dab opacity,
        // not the deferred stroke opacity.
        m_feedbackBuffer[m_feedbackCount++] = {p.x, p.y, m_stamp->get_radius(), m_stamp->get_opacity()};
        if (m_feedbackCount == kFeedbackRecords) {
            // The same buffer is refilled after the call, so the receiver must use or copy the
            // records before it returns.
            m_feedback(m_feedbackCount, m_feedbackBuffer.get());
            m_feedbackCount = 0;
        }
    }

    // The jitters scale the dab's unjittered value: the interpolated one while it changes along
    // the segment, the segment's own otherwise.
    if (StampStrokeOpacityJitter_ > 0.0) {
        const double base = m_opacityChanges ? m_opacityLine(t) : m_opacity;
        const double v = strokeNoise16();
        // Jitter only lowers the value: with jitter 10 and base 0.8 the result lies between 0.4
        // and 0.8.
        m_stamp->set_opacity(static_cast<float>(base * (1.0 - (StampStrokeOpacityJitter_ / 20.0) * v / 65535.0)));
    }
    if (StampStrokeRadiusJitter_ > 0.0) {
        const double base = m_radiusChanges ? m_radiusLine(t) : m_radius;
        const double v = strokeNoise16();
        // At jitter 20 the radius can reach 0, which set_radius turns into 0.01.
        m_stamp->set_radius(static_cast<float>(base * (1.0 - (StampStrokeRadiusJitter_ / 20.0) * v / 65535.0)));
    }

    float e = 0.0f;
    float dx = 0.0f, dy = 0.0f;
    if (StampStrokeRotate_ || StampStrokeSmear_) {
        if (!m_interpolator->dir(dx, dy))
            dx = dy = 0.0f;
    }
    // The heading is turned by 270 degrees: a move along +x gives 270, one along +y gives 360.
    // Without a direction the turn stays 0.
    if (StampStrokeRotate_ && (dx != 0.0f || dy != 0.0f))
        e = static_cast<float>(std::atan2(dy, dx) * 180.0 / std::numbers::pi + 270.0);
    if (StampStrokeRotationJitter_ > 0.0) {
        int r = 0;
        // Draws again until the number lies at least a quarter of the range from the last one, so
        // successive jitter angles differ by about half the jitter or more, roughly 15 degrees for
        // a jitter of 30. Some number always qualifies, so the loop can end.
        do {
            r = std::rand();
        } while (std::abs(static_cast<long long>(r) - LastRotationRandom_) < 536870911);
        LastRotationRandom_ = r;
        e = static_cast<float>(e + StampStrokeRotationJitter_ * (2.0 * r / 2147483648.0 - 1.0));
        if (e > -0.001f && e < 0.001f)
            e = 0.0f;
    }
    if (StampStrokeRotate_ || StampStrokeRotationJitter_ > 0.0) {
        // Only the turn is snapped to 3 degrees, before the base angle is added: 271 becomes 270
        // and 272 becomes 273. Fewer distinct angles mean fewer dab shapes to render.
        if (m_stamp->get_quantize())
            e = 3.0f * std::floor(e / 3.0f + 0.5f);
        m_stamp->set_angle(e + m_baseAngle);
    }
    // A dab at the previous smear position keeps the old offset. Otherwise the offset is the
    // rounded direction negated, so dx = 3.6 gives -4.
    if (StampStrokeSmear_ && (p.x != m_smearX || p.y != m_smearY)) {
        m_stamp->set_source_offset(il::truncToInt32(-std::floor(dx + 0.5f)), il::truncToInt32(-std::floor(dy + 0.5f)));
        m_smearX = p.x;
        m_smearY = p.y;
    }
    return 1;
}

// Delivers a partly filled batch. A second call sends nothing because the count is 0, and next
// allocates the buffer again when it needs one.
void StampStrokeImpl::flushFeedback()
{
    if (m_feedback && m_feedbackCount > 0)
        m_feedback(m_feedbackCount, m_feedbackBuffer.get());
    m_feedbackCount = 0;
    m_feedbackBuffer.reset();
}
