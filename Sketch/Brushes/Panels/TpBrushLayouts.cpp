/*
 * Turns brush and group records into the brush pane's item tree and later pushes new records into
 * the same items. Constructors and init build the items; refresh reuses them by position, hides
 * the surplus and, in the library, adds rows or groups that are lacking, after which positions are
 * marked as not computed and laid out again. The raw pointers kept in members and vectors name
 * items that also sit in the layout tree, so both must change together. A click on an icon goes to
 * the pane controller, while a press on a group goes through its container, which tracks the one
 * active group.
 */
#include "TpBrushLayouts.h"

#include "TpBrushPaletteControllerProxy.h"
#include "TpBrushPane.h"
#include "TpBrushPaneController.h"
#include "TpBrushPresetIconManager.h"
#include "TpBrushPresets.h"
#include "TpMultiStateGenericItemRep.h"
#include "TpPanEditableTextItem.h"
#include "TpPaneUtil.h"
#include "awUIColor.h"
#include "awUIEvent.h"
#include "awUIImage.h"
#include "awUINativeControl.h"
#include "ilSPMemoryImg.h"

#include <algorithm>

namespace {

// The pattern must take a string and then an int: "BrushGroup" with 3 gives "BrushGroup.3" by
// default, while "%s%d" leaves out the dot.
awString::CString brushLayoutName(awString::CString const& base, int n, char const* pattern = "%s.%d")
{
    awString::CString out;
    out.format(pattern, base.asChar(), n);
    return out;
}

awString::IString brushLayoutText(char const* s) { return awString::IString(s, awString::eUTF8); }

// Marks every position (and the sizes of nested layouts) as not computed and lays out again.
void brushLayoutRedo(awUI::WindowLayout& layout)
{
    layout.setSizeUninited();
    for (int i = 0; i < layout.numItems(); ++i) {
        awUI::WindowLayoutItem* child = layout.itemAt(i);
        child->setPosUninited();
    }
    layout.calcAndUpdateLayoutRect();
}

aw::Reference<awUI::Color> groupUnselectedColour() { return awUI::Color::fromRGBA(239, 239, 239, 255); }
aw::Reference<awUI::Color> groupActiveNameColour() { return awUI::Color::fromRGBA(0, 0, 0, 255); }
aw::Reference<awUI::Color> groupInactiveNameColour() { return awUI::Color::fromRGBA(92, 91, 91, 255); }

TpBrushPaneController* brushLayoutController() { return TpBrushPaneController::instance(); }

} // namespace

// --- the icon

TpBrushLayoutItem::TpBrushLayoutItem(awString::CString const& name, int id, int) : awUI::WindowLayoutItem(name), m_id(id)
{
    setSize(kSize, kSize);
    setItemRep(new TpBrushItemImageRep("BrushRep"));
}

TpBrushLayoutItem::~TpBrushLayoutItem() = default;

// Reuses the item for another brush. The representation is reset before the new names are set
// because loadBrushState skips a state that already has a picture, so the previous brush would go
// on showing.
void TpBrushLayoutItem::setBrush(BrushIconInfo const& info)
{
    m_id = static_cast<int>(info.id);
    setTip(info.displayName);
    // With a representation of another type, or none, the cast gives null and only the id and the
    // tooltip change.
    if (TpBrushItemImageRep* rep = TpBrushItemImageRep::asMe(itemRep())) {
        rep->reset();
        rep->setImages(info.normalIcon, info.selectedIcon, info.disabledIcon, info.fourthIcon);
    }
}

void TpBrushLayoutItem::clearBrush()
{
    m_id = -1;
    setTip(awString::IString());
    // A new representation drops the picture names together with the loaded pictures, so a later
    // draw has nothing to load again.
    setItemRep(new TpBrushItemImageRep("BrushRep"));
}

void TpBrushLayoutItem::updateInfo()
{
    if (m_id >= 0)
        setTip(TpBrushPresets::theOne()->getBrushDisplayName(static_cast<std::uint32_t>(m_id)));
}

void TpBrushLayoutItem::setSelected()
{
    // An empty drop place can be visible and hit-testable with id -1; a click on it must not reach
    // the controller.
    if (m_id >= 0)
        brushLayoutController()->changeBrush(m_id);
}

