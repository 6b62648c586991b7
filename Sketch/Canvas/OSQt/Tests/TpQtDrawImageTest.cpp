// The draw image on QPainter, offscreen: drawing leaves pixels alone unless it draws, lines land
// on the rows asked for, value boxes, rings and text have the sizes and colours they promise,
// text layers are laid out within their limit and rendered into the layer.

#include "TpQtDrawImage.h"

#include "../../Tests/CanvasTestSupport.h"

#include "LayerTextObj.h"
#include "PaintManager.h"
#include "TxtStyle.h"
#include "ilSmartImage.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {
std::uint32_t qtTexel(ilSPMemoryImg* image, int x, int y)
{
    return static_cast<const std::uint32_t*>(image->getDataPtr())[y * image->getWidth() + x];
}
unsigned channel(std::uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xFFu; }
} // namespace

// Every test draws through the Qt back end.
class TpQtDrawImageTest : public CanvasFixture {
protected:
    void SetUp() override { TpQtDrawImage::sInstall(); }
    void TearDown() override
    {
        TpDrawImage::sInstallFactory(nullptr);
        CanvasFixture::TearDown();
    }
    static aw::Reference<TpDrawImage> make(int w, int h) { return TpDrawImage::Create(w, h); }
    static aw::Reference<LayerTextObj> textObject(const char* text, float size, float scale, float rotation = 0.0f,
                                                  const float* colour = nullptr)
    {
        TxtStyle style;
        style.size = size;
        if (colour)
            std::memcpy(style.color, colour, sizeof style.color);
        const char* texts[] = {text};
        return aw::Reference<LayerTextObj>(
            new LayerTextObj(texts, &style, 1, scale, scale, rotation, LayerTextObj::Point(0.0f, 0.0f)));
    }
};

TEST_F(TpQtDrawImageTest, MeasuringOrBeginningAndEndingAloneLeaveEveryByte)
{
    auto image = make(37, 23);
    std::mt19937 random(7);
    auto* bytes = static_cast<unsigned char*>(image->getDataPtr());
    for (int i = 0; i < 37 * 23 * 4; ++i)
        bytes[i] = static_cast<unsigned char>(random());
    const std::vector<unsigned char> before(bytes, bytes + 37 * 23 * 4);
    const awString::IString text(L"Zoom: 150%");
    EXPECT_GT(image->MeasureText(text, 18.0f, nullptr).width, 0.0f);
    image->BeginDrawing();
    EXPECT_GT(image->MeasureText(text, 18.0f, nullptr).width, 0.0f);
    image->EndDrawing();
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 37 * 23 * 4), before);
}

TEST_F(TpQtDrawImageTest, CoordinatesRunUpFromTheBottomRow)
{
    auto image = make(20, 8);
    image->BeginDrawing();
    const TpDrawImage::Point line[] = {{0.0f, 2.5f}, {20.0f, 2.5f}};
    const PaintColor white{1, 1, 1, 1};
    image->PolyLine(2, line, &white, 1.0f, false, nullptr, 0);
    image->EndDrawing();
    for (int y = 0; y < 8; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(qtTexel(image.get(), 10, y), y == 2 ? 0xFFFFFFFFu : 0u);
    }
}

TEST_F(TpQtDrawImageTest, AValueBoxIsSizedByItsTextAndFilledLight)
{
    aw::Reference<TpDrawImage> scratch = make(32, 32);
    const awString::IString text(L"FPS: 99");
    static const awString::IString arial(L"Arial");
    const TpDrawImage::Rect box = scratch->MeasureText(text, 18.0f, &arial);
    // 18 px text: about 18 to 24 px of line height.
    EXPECT_GT(box.height, 15.0f);
    EXPECT_LE(box.height, 28.0f);
    EXPECT_GT(box.width, 40.0f);
    aw::Reference<TpDrawImage> image = TpDrawImage::updateTextOverlayImage(nullptr, text, 1.0f);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), static_cast<int>(std::ceil(box.width)) + 23);
    EXPECT_EQ(image->getHeight(), static_cast<int>(std::ceil(box.height)) + 8);
    const std::uint32_t inside = qtTexel(image.get(), 2, image->getHeight() / 2);
    EXPECT_EQ(channel(inside, 0), 222u);
    EXPECT_EQ(channel(inside, 1), 230u);
    EXPECT_EQ(channel(inside, 2), 235u);
    EXPECT_EQ(channel(inside, 3), 255u);
    EXPECT_EQ(qtTexel(image.get(), 0, 0), 0u) << "outside the frame stays clear";
    // The dark text has ink near the right end, none at the left end of the box.
    unsigned darkest = 255;
    for (int y = 4; y < image->getHeight() - 4; ++y)
        for (int x = image->getWidth() - 14; x < image->getWidth() - 4; ++x)
            darkest = std::min(darkest, channel(qtTexel(image.get(), x, y), 0));
    EXPECT_LT(darkest, 160u);
}

