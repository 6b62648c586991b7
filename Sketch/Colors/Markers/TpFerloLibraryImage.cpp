/*
 * Builds, lays out and draws a stacked marker colour library and routes clicks to its parts.
 * Vertical positions grow upward: a part's y is its top edge, and what lies lower is found by
 * subtracting. The preset store holds the current tab, colour group and selected colour; the
 * controller holds the collapse flags and the pointer position for the colour bar. A press raises
 * a flag, the release changes that shared state, and reset() then drops the old overlays, fills
 * the parts again and repositions them. Scale and visibility have to be set before a group is
 * filled, because both decide what init() creates.
 */
#include "TpFerloLibraryImage.h"

#include "TpFerloLibraryController.h"
#include "TpFerloPresets.h"

#include "ImageBlender.h"
#include "TpBrushIconOverlay.h"
#include "TpBrushSet.h"
#include "TpColor.h"

#include <algorithm>

using awString::IString;

const PaintColor TpFerloColorGroup::FERLO_ACTIVE_GROUP_COLOR{0.0f, 0.0f, 0.0f, 1.0f};
const PaintColor TpFerloColorGroup::FERLO_ROLLOVER_GROUP_COLOR{75 / 255.0f, 75 / 255.0f, 75 / 255.0f, 1.0f};
const PaintColor TpFerloColorGroup::FERLO_INACTIVE_GROUP_COLOR{150 / 255.0f, 150 / 255.0f, 150 / 255.0f, 1.0f};
const PaintColor TpFerloLibraryImage::FERLO_LINE_COLOR{140 / 255.0f, 140 / 255.0f, 140 / 255.0f, 1.0f};
const int TpFerloLibraryImage::FERLO_MARGIN_HORIZONTAL = 5;

namespace {

const PaintColor kGroupTabGrey{232 / 255.0f, 230 / 255.0f, 230 / 255.0f, 1.0f};
const PaintColor kGroupWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Half the library's width: each tab's share.
constexpr int kGroupTabWidth = 73;
// The band under the standard group's title bar: the tab strip (12 units) over the colour bar
// (11 units), one unit apart, the swatches one unit below. Stacking them keeps both visible and
// clickable in the 25 units the group has for them.
constexpr int kGroupTabStripHeight = 12;
// The tab strip's lower edge and the colour bar's, below the group's top.
constexpr int kGroupTabStripBottom = 17 + kGroupTabStripHeight;
// 29 for the strip's lower edge, 1 for the gap and 11 for the bar make 41, so the bar spans 30 to
// 41 units below the group's top. initFerloColors, setPosition and render all use this value,
// which keeps the clickable bar level with the drawn one.
constexpr int kGroupColorBarBottom = 41;
// The tab labels sit this far below the strip's lower edge (their text stands 6 above their own).
constexpr int kGroupTabLabelDrop = 3;
// Small enough that a label with its ascenders and descenders stays inside the strip, a row clear
// of its top line.
constexpr float kGroupTabFontSize = 7.5f;

} // namespace

// --- TpFerloColorGroup

TpFerloColorGroup::TpFerloColorGroup(int index, int x, int y, int cellWidth, int cellHeight, int capacity, int columns,
                                     TpFerloLibraryController* controller, bool custom, int titleFlags,
                                     ArrowAlignType alignment, bool hasTabs, bool allowEdit)
    : TpBrushTablet(index, x, y, cellWidth, cellHeight, capacity, columns, titleFlags, alignment), m_controller(controller),
      m_swatches(std::make_unique<TpFerloImageIconGenerator>(
          IString(L"palette_ferlo_normal_mask.png"), IString(L"palette_ferlo_color.png"),
          IString(L"palette_ferlo_color_rollover.png"), IString(L"palette_ferlo_color_pressed.png"), 1)),
      m_hasTabs(hasTabs), m_custom(custom)
{
    // Set in the body because m_editable is not a member of this class and so cannot stand in its
    // initialiser list. TpFerloLibraryImage::isAllowEdit reads it back through isEditable().
    m_editable = allowEdit;
}

