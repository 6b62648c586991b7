// The gallery's picture on thumbnail files written here: fitting and layout, the height of the
// grid, the double-resolution name tried first only above scale 1, the press and roll-over
// rules, and the composition that is not drawn again while nothing changed; the frames put
// together from the build-time border pieces.

#include "TpGalleryImage.h"

#include "TpBrushIconOverlay.h"
#include "TpGalleryController.h"
#include "TpGalleryIconGenerator.h"
#include "TpGalleryPictures.h"
#include "TpLagoonPictureResources.h"
#include "awImageFileManager.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A controller used only for its list of thumbnails, which the tests fill through the inherited
// resetImageURLs and addImageURL. The overrides stand in for the window and the cloud and answer
// false, empty or nothing, so no test opens a dialog.
class GalleryListing final : public TpGalleryController {
public:
    GalleryListing() : TpGalleryController(nullptr) {}

protected:
    bool doModal(const awString::IString&, bool, TpSaveOptionController*) override { return false; }
    void exitModal(bool) override {}
    bool deleteFromCloud(const awString::IString&) override { return false; }
    void updateView() override {}
    void updateDocumentName(const awString::IString&) override {}
    void enableOK(bool) override {}
    awString::IString generateCloudPath(const awString::IString&) override { return {}; }
    bool fileExistsAtPath(const awString::IString&) const override { return false; }
};

namespace {

awString::IString galleryText(const std::string& text) { return awString::IString(text.c_str(), awString::eUTF8); }

// A w by h PNG of one opaque colour.
void galleryWritePng(const std::string& path, int w, int h)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
    // Read as bytes in little-endian memory this is FF 00 00 FF: red 255, green 0, blue 0, alpha
    // 255. The pixel checks below look for the same value.
    const std::uint32_t red = 0xFF0000FFu;
    ASSERT_EQ(image->fillTile3D(0, 0, 0, w, h, 1, &red), ilStatusOK);
    ASSERT_TRUE(awImageFileManager::makeMeTheOne()->saveFlattenedImageToFile(*image, awOS::Filename(galleryText(path)),
                                                                             "PNG", nullptr));
}

} // namespace

// Gives each test its own folder and controller, and a reader that notes every path the picture
// tries before passing it to the real one. The notes let a test check which files were tried and
// in what order, failed attempts included.
class TpGalleryImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TpGalleryImage::sSetReader([this](const awString::IString& path) {
            opened.push_back(path.asUTF8());
            return TpGalleryImage::sReadFile(path);
        });
    }
    // The reader is static and its lambda holds this fixture, so left in place it would write into
    // a destroyed object during a later test.
    void TearDown() override { TpGalleryImage::sSetReader(nullptr); }
    std::string thumb(const std::string& name, int w, int h)
    {
        // The TN prefix matters: above scale 1 the picture looks for the same name with @2x put
        // right after it.
        const std::string path = folder / ("TN" + name + ".png");
        galleryWritePng(path, w, h);
        return path;
    }
    void list(const std::vector<std::string>& paths)
    {
        controller.resetImageURLs();
        for (const std::string& path : paths)
            controller.addImageURL(galleryText(path), {galleryText(path + ".doc"), galleryText("doc")});
    }

    awTest::TempFolder folder{"vqGallery"};
    GalleryListing controller;
    std::vector<std::string> opened;
};

