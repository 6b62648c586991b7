/*
 * Keeps one kernel spline that already carries the current scale, rotation and mirroring, so the
 * stored scale and rotation must match what has been applied to it. Loading a provider builds and
 * checks a new spline, replaces the old one, then sends the fresh curve through the ordinary
 * scale, rotate and mirror steps. Snapping and sampling read that spline in its own frame about
 * the origin. The handle anchors are worked out from the stored size, scale and rotation instead.
 */
#include "TpBSplineCurveDefinition.h"

#include "TpFrenchCurveTables.h"

#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agVector.h"

#include <cmath>
#include <cstdio>

namespace {
// The kernel's generic calls take an ag_ob, so the spline pointer is cast here. ag_delete wants
// the address of such a pointer, hence the local ob variables at its calls.
ag_ob* curveObject(ag_spline* bs) { return reinterpret_cast<ag_ob*>(bs); }

// The larger of |a| and |b|, rounded to a float.
float curveHalfExtent(double a, double b) { return static_cast<float>(std::fmax(std::fabs(a), std::fabs(b))); }

// (-d.y, d.x) normalised; zero for a vector shorter than the machine tolerance.
void curveNormal(const double* d, double* n)
{
    // A quarter turn counterclockwise: a tangent of (3, 4) gives (-4, 3), then (-0.8, 0.6) once
    // divided by its length 5.
    n[0] = -d[1];
    n[1] = d[0];
    n[2] = 0.0;
    const double length = std::hypot(n[0], n[1]);
    // Without this a vanishing derivative would divide by zero; with a zero normal an offset
    // simply has no effect.
    if (length < AG_tol_mach) {
        n[0] = n[1] = 0.0;
        return;
    }
    n[0] /= length;
    n[1] /= length;
}
} // namespace

// --- Stock providers

int TpFrenchCurveStockProvider::getControlPointNumber() const { return TpFrenchCurveTables::stock(m_index).count; }

const double* TpFrenchCurveStockProvider::getControlPoints() const { return TpFrenchCurveTables::stock(m_index).rows; }

const awString::IString& TpFrenchCurveStockProvider::getCurveImageName() const
{
    // Built once, on the first call, so the returned reference stays valid. The order must match
    // the stock index, and m_index is not range-checked.
    static const awString::IString names[3] = {awString::IString(TpFrenchCurveTables::stock(0).imageName),
                                               awString::IString(TpFrenchCurveTables::stock(1).imageName),
                                               awString::IString(TpFrenchCurveTables::stock(2).imageName)};
    return names[m_index];
}

float TpFrenchCurveStockProvider::getDefaultScale() const { return TpFrenchCurveTables::stock(m_index).defaultScale; }

// --- The definition

TpBSplineCurveDefinition::TpBSplineCurveDefinition()
{
    ag_init();
    // Nothing is scaled yet; setDataProvider reads this as the wanted scale of the first curve.
    m_scale = kResetScale;
    m_rotation = 0.0f;
}

TpBSplineCurveDefinition::~TpBSplineCurveDefinition()
{
    // The spline has to go before ag_cleanup shuts the kernel down.
    if (m_curve != nullptr) {
        ag_ob* ob = curveObject(m_curve);
        ag_delete(&ob);
        m_curve = nullptr;
    }
    ag_cleanup();
}