TpFerloColorGroup::~TpFerloColorGroup() = default;

int TpFerloColorGroup::contentWidth() const
{
    return m_columns * m_cellWidth + (m_columns - 1) * ICON_SPACING + 2 * TpFerloLibraryImage::FERLO_MARGIN_HORIZONTAL - 1;
}

// Rounds the capacity up to whole rows: 36 swatches in 4 columns give (36 - 1) / 4 + 1 = 9 rows,
// and 17 would give 5. Zero columns yield zero rows instead of a division by zero. The 24 extra
// units make room for the tab strip and colour bar; the same 24 appears in pointInGroup and as the
// difference between the two offsets in getBrushPosition, so the three have to change together.
int TpFerloColorGroup::calculateHeight(bool expanded) const
{
    if (!expanded)
        return TITLE_HEIGHT;
    const int rows = m_columns > 0 ? (m_capacity - 1) / m_columns + 1 : 0;
    return rows * m_cellHeight + (rows + 1) * ICON_SPACING + TITLE_HEIGHT + (standard() ? 24 : 0);
}

// Takes the base grid position and moves it right by the side margin. The standard group's
// swatches sit 24 units lower than the custom group's (-22 against 2) to clear the tabs and the
// colour bar. AddOverlay and render both come through here, so hit areas and drawing share one
// grid.
void TpFerloColorGroup::getBrushPosition(int x, int y, int index, int& bx, int& by) const
{
    TpBrushTablet::getBrushPosition(x, y, index, bx, by);
    bx += TpFerloLibraryImage::FERLO_MARGIN_HORIZONTAL;
    by += standard() ? -22 : 2;
}

// Tests height only and ignores x, since a group takes the full width of the picture. Both edges
// count as inside.
bool TpFerloColorGroup::pointInGroup(int, int y) const
{
    const int rows = m_columns > 0 ? (m_capacity - 1) / m_columns + 1 : 0;
    int bottom = m_expanded ? m_y - TITLE_HEIGHT - rows * m_cellHeight - (rows - 1) * ICON_SPACING : m_y - TITLE_HEIGHT;
    if (standard())
        bottom -= 24;
    return y <= m_y && y >= bottom;
}

IString TpFerloColorGroup::presetDisplayName(int id) const { return ferloColorTooltip(id); }

// Destroys the tabs and the bar along with the swatches, because initGroupTabs and initColorBar
// keep whatever already exists. Without this, label colours and bar segments would still show the
// tab that was current when they were made. Pointers earlier obtained from getHotSpot to a tab or
// the bar must not be used afterwards.
void TpFerloColorGroup::removeAllOverlay()
{
    if (m_brushSet)
        m_brushSet->cleanUp();
    m_illustrationTab.reset();
    m_designTab.reset();
    m_colorBar.reset();
}

// Called on the press. Although const, it records in the controller whether a tab or the bar was
// hit. True tells SetPressedMenu that the release has work to do; swatches and arrows get false
// here.
bool TpFerloColorGroup::isNeedUpdateAfterClick(int id) const
{
    if (standard() && (id == illustrationTabId() || id == designTabId())) {
        if (m_controller)
            m_controller->tabPressed = true;
        return true;
    }
    if (m_colorBar && m_colorBar->isColorBarSelected(id)) {
        if (m_controller)
            m_controller->colorBarPressed = true;
        return true;
    }
    return false;
}

