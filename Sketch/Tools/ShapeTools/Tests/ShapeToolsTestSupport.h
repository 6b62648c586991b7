#pragma once
// A 640 x 480 memory canvas on the real engine with the shape tools in a tool manager over fake
// brush, marking-menu and hotkey tools (HotkeyTestTools.h), the 2B pencil in the engine painting
// black, and pen samples given through the canvas controller as the view gives them.

#include "HotkeyTestTools.h"
#include "ToolsTestSupport.h"

#include "TpBrush.h"
#include "TpLineTool.h"
#include "TpPolylineTool.h"
#include "TpRectangleTool.h"
#include "TpShapeTool.h"
#include "TpSmoothTool.h"

#include "TpBrushLink.h"
#include "TpPenEvent.h"

#include "BlendDither.h"
#include "PaintManager.h"
#include "awBrushPreset.h"

#include <vector>

class ShapeToolsFixture : public ToolCanvasFixture {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    void SetUp() override
    {
        makeCanvas(kWidth, kHeight);
        // The blends' dither moves on with every blend the process made: each canvas starts it
        // alike, so that the same shape paints the same bytes.
        BlendDitherCounter = 0;
        BlendDitherUsed = false;
        hotkeytools::registerHotkeyTools();
        TpShapeTool::sRegister();
        tools = TpSketchToolManager::instance();
        TpBrush::SetEffectiveBrushPreset(awBrushPreset::pencil2B);
        PaintCore.SetColor(PaintColor{0.0f, 0.0f, 0.0f, 1.0f}, true);
    }
    void TearDown() override
    {
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        TpBrush::sResetSwitching();
        TpBrushLink::setSteadyStroke(false);
        ToolCanvasFixture::TearDown();
    }

    template <class Tool>
    Tool* tool(int id)
    {
        return dynamic_cast<Tool*>(tools->getTool(id));
    }
    // Switches the shape tool on as its command does.
    void use(int id) { tools->activateShapeTool(id); }

    static TpPenEvent pen(float x, float y, unsigned modifiers = 0,
                          TpPenEvent::InputDeviceType device = TpPenEvent::eDeviceTablet)
    {
        return TpPenEvent(x, y, 1.0f, modifiers, device, 1.0f);
    }
    void down(float x, float y, unsigned modifiers = 0) { controller->penDownInView(pen(x, y, modifiers)); }
    void drag(float x, float y, unsigned modifiers = 0) { controller->penDragInView(pen(x, y, modifiers)); }
    void up(float x, float y, unsigned modifiers = 0) { controller->penUpInView(pen(x, y, modifiers)); }
    void tap(float x, float y)
    {
        down(x, y);
        up(x, y);
    }
    // Down at a, a drag to b, up at b.
    void stroke(float ax, float ay, float bx, float by, unsigned modifiers = 0)
    {
        down(ax, ay, modifiers);
        drag((ax + bx) / 2, (ay + by) / 2, modifiers);
        drag(bx, by, modifiers);
        up(bx, by, modifiers);
    }

    // The current layer's pixels, four bytes each, row 0 at canvas y 0.
    static std::vector<unsigned char> layerBytes()
    {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4u);
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        if (image == nullptr || image->getTile3D(0, 0, 0, kWidth, kHeight, 1, bytes.data()) != ilStatusOK)
            return {};
        return bytes;
    }
    static unsigned char alphaAt(const std::vector<unsigned char>& bytes, int x, int y)
    {
        return bytes[(static_cast<std::size_t>(y) * kWidth + x) * 4u + 3u];
    }
    // The pixels whose bytes differ, as (x, y) pairs.
    static std::vector<std::pair<int, int>> changed(const std::vector<unsigned char>& a,
                                                    const std::vector<unsigned char>& b)
    {
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4u;
                if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3])
                    out.emplace_back(x, y);
            }
        return out;
    }
    // Left, bottom, right, top of the pixels.
    static ilTile bounds(const std::vector<std::pair<int, int>>& pixels)
    {
        if (pixels.empty())
            return ilTile();
        int left = pixels[0].first, right = left, bottom = pixels[0].second, top = bottom;
        for (const auto& [x, y] : pixels) {
            left = std::min(left, x), right = std::max(right, x);
            bottom = std::min(bottom, y), top = std::max(top, y);
        }
        return ilTile(left, bottom, 0, right - left + 1, top - bottom + 1, 1);
    }

    TpSketchToolManager* tools = nullptr;
};
