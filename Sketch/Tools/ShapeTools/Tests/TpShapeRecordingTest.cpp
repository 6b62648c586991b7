// A shape drawn while a recording runs, played back on a new drawing from the recording file: the
// same pixels, painted with the brush, colour and symmetry the shape was drawn with, whatever
// brush, colour, symmetry or view is in force when it plays.

#include "ShapeToolsTestSupport.h"

#include "ActionTestSupport.h"
#include "TpEventFactory.h"
#include "awActionIO.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

class TpShapeRecording : public ShapeToolsFixture {
public:
    // The rows' gestures: a press, a drag and a release; a tap half a second after the last; the
    // polyline ended as Return ends it.
    void dragShape(float ax, float ay, float bx, float by) { stroke(ax, ay, bx, by); }
    void tapLater(float x, float y)
    {
        advance(0.5);
        tap(x, y);
    }
    void endPolyline() { tool<TpPolylineTool>(eToolPolyline)->commitPolyline(); }
    // A shape drawn with the engine's symmetry on, which is off again after.
    void withSymmetry(bool x, bool y, const std::function<void()>& draw)
    {
        PaintCore.m_xSymmetry = x;
        PaintCore.m_ySymmetry = y;
        draw();
        PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = false;
    }

protected:
    actiontest::ScopedActionSeams seams;
};

// The number of times needle occurs in text.
int occurrences(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

struct ShapeCase {
    const char* name;
    int tool;
    std::function<void(TpShapeRecording&)> draw;
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

const ShapeCase kShapes[] = {
    {"Line", eToolLine, [](TpShapeRecording& t) { t.dragShape(60, 40, 300, 220); }},
    {"Rectangle", eToolRectangle, [](TpShapeRecording& t) { t.dragShape(100, 80, 260, 200); }},
    // Dragged up and left: the stroke starts at the pen-down corner.
    {"RectangleBackwards", eToolRectangle, [](TpShapeRecording& t) { t.dragShape(400, 300, 320, 150); }},
    {"Oval", eToolOval, [](TpShapeRecording& t) { t.dragShape(300, 240, 380, 300); }},
    {"Polyline", eToolPolyline,
     [](TpShapeRecording& t) {
         t.tapLater(100, 100);
         t.tapLater(220, 140);
         t.tapLater(160, 260);
         t.endPolyline();
     }},
    // Played where the symmetry is off: the mirror images are painted as drawn.
    {"RectangleWithSymmetry", eToolRectangle,
     [](TpShapeRecording& t) { t.withSymmetry(true, true, [&t] { t.dragShape(100, 80, 260, 200); }); }},
    {"OvalWithXSymmetry", eToolOval,
     [](TpShapeRecording& t) { t.withSymmetry(true, false, [&t] { t.dragShape(300, 150, 380, 200); }); }},
};

class TpShapeRecordingCases : public TpShapeRecording, public testing::WithParamInterface<ShapeCase> {};

// Drawn once while recording; the recording file holds the shape; played on a new drawing with
// another brush, another colour and the view moved, it leaves the bytes the live shape left.
TEST_P(TpShapeRecordingCases, ARecordedShapePlaysBackToTheSamePixels)
{
    const ShapeCase& shape = GetParam();
    awPlaybackManager* manager = awPlaybackManager::instance();
    const std::vector<unsigned char> blank = layerBytes();
    use(shape.tool);
    manager->startRecording();
    shape.draw(*this);
    manager->stopRecording();
    const std::vector<unsigned char> live = layerBytes();
    ASSERT_FALSE(changed(blank, live).empty()) << "the shape was painted";

    TpEventFactory::sInstall();
    awTest::TempFolder folder;
    const std::string file = folder / "shape.xml";
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(awString::IString(file.c_str(), awString::eUTF8)));
    const std::string text = awTest::readFile(file);
    EXPECT_EQ(occurrences(text, "<action>"), 1) << text;
    EXPECT_EQ(occurrences(text, "<type>Shape</type>"), 1) << text;

    TearDown();
    SetUp();
    ASSERT_TRUE(layerBytes() == blank);
    TpBrush::SetEffectiveBrushPreset(awBrushPreset::brushLarge);
    PaintCore.SetColor(PaintColor{0.9f, 0.1f, 0.2f, 1.0f}, true);
    setView(-40, -30);
    ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(awString::IString(file.c_str(), awString::eUTF8)));
    awPlaybackStats stats;
    EXPECT_TRUE(manager->playback(stats));
    const std::vector<unsigned char> played = layerBytes();
    const auto differing = changed(live, played);
    EXPECT_TRUE(differing.empty()) << differing.size() << " pixels differ, the first at " << differing[0].first
                                   << ", " << differing[0].second;
    EXPECT_FALSE(PaintCore.m_xSymmetry || PaintCore.m_ySymmetry) << "the symmetry in force is back";
}

INSTANTIATE_TEST_SUITE_P(Shapes, TpShapeRecordingCases, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Shapes drawn while no recording runs are painted as before and leave the recording alone.
TEST_F(TpShapeRecording, AShapeDrawnWithoutARecordingIsPaintedAndNotKept)
{
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startRecording();
    manager->stopRecording();
    const std::vector<unsigned char> blank = layerBytes();
    use(eToolRectangle);
    stroke(100, 80, 260, 200);
    EXPECT_FALSE(changed(blank, layerBytes()).empty());
    EXPECT_EQ(manager->getActions().numItems(), 0);
}

} // namespace