bool TpBrushLayoutItem::onMouseEvent(awUI::MouseEvent& event)
{
    if (event.isFinalRelease())
        setSelected();
    return true;
}

TpBrushItemImageRep::TpBrushItemImageRep(awString::CString const& name) : TpPaneGenericItemRep(name) {}

TpBrushItemImageRep::~TpBrushItemImageRep() = default;

TpBrushItemImageRep* TpBrushItemImageRep::asMe(awUI::WindowLayoutItemRep* rep) { return dynamic_cast<TpBrushItemImageRep*>(rep); }

void TpBrushItemImageRep::loadBrushState(EState state)
{
    // A state with a picture, or without a name, needs no work. A failed load leaves the state
    // without a picture, so this test lets the next draw try again.
    if (imageOfState(state) != nullptr || getImagesName()[state].isEmpty())
        return;
    // The manager has to exist before sInstance() is used on the next line.
    TpBrushPresetIconManager::makeMeTheOne();
    aw::Reference<ilSPMemoryImg> picture = TpBrushPresetIconManager::sInstance().loadImage(getImagesName()[state]);
    if (!picture)
        return;
    aw::Reference<awUI::Image> image(new awUI::Image(picture.get(), 1.0f));
    setImageOfState(state, image.get());
}

awUI::Image* TpBrushItemImageRep::stateImage(EState state)
{
    // Loading waits until a picture is asked for, so slots that are not drawn cost no image reads.
    loadBrushState(state);
    // A state without a picture of its own shows the normal one, which may not have been drawn.
    if (imageOfState(this->state()) == nullptr)
        loadBrushState(eNormal);
    return GenericLayoutItemRep::stateImage();
}

// --- a quick-access line

TpBrushLineLayout::TpBrushLineLayout() : awUI::WindowLayout("Brush", eHorizontal) {}

TpBrushLineLayout::TpBrushLineLayout(awString::CString const& name, std::vector<BrushIconInfo> const& brushes)
    : awUI::WindowLayout(name, eVertical)
{
    for (std::size_t i = 0; i < brushes.size(); ++i) {
        auto* item = new TpBrushLayoutItem(brushLayoutName(name, static_cast<int>(i)), static_cast<int>(brushes[i].id), -1);
        item->setBrush(brushes[i]);
        // Inserting at the front puts each new icon below the ones before it, which leaves record
        // 0 at the top. m_items keeps record order, so refresh can match items and records by
        // index.
        insertItemFront(item);
        m_items.push_back(item);
    }
    calcAndUpdateLayoutRect();
}

TpBrushLineLayout::~TpBrushLineLayout() = default;

awUI::Rectangle TpBrushLineLayout::getDefaultVisibleRect() const
{
    // Heights count upwards, so the top of the line is at its full height. Ten icons are 400 high
    // and the rectangle starts at 80; five icons are 200 high and it starts at -120, still ending
    // at the top of the first icon.
    return awUI::Rectangle(0, getFullHeight() - kVisibleHeight, 40, kVisibleHeight);
}

TpBrushLayoutItem* TpBrushLineLayout::getBrushItem(int id) const
{
    // Emptied items have id -1, so callers should ask for real ids; the first match in record
    // order wins.
    for (TpBrushLayoutItem* item : m_items)
        if (item->getId() == id)
            return item;
    return nullptr;
}

// The constructor fixes the number of items. A line built with ten icons and refreshed with eight
// still reports a height of 400, because getFullHeight counts hidden items too.
void TpBrushLineLayout::refresh(std::vector<BrushIconInfo> const& brushes)
{
    for (int i = 0; i < m_items.size(); ++i) {
        TpBrushLayoutItem* item = m_items[i];
        if (static_cast<std::size_t>(i) < brushes.size()) {
            item->setBrush(brushes[i]);
            item->setVisible(true);
            item->setHitable(true);
        } else {
            // The quick list became shorter than the line: the slot shows nothing.
            item->clearBrush();
            // Hiding alone is not relied on: the item is also made not hit-testable, so the empty
            // place takes no clicks.
            item->setVisible(false);
            item->setHitable(false);
        }
    }
}

void TpBrushLineLayout::updateBrushes()
{
    for (TpBrushLayoutItem* item : m_items)
        item->updateInfo();
}

