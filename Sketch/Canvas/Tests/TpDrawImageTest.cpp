// The draw image's rules over a recording back end: line widths, fills and strokes, ellipse
// angles and quantising, text placement, and the box enclosing a turned rectangle.

#include "RecordingDrawImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {
// The cast is unchecked: it holds only for images created while a RecordingDrawImage::Installed is
// alive.
RecordingDrawImage& drawn(aw::Reference<TpDrawImage>& image) { return static_cast<RecordingDrawImage&>(*image); }
} // namespace

TEST(TpDrawImage, LineWidthsAreHeldToHalfAPixelToAHundred)
{
    RecordingDrawImage::Installed recording;
    aw::Reference<TpDrawImage> image = TpDrawImage::Create(10, 10);
    image->BeginDrawing();
    const TpDrawImage::Point points[] = {{0, 0}, {5, 5}};
    const float dash[] = {3.0f, 3.0f};
    // 0.1 is raised to 0.5, 250 is cut to 100, and 2 passes unchanged.
    for (float width : {0.1f, 250.0f, 2.0f})
        image->PolyLine(2, points, nullptr, width, false, dash, 2);
    image->PolyLine(1, points, nullptr, 1.0f, false, nullptr, 0); // one point: nothing
    image->PolyLine(2, points, nullptr, 1.0f, false, dash, 0);    // no count: no dashes
    image->EndDrawing();
    const auto& calls = drawn(image).calls;
    // The begin record, three widths, the line without dashes and the end record. The single point
    // left nothing, so index 4 is the undashed line.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].width, 0.5f);
    EXPECT_EQ(calls[2].width, 100.0f);
    EXPECT_EQ(calls[3].width, 2.0f);
    EXPECT_EQ(calls[1].dashCount, 2);
    EXPECT_EQ(calls[4].dashCount, 0);
    EXPECT_EQ(calls[1].strokeColour, (PaintColor{0, 0, 0, 1})) << "no colour strokes opaque black";
}

// A missing stroke colour means no outline when there is a fill, but a black outline when there is
// none, so that a shape given no colours still shows.
TEST(TpDrawImage, AFillAloneIsNotStrokedAndNeitherStrokesBlack)
{
    RecordingDrawImage::Installed recording;
    aw::Reference<TpDrawImage> image = TpDrawImage::Create(10, 10);
    const PaintColor red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    const struct {
        const char* name;
        const PaintColor *stroke, *fill;
        bool filled, stroked;
        PaintColor strokeColour;
    } cases[] = {
        {"fill only", nullptr, &red, true, false, {}},
        {"neither", nullptr, nullptr, false, true, {0, 0, 0, 1}},
        {"both", &blue, &red, true, true, blue},
        {"stroke only", &blue, nullptr, false, true, blue},
    };
    image->BeginDrawing();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Also drops the begin record, so the count below covers just the two shapes.
        drawn(image).calls.clear();
        image->Rectangle({1, 1, 5, 5}, c.stroke, c.fill, 1.0f, nullptr, 0);
        // The circle gets the same colours as the rectangle, as both must make the same choice
        // between fill and stroke.
        image->Circle(5, 5, 3, 1.0f, 0.0f, c.stroke, c.fill, 1.0f, nullptr, 0);
        ASSERT_EQ(drawn(image).calls.size(), 2u);
        for (const auto& call : drawn(image).calls) {
            EXPECT_EQ(call.filled, c.filled);
            EXPECT_EQ(call.stroked, c.stroked);
            // With no stroke the table's colour is a mere placeholder and is not compared.
            if (c.stroked) {
                EXPECT_EQ(call.strokeColour, c.strokeColour);
            }
        }
    }
    image->EndDrawing();
}

