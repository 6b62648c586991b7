// The marker colour library window on Qt's offscreen platform, driven by synthesised mouse and
// wheel events: clicks on empty space and on swatches, the wheel through the colour groups,
// drags into and out of the custom set, the close box, and where the window opens.

#include "MarkerColorsTestSupport.h"

#include "TpFerloLibraryImage.h"
#include "TpMarkerPictures.h"
#include "TpQtFerloLibraryController.h"
#include "TpQtFerloLibraryDialog.h"

#include "FakeToolLink.h"
#include "TpBrushIconOverlay.h"
#include "TpBrushSet.h"
#include "TpChangeColorAction.h"
#include "TpDisplayEditorsAction.h"
#include "TpFerloPanelPart.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpModelessDialogManager.h"
#include "TpPanelLinkRouter.h"
#include "TpQtDrawImage.h"

#include "awAction.h"
#include "awPlaybackManager.h"
#include "awUserPreference.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// A canvas whose window's top-left corner and width are given (screen points, y down).
class PlacedCanvas final : public TpMemoryZazevaDeroController {
public:
    int width() override { return canvasWidth; }
    void topLeftCornerScreenCoords(float& x, float& y) override
    {
        x = static_cast<float>(left);
        y = static_cast<float>(top);
    }
    int left = 100, top = 50, canvasWidth = 600;
};

class TpQtFerloLibraryTest : public MarkerColorsFixture {
protected:
    void SetUp() override
    {
        MarkerColorsFixture::SetUp();
        ASSERT_FALSE(TpMarkerPictures::writeAll(markercolors::utf8(resourceFolder())).failed());
        TpQtDrawImage::sInstall();
        *awUserPreferenceInt::sCreate(markercolors::utf8("InitialFerloID"), -1) = -1;
        *awUserPreferenceBool::sCreate(markercolors::utf8("FerloStandardGroupCollapsed"), false) = false;
        *awUserPreferenceBool::sCreate(markercolors::utf8("FerloCustomGroupCollapsed"), false) = false;
        TpModelessDialogManager::theOne().setFerloLibraryPosition(32767, 32767);
        canvas = std::make_unique<PlacedCanvas>();
        TpToolLink::sInstall(&tools);
        TpFerloPanelPart::sRegister();
        TpPanelLinkRouter::sInstall();
        TpQtFerloLibraryController::sInstall();
        awPlaybackManager::instance()->startRecording();
    }
    void TearDown() override
    {
        awPlaybackManager::instance()->startRecording();
        awPlaybackManager::instance()->stopRecording();
        TpFerloLibraryController::sDestroy();
        TpFerloLibraryController::sInstallMaker(nullptr);
        TpFerloPanelPart::sUnregister();
        TpPanelLinkRouter::sUninstall();
        TpToolLink::sInstall(nullptr);
        canvas.reset();
        TpDrawImage::sInstallFactory(nullptr);
        MarkerColorsFixture::TearDown();
    }

