#pragma once
// A stand-in for the engine and the view that records every call the brush tool makes, with
// settable answers about the current layer. The view maps positions by a plain zoom (canvas =
// screen / zoom). Installs itself for one test, puts the brush switching back at start, and
// leaves the registry empty before and after.

#include "TpBrush.h"
#include "TpBrushPresets.h"
#include "TpBrushStrokeCalls.h"

#include "ImagePaintObj.h"
#include "ilSPMemoryImg.h"

#include <string>
#include <vector>

namespace brushtest {

struct Dab {
    float x, y, radius, opacity, squish, angle;
};

class RecordingStrokeCalls final : public TpBrushStrokeCalls {
public:
    RecordingStrokeCalls()
    {
        TpBrush::sInstallCalls(this);
        TpBrush::sResetSwitching();
        TpBrushPresets::theOne()->clearLibrary();
    }
    ~RecordingStrokeCalls() override
    {
        TpBrush::sInstallCalls(nullptr);
        TpBrush::sResetSwitching();
        TpBrushPresets::theOne()->clearLibrary();
    }

    BrushParameters GetBrushParameters() override { return brush; }
    StrokeParameters GetStrokeParameters() override { return stroke; }
    void SetBrushParameters(const BrushParameters& b, bool) override
    {
        brush = b;
        log.push_back("SetBrushParameters");
    }
    void SetStrokeParameters(const StrokeParameters& s) override
    {
        stroke = s;
        log.push_back("SetStrokeParameters");
    }
    void SetPaintApplication(int) override { log.push_back("SetPaintApplication"); }
    void ResetStampCache() override { log.push_back("ResetStampCache"); }
    void SetBlurRadius(float r) override { blurRadius = r; }
    void SetBlurBrush(bool on, bool) override { blurOn = on; }
    void SetSharpenRadius(float r) override { sharpenRadius = r; }
    void SetSharpness(float s) override { sharpness = s; }
    void SetSharpenBrush(bool on, bool) override { sharpenOn = on; }
    bool BlurOrSharpenBrushOn() override { return blurOn || sharpenOn; }

    bool InBrushStroke() override { return inStroke; }
    void BeginOperation() override { log.push_back("BeginOperation"); }
    void EndOperation(bool) override { log.push_back("EndOperation"); }
    // Like the engine, a stroke that begins takes the guide's curve and clears the pointer; a
    // refused one (refuseStrokes) leaves both.
    void BeginBrushStroke() override
    {
        if (refuseStrokes) {
            log.push_back("BeginBrushStroke");
            return;
        }
        if (stroke.interpolation == 2 && stroke.guideCurve != nullptr) {
            takenCurves.push_back(stroke.guideCurve);
            stroke.guideCurve = nullptr;
        }
        inStroke = true;
        ++strokes;
        log.push_back("BeginBrushStroke");
    }
    // The tool hands canvas points; dabs keeps them as view pixels, as the tests state them, and
    // canvasDabs as they came.
    void AddCanvasStrokePoint(float x, float y, float r, float o, float s, float a) override
    {
        canvasDabs.push_back({x, y, r, o, s, a});
        toScreen(x, y);
        dabs.push_back({x, y, r, o, s, a});
    }
    void EndBrushStroke() override
    {
        inStroke = false;
        log.push_back("EndBrushStroke");
    }
    void BrushPreviewPoint(float x, float y, float r, float o, float s, float a) override
    {
        previews.push_back({x, y, r, o, s, a});
    }
    void ClearBrushPreview() override {}
    void SetStampSourceImage(aw::Reference<ilSPMemoryImg> image) override { stampSource = image; }
    aw::Reference<ilSPMemoryImg> GetStampSourceImage() override { return stampSource; }
    aw::Reference<ilSPMemoryImg> PickupImage(float, float, float size) override
    {
        pickupSize = size;
        return nullptr;
    }

