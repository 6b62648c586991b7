// Dragging pane items onto items (kinds by exact class, the first candidate deciding, previews,
// the end of a drag) and the text item renamed in place over a shared edit box.

#include "TpDragAndDropManager.h"
#include "TpPanEditableTextItem.h"
#include "TpPaneTestSupport.h"
#include "TpPaneUtil.h"

#include "awUIImage.h"
#include "awUINativeControl.h"
#include "awUITimer.h"
#include "awUIToolkitImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dragdroptest {

// These item classes add no behaviour. They exist because the drag manager tells kinds apart by
// class, so each test can pick a matching or a foreign kind simply by the type it creates.
class Chip : public awUI::WindowLayoutItem {
public:
    using awUI::WindowLayoutItem::WindowLayoutItem;
};
// Derives from Chip so that a test can show that being a kind of Chip is not enough to start a
// drag.
class SpecialChip final : public Chip {
public:
    using Chip::Chip;
};
class Slot final : public awUI::WindowLayoutItem {
public:
    using awUI::WindowLayoutItem::WindowLayoutItem;
};
class Tray final : public awUI::WindowLayout {
public:
    Tray() : awUI::WindowLayout("Tray", eHorizontal) {}
};

// What the filter was asked, and the names it refuses.
std::vector<std::string> s_asked;
std::vector<std::string> s_refused;
// Each name is logged before the refusal is decided, so s_asked shows which candidates were tried,
// in what order, and where the search stopped.
bool dragDropFilter(awUI::WindowLayoutItem* item)
{
    const std::string name = item->name().asChar();
    s_asked.push_back(name);
    for (const std::string& refused : s_refused)
        if (refused == name)
            return false;
    return true;
}

struct DragDropFixture : ::testing::Test {
    // The two name lists are shared by the whole program and outlive a fixture, so they are
    // emptied first; otherwise one test's refusals would carry into the next. The pane is laid out
    // last, because at() needs the items' regions.
    DragDropFixture()
    {
        s_asked.clear();
        s_refused.clear();
        // A row of three slots (30 x 20 each) below the title; the first two overlap by half.
        row = new awUI::WindowLayout("Row", awUI::WindowLayout::eHorizontal);
        pane.rootLayout()->insertItemFront(row);
        for (const char* name : {"a", "b", "c"}) {
            auto* slot = new Slot(name);
            slot->setSize(30, 20);
            row->addItem(slot);
            slots.push_back(slot);
        }
        chip = new Chip("chip");
        chip->setSize(10, 10);
        row->addItem(chip);
        pane.setController(&controller);
        world.realize(pane);
        pane.layOut();
    }
    // Builds a move event at a fraction fx of the item's width and half its height: for a 30 x 20
    // slot the default is 15 across and 10 down from its corner.
    awUI::MouseEvent at(awUI::WindowLayoutItem* item, double fx = 0.5)
    {
        awUI::Rectangle r;
        EXPECT_TRUE(TpPaneUtil::itemRegion(&pane, item, r));
        const awLinear::Point2 p(r.x() + r.width() * fx, r.y() + r.height() / 2);
        return move(p, p);
    }
    // Registers Chip as the source and Slot as the target kind, using fresh objects that are never
    // dragged themselves: only their class has to match. The targets are a, b and c in row order,
    // and the offsets -5 and 2 come back in the preview test.
    void registerSlots(TpDroppableInfo::Filter filter)
    {
        aw::Reference<awUI::WindowLayoutItem> source(new Chip("proto"));
        aw::Reference<awUI::WindowLayoutItem> kind(new Slot("kind"));
        aw::vector<awUI::WindowLayoutItem*> targets;
        for (awUI::WindowLayoutItem* s : slots)
            targets.push_back(s);
        manager->addInfo(source, source, kind, targets, awString::IString(L"drop.png"), -5, 2, filter);
    }

    TpRecordingResources resources;
    PaneWorld world;
    TestPane pane;
    // Takes the pane's address, so it is declared after the pane and is destroyed before it.
    TestController controller{&pane};
    awUI::WindowLayout* row = nullptr;
    std::vector<awUI::WindowLayoutItem*> slots;
    Chip* chip = nullptr;
    aw::Reference<TpDragAndDropManager> manager{new TpDragAndDropManager};
};

