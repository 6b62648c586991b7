// The brush preview painter: the strokes it sends (recorded calls) and, against the real engine
// on a drawing of two layers, that every kind of preview leaves the engine, the drawing and its
// undo records exactly as it found them.

#include "TpPreviewCalls.h"
#include "TpPreviewGenerator.h"

#include "CanvasTestSupport.h"
#include "PreviewStackTestSupport.h"
#include "RecordingStrokeCalls.h"
#include "TpBrush.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresets.h"

#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "PntUndoDatabase.h"
#include "ViewerParms.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace TpPreviewGeneratorTestLocal {

// The first four arguments of AddStrokePoint; the last two are not recorded.
struct SentPoint {
    float x, y, radius, opacity;
};

// Records what the painter asks; the stack and symmetry are kept as the engine would.
class RecordingPreviewCalls final : public TpPreviewCalls {
public:
    // The recorder puts itself in place of the engine calls for as long as it lives, so a
    // generator used in these tests must run within its lifetime.
    RecordingPreviewCalls() { TpPreviewCalls::sInstall(this); }
    ~RecordingPreviewCalls() override { TpPreviewCalls::sInstall(nullptr); }

    bool InBrushStroke() override
    {
        log.emplace_back("InBrushStroke");
        return inStroke;
    }
    // The comma counts the call and then returns the value. Queries are counted rather than
    // logged: the log stays short enough to compare whole, while a count of zero still proves that
    // the painter asked nothing.
    BrushParameters GetBrushParameters() override { return ++unlogged, brush; }
    StrokeParameters GetStrokeParameters() override { return ++unlogged, stroke; }
    void SetBrushParameters(const BrushParameters& b, bool) override
    {
        brush = b;
        log.emplace_back("SetBrushParameters");
    }
    void SetStrokeParameters(const StrokeParameters& s) override
    {
        stroke = s;
        log.emplace_back("SetStrokeParameters");
    }
    void SetPaintApplication(int) override { log.emplace_back("SetPaintApplication"); }
    int GetCurrentLayerStack() override { return ++unlogged, stack; }
    void SetCurrentLayerStack(int slot) override
    {
        stack = slot;
        log.push_back("SetCurrentLayerStack " + std::to_string(slot));
    }
    // Answers the former state, which is what lets a caller suspend undo and later put back
    // exactly what it found.
    bool SuspendUndo(bool s) override
    {
        ++unlogged;
        const bool was = suspended;
        suspended = s;
        return was;
    }
    void BlockRedraw(int, bool b) override { log.push_back(b ? "BlockRedraw" : "UnblockRedraw"); }
    void DamageRegion(const ilTile& t, int) override
    {
        ++unlogged;
        // Only the last damaged region is kept.
        damaged = t;
    }
    void UpdateImagePlaneBits(bool, bool) override { ++unlogged; }
    void GetSymmetry(bool& x, bool& y) override
    {
        ++unlogged;
        x = xSymmetry;
        y = ySymmetry;
    }
    void SetSymmetry(bool x, bool y) override
    {
        ++unlogged;
        xSymmetry = x;
        ySymmetry = y;
    }
    void GetProcessedBrushes(bool& b, bool& s, bool& st) override
    {
        ++unlogged;
        b = blurBrush;
        s = sharpenBrush;
        st = stale;
    }
    void SetProcessedImageStale(bool st) override
    {
        ++unlogged;
        stale = st;
    }
    // Either switch clears the other mode, even when it turns its own off. A painter that restores
    // both therefore has to mind the order, and the state left here shows whether it did.
    void SetBlurBrush(bool on, bool) override
    {
        blurBrush = on;
        sharpenBrush = false;
        log.push_back(on ? "BlurOn" : "BlurOff");
    }
    void SetSharpenBrush(bool on, bool) override
    {
        sharpenBrush = on;
        blurBrush = false;
        log.push_back(on ? "SharpenOn" : "SharpenOff");
    }
    void SetBlurEnabled(int slot, bool on) override { log.push_back("BlurEnabled " + std::to_string(slot) + (on ? " on" : " off")); }
    void SetSharpenEnabled(int slot, bool on) override
    {
        log.push_back("SharpenEnabled " + std::to_string(slot) + (on ? " on" : " off"));
    }
    void SetBackgroundColor(const PaintColor& c, int) override
    {
        // Counted, and kept in a list of its own, so that a test can check both the colour and how
        // often it was set.
        ++unlogged;
        backgrounds.push_back(c);
    }
    void ClearCurrentLayer(int) override { log.emplace_back("ClearCurrentLayer"); }
    void FillCurrentLayerWithCheckers(int size, int) override { log.push_back("Checkers " + std::to_string(size)); }
    void BeginOperation() override { ++unlogged; }
    void EndOperation(bool) override { ++unlogged; }
    void BeginBrushStroke() override
    {
        ++unlogged;
        strokes.emplace_back();
        // Noted as the stroke begins. The painter puts the symmetry back afterwards, so a look at
        // the flags after the preview could not tell whether the stroke itself was mirrored.
        strokeSymmetry.push_back(xSymmetry || ySymmetry);
    }
    void AddStrokePoint(float x, float y, float r, float o, float, float) override
    {
        ++unlogged;
        // Points belong to the stroke begun last; a point sent before any BeginBrushStroke would
        // find the list empty.
        strokes.back().push_back({x, y, r, o});
    }
    void EndBrushStroke() override { ++unlogged; }
    void DoSmoothFloodFill(int x, int y, float tolerance, const PaintColor&, bool all, int) override
    {
        // The stream's default format writes the tolerance in its shortest form, such as 0.2, and
        // the expected strings are spelled to match.
        std::ostringstream out;
        out << "Fill " << x << " " << y << " " << tolerance << (all ? " all" : "");
        log.push_back(out.str());
    }
    PaintColor paintColor() override { return ++unlogged, paint; }

