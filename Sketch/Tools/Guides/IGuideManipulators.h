#pragma once
// The handles of the drawing guides as their owners see them, and the calls the handles make on
// their owners. A handle is a small picture shown as a canvas overlay at a centre in window
// pixels (backing pixels of the canvas window, y up from the lower left, as the viewer's overlay
// offsets); it turns hovering, presses, drags, releases and double-clicks into calls on its
// owner's handler. Four families: ruler, ellipse, French curve and symmetry; the owner makes a
// handle with new, keeps it through its family's interface and deletes it through it. A handle
// does not own its handler. Main thread only.

#include "TpPenEvent.h"

#include "awStringIString.h"
#include "ilTile.h"

using TpManipPoint = ilXYobj<ilXYstruct<int>, int>;

// --- Handler interfaces: what the guide tools do with their handles' gestures.

class IRulerManipulatorHandler {
public:
    // The ruler's centre, window pixels.
    virtual ilXYobj<ilXYstruct<float>, float> getCenter() const = 0;
    virtual void onManipulateBegin() = 0;
    virtual void onManipulateEnd() = 0;
    // The requested centre of the Move handle.
    virtual void onMove(const TpManipPoint& point) = 0;
    // The requested centre of the Rotate handle.
    virtual void onRotate(const TpManipPoint& point) = 0;
    virtual void onClose() = 0;
    virtual void onResetRotate() = 0;
    virtual void onResetPosition() = 0;

protected:
    ~IRulerManipulatorHandler() = default;
};

class IEllipseManipulatorHandler {
public:
    virtual ilXYobj<ilXYstruct<float>, float> getCenter() const = 0;
    virtual void onManipulateBegin() = 0;
    virtual void onManipulateEnd() = 0;
    virtual void onMove(const TpManipPoint& point) = 0;
    virtual void onMoveBegin() = 0;
    virtual void onMoveEnd() = 0;
    virtual float getRotate() const = 0;
    virtual float getScale() const = 0;
    // Radians in [0, 2 pi), from +x toward +y of the window pixels.
    virtual void onRotate(float angle) = 0;
    // The pen's distance from the centre over its distance at the press.
    virtual void onScale(float ratio) = 0;
    virtual void onNonProportionChange(float ratio) = 0;
    virtual void onResetNonProportion() = 0;
    virtual void onResetScale() = 0;
    virtual void onResetPosition() = 0;
    virtual void onResetRotate() = 0;
    virtual void onClose() = 0;

protected:
    ~IEllipseManipulatorHandler() = default;
};

class IFrenchCurveManipulatorHandler {
public:
    virtual TpManipPoint getCenter() const = 0;
    virtual void onManipulateBegin() = 0;
    virtual void onManipulateEnd() = 0;
    virtual void onMove(const TpManipPoint& point) = 0;
    virtual void onMoveBegin() = 0;
    virtual void onMoveEnd() = 0;
    virtual float getRotate() const = 0;
    // The curve's present scale.
    virtual float getScale() const = 0;
    virtual void onRotate(float angle) = 0;
    virtual void onResetRotate() = 0;
    // The new absolute scale.
    virtual void onScale(float scale) = 0;
    virtual void onResetScale() = 0;
    virtual void onSwitchCurve() = 0;
    virtual void onFlip() = 0;
    virtual void onClose() = 0;

protected:
    ~IFrenchCurveManipulatorHandler() = default;
};

// --- Handle interfaces. EState: 0 default, 1 over (the pen hovers), 2 press (pressed or
// dragged); each family declares its own with the same values.

class IRulerManipulator {
public:
    enum EState { eDefault = 0, eOver = 1, ePress = 2 };
    // Loads the pictures and shows the default one at the handle's centre.
    virtual void create() = 0;
    // Removes the overlay and releases the pictures.
    virtual void destroy() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setPosition(const TpManipPoint& centre) = 0;
    virtual TpManipPoint getPosition() const = 0;
    // True when the event's window pixel lies on the handle's box, hidden or not.
    virtual bool hitTest(const TpPenEvent& event) = 0;
    virtual void beginDrag(const TpPenEvent& event) = 0;
    virtual void doDrag(const TpPenEvent& event) = 0;
    virtual void endDrag(const TpPenEvent& event) = 0;
    virtual void doubleClick() = 0;
    virtual void updateState(EState state) = 0;
    virtual int getWidth() const = 0;
    virtual ~IRulerManipulator() = default;
    // The picture's lower-left corner (the overlay offset).
    virtual TpManipPoint calculateOffset() const = 0;
    virtual awString::IString getDefaultImageName() const = 0;
    virtual awString::IString getOverImageName() const = 0;
    virtual awString::IString getPressImageName() const = 0;
    virtual void onBeginDragNotifyHandler(const TpPenEvent& event) = 0;
    virtual void onDragNotifyHandler(const TpPenEvent& event) = 0;
    virtual void onEndDragNotifyHandler(const TpPenEvent& event) = 0;
};