TEST_F(DragDropFixture, OnlyTheExactClassOfTheRegisteredItemStartsADrag)
{
    registerSlots(nullptr);
    SpecialChip derived("derived");
    Slot other("other");
    EXPECT_FALSE(manager->startDrag(&derived));
    EXPECT_EQ(manager->dragItem(), nullptr);
    EXPECT_FALSE(manager->startDrag(&other));
    EXPECT_FALSE(manager->startDrag(nullptr));
    EXPECT_TRUE(manager->startDrag(chip));
    EXPECT_EQ(manager->dragItem(), chip);
    // A failed start forgets the drag that was under way.
    EXPECT_FALSE(manager->startDrag(&derived));
    // The chip's drag had started successfully, yet the refused start leaves no drag info behind,
    // so a caller can't fall back on the earlier drag.
    EXPECT_EQ(manager->dragInfo(), nullptr);
}

// Both registrations have a Chip as source but differ in target kind, Slot and then Tray. The
// result is one info with two groups, and the second group counts even though its target list is
// empty.
TEST_F(DragDropFixture, ASecondRegistrationOfTheSameKindJoinsItsRules)
{
    registerSlots(nullptr);
    aw::Reference<awUI::WindowLayoutItem> source(new Chip("another proto"));
    aw::Reference<awUI::WindowLayoutItem> kind(new Tray);
    TpDragAndDropInfo* info =
        manager->addInfo(source, source, kind, {}, awString::IString(L"insert.png"), 0, 0, nullptr);
    EXPECT_EQ(manager->numInfos(), 1);
    EXPECT_EQ(info->numGroups(), 2);
}

TEST_F(DragDropFixture, TheTargetUnderThePointerGivesItsPreview)
{
    registerSlots(&dragDropFilter);
    ASSERT_TRUE(manager->startDrag(chip));
    awUI::MouseEvent over = at(slots[1]);
    ASSERT_TRUE(manager->allowDrop(&pane, &over));
    EXPECT_EQ(manager->dropTarget(), slots[1]);
    aw::Reference<awUI::Image> image;
    int dx = 0, dy = 0;
    ASSERT_TRUE(manager->getPreviewInfo(image, dx, dy));
    EXPECT_TRUE(image);
    EXPECT_EQ(dx, -5);
    EXPECT_EQ(dy, 2);
    // The picture is loaded again at every call.
    ASSERT_TRUE(manager->getPreviewInfo(image, dx, dy));
    // Two getPreviewInfo calls give two loads. A cached picture would leave the count at 1, and a
    // load during startDrag or allowDrop would push it above 2.
    EXPECT_EQ(resources.timesLoaded("drop.png"), 2);
}

TEST_F(DragDropFixture, NothingDroppableUnderThePointerGivesNoTarget)
{
    registerSlots(nullptr);
    ASSERT_TRUE(manager->startDrag(chip));
    // The pointer is over the dragged chip itself, which sits in the same row but is not among the
    // registered targets.
    awUI::MouseEvent over = at(chip);
    EXPECT_FALSE(manager->allowDrop(&pane, &over));
    EXPECT_EQ(manager->dropTarget(), nullptr);
    aw::Reference<awUI::Image> image;
    int dx = 0, dy = 0;
    EXPECT_FALSE(manager->getPreviewInfo(image, dx, dy));
}

TEST_F(DragDropFixture, ARefusedFirstCandidateEndsTheSearchEvenWithALaterOneUnderThePointer)
{
    // Slot "c" is made to cover "a" too: both lie under the pointer, "a" first.
    registerSlots(&dragDropFilter);
    // The new Chip and Slot only name the source and target kinds of the group to change. The
    // filter given at registration stays in force, as the names it logs below show.
    manager->updateDroppables(aw::Reference<awUI::WindowLayoutItem>(new Chip("p")),
                              aw::Reference<awUI::WindowLayoutItem>(new Slot("k")), {slots[0], slots[0], slots[2]});
    s_refused = {"a"};
    ASSERT_TRUE(manager->startDrag(chip));
    awUI::MouseEvent over = at(slots[0]);
    EXPECT_FALSE(manager->allowDrop(&pane, &over));
    EXPECT_EQ(manager->dropTarget(), nullptr);
    // The list holds slot a twice, so the second entry is under the pointer as well. A search that
    // went on after the refusal would have logged "a" twice.
    EXPECT_EQ(s_asked, std::vector<std::string>({"a"}));
}

