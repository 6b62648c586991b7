/*
 * Builds the strip of tool buttons as a row of layout items and turns pointer events on them into
 * looks and controller calls. onInit fills the row once from TpToolItems, and each button's
 * representation carries the id by which findToolItem finds it later. handleHit records the
 * pressed item and changes its look; handleMousePress then passes that item's id and resulting
 * state to the controller. The controller answers through updateToolIcon and enableToolIcon.
 * Stored placement comes from TpModelessDialogManager, and handleDocked swaps the grip and
 * background pictures.
 */
#include "TpToolPane.h"

#include "TpModelessDialogManager.h"
#include "TpPaneItemColorRep.h"
#include "TpPaneItemImageRep.h"
#include "TpPaneUtil.h"
#include "TpToolItems.h"
#include "TpToolPaneController.h"
#include "awUIDockAttribute.h"
#include "awUIEvent.h"
#include "awUIFactory.h"
#include "awUIWindow.h"
#include "awUIWindowDockStyle.h"

#include <algorithm>
#include <cstdio>

namespace {
// The title bar the strip's default place was laid out under (points).
constexpr int kUsualBarHeight = 23;

using State = awUI::WindowLayoutItemRep::EState;

// isMoveGrip recognises the grips by these names, and the redraw of the left one looks it up the
// same way, so the items made in initItems must carry exactly these strings.
const char* const kLeftGripName = "ToolPane.LeftGrip";
const char* const kRightGripName = "ToolPane.RightGrip";

// The grip pictures and the background of one look (normal, over; pressed shows over).
struct ToolPaneLook {
    const wchar_t* left;
    const wchar_t* leftOver;
    const wchar_t* right;
    const wchar_t* rightOver;
    const wchar_t* background;
};
constexpr ToolPaneLook kFloatingLook{L"toolbar_handleL.png", L"toolbar_handleL_over.png", L"toolbar_handleR.png",
                                     L"toolbar_handleR_over.png", L"tool_pane_background.png"};
constexpr ToolPaneLook kTopLook{L"toolbar_handleL_top.png", L"toolbar_handleL_top_over.png", L"toolbar_handleR_top.png",
                                L"toolbar_handleR_top_over.png", L"tool_pane_background_top.png"};
constexpr ToolPaneLook kBottomLook{L"toolbar_handleL_bottom.png", L"toolbar_handleL_bottom_over.png",
                                   L"toolbar_handleR_bottom.png", L"toolbar_handleR_bottom_over.png",
                                   L"tool_pane_background_bottom.png"};

ToolPaneLook const& lookFor(int look)
{
    return look == TpToolPane::eTopLook ? kTopLook : look == TpToolPane::eBottomLook ? kBottomLook
                                                                                     : kFloatingLook;
}

// The grip's image representation, made (with empty names) when it has none yet.
TpPaneItemImageRep* gripRep(awUI::WindowLayoutItem* grip, unsigned int id)
{
    if (!grip)
        return nullptr;
    // The representation already there is reused when only the pictures change. One of another
    // class counts as missing and is replaced.
    if (auto* rep = dynamic_cast<TpPaneItemImageRep*>(grip->itemRep()))
        return rep;
    auto* rep = new TpPaneItemImageRep(id, awString::IString(), awString::IString(), awString::IString(), awString::IString());
    grip->setItemRep(rep);
    return rep;
}

// Null for a null item and for a separator's line, whose representation is a colour; pressItem and
// overItem use that as their test for a button. The grips carry image representations too.
TpPaneItemImageRep* buttonRep(awUI::WindowLayoutItem const* item)
{
    return item ? dynamic_cast<TpPaneItemImageRep*>(item->itemRep()) : nullptr;
}

awString::CString itemName(const char* format, int number)
{
    // The longest format used here has 20 fixed characters and an int adds at most 11, so 64 bytes
    // are enough; snprintf would cut a longer name rather than overrun the buffer.
    char name[64];
    std::snprintf(name, sizeof name, format, number);
    return awString::CString(name);
}

} // namespace

// --- finding an item by its id

