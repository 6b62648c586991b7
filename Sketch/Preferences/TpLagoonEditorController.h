#pragma once
// The lagoon page of the preferences: an editable picture of the lagoon on which the user picks
// one of the six marking menus MM0 to MM5, picks one of its items, gives the item a command from
// the list of all commands, or gives the menu one of ten stock button pictures. The edits act on
// the live menus of the marking-menu tool; SaveLagoonOverlays stores the buttons' names into the
// lagoon menu definitions (the preferences' OK writes the file, Cancel rebuilds the menus).
//
// TpPreferencesLagoon holds the picture, hot spots, buttons and command list;
// TpLagoonEditorController is the face the dialog's views call, forwarding each operation.
// Positions on the picture are points with y up (row 0 at the bottom), as the layout's; the
// picture itself is made at the scale the view asks for. Main thread only.

#include "TpMMControls.h"
#include "awHotRegion.h"

#include "awMap.h"
#include "ilSPMemoryImg.h"

#include <cstdint>
#include <memory>
#include <vector>

class awMarkMenu;
class ilImage;
class TpLagoonImage;
class TpMMLagoonOverlay;
class TpPenEvent;

class TpPreferencesLagoon {
public:
    static constexpr int kMenuCount = 6;        // MM0 to MM5
    static constexpr int kStockOverlayCount = 10;
    // The menu whose button the stock pictures do not replace.
    static constexpr int kFixedMenu = 5;
    // Where the editor's picture places the menus: "Hotspot[name]=(x, y, r)", r 25 when left out.
    static const wchar_t* const kLayout;
    // The stock pictures' base names, index 0 to 9.
    static const wchar_t* const kStockOverlayNames[kStockOverlayCount];

    TpPreferencesLagoon();
    ~TpPreferencesLagoon();
    TpPreferencesLagoon(const TpPreferencesLagoon&) = delete;
    TpPreferencesLagoon& operator=(const TpPreferencesLagoon&) = delete;

    void init();
    void uninit();

    // The composite picture at scale (the lagoon is made again for another scale); owned here.
    ilImage* GetLagoonImage(float scale);
    int GetOverlaysCount() const { return static_cast<int>(m_stockOverlays.size()); }
    // The current picture of stock overlay index (owned by it); null beyond the collection.
    ilSPMemoryImg* GetOverlayImage(unsigned index);
    // The library menu of the selected marking menu; null without the marking-menu tool.
    awMarkMenu* GetSelectedMM() const;
    unsigned selectedMenu() const { return m_selected; }

    // A click on the picture: true when it pressed a menu.
    bool OnPenDown(const TpPenEvent& event);
    // A click on the items view, relative to the menu's centre: true when the menu exists.
    bool OnMMItemsPenDown(const TpPenEvent& event);
    // A stock picture chosen for the selected menu: true when the menu took it.
    bool OnOverlaysPenDown(unsigned index) { return SetMMOverlay(m_selected, index); }
    bool SetMMOverlay(unsigned menu, unsigned index);
    // The command chosen in the list goes to the selected menu's current item.
    void OnSelectedRowChange(unsigned command);
    // Back to the factory buttons and commands of every menu.
    void OnReset();
    // The command list, made again from the command table: id to label and row.
    aw::map<std::uint32_t, TpMMCmdInfo>& GetCmdsInfo();
    // Writes the six buttons' picture names into the stored definitions.
    void SaveLagoonOverlays();

    // --- What the views and tests read.
    TpLagoonImage* lagoonImage() const { return m_image.get(); }
    TpMMLagoonOverlay* menuOverlay(int menu) const;
    const awHotRegion& menuHotSpots() const { return m_menuHotSpots; }
    const awHotRegion& itemHotSpots() const { return m_itemHotSpots; }
    float imageScale() const { return m_scale; }

private:
    void addOverlaysCollection();
    void addMMOverlays();
    void removeMMOverlays();
    bool addHotSpotFromLayout(const awString::IString& layout, const wchar_t* name, unsigned id);
    void setPressedMenu(unsigned menu);
    void addMMItemsHotSpots();
    void resetMMItemsState();
    awMarkMenu* menu(unsigned index) const;

    std::unique_ptr<TpLagoonImage> m_image;
    awHotRegion m_menuHotSpots;
    awHotRegion m_itemHotSpots;
    std::vector<std::unique_ptr<TpMMLagoonOverlay>> m_stockOverlays;
    std::vector<std::unique_ptr<TpMMLagoonOverlay>> m_menuOverlays;
    aw::map<std::uint32_t, TpMMCmdInfo> m_cmds;
    unsigned m_selected = 0;
    float m_scale = 1.0f;
};

class TpLagoonEditorController {
public:
    TpLagoonEditorController();
    virtual ~TpLagoonEditorController();
    TpLagoonEditorController(const TpLagoonEditorController&) = delete;
    TpLagoonEditorController& operator=(const TpLagoonEditorController&) = delete;

    ilImage* GetLagoonImage(float scale) { return m_lagoon->GetLagoonImage(scale); }
    int GetOverlaysCount() const { return m_lagoon->GetOverlaysCount(); }
    ilSPMemoryImg* GetOverlayImage(unsigned index) { return m_lagoon->GetOverlayImage(index); }
    awMarkMenu* GetSelectedMM() const { return m_lagoon->GetSelectedMM(); }
    bool OnPenDown(const TpPenEvent& event) { return m_lagoon->OnPenDown(event); }
    bool OnMMItemsPenDown(const TpPenEvent& event) { return m_lagoon->OnMMItemsPenDown(event); }
    bool OnOverlaysPenDown(unsigned index) { return m_lagoon->OnOverlaysPenDown(index); }
    void OnSelectedRowChange(unsigned command) { m_lagoon->OnSelectedRowChange(command); }
    void OnReset() { m_lagoon->OnReset(); }
    aw::map<std::uint32_t, TpMMCmdInfo>& GetCmdsInfo() { return m_lagoon->GetCmdsInfo(); }
    void SaveLagoonOverlays() { m_lagoon->SaveLagoonOverlays(); }

    TpPreferencesLagoon& lagoon() const { return *m_lagoon; }

private:
    std::unique_ptr<TpPreferencesLagoon> m_lagoon;
};
