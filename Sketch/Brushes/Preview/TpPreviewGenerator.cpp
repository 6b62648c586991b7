/*
 * Paints a sample of the current brush preset onto a layer stack of its own, using the same paint
 * engine as the drawing. A preview takes the guard, makes its stack current, turns the preset into
 * brush and stroke parameters, lays a background, loads the brush and then feeds computed points
 * through stroke(). The points come from wave and circle tables that are rebuilt whenever the size
 * changes. Since the engine's current stack, brush and modes are shared with the drawing, the
 * order of these steps matters, and the guard's destructor undoes them.
 */
#include "TpPreviewGenerator.h"

#include "TpBrush.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresets.h"
#include "TpPreviewCalls.h"
#include "TpPreviewEngineGuard.h"
#include "awBrushPreset.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kDegree = 0.017453293f;
constexpr float kWaveAmplitude = 16.0f;
constexpr float kCircleRadius = 20.0f;
constexpr float kRadiusCap = 40.0f;
constexpr float kSmearRadiusCap = 35.0f;
// Means the preview's stack only after SetCurrentLayerStack(m_layerStack); before that, the same
// value would address the drawing.
constexpr int kCurrent = -2;

const PaintColor kPreviewWhite{1.0f, 1.0f, 1.0f, 1.0f};
const PaintColor kPreviewBlack{0.0f, 0.0f, 0.0f, 1.0f};

float clampUnit(float p) { return std::clamp(p, 0.0f, 1.0f); }

void setColour(BrushParameters& brush, const PaintColor& c)
{
    brush.color[0] = c.r;
    brush.color[1] = c.g;
    brush.color[2] = c.b;
    brush.color[3] = c.a;
}

bool isFill(const awBrushPreset& preset)
{
    return preset.mediaType == awBrushPreset::eFloodFill || preset.mediaType == awBrushPreset::eFloodFillAll;
}

// Only an opacity of exactly zero counts as an eraser; a very faint brush is still a painting one.
bool isEraser(const awBrushPreset& preset) { return preset.paintOpacity == 0.0f; }

// The preset of the brush tool's current brush, copied.
awBrushPreset currentPreviewPreset() { return TpBrushPresets::theOne()->getPresetById(TpBrush::queueHead()); }

} // namespace

// --- The guard

TpPreviewEngineGuard::TpPreviewEngineGuard(TpPreviewCalls& calls, bool full)
    : m_calls(calls), m_full(full), m_stack(calls.GetCurrentLayerStack())
{
    // Read before the step changes anything. A guard without full leaves these members at their
    // defaults, and the destructor skips them under the same flag.
    if (m_full) {
        m_brush = calls.GetBrushParameters();
        m_stroke = calls.GetStrokeParameters();
        calls.GetSymmetry(m_xSymmetry, m_ySymmetry);
    }
    // The previous state is kept rather than assumed, so if undo was already suspended it is still
    // suspended after the step.
    m_undoSuspended = calls.SuspendUndo(true);
    calls.GetProcessedBrushes(m_blurBrush, m_sharpenBrush, m_processedStale);
    // A preview makes its processed copy afresh when it switches its mode on: not again at its
    // stroke's start. The drawing's mark is put back on the way out.
    calls.SetProcessedImageStale(false);
    if (m_blurBrush)
        calls.SetBlurBrush(false, false);
    if (m_sharpenBrush)
        calls.SetSharpenBrush(false, false);
}

