#pragma once
// The one object through which the rest of the application reaches the docked brush pane: the
// pane's controller (show, hide, place, remember its frame), its source of brush records, and
// the owner of the brush palette logic (TpBrushPaletteControllerProxy), the brush-set marking
// menu (TpBrushMM) and a 0.05 s one-shot timer that merges requests to rebuild the brush sets.
// It relays brush and colour changes to the pane and answers the pane's questions from the
// brush library.
//
// The pane installs itself as the controller's view (TpBrushPaneView); until then every request
// to the pane does nothing while the logic still runs. Main thread only.

#include "IQuickAccessBrushesDataProvider.h"
#include "TpPaneController.h"
#include "awReference.h"
#include "awUIEntity.h"

#include <cstdint>
#include <memory>

struct PaintColor;
class TpBrushMM;
class TpBrushPaletteControllerProxy;
class TpBrushPaneView;
namespace awUI {
class Timer;
}

class TpBrushPaneController : public awUI::Entity, public TpPaneController, public IQuickAccessBrushesDataProvider {
public:
    // The one controller, made on first use.
    static TpBrushPaneController* instance();
    // The controller when one was made, else null (never makes one).
    static TpBrushPaneController* sInstanceIfAny();
    // Ends it (shutdown, tests); the next instance() makes a new one.
    static void sDestroy();
    // Start-up: the brush palette's part of the panel link, in the pane interface; a shutdown
    // step takes it away again.
    static void sRegister();
    static void sUnregister();

    ~TpBrushPaneController() override;

    // --- The pane.
    TpPane* brushPane();
    TpPane* pane() override { return brushPane(); }
    void show() override;
    void hide() override;
    void onClose() override { hide(); }
    bool isVisible() override;
    void positionPane();
    void storeFrameInfo() override;

    // Not owned; null removes the view.
    void setView(TpBrushPaneView* view) { m_view = view; }
    TpBrushPaneView* view() const { return m_view; }
    TpBrushPaletteControllerProxy& paletteController() { return *m_palette; }
    TpBrushMM* brushMM() const { return m_brushMM.get(); }
    awUI::Timer& refreshTimer() { return *m_refreshTimer; }

    // --- Brush data.
    void getQuickAccessBrushes(std::vector<BrushIconInfo>& out, bool refresh) override;
    bool getAllPreDefinedGroupInfo(std::vector<BrushGroupInfo>& out) const override;
    bool getBrushInfo(std::uint32_t id, BrushIconInfo& out) const;
    int getDefaultBrush() const { return 0; }
    awString::IString getBrushDisplayType(std::uint32_t id) const;
    awString::IString getGroupDisplayName(int group) const;
    bool setBrushDisplayName(std::uint32_t id, const awString::IString& name);
    bool setBrushGroupDisplayName(int group, const awString::IString& name);
    bool replacePaletteBrush(std::uint32_t newId, std::uint32_t oldId);
    bool moveBrush(std::uint32_t id, int group, std::uint32_t before);
    bool isBrsuhGroupFull(int group) const;
    bool isBrushGroupDragTarget(int group) const;
    bool isBrushGroupDragSource(int group) const;

    // --- The pane's editing rules: the palette logic's, and no quick-access brush goes.
    bool canDeleteGroup() const;
    bool canDeleteBrush() const;
    bool canRenameBrush() const;

    // --- Brush selection and change notices.
    // Selects the brush in its set and makes it current, with the tool that paints with it.
    void changeBrush(int id);
    // A flood-fill brush current gives way to brush 0, and the shape tools end.
    void deactivateFillBrush();
    // refreshItem: the current brush's icon record is reloaded; fromEditor: the brush editor
    // calls (it hears the panel link's notice itself and is not told again).
    void notifyBrushChanged(bool refreshItem, bool fromEditor);
    void onBrushChanged();
    void notifyColorChanged(const PaintColor& color, void* sender);
    void refreshAllBrushes();
    // (Re)starts the refresh timer: requests within 0.05 s lead to one rebuild.
    void refreshBrushGroupes();
    void onRefreshBrushGroupes(awUI::Timer* timer);
    void hideBrushLibrary();
    void showBrushProperty();
    void toggleBrushProperty();
    // The brush-set marking menu at the screen point: the chosen id, 0 for none, -1 when no menu
    // is available.
    int startBrushMM(int x, int y);
    void destroyBrushMM();

private:
    TpBrushPaneController();

    std::unique_ptr<TpBrushPaletteControllerProxy> m_palette;
    aw::Reference<TpBrushMM> m_brushMM;
    aw::Reference<awUI::Timer> m_refreshTimer;
    TpBrushPaneView* m_view = nullptr;
};