    // Calls that leave no line in the log.
    int unlogged = 0;
    bool inStroke = false;
    // The stack taken for the drawing's. The generators are mostly given slot 7, so a change of
    // current stack shows in the log by its number.
    int stack = 3;
    bool suspended = false;
    // On from the start, so that a painter that forgot to switch it off would be caught by
    // strokeSymmetry.
    bool xSymmetry = true;
    bool ySymmetry = false;
    bool blurBrush = false;
    bool sharpenBrush = false;
    bool stale = false;
    BrushParameters brush;
    StrokeParameters stroke;
    PaintColor paint{0.0f, 0.0f, 0.0f, 1.0f};
    ilTile damaged;
    std::vector<std::string> log;
    std::vector<PaintColor> backgrounds;
    std::vector<std::vector<SentPoint>> strokes;
    std::vector<bool> strokeSymmetry;
};

// A library of one user set; each test adds the brush it previews and makes it current.
class TpPreviewGeneratorTest : public ::testing::Test {
protected:
    // The store is shared by the whole process, so it is reset first; the new set's index lands in
    // group, where current() creates its brushes.
    void SetUp() override
    {
        TpBrushPresets::theOne()->reset();
        ASSERT_TRUE(TpBrushPresets::theOne()->addGroup(awString::IString(L"Preview"), group, false));
    }
    // A brush of media type with the edits made current.
    void current(awBrushPreset::eMediaType type, const std::function<void(awBrushPreset&)>& edit)
    {
        // Starts from the defaults of the media type, so an edit names only the values its test
        // depends on.
        awBrushPreset values = TpBrushPresetEngine::brushDefaultForMediaType(type);
        edit(values);
        std::uint32_t id = 0;
        ASSERT_TRUE(TpBrushPresets::theOne()->createBrush(group, values, values, id, false, false, awString::IString()));
        ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(id));
        // The generator previews the brush at the head of the queue, so a brush that did not get
        // there would make the rest of the test meaningless.
        ASSERT_EQ(TpBrush::queueHead(), id);
    }

    brushtest::RecordingStrokeCalls brushEngine;
    RecordingPreviewCalls engine;
    int group = -1;
};

} // namespace TpPreviewGeneratorTestLocal

using namespace TpPreviewGeneratorTestLocal;

// The wave tables have one entry per pixel column or row, while the circle is indexed by degree
// around the preview's centre.
TEST_F(TpPreviewGeneratorTest, TheTablesAreOneSinePeriodAndACircleOfRadiusTwenty)
{
    TpPreviewGenerator generator(306, 118, 7);
    ASSERT_EQ(generator.horizontalWave().size(), 306u);
    ASSERT_EQ(generator.verticalWave().size(), 118u);
    EXPECT_FLOAT_EQ(generator.horizontalWave()[0].pressure, 0.0f);
    // Half of 306: the pressure climbs from 0 at the left edge to 1 in the middle.
    EXPECT_FLOAT_EQ(generator.horizontalWave()[153].pressure, 1.0f);
    // A quarter of the period is 76.5 columns, so entry 76 lies just short of the crest and needs
    // the tolerance.
    EXPECT_NEAR(generator.horizontalWave()[76].y, 16.0f, 0.01f);
    // The centre is (153, 59), so angle 0 lies at x = 173 and angle 90 at y = 59 + 20 = 79.
    EXPECT_FLOAT_EQ(generator.circle()[0].x, 20.0f + 153.0f);
    EXPECT_FLOAT_EQ(generator.circle()[0].y, 59.0f);
    EXPECT_NEAR(generator.circle()[90].y, 79.0f, 1e-4f);
    generator.changePreviewSize(612, 236);
    EXPECT_EQ(generator.horizontalWave().size(), 612u);
    EXPECT_EQ(generator.verticalWave().size(), 236u);
    // Doubling the size moves the centre to 306 but leaves the radius at 20.
    EXPECT_FLOAT_EQ(generator.circle()[0].x, 20.0f + 306.0f);
}