// --- the line container

TpBrushLineContainerLayout::TpBrushLineContainerLayout(std::vector<BrushIconInfo> const& brushes, int columns)
    : awUI::WindowLayout("BrushPane.Palette.BrushContainer", eHorizontal), m_columns(std::max(columns, 1))
{
    // m_columns is at least 1, which protects the division in split and guarantees one part for
    // each line made here.
    const auto parts = split(brushes);
    for (int c = 0; c < m_columns; ++c) {
        auto* line = new TpBrushLineLayout(brushLayoutName("BrushPane.Palette.BrushLine", c + 1, "%s%d"), parts[c]);
        addItem(line);
        // The unit of margin on every line but the first is the gap getFullWidth counts: two lines
        // give 2 x 41 - 1 = 81.
        line->setMargin(c == 0 ? 0 : 1, 0, 0, 0);
        m_lines.push_back(line);
    }
}

TpBrushLineContainerLayout::~TpBrushLineContainerLayout() = default;

std::vector<std::vector<BrushIconInfo>> TpBrushLineContainerLayout::split(std::vector<BrushIconInfo> const& brushes) const
{
    // The division rounds down, so all parts have the same length and no range runs past the list.
    // Twenty records in two columns give n = 10: records 0 to 9, then 10 to 19.
    const std::size_t n = brushes.size() / static_cast<std::size_t>(m_columns);
    std::vector<std::vector<BrushIconInfo>> parts(m_columns);
    for (int c = 0; c < m_columns; ++c)
        parts[c].assign(brushes.begin() + c * n, brushes.begin() + c * n + n);
    return parts;
}

void TpBrushLineContainerLayout::getBrushLines(aw::vector<TpBrushLineLayout*>& out) const
{
    // Appends to the caller's vector without clearing it.
    for (TpBrushLineLayout* line : m_lines)
        out.push_back(line);
}

TpBrushLayoutItem* TpBrushLineContainerLayout::getBrushItem(int id) const
{
    for (TpBrushLineLayout* line : m_lines)
        if (TpBrushLayoutItem* item = line->getBrushItem(id))
            return item;
    return nullptr;
}

void TpBrushLineContainerLayout::refresh(std::vector<BrushIconInfo> const& brushes)
{
    // The split follows the new record count, so a brush can move to another line: with 16 records
    // the second of two lines starts at record 8, with 20 at record 10.
    const auto parts = split(brushes);
    for (int c = 0; c < m_lines.size(); ++c)
        m_lines[c]->refresh(parts[c]);
}

void TpBrushLineContainerLayout::updateBrushLines()
{
    for (TpBrushLineLayout* line : m_lines)
        line->updateBrushes();
}

// --- a row of a group

TpBrushSubgroupLayout::TpBrushSubgroupLayout(awString::CString const& name) : awUI::WindowLayout(name, eHorizontal) {}

TpBrushSubgroupLayout::~TpBrushSubgroupLayout() = default;

// Adds an empty slot to the tree and to m_items in one step. k must equal the current number of
// slots, so that the name and the index agree.
TpBrushLayoutItem* TpBrushSubgroupLayout::makeSlot(int k)
{
    auto* slot = new TpBrushLayoutItem(brushLayoutName(name(), k), -1, -1);
    addItem(slot);
    m_items.push_back(slot);
    return slot;
}

void TpBrushSubgroupLayout::init(std::vector<BrushIconInfo> const& brushes)
{
    // Records past the eighteenth are ignored, so the group cuts its brushes into chunks of at
    // most kSlots first. Five brushes show slots 0 to 4 and leave 5 to 17 hidden.
    const int n = std::min<int>(static_cast<int>(brushes.size()), kSlots);
    for (int k = 0; k < n; ++k)
        makeSlot(k)->setBrush(brushes[k]);
    for (int k = n; k < kSlots; ++k) {
        TpBrushLayoutItem* slot = makeSlot(k);
        // An empty group keeps one place to drop a brush on.
        const bool dropPlace = n == 0 && k == 0;
        slot->setVisible(dropPlace);
        slot->setHitable(dropPlace);
    }
}

