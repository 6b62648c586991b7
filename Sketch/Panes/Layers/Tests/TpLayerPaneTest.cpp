// The layer pane over a recording factory and the real paint engine: its items and height
// following the layer stack, the rows' items and pictures' names, presses on rows and their
// eyes, and the list's rows, scrolling and drop marks.

#include "TpLayerPane.h"
#include "TpLayerLayout.h"
#include "TpLayerPaneController.h"
#include "TpLayerPaneFooter.h"
#include "TpLayerPanelPart.h"
#include "TpLayerTransparencyAction.h"
#include "TpLayersEditorController.h"
#include "TpLayersEditorOperationAction.h"
#include "TpLayersLayout.h"
#include "TpPanItems.h"
#include "TpPaneTestSupport.h"

#include "ActionTestSupport.h"
#include "CommandTestSupport.h"
#include "LayerStack.h"
#include "LayerTextObj.h"
#include "TpMMControls.h"
#include "TpMarkingMenu.h"
#include "TpModelessDialogManager.h"
#include "TpPaneGenericItemRep.h"
#include "TpPaneMgr.h"
#include "TpPaneScrollBar.h"
#include "TpPaneUtil.h"
#include "TpPanelLinkRouter.h"
#include "TpRedoAction.h"
#include "TpUndoAction.h"
#include "awActionList.h"
#include "awMMIconItem.h"
#include "awMarkItem.h"
#include "awMarkMenu.h"
#include "awPlaybackManager.h"
#include "awPortableMarkMenu.h"
#include "awUICursor.h"
#include "awUIResizeBar.h"
#include "awUserPreference.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace layerpanetest {

using E = TpLayersEditorController;

// Fixture with a canvas of one layer, the real layer pane controller and a recording action list.
// The pane itself isn't opened by SetUp; a test grows the stack first and then calls showPane, so
// that the pane opens on the stack wanted.
class TpLayerPaneTest : public CommandFixture {
protected:
    // The order counts: the canvas must be current before the controller is built, and the router
    // needs its layer part and panel part set before it is installed as the panel link. Recording
    // starts last, so nothing done in the setup appears in recorded().
    void SetUp() override
    {
        CommandFixture::SetUp();
        slot = addCanvas(64, 48, 1);
        PaintCore.SetCurrentLayerStack(slot);
        host->setCurrentViewer(PaintCore.GetViewer(slot));
        world.main.setFrame(awUI::Rectangle(0, 0, 1680, 1050));
        // Puts the remembered place of the layers editor back to "never placed". The pane then
        // opens at its default place, which the test of the opening position works out from the
        // window's size.
        TpModelessDialogManager::theOne().setLayersEditorPosition(TpModelessDialogManager::kNeverPlaced,
                                                                  TpModelessDialogManager::kNeverPlaced);
        // Drops a controller another test may have left, so that instance() below builds a new one
        // with no pane and no menus.
        TpLayerPaneController::sDestroy();
        TpLayerPaneController::sRegisterActions();
        TpPanelLink::sInstall(nullptr);
        TpPanelLinkRouter& router = TpPanelLinkRouter::sRouter();
        router.setPart(TpPanelLinkRouter::eLayerPart, &TpLayerPanelPart::sPart());
        router.setPanelPart(TpPanelLink::eLayersEditor, &TpLayerPanelPart::sPart());
        TpPanelLinkRouter::sInstall();
        controller = TpLayerPaneController::instance();
        playback = awPlaybackManager::instance();
        playback->startRecording();
    }
    // Panes are closed while the controller is still there, then the controller goes, then the
    // router that pointed at the layer part. The base fixture's own panel link is put back before
    // its TearDown runs.
    void TearDown() override
    {
        playback->stopRecording();
        TpPaneMgr::instance()->closeAllPanes();
        TpLayerPaneController::sDestroy();
        TpPanelLinkRouter::sRouter().clear();
        TpPanelLinkRouter::sUninstall();
        TpPanelLink::sInstall(&links->panels);
        CommandFixture::TearDown();
    }

    int count() const { return PaintCore.GetLayerCount(slot); }
    int current() const { return PaintCore.GetCurrentLayer(slot); }
    // Grows the stack through the Add Layer command, so each layer goes through the controller and
    // is recorded, and the newest ends up on top and current. It can't shrink: with more than n
    // layers already there, the assertion fails. The loop relies on each command adding a layer.
    void growTo(int n)
    {
        while (count() < n)
            controller->handleMenuSelection(E::eAddLayer);
        ASSERT_EQ(count(), n);
    }
    // Shows the pane as the tool pane's Layers button does and brings it up to date.
    void showPane()
    {
        // Goes through the installed link and so through the router, not straight to the
        // controller. The cast fails if another kind of pane holds the slot. A failed assertion
        // here ends only this helper, and the test would go on with a null pane.
        TpPanelLink::sInstalled()->show(TpPanelLink::eLayersEditor);
        pane = dynamic_cast<TpLayerPane*>(TpPaneMgr::instance()->slotPane(TpLayerPane::kSlot));
        ASSERT_NE(pane, nullptr);
        world.keepImpl(*pane);
        ASSERT_TRUE(pane->isRealized());
        controller->updateLayerPane(true);
    }
    // Valid only after showPane, as are row() and paneHeight(): they reach through the pane
    // pointer without a check.
    TpLayersLayout* list() const { return pane->list(); }
    TpLayerLayout* row(int layer) const { return list()->getLayer(layer); }
    double paneHeight() const { return pane->rootLayout()->getFrame().height(); }
    // Names of the recorded actions, oldest first. Tests read back() for the action just made, or
    // compare sizes before and after to show that nothing, or exactly one action, was recorded.
    std::vector<std::string> recorded()
    {
        std::vector<std::string> names;
        awActionList& actions = playback->getActions();
        for (int i = 0; i < actions.numItems(); ++i)
            names.emplace_back(actions.at(i)->stringName().asChar());
        return names;
    }
    // Centre of an item in the pane's coordinates, where y grows upward. EXPECT is used because a
    // gtest ASSERT can't stand in a function that returns a value; if the region isn't found, the
    // point comes from the rectangle as it was constructed.
    awLinear::Point2 middleOf(awUI::WindowLayoutItem* item)
    {
        awUI::Rectangle r;
        EXPECT_TRUE(TpPaneUtil::itemRegion(pane, item, r));
        return awLinear::Point2(r.x() + r.width() / 2, r.y() + r.height() / 2);
    }
    // A full click as the pane sees it: the move comes first so that the item under the pointer is
    // the hovered one before the press arrives. The same point is given as pane and screen
    // position, which will do for items that look only at the pane position.
    void clickAt(awLinear::Point2 p)
    {
        awUI::MouseEvent over = move(p, p);
        pane->onMouseEvent(over);
        awUI::MouseEvent down = press(p, p);
        pane->onMouseEvent(down);
        awUI::MouseEvent up = release(p, p);
        pane->onMouseEvent(up);
    }
    static int marginTop(awUI::WindowLayoutItem* item)
    {
        int l = 0, t = 0, r = 0, b = 0;
        item->getMargin(l, t, r, b);
        return t;
    }
    static int marginBottom(awUI::WindowLayoutItem* item)
    {
        int l = 0, t = 0, r = 0, b = 0;
        item->getMargin(l, t, r, b);
        return b;
    }
    // A text layer of one run added at the top of the stack, current.
    void addTextLayer()
    {
        // One text with one style, matching the counts of one passed to the object. The reference
        // keeps the object alive at least until the layer has been added.
        const char* texts[] = {"words"};
        TxtStyle style;
        aw::Reference<LayerTextObj> object(new LayerTextObj(texts, &style, 1, 1, 1, 0, LayerTextObj::Point(0, 0)));
        ASSERT_NE(PaintCore.AddTextLayer(object.get(), 0, 0, slot), nullptr);
    }

    // Records the names of the pictures loaded and lets a test choose a picture's size, which the
    // tests of row pictures and number cards use.
    TpRecordingResources resources;
    PaneWorld world;
    actiontest::ScopedActionSeams seams;
    // Not owned: it points at the singleton, which TearDown destroys. A test that destroys the
    // controller itself must not use this pointer afterwards.
    TpLayerPaneController* controller = nullptr;
    awPlaybackManager* playback = nullptr;
    // Null until showPane has run; tests that go through several stack sizes use that to decide
    // between opening the pane and just updating it.
    TpLayerPane* pane = nullptr;
    int slot = -1;
};

// --- The pane