// The cap is 40, so a brush of 50 to 100 is scaled by 40 / 100 = 0.4 and sends 20 to 40. Cutting
// both ends off at the cap instead would flatten the stroke to one width.
TEST_F(TpPreviewGeneratorTest, ALargeBrushIsScaledIntoTheCapKeepingItsProportion)
{
    current(awBrushPreset::eBrush, [](awBrushPreset& p) {
        p.minRadius = 50.0f;
        p.maxRadius = 100.0f;
        p.smear = false;
    });
    TpPreviewGenerator generator(306, 118, 7);
    generator.generatePreview();
    ASSERT_EQ(engine.strokes.size(), 1u);
    const std::vector<SentPoint>& points = engine.strokes[0];
    ASSERT_EQ(points.size(), 306u);
    // Starting values beyond any radius sent, so the first point replaces both.
    float least = 1e9f, most = -1e9f;
    for (const SentPoint& p : points) {
        least = std::min(least, p.radius);
        most = std::max(most, p.radius);
    }
    // Reached at column 0, where the pressure is 0; the largest comes at column 153, where it is
    // 1.
    EXPECT_FLOAT_EQ(least, 20.0f);
    EXPECT_FLOAT_EQ(most, 40.0f);
    // One point per column, with the wave's height subtracted from the centre line at 59.
    EXPECT_FLOAT_EQ(points[10].x, 10.0f);
    EXPECT_FLOAT_EQ(points[10].y, 59.0f - generator.horizontalWave()[10].y);
    EXPECT_FALSE(engine.strokeSymmetry[0]) << "a mirrored canvas does not mirror the preview";
    // The damage covers the whole preview, not just the stroke's bounds.
    EXPECT_EQ(engine.damaged, ilTile(0, 0, 0, 306, 118, 1));
}

// Two turns of 360 points make 720, and the index modulo 360 leads point 360 back to the circle's
// first entry. The radius of 50 comes out as 35, the cap for smearing, which is lower than the 40
// of the ordinary stroke.
TEST_F(TpPreviewGeneratorTest, ASmearBrushCirclesTwice)
{
    current(awBrushPreset::eSmear, [](awBrushPreset& p) {
        p.smear = true;
        p.maxRadius = 50.0f;
    });
    TpPreviewGenerator generator(306, 118, 7);
    generator.generatePreview();
    ASSERT_EQ(engine.strokes.size(), 1u);
    const std::vector<SentPoint>& points = engine.strokes[0];
    ASSERT_EQ(points.size(), 720u);
    for (int i = 0; i < 720; ++i) {
        EXPECT_FLOAT_EQ(points[i].x, generator.circle()[i % 360].x);
        EXPECT_FLOAT_EQ(points[i].y, generator.circle()[i % 360].y);
        EXPECT_FLOAT_EQ(points[i].radius, 35.0f);
        // Checks the distance from the centre (153, 59) independently of the generator's own
        // table, which the lines above compare with.
        EXPECT_NEAR(std::hypot(points[i].x - 153.0f, points[i].y - 59.0f), 20.0f, 1e-3f);
    }
    EXPECT_NE(std::find(engine.log.begin(), engine.log.end(), "Checkers 21"), engine.log.end());
}