void TpBrushSubgroupLayout::refresh(std::vector<BrushIconInfo> const& brushes)
{
    const int n = std::min<int>(static_cast<int>(brushes.size()), kSlots);
    for (int k = 0; k < n; ++k) {
        TpBrushLayoutItem* slot = k < m_items.size() ? m_items[k] : makeSlot(k);
        // The slot may have been hidden by an earlier, shorter refresh, so both flags are set
        // again.
        slot->setVisible(true);
        slot->setHitable(true);
        slot->setBrush(brushes[k]);
        // Without this a reused slot could keep the highlighted or selected look of the brush it
        // held before.
        if (slot->itemRep() != nullptr)
            slot->itemRep()->setState(awUI::WindowLayoutItemRep::eNormal);
    }
    for (int k = n; k < m_items.size(); ++k) {
        TpBrushLayoutItem* slot = m_items[k];
        // k starts at n, so this branch runs only for a row without brushes. Its first slot is
        // emptied but not hidden, which keeps the drop place.
        if (k == 0) {
            slot->clearBrush();
            slot->setHitable(slot->isVisible());
        } else {
            // A hidden slot keeps the id of its old brush; searches therefore have to test
            // visibility as well as the id.
            slot->setVisible(false);
            slot->setHitable(false);
        }
    }
    brushLayoutRedo(*this);
}

// --- a group

TpBrushGroupLayout::TpBrushGroupLayout() : awUI::WindowLayout("BrushGroup", eHorizontal) {}

TpBrushGroupLayout::TpBrushGroupLayout(awString::CString const& name, TpBrushGroupContainer* container)
    : awUI::WindowLayout(name, eVertical), m_container(container)
{
}

TpBrushGroupLayout::~TpBrushGroupLayout() = default;

void TpBrushGroupLayout::init(BrushGroupInfo const& info, TpBrushPane* pane)
{
    m_pane = pane;
    // The order of these looks is fixed: 0 is unselected, 1 the single-row picture, 2 the
    // double-row picture. activate and deactivateLook choose them by number.
    auto* background = new TpMultiStateGenericItemRep("BackgroundRep");
    aw::Reference<awUI::GenericLayoutItemRep> unselected(new awUI::GenericLayoutItemRep("UnselectedRep"));
    aw::Reference<awUI::Color> grey = groupUnselectedColour();
    unselected->setColors(grey.get(), grey.get(), grey.get(), grey.get());
    background->addRep(unselected);
    for (auto [name, picture] : {std::pair{"Selected1Rep", L"library_group_sel_single.png"},
                                 std::pair{"Selected2Rep", L"library_group_sel_double.png"}}) {
        aw::Reference<TpPaneGenericItemRep> rep(new TpPaneGenericItemRep(name));
        const awString::IString p(picture);
        rep->setImages(p, p, p, p);
        background->addRep(aw::Reference<awUI::GenericLayoutItemRep>(rep.get()));
    }
    background->setRep(0);
    setItemRep(background);

    m_title = new awUI::WindowLayout("BrushGroupTitle", eHorizontal);
    m_title->setSize(760, 42);
    // Each insertion at the front goes below what is already there, so the title must come first,
    // then the rows, and the separator last.
    insertItemFront(m_title);
    // The edit box belongs to the pane and is shared by its groups; without a pane the name item
    // gets a null one.
    aw::Reference<awUI::EditBox> editBox(pane != nullptr ? pane->editBox() : nullptr);
    m_nameItem = new TpPanEditableTextItem("GroupName", editBox, pane);
    m_nameItem->setSize(200, 42);
    m_title->addItem(m_nameItem)->setPos(10, 0);
    setGroupNameItemTextStyle();
    m_nameItem->setContentText(info.displayName);
    m_nameItem->textEditedSignal.connect(this, &TpBrushGroupLayout::onEditBoxUnactivated, client());
    // Pressing the name activates the group through this signal, on the same path as a press on
    // the group itself.
    m_nameItem->pressedSignal.connect(this, &TpBrushGroupLayout::onActivate, client());

    m_mmIcon = new awUI::WindowLayoutItem("BrushGroupMM");
    m_mmIcon->setSize(25, 25);
    auto* mmRep = new TpPaneGenericItemRep("BrushGroupMMRep");
    const awString::IString mm(L"PrimeMMBlue.png");
    mmRep->setImages(mm, mm, mm, mm);
    m_mmIcon->setItemRep(mmRep);
    m_title->addItem(m_mmIcon)->setPos(727, 8);
    // The marking-menu icon belongs to the active group, so it stays hidden until activate shows
    // it.
    m_mmIcon->setVisible(false);
    m_mmIcon->setHitable(false);

    m_groupId = info.index;
    m_groupName = info.displayName;

    std::vector<BrushIconInfo> chunk;
    int number = 1;
    // Forty brushes make rows of 18, 18 and 4. createSubgroup empties the chunk, so each row
    // starts from nothing.
    for (BrushIconInfo const& brush : info.brushes) {
        chunk.push_back(brush);
        if (chunk.size() == TpBrushSubgroupLayout::kSlots)
            createSubgroup(chunk, number++);
    }
    // Thirty-six brushes fill two rows exactly and leave an empty chunk, which adds no third row.
    // A group without brushes still gets one row, for its drop place.
    if (!chunk.empty() || info.brushes.empty())
        createSubgroup(chunk, number);

    m_separator = new awUI::WindowLayoutItem("Separator");
    m_separator->setSize(720, 2);
    // The title's 42, this margin's 29 and the separator's 2 add up to the 73 that
    // visibleGroupsHeight counts for a group; change them together.
    m_separator->setMargin(20, 29, 20, 0);
    m_separator->setHitable(false);
    auto* separatorRep = new TpMultiStateGenericItemRep("SeparatorRep");
    aw::Reference<TpPaneGenericItemRep> shown(new TpPaneGenericItemRep("ShownRep"));
    const awString::IString line(L"library_separator.png");
    shown->setImages(line, line, line, line);
    separatorRep->addRep(aw::Reference<awUI::GenericLayoutItemRep>(shown.get()));
    // Look 1 has no pictures, so the separator disappears while keeping its room in the layout.
    // updateSeparator switches between the two looks.
    separatorRep->addRep(aw::Reference<awUI::GenericLayoutItemRep>(new TpPaneGenericItemRep("HiddenRep")));
    separatorRep->setRep(0);
    m_separator->setItemRep(separatorRep);
    insertItemFront(m_separator);
}

