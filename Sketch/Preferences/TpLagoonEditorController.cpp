/*
 * Drives the lagoon preferences page: a composite picture with six menu buttons, hot spots for
 * clicks, and a command list with display rows. A click on the picture selects a menu through
 * setPressedMenu, which rebuilds the item hot spots; a click on an item then makes it the current
 * one, and a chosen command lands on that item. The image keeps raw pointers to buttons owned by
 * m_menuOverlays, so buttons are taken out of or replaced in the image before they are destroyed.
 * Pictures are loaded for m_scale, and another scale means a full uninit and init. Button choices
 * reach the stored definitions only through SaveLagoonOverlays or OnReset.
 */
#include "TpLagoonEditorController.h"

#include "TpLagoonImage.h"
#include "TpLagoonMMData.h"
#include "TpLagoonOverlay.h"
#include "TpMM.h"
#include "TpMMLagoonOverlay.h"
#include "TpMarkingMenu.h"
#include "TpSandboxService.h"
#include "TpSketchLagoon.h"

#include "TpPenEvent.h"
#include "awMarkItem.h"
#include "awMarkMenu.h"
#include "awResourceManager.h"

#include <cmath>
#include <initializer_list>

// Coordinates are in view points, not picture pixels. Entries with two numbers, such as
// MM2=(131,87), take the default radius 25 set in addHotSpotFromLayout. Only the MM entries are
// looked up by this class.
const wchar_t* const TpPreferencesLagoon::kLayout =
    L"Hotspot[MM0]=(55, 131,26);Hotspot[MM1]=(96, 111, 35);Hotspot[MM2]=(131,87);Hotspot[MM3]=(159,56);"
    L"Hotspot[MM4]=(179,18);Hotspot[MM5]=(6,  141,20);Hotspot[CurColor]=(17, 60,15);Hotspot[CurTool]=(16, 87,15);"
    L"Hotspot[Notification]=(16, 16,15);Hotspot[UndoButton]=(104,16,15);Hotspot[RedoButton]=(128,16,13)";

// The order is the index that GetOverlayImage and SetMMOverlay take, so moving a name changes
// which picture a given index picks. Each base name is completed by stockOverlay with its
// suffixes.
const wchar_t* const TpPreferencesLagoon::kStockOverlayNames[kStockOverlayCount] = {
    L"ToolsMM",    L"BrushesMM",  L"ColoursMM",  L"EditMM",     L"FileMM",
    L"Generic1MM", L"Generic2MM", L"Generic3MM", L"Generic4MM", L"Generic5MM"};

