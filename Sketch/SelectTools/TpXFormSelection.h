#pragma once
// A puck-driven change of a selection being dragged: a move, scale, rotate or resize of the
// outline (mode 3) or of the floating pixels (mode 5). The selection tool base makes one at a
// pen-down on a puck area, feeds it the drag and takes its undo command at the pen-up. This base
// changes nothing; the move, scale, rotate and resize operations override it.

namespace awUndo {
class Group;
}
class TpSelect;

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

    TpXFormSelection(TpSelect* tool, int action) : m_tool(tool), m_action(action) {}
    virtual ~TpXFormSelection();
    TpXFormSelection(const TpXFormSelection&) = delete;
    TpXFormSelection& operator=(const TpXFormSelection&) = delete;

    virtual void setPivot(float x, float y)
    {
        m_pivotX = x;
        m_pivotY = y;
    }
    virtual void OnDown(float, float) {}
    // True when the selection changed and the swept area wants a redraw.
    virtual bool OnDrag(float, float) { return false; }
    virtual void OnUp(float, float) {}
    // Adds the operation's own undo command to group (none here).
    virtual void generateUndoCommand(awUndo::Group*) {}
    virtual bool isResize() const { return m_action >= eResizeTop && m_action <= eResizeRight; }
    int getCurrentAction() const { return m_action; }
    float pivotX() const { return m_pivotX; }
    float pivotY() const { return m_pivotY; }

protected:
    TpSelect* m_tool;
    int m_action;
    float m_pivotX = 0.0f, m_pivotY = 0.0f;
};
