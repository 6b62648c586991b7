/*
 * Lays out, draws and hit-tests a palette picture made of a toolbar above a stack of blocks. Init
 * sets the grid numbers and loads pictures; updateImagePosition then rebuilds the toolbar buttons,
 * places the blocks and registers hot spots, and GetImage composes when the picture is dirty.
 * Layout and drawing walk m_tablets with the same heights, so a change to one walk must be made in
 * the other. Pointer handling turns a point into an id and the id into an overlay, whose state is
 * tracked through m_rolledOver, m_pressed and m_arrowPressed.
 */
#include "TpPaletteImage.h"

#include "HDImageUtil.h"
#include "ImageBlender.h"
#include "TpBrushIconOverlay.h"
#include "TpColor.h"
#include "TpMarkingMenu.h"
#include "TpZazevaDeroController.h"
#include "awMarkMenu.h"
#include "awResourceManager.h"

#include <algorithm>

using awString::IString;

const int TpPaletteImage::MARGIN_HORIZONTAL = 2;
const int TpPaletteImage::TOP_TOOLBAR_HEIGHT = 26;
const PaintColor TpPaletteImage::kClrBkgdToolbar{240 / 255.0f, 240 / 255.0f, 240 / 255.0f, 1.0f};
const PaintColor TpPaletteImage::kClrBkgdButtonArea{134 / 255.0f, 132 / 255.0f, 132 / 255.0f, 1.0f};
const PaintColor TpPaletteImage::kClrLineToolbar{55 / 255.0f, 0.0f, 0.0f, 1.0f};
const PaintColor TpPaletteImage::kClrLineColor{140 / 255.0f, 140 / 255.0f, 140 / 255.0f, 1.0f};

namespace {

// The brush and brush-set commands, in the order the group menu places them.
const std::uint32_t kPaletteGroupMenuCommands[8] = {524, 527, 528, 526, 529, 525, 530, 531};

aw::Reference<ilSPMemoryImg> paletteResource(const IString& name)
{
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    awResourceManager* resources = awResourceManager::_theOne;
    if (resources == nullptr || name.length() == 0)
        return {};
    // The name is asked for as given: the manager's own "@2x" rewriting stays out of it.
    const EHDMode previous = resources->mode();
    // The mode belongs to the shared manager, so it is put back right after the load; otherwise
    // later loads elsewhere would run in this mode too.
    resources->setHDMode(eNormalResolution);
    aw::Reference<ilSPMemoryImg> image = resources->loadImage(name);
    resources->setHDMode(previous);
    return image;
}

} // namespace

// Pictures and the marking menu wait for Init, because a virtual call made from a constructor
// would not reach a subclass's override.
TpPaletteImage::TpPaletteImage(int viewScale) : TpBrushTablet() { m_viewScale = viewScale; }

TpPaletteImage::~TpPaletteImage()
{
    m_rolledOver = m_pressed = nullptr;
    deleteTablets();
}

void TpPaletteImage::deleteTablets()
{
    for (TpBrushTablet* tablet : m_tablets)
        delete tablet;
    // Emptying the list keeps a second call harmless: cleanUp may run first and the destructor
    // calls this again.
    m_tablets.clear();
}

aw::Reference<ilSPMemoryImg> TpPaletteImage::loadImage(const IString& name, int viewScale)
{
    if (viewScale > 1) {
        const IString doubled = HDImageUtil::name2x(name);
        // When the doubled name equals the plain one there is nothing separate to try, and the
        // load below does the work once.
        if (!(doubled == name))
            if (aw::Reference<ilSPMemoryImg> image = paletteResource(doubled))
                return image;
    }
    return paletteResource(name);
}

int TpPaletteImage::contentHeight() const { return visibleContentHeight(); }

int TpPaletteImage::visibleContentHeight() const
{
    int height = TOP_TOOLBAR_HEIGHT;
    for (const TpBrushTablet* tablet : m_tablets)
        height += tablet->visibleContentHeight();
    return height;
}

