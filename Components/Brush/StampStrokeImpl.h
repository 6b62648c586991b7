#pragma once
// Turns a stroke's samples into evenly spaced dabs. For each new sample it advances the
// interpolator by the dab spacing (which follows the dab radius and squish) and, for each
// position, sets the stamp's radius, opacity, angle and squish by linear interpolation between
// the samples, applies the jitters, the rotation to the stroke direction and the smear offset,
// and hands the position to the painter, which draws the stamp there. The implementation is
// the painter's stream of dab positions (XYStream).
//
// The stamp and the interpolator are held (one reference each) for the stroke's life; the
// stroke and the painter are the caller's. Without an interpolator (or a stamp) nothing is
// drawn and update answers -1.
//
// Process-wide settings (one stroke at a time, main thread): the spacing bias, set by each
// implementation's constructor; the jitters and the rotation, set by SetStrokeImplParms; the
// smear switch, set by the paint manager. Jitter and spacing noise use the standard library's
// rand(), which the engine never seeds.

#include "Interpolate2D.h"
#include "PntHostCallbacks.h"
#include "Poly1D.h"
#include "StrokeImpl.h"
#include "XYStream.h"

#include <cstdint>
#include <memory>

class Stamp;
struct StrokePoint;

class StampStrokeImpl : public StrokeImpl, public XYStream<float, Interpolate2D::Point> {
public:
    using Point = Interpolate2D::Point;
    // Receives the dabs drawn, up to kFeedbackRecords at a time.
    using StrokeFeedback = void (*)(int count, StrokeFeedbackPoint* points);
    static constexpr int kFeedbackRecords = 4096;

    static double StampStrokeSpacingBias_;
    static double StampStrokeSpacingJitter_;
    static double StampStrokeRotationJitter_;
    static double StampStrokeOpacityJitter_;
    static double StampStrokeRadiusJitter_;
    static std::int32_t StampStrokeRotate_;
    static std::int32_t StampStrokeSmear_;
    // The previous random number of the angle jitter.
    static std::int32_t LastRotationRandom_;

    // Stores the four, sets StampStrokeSpacingBias_ = spacingBias, takes references on stamp
    // and interpolator, gives the painter the stamp and computes the first spacing.
    StampStrokeImpl(Stroke* stroke, PaintOps* painter, Stamp* stamp, Interpolate2D* interpolator,
                    double spacingBias);
    // Ends the painter's connect mode, turns a rotated stamp back to its base angle, hands the
    // waiting feedback records over and releases stamp and interpolator.
    ~StampStrokeImpl() override;

    // -1 without a stroke, an interpolator or a stamp; else processes each new sample in turn,
    // stopping at the first non-zero result (the painter's), which it returns; 0.
    int update() override;
    // The next dab position, with the stamp prepared for it: 1, or 0 when the interpolator has
    // no further position on the current segment.
    int next(Point& p) override;

    // Dabs drawn from now on are reported to feedback (null: none).
    void setFeedback(StrokeFeedback feedback) { m_feedback = feedback; }

    Stamp* stamp() const { return m_stamp; }
    Interpolate2D* interpolator() const { return m_interpolator; }
    float spacing() const { return m_spacing; }
    float segmentParameter() const { return m_t; }
    // Null while nothing changes along the current segment.
    const float* parameterPointer() const { return m_tp; }
    int connectMode() const { return m_connectMode; }
    float baseAngle() const { return m_baseAngle; }
    // Where the stroke's ink ends: the last dab position handed to the painter (the stroke's
    // coordinates); false before the first dab.
    bool lastDab(Point& p) const
    {
        p = m_lastDab;
        return m_hasDab;
    }

protected:
    // The stamp's opacity as the stroke sees it: the stroke opacity while deferred.
    float strokeOpacity() const;

private:
    void init_();
    // The spacing from the stamp's radius and squish.
    void make_dist_();
    int new_point_(const StrokePoint& pt);
    void flushFeedback();

    Stamp* m_stamp;
    Interpolate2D* m_interpolator;
    std::int32_t m_connectMode = 0;
    float m_radius = 0.0f, m_opacity = 0.0f;
    std::int32_t m_radiusChanges = 0, m_opacityChanges = 0;
    float m_angle = 0.0f, m_squish = 0.0f;
    std::int32_t m_angleChanges = 0, m_squishChanges = 0;
    float* m_tp = nullptr;
    float m_t = 0.001f;
    float m_spacing = 0.0f;
    Poly1D m_radiusLine, m_opacityLine, m_angleLine, m_squishLine;
    float m_smearX = 0.0f, m_smearY = 0.0f;
    float m_baseAngle = 0.0f;
    Point m_lastDab{0.0f, 0.0f};
    bool m_hasDab = false;
    StrokeFeedback m_feedback = nullptr;
    std::int32_t m_feedbackCount = 0;
    std::unique_ptr<StrokeFeedbackPoint[]> m_feedbackBuffer;
};

// Sets the jitter and rotation settings of the strokes that follow.
void SetStrokeImplParms(float spacingJitter, float rotationJitter, float opacityJitter, float radiusJitter, bool rotate);
