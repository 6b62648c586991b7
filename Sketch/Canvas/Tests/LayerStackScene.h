#pragma once
// One scene for every viewer back end: a 96 x 64 canvas with a red stroke, a crop region, three
// tool overlays (one reaching past the lower left corner, one half transparent, one at opacity
// 0.5 never prepared), the puck with its outline, the interface overlay and a selected square
// whose edges run through pixel centres. install() puts the overlays on one viewer; the tools
// are the fake tool link's while the scene lives.

#include "FakeToolLink.h"
#include "TpLSVBase.h"

#include "BrushParameters.h"
#include "PaintManager.h"

#include <cstdint>
#include <vector>

namespace LayerStackScene {
constexpr int kWidth = 96, kHeight = 64;
// The crop region and the selected square (view coordinates, y from the top).
constexpr int kCropX = 10, kCropY = 10, kCropWidth = 40, kCropHeight = 30;
constexpr float kSquareLeft = 60.5f, kSquareRight = 84.5f, kSquareTop = 40.5f, kSquareBottom = 56.5f;

inline aw::Reference<ilSPMemoryImg> filled(int width, int height, std::uint32_t pixel)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
    for (int i = 0; i < width * height; ++i)
        p[i] = pixel;
    return image;
}

class CropTool final : public NullSelectTool {
public:
    CropTool() : NullSelectTool(eToolCrop) {}
    bool isCropRegionSelected() override { return true; }
    ilTile getRegion() override { return ilTile(kCropX, kCropY, 0, kCropWidth, kCropHeight, 1); }
};

class SquareSelectTool final : public NullSelectTool {
public:
    SquareSelectTool() : NullSelectTool(eToolRectSelect) {}
    bool getSelectPts(std::vector<float>& points) override
    {
        points = {kSquareLeft, kSquareTop, kSquareRight, kSquareTop, kSquareRight, kSquareBottom, kSquareLeft,
                  kSquareBottom};
        return true;
    }
};

// Paints the red stroke into the current stack.
inline void paintStroke()
{
    BrushParameters brush = *PaintCore.GetBrushParameters();
    brush.color[0] = 1.0f;
    brush.color[1] = brush.color[2] = 0.0f;
    brush.color[3] = 1.0f;
    brush.minRadius = brush.maxRadius = 4.0f;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    PaintCore.SetBrushParameters(brush, true);
    PaintCore.BeginBrushStroke();
    for (int i = 0; i < 60; ++i)
        PaintCore.AddStrokePoint(8.0f + i, 20.0f + i * 0.4f, 4.0f, 1.0f, 1.0f, 0.0f, false, false);
    PaintCore.EndBrushStroke();
}

struct Scene {
    Scene()
    {
        tools.link.addTool(&crop);
        tools.link.addTool(&select);
    }
    void install(TpLSVBase* viewer)
    {
        viewer->addManipOverlay(edgeOverlay.get(), -5, -3, false, 1.0f, false);
        viewer->addManipOverlay(halfOverlay.get(), 30, 20, false, 1.0f, false);
        viewer->addManipOverlay(fadedOverlay.get(), 50, 4, false, 0.5f, false);
        viewer->SetPuckImg(puck.get());
        viewer->SetPuckOutlineImg(puckOutline.get());
        viewer->SetPuckPosition(70, 30);
        viewer->setUIOverlay(interfaceOverlay.get(), 0, 50);
    }

    ScopedFakeToolLink tools;
    CropTool crop;
    SquareSelectTool select;
    aw::Reference<ilSPMemoryImg> edgeOverlay = filled(12, 12, 0xFFFF0000u);
    aw::Reference<ilSPMemoryImg> halfOverlay = filled(16, 8, 0x80004000u);
    aw::Reference<ilSPMemoryImg> fadedOverlay = filled(10, 10, 0xFF00FFFFu);
    aw::Reference<ilSPMemoryImg> puck = filled(8, 8, 0x80008000u);
    aw::Reference<ilSPMemoryImg> puckOutline = filled(2, 8, 0xFF000000u);
    aw::Reference<ilSPMemoryImg> interfaceOverlay = filled(20, 10, 0xFF336699u);
};
} // namespace LayerStackScene