void TpBrushGroupLayout::createSubgroup(std::vector<BrushIconInfo>& brushes, int number)
{
    auto* row = new TpBrushSubgroupLayout(brushLayoutName("BrushSubGroup", number));
    row->init(brushes);
    row->setHitable(true);
    insertItemFront(row);
    row->setMargin(20, 0, 0, 0);
    m_subgroups.push_back(row);
    // Both callers go on filling the same vector, so it has to be handed back empty.
    brushes.clear();
}

void TpBrushGroupLayout::refresh(BrushGroupInfo const& info)
{
    m_groupId = info.index;
    m_groupName = info.displayName;
    if (m_nameItem != nullptr)
        m_nameItem->setContentText(info.displayName);
    int used = 0;
    std::vector<BrushIconInfo> chunk;
    // Writes the collected chunk into the next existing row, or makes a row when they have run
    // out; both branches leave the chunk empty.
    auto flush = [&] {
        if (used < m_subgroups.size()) {
            m_subgroups[used]->setVisible(true);
            m_subgroups[used]->refresh(chunk);
            chunk.clear();
        } else {
            createSubgroup(chunk, used + 1);
            // The separator stays the lowest item.
            aw::Reference<awUI::WindowLayoutItem> keep(m_separator);
            // A new row was inserted below the separator, so the separator is taken out and put in
            // front again. The reference above keeps it alive while it is outside the tree.
            removeItem(m_separator);
            insertItemFront(m_separator);
        }
        ++used;
    };
    for (BrushIconInfo const& brush : info.brushes) {
        chunk.push_back(brush);
        if (chunk.size() == TpBrushSubgroupLayout::kSlots)
            flush();
    }
    if (!chunk.empty() || info.brushes.empty())
        flush();
    // Going from 40 brushes to 20 uses two rows and hides the third, which keeps its old slots and
    // can be filled again later.
    for (int r = used; r < m_subgroups.size(); ++r)
        m_subgroups[r]->setVisible(false);
    layOutAgain();
}