    TpQtFerloLibraryController& controller()
    {
        return *static_cast<TpQtFerloLibraryController*>(TpFerloLibraryController::instance());
    }
    TpQtFerloLibraryDialog& window() { return *controller().dialog(); }
    TpQtFerloLibraryImageView& view() { return *window().imageView(); }
    TpFerloLibraryImage& library() { return *view().ferloImage(); }
    // Shown, drawn once (the first draw builds the picture for the screen's scale) and recording
    // from here on.
    void open()
    {
        controller().show();
        QApplication::processEvents();
        view().repaint();
        awPlaybackManager::instance()->startRecording();
    }
    // A palette point (y up) as a point of the view.
    QPoint at(int x, int y) { return QPoint(x, view().height() - y); }
    QPoint swatchPoint(TpFerloColorGroup* group, int index)
    {
        TpBrushIconOverlay* swatch = group->brushSet()->getBrushByIndex(index);
        return swatch ? at(swatch->x() + 16, swatch->y() + 16) : QPoint();
    }
    void send(QEvent::Type type, QPoint p, Qt::MouseButtons buttons, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(type, QPointF(p), QPointF(view().mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view(), &event);
    }
    void press(QPoint p) { send(QEvent::MouseButtonPress, p, Qt::LeftButton); }
    void drag(QPoint p) { send(QEvent::MouseMove, p, Qt::LeftButton, Qt::NoButton); }
    void release(QPoint p) { send(QEvent::MouseButtonRelease, p, Qt::NoButton); }
    void click(QPoint p)
    {
        press(p);
        release(p);
    }
    void wheel(int angle)
    {
        const QPoint p = at(70, 300);
        QWheelEvent event(QPointF(p), QPointF(view().mapToGlobal(p)), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view(), &event);
    }
    std::vector<std::string> recorded()
    {
        std::vector<std::string> out;
        awActionList& actions = awPlaybackManager::instance()->getActions();
        for (int i = 0; i < actions.numItems(); ++i)
            out.push_back(std::string(actions.at(i)->stringName().asChar()));
        return out;
    }
    std::vector<std::uint32_t> customIds()
    {
        std::vector<std::uint32_t> out;
        if (TpFerloGroup* group = store().GetGroup(markercolors::utf8("Custom")))
            for (const TpFerloPreset* p : group->GetPresets())
                out.push_back(p->GetCommandID());
        return out;
    }

    FakeToolLink tools;
    std::unique_ptr<PlacedCanvas> canvas;
};

TEST_F(TpQtFerloLibraryTest, AClickOnEmptySpaceChangesNothing)
{
    open();
    const QImage before = view().shownImage();
    click(at(140, 5));                                  // the custom set's empty places
    click(at(2, library().visibleContentHeight() - 5)); // the brand strip
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(store().selectedPreset(), nullptr);
    EXPECT_EQ(view().shownImage(), before);
}

TEST_F(TpQtFerloLibraryTest, ASwatchClickPicksItsColourOnceAndShowsIt)
{
    open();
    TpFerloColorGroup* standard = library().standardGroup();
    TpBrushIconOverlay* swatch = standard->brushSet()->getBrushByIndex(1);
    ASSERT_NE(swatch, nullptr);
    const TpFerloPreset* preset = store().GetPreset(swatch->GetId(), true);
    ASSERT_NE(preset, nullptr);
    click(swatchPoint(standard, 1));
    ASSERT_EQ(recorded(), std::vector<std::string>{"ChangeColor"});
    auto* change = dynamic_cast<TpChangeColorAction*>(awPlaybackManager::instance()->getActions().at(0));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->color(), preset->GetColor());
    EXPECT_EQ(store().selectedPreset(), preset);
    TpBrushIconOverlay* shown = library().getHotSpot(static_cast<int>(preset->GetCommandID()));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetState(), TpBrushIconOverlay::ePressed);
    TpCurrentColorInfoView* info = library().getCurrentColorInfoView();
    EXPECT_EQ(markercolors::narrow(info->numberText()), "A2");
    EXPECT_EQ(markercolors::narrow(info->nameText()), "Alpha Two");
    // Hovering the swatch gives its tooltip: number over name.
    EXPECT_EQ(view().toolTipAt(swatchPoint(standard, 0)).toStdString(), "A1\nAlpha One");
}

