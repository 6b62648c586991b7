/*
 * Lays out, draws and hit-tests one block of icon cells. A position given to setPosition makes the
 * arrows and moves the icons, and resetHotSpots then turns those positions into clickable areas
 * and tooltips. Drawing is separate: render works from the position passed to it, has loadImages
 * fill in missing pictures first, and sends all pixels through the blender. The view scale, the
 * expanded flag and the cached pictures are shared by these paths, so after a change of position
 * or of the expanded state the block must be placed again and its hot spots rebuilt.
 */
#include "TpBrushTablet.h"

#include "TpBrushSet.h"
#include "TpPaletteImage.h"

#include "ImageBlender.h"
#include "TpBrushIconOverlay.h"
#include "TpBrushPresets.h"
#include "TpColor.h"
#include "TpDrawImage.h"

#include <algorithm>
#include <cstring>

using awString::IString;

const int TpBrushTablet::TITLE_HEIGHT = 17;
const int TpBrushTablet::ICON_SPACING = 3;

namespace {

// The faces the palette's texts ask for, as the fontconfig faces this system has: a sans for
// names, a condensed bold for numbers.
IString tabletFontFace(const IString& name, bool& bold)
{
    // Only this name forces bold on. For other names the flag stays as the caller set it, so it
    // must hold a value beforehand.
    if (name == IString(L"Impact")) {
        bold = true;
        return IString(L"DejaVu Sans Condensed");
    }
    return IString(L"DejaVu Sans");
}

// Gets the width from the box that TextWithTraits fills in, passing no colour. Size, face and
// traits must match the later drawing call, or the cut made from this width would not fit the
// drawn text.
float tabletTextWidth(TpDrawImage* image, const IString& text, float size, const IString& font, bool bold, bool italic,
                      bool underline, bool strike, float f)
{
    if (text.length() == 0)
        return 0.0f;
    TpDrawImage::Rect box;
    image->TextWithTraits(text, 2.0f, 6.0f, size, nullptr, TpDrawImage::eAlignLeft, &font, &box, bold, italic,
                          underline, strike, f);
    return box.width;
}

} // namespace

// Leaves the icon set null, which is why the methods below test m_brushSet before using it.
TpBrushTablet::TpBrushTablet() = default;

TpBrushTablet::TpBrushTablet(int index, int x, int y, int cellWidth, int cellHeight, int capacity, int columns, int flags,
                             ArrowAlignType alignment)
    : m_capacity(capacity), m_columns(columns), m_x(x), m_y(y), m_cellWidth(cellWidth), m_cellHeight(cellHeight),
      m_index(index), m_brushSet(std::make_unique<TpBrushSet>(capacity)), m_flags(flags), m_alignment(alignment)
{
    // A virtual call from a constructor runs this class's own initArrows, even when a derived
    // class overrides it. The pictures load at view scale 1 here, as no other scale can have been
    // set yet.
    if (m_flags & 1)
        initArrows(x, y);
}

TpBrushTablet::TpBrushTablet(int index, int cellWidth, int cellHeight, int capacity, int columns, int flags,
                             ArrowAlignType alignment)
    : m_capacity(capacity), m_columns(columns), m_x(0), m_y(0), m_cellWidth(cellWidth), m_cellHeight(cellHeight),
      m_index(index), m_brushSet(std::make_unique<TpBrushSet>(capacity)), m_flags(flags), m_alignment(alignment)
{
}

// Defined here, where the icon and icon set types are complete. The header only declares them, and
// unique_ptr needs the full type to delete its object.
TpBrushTablet::~TpBrushTablet() = default;

// Counts a gap after each column, the last included: three cells of 40 give 3 * 43 = 129.
int TpBrushTablet::contentWidth() const { return (m_cellWidth + ICON_SPACING) * m_columns; }

// Changes the room, and with it the height, but removes nothing. Icons beyond a lowered capacity
// stay, and only further additions are refused.
void TpBrushTablet::setBrushes(int capacity)
{
    m_capacity = capacity;
    if (m_brushSet)
        m_brushSet->setCapacity(capacity);
}