// Called on the release, it turns the clicked id into a change of the preset store. It does not
// refill the swatches: those of the newly chosen group appear once init() runs again, as it does
// through reset().
void TpFerloColorGroup::updateTabletData(int id)
{
    TpFerloPresets& store = TpFerloPresets::theOne();
    if (standard() && (id == illustrationTabId() || id == designTabId())) {
        const int tab = id == illustrationTabId() ? 1 : 2;
        // Clicking the tab that is already current changes nothing, so the store and the overlay
        // states are left alone.
        if (tab == store.currentTab())
            return;
        store.setCurrentTab(tab);
        // Both tabs go back to normal before the chosen one is pressed, so two tabs never stay
        // pressed together. The pressed label of a tab that was not current is black, which makes
        // it look active even before the labels are rebuilt.
        for (TpBrushIconOverlay* overlay : {m_illustrationTab.get(), m_designTab.get()})
            if (overlay)
                overlay->SetState(TpBrushIconOverlay::eNormal);
        if (TpBrushIconOverlay* chosen = tab == 1 ? m_illustrationTab.get() : m_designTab.get())
            chosen->SetState(TpBrushIconOverlay::ePressed);
        return;
    }
    // The id only says that the bar was hit; which segment is meant comes from the pointer
    // position kept in the controller, so that has to be up to date before this call. A position
    // outside the segments gives an index that is rejected, leaving the selection as it was.
    if (m_colorBar && m_colorBar->isColorBarSelected(id) && m_controller) {
        const int segment = m_colorBar->getSelectColorBarIndex(m_controller->colorBarPointerX);
        if (segment < 0 || segment >= m_colorBar->colorCount())
            return;
        store.selectSubGroupByIndex(segment, nullptr);
        m_colorBar->selectedSegment = segment;
    }
}

// Returns a pointer that the caller must not delete; tabs and bar stay owned by this group. The
// result is null when the id belongs to none of its elements, which lets
// TpFerloLibraryImage::getHotSpot go on to the next part.
TpBrushIconOverlay* TpFerloColorGroup::getHotSpot(int id) const
{
    if (isArrow(id))
        return getCurrentArrowIcon();
    if (standard() && id == illustrationTabId())
        return m_illustrationTab.get();
    if (standard() && id == designTabId())
        return m_designTab.get();
    if (m_colorBar && m_colorBar->isColorBarSelected(id))
        return m_colorBar->overlay();
    return m_brushSet ? m_brushSet->getBrush(id) : nullptr;
}

// Registers the clickable areas from the current positions, so it has to run after setPosition,
// the order updateImagePosition follows.
void TpFerloColorGroup::resetHotSpots(TpToolTipController* controller)
{
    TpBrushTablet::resetHotSpots(controller);
    if (!standard())
        return;
    const int s = std::max(m_viewScale, 1);
    const std::pair<TpBrushIconOverlay*, const wchar_t*> tabs[] = {{m_illustrationTab.get(), L"Illustration color set"},
                                                                   {m_designTab.get(), L"Design color set"}};
    for (const auto& [tab, tip] : tabs) {
        if (tab == nullptr)
            continue;
        ilSPMemoryImg* label = tab->GetImage(TpBrushIconOverlay::eNormal);
        // Image sizes are in scaled pixels and are divided back to units. The 6 extra units are 3
        // on each side: a 40-unit label placed at x = 16 gets a spot from 13 to 59.
        const int w = (label ? label->getWidth() / s : 0) + 6, h = (label ? label->getHeight() / s : 0) + 6;
        // The tab's spot is its part of the strip, clear of the colour bar below.
        (void)h;
        const int bottom = m_y - kGroupTabStripBottom;
        addHotSpot(tab->GetId(), tab->x() - 3, bottom, w, kGroupTabStripHeight + 1);
        if (controller)
            controller->addToolTip(tab->x() - 3, bottom, w, kGroupTabStripHeight + 1, TpFerloText::localized(tip));
    }
    if (m_colorBar)
        m_colorBar->resetHotSpots(controller);
}

// Also creates the tabs and the bar if they are missing. A collapsed group depends on this,
// because its init() returns before making them.
void TpFerloColorGroup::setPosition(int x, int y)
{
    if (standard()) {
        initGroupTabs(0, y);
        initColorBar(x, y - kGroupColorBarBottom);
    }
    TpBrushTablet::setPosition(x, y);
}

void TpFerloColorGroup::setViewScale(int scale)
{
    TpBrushTablet::setViewScale(scale);
    if (m_colorBar)
        m_colorBar->setViewScale(scale);
    m_swatches->setViewScale(scale);
}