ToolItemFindContext::ToolItemFindContext(unsigned int id)
    : awUI::IWindowCustomVisitContext("com.vrnh.qvx.ToolItemFinder"), m_id(id)
{
}

// Buttons and grips keep their id in an image representation, separators in a colour one, so both
// classes are tried. An item with no representation, or one of another class, does not match.
void ToolItemFindContext::visit(awUI::WindowLayoutItem const* item)
{
    awUI::WindowLayoutItemRep* rep = item->itemRep();
    bool match = false;
    if (auto* image = dynamic_cast<TpPaneItemImageRep*>(rep))
        match = image->id() == m_id;
    else if (auto* color = dynamic_cast<TpPaneItemColorRep*>(rep))
        match = color->id() == m_id;
    if (!match)
        return;
    m_found = true;
    // The walk hands out const items, but the callers need to change the state of the one they
    // find.
    m_item = const_cast<awUI::WindowLayoutItem*>(item);
    setContinue(false);
}

// --- the pane

TpToolPane::TpToolPane()
{
    rootLayout()->setPlacementKind(awUI::WindowLayout::eHorizontal);
}

TpToolPane::~TpToolPane() = default;

// Null when no controller is set or it is of another class. The pointer handlers then still change
// the looks but carry out no command.
TpToolPaneController* TpToolPane::toolController() const
{
    return dynamic_cast<TpToolPaneController*>(controller());
}

awUI::WindowLayoutItem* TpToolPane::findToolItem(unsigned int id)
{
    // The reference keeps the context alive past the walk, so that its result can still be read.
    aw::Reference<ToolItemFindContext> ctx(new ToolItemFindContext(id));
    rootLayout()->visit(ctx.get());
    return ctx->found() ? ctx->foundItem() : nullptr;
}

void TpToolPane::updateToolIcon(int buttonId, bool on)
{
    // A push button has no lasting pressed look, so the call is dropped before the layout is
    // searched.
    if (TpToolItems::theOne().getFlagsById(buttonId) & TpToolItem::ePushButton)
        return;
    awUI::WindowLayoutItem* item = findToolItem(static_cast<unsigned int>(buttonId));
    awUI::WindowLayoutItemRep* rep = item ? item->itemRep() : nullptr;
    if (!rep)
        return;
    // The state is set outright, whatever it was before, so a roll-over look is replaced too;
    // overItem allows for this when the pointer moves on.
    rep->setState(on ? State::ePressed : State::eNormal);
    updateItem(item, true, false);
}

void TpToolPane::enableToolIcon(int buttonId, bool enable)
{
    if (!(TpToolItems::theOne().getFlagsById(buttonId) & TpToolItem::eHasDisabledLook))
        return;
    awUI::WindowLayoutItem* item = findToolItem(static_cast<unsigned int>(buttonId));
    awUI::WindowLayoutItemRep* rep = item ? item->itemRep() : nullptr;
    // True when the look is already the one asked for. With enable true and a normal button it
    // compares false with false and returns; with enable true and a disabled button it compares
    // true with false and goes on. Repeated refreshes therefore cause no redraw and leave a
    // roll-over look alone.
    if (!rep || (rep->state() == State::eDisabled) == !enable)
        return;
    rep->setDisabled(!enable);
    updateItem(item, true, false);
}

// --- building

void TpToolPane::onInit()
{
    // The background picture, not a colour, fills the pane.
    setBackgroundColor(aw::Reference<awUI::Color>());
    TpPane::onInit();
    // Square corners, docked or not.
    for (int& radius : wndStyle()->cornerRadius)
        radius = 0;
    // A pane realized again after a close keeps its items and its docking targets.
    if (!m_leftGrip) {
        // m_leftGrip doubles as the mark that the items exist: initItems sets it first, and a
        // second run would append another full set of buttons.
        initItems();
        dockStyle()->addDockMainWnd(awUI::DockAttribute::eInside, awUI::DockAttribute::eTop | awUI::DockAttribute::eBottom);
    }
    // Must come before getDefaultPosition, which reads the width of the root layout to centre the
    // strip.
    rootLayout()->calcAndUpdateLayoutRect();
    awLinear::Point2 origin;
    getDefaultPosition(origin);
    rootLayout()->setPos(origin.x, origin.y);
    // The pane starts with the floating look; handleDocked changes it when the pane docks.
    updateMoveGripImages(eFloatingLook);
    updateBKImages(eFloatingLook);
    m_initialised = true;
}