bool TpBSplineCurveDefinition::setDataProvider(TpBSplineDataProvider* provider)
{
    if (provider == nullptr)
        return false;
    const int degree = provider->getDegree(), count = provider->getControlPointNumber();
    // A curve needs at least degree + 1 control points, so a cubic needs four; count - degree
    // below is its number of spans.
    if (degree < 1 || count <= degree || provider->getControlPoints() == nullptr)
        return false;
    int error = 0;
    ag_spline* built = ag_bs_array(degree, count - degree, nullptr, 0, provider->getControlPoints(),
                                   provider->getDimension(), provider->isRational() ? 1 : 0, &error);
    if (built == nullptr)
        return false;
    ag_mmbox* box = ag_box(curveObject(built));
    // Checked while the old curve is still in place, so failing here costs only the new spline.
    if (box == nullptr || box->min == nullptr || box->max == nullptr) {
        ag_ob* ob = curveObject(built);
        ag_delete(&ob);
        return false;
    }
    // Taken before m_height is overwritten. It is -1 until a first curve exists, and m_scale is
    // then used as it stands.
    const float targetHeight = m_height > 0.0f ? m_height * m_scale : -1.0f;
    if (m_curve != nullptr) {
        ag_ob* ob = curveObject(m_curve);
        ag_delete(&ob);
    }
    // Only the pointer is kept, so the provider must outlive its use here: mirror and mirrored go
    // back to it.
    m_provider = provider;
    m_curve = built;
    // Measured from the origin, about which the curve turns, so a box from -3 to 5 gives 10 and
    // not 8.
    m_width = 2.0f * curveHalfExtent(box->min[0], box->max[0]);
    m_height = 2.0f * curveHalfExtent(box->min[1], box->max[1]);
    // An old height of 40 at scale 12 shows 480; a new curve 60 high therefore gets scale 8.
    const float scale = targetHeight > 0.0f ? targetHeight / m_height : m_scale;
    const float rotation = m_rotation;
    // The new spline is unscaled and unturned. Both setters apply only the difference from these
    // fields, so the fields must say so first.
    m_scale = 1.0f;
    m_rotation = 0.0f;
    setScale(scale);
    setRotate(rotation);
    // Calls mirrorCurve and not mirror, which would also flip the provider's flag. It comes after
    // the rotation because the mirror line follows m_rotation.
    if (provider->getMirrored())
        mirrorCurve();
    m_imageName = provider->getCurveImageName();
    m_defaultScale = provider->getDefaultScale();
    return true;
}

bool TpBSplineCurveDefinition::setScale(float scale)
{
    if (m_curve == nullptr || !std::isfinite(scale))
        return false;
    const float d = std::fabs(scale - m_scale);
    if (d < kScaleStep) {
        std::printf("skip scale within %f.\n", static_cast<double>(d));
        return false;
    }
    // A curve under a pixel high could not be seen, snapped to or scaled back.
    if (!(m_height * scale >= 1.0f))
        return false;
    // The spline already carries m_scale, so only the ratio is applied: going from 12 to 18 scales
    // by 1.5.
    const float factor = scale / m_scale;
    double origin[3];
    ag_V_set3(origin, 0.0, 0.0, 0.0);
    if (ag_scale(curveObject(m_curve), origin, static_cast<double>(factor)) != 0)
        return false;
    // Stored only after the kernel has succeeded, otherwise the next ratio would start from a
    // wrong scale.
    m_scale = scale;
    return true;
}

bool TpBSplineCurveDefinition::setRotate(float radians)
{
    if (m_curve == nullptr || !std::isfinite(radians))
        return false;
    const float d = std::fabs(m_rotation - radians);
    if (d < kRotateStep) {
        std::printf("skip rotate within %f.\n", static_cast<double>(d));
        return false;
    }
    double origin[3], axis[3];
    ag_V_set3(origin, 0.0, 0.0, 0.0);
    ag_V_set3(axis, 0.0, 0.0, 1.0);
    // The kernel turns by degrees relative to the present position: from 0 to 1.5708 radians is
    // 90.
    const double degrees = (static_cast<double>(radians) - static_cast<double>(m_rotation)) * 180.0 / M_PI;
    if (ag_rotate(curveObject(m_curve), origin, axis, degrees) != 0)
        return false;
    m_rotation = radians;
    return true;
}

void TpBSplineCurveDefinition::mirrorCurve()
{
    double origin[3], normal[3];
    ag_V_set3(origin, 0.0, 0.0, 0.0);
    const double r = m_rotation;
    // The normal is the turned x axis, so the mirror line is the turned y axis. At rotation 0 a
    // point (x, y) goes to (-x, y).
    ag_V_set3(normal, std::cos(r), std::sin(r), 0.0);
    ag_mirror(curveObject(m_curve), origin, normal);
}

