#pragma once
// The portable handlers of the application's menu commands: for each command an on operation
// that carries it out and, where the item can be disabled or shows a check mark, a can or is
// test. Most commands hand an action, made by its registered name, to the playback manager, so
// that they are recorded and played back; the commands that ask first (add image, canvas and
// image size, the colour dialogs, recordings) go to the window controller. The dialogs, overlays,
// help and web links are reached through TpServiceLink, the panels and the layer panel's tests
// through TpPanelLink, the tools through TpToolLink.
//
// An item whose supplier is missing (its action not registered, its service not offered, no
// tool manager, no window controller, no canvas controller) is disabled: its test answers false
// and its operation does nothing. The state of
// the document and of the current layer is read through the protected queries, which tests
// replace. Main thread only.

#include "awStringIString.h"

#include <functional>
#include <vector>

class awDictionary;
class TpSelectRole;
class TpSketchWindowController;

class TpSketchMenuManager {
public:
    // What the menus read of the current document.
    struct DocumentState {
        bool exists = false;
        bool dirty = false;   // it differs from its file (TpSketchDocument::isDirty)
        bool untitled = true; // its path is empty
        bool empty = true;    // TpSketchDocument::isEmpty
        bool canUndo = false;
        bool canRedo = false;
        awString::IString path;
    };

    TpSketchMenuManager() = default;
    virtual ~TpSketchMenuManager();
    TpSketchMenuManager(const TpSketchMenuManager&) = delete;
    TpSketchMenuManager& operator=(const TpSketchMenuManager&) = delete;

    // --- File
    void onFileNew();
    void onFileOpen();
    void onFileSave();
    bool canFileSave() const;
    void onFileSaveAs();
    bool canFileSaveAs() const;
    void onFileSaveCopyAs();
    bool canFileSaveCopyAs() const;
    void onFileRevert();
    bool canFileRevert() const;
    void onFileSendMail();
    bool canFileSendMail() const;
    void onFileAddImage();
    bool canFileAddImage() const;

    // --- Edit
    void onEditUndo();
    bool canEditUndo() const;
    void onEditRedo();
    bool canEditRedo() const;
    void onEditCut();
    bool canEditCut() const;
    void onEditCopy();
    bool canEditCopy() const;
    void onEditCopyMerged();
    bool canEditCopyMerged() const;
    void onEditPaste();
    bool canEditPaste() const;
    void onEditSelectAll();
    bool canEditSelectAll() const;
    void onEditDeselect();
    bool canEditDeselect() const;
    void onEditClear();
    bool canEditClear() const;
    void onEditPenPressureRange();
    bool canEditPenPressureRange() const;
    void onEditSteadyStrokeSmoothness();
    bool canEditSteadyStrokeSmoothness() const;
    void onPreferences();
    bool canPreferences() const;

    // --- Image and layer
    void onImageCrop();
    bool canImageCrop() const;
    void onImageTransformCrop();
    bool canImageTransformCrop() const;
    void onImageRotateLeft();
    bool canImageRotateLeft() const;
    void onImageRotateRight();
    bool canImageRotateRight() const;
    void onImageFlip();
    bool canImageVerticalFlip() const;
    void onImageMirror();
    bool canImageMirror() const;
    void onLayerFlip();
    bool canLayerVerticalFlip() const;
    void onLayerMirror();
    bool canLayerMirror() const;
    void onCanvasSize();
    bool canCanvasSize() const;
    void onImageSize();
    bool canImageSize() const;
    void onImageColorGrayscale();
    void onImageColorInvert();
    bool canImageColorAdjust() const;
    // Brightness and contrast, hue and saturation, colour balance: canImageColorAdjust and the
    // colour dialog offered.
    void onImageColorBC();
    void onImageColorHS();
    void onImageColorBalance();
    bool canImageColorDialog() const;
    void onToggleXSymmetry();
    void onToggleYSymmetry();
    bool canDoSymmetry() const;
    bool isXSymmetryON() const;
    bool isYSymmetryON() const;
    // The smudge tool; without a tool of its own (none is built), the Smear brush through the
    // marking-menu tool, as its menu command picks it.
    void onSmudgeToolInvoked();
    bool canSmudgeToolInvoked() const;
    // The fill brushes (fill by the current layer, by all visible layers), picked as their
    // marking-menu commands pick them; enabled while the marking-menu tool exists.
    void onFloodFill();
    void onFloodFillAll();
    bool canFloodFill() const;
    // The warp tool made current, as the crop tool is; enabled while the tool exists.
    void onWarpTool();
    bool canWarpTool() const;
    // The layer panel's tests, for the marking menus.
    bool canDeleteLayer() const;
    bool canMergeLayerWithBelow() const;
    bool canMergeAll() const;
    bool canEditTextLayer() const;

