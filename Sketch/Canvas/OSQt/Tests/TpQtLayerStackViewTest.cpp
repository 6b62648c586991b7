// The OpenGL viewer against the memory viewer: one scene (canvas, crop veil, overlays past the
// edge, puck, interface overlay, selected square) painted by both, read back and compared within
// 1 per channel, on a white and on a transparent ground; and what a paint uploads.

#include "TpQtLayerStackView.h"
#include "CanvasTestSupport.h"
#include "GLTestContext.h"
#include "LayerStackScene.h"
#include "TpCanvasGLTextureManager.h"

#include "awTestDisplay.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::vector<std::uint32_t> memoryScreen(TpMemoryLayerStackView* viewer)
{
    ilSPMemoryImg* screen = viewer->screen();
    std::vector<std::uint32_t> out(static_cast<std::size_t>(screen->getWidth()) * screen->getHeight());
    std::memcpy(out.data(), screen->getDataPtr(), out.size() * 4);
    return out;
}

// Mesa's software line stipple cuts a line into its dashes and rasterizes each alone: on a line
// drawn downwards the first pixel of every dash is left out. The selection's right edge runs
// downwards, so its column is not compared pixel for pixel (the horizontal edges are). The
// outline is given in screen pixels: it stays where it is when the view scrolls.
bool onTheDownwardEdge(std::size_t i, int width)
{
    const int x = static_cast<int>(i % static_cast<std::size_t>(width));
    const int y = static_cast<int>(i / static_cast<std::size_t>(width));
    return x == static_cast<int>(LayerStackScene::kSquareRight) &&
           y >= LayerStackScene::kHeight - static_cast<int>(LayerStackScene::kSquareBottom) &&
           y <= LayerStackScene::kHeight - static_cast<int>(LayerStackScene::kSquareTop);
}

// Pixels that differ by more than 1 in any channel.
int mismatchesBeyondOne(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width,
                        std::string& first)
{
    int count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 32 && !onTheDownwardEdge(i, width); shift += 8) {
            const int d = static_cast<int>((a[i] >> shift) & 0xFFu) - static_cast<int>((b[i] >> shift) & 0xFFu);
            if (d > 1 || d < -1) {
                if (count < 8) {
                    char text[80];
                    std::snprintf(text, sizeof text, " (%zu, %zu) %08x/%08x", i % static_cast<std::size_t>(width),
                                  i / static_cast<std::size_t>(width), a[i], b[i]);
                    first += text;
                }
                ++count;
                break;
            }
        }
    return count;
}

// With VQ_SCREENSHOT_DIR set, the frame is kept there as a PNG to look at (top row first).
void keepScreenshot(const std::vector<std::uint32_t>& pixels, int width, int height, const char* name)
{
    const char* folder = std::getenv("VQ_SCREENSHOT_DIR");
    if (!folder || !*folder)
        return;
    QImage image(reinterpret_cast<const uchar*>(pixels.data()), width, height, width * 4,
                 QImage::Format_RGBA8888_Premultiplied);
    image.mirrored(false, true).save(QString::fromUtf8(folder) + "/" + name);
}
} // namespace

class TpQtLayerStackViewGL : public CanvasFixture {
protected:
    void SetUp() override
    {
        if (!gl.create(LayerStackScene::kWidth, LayerStackScene::kHeight))
            VQ_SKIP_WITHOUT_DISPLAY("no OpenGL 2.1 context");
    }
    void TearDown() override
    {
        if (glViewer) {
            glViewer->unref();
            glViewer = nullptr;
        }
        TpCanvasGLTextureManager::instance().releaseTextures();
        CanvasFixture::TearDown();
    }
    // The OpenGL viewer over the memory viewer's stack and images.
    void makeViewers()
    {
        makeCanvas(LayerStackScene::kWidth, LayerStackScene::kHeight);
        glViewer = new TpQtLayerStackView(view->layerStackHandle(), view->viewer()->parms());
        glViewer->ref();
    }
    // Both viewers paint the whole canvas afresh.
    void paintBoth()
    {
        ilTile area;
        const ilTile canvas(0, 0, 0, LayerStackScene::kWidth, LayerStackScene::kHeight, 1);
        glViewer->renewCanvasTextures();
        PaintCore.DamageRegion(canvas, PaintManager::kCurrentSlot);
        glViewer->PaintHandler(area, false, false);
        glFinish();
        view->viewer()->renewCanvasTextures();
        PaintCore.DamageRegion(canvas, PaintManager::kCurrentSlot);
        view->viewer()->PaintHandler(area, false, false);
    }
    // The scene, stroke first, on both viewers, painted.
    void paintScene(LayerStackScene::Scene& scene)
    {
        LayerStackScene::paintStroke();
        scene.install(glViewer);
        scene.install(view->viewer());
        paintBoth();
    }
    // Scrolls the view by whole pixels: the canvas origin lands at (x, y).
    void scrollTo(int x, int y)
    {
        LayerStackTransform t = transform();
        t.offsetX = static_cast<float>(-x);
        t.offsetY = static_cast<float>(-y);
        t.RegenMatrix();
        PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    }
    void expectSameFrames(const char* screenshot)
    {
        const std::vector<std::uint32_t> frame = gl.readBack();
        const std::vector<std::uint32_t> memory = memoryScreen(view->viewer());
        keepScreenshot(frame, gl.width(), gl.height(), screenshot);
        std::string first;
        EXPECT_EQ(mismatchesBeyondOne(frame, memory, gl.width(), first), 0) << "OpenGL/memory:" << first;
    }