// The box is 128 by 128 points; the first starts at 24 and the next 152 further on. The longer
// side is brought to 128 and the other centred: 256x64 is halved to 128x32 and gets y = 24 + (128
// - 32) / 2 = 72; 64x32 is doubled to 128x64 and gets y = 24 + 32 = 56.
TEST_F(TpGalleryImageTest, ThumbnailsAreFittedIntoTheirBoxAndLaidOut)
{
    struct Case {
        int w, h;
        int fw, fh;
        int x, y;
    } cases[] = {
        {256, 64, 128, 32, 24, 72},         // shrunk
        {64, 32, 128, 64, 24 + 152, 56},    // enlarged
        {128, 100, 128, 100, 24 + 304, 38}, // one side exactly 128: kept
    };
    std::vector<std::string> paths;
    for (const Case& c : cases)
        paths.push_back(thumb(std::to_string(c.w) + "x" + std::to_string(c.h), c.w, c.h));
    // Put second, so a place kept for the unreadable file would move the 64x32 picture from x =
    // 176 to 328 and make the count 4.
    paths.insert(paths.begin() + 1, folder / "TNmissing.png"); // leaves no gap
    list(paths);
    TpGalleryImage picture(&controller, 1.0f);
    picture.updateThumbnailInforList();
    ASSERT_EQ(picture.thumbnailCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ThumbnailInfo* info = picture.getThumbnailInfoAt(i);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->image->getWidth(), cases[i].fw);
        EXPECT_EQ(info->image->getHeight(), cases[i].fh);
        EXPECT_EQ(info->tile.x, cases[i].x);
        EXPECT_EQ(info->tile.y, cases[i].y);
        EXPECT_EQ(info->tile.nx, cases[i].fw);
    }
    EXPECT_EQ(picture.getThumbnailInfoAt(3), nullptr);
    EXPECT_EQ(picture.imageWidth(), 800);
    // One row needs 24 + 152 = 176, yet the picture is 408 high: it does not shrink below the
    // visible height.
    EXPECT_EQ(picture.imageHeight(), 408);
}

// Here the rows outgrow the visible part. Index 15 is in the fourth row, at y = 3 * 152 + 24 =
// 480; its 128 points and a last margin of 24 end at 632.
TEST_F(TpGalleryImageTest, SixteenThumbnailsMakeFourRows)
{
    const std::string one = thumb("one", 128, 128);
    list(std::vector<std::string>(16, one));
    TpGalleryImage picture(&controller, 1.0f);
    picture.updateThumbnailInforList();
    EXPECT_EQ(picture.imageHeight(), 632);
    EXPECT_EQ(picture.getThumbnailInfoAt(15)->tile.y, 3 * 152 + 24);
    TpGalleryImage twice(&controller, 2.0f);
    EXPECT_EQ(twice.imageVisibleHeight(), 816);
}

// tif_cat has no @2x file, so its sharp name is tried, fails, and the listed file is read. tif_dog
// has one, so its listed file is not opened at scale 2: three attempts for two thumbnails.
TEST_F(TpGalleryImageTest, TheDoubleResolutionFileIsTriedFirstOnlyAboveScaleOne)
{
    const std::string normal = thumb("tif_cat", 64, 64);
    const std::string sharp = thumb("tif_dog", 64, 64);
    galleryWritePng(folder / "TN@2xtif_dog.png", 256, 256);
    list({normal, sharp});

    TpGalleryImage picture(&controller, 2.0f);
    picture.updateThumbnailInforList();
    EXPECT_EQ(opened, (std::vector<std::string>{folder / "TN@2xtif_cat.png", normal, folder / "TN@2xtif_dog.png"}));
    ASSERT_EQ(picture.thumbnailCount(), 2);
    EXPECT_EQ(picture.getThumbnailInfoAt(1)->image->getWidth(), 256);
    EXPECT_EQ(picture.getThumbnailInfoAt(1)->tile.nx, 128); // points
    EXPECT_EQ(std::string(picture.getThumbnailInfoAt(1)->url.asUTF8()), sharp);

    opened.clear();
    TpGalleryImage plain(&controller, 1.0f);
    plain.updateThumbnailInforList();
    EXPECT_EQ(opened, (std::vector<std::string>{normal, sharp}));
}