TpPreviewEngineGuard::~TpPreviewEngineGuard()
{
    bool blur = false, sharpen = false, stale = false;
    // The modes as the step left them, which can differ from both the saved ones and the
    // switched-off state the constructor set.
    m_calls.GetProcessedBrushes(blur, sharpen, stale);
    const int current = m_calls.GetCurrentLayerStack();
    // Must come before the stack is switched back: apply works on the current stack, so afterwards
    // it would drop the drawing's copy instead of the preview's.
    if (current != m_stack) {
        // The preview's processed copy goes with the mode that made it.
        if (blur)
            m_calls.SetBlurBrush(false, true);
        if (sharpen)
            m_calls.SetSharpenBrush(false, true);
        blur = sharpen = false;
        // A negative saved slot means no stack was current at the start; there is none to return
        // to, so the current one stays.
        if (m_stack >= 0)
            m_calls.SetCurrentLayerStack(m_stack);
    }
    // Example: the drawing was in blur mode and the preview switched sharpen on. Sharpen went off
    // above, both locals are now false, and blur differs from the saved true, so blur is switched
    // on again without rebuilding the drawing's copy.
    if (blur != m_blurBrush || sharpen != m_sharpenBrush) {
        if (m_blurBrush) {
            m_calls.SetBlurBrush(true, false);
        } else if (m_sharpenBrush) {
            m_calls.SetSharpenBrush(true, false);
        } else {
            // Reached only when the step ended on the stack it began on, because the branch above
            // clears both locals. No mode was on before, so the one left on is dropped with its
            // copy.
            if (blur)
                m_calls.SetBlurBrush(false, true);
            if (sharpen)
                m_calls.SetSharpenBrush(false, true);
        }
    }
    // Written after the mode and stack calls, so the saved mark stands whatever those calls do to
    // it.
    m_calls.SetProcessedImageStale(m_processedStale);
    if (m_full) {
        m_calls.SetSymmetry(m_xSymmetry, m_ySymmetry);
        m_calls.SetStrokeParameters(m_stroke);
        m_calls.SetBrushParameters(m_brush, false);
    }
    // Comes last, so that the restoring calls above still run with undo records off.
    m_calls.SuspendUndo(m_undoSuspended);
}

// --- The generator

TpPreviewGenerator::TpPreviewGenerator(int width, int height, int layerStack)
    : m_layerStack(layerStack), m_width(width), m_height(height)
{
    initializeTable();
}

TpPreviewCalls& TpPreviewGenerator::calls() const { return TpPreviewCalls::sCalls(); }

// The strokes take their point counts from m_width and m_height and index the wave tables with
// them, so size and tables must change together.
void TpPreviewGenerator::changePreviewSize(int width, int height)
{
    m_width = width;
    m_height = height;
    initializeTable();
}

void TpPreviewGenerator::initializeTable()
{
    // Fills n points with one full sine period in y and half a period in pressure, which rises
    // from 0 to 1 and falls again. With n = 200, point 50 has y = 16 and pressure about 0.71, and
    // point 100 has y near 0 and pressure 1. A size of zero or less gives an empty table, and the
    // divisor is kept at 1 or more.
    const auto wave = [](std::vector<Point>& table, int n) {
        table.assign(static_cast<std::size_t>(std::max(n, 0)), Point{});
        const float step = 1.0f / static_cast<float>(std::max(n, 1));
        for (int i = 0; i < n; ++i) {
            const float fi = static_cast<float>(i);
            table[i] = Point{fi, kWaveAmplitude * std::sin(fi * kTwoPi * step), std::sin(fi * kPi * step)};
        }
    };
    wave(m_horizontalWave, m_width);
    wave(m_verticalWave, m_height);
    // Points one degree apart around the middle of the preview, at full pressure. They depend on
    // both width and height.
    for (int k = 0; k < kCirclePoints; ++k) {
        const float a = static_cast<float>(k) * kDegree;
        m_circle[k] = Point{kCircleRadius * std::cos(a) + static_cast<float>(m_width) * 0.5f,
                            kCircleRadius * std::sin(a) + static_cast<float>(m_height) * 0.5f, 1.0f};
    }
}

// Paints one complete stroke on the current stack with whatever brush the engine holds, so the
// parameters must be set beforehand. The callback is asked for points 0 to count - 1 in order and
// fills in the outputs, which start at zero for each point. A count of zero still opens and closes
// the operation and the stroke.
template <class PointAt>
void TpPreviewGenerator::stroke(int count, PointAt point)
{
    TpPreviewCalls& c = calls();
    c.BeginOperation();
    c.BeginBrushStroke();
    for (int i = 0; i < count; ++i) {
        float x = 0, y = 0, radius = 0, opacity = 0, squish = 0, angle = 0;
        point(i, x, y, radius, opacity, squish, angle);
        c.AddStrokePoint(x, y, radius, opacity, squish, angle);
    }
    c.EndBrushStroke();
    c.EndOperation(true);
}