// Row visibility may have changed, so old positions are marked invalid before the calculation;
// otherwise items could stay where the previous set of rows had put them.
void TpBrushGroupLayout::layOutAgain()
{
    if (m_title != nullptr)
        m_title->setPosUninited();
    for (TpBrushSubgroupLayout* row : m_subgroups)
        row->setPosUninited();
    if (m_separator != nullptr)
        m_separator->setPosUninited();
    setSizeUninited();
    calcAndUpdateLayoutRect();
}

int TpBrushGroupLayout::numVisibleRows() const
{
    int n = 0;
    for (TpBrushSubgroupLayout* row : m_subgroups)
        n += row->isVisible() ? 1 : 0;
    return n;
}

void TpBrushGroupLayout::setGroupNameItemTextStyle()
{
    // The drop template is made without init, so its item pointers stay null; the null tests in
    // the other methods cover that case too.
    if (m_nameItem == nullptr)
        return;
    m_nameItem->setFontName(brushLayoutText(TpBrushPane::lightFontName()));
    m_nameItem->setFontSize(12);
    m_nameItem->setFontSizeForDrawImage(12);
    m_nameItem->setTextColor(groupInactiveNameColour().get());
}

void TpBrushGroupLayout::deactivateLook()
{
    if (m_mmIcon != nullptr) {
        m_mmIcon->setVisible(false);
        m_mmIcon->setHitable(false);
    }
    if (auto* background = TpMultiStateGenericItemRep::asMe(itemRep()))
        background->setRep(0);
    if (m_nameItem != nullptr) {
        m_nameItem->setTextColor(groupInactiveNameColour().get());
        // Shows the last accepted name again, in place of whatever text the item holds.
        m_nameItem->setContentText(m_groupName);
    }
    if (m_pane != nullptr)
        m_pane->updateItem(this, true, false);
}

void TpBrushGroupLayout::activate(bool on)
{
    // Switching off changes only the look; the controller's selected group is left as it is.
    if (!on) {
        deactivateLook();
        return;
    }
    if (m_mmIcon != nullptr) {
        m_mmIcon->setVisible(true);
        m_mmIcon->setHitable(true);
    }
    const int rows = numVisibleRows();
    if (auto* background = TpMultiStateGenericItemRep::asMe(itemRep())) {
        if (rows <= 1)
            background->setRep(1);
        else if (rows == 2)
            background->setRep(2);
    }
    // Runs on every activation, also when the group was active already, so the controller's
    // selection follows each press.
    brushLayoutController()->paletteController().selectGroup(m_groupId);
    if (m_nameItem != nullptr) {
        m_nameItem->setTextColor(groupActiveNameColour().get());
        m_nameItem->setContentText(m_groupName);
    }
    if (m_pane != nullptr)
        m_pane->updateItem(this, true, false);
}

TpBrushLayoutItem* TpBrushGroupLayout::backBrushItem() const
{
    TpBrushLayoutItem* back = nullptr;
    for (TpBrushSubgroupLayout* row : m_subgroups) {
        // A hidden row can still hold slots marked visible, so the row is tested before its slots.
        if (!row->isVisible())
            continue;
        for (TpBrushLayoutItem* slot : row->items())
            if (slot->isHitable() && slot->isVisible())
                back = slot;
    }
    return back;
}

bool TpBrushGroupLayout::onMouseEvent(awUI::MouseEvent& event)
{
    if (!event.isButtonDown())
        return false;
    // Activation comes before the icon test because it makes the icon visible; one press at the
    // icon's place can thus activate the group and open the menu.
    if (m_container != nullptr)
        m_container->doActivateGroup(this);
    awUI::Rectangle icon;
    if (m_pane != nullptr && m_mmIcon != nullptr && m_mmIcon->isVisible() && TpPaneUtil::itemRegion(m_pane, m_mmIcon, icon) &&
        icon.contains(event.getLocalXY())) {
        const awLinear::Point2& at = event.getScreenXY();
        TpBrushPaneController* controller = brushLayoutController();
        // The hit test uses the event's local position, but the menu takes screen coordinates. A
        // result below 1 skips the refresh and leaves the event unconsumed.
        if (controller->startBrushMM(static_cast<int>(at.x), static_cast<int>(at.y)) < 1)
            return false;
        controller->refreshBrushGroupes();
        return true;
    }
    // A plain press has activated the group by now but is still reported as not consumed.
    return false;
}

