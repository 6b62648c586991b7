#pragma once
// The layouts the brush pane builds its item tree from: a brush icon (TpBrushLayoutItem) and its
// picture source (TpBrushItemImageRep, brush icons through the brush icon manager, each state
// loaded once on first draw), the quick-access brush lines and their container, and the
// library's group list: groups (a title row with the editable name and the marking-menu icon,
// rows of 18 icons, a separator) in a container that keeps a placeholder below short lists. All
// refresh in place (rows and groups are hidden, never deleted, when the records shrink). Sizes in
// layout points: an icon is 40 x 40, a group 73 + 40 per visible row high. Main thread only.

#include "IQuickAccessBrushesDataProvider.h"
#include "TpPaneGenericItemRep.h"
#include "awReference.h"
#include "awUIRectangle.h"
#include "awUIWindowLayout.h"
#include "awVector.h"

#include <vector>

class TpBrushPane;
class TpPanEditableTextItem;

// One brush icon; id -1 is an empty slot.
class TpBrushLayoutItem : public awUI::WindowLayoutItem {
public:
    static constexpr int kSize = 40;

    // The third value has no effect (every caller passes -1).
    TpBrushLayoutItem(awString::CString const& name, int id, int);
    ~TpBrushLayoutItem() override;

    // Takes the record: id, tooltip, and the four picture names (normal, over, selected,
    // disabled), dropping the pictures loaded before.
    void setBrush(BrushIconInfo const& info);
    void setId(int id) { m_id = id; }
    int getId() const { return m_id; }
    // The tooltip becomes the store's display name of the brush; pictures kept.
    void updateInfo();
    // Asks the pane controller to make the brush current.
    void setSelected();
    // Consumes every event; the final release makes the brush current.
    bool onMouseEvent(awUI::MouseEvent& event) override;
    bool onLeave() override { return false; }
    // The item without an id, no tooltip and no pictures.
    void clearBrush();

private:
    int m_id;
};

class TpBrushItemImageRep : public TpPaneGenericItemRep {
public:
    explicit TpBrushItemImageRep(awString::CString const& name);
    ~TpBrushItemImageRep() override;
    static TpBrushItemImageRep* asMe(awUI::WindowLayoutItemRep* rep);
    // The state's picture from its name through the brush icon manager, once (a failed load is
    // tried again at the next draw); the current state's picture, else the normal one.
    awUI::Image* stateImage(EState state) override;
    using TpPaneGenericItemRep::stateImage;

private:
    void loadBrushState(EState state);
};

// One column of quick-access icons, record 0 at the top.
class TpBrushLineLayout : public awUI::WindowLayout {
public:
    static constexpr int kVisibleHeight = 320;

    // A stand-alone line named "Brush": the drop template of quick-access slots.
    TpBrushLineLayout();
    TpBrushLineLayout(awString::CString const& name, std::vector<BrushIconInfo> const& brushes);
    ~TpBrushLineLayout() override;

    static int getMinHeight() { return 40; }
    int getFullWidth() const { return 40; }
    int getFullHeight() const { return 40 * m_items.size(); }
    // The top eight icons: (0, 40 x items - 320, 40, 320).
    awUI::Rectangle getDefaultVisibleRect() const;
    TpBrushLayoutItem* getBrushItem(int id) const;
    // Item i takes record i while both exist; items past the records are emptied (id -1, no
    // pictures), hidden and not hit-testable; the records past the items are not shown.
    void refresh(std::vector<BrushIconInfo> const& brushes);
    void updateBrushes();
    aw::vector<TpBrushLayoutItem*> const& items() const { return m_items; }

private:
    aw::vector<TpBrushLayoutItem*> m_items;
};

// The quick-access lines side by side; with n = records / columns, line c shows records
// c x n to c x n + n - 1.
class TpBrushLineContainerLayout : public awUI::WindowLayout {
public:
    TpBrushLineContainerLayout(std::vector<BrushIconInfo> const& brushes, int columns);
    ~TpBrushLineContainerLayout() override;

    int columnNumber() const { return m_columns; }
    // The lines side by side, 40 wide with one unit between them: 81 for two lines.
    int getFullWidth() const { return static_cast<int>(m_lines.size()) * 41 - 1; }
    // The first line's visible height (320): the lines scroll together, their top eight shown.
    int getFullHeight() const { return m_lines.empty() ? 0 : TpBrushLineLayout::kVisibleHeight; }
    awUI::Rectangle getDefaultVisibleRect() const { return awUI::Rectangle(0, 0, getFullWidth(), getFullHeight()); }
    void getBrushLines(aw::vector<TpBrushLineLayout*>& out) const;
    TpBrushLayoutItem* getBrushItem(int id) const;
    void refresh(std::vector<BrushIconInfo> const& brushes);
    void updateBrushLines();

private:
    std::vector<std::vector<BrushIconInfo>> split(std::vector<BrushIconInfo> const& brushes) const;

    aw::vector<TpBrushLineLayout*> m_lines;
    int m_columns;
};

// One row of a group: always 18 slots (the brushes, then empty hidden slots; an empty row keeps
// its first slot visible as a drop place).
class TpBrushSubgroupLayout : public awUI::WindowLayout {
public:
    static constexpr int kSlots = 18;

