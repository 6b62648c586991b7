#pragma once
// "CanvasSize": the canvas cropped or extended to a new width and height, keeping one side or the
// centre in place each way (anchor negative: the low edge, 0: the centre, positive: the high
// edge). The canvas-size dialog issues it; undo is the crop command's.

#include "awAction.h"

#include <cstdint>

class awActionEvent;
class awDictionary;
struct ilTile;

class TpCanvasSizeAction : public awAction {
public:
    // The load defaults (0 by 0, centred: refused until a size is read).
    TpCanvasSizeAction();
    TpCanvasSizeAction(std::int32_t width, std::int32_t height, std::int32_t anchorX, std::int32_t anchorY);
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "CanvasSize"; }

    // "width", "height", "anchorX", "anchorY".
    awDictionary* properties() override;
    // Each key present sets its field; a missing one leaves it.
    void setProperties(awDictionary* properties) override;
    // False, changing nothing, for a side outside 16 to 30000, a size past the engine's area, or
    // the canvas's own size; else the crop command's answer.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    // The box the canvas takes when its box is current, by the anchors.
    ilTile newCanvas(const ilTile& current) const;

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    std::int32_t anchorX() const { return m_anchorX; }
    std::int32_t anchorY() const { return m_anchorY; }

private:
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_anchorX = 0;
    std::int32_t m_anchorY = 0;
};
