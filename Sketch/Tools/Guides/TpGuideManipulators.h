#pragma once
// The handle family bases of the four guides (TpRulerManipulator, TpEllipseManipulator,
// TpFrenchCurveManipulator, TpSymmetryManipulator) and every role built on them: Move, Rotate,
// Scale, Proportion, Switch, Flip and Close. The family bases share one implementation (the
// templates below over TpManipulatorCore); a role names its pictures, may set its margin after
// create, and turns its gestures into handler calls. Window pixels, y up. Main thread only.

#include "IGuideManipulators.h"
#include "TpManipulatorCore.h"

// What every family does alike: pictures, overlay, box and state.
template <class Interface>
class TpManipulatorFamily : public Interface {
public:
    using EState = typename Interface::EState;
    ~TpManipulatorFamily() override { m_core.destroy(); }

    void create() override
    {
        m_core.loadImages(this->getDefaultImageName(), this->getOverImageName(), this->getPressImageName());
        m_core.addOverlay(this->calculateOffset());
    }
    void destroy() override { m_core.destroy(); }
    void show() override { m_core.setOpacity(1.0f, m_forceOpacity); }
    void hide() override { m_core.setOpacity(0.0f, m_forceOpacity); }
    void setPosition(const TpManipPoint& centre) override
    {
        m_core.position = centre;
        if (m_core.overlayId != 0)
            m_core.moveOverlay(this->calculateOffset());
    }
    TpManipPoint getPosition() const override { return m_core.position; }
    bool hitTest(const TpPenEvent& event) override { return m_core.hitTest(event); }
    void updateState(EState state) override { m_core.updateState(static_cast<int>(state)); }

    // For tests and the owners' bookkeeping.
    const TpManipulatorCore& core() const { return m_core; }
    unsigned overlayId() const { return m_core.overlayId; }
    EState state() const { return static_cast<EState>(m_core.state); }

protected:
    explicit TpManipulatorFamily(bool forceOpacity) : m_forceOpacity(forceOpacity) {}

    TpManipulatorCore m_core;
    bool m_forceOpacity;
};

// The drag frame of the ruler, ellipse and French curve families, over a handler.
template <class Interface, class Handler>
class TpDraggingManipulator : public TpManipulatorFamily<Interface> {
public:
    void beginDrag(const TpPenEvent& event) override
    {
        this->m_core.beginDrag(event);
        this->onBeginDragNotifyHandler(event);
    }
    // A role hears of a drag once per pixel of change.
    void doDrag(const TpPenEvent& event) override
    {
        if (this->m_core.dragMoved(event))
            this->onDragNotifyHandler(event);
    }
    void endDrag(const TpPenEvent& event) override { this->onEndDragNotifyHandler(event); }
    void doubleClick() override {}
    void onBeginDragNotifyHandler(const TpPenEvent&) override {}
    void onDragNotifyHandler(const TpPenEvent&) override {}
    void onEndDragNotifyHandler(const TpPenEvent&) override {}

protected:
    explicit TpDraggingManipulator(Handler* handler) : TpManipulatorFamily<Interface>(false), m_handler(handler) {}

    Handler* m_handler; // not owned
};

class TpRulerManipulator : public TpDraggingManipulator<IRulerManipulator, IRulerManipulatorHandler> {
public:
    int getWidth() const override { return m_core.width; }
    TpManipPoint calculateOffset() const override { return m_core.plainOffset(); }

protected:
    using TpDraggingManipulator::TpDraggingManipulator;
};

class TpEllipseManipulator : public TpDraggingManipulator<IEllipseManipulator, IEllipseManipulatorHandler> {
public:
    void setRotation(const float& angle) override { m_core.setRotation(angle, 0.2f); }
    TpManipPoint calculateOffset() override { return m_core.clampedOffset(); }

protected:
    using TpDraggingManipulator::TpDraggingManipulator;
};

class TpFrenchCurveManipulator
    : public TpDraggingManipulator<IFrenchCurveManipulator, IFrenchCurveManipulatorHandler> {
public:
    void setRotation(const float& angle) override { m_core.setRotation(angle, 2.0f); }
    TpManipPoint calculateOffset() override { return m_core.clampedOffset(); }

protected:
    using TpDraggingManipulator::TpDraggingManipulator;
};