// A collapsed group gets no swatches. They are filled in by the next init() after it is expanded,
// so visibility has to be set first.
void TpFerloColorGroup::init()
{
    if (!m_expanded)
        return;
    if (m_custom)
        initCustomFerloColors();
    else
        initFerloColors();
}

// Makes the label images and overlays once, then only moves them on later calls. Labels are
// coloured for the tab that is current at creation, so a change of tab shows fully only after
// removeAllOverlay has dropped them.
void TpFerloColorGroup::initGroupTabs(int, int y)
{
    const int s = std::max(m_viewScale, 1);
    if (!m_illustrationTab || !m_designTab) {
        const bool design = TpFerloPresets::theOne().currentTab() == 2;
        const IString font(L"Microsoft Sans Serif");
        auto label = [&](const wchar_t* key, const PaintColor& colour) {
            return createStringImage(TpFerloText::localized(key), kGroupTabWidth * s, colour, kGroupTabFontSize * s, 18.0f * s, font,
                                     false, false, false, false, 0.0f, true);
        };
        const wchar_t* keys[2] = {L"Design", L"Illustration"};
        // Slots 0 to 3 belong to Design and 4 to 7 to Illustration, in the order normal, rolled
        // over, pressed and a fourth that repeats normal. The current tab uses its black label
        // throughout, so hovering does not change it; the other goes from light grey to darker
        // grey to black.
        for (int t = 0; t < 2; ++t) {
            const bool current = (t == 0) == design;
            aw::Reference<ilSPMemoryImg>* images = m_tabImages + 4 * t;
            images[0] = label(keys[t], current ? FERLO_ACTIVE_GROUP_COLOR : FERLO_INACTIVE_GROUP_COLOR);
            images[1] = current ? images[0] : label(keys[t], FERLO_ROLLOVER_GROUP_COLOR);
            images[2] = current ? images[0] : label(keys[t], FERLO_ACTIVE_GROUP_COLOR);
            images[3] = images[0];
        }
        auto make = [&](int id, aw::Reference<ilSPMemoryImg>* images) {
            auto tab = std::make_unique<TpBrushIconOverlay>(static_cast<unsigned>(id), 0, 0, images[0].get(),
                                                            images[1].get(), images[2].get(), images[3].get(), s);
            tab->SetOwner__(this);
            return tab;
        };
        if (!m_illustrationTab)
            m_illustrationTab = make(illustrationTabId(), m_tabImages + 4);
        if (!m_designTab)
            m_designTab = make(designTabId(), m_tabImages);
    }
    const int tabY = y - ((m_flags & 1) ? TITLE_HEIGHT : 0) - kGroupTabStripHeight - kGroupTabLabelDrop;
    auto labelWidth = [s](TpBrushIconOverlay* tab) {
        ilSPMemoryImg* image = tab->GetImage(TpBrushIconOverlay::eNormal);
        return image ? image->getWidth() / s : kGroupTabWidth;
    };
    // Each label is centred in its half of 73 units: one 41 units wide starts at (73 - 41) / 2 =
    // 16 under Illustration, or at 73 + 16 = 89 under Design.
    m_illustrationTab->SetPosition((kGroupTabWidth - labelWidth(m_illustrationTab.get())) / 2, tabY);
    m_designTab->SetPosition(kGroupTabWidth + (kGroupTabWidth - labelWidth(m_designTab.get())) / 2, tabY);
}