void TpBSplineCurveDefinition::mirror()
{
    if (m_provider == nullptr || m_curve == nullptr)
        return;
    // The flag lives in the provider, so loading the same provider again brings the curve back
    // mirrored.
    m_provider->setMirrored(!m_provider->getMirrored());
    mirrorCurve();
}

bool TpBSplineCurveDefinition::calculateSnapPoint(float& x, float& y, float offset) const
{
    if (m_curve == nullptr)
        return false;
    double point[3] = {x, y, 0.0};
    double t = 0.0;
    // Yields only the parameter of the nearest point; the evaluation below turns it into a
    // position and a tangent.
    if (ag_close_point(curveObject(m_curve), point, &t) != 0)
        return false;
    double p[3] = {0.0, 0.0, 0.0}, d[3] = {0.0, 0.0, 0.0};
    // 1 marks a break of the derivatives, the point is still good.
    if (ag_eval1_1(t, curveObject(m_curve), p, d) < 0 || !std::isfinite(p[0]) || !std::isfinite(p[1]))
        return false;
    if (offset != 0.0f) {
        double n[3];
        curveNormal(d, n);
        p[0] += static_cast<double>(offset) * n[0];
        p[1] += static_cast<double>(offset) * n[1];
    }
    // Written only once everything has succeeded, which leaves the caller's point alone on
    // failure.
    x = static_cast<float>(p[0]);
    y = static_cast<float>(p[1]);
    return true;
}

void TpBSplineCurveDefinition::getDescriptionPoints(TpGuidePoints& points, float offset, bool coarse) const
{
    if (m_curve == nullptr)
        return;
    const int K = coarse ? 100 : 200;
    double domain[2] = {0.0, 0.0};
    if (ag_domain(curveObject(m_curve), domain) != 0)
        return;
    points.reserve(points.size() + static_cast<std::size_t>(K) + 1u);
    // K equal steps in the parameter, not in length, so the spacing of the points can vary along
    // the curve.
    const double step = (domain[1] - domain[0]) / K;
    for (int i = 0; i <= K; ++i) {
        const double t = static_cast<double>(i) * step + domain[0];
        double p[3] = {0.0, 0.0, 0.0}, d[3] = {0.0, 0.0, 0.0};
        if (ag_eval1_1(t, curveObject(m_curve), p, d) < 0)
            continue;
        double n[3];
        curveNormal(d, n);
        points.emplace_back(static_cast<float>(static_cast<double>(offset) * n[0] + p[0]),
                            static_cast<float>(static_cast<double>(offset) * n[1] + p[1]));
    }
}

void TpBSplineCurveDefinition::getBounds(int margin, TpGuidePoint& p1, TpGuidePoint& p2, TpGuidePoint& p3,
                                         TpGuidePoint& p4) const
{
    const float m = static_cast<float>(margin);
    // The margin is added after scaling, so it stays the same at every scale: height 40, scale 12
    // and margin 10 give 250.
    const float hv = 0.5f * m_height * m_scale + m, hh = 0.5f * m_width * m_scale + m;
    const double r = m_rotation;
    auto at = [](double length, double angle) {
        return TpGuidePoint(static_cast<float>(length * std::cos(angle)), static_cast<float>(length * std::sin(angle)));
    };
    p1 = at(hv, r + M_PI / 2.0);
    p2 = at(hh, r + M_PI);
    p3 = at(hh, r);
    p4 = at(hv, r + 3.0 * M_PI / 2.0);
}

bool TpBSplineCurveDefinition::setCenter(float x, float y)
{
    // Only stored: scaling, turning, snapping and sampling all work about the origin and do not
    // read it.
    m_centre = TpGuidePoint(x, y);
    return true;
}