void TpPreviewGenerator::generatePreview()
{
    TpPreviewCalls& c = calls();
    // Nothing is done without a stack, or while a stroke is under way, whose brush and current
    // stack would otherwise change in the middle of it.
    if (m_layerStack < 0 || c.InBrushStroke())
        return;
    // Constructed before the switch below, so that the stack it saves is the drawing's.
    TpPreviewEngineGuard guard(c, true);
    c.SetCurrentLayerStack(m_layerStack);
    awBrushPreset preset = currentPreviewPreset();
    BrushParameters brush;
    StrokeParameters stroke;
    TpBrush::GetParmsFromPreset(preset, brush, stroke);
    c.BlockRedraw(m_layerStack, true);
    // Has to precede prepareBrush: the sharpen background loads a brush of its own into the
    // engine, which would otherwise replace the preset's.
    setupBackground(preset, false);
    // The colourless marker smudges by its wetness. With both opacities at 1, the wave's formula
    // gives p * (1 - 1) + 1 = 1 at any pressure. The preset is a local copy, so the stored one
    // keeps its opacities.
    if (preset.strokeParms.stampBlendStyle == StrokeParameters::eMarkerColorless) {
        brush.smudgeStrength = brush.markerWetness;
        preset.minOpacity = 1.0f;
        preset.maxOpacity = 1.0f;
    }
    prepareBrush(preset, brush, stroke);
    makePreview(preset);
    // Redraws are released before the whole preview area is marked as damaged.
    c.BlockRedraw(m_layerStack, false);
    c.DamageRegion(ilTile(0, 0, 0, m_width, m_height, 1), kCurrent);
    c.UpdateImagePlaneBits(true, true);
}

void TpPreviewGenerator::generateStrokePreview(int scale)
{
    TpPreviewCalls& c = calls();
    if (m_layerStack < 0 || c.InBrushStroke())
        return;
    TpPreviewEngineGuard guard(c, true);
    c.SetCurrentLayerStack(m_layerStack);
    const awBrushPreset preset = currentPreviewPreset();
    BrushParameters brush;
    StrokeParameters stroke;
    TpBrush::GetParmsFromPreset(preset, brush, stroke);
    c.BlockRedraw(m_layerStack, true);
    // Scale 1 gives a radius of 32 centred at (32, 32), so the dab spans about 64 pixels each way;
    // scale 2 doubles both.
    const float s = 32.0f * static_cast<float>(scale);
    brush.minRadius = s;
    brush.maxRadius = s;
    setupBackground(preset, true);
    prepareBrush(preset, brush, stroke);
    // Two points only 0.1 apart on each axis, so the stroke reads as a single dab.
    this->stroke(2, [&](int i, float& x, float& y, float& radius, float& opacity, float& squish, float& angle) {
        x = y = s + (i == 0 ? 0.0f : 0.1f);
        radius = s;
        opacity = 1.0f;
        squish = preset.squish;
        angle = preset.angle;
    });
    c.BlockRedraw(m_layerStack, false);
    c.DamageRegion(ilTile(0, 0, 0, m_width, m_height, 1), kCurrent);
    c.UpdateImagePlaneBits(true, true);
}

void TpPreviewGenerator::enableBlurSharpen(bool on)
{
    TpPreviewCalls& c = calls();
    const int current = c.GetCurrentLayerStack();
    // Leaves the preview's own stack alone and does nothing when no stack is current.
    if (current < 0 || current == m_layerStack)
        return;
    c.SetBlurEnabled(current, on);
    c.SetSharpenEnabled(current, on);
}

// --- Steps

