// The marker colour library window beside a drawing window, tried as a new user would, on a real
// X display (gl): it opens by the canvas, a click on a swatch makes the next stroke that colour
// and shows the colour and its complementaries, the wheel moves through the colour groups. A
// picture of the window is written for a look (VQ_SCREENSHOT_DIR, else the temporary folder).

#include "ToolWindowFixture.h"

#include "MarkerColorsTestSupport.h"

#include "TpFerloLibraryImage.h"
#include "TpMarkerPictures.h"
#include "TpQtFerloLibraryController.h"
#include "TpQtFerloLibraryDialog.h"

#include "FakeToolLink.h"
#include "TpBrush.h"
#include "TpBrushIconOverlay.h"
#include "TpBrushLink.h"
#include "TpBrushSet.h"
#include "TpFerloPanelPart.h"
#include "TpModelessDialogManager.h"
#include "TpPanelLinkRouter.h"
#include "TpQtDrawImage.h"

#include "PaintManager.h"
#include "PntUndoOper.h"
#include "awBrushPreset.h"
#include "awFolderResourceManager.h"
#include "awPlaybackManager.h"
#include "awUserPreference.h"

#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using namespace sketchwindowtest;

// Lets a real brush stroke prove that a colour picked in the library window reaches the canvas.
// The fixture's hooks swap program-wide state (the resource manager, the preset store, the window
// maker and the panel links) for test versions before the window shows, and put it back before the
// window goes. The test then sends wheel, click and stroke events and reads the layer's pixels
// back to compare them with the preset's colour. Since that state is shared, whatever afterCreate
// installs needs its counterpart in beforeWindowGoes.
class TpQtFerloLibraryWindowTest : public DocumentToolWindowFixture {
protected:
    void registerTools() override { TpBrush::sRegister(); }
    void afterCreate() override
    {
        DocumentToolWindowFixture::afterCreate();
        markercolors::clearCustomRegistry();
        // The controller goes before the preset store, here and at the end, so no library window
        // outlives the presets it shows. Both are made afresh on next use, by then from the
        // fixture's files.
        TpFerloLibraryController::sDestroy();
        TpFerloPresets::sDestroy();
        awTest::writeFile(folder / "FerloColors.xml", markercolors::kFixtureColors);
        awTest::writeFile(folder / "FerloColorGroups_Pro.xml", markercolors::kFixtureGroups);
        ASSERT_FALSE(TpMarkerPictures::writeAll(markercolors::utf8(folder.path())).failed());
        resources = std::make_unique<awFolderResourceManager>(markercolors::utf8(folder.path()));
        // The global holds a plain pointer to a manager this fixture owns, so the previous one is
        // kept to be put back.
        before = awResourceManager::_theOne;
        awResourceManager::_theOne = resources.get();
        TpQtDrawImage::sInstall();
        *awUserPreferenceInt::sCreate(markercolors::utf8("InitialFerloID"), -1) = -1;
        *awUserPreferenceBool::sCreate(markercolors::utf8("FerloStandardGroupCollapsed"), false) = false;
        *awUserPreferenceBool::sCreate(markercolors::utf8("FerloCustomGroupCollapsed"), false) = false;
        // With this pair stored the window opens by the canvas, as the position checks need; a
        // place kept from an earlier move would be used instead.
        TpModelessDialogManager::theOne().setFerloLibraryPosition(32767, 32767);
        TpFerloPanelPart::sRegister();
        TpPanelLinkRouter::sInstall();
        TpQtFerloLibraryController::sInstall();
    }
    void afterShow() override
    {
        TpBrush::SetEffectiveBrushPreset(awBrushPreset::pencil2B);
        tools->makeToolCurrent(eToolBrush);
    }
    void beforeWindowGoes() override
    {
        TpFerloLibraryController::sDestroy();
        TpFerloLibraryController::sInstallMaker(nullptr);
        TpFerloPanelPart::sUnregister();
        TpPanelLinkRouter::sUninstall();
        TpFerloPresets::sDestroy();
        markercolors::clearCustomRegistry();
        // Must happen while the fixture still lives: its manager is destroyed with it, and the
        // global would then dangle.
        awResourceManager::_theOne = before;
        DocumentToolWindowFixture::beforeWindowGoes();
    }

    // The cast holds only while the maker installed in afterCreate is the one in use.
    TpQtFerloLibraryController& library() { return *static_cast<TpQtFerloLibraryController*>(TpFerloLibraryController::instance()); }
    TpQtFerloLibraryImageView& view() { return *library().dialog()->imageView(); }
    // Turns a palette point, y up, into a view point, y down: in a view 500 high, (70, 300)
    // becomes (70, 200).
    QPoint at(int x, int y) { return QPoint(x, view().height() - y); }