// Values below 0.1 are raised to it, so even a brush of radius 0 leaves a mark; 20 and 35 pass
// unchanged and 36 falls to 35.
TEST_F(TpPreviewGeneratorTest, ASmearBrushsRadiusIsKeptBetweenATenthAndTheCap)
{
    const struct {
        float maxRadius;
        float sent;
    } cases[] = {{0.0f, 0.1f}, {0.05f, 0.1f}, {20.0f, 20.0f}, {35.0f, 35.0f}, {36.0f, 35.0f}};
    for (const auto& c : cases) {
        current(awBrushPreset::eSmear, [&](awBrushPreset& p) {
            p.smear = true;
            p.maxRadius = c.maxRadius;
        });
        // One recorder serves all the cases, so the strokes of the case before must go first.
        engine.strokes.clear();
        TpPreviewGenerator(306, 118, 7).generatePreview();
        ASSERT_EQ(engine.strokes.size(), 1u) << c.maxRadius;
        ASSERT_EQ(engine.strokes[0].size(), 720u);
        // First and last point are both checked because the radius must not vary along the circle
        // as it does along the wave.
        EXPECT_FLOAT_EQ(engine.strokes[0].front().radius, c.sent) << c.maxRadius;
        EXPECT_FLOAT_EQ(engine.strokes[0].back().radius, c.sent) << c.maxRadius;
    }
}

// The layer under the sample: cleared, checkers of 21, or checkers as wide as the preview.
TEST_F(TpPreviewGeneratorTest, TheLayerUnderTheSampleFollowsTheBrush)
{
    using S = StrokeParameters;
    // The columns together decide the layer. An eraser gets checkers of 306 in either kind of
    // preview. Smudge and the colourless marker get 21 for the stroke but 306 for the single dab,
    // and smearing gets 21. A plain brush has its layer cleared in both kinds.
    const struct {
        const char* kind;
        float paintOpacity;
        bool smear;
        S::EStampBlendStyle blend;
        bool singleDab;
        const char* layer;
    } cases[] = {
        {"plain", 1.0f, false, S::ePaint, false, "ClearCurrentLayer"},
        {"eraser", 0.0f, false, S::ePaint, false, "Checkers 306"},
        {"eraser dab", 0.0f, false, S::ePaint, true, "Checkers 306"},
        {"smear", 1.0f, true, S::ePaint, false, "Checkers 21"},
        {"smudge", 1.0f, false, S::eSmudge, false, "Checkers 21"},
        {"smudge dab", 1.0f, false, S::eSmudge, true, "Checkers 306"},
        {"colourless marker", 1.0f, false, S::eMarkerColorless, false, "Checkers 21"},
        {"colourless marker dab", 1.0f, false, S::eMarkerColorless, true, "Checkers 306"},
        {"plain dab", 1.0f, false, S::ePaint, true, "ClearCurrentLayer"},
    };
    for (const auto& c : cases) {
        current(awBrushPreset::eBrush, [&](awBrushPreset& p) {
            p.paintOpacity = c.paintOpacity;
            p.smear = c.smear;
            p.strokeParms.stampBlendStyle = c.blend;
        });
        // Emptied after the brush is set, so that only the preview's own calls are looked at.
        engine.log.clear();
        TpPreviewGenerator generator(306, 118, 7);
        if (c.singleDab)
            generator.generateStrokePreview(1);
        else
            generator.generatePreview();
        std::vector<std::string> layer;
        // rfind with position 0 can match only at the start of the text, so this picks out the
        // checker calls of any size.
        for (const std::string& call : engine.log)
            if (call == "ClearCurrentLayer" || call.rfind("Checkers", 0) == 0)
                layer.push_back(call);
        // Comparing the whole list also catches a layer prepared twice, for instance cleared and
        // then filled.
        EXPECT_EQ(layer, std::vector<std::string>{c.layer}) << c.kind;
    }
}

// The dab sits at the centre of the 128 by 128 preview. Its radius is 64 although the brush's own
// is 5, so the brush's size has no part in it.
TEST_F(TpPreviewGeneratorTest, TheSingleDabAtScaleTwoIsOneDabOfRadius64)
{
    current(awBrushPreset::eBrush, [](awBrushPreset& p) { p.maxRadius = 5.0f; });
    TpPreviewGenerator generator(128, 128, 7);
    generator.generateStrokePreview(2);
    ASSERT_EQ(engine.strokes.size(), 1u);
    ASSERT_EQ(engine.strokes[0].size(), 2u);
    EXPECT_FLOAT_EQ(engine.strokes[0][0].x, 64.0f);
    EXPECT_FLOAT_EQ(engine.strokes[0][0].y, 64.0f);
    // The second point is a tenth of a pixel to the right, which gives the stroke a length while
    // it still looks like one dab.
    EXPECT_FLOAT_EQ(engine.strokes[0][1].x, 64.1f);
    EXPECT_FLOAT_EQ(engine.strokes[0][0].radius, 64.0f);
    EXPECT_FLOAT_EQ(engine.strokes[0][1].radius, 64.0f);
    // The recorder started with a radius of 0 and keeps whatever was set last, so the painter's
    // final call must have handed back the parameters it read at the start.
    EXPECT_FLOAT_EQ(engine.brush.maxRadius, 0.0f) << "the engine's brush is back";
}