void TpPreviewGenerator::setupBackground(const awBrushPreset& preset, bool singleDab)
{
    TpPreviewCalls& c = calls();
    const auto type = preset.mediaType;
    if (type == awBrushPreset::eBlur || type == awBrushPreset::eSharpen) {
        // Both modes go off with apply, so any processed copy of the preview's stack is dropped
        // before its layer is repainted.
        c.SetBlurBrush(false, true);
        c.SetSharpenBrush(false, true);
        c.SetBackgroundColor(kPreviewWhite, kCurrent);
        c.ClearCurrentLayer(kCurrent);
        if (type == awBrushPreset::eBlur) {
            c.FillCurrentLayerWithCheckers(kCheckerSize, kCurrent);
            // Switched on only after the checkers are down, since the blurred copy is made from
            // the layer at this moment. Sharpen below follows the same order.
            c.SetBlurBrush(true, true);
        } else {
            setBackgoundForSharpen();
            c.SetSharpenBrush(true, true);
        }
        return;
    }
    if (isFill(preset)) {
        c.SetBackgroundColor(kPreviewWhite, kCurrent);
        c.ClearCurrentLayer(kCurrent);
        return;
    }
    const PaintColor paint = c.paintColor();
    const bool opaqueWhite = paint.r == 1.0f && paint.g == 1.0f && paint.b == 1.0f && paint.a == 1.0f;
    // Pure opaque white would vanish on white, so it gets black. White at alpha 0.5 does not pass
    // the test and stays on white, as do erasers and marker-blend brushes.
    const bool onBlack = opaqueWhite && !isEraser(preset) && !preset.strokeParms.useMarkerBlend;
    c.SetBackgroundColor(onBlack ? kPreviewBlack : kPreviewWhite, kCurrent);
    const auto style = preset.strokeParms.stampBlendStyle;
    const bool smudging = style == StrokeParameters::eSmudge || style == StrokeParameters::eMarkerColorless;
    // Erasers and smudges need something on the layer to act on. This test comes first, so a
    // single smudging dab gets checkers of the preview's width, while a full smudge stroke falls
    // through to the small ones.
    if (isEraser(preset) || (singleDab && smudging))
        c.FillCurrentLayerWithCheckers(m_width, kCurrent);
    else if (preset.smear || smudging)
        c.FillCurrentLayerWithCheckers(kCheckerSize, kCurrent);
    else
        c.ClearCurrentLayer(kCurrent);
}

// Paints a soft black band for the sharpen stroke to work on, at half height. It leaves its own
// brush in the engine, so the caller must load the preset's afterwards.
void TpPreviewGenerator::setBackgoundForSharpen()
{
    TpPreviewCalls& c = calls();
    BrushParameters brush;
    setColour(brush, kPreviewBlack);
    brush.minRadius = 10.0f;
    brush.maxRadius = 60.0f;
    brush.minOpacity = 0.21f;
    brush.maxOpacity = 0.3f;
    const StrokeParameters stroke;
    c.SetBrushParameters(brush, true);
    c.SetStrokeParameters(stroke);
    const awBrushPreset& airbrush = awBrushPreset::airbrushMedium;
    const float y = static_cast<float>(m_height / 2);
    const int from = 55;
    const int to = m_width - 50;
    // A width of 200 gives 95 points, x = 55 to 149. At a width of 105 or less the count is held
    // at zero and the layer stays clear.
    this->stroke(std::max(0, to - from), [&](int i, float& x, float& py, float& radius, float& opacity, float& squish,
                                             float& angle) {
        x = static_cast<float>(from + i);
        py = y;
        radius = 60.0f;
        opacity = 0.3f;
        squish = airbrush.squish;
        angle = airbrush.angle;
    });
}

// Chooses the colour, loads the engine and also rewrites the caller's two parameter sets. For a
// fill they become those of the black 2B pencil, which draws the outline that is later filled.
void TpPreviewGenerator::prepareBrush(const awBrushPreset& preset, BrushParameters& brush, StrokeParameters& stroke)
{
    TpPreviewCalls& c = calls();
    if (isFill(preset)) {
        TpBrush::GetParmsFromPreset(awBrushPreset::pencil2B, brush, stroke);
        setColour(brush, kPreviewBlack);
    } else {
        const auto style = preset.strokeParms.stampBlendStyle;
        const bool clear = isEraser(preset) || style == StrokeParameters::eSmudge ||
                           style == StrokeParameters::eMarkerColorless;
        // Erasers, smudges and the colourless marker get a fully transparent colour; the others
        // take the brush tool's.
        setColour(brush, clear ? PaintColor{0.0f, 0.0f, 0.0f, 0.0f} : c.paintColor());
    }
    c.SetBrushParameters(brush, true);
    c.SetStrokeParameters(stroke);
    c.SetPaintApplication(0);
}

