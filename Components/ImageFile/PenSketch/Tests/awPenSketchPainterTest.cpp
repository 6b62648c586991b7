// The pen-sketch importer with no engine: it paints through the stroke painter its caller hands
// in (here one that records what it is asked), and its entry points that name a layer stack find
// none when no engine installed the picture-stack port.

#include "PenSketch/awTarvexImporter.h"
#include "PenSketchTestFiles.h"
#include "TZD/awTzdFileIO.h"
#include "awOSFilename.h"
#include "awPictureStackPort.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PenSketchTestFiles;

namespace {

// Records every call; its canvas is 1000 by 800.
class RecordingPainter : public awStrokePainter {
public:
    void canvasSize(int& width, int& height) const override
    {
        width = 1000;
        height = 800;
    }
    void beginLayers() override { calls.push_back("begin"); }
    void endLayers() override { calls.push_back("end"); }
    void paintStroke(const std::vector<awStrokeSample>& samples, float squish, float angle) override
    {
        calls.push_back("stroke");
        strokes.push_back(samples);
        squishes.push_back(squish);
        angles.push_back(angle);
    }
    void addLayerAbove() override { calls.push_back("layer"); }
    aw::Reference<ilSPMemoryImg> flattened() override { return nullptr; }

    std::vector<std::string> calls;
    std::vector<std::vector<awStrokeSample>> strokes;
    std::vector<float> squishes, angles;
};

// Pen points at the pen coordinates (x, y) (x = (X + 5) / 10, y = (Y + 2.5) / 5), each a stroke
// of its own.
std::string dots(std::initializer_list<std::pair<int, int>> raw)
{
    std::string out = descriptor();
    for (const auto& [X, Y] : raw)
        out += status(0x00) + status(0x01) + pressure(1, 0x0F, 0xFC) + coordinate(X, Y);
    return out;
}

} // namespace

class awPenSketchPainterTest : public WorkingFolderFixture {
protected:
    awOS::Filename file(const std::string& name, const std::string& content)
    {
        writePenFile(path(name), content);
        return awOS::Filename(awString::IString(path(name).c_str(), awString::eUTF8));
    }
};

TEST_F(awPenSketchPainterTest, StrokesGoToTheCallersPainterCentredScaledAndMirrored)
{
    // Pen (0.5, 0.5), (200.5, 100.5) and the centre (100.5, 50.5): 200 by 100, so a scale of 4
    // fits it into the 800 pixels of the canvas's smaller side.
    const awOS::Filename sketch = file("s.wpi", dots({{0, 0}, {2000, 500}, {1000, 250}}));
    RecordingPainter painter;
    std::string failure = "stale";
    const ilSize size = awTarvexImporter().paintSketch(sketch, painter, "WPI", 0.5f, 0.25f, &failure);
    EXPECT_TRUE(failure.empty());
    EXPECT_EQ(size.x, 1000);
    EXPECT_EQ(size.y, 800);
    // One pen layer: its strokes between begin and end, and no new layer.
    EXPECT_EQ(painter.calls, (std::vector<std::string>{"begin", "stroke", "stroke", "stroke", "end"}));
    const float expected[3][2] = {{100.0f, 600.0f}, {900.0f, 200.0f}, {500.0f, 400.0f}};
    ASSERT_EQ(painter.strokes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // A lone tap is handed over twice, so that it leaves its dot.
        ASSERT_EQ(painter.strokes[i].size(), 2u);
        for (const awStrokeSample& s : painter.strokes[i]) {
            EXPECT_FLOAT_EQ(s.x, expected[i][0]);
            EXPECT_FLOAT_EQ(s.y, expected[i][1]);
            EXPECT_GT(s.pressure, 0.0f);
        }
        EXPECT_FLOAT_EQ(painter.squishes[i], 0.5f);
        EXPECT_FLOAT_EQ(painter.angles[i], 0.25f);
    }
}

TEST_F(awPenSketchPainterTest, AFileThatCannotBeReadPaintsNothing)
{
    struct Case {
        const char* name;
        std::string content;
        const char* kind;
    };
    const Case cases[] = {
        {"cut.wpi", descriptor().substr(0, 2), "WPI"},
        {"text.wac", "not InkML", "WAC"},
        {"other.png", "whatever", "PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPainter painter;
        std::string failure;
        const ilSize size = awTarvexImporter().paintSketch(file(c.name, c.content), painter, c.kind, 1.0f, 0.0f, &failure);
        EXPECT_FALSE(failure.empty());
        EXPECT_EQ(size.x, 0);
        EXPECT_EQ(size.y, 0);
        EXPECT_TRUE(painter.calls.empty());
    }
}

TEST_F(awPenSketchPainterTest, WithoutAnEngineTheStackEntryPointsFindNoStack)
{
    ASSERT_FALSE(awPictureStackPort::sGet().hasStack(-2)); // no engine in this executable
    const awOS::Filename sketch = file("s.wpi", dots({{0, 0}, {2000, 500}}));
    awTarvexImporter importer;
    awString::CString kind("WPI");
    std::string failure;
    const ilSize size = importer.openTarvexFile(sketch, -2, kind, 1.0f, 0.0f, &failure);
    EXPECT_EQ(size.x, 0);
    EXPECT_EQ(failure, "there is no canvas to draw it on");
    EXPECT_FALSE(importer.readFlattenedImage(sketch, kind, nullptr));
    int width = -1, height = -1;
    EXPECT_TRUE(importer.getFlattenedImageSize(sketch, width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    // A layered format's open loads nothing and touches nothing; its save still writes the
    // composite, with no layers.
    awTzdFileIO tzd;
    // Counted, as every caller's composite is: the save holds it in the picture meanwhile.
    aw::Reference<ilSPMemoryImg> composite(new ilSPMemoryImg(ilSize(3, 2, 1, 4), ilUChar, ilInterleaved));
    ASSERT_TRUE(tzd.save(*composite, awOS::Filename(awString::IString(path("c.tzd").c_str(), awString::eUTF8)), -2,
                         nullptr, false, nullptr));
    bool loaded = true;
    ilSize canvas(7, 7, 1, 4);
    EXPECT_FALSE(tzd.open(awOS::Filename(awString::IString(path("c.tzd").c_str(), awString::eUTF8)), -2, loaded,
                          canvas, nullptr, nullptr));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(canvas.x, 0);
    awLayeredPicture picture;
    ASSERT_TRUE(tzd.readPicture(awOS::Filename(awString::IString(path("c.tzd").c_str(), awString::eUTF8)), picture).ok());
    EXPECT_EQ(picture.width, 3);
    EXPECT_TRUE(picture.layers.empty());
}
