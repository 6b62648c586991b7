#pragma once
// "FloodFill": the flood-fill tool's smooth fill of the current layer of the current canvas from
// a seed point. Its recorded properties carry the seed, the tolerance, the colour and the
// option, so that a replayed fill fills what the live one did; a recording without them fills
// with the load defaults (seed 0, 0, tolerance 0, clear colour, option off).

#include "PaintColor.h"
#include "awAction.h"

#include <cstdint>

class awActionEvent;
class awDictionary;

class TpFloodFillAction : public awAction {
public:
    // The load defaults.
    TpFloodFillAction();
    // x and y in canvas pixels (layer-stack coordinates, the nearest pixel of the pen position;
    // see sCanvasSeed); tolerance 0 to 1; fillFlag
    // is the tool's option handed to the engine's fill (fill from the composite of all layers).
    TpFloodFillAction(std::int32_t x, std::int32_t y, float tolerance, const PaintColor& color, bool fillFlag);
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "FloodFill"; }
    // The canvas pixel under a screen seed of the current view, as the engine's fill takes it.
    static void sCanvasSeed(int screenX, int screenY, std::int32_t& x, std::int32_t& y);

    // "x", "y" (int), "tolerance" (float), "color" (array of 4 floats), "fillFlag" (bool).
    awDictionary* properties() override;
    // Each key present sets its field; "color" also as 3 floats (alpha kept).
    void setProperties(awDictionary* properties) override;
    // False when there is no canvas with a current layer.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    std::int32_t x() const { return m_x; }
    std::int32_t y() const { return m_y; }
    float tolerance() const { return m_tolerance; }
    const PaintColor& color() const { return m_color; }
    bool fillFlag() const { return m_fillFlag; }

private:
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    float m_tolerance = 0.0f;
    PaintColor m_color;
    bool m_fillFlag = false;
};