// All conditions have to hold for the black background: white paint, full opacity and no marker
// blend. White at opacity 0.5 stays on white, and so does opaque white with marker blend.
TEST_F(TpPreviewGeneratorTest, OpaqueWhitePaintIsShownOnBlackUnlessItBlendsAsMarker)
{
    const struct {
        PaintColor paint;
        bool markerBlend;
        float background;
    } cases[] = {
        {{1, 1, 1, 1}, false, 0.0f},
        {{1, 1, 1, 1}, true, 1.0f},
        {{1, 1, 1, 0.5f}, false, 1.0f},
        {{0, 0, 0, 1}, false, 1.0f},
    };
    for (const auto& c : cases) {
        current(awBrushPreset::eBrush, [&](awBrushPreset& p) { p.strokeParms.useMarkerBlend = c.markerBlend; });
        // Set on the recorder because the painter takes the colour from the engine, not from the
        // brush.
        engine.paint = c.paint;
        engine.backgrounds.clear();
        TpPreviewGenerator(306, 118, 7).generatePreview();
        // The background is set exactly once a preview.
        ASSERT_EQ(engine.backgrounds.size(), 1u);
        EXPECT_EQ(engine.backgrounds[0].r, c.background) << c.markerBlend << " " << c.paint.a;
    }
}

// The stroke check comes first, and nothing else may be asked when it says yes, not even a query.
// The count of unlogged calls is what proves this, because most queries leave no line in the log.
TEST_F(TpPreviewGeneratorTest, NothingRunsInsideAStrokeOrWithoutAStack)
{
    current(awBrushPreset::eBrush, [](awBrushPreset&) {});
    engine.inStroke = true;
    // Reset after the brush is made current, so that only calls made by the two previews are
    // counted.
    engine.unlogged = 0;
    TpPreviewGenerator(306, 118, 7).generatePreview();
    TpPreviewGenerator(306, 118, 7).generateStrokePreview(1);
    EXPECT_EQ(engine.log, (std::vector<std::string>{"InBrushStroke", "InBrushStroke"}));
    EXPECT_EQ(engine.unlogged, 0);
    engine.inStroke = false;
    engine.log.clear();
    TpPreviewGenerator(306, 118, -1).generatePreview();
    TpPreviewGenerator(306, 118, -1).generateStrokePreview(2);
    EXPECT_TRUE(engine.strokes.empty());
    // Whether the painter checks the slot or the stroke first is left open: the log may be empty
    // or hold that one query, but nothing more.
    for (const std::string& call : engine.log)
        EXPECT_EQ(call, "InBrushStroke");
    // Without a stack the painter must not even suspend undo or read the parameters.
    EXPECT_EQ(engine.unlogged, 0);
}

TEST_F(TpPreviewGeneratorTest, FloodFillAndSharpenPreviews)
{
    current(awBrushPreset::eFloodFillAll, [](awBrushPreset& p) {
        // The tolerance is given on a scale up to 255 and sent as a fraction: 51 / 255 = 0.2,
        // which is the value in the fill call below.
        p.setMetaParameter(TpBrushPresetEngine::TOLERANCE_META_PARAMETER_NAME, 51.0f, 0.0f, 255.0f, 1.0f);
    });
    TpPreviewGenerator generator(306, 118, 7);
    generator.generatePreview();
    // Four outline strokes and six scribbles, then the fill from the centre.
    ASSERT_EQ(engine.strokes.size(), 10u);
    // The first outline stroke runs along the width with a point per column, the third along the
    // height with a point per row.
    EXPECT_EQ(engine.strokes[0].size(), 306u);
    EXPECT_EQ(engine.strokes[2].size(), 118u);
    // A tenth of the width: 306 / 10 = 30.6.
    EXPECT_FLOAT_EQ(engine.strokes[2][0].x, 30.6f);
    EXPECT_NE(std::find(engine.log.begin(), engine.log.end(), "Fill 153 59 0.2 all"), engine.log.end());

    // The same generator goes on with another brush, so the records of the fill are dropped before
    // the brush is read anew.
    engine.strokes.clear();
    engine.log.clear();
    current(awBrushPreset::eSharpen, [](awBrushPreset& p) { p.maxRadius = 80.0f; });
    generator.generatePreview();
    // The sample from x = 55 up to the width - 50, then the sharpen stroke from 20 to width - 20.
    ASSERT_EQ(engine.strokes.size(), 2u);
    // 306 - 50 - 55 = 201 points.
    EXPECT_EQ(engine.strokes[0].size(), 306u - 50u - 55u);
    // The sample to be sharpened has its own radius of 60; the sharpen stroke over it gets the
    // brush's 80 brought down to 40.
    EXPECT_FLOAT_EQ(engine.strokes[0][0].radius, 60.0f);
    // 20 pixels are left free at either end, which gives 266 points.
    EXPECT_EQ(engine.strokes[1].size(), 306u - 40u);
    EXPECT_FLOAT_EQ(engine.strokes[1][0].radius, 40.0f);
    EXPECT_NE(std::find(engine.log.begin(), engine.log.end(), "SharpenOn"), engine.log.end());
}