// An angle of 120 becomes 120 + 180 = 300. Fine values are cut, not rounded: aspect 0.456 gives
// 0.45 and angle 45.67 gives 45.6. Once the aspect comes out as 1, the angle is dropped to 0,
// since turning a circle changes nothing.
TEST(TpDrawImage, EllipseAnglesAspectsAndRadiiFollowTheirRules)
{
    RecordingDrawImage::Installed recording;
    aw::Reference<TpDrawImage> image = TpDrawImage::Create(10, 10);
    const struct {
        float radius, aspect, angle;
        float wantRadius, wantAspect, wantAngle;
    } cases[] = {
        {10.0f, 0.5f, 120.0f, 10.0f, 0.5f, 300.0f},   // between 90 and 180: half a turn more
        {10.0f, 0.5f, 400.0f, 10.0f, 0.5f, 0.0f},     // above 360: unturned
        {10.0f, 0.5f, -5.0f, 10.0f, 0.5f, 0.0f},      // below 0: unturned
        {10.0f, 1.0f, 45.0f, 10.0f, 1.0f, 0.0f},      // round: the angle does nothing
        {10.0f, 3.0f, 45.0f, 10.0f, 1.0f, 0.0f},      // aspect capped at 1
        {10.0f, 0.005f, 45.0f, 10.0f, 1.0f, 0.0f},    // below 0.01: round
        {10.0f, 0.456f, 45.67f, 10.0f, 0.45f, 45.6f}, // hundredths and tenths
        {0.01f, 1.0f, 0.0f, 0.25f, 1.0f, 0.0f},       // radius at least 0.25
        {5000.0f, 1.0f, 0.0f, 2048.0f, 1.0f, 0.0f},   // at most 2048
        {12.345f, 1.0f, 0.0f, 12.3f, 1.0f, 0.0f},
    };
    image->BeginDrawing();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.aspect << " " << c.angle);
        drawn(image).calls.clear();
        image->Circle(5, 5, c.radius, c.aspect, c.angle, nullptr, nullptr, 1.0f, nullptr, 0);
        ASSERT_EQ(drawn(image).calls.size(), 1u);
        const auto& call = drawn(image).calls[0];
        // Steps such as 12.3 and 0.45 have no exact float, so the results are compared with a
        // tolerance.
        EXPECT_NEAR(call.radius, c.wantRadius, 1e-4f);
        EXPECT_NEAR(call.aspect, c.wantAspect, 1e-4f);
        EXPECT_NEAR(call.angle, c.wantAngle, 1e-3f);
    }
    image->EndDrawing();
}