// Uses the capacity, not the number of icons added, so a half-filled block keeps its full height.
// Capacity 6 in 3 columns gives 5 / 3 + 1 = 2 rows: 106 expanded with a title bar, 17 collapsed.
// Without a title bar the argument is ignored and the same grid is 80 + 3 + 6 = 89.
int TpBrushTablet::calculateHeight(bool expanded) const
{
    const int rows = m_columns > 0 ? (m_capacity - 1) / m_columns + 1 : 0;
    if (m_flags & 1)
        return expanded ? rows * m_cellHeight + (rows - 1) * ICON_SPACING + 23 : TITLE_HEIGHT;
    return rows * m_cellHeight + (rows > 1 ? (rows - 1) * ICON_SPACING + 6 : 0);
}

// Fills rows from the left and downward from the top. In three columns of 40-unit cells with the
// top at 212, index 4 is column 1, row 1, so its corner is x + 43 and 212 - 40 - 43 - 20 = 109.
void TpBrushTablet::getBrushPosition(int x, int y, int i, int& cellX, int& cellY) const
{
    // A default-made block has -1 columns, and the division below needs at least 1.
    const int columns = std::max(m_columns, 1);
    const int column = i % columns, row = i / columns;
    cellX = x + column * (m_cellWidth + ICON_SPACING);
    cellY = y - m_cellHeight - row * (m_cellHeight + ICON_SPACING) - 20;
}

// Three columns of 40 at x 0 give 129 - 29 = 100. The arrows themselves are not placed from this:
// _initArrows and renderArrows work out their own x.
void TpBrushTablet::getArrowPosition(int& x, int& y) const
{
    x = (m_cellWidth + ICON_SPACING) * m_columns + m_x - (m_cellWidth + 18) / 2;
    y = m_y - 14;
}

// Looks at the height alone and ignores x, so the caller must check the sides. Both edges count as
// inside.
bool TpBrushTablet::pointInGroup(int, int py) const
{
    if (!m_expanded)
        return py <= m_y && py >= m_y - TITLE_HEIGHT;
    const int rows = m_columns > 0 ? (m_capacity - 1) / m_columns + 1 : 0;
    return py <= m_y && py >= m_y - (rows - 1) * ICON_SPACING - rows * m_cellHeight - TITLE_HEIGHT;
}

// An int argument picks this overload and a bool the plain setter, so the argument's type matters.
// Only the flag changes here: setPosition skips the icons of a collapsed block, so after expanding
// it must run again before the icons' positions can be relied on.
bool TpBrushTablet::setVisibility(int hotSpotId)
{
    if (hotSpotId == static_cast<int>(collapsedArrowId()))
        m_expanded = true;
    else if (hotSpotId == static_cast<int>(expandedArrowId()))
        m_expanded = false;
    return true;
}

int TpBrushTablet::getLastIndex() const { return m_brushSet ? m_brushSet->total() : 0; }

// Answers from the areas last registered, so it lags behind a move or a collapse until
// resetHotSpots runs.
int TpBrushTablet::getHotSpotId(int x, int y) const { return static_cast<int>(m_hotRegion.whichHotSpot(x, y)); }

void TpBrushTablet::addHotSpot(unsigned id, int x, int y, int width, int height)
{
    m_hotRegion.addHotSpot(id, x, y, width, height);
}

TpBrushIconOverlay* TpBrushTablet::getHotSpot(int id) const
{
    if (isArrow(id))
        return getCurrentArrowIcon();
    return m_brushSet ? m_brushSet->getBrush(id) : nullptr;
}

// Null until the arrows have been made, which for the constructor without a position means until
// the first setPosition.
TpBrushIconOverlay* TpBrushTablet::getCurrentArrowIcon() const
{
    return m_expanded ? m_expandedArrow.get() : m_collapsedArrow.get();
}

void TpBrushTablet::setName(const IString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    // Dropping the picture is enough: loadImages finds it missing and draws the new name. The
    // early return above keeps the picture when the name is the same.
    m_nameImage = nullptr;
}

void TpBrushTablet::setBackground(const IString& name)
{
    m_backgroundName = name;
    // The next loadImages builds the new strip. With an empty name it builds none, and the block
    // then has no background.
    m_background = nullptr;
}

void TpBrushTablet::setActiveBackground(const IString& name)
{
    m_activeBackgroundName = name;
    m_activeBackground = nullptr;
}

