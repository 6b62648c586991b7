#pragma once
// The ellipse guide's geometry: the ends of its two axes, a turn and two scale factors, in window
// pixels (y up). It snaps pen points onto the ellipse (along the ray from the centre), gives the
// polyline that draws it, the size and place of its overlay image and the places of its handles.
// Owned by the ellipse guide tool; main thread only.

#include "IGuideManipulators.h"
#include "TpGuidePen.h"

#include "awStringIString.h"

class TpEllipseDefinition {
public:
    using Point = TpGuidePoint;

    TpEllipseDefinition();
    virtual ~TpEllipseDefinition() = default;

    virtual float getScaleA() const { return m_scaleA; }
    virtual float getScaleB() const { return m_scaleB; }
    // Degrees; the ellipse is drawn turned by minus this about its centre.
    virtual float getRotate() const { return m_rotation; }
    virtual const Point* getCenter() const { return &m_centre; }
    virtual const Point* getPA() const { return &m_pa; }
    virtual const Point* getPB() const { return &m_pb; }
    virtual const Point* getPR() const { return &m_pr; }
    virtual const Point* getPC() const { return &m_pc; }
    virtual Point* getCenter() { return &m_centre; }
    virtual Point* getPA() { return &m_pa; }
    virtual Point* getPB() { return &m_pb; }
    virtual Point* getPR() { return &m_pr; }
    virtual Point* getPC() { return &m_pc; }
    // The overlay image's corner (window pixels).
    virtual TpManipPoint getEllipseOffset() const { return m_offset; }
    virtual void setScaleA(float s) { m_scaleA = s; }
    virtual void setScaleB(float s) { m_scaleB = s; }
    virtual void setRotate(float degrees) { m_rotation = degrees; }
    virtual void setCenter(const Point& p) { m_centre = p; }
    virtual void setPA(const Point& p) { m_pa = p; }
    virtual void setPB(const Point& p) { m_pb = p; }
    virtual void setPR(const Point& p) { m_pr = p; }
    virtual void setPC(const Point& p) { m_pc = p; }
    virtual void setOriginalA(float a) { m_originalA = a; }
    virtual void setOriginalB(float b) { m_originalB = b; }
    // Moves (x, y) onto the ellipse where the ray from the centre through it meets it; the
    // centre itself goes to the A axis's end on PA's side. The third argument is not used.
    virtual void calculateSnapPoint(float& x, float& y, float unused) const;
    // The closed polyline (217 points) in the overlay image's own coordinates.
    virtual void getDescriptionPoints(TpGuidePoints& points, float unused) const;
    // The handle anchors: the axis ends pushed margin pixels outwards, turned with the ellipse.
    virtual void getBounds(int margin, Point& p1, Point& p2, Point& p3, Point& p4);
    virtual awString::IString getEllipseImageName() const { return m_imageName; }
    // The overlay image's size (the turned A x B box plus 20 %), stored and answered.
    virtual void getEllipseSize(int& w, int& h);

    // The default geometry when the stored image size is not a valid canvas size.
    void init();
    // Three times the turned box is a valid canvas size.
    bool isValid() const;
    // Centre, PR and PC from PA and PB.
    void calculateDragHandlePosition();
    void calculateEllipseOffset();
    // The whole ellipse scaled from the reference distances; the B axis alone.
    void onScale(float s);
    void onNonProportionChange(float s);
    void recordLastPointsInfo();
    void recoverPointsInfo();

private:
    // p turned by degrees about the centre (nothing at a rotation of exactly 0).
    Point turned(const Point& p, float degrees) const;
    // The turned box's half extents, without the border.
    void halfExtents(int& hw, int& hh) const;

    Point m_pa, m_pb, m_centre, m_pr, m_pc;
    float m_rotation = 0.0f;
    float m_scaleA = 1.0f, m_scaleB = 1.0f;
    float m_originalA = 0.0f, m_originalB = 0.0f;
    int m_width = 0, m_height = 0;
    TpManipPoint m_offset;
    struct Snapshot {
        Point pa, pb, centre;
        float rotation = 0.0f;
        TpManipPoint offset;
    } m_recorded;
    awString::IString m_imageName;
};
