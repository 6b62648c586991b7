#pragma once
// A puck-driven change of a selection being dragged: a move, scale, rotate or resize of the
// outline (mode 3) or of the floating pixels (mode 5). The selection tool makes one at a pen-down
// on a puck area, sets its pivot, feeds it the drag and takes its undo command at the pen-up.
// Every change builds the new transform and its inverse side by side, so no matrix is inverted.
// This base changes nothing; the move, scale, rotate and resize operations override it.
// Main thread only.

#include "TpPivotOverlay.h"
#include "TpValueBox.h"
#include "TpXFormMatrix.h"

#include "awStringIString.h"

#include <memory>

namespace awUndo {
class Group;
}
class TpSelect;
class TpSelectState;

class TpXFormSelection {
public:
    // The operations, as the cursor reads them.
    enum XFormAction { eNone = 0,
                       eMove = 1,
                       eRotate = 2,
                       eScale = 3,
                       eScaleNonProportional = 4,
                       eResizeTop = 8,
                       eResizeBottom = 9,
                       eResizeLeft = 10,
                       eResizeRight = 11 };

    // Reads the tool's transform and its inverse.
    TpXFormSelection(TpSelect* tool, int action);
    virtual ~TpXFormSelection();
    TpXFormSelection(const TpXFormSelection&) = delete;
    TpXFormSelection& operator=(const TpXFormSelection&) = delete;

    // Takes the selection's state and region size and the pivot: the tool's pivot, moved to the
    // region's centre on each axis where that lies strictly inside; the centre without one. The
    // tool's pivot follows.
    void setPivot();
    virtual void OnDown(float, float) {}
    // True when the selection changed and the swept area wants a redraw.
    virtual bool OnDrag(float, float) { return false; }
    virtual void OnUp(float, float) {}
    // Adds the operation's own undo command to group (none here).
    virtual void generateUndoCommand(awUndo::Group*) {}
    virtual bool isResize() const { return m_action >= eResizeTop && m_action <= eResizeRight; }
    virtual int getCurrentAction() const { return m_action; }
    float pivotX() const { return m_pivotX; }
    float pivotY() const { return m_pivotY; }
    float translationX() const { return m_translationX; }
    float translationY() const { return m_translationY; }
    const TpXFormMatrix& startXForm() const { return m_startXForm; }
    const TpXFormMatrix& startInverse() const { return m_startInverse; }

    // The value box of the drag (the operation's text, sized on its sample) placed over the
    // viewer, or removed; nothing for an operation without a value.
    void showTextBox(bool show);
    // The pivot marker centred on the pivot, or removed.
    void showPivotPoint(bool show);
    // The value box's text for the present drag and the sample its box is sized on; empty here.
    virtual awString::IString textBoxText() const { return awString::IString(); }
    virtual awString::IString textBoxSample() const { return textBoxText(); }
    TpDrawImage* textBoxImage() const { return m_textBox.image(); }
    const awString::IString& textBoxShown() const { return m_textBox.text(); }
    TpDrawImage* pivotImage() const { return m_pivotMarker.image(); }

protected:
    // The pair (xform, inverse) into the tool by a command named name in group, carried out at
    // once (without a group the pair is set directly); the floating pixels follow with float
    // after select.
    void applyPair(awUndo::Group* group, const char* name, const TpXFormMatrix& xform, const TpXFormMatrix& inverse);

    TpSelect* m_tool;
    int m_action;
    TpXFormMatrix m_startXForm;
    TpXFormMatrix m_startInverse;
    float m_penStartX = 0.0f, m_penStartY = 0.0f;
    float m_translationX = 0.0f, m_translationY = 0.0f;
    float m_scaleX = 0.0f, m_scaleY = 0.0f;
    float m_regionWidth = 0.0f, m_regionHeight = 0.0f;
    float m_pivotX = 0.0f, m_pivotY = 0.0f;
    std::unique_ptr<TpSelectState> m_startState;
    TpValueBox m_textBox;
    TpPivotMarker m_pivotMarker;
};

// The move of the outline and the floating pixels, clipped so that the region at most touches
// the far side of the canvas.
class TpXFormMoveSelection : public TpXFormSelection {
public:
    explicit TpXFormMoveSelection(TpSelect* tool) : TpXFormSelection(tool, eMove) {}
    void OnDown(float x, float y) override;
    bool OnDrag(float x, float y) override;
    void generateUndoCommand(awUndo::Group* group) override;
    // Limits a move by (dx, dy) canvas pixels.
    void clipDeltas(float& dx, float& dy);
};

// The scale about the pivot: both axes alike (eScale) or the axis the drag locks to
// (eScaleNonProportional). 0.5 % per screen pixel of travel, between 10 % and 400 % of the
// untransformed selection and at most 6400 pixels a side.
class TpXFormScaleSelection : public TpXFormSelection {
public:
    TpXFormScaleSelection(TpSelect* tool, int action) : TpXFormSelection(tool, action) {}
    void OnDown(float x, float y) override;
    bool OnDrag(float x, float y) override;
    void OnUp(float x, float y) override;
    void generateUndoCommand(awUndo::Group* group) override;
    void calcNewScale(float x, float y);
    void clipScale();
    // The percentage the value box shows.
    int percentage() const;
    awString::IString textBoxText() const override;
    awString::IString textBoxSample() const override { return awString::IString(L"1999%"); }
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    int axis() const { return m_axis; }
    // The last transform the floating pixels were previewed with (process-wide).
    static TpXFormMatrix& sLastPreview();

private:
    // The pivot through the start inverse, with the stack offset.
    void mappedPivot(float& x, float& y) const;
    int m_axis = 0;
};

// The rotation about the pivot, snapped within a degree of the quarter turns.
class TpXFormRotateSelection : public TpXFormSelection {
public:
    explicit TpXFormRotateSelection(TpSelect* tool) : TpXFormSelection(tool, eRotate) {}
    void OnDown(float x, float y) override;
    bool OnDrag(float x, float y) override;
    void OnUp(float x, float y) override;
    void generateUndoCommand(awUndo::Group* group) override;
    // x, y in layer-stack coordinates.
    void calcNewAngle(float x, float y);
    // The angle the value box shows.
    int shownAngle() const;
    awString::IString textBoxText() const override;
    awString::IString textBoxSample() const override { return awString::IString(L"-999\u00B0"); }
    float angle() const { return m_angle; }
    float startAngle() const { return m_startAngle; }
    void setPenDown(float x, float y)
    {
        m_downX = x;
        m_downY = y;
    }
    void setStartAngle(float degrees) { m_startAngle = degrees; }

private:
    float bearing(float x, float y) const;
    float m_downX = 0.0f, m_downY = 0.0f;
    float m_angle = 0.0f;
    float m_startAngle = 0.0f;
};

// The stretch of a selected outline by one of its edges (eResizeTop .. eResizeRight).
class TpXFormResizeSelection : public TpXFormSelection {
public:
    TpXFormResizeSelection(TpSelect* tool, int action) : TpXFormSelection(tool, action) {}
    void OnDown(float x, float y) override;
    bool OnDrag(float x, float y) override;
    void OnUp(float x, float y) override;
    void generateUndoCommand(awUndo::Group* group) override;
    // The edge's pivot and the factors of the pen displacement (m_translation).
    void clipScale();
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    // The tool's region, " Width: %5d  Height: %5d" (localised); the box is sized on the text.
    awString::IString textBoxText() const override;

private:
    float m_edgeX = 0.0f, m_edgeY = 0.0f;
};