TEST_F(TpLayerPaneTest, HeightFollowsTheRowsUpToSixThenScrolls)
{
    struct Case {
        int layers;
        double height;
        bool scrolled;
    };
    // A row takes 67 points, 66 of picture and 1 of gap, with no gap after the last, and the rest
    // of the pane takes 99. Three rows give 99 + 3 * 67 - 1 = 299 and six give 500. Eight would
    // give 634, but the height stays at 500 and the list scrolls.
    const Case cases[] = {{1, 165, false}, {3, 299, false}, {6, 500, false}, {8, 500, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        growTo(c.layers);
        // The pane is opened only for the first case. The later ones grow the stack under an open
        // pane, so its height has to follow on an update and not only on opening.
        if (pane == nullptr)
            showPane();
        else
            controller->updateLayerPane(true);
        EXPECT_EQ(pane->calculateNoScrollHeight(), 99);
        EXPECT_EQ(pane->rootLayout()->getFrame().width(), 169);
        EXPECT_EQ(paneHeight(), c.height);
        // The list may grow with its rows only while all of them fit, so with eight layers it must
        // answer false.
        EXPECT_EQ(list()->canAutoGrow(), !c.scrolled);
        EXPECT_EQ(list()->getVisibleRect().height(), c.height - 99);
    }
    // Scrolled to the top six rows: the top layer's row shows.
    awUI::Rectangle visible = list()->getVisibleRect();
    // List coordinates start at the bottom of layer 1's row and grow upward, so the top row is in
    // view when the window's upper edge equals the full height. The scroll value runs the other
    // way, with 0 at the top.
    EXPECT_EQ(visible.y() + visible.height(), list()->getFullHeight());
    EXPECT_EQ(pane->scrollValue(), 0);
}

TEST_F(TpLayerPaneTest, OpensTenPointsInsideTheWindowsRightEdgeCentredOnIt)
{
    growTo(3);
    showPane();
    const awUI::Rectangle frame = pane->getFrame();
    // From the window of 1680 by 1050 and a pane of 169 by 299: x is 1680 - 169 - 10 = 1501, and y
    // is (1050 - 299) / 2 = 375.5, kept as a fraction and not rounded.
    EXPECT_EQ(frame.x(), 1501);
    EXPECT_EQ(frame.y(), 375.5);
    EXPECT_EQ(frame.height(), 299);
}

TEST_F(TpLayerPaneTest, TheLayersButtonShowsAndHidesThePane)
{
    growTo(2);
    EXPECT_FALSE(TpPanelLink::sInstalled()->isVisible(TpPanelLink::eLayersEditor));
    showPane();
    EXPECT_TRUE(TpPanelLink::sInstalled()->isVisible(TpPanelLink::eLayersEditor));
    // The controller and the pane manager must name the same pane, since other code may reach it
    // through either of them.
    EXPECT_EQ(controller->pane(), pane);
    EXPECT_EQ(TpPaneMgr::instance()->layerPane(), pane);
    TpPanelLink::sInstalled()->hide(TpPanelLink::eLayersEditor);
    EXPECT_FALSE(TpPanelLink::sInstalled()->isVisible(TpPanelLink::eLayersEditor));
}

TEST_F(TpLayerPaneTest, PaneOutlivingItsControllerClosesCleanly)
{
    showPane();
    EXPECT_EQ(pane->controller(), controller);
    // From here the fixture's controller pointer dangles, so the test uses only the pane and the
    // static calls. TearDown closes the panes and destroys the controller once more, so both calls
    // have to accept that nothing is left.
    TpLayerPaneController::sDestroy();
    EXPECT_EQ(pane->controller(), nullptr);
    // The pane's end builds no new controller.
    TpPaneMgr::instance()->closeAllPanes();
    // Asks with sInstanceIfAny because instance() would itself build a controller and hide what is
    // being tested.
    EXPECT_EQ(TpLayerPaneController::sInstanceIfAny(), nullptr);
}

TEST_F(TpLayerPaneTest, LayerPositionIsTheRowsLowerLeftOnTheScreen)
{
    growTo(3);
    showPane();
    int x = 0, y = 0;
    ASSERT_TRUE(pane->findLayerPosition(3, x, y));
    int x1 = 0, y1 = 0;
    ASSERT_TRUE(pane->findLayerPosition(1, x1, y1));
    EXPECT_EQ(x, x1);
    // The upper row has the greater y, by two row steps of 67 points: layers 3 and 1 are two rows
    // apart. The left edges are the same.
    EXPECT_EQ(y - y1, 2 * 67);
    // A layer number past the top of the stack has no position and is answered with false.
    EXPECT_FALSE(pane->findLayerPosition(4, x, y));
}

// --- Rows

TEST_F(TpLayerPaneTest, CurrentRowItemsAndMargins)
{
    // The layer added last is current, so row 2 is the row with the controls and row 1 is the
    // plain one.
    growTo(2);
    showPane();
    TpLayerLayout* top = row(2);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(list()->getActiveLayerIndex(), 2);
    EXPECT_EQ(top->name(), awString::CString("LayerPane.layerLayout2"));
    // The margins place the items inside a row 66 points high. The slider keeps one point free
    // above and below, which leaves it 64 points, the full height of the opacity fill.
    EXPECT_EQ(marginTop(top->colorLabel()), 12);
    EXPECT_EQ(marginTop(top->layersMarker()), 20);
    EXPECT_EQ(marginBottom(top->layersMarker()), 20);
    EXPECT_EQ(marginTop(top->opacitySlider()), 1);
    EXPECT_EQ(marginBottom(top->opacitySlider()), 1);
    EXPECT_EQ(marginTop(top->lock()), 6);
    EXPECT_EQ(top->getFrame().width(), 150);
    EXPECT_EQ(top->getFrame().height(), 66);
    EXPECT_TRUE(top->opacitySlider()->isVisible());
    EXPECT_TRUE(top->moveHandle()->isVisible());
    EXPECT_TRUE(top->lock()->isVisible());
    // The other row shows neither slider, handle nor lock.
    TpLayerLayout* bottom = row(1);
    EXPECT_FALSE(bottom->opacitySlider()->isVisible());
    EXPECT_FALSE(bottom->moveHandle()->isVisible());
    EXPECT_FALSE(bottom->lock()->isVisible());
    EXPECT_FALSE(bottom->layersMarker()->isVisible());
}

TEST_F(TpLayerPaneTest, OpacitySetsFillAndMarker)
{
    growTo(2);
    showPane();
    struct Case {
        float opacity;
        int fill;
        int marker;
    };
    // The fill's height is the opacity times 64: 0.5 gives 32. The marker travels 59 points, so
    // 0.5 gives 29.5, cut down to 29. At 0 both rest at the bottom.
    for (const Case& c : {Case{0.5f, 32, 29}, Case{1.0f, 64, 59}, Case{0.0f, 0, 0}}) {
        SCOPED_TRACE(c.opacity);
        PaintCore.SetLayerOpacity(c.opacity, 2, slot);
        // The opacity was set straight in the engine, past the controller, so the row has to be
        // told to read it again.
        row(2)->update(false);
        int w = 0, h = 0, x = 0, y = 0;
        ASSERT_TRUE(row(2)->opacityFill()->getSize(w, h));
        EXPECT_EQ(h, c.fill);
        ASSERT_TRUE(row(2)->opacityMarker()->getPos(x, y));
        EXPECT_EQ(y, c.marker);
    }
}

// Each of the three states alone is enough to turn the slider off. It stays visible in its
// disabled look but takes no hits, and its fill and marker disappear.
TEST_F(TpLayerPaneTest, LockedHiddenOrTransparencyLockedLayerHasNoSlider)
{
    growTo(2);
    showPane();
    enum Kind { eLocked,
                eHidden,
                eTransLocked };
    for (Kind kind : {eLocked, eHidden, eTransLocked}) {
        SCOPED_TRACE(kind);
        // All three states are written on every pass, so the one set on the pass before is cleared
        // and each is tested alone.
        PaintCore.SetLayerLocked(kind == eLocked, 2, slot);
        PaintCore.SetLayerActive(kind != eHidden, 2, slot, 0);
        PaintCore.SetChannelLock(kind == eTransLocked ? 1 : 0, 2, slot);
        row(2)->update(true);
        TpLayerLayout* r = row(2);
        EXPECT_TRUE(r->opacitySlider()->isVisible());
        EXPECT_TRUE(r->opacitySlider()->itemRep()->disabled());
        EXPECT_FALSE(r->opacitySlider()->isHitable());
        EXPECT_FALSE(r->opacityFill()->isVisible());
        EXPECT_FALSE(r->opacityMarker()->isVisible());
        // A locked layer hides the small transparency lock as well, while hiding the layer or
        // locking its transparency leaves it in view.
        EXPECT_EQ(r->lock()->isVisible(), kind != eLocked);
    }
    // With all three states cleared the slider must work again, which shows that the row goes back
    // and doesn't stay disabled.
    PaintCore.SetLayerLocked(false, 2, slot);
    PaintCore.SetLayerActive(true, 2, slot, 0);
    PaintCore.SetChannelLock(0, 2, slot);
    row(2)->update(true);
    EXPECT_FALSE(row(2)->opacitySlider()->itemRep()->disabled());
    EXPECT_TRUE(row(2)->opacitySlider()->isHitable());
    EXPECT_TRUE(row(2)->opacityFill()->isVisible());
}

// With a single layer there is no other place to drag it to. The slider shows all the same, as it
// doesn't depend on the number of layers.
TEST_F(TpLayerPaneTest, OneLayerHasNoMoveHandle)
{
    showPane();
    ASSERT_EQ(count(), 1);
    EXPECT_TRUE(row(1)->opacitySlider()->isVisible());
    EXPECT_FALSE(row(1)->moveHandle()->isVisible());
}

TEST_F(TpLayerPaneTest, ColourLabelPictures)
{
    growTo(2);
    showPane();
    struct Case {
        int label;
        const char* image;
    };
    for (const Case& c : {Case{7, "layer_mm_label_gray.png"}, Case{1, "layer_mm_label_red.png"},
                          Case{0, "layer_mm_label_nocolor.png"}}) {
        SCOPED_TRACE(c.label);
        // The label is set on layer 1, which isn't the current one, so the picture must follow in
        // plain rows too.
        PaintCore.SetLayerColorLabel(static_cast<LayerColorLabel>(c.label), 1, slot);
        row(1)->update(false);
        TpPaneGenericItemRep* rep = TpPaneGenericItemRep::asMe(row(1)->colorLabel()->itemRep());
        ASSERT_NE(rep, nullptr);
        // The item has a picture name for each of its four states. All must be the label's, or the
        // colour would change when the pointer passes over it.
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(std::string(rep->getImagesName()[s].asUTF8()), c.image);
    }
    // A label outside the table shows no colour.
    for (int label : {-1, 8, 9})
        EXPECT_EQ(std::string(TpLayerLayout::colorLabelImage(label).asUTF8()), "layer_mm_label_nocolor.png");
}

// --- Presses

TEST_F(TpLayerPaneTest, EyeClickHidesTheLayerAtOnce)
{
    growTo(2);
    showPane();
    // The row of a layer that isn't current, so the same click also shows whether a press on an
    // eye selects the row.
    TpLayerLayout* bottom = row(1);
    EXPECT_EQ(std::string(bottom->eye()->tip().asUTF8()), "Hide Layer");
    clickAt(middleOf(bottom->eye()));
    EXPECT_TRUE(controller->isHidden(1));
    EXPECT_FALSE(controller->isHidden(2));
    // The row is asked for again by its layer number instead of using the pointer taken before,
    // because the list may bind its row objects to other layers on an update.
    EXPECT_EQ(row(1)->eye()->state(), TpLayerDoubleStateLayoutItem::eOff);
    EXPECT_EQ(std::string(row(1)->eye()->tip().asUTF8()), "Show Layer");
    EXPECT_EQ(recorded().back(), "LayersEditorOperation");
    // The eye's press does not select the row.
    EXPECT_EQ(current(), 2);
    clickAt(middleOf(row(1)->eye()));
    EXPECT_FALSE(controller->isHidden(1));
    EXPECT_EQ(row(1)->eye()->state(), TpLayerDoubleStateLayoutItem::eOn);
}

TEST_F(TpLayerPaneTest, PressOnARowSelectsItsLayer)
{
    growTo(3);
    showPane();
    ASSERT_EQ(current(), 3);
    awUI::Rectangle r;
    // The region is in pane coordinates with y at the row's bottom, so a press at y + 3 falls near
    // the lower edge of the row.
    ASSERT_TRUE(TpPaneUtil::itemRegion(pane, row(1), r));
    // Left part (thumbnail) and the rightmost 45 points both select.
    clickAt(awLinear::Point2(r.x() + 40, r.y() + 3));
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(list()->getActiveLayerIndex(), 1);
    EXPECT_EQ(row(1)->status(), TpLayerLayout::eCurrent);
    EXPECT_EQ(row(3)->status(), TpLayerLayout::eNormal);
    EXPECT_FALSE(row(3)->opacitySlider()->isVisible());
    EXPECT_EQ(recorded().back(), "ChangeLayer");
    // Read again after the selection rather than reusing the earlier rectangle, since a refresh
    // has come between.
    ASSERT_TRUE(TpPaneUtil::itemRegion(pane, row(2), r));
    clickAt(awLinear::Point2(r.x() + r.width() - 10, r.y() + 3));
    EXPECT_EQ(current(), 2);
}

// --- The list

TEST_F(TpLayerPaneTest, ForcedRefreshAfterMoreThanTwoLayers)
{
    showPane();
    // Held back, the pane does not follow the stack.
    controller->setUpdatesBlocked(true, false);
    // One layer to three is two more than the list knows: it needs a sync but not a forced
    // refresh. The fourth layer makes the difference three, which is more than two and calls for
    // the forced one.
    growTo(3);
    EXPECT_TRUE(list()->needSyncLayout());
    EXPECT_FALSE(list()->needForceRefresh());
    growTo(4);
    EXPECT_TRUE(list()->needForceRefresh());
    controller->setUpdatesBlocked(false, true);
    // Lifting the block brings the pane up to date by itself; no update is asked for here, yet the
    // new top row is already showing.
    EXPECT_FALSE(list()->needSyncLayout());
    EXPECT_TRUE(row(4)->isVisible());
}

TEST_F(TpLayerPaneTest, ScrollingStopsAtTheEnds)
{
    growTo(8);
    showPane();
    const int full = list()->getFullHeight();
    // Eight rows of 67 less the last gap give 535 points. The window shows 401 of them, which
    // leaves 134 to scroll.
    EXPECT_EQ(full, 8 * 67 - 1);
    // At the top: up refused.
    awUI::Rectangle v = list()->getVisibleRect();
    EXPECT_FALSE(list()->scrollUp());
    EXPECT_TRUE(list()->scrollDown());
    // A step is the height of a row's picture, 66, and not the 67 from row to row.
    EXPECT_EQ(list()->getVisibleRect().y(), v.y() - 66);
    // 20 below the top: up moves 20 only.
    list()->setVisibleRect(awUI::Rectangle(0, full - 20 - v.height(), v.width(), v.height()));
    // The span is what lies hidden above the window: full - (full - 20 - height) - height = 20.
    // That is less than a step, so scrolling up stops at the edge and still answers true, because
    // something moved.
    EXPECT_EQ(list()->getVisibleRectTopSpan(), 20);
    EXPECT_TRUE(list()->scrollUp());
    EXPECT_EQ(list()->getVisibleRect().y() + list()->getVisibleRect().height(), full);
    // At the bottom: down refused.
    list()->setVisibleRect(awUI::Rectangle(0, 0, v.width(), v.height()));
    EXPECT_FALSE(list()->scrollDown());
    EXPECT_EQ(list()->getVisibleRect().y(), 0);
}

TEST_F(TpLayerPaneTest, ScrollBarValueMovesTheList)
{
    growTo(8);
    showPane();
    // The value is the share of the way down: 1 shows the bottom with the window at y 0, and 0
    // shows the top. The sender is null because the pane needs only the value.
    pane->onSliderScroll(nullptr, 1.0);
    EXPECT_EQ(list()->getVisibleRect().y(), 0);
    EXPECT_DOUBLE_EQ(pane->scrollValue(), 1.0);
    pane->onSliderScroll(nullptr, 0.0);
    EXPECT_EQ(list()->getVisibleRect().y() + list()->getVisibleRect().height(), list()->getFullHeight());
}

TEST_F(TpLayerPaneTest, DropMarks)
{
    growTo(6);
    // Changed before the pane is shown, so the list has to pick up the current layer as it opens.
    controller->changeDisplayedCurrentLayer(3);
    showPane();
    ASSERT_EQ(list()->getActiveLayerIndex(), 3);
    struct Case {
        int target;
        int above;
        int below;
    };
    // The dragged layer is 3. A target above it gets its mark on the upper side, as 5 does, and a
    // target below it on the lower side, as 1 does. Layer 3 itself gets none; -1 matches no row.
    for (const Case& c : {Case{5, 5, -1}, Case{1, -1, 1}, Case{3, -1, -1}}) {
        SCOPED_TRACE(c.target);
        list()->moveLayerTo(c.target);
        // Goes over all the rows and not just the target's, so a mark left behind by the case
        // before is caught as well.
        for (TpLayerLayout* r : list()->rows()) {
            EXPECT_EQ(r->movingAbove(), r->getLayerIndex() == c.above) << r->getLayerIndex();
            EXPECT_EQ(r->movingBelow(), r->getLayerIndex() == c.below) << r->getLayerIndex();
        }
    }
}

TEST_F(TpLayerPaneTest, TextLayerHasItsRowToSelectAndHide)
{
    growTo(2);
    addTextLayer();
    ASSERT_EQ(count(), 3);
    ASSERT_TRUE(controller->isLayerText(3));
    showPane();
    ASSERT_TRUE(row(3)->isVisible());
    EXPECT_EQ(list()->numShownRows(), 3);
    EXPECT_EQ(list()->getFullHeight(), 3 * 67 - 1);
    // A text layer counts like any other in the height: 99 + 3 * 67 - 1 = 299, the same as for
    // three plain layers.
    EXPECT_EQ(paneHeight(), 99 + 3 * 67 - 1);
    EXPECT_EQ(list()->getActiveLayerIndex(), 3) << "the text layer's row is the current one";

    // Another row selected, then the text layer's row again by a press on its right part.
    awUI::Rectangle r;
    ASSERT_TRUE(TpPaneUtil::itemRegion(pane, row(1), r));
    clickAt(awLinear::Point2(r.x() + r.width() - 10, r.y() + 3));
    ASSERT_EQ(current(), 1);
    ASSERT_TRUE(TpPaneUtil::itemRegion(pane, row(3), r));
    clickAt(awLinear::Point2(r.x() + r.width() - 10, r.y() + 3));
    EXPECT_EQ(current(), 3);
    EXPECT_EQ(row(3)->status(), TpLayerLayout::eCurrent);

    // Its eye hides it.
    clickAt(middleOf(row(3)->eye()));
    EXPECT_TRUE(controller->isHidden(3));
    EXPECT_EQ(row(3)->eye()->state(), TpLayerDoubleStateLayoutItem::eOff);
}

} // namespace layerpanetest