class IEllipseManipulator {
public:
    enum EState { eDefault = 0, eOver = 1, ePress = 2 };
    virtual void create() = 0;
    virtual void destroy() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setPosition(const TpManipPoint& centre) = 0;
    virtual TpManipPoint getPosition() const = 0;
    // Degrees; the pictures are turned again only past 0.2 degree of change.
    virtual void setRotation(const float& angle) = 0;
    virtual bool hitTest(const TpPenEvent& event) = 0;
    virtual void beginDrag(const TpPenEvent& event) = 0;
    virtual void doDrag(const TpPenEvent& event) = 0;
    virtual void endDrag(const TpPenEvent& event) = 0;
    virtual void doubleClick() = 0;
    virtual void updateState(EState state) = 0;
    virtual ~IEllipseManipulator() = default;
    // Keeps the centre at least the handle's size plus its margin inside the window (the
    // clamped centre is stored), then answers the picture's corner.
    virtual TpManipPoint calculateOffset() = 0;
    virtual awString::IString getDefaultImageName() const = 0;
    virtual awString::IString getOverImageName() const = 0;
    virtual awString::IString getPressImageName() const = 0;
    virtual void onBeginDragNotifyHandler(const TpPenEvent& event) = 0;
    virtual void onDragNotifyHandler(const TpPenEvent& event) = 0;
    virtual void onEndDragNotifyHandler(const TpPenEvent& event) = 0;
};

class IFrenchCurveManipulator {
public:
    enum EState { eDefault = 0, eOver = 1, ePress = 2 };
    virtual void create() = 0;
    virtual void destroy() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setPosition(const TpManipPoint& centre) = 0;
    // Degrees; the pictures are turned again only past 2 degrees of change.
    virtual void setRotation(const float& angle) = 0;
    virtual TpManipPoint getPosition() const = 0;
    virtual bool hitTest(const TpPenEvent& event) = 0;
    virtual void beginDrag(const TpPenEvent& event) = 0;
    virtual void doDrag(const TpPenEvent& event) = 0;
    virtual void endDrag(const TpPenEvent& event) = 0;
    virtual void doubleClick() = 0;
    virtual void updateState(EState state) = 0;
    virtual ~IFrenchCurveManipulator() = default;
    virtual TpManipPoint calculateOffset() = 0;
    virtual awString::IString getDefaultImageName() const = 0;
    virtual awString::IString getOverImageName() const = 0;
    virtual awString::IString getPressImageName() const = 0;
    virtual void onBeginDragNotifyHandler(const TpPenEvent& event) = 0;
    virtual void onDragNotifyHandler(const TpPenEvent& event) = 0;
    virtual void onEndDragNotifyHandler(const TpPenEvent& event) = 0;
};

class ISymmetryManipulator {
public:
    enum EState { eDefault = 0, eOver = 1, ePress = 2 };
    virtual void create() = 0;
    virtual void destroy() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setPosition(const TpManipPoint& centre) = 0;
    virtual TpManipPoint getPosition() const = 0;
    virtual bool hitTest(const TpPenEvent& event) = 0;
    virtual void beginDrag(const TpPenEvent& event) = 0;
    virtual void doDrag(const TpPenEvent& event) = 0;
    virtual void endDrag(const TpPenEvent& event) = 0;
    virtual void doubleClick() = 0;
    virtual void updateState(EState state) = 0;
    virtual ~ISymmetryManipulator() = default;
    virtual awString::IString getDefaultImageName() const = 0;
    virtual awString::IString getOverImageName() const = 0;
    virtual awString::IString getPressImageName() const = 0;
    virtual TpManipPoint calculateOffset() = 0;
};