void TpBrushTablet::setArrowTooltips(const IString& whenExpanded, const IString& whenCollapsed)
{
    m_expandedTooltip = whenExpanded;
    m_collapsedTooltip = whenCollapsed;
}

void TpBrushTablet::setPosition(int x, int y)
{
    m_x = x;
    m_y = y;
    // Builds new arrow objects on each call, which destroys the old ones. Arrow pointers obtained
    // earlier are invalid afterwards and must be fetched again.
    if (m_flags & 1)
        initArrows(x, y);
    if (!m_expanded || !m_brushSet)
        return;
    for (int i = 0; i < m_brushSet->total(); ++i) {
        int cx = 0, cy = 0;
        getBrushPosition(x, y, i, cx, cy);
        m_brushSet->getBrushByIndex(i)->SetPosition(cx, cy);
    }
}

// Tests the low bit, so eArrowCentred (1) centres the arrow and eArrowRight (2) does not.
void TpBrushTablet::initArrows(int x, int y) { _initArrows(x, y, (m_alignment & 1) != 0); }

void TpBrushTablet::_initArrows(int x, int y, bool centred)
{
    // For a block 129 wide at x 0 the centred arrow starts at (129 - 15) / 2 = 57.
    const int arrowX = centred ? x + (contentWidth() - 15) / 2 : x + contentWidth() - TpPaletteImage::MARGIN_HORIZONTAL - 16;
    const int arrowY = y - 14;
    // Must come before the arrows are made, since their constructors are handed the picture
    // pointers directly.
    loadImages();
    // Two ids per block keep neighbours apart: block 0 has 16777168 and 16777169, block 1 has
    // 16777170 and 16777171.
    const std::uint32_t collapsedId = collapsedArrowId();
    m_collapsedArrow = std::make_unique<TpBrushIconOverlay>(
        collapsedId, arrowX, arrowY, m_collapsedArrowImages[0].get(), m_collapsedArrowImages[1].get(),
        m_collapsedArrowImages[2].get(), m_collapsedArrowImages[3].get(), m_viewScale);
    m_collapsedArrow->SetOwner__(this);
    m_expandedArrow = std::make_unique<TpBrushIconOverlay>(
        collapsedId + 1u, arrowX, arrowY, m_expandedArrowImages[0].get(), m_expandedArrowImages[1].get(),
        m_expandedArrowImages[2].get(), m_expandedArrowImages[3].get(), m_viewScale);
    m_expandedArrow->SetOwner__(this);
}

bool TpBrushTablet::AddOverlay(unsigned id, const IString& normal, const IString& rollOver, const IString& pressed, bool,
                               bool)
{
    if (!m_brushSet)
        return true;
    int cx = 0, cy = 0;
    // The set's current index is -1 when empty, so the first icon goes to cell 0.
    getBrushPosition(m_x, m_y, m_brushSet->current() + 1, cx, cy);
    auto overlay = std::make_unique<TpBrushIconOverlay>(id, cx, cy, normal, rollOver, pressed, IString(), m_viewScale);
    overlay->SetOwner__(this);
    // Ownership passes on only when the set accepts the button. A full set refuses it, and the
    // unique_ptr then deletes it.
    if (m_brushSet->addBrush(overlay.get()))
        (void)overlay.release();
    return true;
}

IString TpBrushTablet::presetDisplayName(int id) const
{
    TpBrushPresets* brushes = TpBrushPresets::theOne();
    // Negative ids are kept out because the cast to unsigned would turn them into huge ones. They
    // and an absent library give an empty text.
    return brushes && id >= 0 ? brushes->getBrushDisplayName(static_cast<std::uint32_t>(id)) : IString();
}