// Each step depends on the state the last one left, so the order of the lines matters. A press
// outranks a roll-over on the same button.
TEST_F(TpGalleryImageTest, PressAndRollOverFollowTheButtonsStates)
{
    const std::string one = thumb("a", 128, 128);
    list({one, one, one});
    TpGalleryImage picture(&controller, 1.0f);
    picture.updateThumbnailInforList();
    picture.InitToolOverlays();
    TpBrushIconOverlay* first = picture.getHotSpot(30, 30);
    TpBrushIconOverlay* second = picture.getHotSpot(24 + 152 + 5, 30);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(picture.getHotSpot(10, 10), nullptr); // the margin
    EXPECT_EQ(picture.getHotSpot(-1), nullptr);
    EXPECT_EQ(picture.getHotSpot(2)->GetId(), 2u);

    EXPECT_TRUE(picture.rollOverIcon(first));
    EXPECT_EQ(first->GetState(), TpBrushIconOverlay::eRollOver);
    EXPECT_FALSE(picture.rollOverIcon(first));
    EXPECT_TRUE(picture.pressIcon(first)); // the rolled-over one pressed: no longer rolled over
    EXPECT_EQ(first->GetState(), TpBrushIconOverlay::ePressed);
    EXPECT_EQ(picture.pressedIndex(), 0);
    EXPECT_FALSE(picture.rollOverIcon(nullptr));
    // True although the button stays pressed: the result does not promise that a state changed.
    EXPECT_TRUE(picture.rollOverIcon(first)); // onto the pressed one: nothing rolled over
    EXPECT_EQ(first->GetState(), TpBrushIconOverlay::ePressed);

    // Pressing the pressed button again lets it go; the result tells whether it is pressed
    // afterwards.
    EXPECT_FALSE(picture.pressIcon(first));
    EXPECT_EQ(picture.pressedIndex(), -1);
    EXPECT_TRUE(picture.pressIcon(second));
    EXPECT_EQ(first->GetState(), TpBrushIconOverlay::eNormal);
    EXPECT_EQ(picture.pressedIndex(), 1);
    EXPECT_FALSE(picture.pressIcon(nullptr));

    // The pressed URL finds its button again after a rebuild (the last of equal URLs).
    picture.setPressedURL(galleryText(one));
    // All three entries have the same URL, so index 2 shows that the last match wins. The buttons
    // are fetched by index from here on, not through first and second, which were taken before the
    // rebuild.
    picture.InitToolOverlays();
    EXPECT_EQ(picture.pressedIndex(), 2);
    EXPECT_TRUE(picture.disabledIcon(picture.getHotSpot(0), false));
    EXPECT_FALSE(picture.disabledIcon(picture.getHotSpot(0), false));
    EXPECT_EQ(picture.getHotSpot(0)->GetState(), TpBrushIconOverlay::eDisabled);
}

TEST_F(TpGalleryImageTest, AnUnchangedTileIsNotComposedAgain)
{
    const std::string one = thumb("a", 128, 128);
    list(std::vector<std::string>(16, one));
    TpGalleryImage picture(&controller, 1.0f);
    picture.updateThumbnailInforList();
    picture.InitToolOverlays();
    aw::Reference<ilSPMemoryImg> canvas(new ilSPMemoryImg(ilSize(800, 408, 1, 4), ilUChar, ilInterleaved));
    picture.SetImage(canvas.get());
    const ilTile visible(0, 0, 0, 800, 408, 1);
    aw::Reference<ilSPMemoryImg> first = picture.GenerateCompositedImg(visible);
    ASSERT_TRUE(first);
    // The count runs on over calls, so later checks compare with this value. The rows at y = 24,
    // 176 and 328 meet the 408 visible points; the fourth, at 480, does not.
    const int blended = picture.blendedCount();
    EXPECT_GE(blended, 10); // the rows that meet the visible part, not all 16
    EXPECT_LT(blended, 16);
    EXPECT_FALSE(picture.isDirty());
    aw::Reference<ilSPMemoryImg> again = picture.GenerateCompositedImg(visible);
    EXPECT_EQ(again.get(), first.get());
    EXPECT_EQ(picture.blendedCount(), blended);
    // A thumbnail's red reached the canvas inside the first cell (row 0 is the bottom).
    const auto* pixels = static_cast<const std::uint32_t*>(canvas->getDataPtr());
    // 60 points down from the top is row 408 - 1 - 60 = 347 counted from the bottom; column 60
    // lies in the first thumbnail, which spans 24 to 152.
    EXPECT_EQ(pixels[static_cast<std::size_t>(408 - 1 - 60) * 800 + 60], 0xFF0000FFu);
    // Scrolled: drawn again.
    picture.GenerateCompositedImg(ilTile(0, 152, 0, 800, 408, 1));
    EXPECT_GT(picture.blendedCount(), blended);
}