int TpPaletteImage::minimumContentHeight() const
{
    int height = TOP_TOOLBAR_HEIGHT;
    for (const TpBrushTablet* tablet : m_tablets)
        height += tablet->minimumHeight();
    return height;
}

// Columns, the gaps between them and 3 extra units: 3 columns of 40 give 120 plus two gaps plus 3.
int TpPaletteImage::contentWidth() const { return m_columns * m_cellSize + (m_columns - 1) * ICON_SPACING + 3; }

bool TpPaletteImage::isArrow(int id) const
{
    return std::any_of(m_tablets.begin(), m_tablets.end(), [id](const TpBrushTablet* t) { return t->isArrow(id); });
}

// Only the number changes here. Pictures follow at the next loadImages, which compares the scale
// with the one it last loaded for.
void TpPaletteImage::setViewScale(int scale)
{
    m_viewScale = scale;
    for (TpBrushTablet* tablet : m_tablets)
        tablet->setViewScale(scale);
}

void TpPaletteImage::loadImages()
{
    TpBrushTablet::loadImages();
    const int s = m_viewScale;
    // Reloads after a scale change or while the first picture is missing. The first marking-menu
    // picture stands for the whole set, so if it cannot be found the set is asked for again on the
    // next call.
    if (s != m_buttonsLoadedScale || !m_markingMenuImages[0]) {
        m_markingMenuImages[0] = loadImage(L"CustomMMBlue.png", s);
        m_markingMenuImages[1] = m_markingMenuImages[0];
        m_markingMenuImages[2] = m_markingMenuImages[0];
        m_markingMenuImages[3] = loadImage(L"PrimeMMBlue.png", s);
        m_resizeImages[0] = loadImage(L"palette_brushResize.png", s);
        m_resizeImages[1] = loadImage(L"palette_brushResize_over.png", s);
        m_resizeImages[2] = loadImage(L"palette_brushResize_press.png", s);
        m_resizeImages[3] = nullptr;
        if (m_columns == 3) {
            m_editImages[0] = loadImage(L"palette_edit.png", s);
            m_editImages[1] = loadImage(L"palette_edit_over.png", s);
            m_editImages[2] = m_editImages[1];
            m_editImages[3] = nullptr;
        }
        m_buttonsLoadedScale = s;
    }
    if (s != m_backgroundLoadedScale || !m_paletteBackground) {
        m_paletteBackground = loadImage(L"Brush_palette_background.png", s);
        m_backgroundLoadedScale = s;
    }
}

TpBrushTablet* TpPaletteImage::getHotTablet(int index) const
{
    return index < 0 || index >= static_cast<int>(m_tablets.size()) ? nullptr : m_tablets[static_cast<std::size_t>(index)];
}

TpBrushTablet* TpPaletteImage::getHotTablet(int x, int y) const
{
    // Searched from the last block back, so where two blocks overlap the one drawn later wins.
    for (auto it = m_tablets.rbegin(); it != m_tablets.rend(); ++it)
        if ((*it)->pointInGroup(x, y))
            return *it;
    return nullptr;
}

// Answers the block's own index, which fits getHotTablet(int) only while blocks are numbered by
// their place in m_tablets.
int TpPaletteImage::getTabletIndex(int x, int y) const
{
    if (x < 0 || x > contentWidth())
        return -1;
    const TpBrushTablet* tablet = getHotTablet(x, y);
    return tablet ? tablet->getIndex() : -1;
}

int TpPaletteImage::startGroupMM(TpBrushPaletteController* controller, int x, int y)
{
    if (!m_groupMenu || m_groupMenu->markingMenu() == nullptr)
        return -1;
    // The menu is brought up to date before the user chooses from it; the choice is handled
    // afterwards, and -1 means that nothing was chosen.
    updateGroupMM(controller);
    const int command = m_groupMenu->markingMenu()->commandSelectedByUser(static_cast<float>(x), static_cast<float>(y), true);
    if (command != -1)
        handleMMSelection(controller, command);
    return command;
}