// The switch acts on the stack that is current, here 3, and not on the generator's own 7. When the
// preview's stack is itself the current one there is no drawing to switch, and nothing is sent.
TEST_F(TpPreviewGeneratorTest, BlurAndSharpenOfTheDocumentAreSwitchedOnlyFromOutside)
{
    TpPreviewGenerator generator(306, 118, 7);
    generator.enableBlurSharpen(true);
    EXPECT_EQ(engine.log, (std::vector<std::string>{"BlurEnabled 3 on", "SharpenEnabled 3 on"}));
    engine.log.clear();
    engine.stack = 7;
    generator.enableBlurSharpen(false);
    EXPECT_TRUE(engine.log.empty());
}

// --- The real engine

namespace TpPreviewGeneratorTestLocal {

// The parameters are compared as text, so a failed check prints the values side by side. The
// stream writes six significant digits, and a smaller difference does not show.
std::string describe(const BrushParameters& b)
{
    std::ostringstream out;
    out << b.color[0] << "," << b.color[1] << "," << b.color[2] << "," << b.color[3] << " r" << b.minRadius << "-"
        << b.maxRadius << " o" << b.minOpacity << "-" << b.maxOpacity << " w" << b.markerWetness << " s"
        << b.smudgeStrength << "," << b.smudgeBlending << " smear" << b.smear << " shape" << b.GetBrushShape()
        << " texture" << b.GetBrushTexture();
    return out.str();
}

// The same for the stroke's values, among them the interpolation and blend style that decide how a
// stroke is laid down.
std::string describe(const StrokeParameters& s)
{
    std::ostringstream out;
    out << s.spacingBias << " " << s.spacingNoise << " " << s.rotationJitter << " " << s.opacityJitter << " "
        << s.radiusJitter << " " << s.largestRadius << " " << s.largestOpacity << " " << s.interpolation << " "
        << s.useMarkerBlend << " " << s.stampBlendStyle;
    return out.str();
}

// Runs the painter against the real engine. The document has two different layers, so a preview
// that touched either of them, or changed which stack is current, is noticed. The preview's stack
// is made by each test in the size it needs.
class TpPreviewGeneratorEngine : public CanvasFixture {
protected:
    void SetUp() override
    {
        makeCanvas(96, 64);
        document = PaintCore.GetCurrentLayerStack();
        ASSERT_GE(document, 0);
        // A second layer, and something on both.
        PaintCore.FillCurrentLayerWithCheckers(8, PaintManager::kCurrentSlot);
        // The new layer is the one the next fill lands on, which is why its checkers have another
        // size than those below.
        ASSERT_NE(PaintCore.AddLayer(nullptr, nullptr, false, true, false, PaintManager::kCurrentSlot, false, 0, 0, -2,
                                     true, false, true),
                  nullptr);
        PaintCore.FillCurrentLayerWithCheckers(5, PaintManager::kCurrentSlot);
        ASSERT_EQ(PaintCore.GetLayerCount(document), 2);
        TpBrushPresets::theOne()->reset();
        // The factory library has no brush that blends as a colourless marker: one of the user's.
        awBrushPreset colourless = TpBrushPresetEngine::brushDefaultForMediaType(awBrushPreset::eColorlessBlender);
        colourless.strokeParms.stampBlendStyle = StrokeParameters::eMarkerColorless;
        std::uint32_t id = 0;
        // Created after the reset, which would otherwise drop it. The tests find it by its blend
        // style, so the id is not kept.
        ASSERT_TRUE(TpBrushPresets::theOne()->createBrush(0, colourless, colourless, id, false, false,
                                                          awString::IString()));
    }
    void TearDown() override
    {
        // The preview's stack goes while the canvas and its engine state still exist.
        releasePreviewStack();
        CanvasFixture::TearDown();
    }
    void releasePreviewStack()
    {
        // Also called in the middle of a test. The slot is set to -1 afterwards, so the call in
        // TearDown then does nothing.
        if (preview >= 0) {
            const bool suspended = PaintCore.SuspendUndo(true);
            PaintCore.DeleteLayerStack(preview);
            PaintCore.SuspendUndo(suspended);
        }
        preview = -1;
    }
    // The preview's own stack of w by h, one cleared layer; the document stays current.
    void makePreviewStack(int w, int h)
    {
        ViewerParms parms;
        parms.viewerImage = aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
        // Undo is suspended so that making the preview's stack adds no records to the drawing's
        // history.
        const bool suspended = PaintCore.SuspendUndo(true);
        preview = PaintCore.AddLayerStack(parms);
        ASSERT_GE(preview, 0);
        // The new stack is current from AddLayerStack on, so this layer and the clearing go to it
        // and not to the document.
        ASSERT_NE(PaintCore.AddLayer(nullptr, nullptr, false, true, true, PaintManager::kCurrentSlot, false, 0, 0, -2,
                                     true, false, true),
                  nullptr);
        PaintCore.ClearCurrentLayer(PaintManager::kCurrentSlot);
        // The generator has to be called with the document current, as it is while the user edits
        // a brush.
        PaintCore.SetCurrentLayerStack(document);
        PaintCore.SuspendUndo(suspended);
    }
    // The size must match the canvas made in SetUp.
    std::vector<std::uint32_t> documentPixels() { return previewtest::stackPixels(document, 96, 64); }
    struct State {
        int stack;
        std::string brush;
        std::string stroke;
        bool undoSuspended;
        bool xSymmetry;
        bool ySymmetry;
        bool blurBrush;
        bool sharpenBrush;
        int undoRecords;
        bool operator==(const State&) const = default;
    };
    State state()
    {
        // The suspended state is read by setting it: the call answers the former value, and the
        // next line puts that back.
        const bool suspended = PaintCore.SuspendUndo(false);
        PaintCore.SuspendUndo(suspended);
        return State{PaintCore.GetCurrentLayerStack(), describe(*PaintCore.GetBrushParameters()),
                     describe(*PaintCore.GetStrokeParameters()), suspended, PaintCore.m_xSymmetry,
                     PaintCore.m_ySymmetry, PaintCore.m_blurBrush, PaintCore.m_sharpenBrush,
                     PntUndoDB() ? PntUndoDB()->GetCount() : -1};
    }
    // Searches the sets in order and answers the first brush that fits. If none does, the failure
    // is recorded and 0 returned, so the calling test goes on but cannot pass.
    std::uint32_t first(const std::function<bool(const awBrushPreset&)>& wanted)
    {
        TpBrushPresets* store = TpBrushPresets::theOne();
        for (int g = 0; g < store->getGroupCount(); ++g)
            for (int i = 0; i < store->getBrushCount(g); ++i)
                if (wanted(store->getPreset(g, i)))
                    return store->getId(g, i);
        ADD_FAILURE() << "no such brush";
        return 0;
    }