namespace layerpanetest {

// --- Drags

struct TpLayerPaneDragTest : TpLayerPaneTest {
    awUI::Rectangle regionOf(awUI::WindowLayoutItem* item)
    {
        awUI::Rectangle r;
        EXPECT_TRUE(TpPaneUtil::itemRegion(pane, item, r));
        return r;
    }
    // Hovers first and then calls the press handler directly, so that a test can see whether the
    // press was taken. It doesn't release; a test that starts a drag this way has to end it.
    bool pressAt(awLinear::Point2 p)
    {
        awUI::MouseEvent over = move(p, p);
        pane->onMouseEvent(over);
        awUI::MouseEvent down = press(p, p);
        return pane->handleMousePress(down);
    }
    // One move with the button held. The same point serves as pane and screen position, which
    // suits the slider and the move handle. The resize bar needs a true screen point, so its test
    // builds its own events.
    bool dragTo(awLinear::Point2 p)
    {
        awUI::MouseEvent e = drag(p, p);
        return pane->onMouseEvent(e);
    }
    bool releaseAt(awLinear::Point2 p)
    {
        awUI::MouseEvent e = release(p, p);
        return pane->onMouseEvent(e);
    }
    // The pane point at fraction f of the current row's slider height.
    awLinear::Point2 onSlider(double f)
    {
        // 0 is the slider's bottom and 1 its top, since y grows upward; values outside that range
        // give points beyond the slider. The current layer's row must be bound in the list, as
        // getActiveLayer is null when that row is scrolled off.
        const awUI::Rectangle r = regionOf(list()->getActiveLayer()->opacitySlider());
        return awLinear::Point2(r.x() + r.width() / 2, r.y() + r.height() * f);
    }
    float opacity(int layer) { return PaintCore.GetLayerOpacity(layer, slot); }
    // Runs the undo action directly, and not through a menu or key, and passes on whether it could
    // be carried out.
    bool undo()
    {
        TpUndoAction action;
        return action.performAction();
    }
};

TEST_F(TpLayerPaneDragTest, PressOnTheMarkerAtTheSlidersTopDragsTheSlider)
{
    growTo(2);
    showPane();
    // At full opacity the marker sits at the slider's top: a press there is a press on the slider.
    const awLinear::Point2 top = onSlider(0.97);
    // The marker lies over the slider here, but the hit must find the slider, or the press would
    // never start an opacity drag at full opacity.
    ASSERT_EQ(pane->hit(top), list()->getActiveLayer()->opacitySlider());
    ASSERT_TRUE(pressAt(top));
    EXPECT_TRUE(pane->isChangingOpacity());
    EXPECT_TRUE(dragTo(onSlider(0.4)));
    EXPECT_TRUE(releaseAt(onSlider(0.4)));
    EXPECT_NEAR(opacity(2), 0.4f, 0.01f);
    EXPECT_EQ(recorded().back(), "LayerTransparency");
}

TEST_F(TpLayerPaneDragTest, ResizeBarDraggedByTheMouseShortensThePaneWithItsTopKept)
{
    growTo(4);
    showPane();
    const double before = paneHeight();
    // The upper edge of the pane's frame. Kept so that the end of the test can tell whether the
    // pane shrank from below and not from above.
    const double top = pane->getFrame().y() + pane->getFrame().height();
    const awLinear::Point2 bar = middleOf(pane->resizeBar());
    const awLinear::Point2 screen(bar.x + pane->getFrame().x(), bar.y + pane->getFrame().y());
    awUI::MouseEvent over = move(bar, screen);
    pane->onMouseEvent(over);
    EXPECT_EQ(pane->hoveredItem(), pane->resizeBar());
    ASSERT_NE(pane->cursor(), nullptr);
    EXPECT_EQ(pane->cursor()->kind(), awUI::Cursor::eUpDownResize);
    awUI::MouseEvent down = press(bar, screen);
    pane->onMouseEvent(down);
    // Up by a row and a half; the recording toolkit's screen is the bar's top-left one (y down).
    const awLinear::Point2 up(screen.x, screen.y - 100);
    // Both points describe one movement of the hand: the pane's y grows upward and so gains 100,
    // while the screen's y grows downward and loses 100. A bar reading either one with the wrong
    // sign would lengthen the pane.
    awUI::MouseEvent dragged = drag(awLinear::Point2(bar.x, bar.y + 100), up);
    pane->onMouseEvent(dragged);
    awUI::MouseEvent up2 = release(awLinear::Point2(bar.x, bar.y + 100), up);
    pane->onMouseEvent(up2);
    // Four rows make the pane 366 points high, and it ends at 266. With 99 taken by the rest, the
    // list shows 167 of its 267 points and has to scroll.
    EXPECT_EQ(paneHeight(), before - 100);
    EXPECT_EQ(pane->getFrame().y() + pane->getFrame().height(), top);
    EXPECT_LT(list()->getVisibleRect().height(), list()->getFullHeight());
}

TEST_F(TpLayerPaneDragTest, PointerOffTheResizeBarGetsTheArrowBackAndLeavesTheBar)
{
    growTo(3);
    showPane();
    const awLinear::Point2 bar = middleOf(pane->resizeBar());
    awUI::MouseEvent over = move(bar, bar);
    pane->onMouseEvent(over);
    // Makes sure that the pointer was on the bar with the resize cursor, so the checks after the
    // move show a real change.
    ASSERT_EQ(pane->hoveredItem(), pane->resizeBar());
    ASSERT_EQ(pane->cursor()->kind(), awUI::Cursor::eUpDownResize);
    // On to a row: the arrow, and the bar no longer lit or taking the moves.
    const awLinear::Point2 onRow = middleOf(row(2));
    awUI::MouseEvent away = move(onRow, onRow);
    pane->onMouseEvent(away);
    EXPECT_NE(pane->hoveredItem(), pane->resizeBar());
    ASSERT_NE(pane->cursor(), nullptr);
    EXPECT_EQ(pane->cursor()->kind(), awUI::Cursor::eArrow);
    ASSERT_NE(pane->resizeBar()->itemRep(), nullptr);
    EXPECT_EQ(pane->resizeBar()->itemRep()->state(), awUI::WindowLayoutItemRep::eNormal);
    EXPECT_FALSE(pane->resizeBar()->dragging());
}

// The corner is worked out from plain numbers, so no window or canvas is needed. The expected x is
// one less than half the spare width: (800 - 140) / 2 - 1 = 329, and the same for 801 and 141.
// With a strip at the top y is 19 whatever the sizes; otherwise it is 600 - 26 - 21 = 553.
TEST(TpLayerOpacityCaptionTest, CaptionCentredBelowTheTopOrAboveTheBottomUnderATopStrip)
{
    struct Case {
        int width, height, capWidth, capHeight;
        bool stripAtTop;
        int x, y;
    };
    for (const Case& c : {Case{800, 600, 140, 26, false, 329, 553}, Case{800, 600, 140, 26, true, 329, 19},
                          Case{801, 600, 141, 26, false, 329, 553}, Case{1600, 1200, 280, 52, true, 659, 19}}) {
        int x = 0, y = 0;
        TpLayersEditorController::sOpacityCaptionCorner(c.width, c.height, c.capWidth, c.capHeight, c.stripAtTop, x, y);
        EXPECT_EQ(x, c.x) << c.width << " " << c.stripAtTop;
        EXPECT_EQ(y, c.y) << c.width << " " << c.stripAtTop;
    }
}

TEST_F(TpLayerPaneDragTest, AStopWhileIdleOnlyEndsTheDrag)
{
    growTo(2);
    showPane();
    // Without a canvas there is no caption to show; the drag runs all the same and the window
    // controller's stop (a new or opened drawing) ends it.
    ASSERT_TRUE(pressAt(onSlider(0.5)));
    EXPECT_TRUE(controller->editor().isChangingTransparency());
    EXPECT_EQ(controller->editor().opacityCaption(), nullptr);
    // The stop arrives through the panel link, as a new drawing would send it, with the button
    // still down and no release. A second stop finds no drag and must change nothing.
    TpPanelLink::sInstalled()->stopChangeTransparency();
    EXPECT_FALSE(controller->editor().isChangingTransparency());
    TpPanelLink::sInstalled()->stopChangeTransparency();
    EXPECT_FALSE(controller->editor().isChangingTransparency());
}

TEST_F(TpLayerPaneDragTest, SliderFollowsThePointerClampedToItsEnds)
{
    growTo(2);
    showPane();
    // The press alone already sets the opacity to the place pressed, before any move.
    ASSERT_TRUE(pressAt(onSlider(0)));
    EXPECT_TRUE(pane->isChangingOpacity());
    EXPECT_FLOAT_EQ(opacity(2), 0.0f);
    struct Case {
        double at;
        float opacity;
    };
    // Places beyond the ends are clamped: 1.7 gives 1 and -0.4 gives 0. The last case leaves the
    // layer at 0.25, which the check of the fill after the loop builds on: 64 * 0.25 = 16.
    for (const Case& c : {Case{1, 1}, Case{0.5, 0.5f}, Case{1.7, 1}, Case{-0.4, 0}, Case{0.25, 0.25f}}) {
        SCOPED_TRACE(c.at);
        awLinear::Point2 p = onSlider(c.at);
        p.x += 80; // Outside the slider too.
        EXPECT_TRUE(dragTo(p));
        EXPECT_FLOAT_EQ(opacity(2), c.opacity);
    }
    int w = 0, h = 0;
    ASSERT_TRUE(list()->getActiveLayer()->opacityFill()->getSize(w, h));
    EXPECT_EQ(h, 16);
    EXPECT_TRUE(releaseAt(onSlider(0.25)));
    EXPECT_FALSE(pane->isChangingOpacity());
}

// The opacity follows each move live, but only the release records. The one action must hold the
// value from before the press, so that a single undo steps over everything in between.
TEST_F(TpLayerPaneDragTest, ReleaseRecordsOneActionUndoneInOneStep)
{
    growTo(2);
    showPane();
    const std::size_t before = recorded().size();
    ASSERT_TRUE(pressAt(onSlider(0.9)));
    dragTo(onSlider(0.6));
    dragTo(onSlider(0.4));
    releaseAt(onSlider(0.4));
    std::vector<std::string> names = recorded();
    ASSERT_EQ(names.size(), before + 1);
    EXPECT_EQ(names.back(), "LayerTransparency");
    auto* action = dynamic_cast<TpLayerTransparencyAction*>(playback->getActions().at(names.size() - 1));
    ASSERT_NE(action, nullptr);
    EXPECT_FLOAT_EQ(action->transparency(), 0.4f);
    // The old value is 1, the opacity before the press, and not the 0.9 of the press or the 0.6
    // passed on the way.
    EXPECT_FLOAT_EQ(action->oldTransparency(), 1.0f);
    EXPECT_EQ(action->layerIndex(), 2);
    EXPECT_FLOAT_EQ(opacity(2), 0.4f);
    ASSERT_TRUE(undo());
    EXPECT_FLOAT_EQ(opacity(2), 1.0f);
}

// What counts is where the drag ends, not whether the opacity changed meanwhile. Back at the value
// it had before the press, there is nothing to undo and no action is added.
TEST_F(TpLayerPaneDragTest, ReleaseAtTheStartValueRecordsNothing)
{
    growTo(2);
    showPane();
    const std::size_t before = recorded().size();
    ASSERT_TRUE(pressAt(onSlider(0.5)));
    dragTo(onSlider(1));
    releaseAt(onSlider(1));
    EXPECT_EQ(recorded().size(), before);
    EXPECT_FLOAT_EQ(opacity(2), 1.0f);
}

TEST_F(TpLayerPaneDragTest, TransparencyLockedLayerRefusesTheDrag)
{
    growTo(2);
    showPane();
    const awLinear::Point2 p = onSlider(0.5);
    // Set in the engine after the point was measured, with no update of the row asked for by the
    // test. The press still has to be refused.
    PaintCore.SetChannelLock(1, 2, slot);
    EXPECT_FALSE(pressAt(p));
    EXPECT_FALSE(controller->editor().isChangingTransparency());
    // With no drag begun, the later move and release aren't taken either, and the opacity stays as
    // it was.
    EXPECT_FALSE(dragTo(onSlider(0.2)));
    EXPECT_FALSE(releaseAt(onSlider(0.2)));
    EXPECT_FLOAT_EQ(opacity(2), 1.0f);
}

TEST_F(TpLayerPaneDragTest, HandleDragPicksTheTargetByRowSteps)
{
    growTo(6);
    controller->changeDisplayedCurrentLayer(3);
    showPane();
    struct Case {
        double up;
        int target;
    };
    // The target changes a little past half a row step of 67: 34 up stays on layer 3, 35 gives
    // layer 4, and 100 is still 4. 136 is two steps and 2 points and gives 5, and the same holds
    // downward, where -35 gives 2.
    for (const Case& c : {Case{35, 4}, Case{34, 3}, Case{100, 4}, Case{136, 5}, Case{-35, 2}, Case{-1000, 1}, Case{1000, 6}}) {
        SCOPED_TRACE(c.up);
        const awUI::Rectangle row3 = regionOf(row(3));
        const awUI::Rectangle handle = regionOf(row(3)->moveHandle());
        ASSERT_TRUE(pressAt(awLinear::Point2(handle.x() + 5, handle.y() + 5)));
        EXPECT_TRUE(pane->isMovingLayer());
        const double centre = static_cast<int>(row3.y() + row3.height() * 0.5);
        // Inside the pane: clamp far moves to its edges.
        const double y = std::clamp(centre + c.up, 0.0, pane->getFrame().height());
        EXPECT_TRUE(dragTo(awLinear::Point2(handle.x(), y)));
        // The far moves were clamped to the pane's edge, so for those two only a valid layer
        // number is asked for and not a certain target.
        if (std::abs(c.up) < 200)
            EXPECT_EQ(pane->dropTarget(), c.target);
        else
            EXPECT_GE(pane->dropTarget(), 1);
        // Back where it was pressed: no move.
        dragTo(awLinear::Point2(handle.x(), centre));
        EXPECT_TRUE(releaseAt(awLinear::Point2(handle.x(), centre)));
        // A reorder is put off to a timer after the release. No timer firing therefore means that
        // no move was asked for, and the stack can't change later either.
        EXPECT_EQ(world.factory.fireTimers(), 0);
        EXPECT_EQ(count(), 6);
        EXPECT_EQ(current(), 3);
    }
}

TEST_F(TpLayerPaneDragTest, DropElsewhereReordersAfterTheReleaseInOneUndoStep)
{
    growTo(4);
    controller->changeDisplayedCurrentLayer(2);
    showPane();
    // The handle names the layer itself wherever it stands in the stack, so comparing handles
    // shows the move where layer numbers alone couldn't.
    void* moved = PaintCore.GetLayerHandle(2, slot);
    const awUI::Rectangle row2 = regionOf(row(2));
    const awUI::Rectangle handle = regionOf(row(2)->moveHandle());
    ASSERT_TRUE(pressAt(awLinear::Point2(handle.x() + 5, handle.y() + 5)));
    const double centre = static_cast<int>(row2.y() + row2.height() * 0.5);
    // 136 points up are two row steps and 2 points, so layer 2 is dropped at 4.
    dragTo(awLinear::Point2(handle.x(), centre + 136));
    ASSERT_EQ(pane->dropTarget(), 4);
    const std::size_t before = recorded().size();
    releaseAt(awLinear::Point2(handle.x(), centre + 136));
    // Nothing moves inside the release.
    EXPECT_EQ(PaintCore.GetLayerHandle(2, slot), moved);
    EXPECT_EQ(recorded().size(), before);
    // The single timer left by the release carries out the reorder. Only then does the layer
    // change its place, the action get recorded and the drop target go back to -1.
    EXPECT_EQ(world.factory.fireTimers(), 1);
    EXPECT_EQ(PaintCore.GetLayerHandle(4, slot), moved);
    ASSERT_EQ(recorded().size(), before + 1);
    EXPECT_EQ(recorded().back(), "ReorderLayers");
    EXPECT_EQ(pane->dropTarget(), -1);
    EXPECT_EQ(list()->getActiveLayerIndex(), 4);
    ASSERT_TRUE(undo());
    EXPECT_EQ(PaintCore.GetLayerHandle(2, slot), moved);
}

TEST_F(TpLayerPaneDragTest, HandleDragCarriesTheRowsPictureAsTheCursorUntilTheRelease)
{
    growTo(3);
    showPane();
    const awUI::Rectangle row3 = regionOf(row(3));
    const awUI::Rectangle handle = regionOf(row(3)->moveHandle());
    const awLinear::Point2 at(handle.x() + 4, handle.y() + 7);
    EXPECT_EQ(pane->dragCursor(), nullptr);
    ASSERT_TRUE(pressAt(at));
    awUI::Cursor* dragged = pane->dragCursor();
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(pane->cursor(), dragged);
    EXPECT_TRUE(dragged->isMemImage());
    EXPECT_EQ(dragged->getCursorName(), awString::IString(L"LayerPane.Preview"));
    // The hot spot is the press measured from the row's top-left corner downward.
    EXPECT_DOUBLE_EQ(dragged->getHotspot().x, at.x - row3.x());
    EXPECT_DOUBLE_EQ(dragged->getHotspot().y, row3.y() + row3.height() - at.y);
    ASSERT_NE(dragged->memImage(), nullptr);
    EXPECT_EQ(dragged->memImage()->width(), 150);
    EXPECT_EQ(dragged->memImage()->height(), 66);
    EXPECT_FLOAT_EQ(dragged->memImage()->scaleFactor(), pane->scaleFactor());
    // The pointer keeps the picture while the button is held, wherever it goes.
    dragTo(awLinear::Point2(at.x, at.y - 40));
    // 30 points below the pane: the pointer leaving the pane must not swap the picture for another
    // cursor.
    dragTo(awLinear::Point2(at.x, -30));
    EXPECT_EQ(pane->dragCursor(), dragged);
    EXPECT_EQ(pane->cursor(), dragged);
    releaseAt(awLinear::Point2(at.x, -30));
    EXPECT_EQ(pane->dragCursor(), nullptr);
    ASSERT_NE(pane->cursor(), nullptr);
    EXPECT_EQ(pane->cursor()->kind(), awUI::Cursor::eArrow);
    // The drag ended away from where it began, so a reorder may be waiting. Running the timers
    // settles it first, and the row to drag next is then asked for afresh.
    world.factory.fireTimers();
    // The next drag makes a new picture of the row then current.
    const awUI::Rectangle again = regionOf(list()->getActiveLayer()->moveHandle());
    ASSERT_TRUE(pressAt(awLinear::Point2(again.x() + 4, again.y() + 7)));
    EXPECT_NE(pane->dragCursor(), nullptr);
    releaseAt(awLinear::Point2(again.x() + 4, again.y() + 7));
    EXPECT_EQ(pane->dragCursor(), nullptr);
}

TEST_F(TpLayerPaneDragTest, AutoScrollAboveThePaneRaisesTheTargetUntilTheTop)
{
    growTo(8);
    controller->changeDisplayedCurrentLayer(1);
    showPane();
    pane->onSliderScroll(nullptr, 1.0);
    ASSERT_EQ(list()->getVisibleRect().y(), 0);
    // Taken after scrolling to the bottom, because layer 1's row is on the screen only there.
    const awUI::Rectangle handle = regionOf(row(1)->moveHandle());
    ASSERT_TRUE(pressAt(awLinear::Point2(handle.x() + 5, handle.y() + 5)));
    // Straight above the pane, before any move inside it: the ticks start from the layer's place.
    dragTo(awLinear::Point2(handle.x(), pane->getFrame().height() + 30));
    std::vector<int> targets;
    // The loop ends when a sweep fires no timer; the limit of six only keeps a scroll that never
    // stops from hanging the test. The 134 points to scroll go in steps of 66, 66 and 2, and the
    // fourth tick finds the top.
    for (int i = 0; i < 6 && world.factory.fireTimers() > 0; ++i)
        targets.push_back(pane->dropTarget());
    // Two full rows and the rest: three steps, then the top stops it.
    EXPECT_EQ(targets, (std::vector<int>{2, 3, 4, 4}));
    const awUI::Rectangle v = list()->getVisibleRect();
    EXPECT_EQ(v.y() + v.height(), list()->getFullHeight());
    // Released outside the pane, the drop still goes to the last target reached, and one timer
    // carries it out.
    releaseAt(awLinear::Point2(handle.x(), pane->getFrame().height() + 30));
    EXPECT_EQ(world.factory.fireTimers(), 1);
    EXPECT_EQ(recorded().back(), "ReorderLayers");
    EXPECT_EQ(count(), 8);
}

} // namespace layerpanetest