TEST(TpGalleryPictures, EveryBorderPieceTheFramesAskForAtBothScales)
{
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const std::vector<TpPicture> pictures = TpGalleryPictures::all(scale);
        ASSERT_EQ(pictures.size(), 25u);
        // Three sets of eight in a fixed order: two sides along, two sides down, four corners. The
        // index decides the expected size, so the order of sm_pieceNames is part of what is
        // checked.
        for (int i = 0; i < 24; ++i) {
            std::string name = TpGalleryIconGenerator::sm_pieceNames[i];
            if (scale == 2)
                name.insert(name.size() - 4, "@2x");
            EXPECT_EQ(pictures[static_cast<std::size_t>(i)].name, name);
            // Sides 128 points along and 12 across, corners 12 by 12.
            const bool across = i % 8 == 0 || i % 8 == 1, down = i % 8 == 2 || i % 8 == 3;
            EXPECT_EQ(pictures[static_cast<std::size_t>(i)].width, (across ? 128 : 12) * scale) << name;
            EXPECT_EQ(pictures[static_cast<std::size_t>(i)].height, (down ? 128 : 12) * scale) << name;
        }
        EXPECT_EQ(pictures[24].name, scale == 1 ? "gallery_background.png" : "gallery_background@2x.png");
    }
}

// A frame's pixel (row 0 at the bottom), packed premultiplied RGBA.
static std::uint32_t galleryFramePixel(ilSPMemoryImg& frame, int x, int y)
{
    // Takes rows of four-byte pixels with no padding between them; x and y are not checked against
    // the frame.
    return static_cast<const std::uint32_t*>(frame.getDataPtr())[static_cast<std::size_t>(y) * frame.getWidth() + x];
}

TEST(TpGalleryPictures, FramesJoinWithoutSeamsAndShowTheirState)
{
    TpLagoonPictureResources resources;
    TpGalleryIconGenerator* generator = TpGalleryIconGenerator::getInstance();
    // One generator serves both scales, so the second pass also shows that setScale takes effect
    // after frames were made: the border goes from 24 pixels to 12.
    for (int scale : {2, 1}) {
        SCOPED_TRACE(scale);
        generator->setScale(static_cast<float>(scale));
        const int b = generator->NormalBoundaryLength();
        EXPECT_EQ(b, 12 * scale);
        // Stretched sides both ways (100 x 60 points), and unstretched ones (128 x 128).
        for (const int side : {0, 1}) {
            const int w = (side ? 128 : 100) * scale, h = (side ? 128 : 60) * scale;
            aw::Reference<ilSPMemoryImg> thumbnail = TpLagoonPictureResources::sUniform(w, h, 0xFF0000FFu);
            std::uint32_t rims[3] = {};
            for (int state = 0; state < 3; ++state) {
                SCOPED_TRACE(state);
                aw::Reference<ilSPMemoryImg> frame =
                    state == 0   ? generator->getNormalImage(thumbnail.get())
                    : state == 1 ? generator->getRolledOverImage(thumbnail.get())
                                 : generator->getPressedImage(thumbnail.get());
                ASSERT_TRUE(frame);
                ASSERT_EQ(frame->getWidth(), w + 2 * b);
                ASSERT_EQ(frame->getHeight(), h + 2 * b);
                ilSPMemoryImg& f = *frame;
                // The thumbnail inside, the rim all round it the same opaque colour (a piece
                // turned over or stretched with soft ends would break it), nothing at the outside.
                EXPECT_EQ(galleryFramePixel(f, b + w / 2, b + h / 2), 0xFF0000FFu);
                // One pixel just outside the thumbnail's corner stands for the whole rim; the
                // loops compare the pixels along all four sides with it, and the rim's own corners
                // are left out.
                const std::uint32_t rim = galleryFramePixel(f, b, b - 1);
                EXPECT_GE(rim >> 24, 0xE0u);
                int seams = 0;
                for (int x = b; x < b + w; ++x)
                    seams += (galleryFramePixel(f, x, b - 1) != rim) + (galleryFramePixel(f, x, b + h) != rim);
                for (int y = b; y < b + h; ++y)
                    seams += (galleryFramePixel(f, b - 1, y) != rim) + (galleryFramePixel(f, b + w, y) != rim);
                EXPECT_EQ(seams, 0);
                EXPECT_EQ(galleryFramePixel(f, 0, 0) >> 24, 0u);
                EXPECT_EQ(galleryFramePixel(f, b + w / 2, 0) >> 24, 0u);
                EXPECT_EQ(galleryFramePixel(f, 0, b + h / 2) >> 24, 0u);
                rims[state] = rim;
            }
            EXPECT_NE(rims[0], rims[1]);
            EXPECT_NE(rims[1], rims[2]);
            EXPECT_NE(rims[0], rims[2]);
        }
    }
}