void TpBrushTablet::loadImages()
{
    const bool title = (m_flags & 1) != 0;
    // Only the first collapsed-arrow picture stands for the arrow set, so a roll-over or disabled
    // picture that did not load is not asked for again until the scale changes.
    const bool missing = (title && (!m_collapsedArrowImages[0] || !m_nameImage)) ||
                         (m_backgroundName.length() > 0 && !m_background) ||
                         (m_activeBackgroundName.length() > 0 && !m_activeBackground);
    if (m_viewScale == m_loadedScale && !missing)
        return;
    // m_loadedScale starts at 0, so the first call at scale 1 counts as a change and loads
    // everything that applies.
    const bool rescaled = m_viewScale != m_loadedScale;
    const int s = m_viewScale;
    if (title && (rescaled || !m_collapsedArrowImages[0])) {
        m_collapsedArrowImages[0] = TpPaletteImage::loadImage(L"palette_arrowDown.png", s);
        m_collapsedArrowImages[1] = TpPaletteImage::loadImage(L"palette_arrowDown_over.png", s);
        // The pressed slot shares the normal picture, so pressing an arrow does not change its
        // look.
        m_collapsedArrowImages[2] = m_collapsedArrowImages[0];
        m_collapsedArrowImages[3] = TpPaletteImage::loadImage(L"palette_arrowDown_disabled.png", s);
        m_expandedArrowImages[0] = TpPaletteImage::loadImage(L"palette_arrowUp.png", s);
        m_expandedArrowImages[1] = TpPaletteImage::loadImage(L"palette_arrowUp_over.png", s);
        m_expandedArrowImages[2] = m_expandedArrowImages[0];
        m_expandedArrowImages[3] = TpPaletteImage::loadImage(L"palette_arrowUp_disabled.png", s);
    }
    // The name is drawn anew at the target size, not stretched: at scale 2 a block 129 wide gets a
    // 258-pixel picture, with font size and height doubled too.
    if (title && (rescaled || !m_nameImage))
        m_nameImage = createStringImage(m_name, contentWidth() * s, PaintColor{10 / 255.0f, 10 / 255.0f, 10 / 255.0f, 1.0f},
                                        9.0f * s, 17.0f * s, IString(L"Microsoft Sans Serif"), false, false, false, false,
                                        0.0f, false);
    if (m_backgroundName.length() > 0 && (rescaled || !m_background))
        m_background = generateArrowBackGround(contentWidth() * s, TpPaletteImage::loadImage(m_backgroundName, s).get());
    if (m_activeBackgroundName.length() > 0 && (rescaled || !m_activeBackground))
        m_activeBackground =
            generateArrowBackGround(contentWidth() * s, TpPaletteImage::loadImage(m_activeBackgroundName, s).get());
    m_loadedScale = m_viewScale;
}