TEST_F(TpQtFerloLibraryTest, TheWheelMovesOneColourGroupANotch)
{
    open();
    TpFerloGroup* tab = store().getCurrentTabGroup();
    ASSERT_EQ(tab->GetChildCount(), 2);
    ASSERT_EQ(tab->getSelectIndex(), 0);
    wheel(96); // 4
    EXPECT_EQ(tab->getSelectIndex(), 0);
    wheel(-120);
    EXPECT_EQ(tab->getSelectIndex(), 0) << "none before the first";
    wheel(120); // 5
    EXPECT_EQ(tab->getSelectIndex(), 1);
    TpBrushIconOverlay* first = library().standardGroup()->brushSet()->getBrushByIndex(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(markercolors::narrow(store().GetPreset(first->GetId(), true)->GetName()), "B1") << "the Cool group shows";
    wheel(120);
    EXPECT_EQ(tab->getSelectIndex(), 1) << "none past the last";
    wheel(-120);
    EXPECT_EQ(tab->getSelectIndex(), 0);
}

TEST_F(TpQtFerloLibraryTest, TheBarAndTheTabsChooseTheColourGroup)
{
    open();
    TpFerloColorGroup* standard = library().standardGroup();
    TpFerloGroup* tab = store().getCurrentTabGroup();
    const int barY = standard->y() - 36;
    // A click on the bar's second half picks the second group; a drag back along it the first.
    click(at(110, barY));
    EXPECT_EQ(tab->getSelectIndex(), 1);
    EXPECT_EQ(standard->getColorBar()->selectedSegment, 1);
    press(at(110, barY));
    drag(at(60, barY));
    drag(at(20, barY));
    release(at(20, barY));
    EXPECT_EQ(tab->getSelectIndex(), 0);
    EXPECT_TRUE(recorded().empty()) << "no colour is picked";
    EXPECT_FALSE(controller().colorBarPressed);
    // Past the bar's span a press does nothing.
    click(at(143, barY));
    EXPECT_EQ(tab->getSelectIndex(), 0);

    // The Design tab shows that tab's colours, 24 places.
    TpBrushIconOverlay* design = standard->designTab();
    ASSERT_NE(design, nullptr);
    click(at(110, standard->y() - 22));
    EXPECT_EQ(store().currentTab(), 2);
    EXPECT_EQ(library().standardGroup()->getCapacity(), 24);
    EXPECT_EQ(window().height(), library().visibleContentHeight());
}

// Everything in the window that answers a click names itself: each point over a control (a hot
// spot of the picture) shows a tooltip, with both colour sets open, under either tab, after a
// colour was chosen there; the chosen colour's large picture is named as its swatch is.
TEST_F(TpQtFerloLibraryTest, EveryControlCarriesATooltip)
{
    open();
    for (const char* tab : {"Illustration", "Design"}) {
        SCOPED_TRACE(tab);
        if (std::string(tab) == "Design")
            click(at(110, library().standardGroup()->y() - 22));
        const QPoint swatch = swatchPoint(library().standardGroup(), 0);
        click(swatch);
        view().repaint();
        const TpFerloPreset* chosen = store().selectedPreset();
        ASSERT_NE(chosen, nullptr);
        const QString name = view().toolTipAt(swatch);
        EXPECT_FALSE(name.isEmpty());
        int controls = 0, namedChosen = 0;
        std::vector<std::string> bare;
        for (int y = 0; y < view().height(); y += 2)
            for (int x = 0; x < view().width(); x += 2) {
                const int id = library().getHotSpotId(x, view().height() - y);
                if (id <= 0)
                    continue;
                ++controls;
                const QString tip = view().toolTipAt(QPoint(x, y));
                if (tip.isEmpty() && (bare.empty() || bare.back().rfind("id " + std::to_string(id) + " ", 0) != 0))
                    bare.push_back("id " + std::to_string(id) + " at " + std::to_string(x) + "," + std::to_string(y));
                if (id == static_cast<int>(chosen->GetCommandID())) {
                    ++namedChosen;
                    EXPECT_EQ(tip.toStdString(), name.toStdString()) << "at " << x << "," << y;
                }
            }
        EXPECT_GT(controls, 0);
        EXPECT_GT(namedChosen, 0);
        EXPECT_TRUE(bare.empty()) << ::testing::PrintToString(bare);
    }
}

// The title shows whole in the title bar: its text in the application's font, set bold as title
// bars often are, leaves room in the window's width for the window's icon and the minimise,
// maximise and close boxes (a title bar's height each, with margins) that a window manager may
// add whatever the window asks for.
TEST_F(TpQtFerloLibraryTest, TheTitleFitsTheWindowsWidth)
{
    open();
    const QString title = window().windowTitle();
    ASSERT_FALSE(title.isEmpty());
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int room = 4 * (metrics.height() + 6);
    EXPECT_LE(metrics.horizontalAdvance(title) + room, window().width())
        << title.toStdString() << " in a window " << window().width() << " wide";
}

// Each tab's label is whole: its ink lies inside its half of the tab strip, a row clear of the
// strip's top line, and shows in the window's picture as drawn, whichever part of the colour bar
// under it is chosen (the chosen part's frame once covered the labels' lower half). The strip's
// lower edge is 29 units below the group's top, its top line 11 above that edge; rows of a label
// count from its bottom, rows of the shown picture from its top.
TEST_F(TpQtFerloLibraryTest, EachTabLabelShowsWholeInsideItsTab)
{
    open();
    TpFerloColorGroup* standard = library().standardGroup();
    const int s = view().viewScale();
    const int stripBottom = standard->y() - 29, stripTop = stripBottom + 11;
    const int barY = standard->y() - 36;
    for (int segment : {0, 1}) {
        click(at(segment == 0 ? 20 : 110, barY));
        ASSERT_EQ(standard->getColorBar()->selectedSegment, segment);
        view().repaint();
        const QImage& shown = view().shownImage();
        const struct {
            const char* name;
            TpBrushIconOverlay* tab;
            int left;
            bool current;
        } tabs[] = {{"Illustration", standard->illustrationTab(), 0, true}, {"Design", standard->designTab(), 73, false}};
        for (const auto& c : tabs) {
            SCOPED_TRACE(std::string(c.name) + " over segment " + std::to_string(segment));
            ASSERT_NE(c.tab, nullptr);
            ilSPMemoryImg* label = c.tab->GetImage(TpBrushIconOverlay::eNormal);
            ASSERT_NE(label, nullptr);
            const int w = label->getWidth(), h = label->getHeight();
            const auto* pixels = static_cast<const std::uint32_t*>(label->getDataPtr());
            int x0 = w, x1 = -1, y0 = h, y1 = -1, hidden = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t alpha =
                        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] >> 24;
                    if (alpha <= 40u)
                        continue;
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                    // The grey label's solid ink shows grey, not under a dark frame.
                    const QPoint at(c.tab->x() * s + x, shown.height() - 1 - (c.tab->y() * s + y));
                    if (!c.current && alpha > 160u && shown.rect().contains(at) && qGray(shown.pixel(at)) < 110)
                        ++hidden;
                }
            ASSERT_GE(x1, 0) << "the label shows its name";
            EXPECT_GE(c.tab->x() * s + x0, c.left * s);
            EXPECT_LE(c.tab->x() * s + x1 + 1, (c.left + 73) * s);
            EXPECT_GE(c.tab->y() * s + y0, stripBottom * s) << "above the colour bar";
            EXPECT_LT(c.tab->y() * s + y1 + 1, stripTop * s) << "a row clear of the strip's top line";
            EXPECT_EQ(hidden, 0) << "pixels of the label covered";
        }
    }
}

