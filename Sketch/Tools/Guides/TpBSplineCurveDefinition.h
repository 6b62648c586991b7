#pragma once
// The French curve guide's geometry: one closed, planar cubic B-spline held as a kernel spline,
// built from a data provider's table and scaled, turned and mirrored in place about the origin
// (the tool keeps the curve's place in the window and moves points into this frame and back).
// It snaps a point onto the curve, gives the polyline the renderer draws and the anchors of the
// handles. The three stock providers hold the three French curves. Main thread only (the kernel).

#include "TpGuidePen.h"

#include "awStringIString.h"

struct ag_spline;

// The control data of a B-spline curve; keeps whether its curve is shown mirrored.
class TpBSplineDataProvider {
public:
    virtual ~TpBSplineDataProvider() = default;
    virtual int getDimension() const = 0;
    virtual int getDegree() const = 0;
    virtual int getControlPointNumber() const = 0;
    virtual bool isRational() const = 0;
    // Three doubles a point: x, y and the weight.
    virtual const double* getControlPoints() const = 0;
    virtual const awString::IString& getCurveImageName() const = 0;
    virtual float getDefaultScale() const = 0;
    virtual void setMirrored(bool mirrored) { m_mirrored = mirrored; }
    virtual bool getMirrored() const { return m_mirrored; }

private:
    bool m_mirrored = false;
};

// A stock French curve (index 0, 1 or 2 of the stock tables).
class TpFrenchCurveStockProvider : public TpBSplineDataProvider {
public:
    int getDimension() const override { return 2; }
    int getDegree() const override { return 3; }
    int getControlPointNumber() const override;
    bool isRational() const override { return true; }
    const double* getControlPoints() const override;
    const awString::IString& getCurveImageName() const override;
    float getDefaultScale() const override;

protected:
    explicit TpFrenchCurveStockProvider(int index) : m_index(index) {}

private:
    int m_index;
};

class TpFrenchCurve1DataProvider final : public TpFrenchCurveStockProvider {
public:
    TpFrenchCurve1DataProvider() : TpFrenchCurveStockProvider(0) {}
};
class TpFrenchCurve2DataProvider final : public TpFrenchCurveStockProvider {
public:
    TpFrenchCurve2DataProvider() : TpFrenchCurveStockProvider(1) {}
};
class TpFrenchCurve3DataProvider final : public TpFrenchCurveStockProvider {
public:
    TpFrenchCurve3DataProvider() : TpFrenchCurveStockProvider(2) {}
};

class ICurveDefinition {
public:
    virtual float getScale() const = 0;
    // Radians.
    virtual float getRotate() const = 0;
    virtual float getDefaultScale() const = 0;
    virtual bool setScale(float scale) = 0;
    virtual bool setRotate(float radians) = 0;
    virtual bool resetScale() = 0;
    virtual bool resetRotate() = 0;
    virtual void mirror() = 0;
    virtual bool mirrored() const = 0;
    virtual bool calculateSnapPoint(float& x, float& y, float offset) const = 0;
    virtual void getDescriptionPoints(TpGuidePoints& points, float offset, bool coarse) const = 0;
    virtual void getBounds(int margin, TpGuidePoint& p1, TpGuidePoint& p2, TpGuidePoint& p3,
                           TpGuidePoint& p4) const = 0;
    virtual ~ICurveDefinition() = default;
};

class TpCurveDefinition : public ICurveDefinition {
public:
    float getScale() const override { return m_scale; }
    float getRotate() const override { return m_rotation; }

protected:
    float m_scale = 1.0f;
    float m_rotation = 0.0f;
};

class TpBSplineCurveDefinition final : public TpCurveDefinition {
public:
    // The scale a new definition and resetScale give.
    static constexpr float kResetScale = 12.0f;
    // Changes smaller than these are refused (with a line on the standard output).
    static constexpr float kScaleStep = 0.02f;
    static constexpr float kRotateStep = 0.017f;

    // Initialises the kernel; no curve until setDataProvider.
    TpBSplineCurveDefinition();
    // Deletes the curve, then runs the kernel's clean-ups.
    ~TpBSplineCurveDefinition() override;
    TpBSplineCurveDefinition(const TpBSplineCurveDefinition&) = delete;
    TpBSplineCurveDefinition& operator=(const TpBSplineCurveDefinition&) = delete;

    // Builds the provider's curve keeping the displayed height (height x scale), the rotation and
    // the provider's own mirroring; the first curve gets scale 12. Not owned. False (the old
    // curve kept) when the provider's data builds no curve.
    bool setDataProvider(TpBSplineDataProvider* provider);

    float getDefaultScale() const override { return m_defaultScale; }
    // Scales to an absolute scale about the origin. False, and nothing changes, for a change
    // below 0.02, a scale that is not finite, or one leaving the curve under a pixel high.
    bool setScale(float scale) override;
    // Turns to an absolute rotation (radians) about the origin; false for a change below 0.017
    // or a rotation that is not finite.
    bool setRotate(float radians) override;
    bool resetScale() override { return setScale(kResetScale); }
    bool resetRotate() override { return setRotate(0.0f); }
    // Flips the curve across its own turned y axis and the provider's flag.
    void mirror() override;
    bool mirrored() const override { return m_provider != nullptr && m_provider->getMirrored(); }
    // (x, y) in the curve's frame moved onto the nearest curve point, pushed offset along the
    // tangent turned by +90 degrees; false, the point unchanged, when the kernel fails.
    bool calculateSnapPoint(float& x, float& y, float offset) const override;
    // Appends 101 (coarse) or 201 points along the whole domain (offset along the normal);
    // evaluations that fail are left out.
    void getDescriptionPoints(TpGuidePoints& points, float offset, bool coarse) const override;
    // The ends of the box's turned axes pushed out by margin: p1 up, p2 left, p3 right, p4 down
    // (before turning), relative to the curve's centre.
    void getBounds(int margin, TpGuidePoint& p1, TpGuidePoint& p2, TpGuidePoint& p3,
                   TpGuidePoint& p4) const override;

    bool setCenter(float x, float y);
    bool resetCenter() { return setCenter(0.0f, 0.0f); }
    const TpGuidePoint& getCenter() const { return m_centre; }
    // The curve, owned by the definition; null before setDataProvider.
    ag_spline* getCurve() const { return m_curve; }
    const awString::IString& getCurveImageName() const { return m_imageName; }
    // Twice the greatest |x| and |y| of the table's control points, unscaled; -1 before a curve.
    float width() const { return m_width; }
    float height() const { return m_height; }
    TpBSplineDataProvider* dataProvider() const { return m_provider; }

private:
    void mirrorCurve();

    TpGuidePoint m_centre{0.0f, 0.0f};
    ag_spline* m_curve = nullptr;
    float m_width = -1.0f, m_height = -1.0f;
    awString::IString m_imageName;
    float m_defaultScale = 0.0f;
    TpBSplineDataProvider* m_provider = nullptr;
};