    explicit TpBrushSubgroupLayout(awString::CString const& name);
    ~TpBrushSubgroupLayout() override;
    void init(std::vector<BrushIconInfo> const& brushes);
    void refresh(std::vector<BrushIconInfo> const& brushes);
    aw::vector<TpBrushLayoutItem*> const& items() const { return m_items; }

private:
    TpBrushLayoutItem* makeSlot(int k);

    aw::vector<TpBrushLayoutItem*> m_items;
};

class TpBrushGroupContainer;

class TpBrushGroupLayout : public awUI::WindowLayout {
public:
    // A stand-alone group named "BrushGroup": the drop template of brush groups.
    TpBrushGroupLayout();
    TpBrushGroupLayout(awString::CString const& name, TpBrushGroupContainer* container);
    ~TpBrushGroupLayout() override;

    static int getFullWidth() { return 760; }
    void init(BrushGroupInfo const& info, TpBrushPane* pane);
    void refresh(BrushGroupInfo const& info);
    void createSubgroup(std::vector<BrushIconInfo>& brushes, int number);
    void activate(bool on);
    // The last hit-testable slot of the last row that has one; null when none.
    TpBrushLayoutItem* backBrushItem() const;
    // A press activates the group; on the marking-menu icon it opens the brush marking menu.
    bool onMouseEvent(awUI::MouseEvent& event) override;
    void onEditBoxUnactivated(TpPanEditableTextItem const* item, awString::IString const& text);
    void onActivate(TpPanEditableTextItem const* item);
    void setGroupNameItemTextStyle();
    // The look the group takes when inactive (background, icon hidden, name colour).
    void deactivateLook();

    int groupId() const { return m_groupId; }
    awString::IString const& groupName() const { return m_groupName; }
    int numVisibleRows() const;
    aw::vector<TpBrushSubgroupLayout*> const& subgroups() const { return m_subgroups; }
    TpPanEditableTextItem* nameItem() const { return m_nameItem; }
    awUI::WindowLayoutItem* mmIcon() const { return m_mmIcon; }
    awUI::WindowLayoutItem* separator() const { return m_separator; }
    TpBrushGroupContainer* container() const { return m_container; }

private:
    void layOutAgain();

    TpBrushGroupContainer* m_container = nullptr;
    TpBrushPane* m_pane = nullptr;
    awUI::WindowLayout* m_title = nullptr;
    TpPanEditableTextItem* m_nameItem = nullptr;
    awUI::WindowLayoutItem* m_mmIcon = nullptr;
    awUI::WindowLayoutItem* m_separator = nullptr;
    int m_groupId = -1;
    awString::IString m_groupName;
    aw::vector<TpBrushSubgroupLayout*> m_subgroups;
};

class TpBrushGroupContainer : public awUI::WindowLayout {
public:
    TpBrushGroupContainer(awString::CString const& name, std::vector<BrushGroupInfo> const& groups, int minimumHeight,
                          TpBrushPane* pane);
    ~TpBrushGroupContainer() override;

    static int getFullWidth() { return 760; }
    // The visible groups' heights, plus the placeholder's unless withoutPlaceholder.
    int getFullHeight(bool withoutPlaceholder) const;
    TpBrushLayoutItem* getBrushItem(int id) const;
    void updateBrushInfo(int id);
    int getBrushGroupId(int id) const;
    void activateGroupWithBrush(int id);
    void activateGroup(int index);
    void doActivateGroup(TpBrushGroupLayout* group);
    void refresh(std::vector<BrushGroupInfo> const& groups);
    void updateSeparator(int groupId);
    void updatePlaceholder();
    void getAllGroups(aw::vector<TpBrushGroupLayout*>& out) const;

    TpBrushGroupLayout* activeGroup() const { return m_active; }
    TpBrushPane* pane() const { return m_pane; }
    awUI::WindowLayoutItem* placeholder() const { return m_placeholder; }
    // The index of the group layout in the list, -1 when none.
    int indexOf(TpBrushGroupLayout const* group) const;
    aw::vector<TpBrushGroupLayout*> const& groups() const { return m_groups; }

private:
    void init(std::vector<BrushGroupInfo> const& groups);
    // The first visible slot of id in the visible rows (hidden groups searched too) and, when
    // asked, the group that holds it.
    TpBrushLayoutItem* findSlot(int id, TpBrushGroupLayout** holder) const;
    TpBrushGroupLayout* makeGroup(int index, BrushGroupInfo const& info);
    int visibleGroupsHeight() const;

    TpBrushGroupLayout* m_active = nullptr;
    TpBrushPane* m_pane;
    aw::vector<TpBrushGroupLayout*> m_groups;
    int m_minimumHeight;
    awUI::WindowLayoutItem* m_placeholder = nullptr;
};

// Named layouts without logic of their own.
class TpBrushMainLayout : public awUI::WindowLayout {
public:
    TpBrushMainLayout() : awUI::WindowLayout("BrushPane.Main", eHorizontal) {}
    ~TpBrushMainLayout() override;
};
class TpBrushPaletteLayout : public awUI::WindowLayout {
public:
    TpBrushPaletteLayout() : awUI::WindowLayout("BrushPane.Pallatte", eVertical) {}
    ~TpBrushPaletteLayout() override;
};
class TpBrushLibraryLayout : public awUI::WindowLayout {
public:
    TpBrushLibraryLayout() : awUI::WindowLayout("", eHorizontal) {}
    ~TpBrushLibraryLayout() override;
};