void TpPreviewGenerator::makePreview(const awBrushPreset& preset)
{
    TpPreviewCalls& c = calls();
    // A mirrored canvas does not mirror the preview.
    bool xSymmetry = false, ySymmetry = false;
    c.GetSymmetry(xSymmetry, ySymmetry);
    c.SetSymmetry(false, false);
    if (preset.mediaType == awBrushPreset::eSharpen) {
        makePreviewForSharpen(preset);
    } else if (isFill(preset)) {
        makePreviewForFloodFill(preset);
    } else {
        const float cap = preset.smear ? kSmearRadiusCap : kRadiusCap;
        float big = std::max(0.1f, preset.maxRadius);
        float small = preset.minRadius;
        // Both ends shrink by the same factor, which keeps the brush's taper. With a cap of 40,
        // radii of 20 to 80 become 10 to 40.
        if (big > cap) {
            small = small * cap / big;
            big = cap;
        }
        const float least = std::max(0.1f, small);
        if (preset.smear) {
            // Goes round the circle twice, so the second turn drags through what the first has
            // already smeared. Radius and opacity stay constant.
            stroke(2 * kCirclePoints, [&](int i, float& x, float& y, float& radius, float& opacity, float& squish,
                                          float& angle) {
                const Point& p = m_circle[i % kCirclePoints];
                x = p.x;
                y = p.y;
                radius = big;
                opacity = preset.maxOpacity;
                squish = preset.squish;
                angle = preset.angle;
            });
        } else {
            const float middle = static_cast<float>(m_height) * 0.5f;
            stroke(m_width, [&](int i, float& x, float& y, float& radius, float& opacity, float& squish, float& angle) {
                const Point& w = m_horizontalWave[i];
                const float p = clampUnit(w.pressure);
                x = static_cast<float>(i);
                y = middle - w.y;
                // Pressure runs from the least radius at the left end to the full one in the
                // middle: with 10 to 40, pressure 0.5 gives 25. Opacity is interpolated the same
                // way.
                radius = p * (big - least) + least;
                opacity = p * (preset.maxOpacity - preset.minOpacity) + preset.minOpacity;
                squish = preset.squish;
                angle = preset.angle;
            });
        }
    }
    c.SetSymmetry(xSymmetry, ySymmetry);
}

void TpPreviewGenerator::makePreviewForSharpen(const awBrushPreset& preset)
{
    TpPreviewCalls& c = calls();
    BrushParameters brush;
    StrokeParameters stroke;
    // Loads the preset's parameters afresh, replacing those prepareBrush set, including its
    // colour.
    TpBrush::GetParmsFromPreset(preset, brush, stroke);
    c.SetBrushParameters(brush, true);
    c.SetStrokeParameters(stroke);
    const int from = 20;
    const int to = m_width - 20;
    // A width of 200 gives 160 points, x = 20 to 179; at 40 or less there is no stroke and only
    // the background shows.
    if (to <= from)
        return;
    const float y = static_cast<float>(m_height / 2);
    const float radius = std::min(std::max(0.1f, preset.maxRadius), kRadiusCap);
    this->stroke(to - from, [&](int i, float& x, float& py, float& r, float& opacity, float& squish, float& angle) {
        x = static_cast<float>(from + i);
        py = y;
        r = radius;
        opacity = 1.0f;
        squish = preset.squish;
        angle = preset.angle;
    });
}