void TpBrushGroupLayout::onActivate(TpPanEditableTextItem const*)
{
    if (m_container != nullptr)
        m_container->doActivateGroup(this);
}

void TpBrushGroupLayout::onEditBoxUnactivated(TpPanEditableTextItem const*, awString::IString const& text)
{
    // An empty name is refused: neither the stored name nor the group's copy changes.
    if (text.isEmpty())
        return;
    if (m_nameItem != nullptr)
        m_nameItem->setContentText(text);
    (void)brushLayoutController()->setBrushGroupDisplayName(m_groupId, text);
    // activate and deactivateLook write m_groupName back into the name item, so a stale copy would
    // bring the old name back. The pane is refreshed last, after the new name has gone to the
    // controller.
    m_groupName = text;
    if (m_pane != nullptr)
        m_pane->refresh();
}

// --- the group list

TpBrushGroupContainer::TpBrushGroupContainer(awString::CString const& name, std::vector<BrushGroupInfo> const& groups,
                                             int minimumHeight, TpBrushPane* pane)
    : awUI::WindowLayout(name, eVertical), m_pane(pane), m_minimumHeight(minimumHeight)
{
    init(groups);
}

TpBrushGroupContainer::~TpBrushGroupContainer() = default;

// index is the position in the list and only names the layout; the group's id comes from the
// record in init.
TpBrushGroupLayout* TpBrushGroupContainer::makeGroup(int index, BrushGroupInfo const& info)
{
    auto* group = new TpBrushGroupLayout(brushLayoutName("BrushGroup", index), this);
    group->setHitable(true);
    group->init(info, m_pane);
    insertItemFront(group);
    m_groups.push_back(group);
    return group;
}

void TpBrushGroupContainer::init(std::vector<BrushGroupInfo> const& groups)
{
    for (std::size_t i = 0; i < groups.size(); ++i)
        makeGroup(static_cast<int>(i), groups[i]);
    // The placeholder's height depends on the groups, so they must all be in place first.
    updatePlaceholder();
    calcAndUpdateLayoutRect();
}

int TpBrushGroupContainer::visibleGroupsHeight() const
{
    int total = 0;
    for (TpBrushGroupLayout* group : m_groups)
        if (group->isVisible())
            total += 73 + 40 * group->numVisibleRows();
    // One row gives 113, two rows 153; hidden groups add nothing.
    return total;
}

int TpBrushGroupContainer::getFullHeight(bool withoutPlaceholder) const
{
    int total = visibleGroupsHeight();
    double w = 0, h = 0;
    if (!withoutPlaceholder && m_placeholder != nullptr && m_placeholder->getSize(w, h))
        total += static_cast<int>(h);
    return total;
}

TpBrushLayoutItem* TpBrushGroupContainer::findSlot(int id, TpBrushGroupLayout** holder) const
{
    for (TpBrushGroupLayout* group : m_groups)
        for (TpBrushSubgroupLayout* row : group->subgroups()) {
            // Hidden rows and slots keep the ids of earlier brushes, so without both visibility
            // tests a search could return a slot that no longer shows the brush.
            if (!row->isVisible())
                continue;
            for (TpBrushLayoutItem* slot : row->items())
                if (slot->isVisible() && slot->getId() == id) {
                    // The holder is written only on a match, so callers set it to null beforehand.
                    if (holder != nullptr)
                        *holder = group;
                    return slot;
                }
        }
    return nullptr;
}

TpBrushLayoutItem* TpBrushGroupContainer::getBrushItem(int id) const { return findSlot(id, nullptr); }

void TpBrushGroupContainer::updateBrushInfo(int id)
{
    if (TpBrushLayoutItem* slot = getBrushItem(id))
        slot->updateInfo();
}

int TpBrushGroupContainer::getBrushGroupId(int id) const
{
    TpBrushGroupLayout* group = nullptr;
    return findSlot(id, &group) != nullptr ? group->groupId() : -1;
}