// Adds the parts from left to right: the left grip, one item for each table entry, and the right
// grip. The order of the calls is the order on screen.
void TpToolPane::initItems()
{
    awUI::WindowLayout* root = rootLayout();
    m_leftGrip = root->addItem(new awUI::WindowLayoutItem(kLeftGripName));
    m_leftGrip->setSize(kGripWidth, kHeight);

    TpToolItems const& table = TpToolItems::theOne();
    // Separators share one number space with the buttons, because findToolItem searches both. With
    // 25 entries, for example, they are numbered 251, 252 and so on.
    const int count = table.getItemCount();
    // Separator numbers start above every button id.
    int separator = 10 * count + 1;
    for (int i = 0; i < count; ++i) {
        const int id = table.getIdAt(i);
        // Separator entries all have this same id in the table, so it cannot tell them apart; each
        // gets a number of its own instead.
        if (id == TpToolItem::kSeparator) {
            addItemForSeparator(root, separator++);
            continue;
        }
        awString::IString normal, over, pressed, disabled;
        // Pictures and tooltip are fetched by position in the table, while the item itself is made
        // under the id.
        table.getImagesAt(i, normal, over, pressed, disabled);
        addItemForTool(root, id, normal, over, pressed, disabled, table.getToolTipAt(i));
    }

    auto* grip = new awUI::WindowLayout(kRightGripName, awUI::WindowLayout::eHorizontal);
    root->addItem(grip);
    grip->setHitable(true);
    grip->setSize(kGripWidth, kHeight);
    // The close button sits at the top of the grip.
    if (awUI::WindowLayoutItem* close = closeButton())
        grip->addItem(close)->setMargin(3, 2, 1, 29);
    m_rightGrip = grip;
    updateMoveGripImages(eFloatingLook);
}

// The id goes into the item's name and into its representation. The copy in the representation is
// the one read back on a press and matched by findToolItem.
void TpToolPane::addItemForTool(awUI::WindowLayout* layout, int id, awString::IString const& normal,
                                awString::IString const& over, awString::IString const& pressed,
                                awString::IString const& disabled, awString::IString const& tip)
{
    awUI::WindowLayoutItem* item = layout->addItem(new awUI::WindowLayoutItem(itemName("ToolPane.tool_%d", id)));
    item->setSize(kButtonWidth, kHeight);
    item->setTip(tip);
    item->setItemRep(new TpPaneItemImageRep(static_cast<unsigned int>(id), normal, over, pressed, disabled));
}

// The separator is a holder with a thin line inside. The line's width of 1 and its side margins of
// 2 add up to kSeparatorWidth, 2 + 1 + 2 = 5, and its height of 42 with margins of 1 above and
// below fills kHeight, 44. Neither part takes hits.
void TpToolPane::addItemForSeparator(awUI::WindowLayout* layout, int number)
{
    auto* holder = new awUI::WindowLayout(itemName("ToolPane.sep_%d_layout", number), awUI::WindowLayout::eHorizontal);
    layout->addItem(holder);
    holder->setHitable(false);
    holder->setSize(kSeparatorWidth, kHeight);
    awUI::WindowLayoutItem* line = holder->addItem(new awUI::WindowLayoutItem(itemName("ToolPane.sep_%d", number)));
    line->setHitable(false);
    line->setSize(1, kHeight - 2);
    line->setMargin(2, 1, 2, 1);
    // (198, 198, 198) as fractions.
    const float grey = 198.0f / 255.0f;
    line->setItemRep(new TpPaneItemColorRep(static_cast<unsigned int>(number), PaintColor{grey, grey, grey, 1.0f}));
}