TEST_F(TpQtDrawImageTest, RingsLieAtTheirRadiusSquishedAndTurned)
{
    const PaintColor white{1, 1, 1, 1};
    auto image = make(25, 25);
    image->BeginDrawing();
    image->Circle(12.5f, 12.5f, 9.5f, 1.0f, 0.0f, &white, nullptr, 1.0f, nullptr, 0);
    image->EndDrawing();
    EXPECT_GT(qtTexel(image.get(), 21, 12) >> 24, 64u) << "on the ring";
    EXPECT_EQ(qtTexel(image.get(), 12, 12), 0u) << "the centre stays clear";
    EXPECT_EQ(qtTexel(image.get(), 0, 0), 0u) << "the corner stays clear";
    // Squished to half and turned a quarter: the long axis is vertical.
    auto turned = make(25, 25);
    turned->BeginDrawing();
    turned->Circle(12.5f, 12.5f, 9.5f, 0.5f, 90.0f, &white, nullptr, 1.0f, nullptr, 0);
    turned->EndDrawing();
    EXPECT_GT(qtTexel(turned.get(), 12, 21) >> 24, 64u);
    EXPECT_EQ(qtTexel(turned.get(), 22, 12), 0u);
}

TEST_F(TpQtDrawImageTest, SizesThatAreNotFiniteAndPositiveDrawAndMeasureNothing)
{
    auto image = make(40, 20);
    const awString::IString text(L"Mj");
    const PaintColor black{0, 0, 0, 1};
    for (float size : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f, -4.0f}) {
        SCOPED_TRACE(size);
        TpDrawImage::Rect box = image->MeasureText(text, size, nullptr);
        EXPECT_EQ(box.width, 0.0f);
        EXPECT_EQ(box.height, 0.0f);
        image->BeginDrawing();
        image->Text(text, 2.0f, 4.0f, size, &black, TpDrawImage::eAlignLeft, nullptr, nullptr);
        image->EndDrawing();
        for (int i = 0; i < 40 * 20; ++i)
            ASSERT_EQ(static_cast<const std::uint32_t*>(image->getDataPtr())[i], 0u);
    }
}

// Text drawn at some pixel size leaves the screen's fonts of that pixel size their point size:
// Qt shares one font engine per pixel size, and the menus draw their labels at the point size
// the engine answers. Each size is one no font of this process asked for before.
TEST_F(TpQtDrawImageTest, DrawnTextLeavesTheScreensFontsTheirPointSize)
{
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    const awString::IString text(L"Background");
    const PaintColor black{0, 0, 0, 1};
    for (const float pixels : {17.0f, 23.0f}) {
        SCOPED_TRACE(pixels);
        auto image = make(160, 40);
        if (pixels == 17.0f) {
            image->BeginDrawing();
            image->Text(text, 2.0f, 8.0f, pixels, &black, TpDrawImage::eAlignLeft, nullptr, nullptr);
            image->EndDrawing();
        } else {
            (void)image->MeasureText(text, pixels, nullptr);
        }
        // A widget's font of the same face and pixel size, as a menu has it.
        QFont screenFont = QApplication::font();
        screenFont.setPointSizeF(pixels * 72.0 / dpi);
        EXPECT_NEAR(QFontInfo(screenFont).pointSizeF(), screenFont.pointSizeF(), 0.01);
        EXPECT_EQ(QFontInfo(screenFont).pixelSize(), static_cast<int>(pixels));
    }
}

TEST_F(TpQtDrawImageTest, TransformsPast4096AreRefused)
{
    auto image = make(100, 50);
    image->fillTile(0, 0, 100, 50, PaintColor{1, 0, 0, 1});
    int x = 0, y = 0;
    EXPECT_FALSE(TpDrawImage::Transform(image.get(), 41.0f, 1.0f, 0.0f, 50.0f, 25.0f, x, y, eFilterBilinear,
                                        eFilterBilinear));
    EXPECT_FALSE(TpDrawImage::Transform(image.get(), std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f, 50.0f, 25.0f,
                                        x, y, eFilterBilinear, eFilterBilinear));
    aw::Reference<ilSPMemoryImg> doubled =
        TpDrawImage::Transform(image.get(), 2.0f, 2.0f, 0.0f, 50.0f, 25.0f, x, y, eFilterBilinear, eFilterBilinear);
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->getWidth(), 201);
    EXPECT_EQ(doubled->getHeight(), 101);
    EXPECT_EQ(x, -50);
    EXPECT_EQ(y, -25);
    EXPECT_EQ(qtTexel(doubled.get(), 100, 50), 0xFF0000FFu);
}