void TpBrushGroupContainer::activateGroupWithBrush(int id)
{
    TpBrushGroupLayout* group = nullptr;
    // An id that is not in the library leaves the active group as it was.
    if (findSlot(id, &group) != nullptr)
        doActivateGroup(group);
}

void TpBrushGroupContainer::activateGroup(int index)
{
    if (index >= 0 && index < m_groups.size())
        doActivateGroup(m_groups[index]);
}

int TpBrushGroupContainer::indexOf(TpBrushGroupLayout const* group) const
{
    for (int i = 0; i < m_groups.size(); ++i)
        if (m_groups[i] == group)
            return i;
    return -1;
}

// Switches the active group: separators first, then the old group's look, then the new group's.
// Null just deactivates the current group. Activating the same group again skips the switch but
// still runs activate, which refreshes its look and the controller's selection.
void TpBrushGroupContainer::doActivateGroup(TpBrushGroupLayout* group)
{
    if (group != m_active) {
        if (group != nullptr)
            updateSeparator(group->groupId());
        if (m_active != nullptr)
            m_active->deactivateLook();
    }
    if (group != nullptr)
        group->activate(true);
    m_active = group;
}

void TpBrushGroupContainer::updateSeparator(int groupId)
{
    for (TpBrushGroupLayout* group : m_groups) {
        awUI::WindowLayoutItem* separator = group->separator();
        auto* rep = separator != nullptr ? TpMultiStateGenericItemRep::asMe(separator->itemRep()) : nullptr;
        if (rep == nullptr)
            continue;
        // Hides the lines on both sides of the active group: for group 3, its own separator and
        // that of group 2. This relies on neighbouring groups having consecutive ids.
        const int look = group->groupId() == groupId || group->groupId() == groupId - 1 ? 1 : 0;
        // Separators already in the right look are skipped, so only those that change are redrawn.
        if (rep->activeRep() == look)
            continue;
        rep->setRep(look);
        if (m_pane != nullptr)
            m_pane->updateItem(separator, false, false);
    }
}

void TpBrushGroupContainer::updatePlaceholder()
{
    const int total = visibleGroupsHeight();
    // An existing placeholder is not resized, so refresh removes it before calling here. With a
    // minimum of 400 and one single-row group of 113, the new one is 287 high.
    if (m_placeholder != nullptr || total >= m_minimumHeight)
        return;
    m_placeholder = new awUI::WindowLayoutItem("Placeholder");
    m_placeholder->setSize(40, m_minimumHeight - total);
    insertItemFront(m_placeholder);
}

void TpBrushGroupContainer::refresh(std::vector<BrushGroupInfo> const& groups)
{
    for (int i = 0; i < m_groups.size(); ++i)
        if (static_cast<std::size_t>(i) >= groups.size())
            m_groups[i]->setVisible(false);
    if (m_placeholder != nullptr) {
        // The old placeholder goes before groups are added, because new groups are inserted at the
        // front and would otherwise land below it. The pointer is cleared at once, as the item may
        // not outlive its removal.
        removeItem(m_placeholder);
        m_placeholder = nullptr;
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (static_cast<int>(i) < m_groups.size()) {
            m_groups[i]->setVisible(true);
            m_groups[i]->refresh(groups[i]);
        } else {
            // Records past the existing groups get new ones; i then equals m_groups.size(), which
            // keeps list positions and records in step.
            makeGroup(static_cast<int>(i), groups[i]);
        }
    }
    updatePlaceholder();
    if (m_placeholder != nullptr)
        m_placeholder->setPosUninited();
    // Hiding or adding a group, or changing its rows, moves the groups around it, so every
    // position is computed afresh.
    for (TpBrushGroupLayout* group : m_groups)
        group->setPosUninited();
    setSizeUninited();
    calcAndUpdateLayoutRect();
}

void TpBrushGroupContainer::getAllGroups(aw::vector<TpBrushGroupLayout*>& out) const
{
    // Hidden groups are included, and the caller's vector is not cleared first.
    for (TpBrushGroupLayout* group : m_groups)
        out.push_back(group);
}

TpBrushMainLayout::~TpBrushMainLayout() = default;
TpBrushPaletteLayout::~TpBrushPaletteLayout() = default;
TpBrushLibraryLayout::~TpBrushLibraryLayout() = default;
