#pragma once
// The marking-menu tool, tool 1 ("TpMM"): owns the seven lagoon menus MM0 to MM6 that the lagoon
// and the canvas's secondary button open, builds them from the stored lagoon definitions or the
// factory defaults, keeps them in step with preference resets and custom brushes, tells which of
// their items can run now, and carries out every command id chosen in a menu, on a lagoon button,
// in a pane or by a key (OnMMCmd). It handles no pen events itself.
//
// Every reach outside the tool (actions, tools, panes, the menu manager, the window) goes through
// a protected virtual call, so a test subclass can log each one. A command that needs the menu
// manager does nothing while the application has none. Main thread only.

#include "TpTool.h"

#include "TpLagoonMarkingMenuMgr.h"
#include "TpMMDefinition.h"
#include "TpMarkingMenuLink.h"
#include "TpToolLink.h"

#include "PaintColor.h"
#include "awPreferenceResetEventHandler.h"

#include <cstdint>
#include <memory>
#include <vector>

class awAction;
class awMarkingMenu;
class TpSketchToolManager;

class TpMM : public TpTool, public TpMarkingMenuRole, public awPreferenceResetEventHandler {
public:
    static constexpr int kMenuCount = TpLagoonMarkingMenuMgr::kMenuCount;
    // The preference reset bit of the lagoon menus.
    static constexpr awPersistentData::PrefResetType kResetLagoon = 4;

    // The menu manager's operations the commands and menu tests use.
    enum MenuCall {
        eEditSelectAll, eEditDeselect, eEditClear, eEditCopy, eEditCopyMerged, eEditPaste, eEditCut,
        eImageCrop, eImageTransformCrop, eFileAddImage, eImageColorBC, eImageColorHS, eImageColorBalance,
        eImageColorGrayscale, eImageColorInvert, eImageRotateLeft, eImageRotateRight, eImageMirror, eImageFlip,
        eLayerMirror, eLayerFlip, eToggleXSymmetry, eToggleYSymmetry,
        // Tests only (menuTest).
        eCanEditClear, eCanEditCopy, eCanEditPaste, eCanEditCut, eCanImageCrop, eCanFileAddImage,
        eCanDeleteLayer, eCanMergeLayerWithBelow, eCanMergeAll, eCanEditTextLayer,
    };

    // view: the canvas controller the menus belong to (not owned; may be null).
    TpMM(void* view, TpSketchToolManager* manager);
    ~TpMM() override;

    // --- The tool.
    int getToolName() const override { return eToolMarkingMenu; }
    awString::IString getToolNameString() const override { return awString::IString(L"TpMM"); }

    // --- The lagoon menus.
    // Deletes every menu, brings the stored definitions up (reload: read the file again) and
    // makes the seven menus.
    void setupAllMenus(bool reload);
    void readXMLDefinition(bool reload);
    void setLagoonFactoryDefaults();
    void setMMDefinitionWithFactoryDefaults(int i, TpMMDefinition& definition) const;
    // Appends the menu of definition "MM<i>"; a definition without exactly eight ids gives the
    // menu of the factory definition, so every index keeps its own menu.
    void createMM(unsigned int i);
    awMarkingMenu* getMMenu(int i) const;
    int menuCount() const { return static_cast<int>(m_menus.size()); }
    void resetMMsToFactoryDefaults();
    // Writes the menus' command ids into their stored definitions (not the file).
    void saveMMToLagoonData();
    void checkMMState(awMarkingMenu* menu);
    void notifyCustomBrushChanged(const TpMarkingMenuLink::CustomBrushMMData& data) override;
    bool isCommandUsed(std::uint32_t id) const override;
    void notifyAllCustomBrushesDeleted() override;
    // Deletes the menus (the application's shutdown); getMM answers null afterwards.
    void destroyMenus();

    // --- The marking-menu role (what the canvas, the hotkeys and the panes reach).
    void* getMM(int index) override;
    void checkMMState(void* menu) override;
    int popUp(void* menu, float screenX, float screenY) override;
    void OnMMCmd(int command) override;

    void OnColorChanged(const PaintColor& colour);
    void setupNubMenu(bool isNub, bool isFullScreen, bool isLeftHanded);

    void OnToResetData(awPersistentData::PrefResetType type) override;
    void OnToUpdateUI(awPersistentData::PrefResetType) override {}

    // Registers the tool's factory (row 1), the lagoon menu file as the application's user data,
    // the command table as the brush library's marking-menu link, and the menus' end at shutdown.
    static void sRegister();
    // The tool of the installed tool link, or null.
    static TpMM* sTool();

protected:
    // --- Every reach outside the tool. The defaults reach the running application.
    // Takes the action and hands it to the playback manager, which records and performs it.
    virtual void record(awAction* action);
    virtual void exitProblemModes();
    virtual void activate(int toolId);
    // The current tool's id; -1 without one.
    virtual int currentToolId();
    virtual unsigned toolForSelectedBrush();
    virtual void activateBrushOrFillTool();
    virtual bool isFloodFillActive();
    // How many drawings the window has let go (TpSketchWindowController::drawingsClosed); 0
    // without a window.
    virtual std::uint64_t drawingsClosed();
    virtual bool isToolActive(int toolId);
    // The tools re-enter their states after the document's undo (redo false) or redo.
    virtual void toolsAfterUndo(bool redo);
    virtual void deactivateShapeTools();
    virtual void deactivateEllipseRulerTools();
    virtual void exitModalessTools();
    virtual void refocus();
    // Calls the menu manager; false, doing nothing, without one.
    virtual bool menuCall(MenuCall call);
    // The menu manager's test; false without one.
    virtual bool menuTest(MenuCall test);
    virtual bool hasMenuManager();
    virtual void notifyBrushChanged();
    virtual void deactivateFillBrush();
    virtual void onToolChanged(int toolId, bool on);
    virtual void handleLayerMenuSelection(int command);
    virtual void toggleGuideTool(int toolId);
    virtual void startShapeTool(int toolId);
    virtual void showNotifications();
    virtual bool sandboxAvailable();
    virtual bool lagoonIsNub();
    virtual bool windowIsFullScreen();
    virtual bool readLagoonFile();
    virtual bool storeLagoonFile();

private:
    void dispatch(std::uint32_t k, int id);
    void changeColor(std::uint32_t k);

    void* m_view;
    std::vector<std::unique_ptr<awMarkingMenu>> m_menus;
    bool m_dispatching = false;
    std::unique_ptr<TpLagoonMarkingMenuMgr> m_menuManager;
};