// The symmetry family: hovering and the hit test only; its owner acts on a press itself.
class TpSymmetryManipulator : public TpManipulatorFamily<ISymmetryManipulator> {
public:
    void beginDrag(const TpPenEvent&) override {}
    void doDrag(const TpPenEvent&) override {}
    void endDrag(const TpPenEvent&) override {}
    void doubleClick() override {}

protected:
    TpSymmetryManipulator() : TpManipulatorFamily(true) { m_core.position = TpManipPoint(570, 530); }
};

// --- Shared role arithmetic.

// The picture name as a string made once and kept for the process's life.
const awString::IString& TpManipImageName(const wchar_t* name);

// The angle of (dx, dy) from +x toward +y in [0, 2 pi), single precision as the handles pass it;
// straight up or on the centre pi / 2, straight down 3 pi / 2.
float TpManipRotationAngle(float dx, float dy);
// The pen's distance from centre over the press point's, in double precision; false (no value)
// while the press lies within a pixel of the centre, where the ratio means nothing.
bool TpManipDistanceRatio(float x, float y, float cx, float cy, float pressSquared, double& ratio);

// Move of the ellipse and the French curve: clamped to the window by the size plus the margin,
// onMoveBegin before the first move of a press.
template <class Family>
class TpGuideMoveRole : public Family {
public:
    void create() override
    {
        Family::create();
        this->m_core.margin = this->m_core.width / 2 + 6;
    }
    void onBeginDragNotifyHandler(const TpPenEvent&) override
    {
        m_moved = false;
        this->m_handler->onManipulateBegin();
    }
    void onDragNotifyHandler(const TpPenEvent& event) override
    {
        const TpManipulatorCore& c = this->m_core;
        const TpManipPoint p =
            TpClampToWindow(TpManipulatorCore::pixelPoint(event), c.width + c.margin, c.height + c.margin);
        if (!m_moved) {
            this->m_handler->onMoveBegin();
            m_moved = true;
        }
        this->m_handler->onMove(p);
    }
    void onEndDragNotifyHandler(const TpPenEvent&) override
    {
        if (m_moved) {
            this->m_handler->onMoveEnd();
            m_moved = false;
        }
        this->m_handler->onManipulateEnd();
    }
    awString::IString getDefaultImageName() const override { return TpManipImageName(L"Ellipse_Drag_Handle.png"); }
    awString::IString getOverImageName() const override { return TpManipImageName(L"Ellipse_Drag_Handle_over.png"); }
    awString::IString getPressImageName() const override { return getOverImageName(); }

protected:
    using Family::Family;
    bool m_moved = false;
};

// Rotate of the ellipse and the French curve: the pen's angle about the guide's centre.
template <class Family>
class TpGuideRotateRole : public Family {
public:
    void onBeginDragNotifyHandler(const TpPenEvent&) override { this->m_handler->onManipulateBegin(); }
    void onDragNotifyHandler(const TpPenEvent& event) override
    {
        const auto c = this->m_handler->getCenter();
        this->m_handler->onRotate(TpManipRotationAngle(TpManipulatorCore::pixelX(event) - static_cast<float>(c.x),
                                                       TpManipulatorCore::pixelY(event) - static_cast<float>(c.y)));
    }
    void onEndDragNotifyHandler(const TpPenEvent&) override { this->m_handler->onManipulateEnd(); }
    void doubleClick() override { this->m_handler->onResetRotate(); }
    awString::IString getDefaultImageName() const override { return TpManipImageName(L"Ellipse_Rotate_Handle.png"); }
    awString::IString getOverImageName() const override { return TpManipImageName(L"Ellipse_Rotate_Handle_over.png"); }
    awString::IString getPressImageName() const override { return getOverImageName(); }

protected:
    using Family::Family;
};

// A click role: press and drag only show the press picture; a release still over the handle
// calls the role's action. Close of the ellipse and French curve and the French curve's Flip
// also narrow the margin to w/2 - 6.
template <class Family>
class TpGuideClickRole : public Family {
public:
    void onEndDragNotifyHandler(const TpPenEvent& event) override
    {
        if (this->hitTest(event))
            clicked();
    }

protected:
    using Family::Family;
    virtual void clicked() = 0;
    void narrowMargin() { this->m_core.margin = this->m_core.width / 2 - 6; }
};

// --- Ruler roles.