    int document = -1;
    int preview = -1;
};

} // namespace TpPreviewGeneratorTestLocal

TEST_F(TpPreviewGeneratorEngine, EveryKindLeavesTheEngineAndTheDrawingAsItFoundThem)
{
    using P = awBrushPreset;
    using S = StrokeParameters;
    // Brushes are chosen by the property that decides their kind of preview, not by id, so the
    // cases do not depend on the library's order.
    const struct {
        const char* kind;
        std::function<bool(const P&)> wanted;
        bool singleDab;
    } cases[] = {
        {"normal", [](const P& p) { return p.mediaType == P::ePencil; }, false},
        {"eraser", [](const P& p) { return p.paintOpacity == 0.0f; }, false},
        {"smear", [](const P& p) { return p.smear; }, false},
        {"smudge", [](const P& p) { return p.strokeParms.stampBlendStyle == S::eSmudge; }, false},
        {"colourless marker", [](const P& p) { return p.strokeParms.stampBlendStyle == S::eMarkerColorless; }, false},
        {"flood fill", [](const P& p) { return p.mediaType == P::eFloodFill; }, false},
        {"flood fill all", [](const P& p) { return p.mediaType == P::eFloodFillAll; }, false},
        {"blur", [](const P& p) { return p.mediaType == P::eBlur; }, false},
        {"sharpen", [](const P& p) { return p.mediaType == P::eSharpen; }, false},
        {"single dab", [](const P& p) { return p.mediaType == P::eBrush; }, true},
    };
    // Switched on so that restoring it can be seen: a painter that turned symmetry off and left it
    // so would go unnoticed if it had been off before.
    PaintCore.m_xSymmetry = true;
    for (int scale : {1, 2}) {
        // 306 by 118 at scale 1, 612 by 236 at scale 2.
        const int w = 306 * scale, h = 118 * scale;
        makePreviewStack(w, h);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.kind) + " at scale " + std::to_string(scale));
            // Choosing a brush changes the engine's own parameters, so this has to come before the
            // state is noted.
            ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(first(c.wanted)));
            const State before = state();
            const std::vector<std::uint32_t> pixels = documentPixels();
            TpPreviewGenerator generator(w, h, preview);
            if (c.singleDab)
                generator.generateStrokePreview(scale);
            else
                generator.generatePreview();
            const State after = state();
            // Compared field by field, so that a failure names what was not put back.
            EXPECT_EQ(after.stack, before.stack);
            EXPECT_EQ(after.brush, before.brush);
            EXPECT_EQ(after.stroke, before.stroke);
            EXPECT_EQ(after.undoSuspended, before.undoSuspended);
            EXPECT_EQ(after.xSymmetry, before.xSymmetry);
            EXPECT_EQ(after.ySymmetry, before.ySymmetry);
            EXPECT_EQ(after.blurBrush, before.blurBrush);
            EXPECT_EQ(after.sharpenBrush, before.sharpenBrush);
            EXPECT_EQ(after.undoRecords, before.undoRecords);
            // Both layers of the document, pixel for pixel.
            EXPECT_EQ(documentPixels(), pixels);
            // The preview painted into its own canvas: not all of it one colour.
            const std::vector<std::uint32_t> painted = previewtest::stackPixels(preview, w, h);
            // Stops here on an empty list, because front() below needs at least one pixel.
            ASSERT_FALSE(painted.empty());
            // The number of pixels equal to the first one reaches the total only when the whole
            // preview has one colour.
            EXPECT_NE(std::count(painted.begin(), painted.end(), painted.front()),
                      static_cast<std::ptrdiff_t>(painted.size()));
        }
        // Released within the loop, because the next scale needs a stack of another size and the
        // fixture keeps only one slot.
        releasePreviewStack();
    }
    // The engine is shared by the whole process, so the symmetry must not stay on for later tests.
    PaintCore.m_xSymmetry = false;
}