// Moves an existing bar without looking at its colours again, so a change of tab needs the bar
// removed first. A new one gets one segment per colour group of the current tab, showing that
// group's representative colour.
void TpFerloColorGroup::initColorBar(int x, int y)
{
    if (m_colorBar) {
        m_colorBar->setPosition(x, y);
        return;
    }
    TpFerloGroup* tab = TpFerloPresets::theOne().getCurrentTabGroup();
    if (tab == nullptr)
        return;
    std::vector<PaintColor> colours;
    for (int i = 0; i < tab->GetChildCount(); ++i)
        if (const TpFerloGroup* child = tab->GetChildByIndex(i))
            colours.push_back(child->GetRepresentativeColor());
    // A tab without colour groups has no bar to show and none to click.
    if (colours.empty())
        return;
    // 138 units leave 4 on either side of the 146-unit picture, matching the x of 4 at which
    // render draws the bar.
    m_colorBar = std::make_unique<TpFerloColorBar>(138, 11, colours, this, tab->getSelectIndex(), false, m_viewScale);
    // Placed as soon as made: a collapsed group makes its bar here and is not filled, so no later
    // call would move the bar's hot spot from the origin to where the bar is drawn.
    m_colorBar->setPosition(x, y);
}

// Adds one swatch in the slot after the set's current one, so the order of calls decides the order
// on screen. setBrushes has to come first; without a brush set the call does nothing.
void TpFerloColorGroup::AddOverlay(int id, std::uint32_t packedColor, bool pressed)
{
    if (!m_brushSet)
        return;
    aw::Reference<ilSPMemoryImg> normal = m_swatches->getNormalImage(packedColor);
    aw::Reference<ilSPMemoryImg> over = m_swatches->getRolledOverImage(packedColor);
    aw::Reference<ilSPMemoryImg> down = m_swatches->getPressedImage(packedColor);
    int bx = 0, by = 0;
    getBrushPosition(m_x, m_y, m_brushSet->current() + 1, bx, by);
    auto overlay = std::make_unique<TpBrushIconOverlay>(static_cast<unsigned>(id), bx, by, normal.get(), over.get(), down.get(),
                                                        nullptr, m_viewScale);
    if (pressed)
        overlay->SetState(TpBrushIconOverlay::ePressed);
    overlay->SetOwner__(this);
    // The set takes ownership only when addBrush succeeds, and release() then prevents a second
    // deletion. A refused overlay is freed when the function ends.
    if (m_brushSet->addBrush(overlay.get()))
        (void)overlay.release();
}

void TpFerloColorGroup::initFerloColors()
{
    initGroupTabs(0, m_y);
    // Where setPosition puts it and render draws it: under the tab strip.
    initColorBar(m_x, m_y - kGroupColorBarBottom);
    TpFerloPresets& store = TpFerloPresets::theOne();
    TpFerloGroup* tab = store.getCurrentTabGroup();
    TpFerloGroup* group = tab ? tab->getSelectedColorGroup() : nullptr;
    if (group == nullptr)
        return;
    // In 4 columns, 24 places make 6 rows for the Design tab and 36 make 9 for Illustration.
    setBrushes(store.currentTab() == 2 ? 24 : 36);
    const TpFerloPreset* selected = store.selectedPreset();
    for (TpFerloPreset* preset : group->GetPresets()) {
        const int id = static_cast<int>(preset->GetCommandID());
        // The selected swatch is found by comparing preset pointers, so another preset of the same
        // colour is not shown as pressed. The controller's id is written only when it differs from
        // the selected preset's.
        AddOverlay(id, TpColor::GetPacked(preset->GetColor()), preset == selected);
        if (preset == selected && m_controller && m_controller->getSelectedColorId() != id)
            m_controller->setSelectedColorId(id);
    }
}

// Keeps at least 16 places, 4 rows of 4, even when the custom group is missing or nearly empty,
// and grows beyond that with the number of colours. Unlike the standard fill, it leaves the
// controller's selected id alone.
void TpFerloColorGroup::initCustomFerloColors()
{
    TpFerloPresets& store = TpFerloPresets::theOne();
    m_custom = true;
    TpFerloGroup* custom = store.GetGroup(IString(TpFerloPresets::GROUP_PRESET_CUSTOM));
    if (custom == nullptr) {
        setBrushes(16);
        return;
    }
    setBrushes(std::max(16, custom->GetSize()));
    const TpFerloPreset* selected = store.selectedPreset();
    for (TpFerloPreset* preset : custom->GetPresets())
        AddOverlay(static_cast<int>(preset->GetCommandID()), TpColor::GetPacked(preset->GetColor()), preset == selected);
}

