// The heads-up display over the memory viewer: the free transform's zoom-and-angle message, the
// image kept for similar texts and replaced for much shorter ones, and its place above or below.

#include "TpHUD.h"
#include "CanvasTestSupport.h"
#include "FakeLinks.h"
#include "RecordingDrawImage.h"
#include "TpLSVBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Keeps the texts shown and hidden.
class RecordingHUD final : public TpHUD {
public:
    void show(const awString::IString& text) override { log.push_back(std::string("show ") + text.asUTF8()); }
    void hide() override { log.push_back("hide"); }
    std::vector<std::string> log;
};
} // namespace

class TpHUDTest : public CanvasFixture {
protected:
    void SetUp() override
    {
        makeCanvas(800, 600);
        TpPanelLink::sInstall(&panels);
    }
    void TearDown() override
    {
        TpHUD::theOne().hide();
        TpPanelLink::sInstall(nullptr);
        CanvasFixture::TearDown();
    }
    TpLSVBase* viewer() { return controller->getLayerStackViewer(); }
    // Where the message lies on the viewer; false when it is not there.
    bool placed(int& x, int& y)
    {
        TpDrawImage* image = TpHUD::theOne().image();
        ilTile bounds;
        float opacity = 0.0f;
        int z = 0;
        return image && viewer()->getManipOverlayInformation(image, x, y, bounds, opacity, z);
    }

    RecordingDrawImage::Installed recording;
    FakePanelLink panels;
};

TEST_F(TpHUDTest, AFreeTransformShowsZoomAndAngleUntilItEnds)
{
    RecordingHUD hud;
    TpHUD::sInstall(&hud);
    controller->onFreeTransformStart();
    controller->onFreeTransform(1.5f, -10.0f, -20.0f, 30.0f, 400.0f, 300.0f);
    controller->onFreeTransformEnd(true);
    TpHUD::sInstall(nullptr);
    EXPECT_EQ(hud.log, (std::vector<std::string>{"show Zoom: 100%  Angle: 0\u00B0", "show Zoom: 150%  Angle: 30\u00B0",
                                                 "hide"}));

    // The built-in one puts a box on the viewer and takes it off again.
    const int before = viewer()->manipOverlayCount();
    controller->onFreeTransformStart();
    controller->onFreeTransform(1.5f, -10.0f, -20.0f, 30.0f, 400.0f, 300.0f);
    EXPECT_EQ(viewer()->manipOverlayCount(), before + 1);
    ASSERT_NE(TpHUD::theOne().image(), nullptr);
    controller->onFreeTransformEnd(true);
    EXPECT_EQ(viewer()->manipOverlayCount(), before);
    EXPECT_EQ(TpHUD::theOne().image(), nullptr);
}

TEST_F(TpHUDTest, SimilarTextsKeepTheImageMuchShorterOnesReplaceIt)
{
    // Cells of 9 by 18 px at 18 px: "Zoom: 150%  Angle: 30°" (22 cells) needs 206 by 26.
    TpHUD& hud = TpHUD::theOne();
    hud.show(awString::IString(L"Zoom: 150%  Angle: 30\u00B0"));
    TpDrawImage* first = hud.image();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getWidth(), 206);
    EXPECT_EQ(first->getHeight(), 26);
    hud.show(awString::IString(L"Zoom: 15%  Angle: 3\u00B0"));
    EXPECT_EQ(hud.image(), first) << "within 1.5 times: kept";
    EXPECT_EQ(viewer()->manipOverlayCount(), 1);
    hud.show(awString::IString(L"Size: 4"));
    EXPECT_NE(hud.image(), first) << "far more than 1.5 times: replaced";
    EXPECT_EQ(hud.image()->getWidth(), 71);
    EXPECT_EQ(viewer()->manipOverlayCount(), 1);
    hud.show(awString::IString(L"Zoom: 1500%  Angle: 300\u00B0"));
    EXPECT_EQ(hud.image()->getWidth(), 224) << "a longer text never fits a smaller image";
}

TEST_F(TpHUDTest, ItSitsNearTheTopUnlessTheToolPaneIsUpThere)
{
    TpHUD& hud = TpHUD::theOne();
    const awString::IString text(L"Size: 40");
    int x = 0, y = 0;
    hud.show(text);
    ASSERT_TRUE(placed(x, y));
    const int w = hud.image()->getWidth(), h = hud.image()->getHeight();
    EXPECT_EQ(x, 399 - w / 2);
    EXPECT_EQ(y, 579 - h) << "its top about 20 px below the view's top";
    panels.toolPaneInUpperHalf = true;
    hud.show(text);
    ASSERT_TRUE(placed(x, y));
    EXPECT_EQ(y, 19) << "its bottom about 20 px above the view's bottom";
}