// With a blur or sharpen brush chosen, the engine paints the drawing from a processed copy of its
// layer. A preview of the brush leaves the mode on and that copy in place (not made again), and
// drops the copy it made of its own canvas.
TEST_F(TpPreviewGeneratorEngine, BlurAndSharpenPreviewsKeepTheDrawingsProcessedCopy)
{
    using P = awBrushPreset;
    makePreviewStack(306, 118);
    TpPreviewGenerator generator(306, 118, preview);
    LayerStack* drawing = PaintCore.GetLayerStack(document);
    ASSERT_NE(drawing, nullptr);
    for (P::eMediaType type : {P::eBlur, P::eSharpen}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(first([&](const P& p) { return p.mediaType == type; })));
        // The brush tool switched the mode on for the drawing.
        const bool blur = type == P::eBlur;
        // A precondition: if choosing the brush had not switched the mode on, finding it unchanged
        // afterwards would prove nothing.
        ASSERT_EQ(PaintCore.m_blurBrush, blur);
        ASSERT_EQ(PaintCore.m_sharpenBrush, !blur);
        // The copy is told by its address: the same pointer afterwards means that the drawing's
        // copy was kept and not made again.
        const ilSmartImage* copy = drawing->GetProcessedImage();
        ASSERT_NE(copy, nullptr);
        // The second run starts from the state the first one left, so a mode or copy that survives
        // only once is caught too.
        for (int twice = 0; twice < 2; ++twice)
            generator.generatePreview();
        EXPECT_EQ(PaintCore.m_blurBrush, blur);
        EXPECT_EQ(PaintCore.m_sharpenBrush, !blur);
        EXPECT_EQ(drawing->GetProcessedImage(), copy);
        // The preview's own stack keeps no processed copy between previews.
        EXPECT_EQ(PaintCore.GetLayerStack(preview)->GetProcessedImage(), nullptr);
    }
    // The loop ends with sharpen on and blur off, so switching this one off leaves neither mode on
    // for later tests.
    PaintCore.SetSharpenBrush(false, true);
}