void TpFerloColorGroup::render(int x, int y, ImageBlender* blender, ilSPMemoryImg* target, ilSPMemoryImg*)
{
    if (target == nullptr)
        return;
    loadImages();
    const int s = m_viewScale, full = target->getWidth();
    // The title bar is first filled with the line colour, then the background is drawn one pixel
    // higher, so a one-pixel line stays visible along its lower edge.
    fillPixels(blender, target, 0, (y - TITLE_HEIGHT) * s, full, TITLE_HEIGHT * s, TpPaletteImage::kClrLineColor);
    ilSPMemoryImg* background = m_active && m_activeBackground ? m_activeBackground.get() : m_background.get();
    drawPixels(blender, target, background, 0, (y - TITLE_HEIGHT) * s + 1);
    renderArrows(x, y, blender, target);
    if (standard()) {
        // The current tab white with a line above it, open towards the swatches; the other
        // light grey with a line along its bottom.
        const int t = y - kGroupTabStripBottom;
        const bool design = TpFerloPresets::theOne().currentTab() == 2;
        const int half = full / 2;
        // The whole strip starts in the line colour and both tabs are painted over it one unit
        // short. White starts at the bottom and leaves the top unit; grey starts one unit up and
        // leaves the bottom one. The grey also stops short of the middle, which leaves a vertical
        // line between the tabs.
        fillPixels(blender, target, 0, t * s, full, kGroupTabStripHeight * s, TpFerloLibraryImage::FERLO_LINE_COLOR);
        fillPixels(blender, target, (design ? x + kGroupTabWidth : x) * s, t * s, half, (kGroupTabStripHeight - 1) * s,
                   kGroupWhite);
        fillPixels(blender, target, (design ? x : x + kGroupTabWidth + 1) * s, (t + 1) * s, half - 1,
                   (kGroupTabStripHeight - 1) * s, kGroupTabGrey);
        for (TpBrushIconOverlay* tab : {m_illustrationTab.get(), m_designTab.get()}) {
            if (tab == nullptr)
                continue;
            ilSPMemoryImg* label = tab->GetImage(tab->GetState());
            const int lw = label ? label->getWidth() / std::max(s, 1) : 0;
            const int left = tab == m_designTab.get() ? x + kGroupTabWidth : x;
            drawPixels(blender, target, label, (left + (kGroupTabWidth - lw) / 2) * s, (t - kGroupTabLabelDrop) * s);
        }
        if (m_colorBar)
            m_colorBar->render(4, y - kGroupColorBarBottom, blender, target);
    }
    // Title, tabs and bar are drawn in either state; swatches and the closing line only when
    // expanded.
    if (!m_expanded)
        return;
    if (m_brushSet)
        for (int i = 0; i < m_brushSet->total(); ++i) {
            TpBrushIconOverlay* swatch = m_brushSet->getBrushByIndex(i);
            int bx = 0, by = 0;
            getBrushPosition(x, y, i, bx, by);
            drawPixels(blender, target, swatch->GetImage(swatch->GetState()), bx * s, by * s);
        }
    fillPixels(blender, target, 0, (y - contentHeight()) * s, full, 1, TpFerloLibraryImage::FERLO_LINE_COLOR);
}

// --- TpFerloLibraryImage

TpFerloLibraryImage::TpFerloLibraryImage(TpFerloLibraryController* controller, int viewScale)
    : TpPaletteImage(viewScale), m_controller(controller)
{
    Init();
}

TpFerloLibraryImage::~TpFerloLibraryImage() = default;

// Sets the grid that contentWidth() calculates with. The constructor calls it, so the values are
// there before InitFerloLibrary passes that width to the colour view.
void TpFerloLibraryImage::Init()
{
    m_cellSize = 32;
    m_cellsPerTablet = 36;
    m_columns = 4;
}