// A grip that has not been made yet is skipped, since gripRep returns null for it. No redraw is
// asked for here; handleDocked does that once the grips and the background have both changed.
void TpToolPane::updateMoveGripImages(int look)
{
    ToolPaneLook const& l = lookFor(look);
    if (TpPaneItemImageRep* rep = gripRep(m_leftGrip, kLeftGripId))
        rep->setImages(l.left, l.leftOver, l.leftOver, awString::IString());
    if (TpPaneItemImageRep* rep = gripRep(m_rightGrip, kRightGripId))
        rep->setImages(l.right, l.rightOver, l.rightOver, awString::IString());
}

void TpToolPane::updateBKImages(int look)
{
    // Only the name is kept; onFillBk draws the picture at the next fill.
    m_bkImageName = lookFor(look).background;
}

void TpToolPane::onWindowCreated(awUI::Window* window)
{
    TpPane::onWindowCreated(window);
    // Starts the strip with free drawing shown as the current tool. The button is looked up in the
    // layout, so this has an effect only after initItems has run.
    updateToolIcon(kFreeDrawingButton, true);
}

// --- placing

bool TpToolPane::getDefaultPosition(awLinear::Point2& position) const
{
    int x = 0, y = 0;
    TpModelessDialogManager::theOne().getToolPalettePosition(x, y);
    // Only the pair of both values means that nothing is stored. A position with just one
    // coordinate equal to kNeverPlaced is still taken as a real one.
    if (x != TpModelessDialogManager::kNeverPlaced || y != TpModelessDialogManager::kNeverPlaced) {
        position = awLinear::Point2(x, y);
        return true;
    }
    awUI::Rectangle main;
    awUI::FakeMainWindow* window = nullptr;
    if (awUI::Factory* factory = awUI::Factory::getInstance())
        window = factory->fakeMainWindow();
    if (window != nullptr)
        main = window->getFrame();
    // Relies on the layout having been calculated already, as onInit does before it calls this.
    const double width = rootLayout()->getFrame().width();
    // 90 points below the frame's top under a title bar of the usual 23; where the window's bars
    // are taller (a title bar and a menu bar), as much lower, so that the strip leaves them free.
    const double below = 90 + (window != nullptr ? std::max(0, window->barHeight() - kUsualBarHeight) : 0);
    // Centred on the document window; a strip wider than the window starts at its left edge, so
    // that undo and redo stay on it, and runs past its right edge only as far as the screen allows.
    double left = main.x() + main.width() / 2 - width / 2;
    // Example: a strip 900 wide over a window at x 200 and 600 wide starts at 200. On a work area
    // from 0 to 1000 it would end at 1100, so it is moved left to 100.
    if (width > main.width()) {
        left = main.x();
        awUI::Rectangle work;
        // The document window's screen; the pane's own when the window cannot tell.
        const bool known = (window != nullptr && window->getWorkScreenFrame(work)) || getWorkScreenFrame(work);
        if (known && !work.isEmpty()) {
            if (left + width > work.x() + work.width())
                left = work.x() + work.width() - width;
            // Tested last so that the left edge wins: a strip wider than the whole work area
            // starts at its left edge and runs out at the right.
            if (left < work.x())
                left = work.x();
        }
    }
    // y grows upwards, so the frame's top is y plus height. For a frame at y 100 with height 800
    // and bars 45 high, below is 90 + 22 = 112 and the strip's bottom lies at 900 - 112 = 788.
    position = awLinear::Point2(left, main.y() + main.height() - below);
    return true;
}

int TpToolPane::getDefaultDockPos() const
{
    return TpModelessDialogManager::theOne().getToolPaletteDockPosition();
}

bool TpToolPane::getDefaultDockOffset(awLinear::Point2& offset) const
{
    int x = 0, y = 0;
    TpModelessDialogManager::theOne().getToolPaletteDockOffset(x, y);
    return keptDockOffset(x, y, offset);
}

void TpToolPane::handleMoveDone(awUI::Window* moved)
{
    TpPane::handleMoveDone(moved);
    // Called after the base class has handled the move. The tool controller ignores the call while
    // the pane is being positioned by code.
    if (TpPaneController* c = controller())
        c->storeFrameInfo();
}

