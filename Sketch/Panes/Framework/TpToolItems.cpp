/*
 * Holds the table of tool buttons and the order in which they are shown. On first use the
 * constructor fills a map from id to item, then walks the order and appends to the shown list
 * either the mapped item or a bare placeholder. Queries by index read the shown list, where
 * separators take up positions too; queries by id read the map. Picture names are not stored but
 * built from an item's icon base and flags.
 */
#include "TpToolItems.h"

#include "TpPaneUtil.h"

namespace {

struct ToolButton {
    int id;
    unsigned int flags;
    int command;
    const char* iconBase;
    const char* tooltip;
};

// Ids are map keys, not row numbers: 22 is absent and 23 stands in the last row.
const ToolButton kToolButtons[] = {
    {0, 11, 532, "palette_undo", "Undo (Ctrl+Z)"},
    {1, 11, 533, "palette_redo", "Redo (Ctrl+Y)"},
    {2, 32, 506, "palette_select", "Select (M)"},
    {3, 32, 503, "palette_lasso", "Lasso Select (L)"},
    {4, 32, 540, "palette_transformcrop", "Crop"},
    {5, 32, 502, "palette_panzoom", "Zoom/Rotate/Move Canvas (Spacebar)"},
    {6, 10, 602, "palette_layer_text_new", "Add Text Layer"},
    {7, 32, 589, "palette_transformlayer", "Move/Rotate/Scale Layer (V)"},
    {8, 72, 604, "palette_ruler", "Ruler (R)"},
    {9, 72, 605, "palette_ellipse", "Ellipse (E)"},
    {10, 72, 606, "palette_xsymmetry", "Symmetry X (X)"},
    {11, 72, 607, "palette_ysymmetry", "Symmetry Y (Y)"},
    {12, 20, 612, "palette_no_shapes", "Free"},
    {13, 20, 608, "palette_line", "Line"},
    {14, 20, 609, "palette_rectangle", "Rectangle"},
    {15, 20, 611, "palette_polyline", "Polyline"},
    {16, 20, 610, "palette_oval", "Oval"},
    {17, 10, 504, "palette_layerEditor", "Layers"},
    {18, 10, 513, "palette_brushEditor", "Brush Palette"},
    {19, 10, 559, "palette_colorEditor", "Colors Editor"},
    {20, 10, 622, "palette_ferloLibrary", "Ferlo Library"},
    {21, 72, 637, "palette_french_curve", "French Curve (F)"},
    {23, 20, 638, "palette_smooth", "Steady Stroke"},
};

constexpr int kSep = TpToolItem::kSeparator;
// Positions here become the indexes of the shown list: index 2 is a separator and index 3 is tool
// 2. An id without a row in kToolButtons would show up as a placeholder.
const int kToolOrder[] = {0, 1, kSep, 2, 3, 4, 5, 6, 7, kSep, 8, 9, 21, 10,
                          11, kSep, 12, 23, 13, 14, 15, 16, kSep, 17, 18, 19, 20};

} // namespace

TpToolItems& TpToolItems::theOne()
{
    static TpToolItems items;
    return items;
}

TpToolItems::TpToolItems()
{
    // The map must be filled first, since addItem looks ids up in it and would otherwise append
    // nothing but placeholders.
    buildToolMap();
    aw::vector<ToolID> order;
    getToolSet(order);
    for (ToolID id : order)
        addItem(id);
}

void TpToolItems::buildToolMap()
{
    awResourceManager& resources = TpPaneUtil::resources();
    // The English tooltip serves as the key for the localized text, which is looked up once here
    // and then kept in the item.
    for (const ToolButton& b : kToolButtons)
        createItem(b.id, b.flags, b.command, awString::IString(b.iconBase, awString::eUTF8),
                   resources.localizedString(awString::IString(b.tooltip, awString::eUTF8)));
}