// Appends the parts in the order of their indices 0 to 3, which is also their order from top to
// bottom. A second call would append them again. All start at y = 0 and get their real places from
// updateImagePosition, once every height is known.
void TpFerloLibraryImage::InitFerloLibrary()
{
    const int s = m_viewScale;
    const int y = 0;
    aw::Reference<ilSPMemoryImg> brand = loadImage(L"Ferlo_brand.png", 1);
    auto* brandView = new TpFerloBrandView(0, 0, y, brand ? brand->getWidth() : 0, brand ? brand->getHeight() : 0,
                                           IString(L"Ferlo_brand.png"));
    brandView->setViewScale(s);
    m_tablets.push_back(brandView);

    const IString hide = TpFerloText::localized(L"Hide Color Set");
    const IString show = TpFerloText::localized(L"Show Color Set");
    // The collapse state comes from flags kept by the controller; without a controller both groups
    // start expanded.
    const bool standardCollapsed = m_controller && *m_controller->standardGroupCollapsed();
    const bool customCollapsed = m_controller && *m_controller->customGroupCollapsed();

    m_standardGroup = new TpFerloColorGroup(1, 0, y, 32, 32, 36, 4, m_controller, false, 1, eArrowCentred, true, false);
    m_standardGroup->setName(L"Ferlo Color");
    m_standardGroup->setBackground(L"Standard_arror_background.png");
    m_standardGroup->setArrowTooltips(hide, show);
    m_standardGroup->setViewScale(s);
    m_standardGroup->setVisibility(!standardCollapsed);
    m_standardGroup->init();
    m_tablets.push_back(m_standardGroup);

    m_currentColorView = new TpCurrentColorInfoView(2, 0, y, contentWidth(), 80, m_controller);
    m_currentColorView->setViewScale(s);
    m_tablets.push_back(m_currentColorView);

    m_customGroup = new TpFerloColorGroup(3, 0, y, 32, 32, 36, 4, m_controller, true, 1, eArrowRight, true, true);
    m_customGroup->setName(TpFerloText::localized(L"Custom set"));
    m_customGroup->setBackground(L"Custom_arror_background.png");
    m_customGroup->setArrowTooltips(hide, show);
    m_customGroup->setViewScale(s);
    m_customGroup->setVisibility(!customCollapsed);
    m_customGroup->init();
    m_tablets.push_back(m_customGroup);

    if (const TpFerloPreset* selected = TpFerloPresets::theOne().selectedPreset())
        SetPressedMenu(-1, static_cast<int>(selected->GetCommandID()));
}

int TpFerloLibraryImage::contentWidth() const { return m_columns * m_cellSize + (m_columns - 1) * ICON_SPACING + 9; }

int TpFerloLibraryImage::visibleContentHeight() const
{
    int height = 0;
    for (const TpBrushTablet* part : m_tablets)
        height += part->visibleContentHeight();
    return height;
}

int TpFerloLibraryImage::minimumContentHeight() const
{
    int height = 0;
    for (const TpBrushTablet* part : m_tablets)
        height += part->minimumHeight();
    return height;
}

// Asks the picture's own spots first, then the parts from last to first, so a later part wins
// where areas overlap. Ids of zero or less count as no hit, and -1 is returned when nothing
// matches.
int TpFerloLibraryImage::getHotSpotId(int x, int y) const
{
    const int own = TpBrushTablet::getHotSpotId(x, y);
    if (own > 0)
        return own;
    for (auto it = m_tablets.rbegin(); it != m_tablets.rend(); ++it) {
        const int id = (*it)->getHotSpotId(x, y);
        if (id > 0)
            return id;
    }
    return -1;
}

TpBrushIconOverlay* TpFerloLibraryImage::getHotSpot(int id) const
{
    for (const TpBrushTablet* part : m_tablets)
        if (TpBrushIconOverlay* overlay = part->getHotSpot(id))
            return overlay;
    return nullptr;
}

bool TpFerloLibraryImage::isAllowEdit(int index) const
{
    const TpBrushTablet* part = getHotTablet(index);
    return part != nullptr && part->isEditable();
}

bool TpFerloLibraryImage::isColorBarID(int id) const
{
    return m_standardGroup && m_standardGroup->getColorBar() && m_standardGroup->getColorBar()->isColorBarSelected(id);
}