    // A pickup records its arguments; the engine records keep the tip or texture a test gave
    // as pickedShape or pickedTexture (null: nothing picked).
    bool PickupShape(float x, float y, float radius, float, float) override
    {
        pickups.push_back({x, y, radius, 1.0f, 0.0f, 0.0f});
        if (!pickedShape)
            return false;
        brush.SetBrushShape(new ImagePaintObj(pickedShape.get()));
        return true;
    }
    bool PickupTexture(float x, float y, float radius, float, float) override
    {
        pickups.push_back({x, y, radius, 2.0f, 0.0f, 0.0f});
        if (!pickedTexture)
            return false;
        brush.SetBrushTexture(new ImagePaintObj(pickedTexture.get()));
        return true;
    }

    bool isCurrentLayerLocked() override { return locked; }
    bool isCurrentLayerVisible() override { return visible; }
    bool isCurrentLayerText() override { return text; }
    unsigned currentChannelLock() override { return channelLock; }
    bool isCurrentLayerEmpty() override { return emptyLayer; }
    int canvasLimitSide() override { return 30000; }

    float zoom() override { return zoomFactor; }
    void toLayerStack(float& x, float& y) override
    {
        x /= zoomFactor;
        y /= zoomFactor;
    }
    void toScreen(float& x, float& y) override
    {
        x *= zoomFactor;
        y *= zoomFactor;
    }
    void setCursor(int id) override { cursor = id; }
    void setCullingEnabled(bool) override {}
    bool isPlayingBack() override { return playing; }
    void warnEraserIsInvalid() override
    {
        warnings.push_back(
            "The Transparency of the active layer is locked. Unlock it's transparency or select another brush.");
    }
    void warnCurrentBrushIsInvalid() override { warnings.push_back("invalid brush"); }
    void warnEmptyLayer() override { warnings.push_back("empty layer"); }
    void setInitialBrushId(unsigned id) override { initialBrushId = id; }
    TpLSVBase* viewer() override { return outlineViewer; }
    void deleteGuideCurve(ag_spline* curve) override { deletedCurves.push_back(curve); }

    // The calls to the engine, by name, in order (stroke points and previews apart).
    std::vector<std::string> log;
    std::vector<Dab> dabs;
    std::vector<Dab> canvasDabs;
    std::vector<Dab> previews;
    std::vector<std::string> warnings;
    BrushParameters brush;
    StrokeParameters stroke;
    aw::Reference<ilSPMemoryImg> stampSource;
    float pickupSize = -1.0f;
    // Each pickup's x, y, radius and mode (1 shape, 2 texture, in the opacity field).
    std::vector<Dab> pickups;
    aw::Reference<ilSPMemoryImg> pickedShape;   // one channel
    aw::Reference<ilSPMemoryImg> pickedTexture; // four channels
    float blurRadius = 0, sharpenRadius = 0, sharpness = 0;
    bool blurOn = false, sharpenOn = false;
    bool inStroke = false;
    int strokes = 0;
    bool refuseStrokes = false;
    std::vector<ag_spline*> takenCurves, deletedCurves;
    bool locked = false, visible = true, text = false, emptyLayer = false, playing = false;
    unsigned channelLock = 0;
    float zoomFactor = 1.0f;
    int cursor = -1;
    unsigned initialBrushId = 9999;
    TpLSVBase* outlineViewer = nullptr; // not owned
};

// Places the stock presets into one group of the registry under the ids the tests use: 0 pencil,
// 3 airbrush, 5 brush, 6 flood fill, 7 fill all, 10 eraser, 12 blur, 20 disabled.
inline void registerStockBrushes()
{
    TpBrushPresets* registry = TpBrushPresets::theOne();
    int g = 0;
    registry->addGroup(awString::IString(L"Basic"), g, false);
    const struct {
        std::uint32_t id;
        const awBrushPreset* preset;
    } brushes[] = {
        {0, &awBrushPreset::pencil2B},
        {3, &awBrushPreset::airbrushLarge},
        {5, &awBrushPreset::brushMedium},
        {6, &awBrushPreset::floodFill},
        {7, &awBrushPreset::floodFillAll},
        {10, &awBrushPreset::eraserMedium},
        {12, &awBrushPreset::brushBlur},
        {20, &awBrushPreset::disabled},
    };
    for (const auto& b : brushes) {
        awBrushPreset preset = *b.preset;
        preset.cmdId = b.id;
        registry->addPresetToGroup(registry->getGroup(g), new TpBrushPreset(preset));
    }
}

} // namespace brushtest