bool TpPaletteImage::SetRollOverMenu(TpBrushIconOverlay* overlay)
{
    // An overlay already lit stays as it is, and a pressed one must not fall back to the roll-over
    // look. Null passes this test and clears the roll-over.
    if (overlay != nullptr && (overlay == m_rolledOver || overlay == m_pressed))
        return false;
    if (m_rolledOver)
        m_rolledOver->SetState(TpBrushIconOverlay::eNormal);
    m_rolledOver = overlay;
    if (overlay)
        overlay->SetState(TpBrushIconOverlay::eRollOver);
    return true;
}

// An index that matches no block, such as -1, clears the roll-over from all of them.
bool TpPaletteImage::SetRollOverGroup(int index)
{
    for (std::size_t i = 0; i < m_tablets.size(); ++i)
        m_tablets[i]->setRollOver(static_cast<int>(i) == index);
    return true;
}

bool TpPaletteImage::SetActiveGroup(int index)
{
    // A bad index is refused before the loop, so the block active until now stays active.
    if (index < 0 || index >= static_cast<int>(m_tablets.size()))
        return false;
    for (std::size_t i = 0; i < m_tablets.size(); ++i)
        m_tablets[i]->setActive(static_cast<int>(i) == index);
    return true;
}

bool TpPaletteImage::SetPressedMenu(int tabletIndex, int id)
{
    TpBrushIconOverlay* overlay = getHotSpot(id);
    if (overlay == nullptr || overlay == m_pressed) {
        // Pressing the same arrow again changes no picture, but the flag must still be set for
        // ResetButton to act on the release.
        if (isArrow(id))
            m_arrowPressed = true;
        return false;
    }
    TpBrushTablet* tablet = getHotTablet(tabletIndex);
    if (m_pressed && tablet) {
        const bool oldIsArrow = isArrow(static_cast<int>(m_pressed->GetId()));
        // Only a press of the same kind releases the old overlay. Pressing an arrow while a brush
        // icon is pressed leaves the icon looking pressed; pressing another icon returns the first
        // to normal.
        if (oldIsArrow == isArrow(id))
            m_pressed->SetState(TpBrushIconOverlay::eNormal);
    }
    overlay->SetState(TpBrushIconOverlay::ePressed);
    m_pressed = overlay;
    if (tablet && tablet->isArrow(id))
        m_arrowPressed = true;
    m_rolledOver = nullptr;
    return true;
}

// Ends an arrow press and does nothing without one. Released over the pressed overlay, that
// overlay goes to roll-over since the pointer is still on it; released elsewhere, it goes back to
// normal. The result tells whether the id has an overlay.
bool TpPaletteImage::ResetButton(int id)
{
    if (!m_arrowPressed)
        return false;
    m_arrowPressed = false;
    TpBrushIconOverlay* overlay = getHotSpot(id);
    if (overlay != nullptr && overlay == m_pressed) {
        overlay->SetState(TpBrushIconOverlay::eRollOver);
        m_rolledOver = overlay;
    } else if (m_pressed) {
        m_pressed->SetState(TpBrushIconOverlay::eNormal);
    }
    m_pressed = nullptr;
    return overlay != nullptr;
}

void TpPaletteImage::updateImagePosition()
{
    InitTopbarButtons();
    // The y axis points up, so blocks are placed from the toolbar's lower edge downwards. Blocks
    // 100 and 60 high make a content height of 186; the first gets y 160 and the second y 60.
    int y = contentHeight() - TOP_TOOLBAR_HEIGHT;
    for (TpBrushTablet* tablet : m_tablets) {
        tablet->setPosition(0, y);
        y -= tablet->visibleContentHeight();
    }
    // Comes last because the hot spots are built from the button and block positions set above.
    resetHotSpots(m_toolTipController);
}

bool TpPaletteImage::cleanUp()
{
    m_rolledOver = m_pressed = nullptr;
    deleteTablets();
    return true;
}

bool TpPaletteImage::refresh()
{
    updateImagePosition();
    MarkDirty();
    return true;
}