// --- looks and drawing

bool TpToolPane::handleDocked(awUI::DockAttribute* attribute, bool docked)
{
    // Undocking, a missing attribute and any edge other than top or bottom all end in the floating
    // look.
    int look = eFloatingLook;
    if (docked && attribute)
        look = attribute->pos() == awUI::DockAttribute::eTop      ? eTopLook
               : attribute->pos() == awUI::DockAttribute::eBottom ? eBottomLook
                                                                  : eFloatingLook;
    // A docked strip has no close button; it comes back when the strip floats again.
    if (awUI::WindowLayoutItem* close = closeButton())
        close->setVisible(!docked);
    updateMoveGripImages(look);
    updateBKImages(look);
    // Has to follow the two updates above, so that the redraw finds the new pictures.
    setUpdateNeed(true, awUI::Rectangle());
    return true;
}

bool TpToolPane::onUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item)
{
    return TpPane::onUpdate(ctx, item);
}

void TpToolPane::onFillBk(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* root, TpPaneImage* image)
{
    // The base class fills first; the picture goes on top of its result.
    TpPane::onFillBk(ctx, root, image);
    if (m_bkImageName.isEmpty() || !image)
        return;
    int left = 0, top = 0, right = 0, bottom = 0;
    root->getMargin(left, top, right, bottom);
    const awUI::Rectangle frame = root->getFrame();
    // The strip leaves out the margins and a grip's width at each end. With no margins and a frame
    // 1000 wide it starts at x 18 and is 964 wide.
    const double x0 = left + kGripWidth, y0 = bottom;
    const awUI::Rectangle strip(x0, y0, frame.width() - left - right - 2 * kGripWidth, frame.height() - bottom - top);
    // A pane too narrow for anything between its grips gives a zero or negative width and gets no
    // picture.
    if (strip.width() <= 0 || strip.height() <= 0)
        return;
    aw::vector<awUI::Rectangle> rects;
    if (!calcItemDrawRects(ctx, strip, rects))
        return;
    // The rectangles are relative to the strip's own corner, so x0 and y0 move them back into the
    // pane.
    for (awUI::Rectangle const& r : rects)
        image->drawBk(m_bkImageName, awUI::Rectangle(r.x() + x0, r.y() + y0, r.width(), r.height()));
}

bool TpToolPane::handleLayoutUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayout const* layout)
{
    // The right grip is a layout (it holds the close button) but draws as an item.
    if (!layout || layout != m_rightGrip)
        return false;
    doItemUpdate(ctx, layout);
    return true;
}

// --- pointer

bool TpToolPane::isMoveGrip(awUI::WindowLayoutItem* item)
{
    return item && (item->name() == awString::CString(kLeftGripName) || item->name() == awString::CString(kRightGripName));
}

bool TpToolPane::handleHitMoveGrip(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over)
{
    if (!TpPane::handleHitMoveGrip(event, item, over))
        return false;
    // Only the grip that was hit changes its state, but both are redrawn below.
    if (awUI::WindowLayoutItemRep* rep = item->itemRep())
        rep->setState(over ? State::eOver : State::eNormal);
    awUI::Rectangle region;
    if (TpPaneUtil::itemRegion(this, awString::CString(kLeftGripName), region))
        setUpdateNeed(false, region);
    updateItem(m_rightGrip, true, true);
    return true;
}

bool TpToolPane::handleHitCloseButton(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over)
{
    if (!TpPane::handleHitCloseButton(event, item, over))
        return false;
    // The right grip lights up with the close button it holds.
    handleHitMoveGrip(event, m_rightGrip, over);
    return true;
}

bool TpToolPane::handleHit(awUI::MouseEvent& event, awUI::WindowLayoutItem* item)
{
    // Every press starts without a pressed button: a press on no button (a separator, the
    // background) must not repeat the command of the one pressed before.
    if (event.isInitialPress())
        m_pressedItem = nullptr;
    // Whatever the base class handles itself neither presses nor lights a button.
    if (TpPane::handleHit(event, item))
        return true;
    // pressItem refuses an item that is no button, so a press on a separator falls through to
    // overItem, which takes back the roll-over look of the button left behind.
    if (event.isButtonDown() && pressItem(item))
        updateItem(item, true, false);
    else
        overItem(item);
    return true;
}