TEST_F(TpQtFerloLibraryTest, DragsAddToAndRemoveFromTheCustomSet)
{
    open();
    TpFerloColorGroup* standard = library().standardGroup();
    TpBrushIconOverlay* swatch = standard->brushSet()->getBrushByIndex(0);
    ASSERT_NE(swatch, nullptr);
    const std::uint32_t a1 = swatch->GetId();
    // A standard swatch dropped on the custom set's empty space is appended.
    const QPoint from = swatchPoint(standard, 0);
    press(from);
    // The drag cursors show the swatch, the copy one over the copy badge, held at (16, 16).
    EXPECT_FALSE(view().dragCursor().pixmap().isNull());
    EXPECT_EQ(view().dragCursor().hotSpot(), QPoint(16, 16));
    EXPECT_FALSE(view().copyCursor().pixmap().isNull());
    drag(from + QPoint(5, 40));
    EXPECT_TRUE(view().isDragging());
    const QPoint empty = at(140, 20);
    drag(empty);
    release(empty);
    EXPECT_FALSE(view().isDragging());
    ASSERT_EQ(customIds().size(), 1u);
    const TpFerloPreset* copy = store().GetPreset(customIds()[0], true);
    EXPECT_EQ(markercolors::narrow(copy->GetBaseName()), "A1");
    TpFerloColorGroup* custom = library().customGroup();
    ASSERT_EQ(custom->getLastIndex(), 1) << "shown in the custom set";
    EXPECT_NE(a1, customIds()[0]);

    // It stays after a restart (the custom colours live in the registry the program saves).
    TpFerloLibraryController::sDestroy();
    TpFerloPresets::sDestroy();
    open();
    ASSERT_EQ(customIds().size(), 1u);
    custom = library().customGroup();
    ASSERT_EQ(custom->getLastIndex(), 1);

    // Dragged out of the window, it is gone.
    const QPoint own = swatchPoint(custom, 0);
    press(own);
    drag(own + QPoint(0, 30));
    release(QPoint(-60, view().height() + 60));
    EXPECT_TRUE(customIds().empty());
    EXPECT_EQ(custom->getLastIndex(), 0);
}