    // The most opaque pixel of the current layer, unpremultiplied; alpha 0 when nothing is painted.
    PaintColor paintedColour()
    {
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        if (image == nullptr)
            return PaintColor{0, 0, 0, 0};
        const int w = image->getWidth(), h = image->getHeight();
        std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 4u);
        if (image->getTile3D(0, 0, 0, w, h, 1, bytes.data()) != ilStatusOK)
            return PaintColor{0, 0, 0, 0};
        std::size_t best = 0;
        // Steps a pixel at a time, four bytes each with alpha last. The strict comparison keeps
        // the first of equally opaque pixels.
        for (std::size_t i = 0; i < bytes.size(); i += 4)
            if (bytes[i + 3] > bytes[best + 3])
                best = i;
        const float a = bytes[best + 3] / 255.0f;
        // A fully transparent layer ends here, which also keeps the division below from dividing
        // by zero.
        if (a == 0.0f)
            return PaintColor{0, 0, 0, 0};
        // Colour bytes are stored multiplied by alpha: a red byte of 64 under an alpha byte of 128
        // comes out as 0.5.
        return PaintColor{bytes[best] / 255.0f / a, bytes[best + 1] / 255.0f / a, bytes[best + 2] / 255.0f / a, a};
    }
    void stroke(QPoint from, QPoint to)
    {
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        QTest::qWait(15);
        for (int i = 1; i <= 20; ++i) {
            // Multiplies before dividing, so rounding doesn't build up and step 20 lands exactly
            // on the end. From (200, 240) to (440, 250), step 10 is (320, 245).
            const QPoint p = from + (to - from) * i / 20;
            // A move names no changed button but reports the left one as held, which makes it a
            // drag.
            QMouseEvent move(QEvent::MouseMove, QPointF(p), canvas()->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(canvas(), &move);
            QTest::qWait(15);
        }
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
    }

    // Declared before the manager that reads it, so it is destroyed after it.
    awTest::TempFolder folder;
    std::unique_ptr<awFolderResourceManager> resources;
    awResourceManager* before = nullptr;
};

TEST_F(TpQtFerloLibraryWindowTest, ASwatchClickPaintsTheNextStrokeInItsColour)
{
    // The Window menu's item goes through the panel link.
    TpPanelLink::sInstalled()->show(TpPanelLink::eMarkerColorLibrary);
    TpQtFerloLibraryDialog* window = library().dialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(100); // the first draw and its follow-up
    const QRect canvasFrame = canvas()->window()->frameGeometry();
    const QPoint canvasTop = canvas()->window()->mapToGlobal(QPoint(0, 0));
    // QRect::right() is one less than the true edge, hence the + 1: a frame at 454 and 146 wide
    // has right() 599 and ends at 600.
    EXPECT_LE(std::abs(window->frameGeometry().right() + 1 - (canvasTop.x() + canvas()->width())), 40)
        << "beside the canvas's right edge";
    EXPECT_GE(window->frameGeometry().top(), canvasFrame.top());

    // A swatch of the second group under Illustration (the wheel moves there), then a stroke.
    QWheelEvent notch(QPointF(at(70, 300)), QPointF(view().mapToGlobal(at(70, 300))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view(), &notch);
    EXPECT_EQ(TpFerloPresets::theOne().getCurrentTabGroup()->getSelectIndex(), 1);
    TpFerloColorGroup* standard = view().ferloImage()->standardGroup();
    // Fetched after the wheel event, so that it belongs to the group now showing.
    TpBrushIconOverlay* swatch = standard->brushSet()->getBrushByIndex(0);
    ASSERT_NE(swatch, nullptr);
    const TpFerloPreset* preset = TpFerloPresets::theOne().GetPreset(swatch->GetId(), true);
    ASSERT_NE(preset, nullptr);
    ASSERT_EQ(std::string(preset->GetName().asUTF8()), "B1");
    QTest::mouseClick(&view(), Qt::LeftButton, {}, at(swatch->x() + 16, swatch->y() + 16));
    QCoreApplication::processEvents();
    ASSERT_NE(TpBrushLink::sInstalled(), nullptr);
    EXPECT_EQ(TpFerloPresets::theOne().selectedPreset(), preset);
    TpCurrentColorInfoView* info = view().ferloImage()->getCurrentColorInfoView();
    EXPECT_EQ(std::string(info->numberText().asUTF8()), "B1");
    ASSERT_NE(info->getComplemantaryColorBar(), nullptr) << "its complementary colours show";

    // The local dialog pointer hides the fixture's member of the same name, so this-> is needed to
    // reach the drawing window.
    QApplication::setActiveWindow(this->window.get());
    canvas()->setFocus();
    stroke(QPoint(200, 240), QPoint(440, 250));
    const PaintColor painted = paintedColour();
    // Also keeps the comparison meaningful: at very low alpha, dividing it out magnifies rounding
    // in the colour bytes.
    ASSERT_GT(painted.a, 0.2f) << "the stroke painted";
    const PaintColor wanted = preset->GetColor();
    // The tolerance is about 20 steps of a 0 to 255 channel.
    EXPECT_NEAR(painted.r, wanted.r, 0.08f);
    EXPECT_NEAR(painted.g, wanted.g, 0.08f);
    EXPECT_NEAR(painted.b, wanted.b, 0.08f);

    // A picture of the window to look at.
    const char* dir = std::getenv("VQ_SCREENSHOT_DIR");
    // A variable that is set but empty counts as unset.
    const QString path = QString::fromUtf8(dir && *dir ? dir : "/tmp") + QStringLiteral("/marker-library.png");
    EXPECT_TRUE(window->grab().save(path));
}