    GLTestContext gl;
    TpQtLayerStackView* glViewer = nullptr;
};

TEST_F(TpQtLayerStackViewGL, TheSceneReadsBackAsTheMemoryViewerDrawsIt)
{
    makeViewers();
    LayerStackScene::Scene scene;
    paintScene(scene);
    EXPECT_GT(glViewer->uploadCount(), 0);
    expectSameFrames("gl_scene.png");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The selection's top edge alternates white and black every 4 pixels.
    const std::vector<std::uint32_t> frame = gl.readBack();
    const int row = LayerStackScene::kHeight - 41;
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(frame[static_cast<std::size_t>(row * gl.width() + 60 + i)], (i / 4) % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u)
            << i;
}

TEST_F(TpQtLayerStackViewGL, ScrolledByWholePixelsTheSceneStillMatches)
{
    makeViewers();
    scrollTo(-7, 5);
    LayerStackScene::Scene scene;
    paintScene(scene);
    EXPECT_FLOAT_EQ(glViewer->viewTransform().offsetX, 7.0f);
    expectSameFrames("gl_scene_scrolled.png");
}

// Zoomed in, straight and turned, at the view menu's magnifying steps: the window shows the
// canvas pixel under each screen pixel's centre, as the memory viewer does (the window's textures
// blended neighbours and differed by up to 134 at the stroke's edges).
TEST_F(TpQtLayerStackViewGL, ZoomedInStraightAndTurnedTheCanvasMatches)
{
    makeViewers();
    LayerStackScene::paintStroke();
    for (const float scale : {1.5f, 2.0f, 4.0f, 8.0f})
        for (const float angle : {0.0f, 30.0f}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", turned " << angle);
            LayerStackTransform t = transform();
            t.scaleX = t.scaleY = scale;
            t.rotation = angle;
            t.centerX = LayerStackScene::kWidth / 2.0f;
            t.centerY = LayerStackScene::kHeight / 2.0f;
            t.offsetX = -40.0f; // the stroke's start in view
            t.offsetY = -20.0f;
            t.RegenMatrix();
            PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
            paintBoth();
            expectSameFrames("gl_zoomed.png");
        }
}

TEST_F(TpQtLayerStackViewGL, OnATransparentGroundTheChecksMatchToo)
{
    constexpr int kCheckRow = 12; // the second row of checks, below the stroke
    makeViewers();
    PaintCore.SetBackgroundColor(PaintColor{0.0f, 0.0f, 0.0f, 0.0f}, PaintManager::kCurrentSlot, true);
    PaintCore.ClearCurrentLayer(PaintManager::kCurrentSlot);
    LayerStackScene::Scene scene;
    paintScene(scene);
    const std::vector<std::uint32_t> frame = gl.readBack();
    EXPECT_EQ(frame[0], 0xFFFF0000u) << "the overlay past the corner";
    EXPECT_EQ(frame[static_cast<std::size_t>(kCheckRow * gl.width() + 1)], 0xFF9F9F9Fu) << "a veiled grey check";
    EXPECT_EQ(frame[static_cast<std::size_t>(kCheckRow * gl.width() + 9)], 0xFFBFBFBFu) << "a veiled white check";
    expectSameFrames("gl_scene_transparent.png");
}

TEST_F(TpQtLayerStackViewGL, AnEmptyUpdateRegionUploadsNothingAndStillDrawsAll)
{
    makeViewers();
    LayerStackScene::Scene scene;
    paintScene(scene);
    const std::vector<std::uint32_t> first = gl.readBack();
    const long uploads = TpCanvasGLTextureManager::instance().uploadCount();
    ilTile area;
    glViewer->PaintHandler(area, false, false);
    EXPECT_EQ(TpCanvasGLTextureManager::instance().uploadCount(), uploads);
    EXPECT_EQ(gl.readBack(), first);
}