class TpRulerMoveManipulator final : public TpRulerManipulator {
public:
    explicit TpRulerMoveManipulator(IRulerManipulatorHandler* handler) : TpRulerManipulator(handler) {}
    void onBeginDragNotifyHandler(const TpPenEvent& event) override;
    void onDragNotifyHandler(const TpPenEvent& event) override;
    void onEndDragNotifyHandler(const TpPenEvent& event) override;
    void doubleClick() override;
    awString::IString getDefaultImageName() const override;
    awString::IString getOverImageName() const override;
    awString::IString getPressImageName() const override;
};

class TpRulerRotateManipulator final : public TpRulerManipulator {
public:
    explicit TpRulerRotateManipulator(IRulerManipulatorHandler* handler) : TpRulerManipulator(handler) {}
    void onBeginDragNotifyHandler(const TpPenEvent& event) override;
    // Clamped to the window; a point within the handle's size of the ruler's centre goes to the
    // corner of that box on its side, so the ruler never gets shorter than a handle.
    void onDragNotifyHandler(const TpPenEvent& event) override;
    void onEndDragNotifyHandler(const TpPenEvent& event) override;
    void doubleClick() override;
    awString::IString getDefaultImageName() const override;
    awString::IString getOverImageName() const override;
    awString::IString getPressImageName() const override;
};

class TpRulerCloseManipulator final : public TpGuideClickRole<TpRulerManipulator> {
public:
    explicit TpRulerCloseManipulator(IRulerManipulatorHandler* handler) : TpGuideClickRole(handler) {}
    awString::IString getDefaultImageName() const override;
    awString::IString getOverImageName() const override;
    awString::IString getPressImageName() const override;

private:
    void clicked() override { m_handler->onClose(); }
};

// --- Ellipse roles.

class TpEllipseMoveManipulator final : public TpGuideMoveRole<TpEllipseManipulator> {
public:
    explicit TpEllipseMoveManipulator(IEllipseManipulatorHandler* handler) : TpGuideMoveRole(handler) {}
    void doubleClick() override { m_handler->onResetPosition(); }
};

class TpEllipseRotateManipulator final : public TpGuideRotateRole<TpEllipseManipulator> {
public:
    explicit TpEllipseRotateManipulator(IEllipseManipulatorHandler* handler) : TpGuideRotateRole(handler) {}
};

// Scale and Proportion: the ratio of the pen's distance from the centre to the press's.
class TpEllipseRatioManipulator : public TpEllipseManipulator {
public:
    void beginDrag(const TpPenEvent& event) override;
    void onBeginDragNotifyHandler(const TpPenEvent&) override { m_handler->onManipulateBegin(); }
    void onDragNotifyHandler(const TpPenEvent& event) override;
    void onEndDragNotifyHandler(const TpPenEvent&) override { m_handler->onManipulateEnd(); }

protected:
    using TpEllipseManipulator::TpEllipseManipulator;
    virtual void ratioChanged(float ratio) = 0;
    float m_scaleAtPress = 1.0f;
};

class TpEllipseScaleManipulator final : public TpEllipseRatioManipulator {
public:
    explicit TpEllipseScaleManipulator(IEllipseManipulatorHandler* handler) : TpEllipseRatioManipulator(handler) {}
    void doubleClick() override { m_handler->onResetScale(); }
    awString::IString getDefaultImageName() const override;
    awString::IString getOverImageName() const override;
    awString::IString getPressImageName() const override;

private:
    void ratioChanged(float ratio) override { m_handler->onScale(ratio); }
};

class TpEllipseProportionManipulator final : public TpEllipseRatioManipulator {
public:
    explicit TpEllipseProportionManipulator(IEllipseManipulatorHandler* handler) : TpEllipseRatioManipulator(handler)
    {
    }
    void doubleClick() override { m_handler->onResetNonProportion(); }
    awString::IString getDefaultImageName() const override;
    awString::IString getOverImageName() const override;
    awString::IString getPressImageName() const override;

private:
    void ratioChanged(float ratio) override { m_handler->onNonProportionChange(ratio); }
};