TEST_F(DragDropFixture, UpdatedTargetsReplaceTheGroupsItems)
{
    registerSlots(nullptr);
    // Slots a and b drop out although they were registered at first: the new list replaces the old
    // one and is not added to it.
    manager->updateDroppables(aw::Reference<awUI::WindowLayoutItem>(new Chip("p")),
                              aw::Reference<awUI::WindowLayoutItem>(new Slot("k")), {slots[2]});
    ASSERT_TRUE(manager->startDrag(chip));
    awUI::MouseEvent overA = at(slots[0]);
    EXPECT_FALSE(manager->allowDrop(&pane, &overA));
    awUI::MouseEvent overC = at(slots[2]);
    EXPECT_TRUE(manager->allowDrop(&pane, &overC));
    // An unregistered source or target kind changes nothing.
    manager->updateDroppables(aw::Reference<awUI::WindowLayoutItem>(new Slot("p")),
                              aw::Reference<awUI::WindowLayoutItem>(new Slot("k")), {});
    // Both calls pass an empty list. Had either one matched the registered group, slot c would be
    // gone and the last allowDrop would fail.
    manager->updateDroppables(aw::Reference<awUI::WindowLayoutItem>(new Chip("p")),
                              aw::Reference<awUI::WindowLayoutItem>(new Tray), {});
    EXPECT_TRUE(manager->allowDrop(&pane, &overC));
}

TEST_F(DragDropFixture, AfterTheEndOfADragNothingIsDroppable)
{
    registerSlots(nullptr);
    ASSERT_TRUE(manager->startDrag(chip));
    awUI::MouseEvent over = at(slots[0]);
    ASSERT_TRUE(manager->allowDrop(&pane, &over));
    // The result is false here even though a target was held a moment before. Ending the drag also
    // clears the target and its group, and the same event over the same slot is then refused
    // because no drag is under way.
    EXPECT_FALSE(manager->endDrag());
    EXPECT_EQ(manager->dropTarget(), nullptr);
    EXPECT_EQ(manager->dropGroup(), nullptr);
    EXPECT_FALSE(manager->allowDrop(&pane, &over));
}

// --- the editable text item

struct EditableTextFixture : ::testing::Test {
    // The edit box is made first because the item takes it in its constructor. The 120 x 30 size
    // and the drawn font size of 11 are the numbers that the frame test works from.
    EditableTextFixture()
    {
        pane.setController(&controller);
        box = aw::Reference<awUI::EditBox>(new awUI::EditBox("Editor", &pane));
        item = new TpPanEditableTextItem("Name", box, &pane);
        item->setSize(120, 30);
        pane.rootLayout()->insertItemFront(item);
        world.realize(pane);
        pane.layOut();
        item->setFontSizeForDrawImage(11);
        item->setContentText(awString::IString(L"Round Brush"));
        item->textEditedSignal.connect(edits, [this](TpPanEditableTextItem const*, awString::IString const& text) {
            edited.push_back(text.asUTF8());
        });
    }
    // The box's toolkit implementation is deleted by hand here, while the box is still held: the
    // members' references are released only after this body has run.
    ~EditableTextFixture() { delete box->getToolkitImpl(); }
    // Presses the left button 5 in and 5 down from the item's corner; the count tells a single
    // click from a double one.
    awUI::MouseEvent click(int clicks)
    {
        awUI::Rectangle r;
        EXPECT_TRUE(TpPaneUtil::itemRegion(&pane, item, r));
        const awLinear::Point2 p(r.x() + 5, r.y() + 5);
        return press(p, p, awUI::MouseEvent::eLeft, clicks);
    }

    TpRecordingResources resources;
    PaneWorld world;
    TestPane pane;
    TestController controller{&pane};
    aw::Reference<awUI::EditBox> box;
    TpPanEditableTextItem* item = nullptr;
    awRTB::SignalClient edits;
    std::vector<std::string> edited;
};