aw::Reference<ilSPMemoryImg> TpBrushTablet::newImage(int width, int height)
{
    // Callers get a null reference for an empty size and must check for it before touching pixels.
    if (width <= 0 || height <= 0)
        return {};
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    std::memset(image->getDataPtr(), 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    return image;
}

aw::Reference<ilSPMemoryImg> TpBrushTablet::generateArrowBackGround(int width, ilSPMemoryImg* strip)
{
    if (strip == nullptr || width <= 0 || strip->getHeight() <= 0 || strip->getWidth() <= 0)
        return {};
    const int height = strip->getHeight(), stripWidth = strip->getWidth();
    aw::Reference<ilSPMemoryImg> image = newImage(width, height);
    const auto* from = static_cast<const std::uint32_t*>(strip->getDataPtr());
    auto* to = static_cast<std::uint32_t*>(image->getDataPtr());
    // Repeats the first pixel of each strip row across the full width, so further columns of a
    // wider strip have no effect. Pixels are read as four bytes each with no padding between rows.
    for (int r = 0; r < height; ++r)
        std::fill_n(to + static_cast<std::size_t>(r) * static_cast<std::size_t>(width), width,
                    from[static_cast<std::size_t>(r) * static_cast<std::size_t>(stripWidth)]);
    return image;
}

aw::Reference<ilSPMemoryImg> TpBrushTablet::createStringImage(const IString& text, int width, const PaintColor& colour,
                                                              float fontSize, float height, const IString& fontName,
                                                              bool bold, bool italic, bool underline, bool strikethrough,
                                                              float f, bool centred)
{
    aw::Reference<TpDrawImage> image(TpDrawImage::Create(width, static_cast<int>(height)));
    if (!image)
        return {};
    bool heavy = bold;
    const IString font = tabletFontFace(fontName, heavy);
    // Scales the requested size up for the substitute faces: 9 becomes 11.
    const float size = fontSize * (11.0f / 9.0f);
    image->BeginDrawing();
    auto measure = [&](const IString& t) {
        return tabletTextWidth(image.get(), t, size, font, heavy, italic, underline, strikethrough, f);
    };
    IString shown = text;
    float shownWidth = measure(shown);
    if (shownWidth > static_cast<float>(width)) {
        // Cut to what should fit, then a character at a time; "..." alone too wide shows nothing.
        const double fit = static_cast<double>(text.length()) * width / shownWidth;
        const std::uint32_t keep = fit >= 1.0 ? static_cast<std::uint32_t>(fit) - 1u : 0u;
        IString prefix = text.substr(0, std::min(keep, text.length()));
        for (;;) {
            shown = prefix;
            shown.append(L"...");
            shownWidth = measure(shown);
            if (shownWidth <= static_cast<float>(width))
                break;
            if (prefix.length() == 0) {
                shown = IString();
                shownWidth = 0.0f;
                break;
            }
            // One character fewer on each pass, so the loop ends at the latest with an empty
            // prefix.
            prefix.erase(prefix.length() - 1u, 1u);
        }
    }
    if (shown.length() > 0) {
        // Centred text 100 wide in 129 starts at 14.5 + 2 = 16.5. Otherwise it starts at 2.
        const float x = centred && shownWidth <= static_cast<float>(width) ? (width - shownWidth) * 0.5f + 2.0f : 2.0f;
        image->TextWithTraits(shown, x, 6.0f, size, &colour, TpDrawImage::eAlignLeft, &font, nullptr, heavy, italic,
                              underline, strikethrough, f);
    }
    image->EndDrawing();
    // Takes a further reference before the local one goes, so the picture survives the return.
    return aw::Reference<ilSPMemoryImg>(image.get());
}

void TpBrushTablet::fillPixels(ImageBlender* blender, ilSPMemoryImg* target, int x, int y, int width, int height,
                               std::uint32_t packed)
{
    if (blender == nullptr || target == nullptr)
        return;
    // With x at -5 and width 20, the columns filled are 0 to 14. The target serves only for its
    // size here, so the blender must already be set to draw into that same picture.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, target->getWidth()), y1 = std::min(y + height, target->getHeight());
    if (x0 < x1 && y0 < y1)
        (void)blender->fillTile(x0, y0, x1 - x0, y1 - y0, &packed);
}

void TpBrushTablet::fillPixels(ImageBlender* blender, ilSPMemoryImg* target, int x, int y, int width, int height,
                               const PaintColor& colour)
{
    fillPixels(blender, target, x, y, width, height, TpColor::GetPacked(colour));
}

void TpBrushTablet::drawPixels(ImageBlender* blender, ilSPMemoryImg* target, ilSPMemoryImg* picture, int x, int y)
{
    if (blender == nullptr || target == nullptr || picture == nullptr)
        return;
    const int w = picture->getWidth(), h = picture->getHeight();
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, target->getWidth()), y1 = std::min(y + h, target->getHeight());
    // The part cut off on the left or below is skipped in the source too: with x at -5, copying
    // starts at source column 5.
    if (x0 < x1 && y0 < y1)
        (void)blender->copyTile(x0, y0, x1 - x0, y1 - y0, picture, x0 - x, y0 - y, nullptr);
}