TEST_F(TpQtDrawImageTest, TextLayersStayWithin4096AndKeepTheirResolution)
{
    const std::string wide(500, 'M'); // more than 4096 px at 12 px
    float width = 0.0f, height = 0.0f, scale = 0.0f;
    aw::Reference<TpDrawImage> picture;
    auto cut = textObject(wide.c_str(), 12.0f, 1.0f);
    TpDrawImage::GetTextSize(cut.get(), width, height, &picture, &scale);
    EXPECT_EQ(scale, 1.0f);
    EXPECT_LE(width, 4096.0f);
    EXPECT_GT(width, 4000.0f) << "cut, not shrunk";

    // At resolution 2 the whole line is laid out at the resolution that makes it 4096 wide.
    aw::Reference<TpDrawImage> scratch = make(10, 10);
    static const awString::IString arial(L"Arial");
    const float lineWidth = scratch->MeasureText(awString::IString(wide.c_str(), awString::eUTF8), 12.0f, &arial).width;
    ASSERT_GT(lineWidth, 4096.0f);
    auto raised = textObject(wide.c_str(), 12.0f, 2.0f);
    TpDrawImage::GetTextSize(raised.get(), width, height, &picture, &scale);
    EXPECT_NEAR(scale, 2.0f * 4096.0f / (2.0f * lineWidth), 0.01f);
    EXPECT_LE(width, 4096.0f);
    EXPECT_NEAR(width, lineWidth * scale, 6.0f) << "the whole text fits";

    // Scaled 3 and unturned: laid out at 3 times the size, handed on without resampling.
    float plainWidth = 0.0f, plainHeight = 0.0f;
    auto plain = textObject("Hi", 20.0f, 1.0f);
    TpDrawImage::GetTextSize(plain.get(), plainWidth, plainHeight, nullptr, nullptr);
    auto tripled = textObject("Hi", 20.0f, 3.0f);
    TpDrawImage::GetTextSize(tripled.get(), width, height, nullptr, &scale);
    EXPECT_EQ(scale, 3.0f);
    EXPECT_NEAR(width, 3.0f * plainWidth, 4.0f);
    EXPECT_NEAR(height, 3.0f * plainHeight, 4.0f);
}

TEST_F(TpQtDrawImageTest, ALineBreakAloneReportsOneSampleLineAndNoPicture)
{
    float width = 0.0f, height = 0.0f;
    aw::Reference<TpDrawImage> picture;
    auto breakOnly = textObject("\n", 20.0f, 1.0f);
    TpDrawImage::GetTextSize(breakOnly.get(), width, height, &picture, nullptr);
    EXPECT_FALSE(picture);
    // One line: the sample's height plus the two 10 px allowances.
    EXPECT_GT(height, 20.0f + 20.0f);
    EXPECT_LT(height, 30.0f + 20.0f);
}

TEST_F(TpQtDrawImageTest, TheCanvasLinkRendersATextLayerIntoItsImage)
{
    makeCanvas(200, 120);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    auto text = textObject("A", 40.0f, 1.0f, 0.0f, red);
    void* layer = PaintCore.AddTextLayer(text.get(), 10, 10, 0);
    ASSERT_NE(layer, nullptr);
    TpCanvasLink* link = controller.get();
    ASSERT_TRUE(link->RenderText(layer));
    int x = 0, y = 0;
    ilSmartImage* image = PaintCore.GetRawLayerImage(x, y, layer);
    ASSERT_NE(image, nullptr);
    const ilTile bounds = image->getBounds();
    ASSERT_GT(bounds.nx, 10);
    ASSERT_GT(bounds.ny, 10);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bounds.nx) * bounds.ny);
    ASSERT_EQ(image->getSubTile3D(bounds.x, bounds.y, 0, bounds.nx, bounds.ny, 1, pixels.data(), 0, 0, 0, bounds.nx,
                                  bounds.ny, 1),
              ilStatusOK);
    int redPixels = 0;
    for (std::uint32_t p : pixels) {
        EXPECT_EQ(channel(p, 1), 0u);
        EXPECT_EQ(channel(p, 2), 0u);
        redPixels += channel(p, 0) == 255 && channel(p, 3) == 255;
    }
    EXPECT_GT(redPixels, 50);

    // Scaled 3 and unturned: the picture laid out at 3 times the size is the layer's image as it
    // is (a transform would have added a pixel each way).
    auto tripled = textObject("A", 40.0f, 3.0f, 0.0f, red);
    void* large = PaintCore.AddTextLayer(tripled.get(), 10, 10, 0);
    ASSERT_NE(large, nullptr);
    float width = 0.0f, height = 0.0f;
    TpDrawImage::GetTextSize(tripled.get(), width, height, nullptr, nullptr);
    ASSERT_TRUE(link->RenderText(large));
    ilSmartImage* largeImage = PaintCore.GetRawLayerImage(x, y, large);
    ASSERT_NE(largeImage, nullptr);
    EXPECT_EQ(largeImage->getBounds().nx, static_cast<int>(width));
    EXPECT_EQ(largeImage->getBounds().ny, static_cast<int>(height));
    EXPECT_GT(width, 2.5f * bounds.nx);
}