TEST_F(EditableTextFixture, ADoubleClickPutsTheEditBoxOverTheItemTopLeft)
{
    awUI::MouseEvent twice = click(2);
    EXPECT_TRUE(item->onMouseEvent(twice));
    EXPECT_FALSE(item->isEditing()); // the edit begins on the next turn of the run loop
    // Calls the timer's handler directly, standing in for the turn of the run loop that would
    // start the edit.
    item->onSetFocus(item->focusTimer());
    ASSERT_TRUE(item->isEditing());
    EXPECT_FALSE(item->isVisible());
    // While the box stands in for it, the item is neither drawn nor hit; both are restored when
    // the edit ends.
    EXPECT_FALSE(item->isHitable());
    awUI::Rectangle r;
    ASSERT_TRUE(TpPaneUtil::itemRegion(&pane, item, r));
    const int th = TpPanTextItemRep::getTextHeight(item->contentText(), 11.0f, item->fontName());
    ASSERT_LE(th, 30);
    const awUI::Rectangle frame = box->getFrame();
    EXPECT_DOUBLE_EQ(frame.x(), r.x());
    EXPECT_DOUBLE_EQ(frame.y(), r.y());
    EXPECT_DOUBLE_EQ(frame.width(), 120);
    // The box loses half of the height that the text leaves free. With a text height of 20, that
    // is 30 - (30 - 20) * 0.5 = 25. The check above makes sure the text is no taller than the
    // item, so the free height is not negative.
    EXPECT_DOUBLE_EQ(frame.height(), 30 - (30 - th) * 0.5);
    EXPECT_EQ(std::string(box->text().asUTF8()), "Round Brush");
    // The box uses its own font size of 18, not the 11 the item draws with.
    EXPECT_FLOAT_EQ(box->fontSize(), 18.0f);
}

TEST_F(EditableTextFixture, TheEndOfTheEditReportsTheTextAndLeavesTheDrawnTextToTheReceiver)
{
    item->onSetFocus(item->focusTimer());
    box->setText(awString::IString(L"Soft Pencil"));
    // Gaining activation leaves the edit running; only the deactivation below ends it and reports
    // the text.
    box->notifyActivated(true);
    EXPECT_TRUE(item->isEditing());
    box->notifyActivated(false);
    EXPECT_FALSE(item->isEditing());
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isHitable());
    EXPECT_FALSE(box->shown());
    EXPECT_EQ(edited, std::vector<std::string>({"Soft Pencil"}));
    // The item still shows the old name after the edit. Whoever receives the signal has to call
    // setContentText to accept the new one, as the end of this test does.
    EXPECT_EQ(std::string(item->contentText().asUTF8()), "Round Brush");
    // The item no longer listens: a later deactivation is not an edit of it.
    box->notifyActivated(false);
    EXPECT_EQ(edited.size(), 1u);
    item->setContentText(awString::IString(L"Soft Pencil"));
    EXPECT_EQ(std::string(item->contentText().asUTF8()), "Soft Pencil");
}

// The item holds a null edit box reference. The focus step must then leave it visible and not
// editing, since there is nothing to put in its place.
TEST_F(EditableTextFixture, WithoutAnEditBoxADoubleClickEditsNothing)
{
    TpPanEditableTextItem bare("Bare", aw::Reference<awUI::EditBox>(), &pane);
    bare.onSetFocus(bare.focusTimer());
    EXPECT_FALSE(bare.isEditing());
    EXPECT_TRUE(bare.isVisible());
}

TEST_F(EditableTextFixture, AFirstPressIsReportedAndGoesOnToThePane)
{
    int pressed = 0;
    item->pressedSignal.connect(edits, [&](TpPanEditableTextItem const*) { ++pressed; });
    awUI::MouseEvent once = click(1);
    // The press is signalled but not consumed: false lets the event go on to the pane, whereas the
    // double click returns true. The move afterwards is not consumed either, and it leaves the
    // count at 1.
    EXPECT_FALSE(item->onMouseEvent(once));
    EXPECT_EQ(pressed, 1);
    awUI::MouseEvent moving = move(awLinear::Point2(1, 1));
    EXPECT_FALSE(item->onMouseEvent(moving));
    EXPECT_EQ(pressed, 1);
}

} // namespace dragdroptest