// Sets m_arrowPressed for tabs and the colour bar too, despite its name. Without it,
// ResetFerloButton would ignore their release.
bool TpFerloLibraryImage::SetPressedMenu(int index, int id)
{
    if (const TpBrushTablet* part = getHotTablet(index))
        if (part->isNeedUpdateAfterClick(id))
            m_arrowPressed = true;
    return TpPaletteImage::SetPressedMenu(index, id);
}

bool TpFerloLibraryImage::ResetFerloButton(int index, int id)
{
    if (!m_arrowPressed)
        return false;
    const bool result = ResetButton(id);
    if (TpBrushTablet* part = getHotTablet(index)) {
        if (part->isArrow(id))
            setGroupVisibility(index);
        part->updateTabletData(id);
    }
    return result;
}

// Flips the part and writes the new state through the controller's pointer. reset() reads
// visibility back from there, so an unsaved change would be undone at the next reset.
void TpFerloLibraryImage::setGroupVisibility(int index)
{
    TpBrushTablet* part = getHotTablet(index);
    if (part == nullptr)
        return;
    part->setVisibility(!part->isVisibile());
    const bool collapsed = !part->isVisibile();
    if (m_controller == nullptr)
        return;
    if (part == m_customGroup)
        *m_controller->customGroupCollapsed() = collapsed;
    else if (part == m_standardGroup)
        *m_controller->standardGroupCollapsed() = collapsed;
}

bool TpFerloLibraryImage::cleanUp()
{
    for (TpBrushTablet* part : m_tablets)
        part->removeAllOverlay();
    // removeAllOverlay has just destroyed overlays these two may point to, so they are cleared
    // before anything can use them.
    m_rolledOver = m_pressed = nullptr;
    return true;
}

// Cleaning first makes init() build tabs, bar and swatches from the store's present state instead
// of adding to or keeping the old ones.
void TpFerloLibraryImage::initColors()
{
    cleanUp();
    for (TpBrushTablet* part : m_tablets)
        part->init();
}

// Visibility is restored before initColors because init() skips collapsed groups, and refresh
// comes last because positions depend on the resulting heights.
bool TpFerloLibraryImage::reset(bool)
{
    if (m_controller) {
        if (m_standardGroup)
            m_standardGroup->setVisibility(!*m_controller->standardGroupCollapsed());
        if (m_customGroup)
            m_customGroup->setVisibility(!*m_controller->customGroupCollapsed());
    }
    initColors();
    refresh();
    return true;
}

bool TpFerloLibraryImage::refresh()
{
    updateImagePosition();
    MarkDirty();
    return true;
}

// Starts at the total height and steps down by each part's height: parts of 20, 300, 80 and 150
// units get their tops at 550, 530, 230 and 150. Hot spots are registered last, from these final
// positions.
void TpFerloLibraryImage::updateImagePosition()
{
    int y = visibleContentHeight();
    for (TpBrushTablet* part : m_tablets) {
        part->setPosition(0, y);
        y -= part->visibleContentHeight();
    }
    resetHotSpots(m_controller);
}

// Steps down through the parts exactly as updateImagePosition does; if the two differed, clicks
// would miss what is drawn. Without a target image it returns early and leaves the dirty flag
// unchanged.
void TpFerloLibraryImage::GenerateCompositedImg()
{
    ilSPMemoryImg* target = m_composited.get();
    if (target == nullptr)
        return;
    aw::Reference<ImageBlender> blender(new ImageBlender(target));
    fillPixels(blender.get(), target, 0, 0, target->getWidth(), target->getHeight(), PaintColor{1.0f, 1.0f, 1.0f, 1.0f});
    blender->SetBlendFunc(ImageBlender::eOver);
    int y = visibleContentHeight();
    for (TpBrushTablet* part : m_tablets) {
        part->render(0, y, blender.get(), target, nullptr);
        y -= part->visibleContentHeight();
    }
    m_dirty = false;
}