bool TpToolPane::handleHitLeaveItem(awUI::MouseEvent* event, awUI::WindowLayoutItem* item)
{
    // Leaving an item counts as the pointer being over none, which returns a lit button to its
    // normal look.
    if (!TpPane::handleHitLeaveItem(event, item))
        overItem(nullptr);
    return true;
}

// Sets the look that handleMousePress then reports as on or off. A plain button goes from normal
// to pressed on the first press and back to normal on the second; a radio button stays pressed on
// the second, so its tool is reported on again.
bool TpToolPane::pressItem(awUI::WindowLayoutItem* item)
{
    TpPaneItemImageRep* rep = buttonRep(item);
    if (!rep)
        return false;
    // Recorded before the flags are looked at, so that push buttons, whose look stays as it is,
    // still reach the controller.
    m_pressedItem = item;
    const unsigned int flags = TpToolItems::theOne().getFlagsById(static_cast<int>(rep->id()));
    if (flags & TpToolItem::ePushButton)
        return true;
    if (rep->state() != State::ePressed) {
        rep->setState(State::ePressed);
        // overItem returns at once for the item it already holds as hovered. Forgetting the item
        // here lets the button light up again under a resting pointer once a second press has made
        // it normal.
        if (hoveredItem() == item)
            setHoveredItem(nullptr);
    } else if (!(flags & TpToolItem::eRadio)) {
        rep->setState(State::eNormal);
    }
    return true;
}

bool TpToolPane::overItem(awUI::WindowLayoutItem* item)
{
    awUI::WindowLayoutItem* previous = hoveredItem();
    if (item == previous)
        return false;
    // Only the roll-over look is taken back: a button that became pressed (its tool started
    // from a key) or disabled (undo with an empty queue) while hovered keeps that look.
    if (awUI::WindowLayoutItemRep* rep = previous ? previous->itemRep() : nullptr) {
        if (rep->state() == State::eOver) {
            rep->setState(State::eNormal);
            updateItem(previous, true, false);
        }
    }
    TpPaneItemImageRep* rep = buttonRep(item);
    // Over a separator or no item at all there is nothing to light, and the hovered item is
    // cleared.
    if (!rep) {
        setHoveredItem(nullptr);
        return false;
    }
    // A pressed or disabled button keeps its look and is not remembered as hovered, so there is
    // nothing to take back when the pointer leaves. The result is still true, because the pointer
    // is on a button.
    if (rep->state() != State::eNormal && rep->state() != State::eOver) {
        setHoveredItem(nullptr);
        return true;
    }
    rep->setState(State::eOver);
    setHoveredItem(item);
    updateItem(item, true, false);
    return true;
}

bool TpToolPane::handleMousePress(awUI::MouseEvent& event)
{
    if (TpPane::handleMousePress(event))
        return true;
    // Null when the press began on no button, since handleHit clears m_pressedItem at each initial
    // press.
    TpPaneItemImageRep* rep = buttonRep(m_pressedItem);
    if (!rep)
        return false;
    // The state is read after pressItem has changed it, so it says what the button now shows. A
    // push button does not become pressed here and reports false; changeTool looks at the command
    // flag before that value.
    if (TpToolPaneController* c = toolController())
        c->changeTool(static_cast<int>(rep->id()), rep->state() == State::ePressed);
    return true;
}

bool TpToolPane::handleDoubleClick(awUI::MouseEvent& event)
{
    // Uses the button recorded by the press. If the controller has no use for the double click,
    // the base class gets it.
    if (TpPaneItemImageRep* rep = buttonRep(m_pressedItem))
        if (TpToolPaneController* c = toolController())
            if (c->onDoubleClick(rep->id()))
                return true;
    return TpPane::handleDoubleClick(event);
}
