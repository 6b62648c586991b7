#pragma once
// The one table of the tool buttons that the tool pane and the floating tool palette show: each
// button's id, the command id it carries out (through the marking-menu tool), its icon base
// name, its tooltip (localised when the table is built) and its behaviour flags; and the order
// in which the buttons stand, with separators between the groups. The table only describes.
// Made on first use, kept for the process; main thread only.

#include "awReference.h"
#include "awReferenceCount.h"
#include "awStringIString.h"
#include "awVector.h"

#include <map>

class TpToolItem : public aw::ReferenceCount {
public:
    // Behaviour bits of a button.
    enum Flag : unsigned int {
        eHasDisabledLook = 1, // "_disabled.png"; pressed shows the roll-over look
        ePushButton = 2,      // pressing keeps the normal look
        eRadio = 4,           // stays pressed when pressed again
        eCommand = 8,         // pressing carries out the command and nothing else
        eDrawingMode = 16,    // free drawing and the shapes
        eCanvasTool = 32,
        eGuide = 64,
    };
    static constexpr int kSeparator = -2;

    TpToolItem(int id, int commandId, awString::IString tooltip, awString::IString iconBase, unsigned int flags)
        : id(id), commandId(commandId), tooltip(std::move(tooltip)), iconBase(std::move(iconBase)), flags(flags)
    {
    }

    int id;
    int commandId; // -1 for a separator
    awString::IString tooltip;
    awString::IString iconBase; // without suffix; empty for a separator
    unsigned int flags;
};

class TpToolItems {
public:
    typedef int ToolID;

    static TpToolItems& theOne();

    // Stores a new item under id, replacing an earlier one; the separator id is ignored.
    void createItem(ToolID id, unsigned int flags, int commandId, awString::IString const& iconBase,
                    awString::IString const& tooltip);
    // The order of the buttons shown, separators included, into out (cleared first); its length.
    int getToolSet(aw::vector<ToolID>& out) const;
    // Appends id's item to the buttons shown; an id without an item (a separator) appends a new
    // empty item with that id.
    void addItem(ToolID id);

    // Entries shown, separators included.
    int getItemCount() const { return m_shown.size(); }
    ToolID getIdAt(int index) const;
    awString::IString getToolTipAt(int index) const;
    // The four picture names of the entry at index (all empty for a separator).
    void getImagesAt(int index, awString::IString& normal, awString::IString& rollOver, awString::IString& pressed,
                     awString::IString& disabled) const;
    // -1 and 0 for an id without a button.
    int getCmdIdById(ToolID id) const;
    unsigned int getFlagsById(ToolID id) const;

private:
    TpToolItems();
    void buildToolMap();
    static void getImages(TpToolItem const& item, awString::IString& normal, awString::IString& rollOver,
                          awString::IString& pressed, awString::IString& disabled);

    std::map<ToolID, aw::Reference<TpToolItem>> m_items;
    aw::vector<aw::Reference<TpToolItem>> m_shown;
};