TEST_F(TpQtFerloLibraryTest, TheCloseBoxRecordsDisplayEditorsAndHides)
{
    open();
    ASSERT_TRUE(window().isVisible());
    window().close();
    QApplication::processEvents();
    ASSERT_EQ(recorded(), std::vector<std::string>{"DisplayEditors"});
    auto* action = dynamic_cast<TpDisplayEditorsAction*>(awPlaybackManager::instance()->getActions().at(0));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->whichEditor(), 5);
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(TpModelessDialogManager::theOne().getFerloLibraryVisible());
    EXPECT_TRUE(controller().dialog() != nullptr) << "hidden, never destroyed";
}

// Qt closes every window when the application quits, and a refused close makes the quit fail:
// the window lets the quit close it, records nothing and keeps its stored visibility.
TEST_F(TpQtFerloLibraryTest, TheApplicationsQuitClosesTheWindowAndKeepsItsVisibility)
{
    // Plays the application's part of a quit (closing the windows) and keeps the quit from the
    // test's application itself; installed before the window, it hears the event after the
    // window's quit watch.
    class QuitCloses final : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::Quit)
                return false;
            closed = window != nullptr && window->close();
            return true;
        }
        QWidget* window = nullptr;
        bool closed = false;
    } quitting;
    QCoreApplication::instance()->installEventFilter(&quitting);
    open();
    ASSERT_TRUE(window().isVisible());
    quitting.window = &window();
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    QCoreApplication::instance()->removeEventFilter(&quitting);
    EXPECT_TRUE(quitting.closed) << "the close is not refused";
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(recorded().empty());
    EXPECT_TRUE(TpModelessDialogManager::theOne().getFerloLibraryVisible());

    // Once the quit is over, a close goes through the controller again.
    QApplication::processEvents();
    window().show();
    window().close();
    QApplication::processEvents();
    EXPECT_EQ(recorded(), std::vector<std::string>{"DisplayEditors"});
}

TEST_F(TpQtFerloLibraryTest, WithoutAStoredPlaceItOpensByTheCanvasAndAMoveIsKept)
{
    open();
    const QRect frame = window().frameGeometry();
    EXPECT_EQ(frame.right() + 1, canvas->left + canvas->canvasWidth) << "its right edge on the canvas's";
    EXPECT_EQ(frame.top(), canvas->top + 16);
    EXPECT_EQ(window().width(), 146);
    EXPECT_EQ(window().height(), library().visibleContentHeight());

    window().move(220, 140);
    QApplication::processEvents();
    int x = 0, y = 0;
    TpModelessDialogManager::theOne().getFerloLibraryPosition(x, y);
    EXPECT_EQ(x, 220);
    EXPECT_EQ(y, 140);
    // A new start reopens there.
    TpFerloLibraryController::sDestroy();
    open();
    EXPECT_EQ(window().frameGeometry().topLeft(), QPoint(220, 140));
}

TEST_F(TpQtFerloLibraryTest, LeftHandedItOpensAThirdOfItsWidthRightOfTheCanvasAndAPlaceOffScreenIsIgnored)
{
    bool& leftHanded = *awTypedUserPreference<bool>::sGet(L"Left Handed");
    const bool was = leftHanded;
    leftHanded = true;
    TpModelessDialogManager::theOne().setFerloLibraryPosition(-5000, 40);
    open();
    const QRect frame = window().frameGeometry();
    EXPECT_EQ(frame.left(), canvas->left + frame.width() / 3);
    EXPECT_EQ(frame.top(), canvas->top + 16);
    leftHanded = was;
}

TEST_F(TpQtFerloLibraryTest, TheArrowCollapsesTheCustomSetAndTheWindowFollows)
{
    open();
    const int height = window().height();
    TpBrushIconOverlay* arrow = library().customGroup()->getCurrentArrowIcon();
    ASSERT_NE(arrow, nullptr);
    click(at(arrow->x() + 7, arrow->y() + 5));
    EXPECT_FALSE(library().customGroup()->isVisibile());
    EXPECT_TRUE(*awUserPreferenceBool::sCreate(markercolors::utf8("FerloCustomGroupCollapsed"), false));
    EXPECT_EQ(window().height(), height - (160 - 17));
}

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