class TpEllipseCloseManipulator final : public TpGuideClickRole<TpEllipseManipulator> {
public:
    explicit TpEllipseCloseManipulator(IEllipseManipulatorHandler* handler) : TpGuideClickRole(handler) {}
    void create() override
    {
        TpGuideClickRole::create();
        narrowMargin();
    }
    awString::IString getDefaultImageName() const override;
    awString::IString getOverImageName() const override;
    awString::IString getPressImageName() const override;

private:
    void clicked() override { m_handler->onClose(); }
};

// --- French curve roles.

class TpFrenchCurveMoveManipulator final : public TpGuideMoveRole<TpFrenchCurveManipulator> {
public:
    explicit TpFrenchCurveMoveManipulator(IFrenchCurveManipulatorHandler* handler) : TpGuideMoveRole(handler) {}
};

class TpFrenchCurveRotateManipulator final : public TpGuideRotateRole<TpFrenchCurveManipulator> {
public:
    explicit TpFrenchCurveRotateManipulator(IFrenchCurveManipulatorHandler* handler) : TpGuideRotateRole(handler) {}
};

class TpFrenchCurveScaleManipulator final : public TpFrenchCurveManipulator {
public:
    explicit TpFrenchCurveScaleManipulator(IFrenchCurveManipulatorHandler* handler) : TpFrenchCurveManipulator(handler)
    {
    }
    void beginDrag(const TpPenEvent& event) override;
    void onBeginDragNotifyHandler(const TpPenEvent&) override { m_handler->onManipulateBegin(); }
    // The curve's new absolute scale: the scale at the press times the distance ratio.
    void onDragNotifyHandler(const TpPenEvent& event) override;
    void onEndDragNotifyHandler(const TpPenEvent&) override { m_handler->onManipulateEnd(); }
    void doubleClick() override { m_handler->onResetScale(); }
    awString::IString getDefaultImageName() const override;
    awString::IString getOverImageName() const override;
    awString::IString getPressImageName() const override;

private:
    float m_scaleAtPress = 1.0f;
};

// Shows the picture of the curve in use; a release over it asks for the next curve.
class TpFrenchCurveSwitchManipulator final : public TpGuideClickRole<TpFrenchCurveManipulator> {
public:
    explicit TpFrenchCurveSwitchManipulator(IFrenchCurveManipulatorHandler* handler) : TpGuideClickRole(handler) {}
    ~TpFrenchCurveSwitchManipulator() override;
    // Loads the pictures of all three curves; shows those of the present curve index.
    void create() override;
    awString::IString getDefaultImageName() const override;
    awString::IString getOverImageName() const override;
    awString::IString getPressImageName() const override;
    // Shows the pictures of curve index (0, 1 or 2); the size stays.
    virtual void setCurve(int index);
    int curveIndex() const { return m_curveIndex; }

private:
    void clicked() override { m_handler->onSwitchCurve(); }

    std::array<std::array<aw::Reference<ilSPMemoryImg>, 3>, 3> m_curveImages; // [curve][state]
    int m_curveIndex = 1;
};

class TpFrenchCurveFlipManipulator final : public TpGuideClickRole<TpFrenchCurveManipulator> {
public:
    explicit TpFrenchCurveFlipManipulator(IFrenchCurveManipulatorHandler* handler) : TpGuideClickRole(handler) {}
    void create() override
    {
        TpGuideClickRole::create();
        narrowMargin();
    }
    awString::IString getDefaultImageName() const override;
    awString::IString getOverImageName() const override;
    awString::IString getPressImageName() const override;

private:
    void clicked() override { m_handler->onFlip(); }
};

class TpFrenchCurveCloseManipulator final : public TpGuideClickRole<TpFrenchCurveManipulator> {
public:
    explicit TpFrenchCurveCloseManipulator(IFrenchCurveManipulatorHandler* handler) : TpGuideClickRole(handler) {}
    void create() override
    {
        TpGuideClickRole::create();
        narrowMargin();
    }
    awString::IString getDefaultImageName() const override;
    awString::IString getOverImageName() const override;
    awString::IString getPressImageName() const override;

private:
    void clicked() override { m_handler->onClose(); }
};

// --- Symmetry role.

class TpSymmetryCloseManipulator final : public TpSymmetryManipulator {
public:
    TpSymmetryCloseManipulator() = default;
    // The default picture's present size halved (a shift), about the centre.
    TpManipPoint calculateOffset() override;
    awString::IString getDefaultImageName() const override;
    awString::IString getOverImageName() const override;
    awString::IString getPressImageName() const override;
};