namespace {

awResourceManager& resources()
{
    // The manager is made on first use, so the helpers below may run before anything else has
    // asked for it.
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return *awResourceManager::_theOne;
}

// The resource manager's pictures at the editor's scale for the life of the object: the
// double-resolution set above scale 1.
class ScopedPictureScale {
public:
    explicit ScopedPictureScale(float scale) : m_saved(resources().mode())
    {
        // Exactly 1.0 still uses the normal set; 1.25 or 2.0 switches to the double-resolution
        // one. The mode is shared by everyone who uses the manager, which is why the constructor
        // remembers the mode it found and the destructor puts it back, on early returns too.
        resources().setHDMode(scale > 1.0f ? eHighResolution : eNormalResolution);
    }
    ~ScopedPictureScale() { resources().setHDMode(m_saved); }
    ScopedPictureScale(const ScopedPictureScale&) = delete;
    ScopedPictureScale& operator=(const ScopedPictureScale&) = delete;

private:
    EHDMode m_saved;
};

// Gives the key used both for the stored definitions and for the layout lookup: 0 becomes "MM0", 5
// becomes "MM5".
awString::IString menuName(int i)
{
    awString::IString name;
    name.format(L"MM%d", i);
    return name;
}

int rounded(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

// Builds the four names in the order normal, disabled, rolled over, pressed. There is no separate
// disabled picture, so the normal one serves twice: "ToolsMM" yields ToolsMM.png, ToolsMM.png,
// ToolsMM_over.png and ToolsMM_pressed.png.
std::unique_ptr<TpMMLagoonOverlay> stockOverlay(const wchar_t* base)
{
    const awString::IString b(base);
    awString::IString normal(b), over(b), pressed(b);
    normal.append(L".png");
    over.append(L"_over.png");
    pressed.append(L"_pressed.png");
    return std::make_unique<TpMMLagoonOverlay>(0, 0, normal, normal, over, pressed);
}

// The rows of the command list after its heading, in their order; 0 stands for the stock brush
// commands, which take rows only when the table holds them.
const std::uint32_t kFileRows[] = {683, 541, 542, 543, 544};
// These two are the fixed rows that can drop out: when the sandbox service is available they take
// no row, and everything after them moves up by two.
const std::uint32_t kSandboxRows[] = {587, 585};
// Like most sections, this one opens with an id from 683 to 691, the range GetCmdsInfo leaves
// without indentation. The tool rows have no such id of their own and follow the stock brushes
// under kBrushHeading.
const std::uint32_t kEditRows[] = {684, 532, 533, 538, 535, 536, 537, 534, 506, 503, 507, 508};
const std::uint32_t kImageRows[] = {685, 539, 540, 545, 546, 547, 548, 549, 550, 551, 552, 553, 554, 555};
const std::uint32_t kViewRows[] = {686, 502, 501, 500};
const std::uint32_t kLayerRows[] = {687, 504, 590, 592, 591, 594, 593, 595, 596, 597, 598, 599, 600, 601, 602, 603, 589};
const std::uint32_t kToolRows[] = {513, 505, 604, 605, 637, 606, 607, 612, 638, 608, 609, 610, 611};
const std::uint32_t kColorRows[] = {689, 559, 556, 558, 557, 564, 562, 561, 560, 563, 565, 566, 567, 568,
                                    569, 570, 571, 572, 573, 584, 629, 630, 631, 632, 633, 634, 635, 636};
const std::uint32_t kLagoonRows[] = {690, 574, 576, 578, 580, 582, 583};
constexpr std::uint32_t kBrushHeading = 688;
constexpr std::uint32_t kCustomBrushHeading = 691;

// Asked only for the sandbox rows and the stock brushes; the ids of the other sections are placed
// without this test, so adding an id here does not hide it there.
bool notOffered(std::uint32_t id, bool sandbox)
{
    if (id == 575 || id == 577 || id == 579 || id == 581 || id == 586 || id == 588)
        return true;
    if ((id >= 524 && id <= 531) || (id >= 613 && id <= 622) || (id >= 639 && id <= 654))
        return true;
    return sandbox && (id == 587 || id == 585);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TpPreferencesLagoon::TpPreferencesLagoon()
{
    // m_selected starts at 0, so this clears the items of MM0 before its first item is selected.
    // Without the marking-menu tool both steps do nothing and the picture is still built.
    resetMMItemsState();
    if (awMarkMenu* first = menu(0))
        first->selectItem(0);
    init();
}

TpPreferencesLagoon::~TpPreferencesLagoon() { uninit(); }

// Each link may be missing, the tool or the menu at that index, and either gives null. Callers
// must test the result.
awMarkMenu* TpPreferencesLagoon::menu(unsigned index) const
{
    TpMM* tool = TpMM::sTool();
    awMarkingMenu* marking = tool ? tool->getMMenu(static_cast<int>(index)) : nullptr;
    return marking ? marking->markingMenu() : nullptr;
}

awMarkMenu* TpPreferencesLagoon::GetSelectedMM() const { return menu(m_selected); }

// Returns null outside the current buttons, which includes the time after uninit, when the vector
// is empty.
TpMMLagoonOverlay* TpPreferencesLagoon::menuOverlay(int menu) const
{
    return menu >= 0 && menu < static_cast<int>(m_menuOverlays.size()) ? m_menuOverlays[static_cast<std::size_t>(menu)].get()
                                                                       : nullptr;
}

void TpPreferencesLagoon::init()
{
    // The image doubles as the "already built" mark. This makes repeated calls harmless and keeps
    // addMMOverlays from appending a second set of six buttons.
    if (m_image)
        return;
    // Must be in place before the first loadImage and stay until the overlays are made, so that
    // lagoon and buttons come from the same picture set.
    ScopedPictureScale scale(m_scale);
    awResourceManager& r = resources();
    m_image = std::make_unique<TpLagoonImage>(
        r.loadImage(awString::IString(L"SketchLagoon.png")).get(), r.loadImage(awString::IString(L"SketchLagoon_L.png")).get(),
        r.loadImage(awString::IString(L"Nub.png")).get(), r.loadImage(awString::IString(L"Nub_L.png")).get(), 0u, nullptr);
    addOverlaysCollection();
    addMMOverlays();
    // m_selected outlives uninit, so after a change of scale the same menu shows as pressed again.
    // Its item selection starts over at item 0.
    setPressedMenu(m_selected);
}

void TpPreferencesLagoon::uninit()
{
    if (!m_image)
        return;
    // The menu buttons have to leave the image while it still exists, so the image goes last.
    m_stockOverlays.clear();
    removeMMOverlays();
    m_image.reset();
}

void TpPreferencesLagoon::addOverlaysCollection()
{
    m_stockOverlays.clear();
    for (const wchar_t* base : kStockOverlayNames)
        m_stockOverlays.push_back(stockOverlay(base));
}

// Makes one button per menu from its stored definition, then hands them to the image and places
// them. It appends, so m_menuOverlays must be empty on entry; init and OnReset see to that.
void TpPreferencesLagoon::addMMOverlays()
{
    for (int i = 0; i < kMenuCount; ++i) {
        const aw::vector<awString::IString>& stored = TpLagoonMMData::sGet(menuName(i)).overlays();
        // A stored definition may name fewer than four pictures (or none): the missing ones are
        // none.
        awString::IString names[4];
        for (int k = 0; k < 4 && k < stored.size(); ++k)
            names[k] = stored[k];
        m_menuOverlays.push_back(std::make_unique<TpMMLagoonOverlay>(0, 0, names[0], names[1], names[2], names[3]));
    }
    // Added in menu order, which SaveLagoonOverlays relies on when it reads overlay i of the image
    // as menu i.
    for (auto& overlay : m_menuOverlays)
        m_image->AddOverlay(overlay.get());
    awString::IString layout(kLayout);
    layout.toUpperCase();
    // Runs after the buttons exist, because addHotSpotFromLayout also centres the button with the
    // same id. A name not found in the layout leaves its menu without a hot spot.
    for (int i = 0; i < kMenuCount; ++i)
        (void)addHotSpotFromLayout(layout, menuName(i).asWChar(), static_cast<unsigned>(i));
}

void TpPreferencesLagoon::removeMMOverlays()
{
    // The image holds plain pointers, so each button is withdrawn before clear() destroys it.
    for (auto& overlay : m_menuOverlays)
        if (m_image)
            m_image->RemoveOverlay(overlay.get());
    m_menuOverlays.clear();
    m_menuHotSpots.reset();
}

bool TpPreferencesLagoon::addHotSpotFromLayout(const awString::IString& layout, const wchar_t* name, unsigned id)
{
    // 25 is the radius that stays when the layout entry gives only x and y.
    unsigned x = 0, y = 0, radius = 25;
    if (!TpSketchLagoon::sReadHotSpot(layout, name, x, y, radius))
        return false;
    // The button lives in picture pixels, the hot spot in view points.
    if (TpMMLagoonOverlay* overlay = menuOverlay(static_cast<int>(id)))
        overlay->SetCenter(rounded(static_cast<float>(x) * m_scale), rounded(static_cast<float>(y) * m_scale));
    // The hot spot keeps the unscaled values. At scale 2, MM0=(55,131,26) centres its button at
    // (110,262) in the picture, while clicks are still tested against (55,131) with radius 26.
    m_menuHotSpots.addHotSpot(id, static_cast<int>(x), static_cast<int>(y), radius);
    return true;
}

void TpPreferencesLagoon::setPressedMenu(unsigned pressed)
{
    // All buttons go back to normal first, so at most one is pressed whatever was selected before.
    for (auto& overlay : m_menuOverlays)
        overlay->SetState(TpLagoonOverlay::eNormal);
    if (TpMMLagoonOverlay* overlay = menuOverlay(static_cast<int>(pressed)))
        overlay->SetState(TpLagoonOverlay::ePressed);
    // Must precede the calls below: they find their menu through GetSelectedMM, which reads
    // m_selected.
    m_selected = pressed;
    addMMItemsHotSpots();
    resetMMItemsState();
    if (awMarkMenu* selected = GetSelectedMM())
        selected->selectItem(0);
}

// Rebuilds the rectangles for the selected menu, using the item index as the hot spot id so that
// OnMMItemsPenDown can pass a hit straight to selectItem. Without a menu the region stays empty.
void TpPreferencesLagoon::addMMItemsHotSpots()
{
    m_itemHotSpots.reset();
    awMarkMenu* selected = GetSelectedMM();
    if (!selected)
        return;
    for (int i = 0; i < selected->itemCount(); ++i) {
        const awMarkItem* item = selected->item(i);
        if (!item) {
            // An empty position still gets an entry, with zero width and height, so the region
            // holds one entry for each index of the menu.
            m_itemHotSpots.addHotSpot(static_cast<std::uint32_t>(i), 0, 0, 0, 0);
            continue;
        }
        m_itemHotSpots.addHotSpot(static_cast<std::uint32_t>(i), static_cast<int>(item->left()),
                                  static_cast<int>(item->bottom()), static_cast<int>(item->width()),
                                  static_cast<int>(item->height()));
    }
}

void TpPreferencesLagoon::resetMMItemsState()
{
    if (awMarkMenu* selected = GetSelectedMM())
        for (int i = 0; i < selected->itemCount(); ++i)
            if (awMarkItem* item = selected->item(i))
                item->setSelectionState(awMarkItem::eNormal);
}

ilImage* TpPreferencesLagoon::GetLagoonImage(float scale)
{
    // Written as a negation so that NaN falls back to 1 together with zero and negative values.
    // NaN would otherwise differ from m_scale on every call and rebuild everything each time.
    if (!(scale > 0.0f))
        scale = 1.0f;
    // Tearing down here makes init build again; with an unchanged scale init returns at once and
    // the existing image is reused. The new scale is stored before init, which loads the pictures
    // by it.
    if (scale != m_scale)
        uninit();
    m_scale = scale;
    init();
    return m_image ? m_image->GetImage() : nullptr;
}

ilSPMemoryImg* TpPreferencesLagoon::GetOverlayImage(unsigned index)
{
    // The collection is empty after uninit, so an index that was good before can give null then.
    if (index >= m_stockOverlays.size())
        return nullptr;
    // The overlay keeps its pictures: the reference handed out here is the overlay's own.
    return m_stockOverlays[index]->GetImage().get();
}

bool TpPreferencesLagoon::OnPenDown(const TpPenEvent& event)
{
    // The event is in view points, like the menu hot spots, so no scaling is applied. A miss, or a
    // hit on a menu the tool does not have, returns false and leaves the selection as it was.
    const std::uint32_t id = m_menuHotSpots.whichHotSpot(rounded(event.x), rounded(event.y));
    TpMM* tool = TpMM::sTool();
    if (id == awHotRegion::kNone || !tool || !tool->getMMenu(static_cast<int>(id)))
        return false;
    setPressedMenu(id);
    return true;
}

bool TpPreferencesLagoon::OnMMItemsPenDown(const TpPenEvent& event)
{
    awMarkMenu* selected = GetSelectedMM();
    if (!selected)
        return false;
    // The result tells that a menu exists, not that an item was hit: a click beside the items
    // clears the selection and still returns true.
    const std::uint32_t id = m_itemHotSpots.whichHotSpot(rounded(event.x), rounded(event.y));
    for (int i = 0; i < selected->itemCount(); ++i)
        if (awMarkItem* item = selected->item(i))
            item->setSelectionState(awMarkItem::eNormal);
    // A click beside every item selects none (selectItem ignores an index out of range).
    selected->selectItem(id == awHotRegion::kNone ? -1 : static_cast<int>(id));
    return true;
}

// Changes the live menu at once, not the stored definition. Without a tool, menu or current item
// the command is dropped.
void TpPreferencesLagoon::OnSelectedRowChange(unsigned command)
{
    TpMM* tool = TpMM::sTool();
    awMarkingMenu* marking = tool ? tool->getMMenu(static_cast<int>(m_selected)) : nullptr;
    awMarkItem* current = marking ? marking->markingMenu()->currentItem() : nullptr;
    if (!current)
        return;
    current->setCommand(static_cast<int>(command));
    // The icon follows the command only for a TpMarkingMenu; another kind of marking menu gets the
    // command alone.
    if (auto* menu = dynamic_cast<TpMarkingMenu*>(marking))
        menu->setIcon(menu->locationForCurrentItem(), command);
}

bool TpPreferencesLagoon::SetMMOverlay(unsigned menu, unsigned index)
{
    TpMMLagoonOverlay* old = menuOverlay(static_cast<int>(menu));
    // Menu 5 keeps its own button, and an index of 10 or more is refused with the full stock
    // collection loaded. Nothing has been changed when false is returned.
    if (menu == kFixedMenu || !old || !m_image || index >= m_stockOverlays.size())
        return false;
    ScopedPictureScale scale(m_scale);
    const TpMMLagoonOverlay& stock = *m_stockOverlays[index];
    // A new overlay is made from the stock one's names instead of handing over the stock object,
    // so the collection stays whole and several menus can take the same picture.
    auto replacement = std::make_unique<TpMMLagoonOverlay>(
        0, 0, stock.GetImageFilenameForState(TpLagoonOverlay::eNormal),
        stock.GetImageFilenameForState(TpLagoonOverlay::eDisabled),
        stock.GetImageFilenameForState(TpLagoonOverlay::eRolledOver),
        stock.GetImageFilenameForState(TpLagoonOverlay::ePressed));
    // The replacement is built at (0, 0), so the centre must be copied while the old button is
    // still alive.
    replacement->SetCenter(old->centerX(), old->centerY());
    // Has to come before the assignment below, which destroys the old button; the image would
    // otherwise be left with a pointer to freed memory.
    m_image->ReplaceOverlay(old, replacement.get());
    m_menuOverlays[menu] = std::move(replacement);
    m_menuOverlays[menu]->SetState(TpLagoonOverlay::ePressed);
    return true;
}

// Takes the names from the image's overlays, not from the live menus, and leaves the commands
// alone. It only updates the definitions in memory; storing them is the caller's step.
void TpPreferencesLagoon::SaveLagoonOverlays()
{
    if (!m_image)
        return;
    for (int i = 0; i < kMenuCount; ++i) {
        auto* overlay = dynamic_cast<TpMMLagoonOverlay*>(m_image->GetOverlay(i));
        if (!overlay)
            continue;
        TpLagoonMMData::sGet(menuName(i)).setOverlays(overlay->GetImageFilenameForState(TpLagoonOverlay::eNormal),
                                                      overlay->GetImageFilenameForState(TpLagoonOverlay::eDisabled),
                                                      overlay->GetImageFilenameForState(TpLagoonOverlay::eRolledOver),
                                                      overlay->GetImageFilenameForState(TpLagoonOverlay::ePressed));
    }
}

void TpPreferencesLagoon::OnReset()
{
    ScopedPictureScale scale(m_scale);
    TpMM* tool = TpMM::sTool();
    if (tool) {
        // The factory names go into the stored definitions first, because addMMOverlays further
        // down reads the buttons from there. In the other order the old buttons would be built
        // again.
        for (int i = 0; i < TpMM::kMenuCount; ++i) {
            TpMMDefinition factory;
            tool->setMMDefinitionWithFactoryDefaults(i, factory);
            const aw::vector<awString::IString>& names = factory.overlays();
            awString::IString n[4];
            // Names the factory definition lacks stay empty strings, so all four stored names are
            // overwritten.
            for (int k = 0; k < 4 && k < names.size(); ++k)
                n[k] = names[k];
            TpLagoonMMData::sGet(menuName(i)).setOverlays(n[0], n[1], n[2], n[3]);
        }
    }
    removeMMOverlays();
    if (m_image)
        addMMOverlays();
    // The loop above dealt with the button pictures; this puts the live menus back as well.
    if (tool)
        tool->resetMMsToFactoryDefaults();
    if (m_image)
        m_image->SetNeedsComposing();
}

// Builds the list anew on each call and returns a reference to the member, so the next call
// replaces what an earlier caller still refers to.
aw::map<std::uint32_t, TpMMCmdInfo>& TpPreferencesLagoon::GetCmdsInfo()
{
    aw::map<std::uint32_t, TpMMCmdInfo> table;
    TpMMControls::sGetCmdsText(table);
    const bool sandbox = TpSandboxService::sIsAvailable();

    // Only the rows given out below are offered; a command of the table that no section lists
    // (or that is not offered) has no row.
    m_cmds.clear();
    int row = 0;
    // The row is counted even when the table lacks the id, which keeps the fixed sections at
    // steady positions. File takes rows 0 to 4 and the sandbox commands 5 and 6, so id 684 lands
    // on row 7, or on row 5 when the sandbox is available.
    auto place = [&](std::uint32_t id) {
        if (const TpMMCmdInfo* info = table.findValue(id))
            m_cmds[id] = TpMMCmdInfo{info->label, row};
        ++row;
    };
    // For the stock brushes, whose set varies: an id missing from the table takes no row and
    // leaves no gap.
    auto placePresent = [&](std::uint32_t id) {
        if (table.findValue(id))
            place(id);
    };
    for (std::uint32_t id : kFileRows)
        place(id);
    for (std::uint32_t id : kSandboxRows)
        if (!notOffered(id, sandbox))
            place(id);
    for (std::uint32_t id : kEditRows)
        place(id);
    for (std::uint32_t id : kImageRows)
        place(id);
    for (std::uint32_t id : kViewRows)
        place(id);
    for (std::uint32_t id : kLayerRows)
        place(id);
    place(kBrushHeading);
    aw::vector<std::uint32_t> stockBrushes;
    TpMMControls::getStockBrushCmds(stockBrushes);
    for (std::uint32_t id : stockBrushes)
        if (TpMMControls::brushCmdExists(id) && !notOffered(id, sandbox))
            placePresent(id);
    for (std::uint32_t id : kToolRows)
        place(id);
    for (std::uint32_t id : kColorRows)
        place(id);
    for (std::uint32_t id : kLagoonRows)
        place(id);
    place(kCustomBrushHeading);
    // Custom brushes have no fixed list; every table entry from kFirstCustomBrushCommand upwards
    // gets the next row, in the table's own order.
    for (const auto& pair : table)
        if (pair.first >= TpMMControls::kFirstCustomBrushCommand)
            place(pair.first);

    // Indents valid commands by five spaces so that they stand under their headings, ids 683 to
    // 691. It works on the copied labels in m_cmds, and since the list is rebuilt on each call the
    // indent does not add up.
    for (auto& pair : m_cmds) {
        if (pair.first >= 683 && pair.first <= 691)
            continue;
        if (TpMMControls::sIsValidCmd(pair.first)) {
            awString::IString indented(L"     ");
            indented.append(pair.second.label);
            pair.second.label = indented;
        }
    }
    return m_cmds;
}

// ---------------------------------------------------------------------------------------------

TpLagoonEditorController::TpLagoonEditorController() : m_lagoon(std::make_unique<TpPreferencesLagoon>()) {}

// Defined here, not in the header, which only forward-declares classes that TpPreferencesLagoon's
// members own.
TpLagoonEditorController::~TpLagoonEditorController() = default;