namespace layerpanetest {

// --- A long stack: the list binds rows for the window it shows, never for every layer

struct TpLayerPaneLongStackTest : TpLayerPaneDragTest {
    // Far more layers than the handful of rows the pane can show, so work done for every layer
    // would stand out at once in the counts compared below.
    static constexpr int kLayers = 3000;
    // From one row's bottom to the next: 66 points of picture and 1 of gap.
    static constexpr int kStep = 67;

    // Layers added straight to the engine, as a file open makes them.
    void addEngineLayers(int n)
    {
        // Here n is the total wanted and not the number to add. The layers go in above the current
        // one. Undo is suspended meanwhile and then put back to what it was, so the layers leave
        // no undo steps behind.
        LayerStack* stack = PaintCore.GetLayerStack(slot);
        ASSERT_NE(stack, nullptr);
        const bool suspended = PaintCore.SuspendUndo(true);
        while (count() < n)
            (void)stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
        (void)PaintCore.SuspendUndo(suspended);
    }
    // A visible row that is not the current one's.
    TpLayerLayout* otherRow()
    {
        // The list may hold a spare row that isn't showing, hence the check for visibility. Null
        // when the current layer's is the only row in view.
        for (TpLayerLayout* r : list()->rows())
            if (r->isVisible() && r->getLayerIndex() != current())
                return r;
        return nullptr;
    }
    // Every row on the screen shows its own layer at its own place, the rows cover the window,
    // and the work since the counts given was that of the rows shown.
    void expectRowsShowTheirLayers(long long composedBefore, long long boundBefore)
    {
        // Works out from the window alone which layers should show, then holds every visible row
        // against the engine. A row object keeps its old name, picture and states until it is
        // bound again, so one missed binding shows up as the wrong layer.
        const awUI::Rectangle v = list()->getVisibleRect();
        const int first = static_cast<int>(v.y()) / kStep;
        // Counted from 0. With the window at y 30 and 401 high, the first is 30 / 67 = 0 and the
        // last (431 - 1) / 67 = 6, so seven rows show, two of them in part. The upper edge itself
        // is left out, or a row that merely touches it would count.
        const int last = std::min(count() - 1, (static_cast<int>(std::ceil(v.y() + v.height())) - 1) / kStep);
        const int onScreen = last - first + 1;
        int shown = 0;
        for (TpLayerLayout* r : list()->rows()) {
            if (!r->isVisible())
                continue;
            ++shown;
            const int layer = r->getLayerIndex();
            SCOPED_TRACE(layer);
            EXPECT_GE(layer - 1, first);
            EXPECT_LE(layer - 1, last);
            EXPECT_EQ(std::string(r->name().asChar()), "LayerPane.layerLayout" + std::to_string(layer));
            EXPECT_EQ(r->pictureLayer(), layer);
            EXPECT_EQ(r->eye()->state() == TpLayerDoubleStateLayoutItem::eOff, controller->isHidden(layer));
            EXPECT_EQ(r->lock()->state() == TpLayerDoubleStateLayoutItem::eOff, controller->isTransparencyLocked(layer));
            EXPECT_EQ(r->status() == TpLayerLayout::eCurrent, layer == current());
            double x = 0, y = 0;
            ASSERT_TRUE(r->getPos(x, y));
            // The layer's place in the whole list less the window's offset; a row below the
            // window's lower edge in part has a negative y.
            EXPECT_EQ(y, (layer - 1) * kStep - v.y());
        }
        EXPECT_EQ(shown, onScreen);
        // One row more than can be seen is allowed, whatever the length of the stack.
        EXPECT_LE(list()->rows().size(), onScreen + 1);
        // A refresh draws each row once; a few rows more for the steps an operation takes.
        EXPECT_LE(controller->composedCount() - composedBefore, 4 * (onScreen + 1));
        EXPECT_LE(list()->boundCount() - boundBefore, 4 * (onScreen + 1));
    }
    bool redo()
    {
        TpRedoAction action;
        return action.performAction();
    }
    TpPaneScrollBar* bar() const { return pane->scrollBar(); }
    // The points hidden above the window: 0 at the top of the list and range() at its bottom.
    int topSpan() const { return list()->getVisibleRectTopSpan(); }
    // How far the window can travel. It is 0 when all the rows fit, so
    // expectThumbWhereTheWindowIs, which divides by it, may be called only for a list that
    // scrolls.
    int range() const { return list()->getFullHeight() - static_cast<int>(list()->getVisibleRect().height()); }
    // The thumb stands as far down its travel as the window stands down the list.
    void expectThumbWhereTheWindowIs()
    {
        // Lays the bar out first; otherwise the thumb would be measured where it stood before the
        // list moved.
        bar()->update();
        const awUI::Rectangle track = regionOf(bar()->container()), thumb = regionOf(bar()->slider());
        const double travel = track.height() - thumb.height();
        const double down = (track.y() + track.height()) - (thumb.y() + thumb.height());
        // Half a point is allowed because the thumb stands on whole points, and the tiny rest
        // takes up floating-point error.
        EXPECT_NEAR(down, travel * topSpan() / range(), 0.5 + 1e-9) << topSpan() << " of " << range();
    }
    // Copies the bytes, four to a pixel, so that a picture kept for comparison doesn't change when
    // the row's image is drawn again. No image gives an empty vector.
    static std::vector<unsigned char> pixelsOf(ilSPMemoryImg* image)
    {
        if (image == nullptr)
            return {};
        const auto* p = static_cast<const unsigned char*>(image->getDataPtr());
        return std::vector<unsigned char>(p, p + image->getWidth() * image->getHeight() * 4);
    }
    static std::vector<unsigned char> picture(TpLayerLayout* r)
    {
        return pixelsOf(r != nullptr && r->itemRep() != nullptr && r->itemRep()->image() != nullptr
                            ? r->itemRep()->image()->memImg()
                            : nullptr);
    }
};

// The cases run in order, and each starts from the stack, selection and scroll place the one
// before left. After each, the rows must show their own layers, the counts must stay within a few
// rows' work and the thumb must match the window.
TEST_F(TpLayerPaneLongStackTest, EveryOperationShowsTheRowsOwnLayersForTheWorkOfTheRowsShown)
{
    addEngineLayers(kLayers);
    // Taken before the pane is shown, so the check that follows covers the pictures composed on
    // opening. The bound count starts at 0 because there is no list yet.
    long long composed = controller->composedCount();
    long long bound = 0;
    showPane();
    ASSERT_GT(list()->getFullHeight(), list()->getVisibleRect().height());
    {
        SCOPED_TRACE("shown");
        expectRowsShowTheirLayers(composed, bound);
    }
    std::vector<unsigned char> before;
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    };
    // Shared by the act and check functions, which capture them by reference: an act stores the
    // layer it chose, and its check, or a later case such as undo, reads it.
    int selected = 0, hidden = 0, moved = 0;
    double wheelFrom = 0;
    // Sends a wheel event at a point over the rows. Negative turns scroll down, toward the lower
    // layers.
    auto wheel = [&](double delta) {
        const awLinear::Point2 over(40, 100);
        awUI::WheelEvent event(delta, true, over, over, over, 0, 0);
        EXPECT_TRUE(pane->handleMouseWheel(event));
    };
    void* dragged = nullptr;
    const std::vector<Case> cases = {
        {"open", [&] { controller->updateLayerPane(true); }, [&] { EXPECT_EQ(list()->syncedLayerCount(), kLayers); }},
        {"add", [&] { controller->handleMenuSelection(E::eAddLayer); }, [&] { EXPECT_EQ(count(), kLayers + 1); }},
        {"delete", [&] { controller->handleMenuSelection(E::eDeleteLayer); }, [&] { EXPECT_EQ(count(), kLayers); }},
        {"move",
         [&] {
             moved = current();
             dragged = PaintCore.GetLayerHandle(moved, slot);
             controller->reorderLayers(moved, moved - 2);
         },
         [&] { EXPECT_EQ(PaintCore.GetLayerHandle(moved - 2, slot), dragged); }},
        {"merge", [&] { controller->handleMenuSelection(E::eMergeWithBelow); }, [&] { EXPECT_EQ(count(), kLayers - 1); }},
        {"scroll to the bottom", [&] { pane->onSliderScroll(nullptr, 1.0); },
         [&] { EXPECT_EQ(list()->getVisibleRect().y(), 0); }},
        {"scroll to the middle", [&] { pane->onSliderScroll(nullptr, 0.5); },
         [&] { EXPECT_NEAR(pane->scrollValue(), 0.5, 0.01); }},
        {"scroll a step down", [&] { pane->onScrollDown(nullptr, 0); }, [] {}},
        // A notch of the wheel is a row however long the list; halves add up to one.
        {"a wheel notch down, then two half notches up",
         [&] {
             // One notch down moves the window by 66 points. Half a notch up moves nothing but is
             // kept, and the second half completes a notch, so the window returns exactly to where
             // it started.
             wheelFrom = list()->getVisibleRect().y();
             wheel(-1.0);
             EXPECT_EQ(list()->getVisibleRect().y(), wheelFrom - (kStep - 1));
             wheel(0.5);
             EXPECT_EQ(list()->getVisibleRect().y(), wheelFrom - (kStep - 1));
             wheel(0.5);
         },
         [&] {
             EXPECT_EQ(list()->getVisibleRect().y(), wheelFrom);
             EXPECT_NEAR(pane->scrollBar()->value(), pane->scrollValue(), 0.01);
         }},
        {"select after the scroll",
         [&] {
             // An ASSERT failing in here leaves only this function; the loop at the end asks
             // HasFatalFailure before it goes on to the next case.
             TpLayerLayout* r = otherRow();
             ASSERT_NE(r, nullptr);
             selected = r->getLayerIndex();
             const awUI::Rectangle at = regionOf(r);
             clickAt(awLinear::Point2(at.x() + at.width() - 10, at.y() + 3));
         },
         [&] {
             EXPECT_EQ(current(), selected);
             EXPECT_EQ(list()->getActiveLayerIndex(), selected);
         }},
        {"hide a row",
         [&] {
             TpLayerLayout* r = otherRow();
             ASSERT_NE(r, nullptr);
             hidden = r->getLayerIndex();
             clickAt(middleOf(r->eye()));
         },
         [&] { EXPECT_TRUE(controller->isHidden(hidden)); }},
        {"lock the current row",
         [&] {
             ASSERT_NE(list()->getActiveLayer(), nullptr);
             clickAt(middleOf(list()->getActiveLayer()->lock()));
         },
         [&] { EXPECT_TRUE(controller->isTransparencyLocked(current())); }},
        {"reorder by a drag",
         [&] {
             TpLayerLayout* r = list()->getActiveLayer();
             ASSERT_NE(r, nullptr);
             // Kept for the undo and redo cases after this one, which look for the same layer at
             // this place and two places higher.
             moved = current();
             dragged = PaintCore.GetLayerHandle(moved, slot);
             const awUI::Rectangle handle = regionOf(r->moveHandle());
             const awUI::Rectangle row = regionOf(r);
             ASSERT_TRUE(pressAt(awLinear::Point2(handle.x() + 5, handle.y() + 5)));
             const double centre = static_cast<int>(row.y() + row.height() * 0.5);
             dragTo(awLinear::Point2(handle.x(), centre + 136));
             releaseAt(awLinear::Point2(handle.x(), centre + 136));
             // The release only leaves the reorder to a timer; without this sweep the stack would
             // still have the old order.
             world.factory.fireTimers();
         },
         [&] { EXPECT_EQ(PaintCore.GetLayerHandle(moved + 2, slot), dragged); }},
        {"undo", [&] { ASSERT_TRUE(undo()); }, [&] { EXPECT_EQ(PaintCore.GetLayerHandle(moved, slot), dragged); }},
        {"redo", [&] { ASSERT_TRUE(redo()); }, [&] { EXPECT_EQ(PaintCore.GetLayerHandle(moved + 2, slot), dragged); }},
        {"auto-scroll a hidden dragged row away and back",
         [&] {
             TpLayerLayout* r = list()->getActiveLayer();
             ASSERT_NE(r, nullptr);
             const int layer = current();
             // Hidden, the dragged row's moving look differs from a plain row's.
             clickAt(middleOf(r->eye()));
             ASSERT_TRUE(controller->isHidden(layer));
             const awUI::Rectangle handle = regionOf(r->moveHandle());
             const awUI::Rectangle row = regionOf(r);
             const double centre = static_cast<int>(row.y() + row.height() * 0.5);
             ASSERT_TRUE(pressAt(awLinear::Point2(handle.x() + 5, handle.y() + 5)));
             // Each tick scrolls by a row, so two more than the rows held is enough to take the
             // dragged row off the screen.
             const int ticks = static_cast<int>(list()->rows().size()) + 2;
             // First above the pane, which scrolls the row away toward the top of the list, then
             // below it, which brings it back.
             for (const double y : {pane->getFrame().height() + 30, -30.0}) {
                 dragTo(awLinear::Point2(handle.x(), y));
                 for (int i = 0; i < ticks; ++i) {
                     // A tick scrolls by a row: it places the rows shown and draws the one coming in.
                     const long long c = controller->composedCount(), b = list()->boundCount();
                     ASSERT_GT(world.factory.fireTimers(), 0);
                     EXPECT_LE(controller->composedCount() - c, 2);
                     EXPECT_LE(list()->boundCount() - b, static_cast<long long>(list()->rows().size()));
                 }
                 if (y > 0) {
                     // The dragged layer is still current but has no row now, so getActiveLayer
                     // answers null. This proves that the row seen afterwards had to be bound
                     // anew.
                     ASSERT_EQ(list()->getActiveLayer(), nullptr);
                 }
             }
             // Back on the screen in a row bound afresh: the moving look, not a plain row's.
             r = list()->getActiveLayer();
             ASSERT_NE(r, nullptr);
             const std::vector<unsigned char> shown = picture(r);
             // Draws the same row again with the same drop marks, moving or not. The row's picture
             // must equal the first and differ from the second, which it can only do because the
             // layer is hidden.
             auto look = [&](bool moving) {
                 return pixelsOf(
                     controller->updateLayerItemImage(layer, moving, false, r->movingAbove(), r->movingBelow(), false)
                         .get());
             };
             EXPECT_EQ(shown, look(true));
             EXPECT_NE(shown, look(false));
             dragTo(awLinear::Point2(handle.x(), centre));
             releaseAt(awLinear::Point2(handle.x(), centre));
             world.factory.fireTimers();
             EXPECT_EQ(current(), layer);
             clickAt(middleOf(list()->getActiveLayer()->eye()));
             EXPECT_FALSE(controller->isHidden(layer));
             // The counts start again here, since the many ticks and the pictures drawn for the
             // comparison would go over the allowance for one operation. The checks inside the
             // loop have already held each tick to its own limit.
             composed = controller->composedCount();
             bound = list()->boundCount();
         },
         [] {}},
        {"paint, then the thumbnail refresh",
         [&] {
             // Copied before painting. Filling the layer alone isn't enough; the refresh through
             // the panel link has to draw the row's thumbnail again.
             before = picture(list()->getActiveLayer());
             PaintCore.FillCurrentLayerWithCheckers(4, slot);
             TpPanelLink::sRefreshLayerPanel();
         },
         [&] {
             EXPECT_FALSE(before.empty());
             EXPECT_NE(picture(list()->getActiveLayer()), before);
         }},
        {"scroll to the top", [&] { pane->onSliderScroll(nullptr, 0.0); },
         [&] { EXPECT_EQ(list()->getVisibleRectTopSpan(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before each act, so the work is counted for each operation and not as a total.
        composed = controller->composedCount();
        bound = list()->boundCount();
        c.act();
        c.check();
        expectRowsShowTheirLayers(composed, bound);
        // However the list moved, the scroll bar's thumb went with it.
        expectThumbWhereTheWindowIs();
        if (HasFatalFailure())
            return;
    }
}

TEST_F(TpLayerPaneLongStackTest, LayersOffTheScreenAreNamedInLayerOrderAtTheRefresh)
{
    addEngineLayers(kLayers);
    showPane();
    auto name = [&](int layer) { return std::string(PaintCore.GetLayerName(layer, slot)); };
    auto numbered = [](int n) { return std::string(E::sFormatLayerNumber(n).asChar()); };
    // Shown: every layer is named, bottom up, whether its row is on the screen or not.
    ASSERT_EQ(name(1), "Background");
    // The number stands after the six characters of "Layer ". Counting goes on from layer 2's
    // number, because layer 1 is named "Background" and takes none.
    const int first = std::atoi(name(2).c_str() + 6);
    for (int layer : {2, 3, kLayers / 2, kLayers - 1, kLayers})
        EXPECT_EQ(name(layer), numbered(first + layer - 2)) << layer;
    // The counter holds the next number to give: the layers from 2 to 3000 took 2999 numbers,
    // starting with the first.
    EXPECT_EQ(controller->editor().layerCounter(), first + kLayers - 1);
    struct Case {
        const char* name;
        double scroll; // where the pane shows before the layers come
        int below;     // the layer the new ones go above
    };
    // In each case the new layers come in where the pane isn't looking, so naming can't depend on
    // a row being bound for them.
    for (const Case& c : {Case{"pane at the bottom, added on top", 1.0, kLayers},
                          Case{"pane at the top, added near the bottom", 0.0, 2},
                          Case{"pane at the top, added in the middle", 0.0, kLayers / 2}}) {
        SCOPED_TRACE(c.name);
        pane->onSliderScroll(nullptr, c.scroll);
        const int counter = controller->editor().layerCounter();
        // Three layers straight to the engine (as a script or a paste makes them), then the refresh.
        (void)PaintCore.SetCurrentLayer(c.below, slot, true, false);
        addEngineLayers(count() + 3);
        const long long composed = controller->composedCount(), bound = list()->boundCount();
        controller->updateLayerPane(true);
        // Numbers are given from the bottom up, even though the layers came in one call after
        // another: the lowest new layer gets the counter's value, the next one more.
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(name(c.below + k), numbered(counter + k - 1)) << k;
        EXPECT_EQ(controller->editor().layerCounter(), counter + 3);
        expectRowsShowTheirLayers(composed, bound);
    }
}

// --- The scroll bar over a long stack, used through the pane's own events

struct TpLayerPaneScrollBarTest : TpLayerPaneLongStackTest {
    // 6 * 67 - 1 = 401 points; the gap after the last row isn't shown.
    static constexpr int kWindow = 6 * kStep - 1; // the six rows the pane shows
    static constexpr int kLine = kStep - 1;       // the bar's line step: the row picture's height

    // The stack grown to n layers and the pane brought up to date, its bar laid out as drawing
    // it does.
    void showLayers(int n)
    {
        // Only grows the stack, so the cases of a test have to come in rising numbers of layers.
        addEngineLayers(n);
        if (pane == nullptr)
            showPane();
        else
            controller->updateLayerPane(true);
        bar()->update();
    }
    // The layers whose rows show, bottom up.
    std::vector<int> shownLayers() const
    {
        std::vector<int> layers;
        for (TpLayerLayout* r : list()->rows())
            if (r->isVisible())
                layers.push_back(r->getLayerIndex());
        // Sorted because the order in which the list keeps its row objects isn't relied on. The
        // front is then the lowest layer in view and the back the highest.
        std::sort(layers.begin(), layers.end());
        return layers;
    }
    static bool holds(std::vector<int> const& layers, int layer)
    {
        return std::find(layers.begin(), layers.end(), layer) != layers.end();
    }
    // Passes the event on and lays the bar out at once, so that the thumb's region read next is
    // the one after the event.
    void send(awUI::MouseEvent e)
    {
        pane->onMouseEvent(e);
        bar()->update();
    }
};

// The thumb's length and place and the page against the rows of the stack: the thumb as long as
// the share of the rows shown (never under 14 points), where the window is however the list
// moved; a press in the track moves a window of rows less one, and the row at the edge it moves
// from stays in view.
TEST_F(TpLayerPaneScrollBarTest, ThumbLengthPlaceAndPageFollowTheRowsShown)
{
    struct Case {
        int layers;
        int thumb; // 0: no thumb, nothing to scroll
    };
    // The thumb's length is the window squared over the full height. For 12 layers that is 401 *
    // 401 / 803 = 200 in whole points. For 300 it would be 8, so the least length of 14 holds. Six
    // layers fill the window exactly and need no thumb.
    for (const Case& c : {Case{1, 0}, Case{6, 0}, Case{12, kWindow * kWindow / (12 * kStep - 1)}, Case{300, 14},
                          Case{32767, 14}}) {
        SCOPED_TRACE(c.layers);
        showLayers(c.layers);
        ASSERT_EQ(count(), c.layers);
        EXPECT_EQ(list()->getVisibleRect().height(), std::min(kWindow, c.layers * kStep - 1));
        EXPECT_EQ(bar()->slider()->isVisible(), c.thumb > 0);
        if (c.thumb == 0) {
            // With nothing to scroll, a click on the bar must leave the list where it is.
            clickAt(middleOf(bar()));
            EXPECT_EQ(list()->getVisibleRect().y(), 0);
            continue;
        }
        EXPECT_EQ(bar()->thumbLength(), c.thumb);
        // 401 - 66 = 335, which is also five row steps, so a page passes over no row.
        EXPECT_EQ(bar()->pageStep(), kWindow - kLine);
        expectThumbWhereTheWindowIs();
        // Rows scrolled as the wheel and the reorder drag's auto-scroll scroll them.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(list()->scrollDown());
        expectThumbWhereTheWindowIs();
        // From the middle (track on both sides of the thumb), a page down, then a page up, clicked
        // in the track beside the thumb.
        pane->onSliderScroll(nullptr, 0.5);
        bar()->update();
        for (awUI::WindowLayoutItem* area : {bar()->nextPage(), bar()->prevPage()}) {
            const bool down = area == bar()->nextPage();
            SCOPED_TRACE(down ? "page down" : "page up");
            const std::vector<int> before = shownLayers();
            // Read again for each direction: the page up starts where the page down ended, which
            // for 12 layers is the bottom, at min(402, 201 + 335) = 402.
            const int from = topSpan();
            clickAt(middleOf(area));
            EXPECT_EQ(topSpan(), down ? std::min(range(), from + kWindow - kLine) : std::max(0, from - (kWindow - kLine)));
            // Going down, the lowest row in view becomes one of the upper ones and must still be
            // visible; going up, the same holds for the highest row.
            EXPECT_TRUE(holds(shownLayers(), down ? before.front() : before.back()));
            expectThumbWhereTheWindowIs();
            EXPECT_EQ(world.factory.runningTimers(), 0) << "the release ends the repeat";
        }
    }
}

// The thumb pressed near its top, middle or bottom and dragged down the bar keeps the point
// pressed under the pointer and the list follows at every move, showing its own rows for the
// work of the rows shown; past the bar's end the list shows its last row, and stays there once
// let go; dragged back up past the top it shows the top.
TEST_F(TpLayerPaneScrollBarTest, ThumbDragMovesTheListWithThePointerToEitherEnd)
{
    for (const int layers : {40, 2048, 32767}) {
        SCOPED_TRACE(layers);
        showLayers(layers);
        // The share of the thumb's height from its top at which it is pressed. Taking hold at
        // different points shows that the thumb doesn't jump to centre itself under the pointer.
        for (const double at : {0.1, 0.5, 0.9}) {
            SCOPED_TRACE(at);
            pane->onSliderScroll(nullptr, 0.0);
            bar()->update();
            ASSERT_EQ(topSpan(), 0);
            const awUI::Rectangle track = regionOf(bar()->container());
            awUI::Rectangle thumb = regionOf(bar()->slider());
            const double x = thumb.x() + thumb.width() / 2;
            const double y0 = thumb.y() + thumb.height() * (1 - at);
            // Splits the thumb at the point pressed: the distance to its top, which must stay the
            // same during the drag, and the distance to its bottom, which tells when the thumb
            // reaches the end of the track.
            const double grip = thumb.y() + thumb.height() - y0, below = y0 - thumb.y();
            send(move(awLinear::Point2(x, y0), {}));
            send(press(awLinear::Point2(x, y0), {}));
            int last = topSpan();
            // Down the bar in steps of 5 points, as y grows upward, stopping before the thumb's
            // bottom would touch the track's. Up to there each step must move the list further
            // down.
            for (double y = y0 - 5; y > track.y() + below; y -= 5) {
                const long long composed = controller->composedCount(), bound = list()->boundCount();
                send(drag(awLinear::Point2(x, y), {}));
                thumb = regionOf(bar()->slider());
                EXPECT_NEAR(thumb.y() + thumb.height() - y, grip, 1.0);
                EXPECT_GT(topSpan(), last) << "at " << y;
                last = topSpan();
                expectThumbWhereTheWindowIs();
                expectRowsShowTheirLayers(composed, bound);
                if (HasFatalFailure())
                    return;
            }
            // Beyond the end of the bar and 40 points to its side; the drag goes on outside the
            // bar and stops at the last row.
            send(drag(awLinear::Point2(x + 40, track.y() - 60), {}));
            EXPECT_EQ(list()->getVisibleRect().y(), 0);
            EXPECT_TRUE(holds(shownLayers(), 1));
            send(release(awLinear::Point2(x + 40, track.y() - 60), {}));
            EXPECT_EQ(list()->getVisibleRect().y(), 0);
            EXPECT_TRUE(holds(shownLayers(), 1));
            // And back up past the top.
            thumb = regionOf(bar()->slider());
            // The thumb has moved, so it is measured again before the next press. This time the
            // share is counted from its bottom.
            const awLinear::Point2 bottom(x, thumb.y() + thumb.height() * at);
            send(move(bottom, {}));
            send(press(bottom, {}));
            send(drag(awLinear::Point2(x, track.y() + track.height() + 60), {}));
            send(release(awLinear::Point2(x, track.y() + track.height() + 60), {}));
            EXPECT_EQ(topSpan(), 0);
            EXPECT_TRUE(holds(shownLayers(), count()));
            expectThumbWhereTheWindowIs();
        }
    }
}

// A press held in the track pages at each tick of its repeat, passing over no row, until the
// thumb comes under the pointer; the release ends it.
TEST_F(TpLayerPaneScrollBarTest, APressHeldInTheTrackPagesUntilTheThumbReachesThePointer)
{
    showLayers(300);
    for (const bool down : {true, false}) {
        SCOPED_TRACE(down ? "down" : "up");
        // Starts at the end of the list the paging leads away from, with the pointer 40 points
        // beyond the thumb in the direction of travel.
        pane->onSliderScroll(nullptr, down ? 0.0 : 1.0);
        bar()->update();
        const awUI::Rectangle thumb = regionOf(bar()->slider());
        const awLinear::Point2 p(thumb.x() + thumb.width() / 2,
                                 down ? thumb.y() - 40 : thumb.y() + thumb.height() + 40);
        send(move(p, {}));
        const std::vector<int> before = shownLayers();
        int from = topSpan();
        send(press(p, {}));
        // The press itself turns the first page, 335 points, without waiting for a timer.
        EXPECT_EQ(std::abs(topSpan() - from), kWindow - kLine);
        EXPECT_TRUE(holds(shownLayers(), down ? before.front() : before.back()));
        // Each tick a page more (a sweep of the test's timers may fire both the delay and the
        // beat), until the thumb is under the pointer.
        int pages = 1;
        for (int tick = 0; tick < 50 && world.factory.fireTimers() > 0; ++tick) {
            bar()->update();
            // A sweep may turn more than one page but never part of one, as the ends of this long
            // list are far off; the division below then counts the pages.
            EXPECT_EQ(std::abs(topSpan() - from) % (kWindow - kLine), 0) << tick;
            pages += std::abs(topSpan() - from) / (kWindow - kLine);
            from = topSpan();
        }
        const awUI::Rectangle reached = regionOf(bar()->slider());
        EXPECT_GE(pages, 3);
        // The paging stops because the pointer is now within the thumb, not because the list
        // ended.
        EXPECT_LE(reached.y(), p.y);
        EXPECT_GE(reached.y() + reached.height(), p.y);
        send(release(p, {}));
        EXPECT_EQ(world.factory.runningTimers(), 0);
        EXPECT_EQ(world.factory.fireTimers(), 0);
    }
}

} // namespace layerpanetest

namespace layerpanetest {

// --- Footer and blend strip

struct TpLayerPaneFooterTest : TpLayerPaneDragTest {
    // The operation number of the newest action, or -1 when there is no action or the newest is of
    // another kind, so that a comparison with an operation fails cleanly instead of crashing.
    int lastOperation()
    {
        awActionList& actions = playback->getActions();
        if (actions.numItems() == 0)
            return -1;
        auto* action = dynamic_cast<TpLayersEditorOperationAction*>(actions.at(actions.numItems() - 1));
        return action != nullptr ? action->operation() : -1;
    }
    // The words are numbered from 1, so a current number of 0 or less means that none shows and
    // gives an empty text.
    std::string shownWord()
    {
        TpLayerBlendControl* strip = pane->footer()->blendControl();
        return strip->current() > 0 ? strip->text(strip->current())->name().asChar() : "";
    }
    int blendMode(int layer) { return PaintCore.GetLayerBlendMode(PaintCore.GetLayerHandle(layer, slot), slot); }
};

TEST_F(TpLayerPaneFooterTest, ButtonsAndStripAreSpacedAcrossTheFooter)
{
    showPane();
    TpLayerPaneFooterLayout* footer = pane->footer();
    int l = 0, t = 0, r = 0, b = 0;
    footer->addLayerButton()->getMargin(l, t, r, b);
    EXPECT_EQ(l, 11);
    EXPECT_EQ(r, 11);
    footer->blendControl()->getMargin(l, t, r, b);
    EXPECT_EQ(l, 9);
    EXPECT_EQ(std::string(footer->clearButton()->tip().asUTF8()), "Clear (Del)");
}

TEST_F(TpLayerPaneFooterTest, ArrowsStepTheBlendModeOfTheCurrentLayer)
{
    growTo(2);
    showPane();
    // Brings the strip to the blend mode of the current layer; the steps below count from the word
    // it shows then.
    pane->footer()->onUpdate(nullptr);
    ASSERT_EQ(shownWord(), "Normal");
    TpLayerBlendControl* strip = pane->footer()->blendControl();
    struct Step {
        bool next;
        const char* word;
        int operation;
        int mode;
    };
    // Normal, next: Add; previous: Normal; previous: Screen; next: Normal.
    for (const Step& s : {Step{true, "Add", E::eAddBlend, 2}, Step{false, "Normal", E::eNormalBlend, 0},
                          Step{false, "Screen", E::eScreenBlend, 3}, Step{true, "Normal", E::eNormalBlend, 0}}) {
        SCOPED_TRACE(s.word);
        clickAt(middleOf(s.next ? strip->nextButton() : strip->previousButton()));
        EXPECT_EQ(shownWord(), s.word);
        EXPECT_EQ(lastOperation(), s.operation);
        EXPECT_EQ(blendMode(2), s.mode);
    }
    // A multiply layer shows "Multiply" at the footer's next update.
    controller->setBlendMode(E::eMultiplyBlend);
    pane->footer()->onUpdate(nullptr);
    EXPECT_EQ(shownWord(), "Multiply");
}

TEST_F(TpLayerPaneFooterTest, TitlePictureAtTheWholeScale)
{
    showPane();
    TpLayerPaneTitleLayout* title = pane->title();
    title->initialize();
    auto* rep = dynamic_cast<LayerPaneTileRep*>(title->itemRep());
    ASSERT_NE(rep, nullptr);
    struct Case {
        float scale;
        int w, h;
    };
    // The picture is made at the whole part of the scale: 2.0 doubles 169 by 18 to 338 by 36,
    // while 1.4 gives the same size as 1.0.
    for (const Case& c : {Case{2.0f, 338, 36}, Case{1.4f, 169, 18}, Case{1.0f, 169, 18}}) {
        SCOPED_TRACE(c.scale);
        pane->setScaleFactor(c.scale);
        // Done for each scale, so that the sizes read belong to the new scale and not to the
        // pictures made for the one before.
        rep->reset();
        rep->update(title);
        for (auto state : {awUI::WindowLayoutItemRep::eNormal, awUI::WindowLayoutItemRep::eOver}) {
            awUI::Image* image = rep->imageOfState(state);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->width(), c.w);
            EXPECT_EQ(image->height(), c.h);
        }
        EXPECT_EQ(rep->imageOfState(awUI::WindowLayoutItemRep::eDisabled), nullptr);
    }
}

TEST_F(TpLayerPaneFooterTest, AddButtonAddsALayer)
{
    showPane();
    clickAt(middleOf(pane->footer()->addLayerButton()));
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(lastOperation(), E::eAddLayer);
    EXPECT_TRUE(row(2)->isVisible());
}

// A strip without words must stay silent instead of reporting a number that doesn't exist. With
// one word, both arrows wrap round to it and report 1, so the signal comes even though the word
// stays the same.
TEST(TpLayerBlendControlTest, WrapsAndReportsTheWordNumber)
{
    TpLayerBlendControl empty("empty");
    std::vector<int> got;
    awRTB::SignalClient client;
    empty.changeSignal.connect(client, [&](int n) { got.push_back(n); });
    awUI::MouseEvent e;
    empty.handleChangeBlendMode(empty.nextButton(), e);
    empty.handleChangeBlendMode(empty.previousButton(), e);
    EXPECT_TRUE(got.empty());

    TpLayerBlendControl one("one");
    one.changeSignal.connect(client, [&](int n) { got.push_back(n); });
    one.addText(awString::IString(L"Only"));
    one.handleChangeBlendMode(one.nextButton(), e);
    one.handleChangeBlendMode(one.previousButton(), e);
    EXPECT_EQ(got, (std::vector<int>{1, 1}));
}

// --- Text shortening

TEST(TpPanTextItemRepTest, ShortensToFitAndStops)
{
    // Ten pixels a character.
    const TpPanTextItemRep::Measure measure = [](awString::IString const& t, double& w, double& h) {
        // A fixed width for each character lets the results be worked out by hand, without any
        // font.
        w = 10.0 * t.length();
        h = 12;
    };
    struct Case {
        const char* text;
        double width;
        const char* shown;
    };
    // The three dots count in the width: at 100, seven letters and the dots make exactly ten
    // characters. At 79, "Layer..." would still be 80 wide, so one more letter goes. Where not
    // even the dots fit, the answer is empty.
    const Case cases[] = {
        {"abcdefghijklmnopqrstuvwxy", 100, "abcdefg..."}, // 250 wide: cut at 9, then 8, then 7
        {"Layer 10", 80, "Layer 10"},                     // fits exactly
        {"Layer 10", 79, "Laye..."},
        {"Layer 10", 30, "..."},
        {"Layer 10", 20, ""}, // narrower than "...": empty, and the call returns
        {"ab", 5, ""},
        {"a", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" at ") + std::to_string(c.width));
        const awString::IString shown =
            TpPanTextItemRep::shortenToFit(awString::IString(c.text, awString::eUTF8), c.width, measure);
        EXPECT_EQ(std::string(shown.asUTF8()), c.shown);
    }
}

} // namespace layerpanetest

namespace layerpanetest {

// --- The row menus

struct TpLayerMenuTest : TpLayerPaneTest {
    void SetUp() override
    {
        // The recorded menu calls are static and would carry over from one test to the next, so
        // they are cleared here.
        TpLayerPaneTest::SetUp();
        awPortableMarkMenu::clearCalls();
    }
    void TearDown() override
    {
        // The scripted answers are static too and are emptied first. The menus are destroyed while
        // the controller still exists, since the base TearDown destroys it.
        awPortableMarkMenu::scriptCommands({});
        controller->destroyMM();
        TpLayerPaneTest::TearDown();
    }
    // The look of the item at a compass place, or -1 when the menu or the item is missing, so that
    // a missing item fails the comparison and can't pass as some state.
    static int state(TpMarkingMenu* menu, int compass)
    {
        awMarkItem* item = menu && menu->markingMenu() ? menu->markingMenu()->itemAtCompass(compass) : nullptr;
        return item ? item->selectionState() : -1;
    }
    static int command(TpMarkingMenu* menu, int compass)
    {
        awMarkItem* item = menu && menu->markingMenu() ? menu->markingMenu()->itemAtCompass(compass) : nullptr;
        return item ? item->command() : -1;
    }
    // Opens the layers menu with nothing chosen, so its items are brought up to date.
    TpMarkingMenu* openedLayersMenu()
    {
        // With no command scripted the menu answers 0, meaning that nothing was chosen, but
        // opening it has already set its items for the current layer.
        EXPECT_EQ(controller->startMM(current(), 10, 10, false, false), 0);
        return controller->editor().layersMenu();
    }
};

// Compass places go anticlockwise from east in steps of two: east 0, north 4, west 8, south 12.
constexpr int kN = 4, kNE = 2, kE = 0, kSE = 14, kS = 12, kSW = 10, kW = 8, kNW = 6;

TEST_F(TpLayerMenuTest, OneLayerCanNeitherBeDeletedNorMerged)
{
    TpMarkingMenu* menu = openedLayersMenu();
    ASSERT_NE(menu, nullptr);
    using S = awMarkItem::SelectionState;
    // These three need a second layer, so they are disabled, while the other five places stay
    // usable with only one.
    for (int c : {kNE, kSE, kS})
        EXPECT_EQ(state(menu, c), S::eDisabled) << c;
    for (int c : {kN, kNW, kE, kSW, kW})
        EXPECT_EQ(state(menu, c), S::eNormal) << c;
    EXPECT_EQ(command(menu, kN), E::eAddLayer);
    EXPECT_EQ(command(menu, kSW), E::eLockLayer);
    EXPECT_EQ(command(menu, kW), E::eHideLayer);
}

TEST_F(TpLayerMenuTest, LockedHiddenCurrentLayerOffersUnlockAndShow)
{
    growTo(3);
    // Locked and hidden together, so both places that switch their command, south-west and west,
    // must offer the opposite one.
    PaintCore.SetLayerLocked(true, 3, slot);
    PaintCore.SetLayerActive(false, 3, slot, 1);
    TpMarkingMenu* menu = openedLayersMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(command(menu, kSW), E::eUnlockLayer);
    EXPECT_EQ(command(menu, kW), E::eShowLayer);
    EXPECT_EQ(state(menu, kNE), awMarkItem::eDisabled);
    EXPECT_EQ(state(menu, kS), awMarkItem::eDisabled);
    EXPECT_EQ(state(menu, kSE), awMarkItem::eNormal);
}

TEST_F(TpLayerMenuTest, TextLayerBelowForbidsMergeBelow)
{
    growTo(1);
    addTextLayer();
    // The stack is now a plain layer, the text layer and a new plain layer on top, which is
    // current. The layer right below it is the text layer, and only the place at south is disabled
    // for that.
    controller->handleMenuSelection(E::eAddLayer);
    ASSERT_EQ(count(), 3);
    ASSERT_FALSE(controller->isLayerText(current()));
    TpMarkingMenu* menu = openedLayersMenu();
    EXPECT_EQ(state(menu, kS), awMarkItem::eDisabled);
    EXPECT_EQ(state(menu, kNE), awMarkItem::eNormal);
}

TEST_F(TpLayerMenuTest, ChosenCommandIsCarriedOutAndAnswered)
{
    growTo(2);
    // Scripts the choice to be made when the menu next opens. startMM both carries the command out
    // and returns it.
    awPortableMarkMenu::scriptCommands({E::eAddLayer});
    EXPECT_EQ(controller->startMM(2, 40, 50, true, false), E::eAddLayer);
    EXPECT_EQ(count(), 3);
    ASSERT_EQ(awPortableMarkMenu::calls().size(), 1u);
    EXPECT_EQ(awPortableMarkMenu::calls()[0].x, 40);
    EXPECT_TRUE(awPortableMarkMenu::calls()[0].shouldPreview);
}

TEST_F(TpLayerMenuTest, ColourLabelMenuMarksTheLabelAndRecordsTheChoiceForTheRowsLayer)
{
    growTo(2);
    // Layer 1 gets the label although layer 2 is current: the menu works on the layer of the row
    // it was opened from, which the checks of both layers at the end confirm.
    controller->forwardMenuSelection(E::eFirstColorLabel + 4, 1); // green
    ASSERT_EQ(controller->getLayerColorLabel(1), 4);
    awPortableMarkMenu::scriptCommands({E::eFirstColorLabel + 1}); // red
    EXPECT_EQ(controller->startColorLabelMM(1, 5, 5, true, false), E::eFirstColorLabel + 1);
    TpMarkingMenu* menu = controller->colorLabelMenu();
    ASSERT_NE(menu, nullptr);
    // Only S (green) showed the marked row; every item carries its label's command.
    const int compass[8] = {kN, kNE, kE, kSE, kS, kSW, kW, kNW};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(command(menu, compass[i]), E::eFirstColorLabel + i) << i;
    // The menu was set up before the choice was made, so south still carries the mark for label 4
    // although the layer has changed to label 1 by now.
    EXPECT_EQ(std::string(menu->item(kS)->iconId().asUTF8()), TpMMControls::sGetIconPtr(643)->iconId().asUTF8())
        << "the marked look at S";
    EXPECT_EQ(std::string(menu->item(kNE)->iconId().asUTF8()), TpMMControls::sGetIconPtr(648)->iconId().asUTF8());
    EXPECT_NE(std::string(TpMMControls::sGetIconPtr(643)->iconId().asUTF8()),
              TpMMControls::sGetIconPtr(651)->iconId().asUTF8());
    EXPECT_EQ(controller->getLayerColorLabel(1), 1);
    EXPECT_EQ(controller->getLayerColorLabel(2), 0);
    EXPECT_EQ(recorded().back(), "LayersEditorOperation");
}

TEST_F(TpLayerMenuTest, RowPressOpensTheMenuWithPreviewOnlyOnTheCurrentLayer)
{
    growTo(3);
    showPane();
    awUI::Rectangle r;
    ASSERT_TRUE(TpPaneUtil::itemRegion(pane, row(1), r));
    clickAt(awLinear::Point2(r.x() + 40, r.y() + 3));
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(recorded().back(), "ChangeLayer");
    clickAt(awLinear::Point2(r.x() + 40, r.y() + 3));
    // The rightmost 45 points only select.
    ASSERT_TRUE(TpPaneUtil::itemRegion(pane, row(2), r));
    clickAt(awLinear::Point2(r.x() + r.width() - 10, r.y() + 3));
    EXPECT_EQ(current(), 2);
    // Three clicks but two menus. The first click selects layer 1 and opens without a preview, the
    // second finds it current and opens with one, and the third falls in the right part of the row
    // and opens none.
    ASSERT_EQ(awPortableMarkMenu::calls().size(), 2u);
    EXPECT_FALSE(awPortableMarkMenu::calls()[0].shouldPreview);
    EXPECT_TRUE(awPortableMarkMenu::calls()[1].shouldPreview);
}

// --- The row pictures

struct TpLayerRowImageTest : TpLayerPaneTest {
    // Reads one pixel as a 32-bit word at y * width + x, so the image must have four bytes to a
    // pixel and rows without padding.
    static std::uint32_t pixelAt(ilSPMemoryImg* image, int x, int y)
    {
        return static_cast<const std::uint32_t*>(image->getDataPtr())[static_cast<std::size_t>(y) * image->getWidth() + x];
    }
    // Red goes in the lowest byte, then green and blue, with full alpha at the top, the form in
    // which pixelAt returns a pixel.
    static std::uint32_t packed(int r, int g, int b) { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | 0xFF000000u; }
    TpLayersEditorController& editor() { return controller->editor(); }
};

TEST_F(TpLayerRowImageTest, CurrentRowFrameAndSeparator)
{
    growTo(2);
    aw::Reference<ilSPMemoryImg> picture = editor().updateLayerItemImage(2, false, false, false, false, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getWidth(), 150);
    EXPECT_EQ(picture->getHeight(), 66);
    const std::uint32_t frame = packed(118, 166, 202);
    // Two opposite corners and a point on the left, right and last edges, so the frame has to go
    // round the row.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{149, 65}, std::pair{0, 40}, std::pair{149, 10}, std::pair{70, 65}})
        EXPECT_EQ(pixelAt(picture.get(), x, y), frame) << x << "," << y;
    // The separator runs from x 120 to 147 in row 32, next to a white line in row 31. The pixel at
    // 119 is checked to show that it doesn't start earlier.
    EXPECT_EQ(pixelAt(picture.get(), 120, 32), packed(186, 183, 176));
    EXPECT_EQ(pixelAt(picture.get(), 147, 32), packed(186, 183, 176));
    EXPECT_EQ(pixelAt(picture.get(), 121, 31), 0xFFFFFFFFu);
    EXPECT_NE(pixelAt(picture.get(), 119, 32), packed(186, 183, 176));
    // Not the current row: no frame, no separator.
    aw::Reference<ilSPMemoryImg> other = editor().updateLayerItemImage(1, false, false, false, false, false);
    ASSERT_TRUE(other);
    EXPECT_NE(pixelAt(other.get(), 149, 10), frame);
    EXPECT_NE(pixelAt(other.get(), 121, 31), 0xFFFFFFFFu);
    // A layer number beyond the stack gives no picture at all, not an empty one.
    EXPECT_FALSE(editor().updateLayerItemImage(3, false, false, false, false, false));
}

TEST_F(TpLayerRowImageTest, HiddenLayerAtAFifthOverThePlainHiddenColour)
{
    growTo(2);
    aw::Reference<ilSPMemoryImg> shown = editor().updateLayerItemImage(1, false, false, false, false, false);
    // Hidden in the engine between the two pictures of the same layer, so the differences come
    // only from that.
    PaintCore.SetLayerActive(false, 1, slot, 1);
    aw::Reference<ilSPMemoryImg> hidden = editor().updateLayerItemImage(1, false, false, false, false, false);
    ASSERT_TRUE(shown && hidden);
    // Right of the thumbnail: the plain colour, no background picture.
    EXPECT_EQ(pixelAt(hidden.get(), 140, 40), packed(222, 222, 222));
    EXPECT_NE(pixelAt(shown.get(), 1, 1), pixelAt(hidden.get(), 1, 1));
}

TEST_F(TpLayerRowImageTest, ScaleTwoDoublesThePictureAndItsDropMark)
{
    growTo(2);
    editor().setViewScale(2);
    // Layer 1 isn't current and so has no frame, which would have the same colour as the mark at
    // the edge tested.
    aw::Reference<ilSPMemoryImg> picture = editor().updateLayerItemImage(1, false, false, true, false, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getWidth(), 300);
    EXPECT_EQ(picture->getHeight(), 132);
    const std::uint32_t mark = packed(118, 166, 202);
    // Four pixel rows at scale 2, from 128 to 131; row 127 must be free of the mark.
    for (int y = 128; y <= 131; ++y)
        EXPECT_EQ(pixelAt(picture.get(), 150, y), mark) << y;
    EXPECT_NE(pixelAt(picture.get(), 150, 127), mark);
    // Pictures are asked for in their "@2x" form first.
    EXPECT_NE(std::find(resources.loaded.begin(), resources.loaded.end(), "LayerEditorBackground@2x.png"),
              resources.loaded.end());
    editor().setViewScale(1);
}

TEST_F(TpLayerRowImageTest, TenthAutomaticLayerCardShowsBothDigits)
{
    growTo(10);
    // With ten layers the counter starts at 10, the first number that needs two digit pictures.
    editor().resetLayerCounter();
    ASSERT_EQ(editor().layerCounter(), 10);
    resources.sizes["Number1Image.png"] = {32, 64};
    resources.sizes["Number0Image.png"] = {32, 64};
    const std::string before = PaintCore.GetLayerName(5, slot);
    editor().createDefaultAuxImage(5);
    auto* card = dynamic_cast<ilSPMemoryImg*>(PaintCore.GetLayerAuxImage(PaintCore.GetLayerHandle(5, slot), slot));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->getWidth(), 150);
    EXPECT_EQ(card->getHeight(), 66);
    // The "1" from x 78, the "0" from x 94 over it.
    EXPECT_EQ(pixelAt(card, 80, 30), TpRecordingResources::pixelOf("Number1Image.png"));
    EXPECT_EQ(pixelAt(card, 100, 30), TpRecordingResources::pixelOf("Number0Image.png"));
    EXPECT_EQ(editor().layerCounter(), 11);
    // Only a layer still carrying its automatic "PaintLayer-" name gets renamed with the card's
    // number, so the new name is checked only in that case.
    if (before.rfind("PaintLayer-", 0) == 0) {
        EXPECT_EQ(std::string(PaintCore.GetLayerName(5, slot)), "Layer 10");
    }
}

// A file of thousands of layers needs a card for each: cards showing the same number are one
// picture, never one showing another number.
TEST_F(TpLayerRowImageTest, CardsShowingTheSameNumberAreOneSharedPicture)
{
    growTo(10);
    editor().resetLayerCounter();
    resources.sizes["Number1Image.png"] = {32, 64};
    resources.sizes["Number0Image.png"] = {32, 64};
    auto cardOf = [&](int layer) {
        return dynamic_cast<ilSPMemoryImg*>(PaintCore.GetLayerAuxImage(PaintCore.GetLayerHandle(layer, slot), slot));
    };
    std::vector<ilSPMemoryImg*> made; // by counter, from 10
    // Each call uses up one number, which ends the loop. From 10 to 111 that makes 102 cards, and
    // the card for number n is at n - 10.
    while (editor().layerCounter() <= 111) {
        editor().createDefaultAuxImage(5);
        made.push_back(cardOf(5));
    }
    ASSERT_EQ(made.size(), 102u);
    EXPECT_EQ(made[100], made[0]); // 110 shows "10"
    EXPECT_EQ(made[101], made[1]); // 111 shows "11"
    EXPECT_NE(made[1], made[0]);
    EXPECT_EQ(pixelAt(made[100], 100, 30), TpRecordingResources::pixelOf("Number0Image.png"));
    EXPECT_EQ(pixelAt(made[101], 100, 30), TpRecordingResources::pixelOf("Number1Image.png"));
    // Layer 1's card isn't one of the numbered ones and must not be shared with any of them.
    editor().createDefaultAuxImage(1);
    EXPECT_EQ(std::count(made.begin(), made.end(), cardOf(1)), 0);
}

TEST_F(TpLayerRowImageTest, DisplayPreferencesAreCopiedOnceIntoTheLayer)
{
    growTo(2);
    // The pointers lead to the live preference values, so writing through them changes the
    // settings themselves. They are put back to true at the end for the tests that follow.
    bool* thumbnail = awTypedUserPreference<bool>::sCreate(L"Display Layer Thumbnail", true);
    bool* name = awTypedUserPreference<bool>::sCreate(L"Display Layer Text Name", true);
    *thumbnail = false;
    *name = true;
    // Only a layer not yet marked as edited takes over the preferences. Drawing its row copies
    // them and sets the mark.
    PaintCore.SetLayerEdited(false, 2, slot);
    (void)editor().updateLayerItemImage(2, false, false, false, false, false);
    void* handle = PaintCore.GetLayerHandle(2, slot);
    // Bit 32 stands for the thumbnail and bit 128 for the name. With the thumbnail off and the
    // name on, only 128 remains of the two.
    EXPECT_EQ(PaintCore.GetLayerFlags(handle, slot) & (32u | 128u), 128u);
    EXPECT_TRUE(PaintCore.isLayerEdited(2, slot));
    // Later changes of the preferences leave an edited layer alone.
    *thumbnail = true;
    (void)editor().updateLayerItemImage(2, false, false, false, false, false);
    EXPECT_EQ(PaintCore.GetLayerFlags(handle, slot) & (32u | 128u), 128u);
    *thumbnail = true;
    *name = true;
}

TEST_F(TpLayerRowImageTest, RowsShowTheirPictures)
{
    growTo(3);
    showPane();
    // All the rows and not only the current one must carry a picture, each at the row's full size
    // at scale 1.
    for (int layer = 1; layer <= 3; ++layer) {
        awUI::WindowLayoutItemRep* rep = row(layer)->itemRep();
        ASSERT_NE(rep, nullptr);
        ASSERT_NE(rep->image(), nullptr) << layer;
        EXPECT_EQ(rep->image()->width(), 150);
        EXPECT_EQ(rep->image()->height(), 66);
    }
}

TEST_F(TpLayerRowImageTest, LockAndReorderPictureNames)
{
    // The full lock wins when both kinds are set, and with neither there is no picture to draw,
    // hence the null.
    EXPECT_STREQ(E::getLockImg(true, true), "LockOverlayImage.png");
    EXPECT_STREQ(E::getLockImg(false, true), "LockTransparencyOverlayImage.png");
    EXPECT_EQ(E::getLockImg(false, false), nullptr);
    EXPECT_STREQ(E::getReorderImg(false, true), "MoveLayerBlue.png");
    EXPECT_STREQ(E::getReorderImg(true, true), "MoveLayerGray.png");
    EXPECT_STREQ(E::getReorderImg(true, false), "MoveLayerYellow.png");
}

TEST_F(TpLayerRowImageTest, RowColours)
{
    growTo(2);
    PaintColor b, d, e;
    struct Case {
        int layer;
        bool moving, hidden, far;
        PaintColor background, border, separator;
    };
    // Layer 2 is current and layer 1 isn't. A hidden current layer has the hidden background but
    // keeps the selected border, and a dragged row has one colour for border and separator.
    const Case cases[] = {
        {1, true, false, true, E::LAYER_COLOR_MOVING_FAR, E::LAYER_COLOR_MOVING_FAR_BORDER, E::LAYER_COLOR_MOVING_FAR_BORDER},
        {1, true, false, false, E::LAYER_COLOR_MOVING, E::LAYER_COLOR_MOVING_BORDER, E::LAYER_COLOR_MOVING_BORDER},
        {1, false, true, false, E::LAYER_COLOR_HIDDEN, E::LAYER_COLOR_HIDDEN_BORDER, E::LAYER_COLOR_MOVING_FAR},
        {1, false, false, false, E::LAYER_COLOR_NORMAL, E::LAYER_COLOR_NORMAL, E::LAYER_COLOR_NORMAL_BORDER},
        {2, false, true, false, E::LAYER_COLOR_HIDDEN, E::LAYER_COLOR_SELECTED_BORDER, E::LAYER_COLOR_NORMAL_BORDER},
    };
    auto same = [](PaintColor const& x, PaintColor const& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer * 100 + c.moving * 10 + c.hidden);
        editor().updateColors(c.layer, c.moving, c.hidden, c.far, b, d, e);
        EXPECT_TRUE(same(b, c.background));
        EXPECT_TRUE(same(d, c.border));
        EXPECT_TRUE(same(e, c.separator));
    }
}