    // --- Window
    void onWindowLagoon();
    bool canWindowLagoon() const;
    bool isWindowLagoonToggle() const;
    void onWindowColorPuck();
    bool isWindowColorPuckToggle() const;
    void onWindowBrushPuck();
    bool isWindowBrushPuckToggle() const;
    void onWindowColorEditor();
    bool isWindowColorEditorToggle() const;
    void onWindowFerloLibrary();
    bool isWindowFerloLibraryToggle() const;
    bool canWindowToggle(int service) const;
    // The tool, layer and brush panes (or palettes): enabled with a panel link.
    void onWindowToolBar();
    bool isWindowToolBarToggle() const;
    void onWindowLayerEditor();
    bool isWindowLayerEditorToggle() const;
    void onWindowBrushPalette();
    bool isWindowBrushPaletteToggle() const;
    bool canWindowPanelToggle() const;
    void onWindowDefaultLayout();

    // --- Help: every item is enabled when its service is offered.
    void onHelpContents();
    void onHelpIndex();
    void onHelpKeyboardShortcuts();
    void onHelpWhatsNew();
    // The web link with the key ("support", "home", "news", "about ferlo", "ask questions", "bug",
    // "beta", "area", "design").
    void onHelpWebLink(const awString::IString& key);
    void onHelpUpdates();
    void onHelpCheckForUpdates();
    void onHelpAbout();
    bool canHelp(int service) const;

    // --- Action
    void onActionStartRecording();
    bool canActionStartRecording() const;
    void onActionStop();
    bool canActionStop() const;
    // A playback running stops as Action > Stop stops it, its runs still to come included;
    // nothing happens when none runs.
    void stopPlayback();
    // Runs a command the person gave (a menu item, its shortcut). A press held on the canvas ends
    // first, as if let go there (TpZazevaDeroController::endHeldPress). While Action > Playback is
    // under way, the playback is stopped first and the command runs once it has returned (a
    // replayed gesture finished, the runs to come dropped), so that nothing of the recording
    // lands after it, and it asks its questions as at any other time: the answers a recording
    // keeps serve only its own replayed actions, which never pass through here.
    void performPersonsCommand(std::function<void()> command);
    // The same for a command that comes another way (a drop, a capture, the close box): a held
    // press ends first; while
    // Action > Playback is under way, stops it and keeps command for when it has ended, answering
    // true; otherwise answers false, and command is for the caller to run.
    bool deferUntilPlaybackEnds(const std::function<void()>& command);
    void onActionPlayback();
    bool canActionPlayback() const;
    void onActionSaveRecording();
    bool canActionSaveRecording() const;
    void onActionLoadRecording();
    bool canActionLoadRecording() const;
    void onActionLoopParameters();
    bool canActionLoopParameters() const;

    // --- Prototype and debug
    void onPrototypeNewFromTemplate();
    void onPrototypeToggleCoords();
    bool canPrototypeToggleCoords() const;
    bool isPrototypeToggleCoords() const;
    void onPrototypeToggleHotspots();
    bool canPrototypeToggleHotspots() const;
    bool isPrototypeToggleHotspots() const;
    void onPrototypeTogglePresentationMode();
    bool canPrototypeTogglePresentationMode() const;
    bool isPrototypeTogglePresentationMode() const;
    void onDebugPaintCoreInfo() {}
    void onDebugTracePersistentDataIO() {}
    bool isDebugTracePersistentDataIO() const { return false; }
    // Prints the paint-core memory manager's report.
    void onDebugDumpMemory();

    // The file handed to the sibling design application: a copy of the current document saved
    // under the exchange name made from its path. Empty without a document, without an exchange
    // name (there is no such application here) or when the save failed.
    awString::IString saveAsTmpTiffFile();

    // The Action menu's process-wide values: how many times Playback plays, at which speed, and
    // whether Stop ended the loop.
    static int m_loopCount;
    static float m_playbackSpeed;
    static bool m_stopLoop;

protected:
    virtual DocumentState documentState() const;
    // The engine's current layer is active, not locked and (for the editable test) not a text
    // layer.
    virtual bool currentLayerWritable() const;
    virtual bool currentLayerEditable() const;
    // The installed clipboard holds a picture.
    virtual bool clipboardHasImage() const;
    // The exchange file name for path (WQJUtil); empty: no exchange.
    virtual awString::IString exchangeFileName(const awString::IString& path) const;
    virtual bool saveCopyOfCurrentDocument(const awString::IString& path);

private:
    bool m_playbackUnderWay = false;
    // The person's commands given while Action > Playback was under way, in their order.
    std::vector<std::function<void()>> m_afterPlayback;

    // Makes the action registered under name with properties (released here) and hands it to
    // the playback manager; false when nobody registered the name.
    static bool issue(const char* name, awDictionary* properties = nullptr);
    static bool canIssue(const char* name);
    static TpSketchWindowController* window();
    static void leaveToolModes();
    // The current tool when it is the rectangle or lasso selection, else null.
    static TpSelectRole* selectTool();
    static bool selectionExists();
    void issueFlip(bool vertical, bool layerOnly);
    void issueImageColor(int type);
    void toggleSymmetry(bool horizontal);
    void issueRotate(bool right);
    // Takes the lasso when current, else makes the rectangle selection current and takes it.
    static TpSelectRole* takeSelectionTool();
};