// Left-aligned text keeps the given point as its baseline origin. The others are moved by their
// box: centred x is 50 - 20 / 2 = 40, right-aligned x is 50 - 20 = 30, and y is 10 + 2 = 12, which
// puts the bottom of the box at 10.
TEST(TpDrawImage, TextIsPlacedByItsBoxUnlessLeftAlignedAndMeasuringNeverDraws)
{
    RecordingDrawImage::Installed recording;
    aw::Reference<TpDrawImage> image = TpDrawImage::Create(100, 40);
    const awString::IString text(L"abcd"); // 4 cells of 5 at size 10: 20 wide, 2 below the baseline
    image->BeginDrawing();
    const struct {
        TpDrawImage::TextAlignment alignment;
        float x, y;
    } cases[] = {
        {TpDrawImage::eAlignLeft, 50.0f, 10.0f},
        {TpDrawImage::eAlignCenter, 40.0f, 12.0f},
        {TpDrawImage::eAlignRight, 30.0f, 12.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        drawn(image).calls.clear();
        image->Text(text, 50.0f, 10.0f, 10.0f, nullptr, c.alignment, nullptr, nullptr);
        ASSERT_EQ(drawn(image).calls.size(), 1u);
        EXPECT_FLOAT_EQ(drawn(image).calls[0].x, c.x);
        EXPECT_FLOAT_EQ(drawn(image).calls[0].y, c.y);
    }
    drawn(image).calls.clear();
    TpDrawImage::Rect box;
    // Passing a box as the last argument turns the call into a measurement: the box is filled in
    // and the back end gets no text. Its height is 8 above the baseline plus 2 below.
    image->Text(text, 50.0f, 10.0f, 10.0f, nullptr, TpDrawImage::eAlignRight, nullptr, &box);
    EXPECT_TRUE(drawn(image).calls.empty());
    EXPECT_FLOAT_EQ(box.x, 30.0f);
    EXPECT_FLOAT_EQ(box.width, 20.0f);
    EXPECT_FLOAT_EQ(box.height, 10.0f);
    // The box still holds the width of 20 from the call before, so a zero proves that it is
    // written for empty text too.
    image->Text(awString::IString(), 5.0f, 5.0f, 10.0f, nullptr, TpDrawImage::eAlignLeft, nullptr, &box);
    EXPECT_EQ(box.width, 0.0f) << "an empty text measures nothing";
    image->EndDrawing();
    float first = 0.0f, second = 0.0f;
    // Asked after EndDrawing, so font information must be available without an open drawing.
    image->GetFontInformation(first, second, nullptr, 20.0f, false, false, false, false);
    EXPECT_EQ(first, -1.0f);
    EXPECT_FLOAT_EQ(second, 6.0f);
}

// No recording factory is installed here, so Create has to fall back to an image of its own.
TEST(TpDrawImage, WithoutABackEndImagesAreMadeClearAndNothingIsDrawn)
{
    aw::Reference<TpDrawImage> image = TpDrawImage::Create(4, 3);
    ASSERT_TRUE(image);
    EXPECT_STREQ(image->getDefaultDescription(), "DrawBuffer Image");
    EXPECT_TRUE(image->derivesFrom(&ilSPMemoryImg::classList));
    // The pointer stays in use after fillTile below, which writes into this same buffer.
    const auto* pixels = static_cast<const std::uint32_t*>(image->getDataPtr());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(pixels[i], 0u);
    // With nothing to measure with, the width is zero rather than an error.
    EXPECT_EQ(image->MeasureText(awString::IString(L"x"), 12.0f, nullptr).width, 0.0f);
    image->fillTile(1, 1, 2, 1, PaintColor{1, 0, 0, 1});
    // The tile starts at column 1 of row 1 and is two wide, so in rows of four it covers indices 5
    // and 6. Index 7, just past its right edge, stays clear. Opaque red reads as 0xFF0000FF
    // because red is in the lowest byte.
    EXPECT_EQ(pixels[4 + 1], 0xFF0000FFu);
    EXPECT_EQ(pixels[4 + 3], 0u);
    // A size with no pixels gives a null reference, not an empty image.
    EXPECT_FALSE(TpDrawImage::Create(0, 5));
}

// The quarter turn about (50, 25) makes the 100 x 50 rectangle span 25 to 75 in x and -25 to 75 in
// y, hence offset (25, -25) and size (50, 100). The last case fixes the order: scaling first gives
// 200 x 50, which turns into 50 x 200, whereas turning first would give 100 x 100.
TEST(TpDrawImage, TheEnclosingBoxOfATurnedScaledRectangle)
{
    const float quarter = 3.14159265f / 2.0f;
    const struct {
        const char* name;
        TpDrawImage::Point scale;
        float angle;
        TpDrawImage::Point centre, offset, size;
    } cases[] = {
        {"unchanged", {1, 1}, 0.0f, {50, 25}, {0, 0}, {100, 50}},
        {"doubled about the centre", {2, 2}, 0.0f, {50, 25}, {-50, -25}, {200, 100}},
        {"a quarter turn", {1, 1}, quarter, {50, 25}, {25, -25}, {50, 100}},
        {"stretched in x then turned", {2, 1}, quarter, {0, 0}, {-50, 0}, {50, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TpDrawImage::Point offset, size;
        TpDrawImage::getTargetSizeAndOffset({0, 0}, {100, 50}, c.scale, c.angle, c.centre, offset, size);
        // The quarter turn is a rounded value, so its cosine is not exactly zero and the results
        // are slightly off.
        EXPECT_NEAR(offset.x, c.offset.x, 1e-3f);
        EXPECT_NEAR(offset.y, c.offset.y, 1e-3f);
        EXPECT_NEAR(size.x, c.size.x, 1e-3f);
        EXPECT_NEAR(size.y, c.size.y, 1e-3f);
    }
}