void TpToolItems::createItem(ToolID id, unsigned int flags, int commandId, awString::IString const& iconBase,
                             awString::IString const& tooltip)
{
    // Keeping the separator out of the map makes addItem create a placeholder for it, and makes
    // queries by its id return -1 and 0.
    if (id == TpToolItem::kSeparator)
        return;
    // A second item with the same id would replace the first.
    m_items[id] = aw::Reference<TpToolItem>(new TpToolItem(id, commandId, tooltip, iconBase, flags));
}

int TpToolItems::getToolSet(aw::vector<ToolID>& out) const
{
    out.clear();
    for (int id : kToolOrder) {
        // Collapses a run of separators into one: 1, kSep, kSep, 2 gives 1, kSep, 2. A separator
        // at the very start is kept. The present order has no such run, so all 27 entries pass.
        if (id == TpToolItem::kSeparator && !out.empty() && out[out.size() - 1] == TpToolItem::kSeparator)
            continue;
        out.push_back(id);
    }
    return out.size();
}

void TpToolItems::addItem(ToolID id)
{
    auto found = m_items.find(id);
    // The shown list and the map share the same item object; a placeholder belongs to the shown
    // list alone and has command -1 and no flags.
    if (found != m_items.end())
        m_shown.push_back(found->second);
    else
        m_shown.push_back(aw::Reference<TpToolItem>(new TpToolItem(id, -1, awString::IString(), awString::IString(), 0)));
}

TpToolItems::ToolID TpToolItems::getIdAt(int index) const
{
    // An index out of range gives the same answer as a real separator, so callers cannot tell the
    // two apart by the id.
    return index >= 0 && index < m_shown.size() ? m_shown[index]->id : TpToolItem::kSeparator;
}

awString::IString TpToolItems::getToolTipAt(int index) const
{
    return index >= 0 && index < m_shown.size() ? m_shown[index]->tooltip : awString::IString();
}

void TpToolItems::getImagesAt(int index, awString::IString& normal, awString::IString& rollOver,
                              awString::IString& pressed, awString::IString& disabled) const
{
    // Cleared up front so that an index out of range gives four empty names, not the caller's old
    // ones.
    normal = rollOver = pressed = disabled = awString::IString();
    if (index >= 0 && index < m_shown.size())
        getImages(*m_shown[index], normal, rollOver, pressed, disabled);
}

void TpToolItems::getImages(TpToolItem const& item, awString::IString& normal, awString::IString& rollOver,
                            awString::IString& pressed, awString::IString& disabled)
{
    normal = rollOver = pressed = disabled = awString::IString();
    // Items without an icon base, such as separators, have no pictures.
    if (item.iconBase.isEmpty())
        return;
    auto named = [&item](const wchar_t* suffix) {
        awString::IString name = item.iconBase;
        name.append(suffix);
        return name;
    };
    normal = named(L".png");
    rollOver = named(L"_over.png");
    pressed = named(L"_press.png");
    // The disabled look wins when both flags are set. For the base "palette_line" it gives
    // "palette_line_over.png" for both over and pressed, plus "palette_line_disabled.png". A push
    // button shows "palette_line.png" when pressed, and with neither flag "palette_line_press.png"
    // stands; in both of these cases the disabled name stays empty.
    if (item.flags & TpToolItem::eHasDisabledLook) {
        pressed = rollOver;
        disabled = named(L"_disabled.png");
    } else if (item.flags & TpToolItem::ePushButton) {
        pressed = normal;
    }
}

int TpToolItems::getCmdIdById(ToolID id) const
{
    auto found = m_items.find(id);
    // Searches the map, not the shown list, so a tool is found even when it is not in the order.
    // The -1 for an unknown id equals the command of a placeholder.
    return found != m_items.end() ? found->second->commandId : -1;
}

unsigned int TpToolItems::getFlagsById(ToolID id) const
{
    auto found = m_items.find(id);
    // An unknown id reads as having no flag set, the same as a placeholder.
    return found != m_items.end() ? found->second->flags : 0u;
}