// Draws a closed-looking outline, scribbles inside it and fills last, so that the fill meets lines
// already on the layer. The outline relies on prepareBrush's pencil still being loaded, because
// the felt pen replaces it afterwards.
void TpPreviewGenerator::makePreviewForFloodFill(const awBrushPreset& preset)
{
    TpPreviewCalls& c = calls();
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    struct Range {
        float minR, maxR, minO, maxO;
    };
    // Turns a table point's pressure into radius and opacity within the range, with the radius
    // doubled. For the range 0.9 to 1.9, pressure 0 gives 1.8 and pressure 1 gives 3.8.
    const auto laid = [](const Point& table, const Range& range, float& radius, float& opacity) {
        const float p = clampUnit(table.pressure);
        radius = 2.0f * (p * (range.maxR - range.minR) + range.minR);
        opacity = p * (range.maxO - range.minO) + range.minO;
    };

    // The outline with the 2B pencil prepareBrush set up.
    const awBrushPreset& pencil = awBrushPreset::pencil2B;
    const Range outline{pencil.minRadius, pencil.maxRadius, pencil.minOpacity, pencil.maxOpacity};
    // Two wavy lines across the full width, the wave cut to 0.3 of its height, or 4.8 pixels at
    // most.
    for (float at : {0.2f, 0.8f})
        stroke(m_width, [&](int i, float& x, float& y, float& radius, float& opacity, float& squish, float& angle) {
            const Point& p = m_horizontalWave[i];
            x = static_cast<float>(i);
            y = h * at - 0.3f * p.y;
            laid(p, outline, radius, opacity);
            squish = pencil.squish;
            angle = pencil.angle;
        });
    // Two straight uprights that cross the wavy lines; only the pressure is taken from the table.
    for (float at : {0.1f, 0.9f})
        stroke(m_height, [&](int j, float& x, float& y, float& radius, float& opacity, float& squish, float& angle) {
            const Point& p = m_verticalWave[j];
            x = w * at;
            y = static_cast<float>(j);
            laid(p, outline, radius, opacity);
            squish = pencil.squish;
            angle = pencil.angle;
        });

    // Scribbles with the felt pen, three sets of two strokes.
    const awBrushPreset& felt = awBrushPreset::feltPen;
    BrushParameters brush;
    StrokeParameters strokeParms;
    TpBrush::GetParmsFromPreset(felt, brush, strokeParms);
    setColour(brush, kPreviewBlack);
    // Each set is thinner and fainter than the one before.
    const Range sets[3] = {{0.9f, 1.9f, 0.21f, 0.3f}, {0.7f, 1.7f, 0.11f, 0.2f}, {0.5f, 1.5f, 0.01f, 0.1f}};
    for (int set = 0; set < 3; ++set) {
        const Range& range = sets[set];
        brush.minRadius = range.minR;
        brush.maxRadius = range.maxR;
        brush.minOpacity = range.minO;
        brush.maxOpacity = range.maxO;
        c.SetBrushParameters(brush, true);
        c.SetStrokeParameters(strokeParms);
        for (int second = 0; second < 2; ++second) {
            const bool horizontal = set == 0;
            const int count = horizontal ? m_width : m_height;
            stroke(count, [&](int k, float& x, float& y, float& radius, float& opacity, float& squish, float& angle) {
                const Point& p = horizontal ? m_horizontalWave[k] : m_verticalWave[k];
                const float fk = static_cast<float>(k);
                // The first set runs across, from 0.15 to just under 0.85 of the width. The other
                // two run down for 0.46 of the height: at a height of 100, the second set starts
                // at 23.76 and 28.76, the third at 27.
                if (set == 0) {
                    x = w * 0.15f + 0.7f * fk;
                    y = h * (second == 0 ? 0.4f : 0.6f) - 0.2f * p.y;
                } else if (set == 1) {
                    x = w * (second == 0 ? 0.2f : 0.8f);
                    y = h * 0.88f * 0.27f + (second == 0 ? 0.0f : h * 0.05f) + 0.46f * fk;
                } else {
                    x = w * (second == 0 ? 0.4f : 0.6f);
                    y = h * 0.27f + 0.46f * fk;
                }
                laid(p, range, radius, opacity);
                squish = felt.squish;
                angle = felt.angle;
            });
        }
    }

    // The fill from the centre.
    float tolerance = 0.0f;
    const auto meta = preset.metaParameters.find(awString::IString(TpBrushPresetEngine::TOLERANCE_META_PARAMETER_NAME));
    if (meta != preset.metaParameters.end())
        tolerance = meta->second.value / 255.0f;
    c.DoSmoothFloodFill(static_cast<int>(w * 0.5f), static_cast<int>(h * 0.5f), tolerance, c.paintColor(),
                        preset.mediaType == awBrushPreset::eFloodFillAll, kCurrent);
}