void TpPaletteImage::Init()
{
    m_resizeButton.reset();
    m_editButton.reset();
    m_markingMenuButton.reset();
    // Must be cleared before InitMarkingMenu, which keeps a menu that already exists.
    m_groupMenu.reset();
    m_paletteBackground = nullptr;
    m_cellSize = 40;
    m_tabletCountHint = 10;
    m_cellsPerTablet = 18;
    // Set before the pictures load, since loadImages fetches the edit button's pictures only for
    // three columns.
    m_columns = 3;
    InitButtonImages();
    InitMarkingMenu();
}

void TpPaletteImage::InitMarkingMenu()
{
    if (m_groupMenu)
        return;
    // Without a current canvas the menu stays null and startGroupMM answers -1; a later call can
    // still create it.
    if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController())
        m_groupMenu = std::make_unique<TpMarkingMenu>(canvas, kPaletteGroupMenuCommands);
}

void TpPaletteImage::InitTopbarButtons()
{
    loadImages();
    const int s = std::max(m_viewScale, 1);
    auto units = [s](const aw::Reference<ilSPMemoryImg>& image, bool wide) {
        return image ? (wide ? image->getWidth() : image->getHeight()) / s : 0;
    };
    // Centres the buttons in the toolbar by the resize picture's height. A picture 40 pixels high
    // at scale 2 is 20 units, leaving 3 below it, so y is the content height minus 23.
    const int buttonY = contentHeight() + (TOP_TOOLBAR_HEIGHT - units(m_resizeImages[0], false)) / 2 - TOP_TOOLBAR_HEIGHT;
    auto make = [&](int id, int x, aw::Reference<ilSPMemoryImg>* images) {
        auto button = std::make_unique<TpBrushIconOverlay>(static_cast<unsigned>(id), x, buttonY, images[0].get(),
                                                           images[1].get(), images[2].get(), images[3].get(), s);
        button->SetOwner__(this);
        return button;
    };
    m_resizeButton = make(-4, 7, m_resizeImages);
    if (m_columns == 3)
        m_editButton = make(-3, contentWidth() / 2 - units(m_editImages[0], true) / 2 - 1, m_editImages);
    else
        m_editButton.reset();
    // Centred over the last column: its middle lies half a cell plus 3 units from the right edge,
    // which is 23 units for cells of 40.
    m_markingMenuButton =
        make(-2, contentWidth() - units(m_markingMenuImages[0], true) / 2 - m_cellSize / 2 - 3, m_markingMenuImages);
}

int TpPaletteImage::usedTabletsHeight(int n) const
{
    const int columns = std::max(m_columns, 1);
    // Rows are rounded up: 18 cells in 3 columns give 17 / 3 + 1 = 6 rows, and 19 would give 7.
    // The result is in pixels and leaves out the toolbar.
    return n * m_viewScale * ((ICON_SPACING + m_cellSize) * ((m_cellsPerTablet - 1) / columns + 1) + TITLE_HEIGHT);
}

void TpPaletteImage::resetHotSpots(TpToolTipController* controller)
{
    m_hotRegion.reset();
    // Old tooltips go before any are added, because the blocks register theirs with the same
    // controller further down. With no controller the hot spots are still registered.
    if (controller)
        controller->removeAllToolTips();
    const int s = std::max(m_viewScale, 1);
    auto spot = [&](TpBrushIconOverlay* button, bool tooltip, const IString& text) {
        if (!button)
            return;
        ilSPMemoryImg* image = button->GetImage(TpBrushIconOverlay::eNormal);
        const int w = image ? image->getWidth() / s : 0, h = image ? image->getHeight() / s : 0;
        addHotSpot(button->GetId(), button->x(), button->y(), w, h);
        if (tooltip && controller)
            controller->addToolTip(button->x(), button->y(), w, h, text);
    };
    spot(m_resizeButton.get(), true, getResizeButtonTooltip());
    if (m_columns == 3)
        spot(m_editButton.get(), true, getEditButtonTooltip());
    spot(m_markingMenuButton.get(), false, IString());
    for (TpBrushTablet* tablet : m_tablets)
        tablet->resetHotSpots(controller);
}