// A picture made smaller keeps a line a pixel wide at its strength and colour, across and up, at
// the factors a row may ask for; a larger one stays the box filter's.
TEST_F(TpLayerRowImageTest, ScaledThumbnailsKeepThinLines)
{
    // An opaque colour with three different parts, so a line that got paler, lost alpha or had its
    // channels swapped would not compare equal.
    const std::uint32_t ink = 0xFF102030u;
    for (const float factor : {0.5f, 0.4f, 0.3f})
        for (const bool across : {true, false}) {
            SCOPED_TRACE(testing::Message() << factor << (across ? " across" : " up"));
            aw::Reference<ilSPMemoryImg> picture(new ilSPMemoryImg(ilSize(150, 66, 1, 4), ilUChar, ilInterleaved));
            auto* words = static_cast<std::uint32_t*>(picture->getDataPtr());
            // Cleared to fully transparent, so the line is the only thing that could give colour
            // to the result.
            std::fill(words, words + 150 * 66, 0u);
            for (int i = 0; i < (across ? 150 : 66); ++i)
                words[across ? 30 * 150 + i : i * 150 + 70] = ink;
            aw::Reference<ilSPMemoryImg> small = TpLayersEditorController::scaleThumbnail(picture.get(), factor, 1);
            ASSERT_TRUE(small);
            // Where the line should land: row 30 at 0.5 goes to 15 and at 0.4 to 12, and column 70
            // at 0.3 goes to 21.
            const int at = static_cast<int>(std::lround((across ? 30 : 70) * factor));
            // The first and last pixel of the line are left out; in between, each must have the
            // exact colour and not a mix with its empty neighbours.
            for (int i = 1; i + 1 < (across ? small->getWidth() : small->getHeight()); ++i)
                EXPECT_EQ(across ? pixelAt(small.get(), i, at) : pixelAt(small.get(), at, i), ink) << i;
        }
    // One black and one white pixel, doubled to four: the outer two must keep their pure colours.
    aw::Reference<ilSPMemoryImg> one(new ilSPMemoryImg(ilSize(2, 1, 1, 4), ilUChar, ilInterleaved));
    static_cast<std::uint32_t*>(one->getDataPtr())[0] = 0xFF000000u;
    static_cast<std::uint32_t*>(one->getDataPtr())[1] = 0xFFFFFFFFu;
    aw::Reference<ilSPMemoryImg> larger = TpLayersEditorController::scaleThumbnail(one.get(), 2.0f, 1);
    ASSERT_TRUE(larger);
    EXPECT_EQ(larger->getWidth(), 4);
    EXPECT_EQ(pixelAt(larger.get(), 0, 0), 0xFF000000u);
    EXPECT_EQ(pixelAt(larger.get(), 3, 0), 0xFFFFFFFFu);
}

} // namespace layerpanetest