void TpBrushTablet::render(int x, int y, ImageBlender* blender, ilSPMemoryImg* target, ilSPMemoryImg*)
{
    if (target == nullptr)
        return;
    loadImages();
    const int s = m_viewScale;
    // The bar hangs down from the block's top, so it starts 17 units below y. The strip drawn next
    // covers this fill, which remains as the ground where there is no strip.
    fillPixels(blender, target, 0, (y - TITLE_HEIGHT) * s, target->getWidth(), TITLE_HEIGHT * s,
               TpPaletteImage::kClrLineColor);
    ilSPMemoryImg* background = m_background.get();
    // Active takes precedence over rolled over. Each falls back to the next picture there is, and
    // drawPixels ignores a null one.
    if (m_active)
        background = m_activeBackground ? m_activeBackground.get() : m_background.get();
    else if (m_rolledOver)
        background = m_rollOverBackground ? m_rollOverBackground.get()
                     : m_activeBackground ? m_activeBackground.get()
                                          : m_background.get();
    drawPixels(blender, target, background, 0, (y - TITLE_HEIGHT) * s);
    if (m_flags & 1)
        renderArrows(x, y, blender, target);
    // A collapsed block ends with its title bar: neither the icons nor the closing line are drawn.
    if (!m_expanded)
        return;
    if (m_brushSet)
        for (int i = 0; i < m_brushSet->total(); ++i) {
            TpBrushIconOverlay* overlay = m_brushSet->getBrushByIndex(i);
            int cx = 0, cy = 0;
            // Cells are worked out from the position passed in, not from the icons' own. Clicks
            // match the picture only if the block was also placed there with setPosition.
            getBrushPosition(x, y, i, cx, cy);
            drawPixels(blender, target, overlay->GetImage(overlay->GetState()), cx * s, cy * s);
        }
    // The height is one pixel and is not multiplied by the scale, so the line stays thin at scale
    // 2.
    fillPixels(blender, target, 0, (y - contentHeight()) * s, target->getWidth(), 1, TpPaletteImage::kClrLineToolbar);
}

void TpBrushTablet::renderArrows(int x, int y, ImageBlender* blender, ilSPMemoryImg* target)
{
    if (!(m_flags & 1))
        return;
    const int s = m_viewScale;
    TpBrushIconOverlay* arrow = getCurrentArrowIcon();
    if (m_alignment == eArrowRight) {
        if (arrow)
            drawPixels(blender, target, arrow->GetImage(arrow->GetState()),
                       (x + contentWidth() - TpPaletteImage::MARGIN_HORIZONTAL - 16) * s, (y - 14) * s);
        // Needed when this is called on its own after setName has dropped the picture. From render
        // it has already been loaded.
        if (!m_nameImage)
            loadImages();
        drawPixels(blender, target, m_nameImage.get(), TpPaletteImage::MARGIN_HORIZONTAL * s, (y - TITLE_HEIGHT) * s);
    } else if (m_alignment == eArrowCentred) {
        if (arrow)
            drawPixels(blender, target, arrow->GetImage(arrow->GetState()), (x + (contentWidth() - 15) / 2 + 1) * s,
                       (y - 14) * s);
    }
}

void TpBrushTablet::resetHotSpots(TpToolTipController* controller)
{
    m_hotRegion.reset();
    // Picture sizes are in pixels and hot spots in palette units, so sizes are divided by the
    // scale: 80 pixels at scale 2 make 40 units. The lower limit of 1 prevents a division by zero.
    const int s = std::max(m_viewScale, 1);
    if (m_flags & 1) {
        if (TpBrushIconOverlay* arrow = getCurrentArrowIcon()) {
            ilSPMemoryImg* picture = arrow->GetImage(arrow->GetState());
            // The arrow's area is 6 larger than its picture each way and starts 3 to its left, so
            // a 15 by 11 arrow gets 21 by 17.
            const int w = (picture ? picture->getWidth() / s : 0) + 6, h = (picture ? picture->getHeight() / s : 0) + 6;
            addHotSpot(arrow->GetId(), arrow->x() - 3, arrow->y(), w, h);
            if (controller)
                controller->addToolTip(arrow->x() - 3, arrow->y(), w, h, m_expanded ? m_expandedTooltip : m_collapsedTooltip);
        }
        // Only the arrow of a collapsed title-bar block can be hit. Its icons are not registered
        // while they are hidden.
        if (!m_expanded)
            return;
    }
    if (!m_brushSet)
        return;
    for (int i = 0; i < m_brushSet->total(); ++i) {
        TpBrushIconOverlay* overlay = m_brushSet->getBrushByIndex(i);
        ilSPMemoryImg* picture = overlay->GetImage(overlay->GetState());
        const int w = picture ? picture->getWidth() / s : 0, h = picture ? picture->getHeight() / s : 0;
        addHotSpot(overlay->GetId(), overlay->x(), overlay->y(), w, h);
        if (controller)
            controller->addToolTip(overlay->x(), overlay->y(), w, h, presetDisplayName(static_cast<int>(overlay->GetId())));
    }
}