int TpPaletteImage::getHotSpotId(int x, int y) const
{
    for (auto it = m_tablets.rbegin(); it != m_tablets.rend(); ++it) {
        const int id = (*it)->getHotSpotId(x, y);
        // Block ids are zero or above, so a negative answer means a miss. The toolbar's negative
        // ids come from the base lookup, asked last.
        if (id >= 0)
            return id;
    }
    return TpBrushTablet::getHotSpotId(x, y);
}

TpBrushIconOverlay* TpPaletteImage::getHotSpot(int id) const
{
    switch (id) {
    case -2: return m_markingMenuButton.get();
    // Null when the palette does not have three columns, so callers must check.
    case -3: return m_editButton.get();
    case -4: return m_resizeButton.get();
    default: break;
    }
    for (const TpBrushTablet* tablet : m_tablets)
        if (TpBrushIconOverlay* overlay = tablet->getHotSpot(id))
            return overlay;
    return nullptr;
}

void TpPaletteImage::SetImage(ilSPMemoryImg* target)
{
    m_target = target;
    AllocateCompositedImage();
}

void TpPaletteImage::AllocateCompositedImage()
{
    if (!m_target) {
        m_composited = nullptr;
        return;
    }
    // Wraps the target's own pixels instead of copying them, so drawing shows in the target
    // directly. It is described as four interleaved bytes per pixel, which the target must match;
    // m_target holds a reference to the target meanwhile.
    m_composited = aw::Reference<ilSPMemoryImg>(
        new ilSPMemoryImg(m_target->getDataPtr(), ilSize(m_target->getWidth(), m_target->getHeight(), 1, 4), ilUChar,
                          ilInterleaved));
    MarkDirty();
}

aw::Reference<ilSPMemoryImg> TpPaletteImage::GetImage()
{
    if (m_dirty)
        GenerateCompositedImg();
    return m_composited;
}

// Draws at once, dirty or not. Positions are not worked out again here; that is
// updateImagePosition's part.
void TpPaletteImage::ForceUpdate(int viewScale)
{
    setViewScale(viewScale);
    GenerateCompositedImg();
}

void TpPaletteImage::GenerateCompositedImg()
{
    ilSPMemoryImg* target = m_composited.get();
    // Leaves the dirty flag as it was, so a picture waiting for its target is still composed
    // later.
    if (target == nullptr)
        return;
    const int s = m_viewScale, width = target->getWidth();
    aw::Reference<ImageBlender> blender(new ImageBlender(target));
    fillPixels(blender.get(), target, 0, 0, width, target->getHeight(), kClrBkgdToolbar);
    blender->SetBlendFunc(ImageBlender::eOver);
    const int t = contentHeight() - TOP_TOOLBAR_HEIGHT;
    fillPixels(blender.get(), target, 0, t * s, width, TOP_TOOLBAR_HEIGHT * s, kClrLineToolbar);
    // Starts one pixel above the line colour's fill, which leaves a single row of that colour
    // along the toolbar's lower edge.
    fillPixels(blender.get(), target, 0, t * s + 1, width, TOP_TOOLBAR_HEIGHT * s, kClrBkgdButtonArea);
    for (TpBrushIconOverlay* button : {m_resizeButton.get(), m_columns == 3 ? m_editButton.get() : nullptr,
                                       m_markingMenuButton.get()})
        if (button)
            drawPixels(blender.get(), target, button->GetImage(button->GetState()), button->x() * s, button->y() * s);
    // The same descent as in updateImagePosition; if the two differed, clicks would land beside
    // the icons shown.
    int y = t;
    for (TpBrushTablet* tablet : m_tablets) {
        tablet->render(0, y, blender.get(), target, m_paletteBackground.get());
        y -= tablet->visibleContentHeight();
    }
    m_dirty = false;
}
