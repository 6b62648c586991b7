#pragma once
// The controller of the one drawing window: it holds the open document, remembers the user's
// folders and recent files, and carries out every file command. The file actions (TpFileNewAction,
// TpOpenFileAction, TpFileNextAction, TpFilePrevAction, TpSaveFileAction, TpSaveFileAsAction)
// call its file operations with themselves, so that each answer the user gives (save the changes,
// the file chosen, flatten the layers, save a copy) is recorded in the action and a replay uses it
// without asking. During playback no prompt and no message is shown; failures are written to the
// console log and the operation answers false.
//
// The window, the dialogs and the prompts belong to the platform subclass (the pure virtual
// operations). The canvas view, the panels and the tools are reached through their links.
// Main thread only.

#include "TpCanvasWindow.h"
#include "awPreferenceResetEventHandler.h"
#include "awStringIString.h"
#include "awUtilError.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class TpAboutBoxController;
class TpAddImageAction;
class awDictionary;
class TpFileNewAction;
class TpFileNextAction;
class TpFilePrevAction;
class TpOpenFileAction;
class TpSaveFileAction;
class TpSaveFileAsAction;
class TpSketchDocument;
class TpSketchSnapshotImage;
struct awImageFileRead;

// The controller is the canvas's TpCanvasWindow: the newest one made installs itself.
class TpSketchWindowController : public awPreferenceResetEventHandler, public TpCanvasWindow {
public:
    // Why the document is to be closed; the save-changes prompt words its question after it.
    enum CloseDocumentReason {
        eCloseWindow = 0,   // the window closes (also on quit)
        eCloseForNew = 1,   // a new document replaces it
        eCloseForOpen = 2,  // another file replaces it (open, next, previous)
        eCloseForSnapshot = 3,
        eCloseForRevert = 4 // the document's own file is opened again
    };
    // The save-changes prompt's answers.
    enum SaveAnswer { eAnswerCancel = -1, eAnswerDiscard = 0, eAnswerSave = 1 };

    // The four folder preferences declared, the reset handler registered, the panels' visibility
    // read.
    TpSketchWindowController();
    ~TpSketchWindowController() override;
    TpSketchWindowController(const TpSketchWindowController&) = delete;
    TpSketchWindowController& operator=(const TpSketchWindowController&) = delete;

    // The general group (8) empties the four folder and name preferences.
    void OnToResetData(awPersistentData::PrefResetType resetType) override;
    void OnToUpdateUI(awPersistentData::PrefResetType) override {}

    // --- The platform's window and dialogs
    virtual bool init() = 0;
    virtual bool showWindow() = 0;
    virtual void closeWindow() = 0;
    // 1 save, 0 don't save, -1 cancel.
    virtual int promptToSaveChanges(CloseDocumentReason reason) = 0;
    // The file chosen in the open dialog starting in folder (TpFileBrowserController); false when
    // none was chosen. The title is not used.
    virtual bool promptForOpenFile(const awString::IString& folder, awString::IString& path,
                                   const awString::IString& title);
    // The file chosen in the save dialog proposing name in folder; asCopy words it as Save a Copy.
    virtual bool promptForSaveFile(const awString::IString& folder, const awString::IString& name,
                                   awString::IString& path, bool asCopy);
    // Enters or leaves full screen; false when the window could not.
    virtual bool makeWindowFullScreen(bool fullScreen) = 0;
    virtual void updateWindowTitle() = 0;
    // The canvas tells the document's edited state: the window's edited mark. Nothing here.
    void setDocumentEdited(bool) override {}
    virtual bool promptForOpenRecordingFile(awString::IString& path) = 0;
    virtual bool promptForSaveRecordingFile(awString::IString& path) = 0;
    // Turns a text layer the chosen format cannot keep into pixels; false when that failed.
    virtual bool rasterizeTextLayerIfneeded() { return true; }
    // No cloud service on this platform: false.
    virtual bool isCloudFile(const awString::IString& path) const;
    // Gives the document to the canvas controller; true when both exist and it was taken. The
    // path is not used.
    virtual bool setDocument(const awString::IString& path);

    // --- New, open, next and previous file, close
    virtual bool doFileNew(TpFileNewAction* action);
    virtual bool doFileOpen(TpOpenFileAction* action);
    // Asks for a file when the action has none (live only), asks about unsaved changes, reads the
    // file whole and only then closes the document; asTemplate from the action, set for a chosen
    // pen sketch. A file that cannot be read whole, or whose size the engine refuses, is reported
    // and the document stays open as it was (false); so does a read the user cancelled.
    virtual bool doPreOpen(TpOpenFileAction* action, bool& asTemplate);
    // After next and previous file: the recent files, the layer panel, the title.
    virtual void doPostOpen();
    bool doFileNext(TpFileNextAction* action);
    bool doFilePrevious(TpFilePrevAction* action);
    // Opens one file into the document already made (next and previous file); false when the
    // document has no file afterwards.
    bool open(const awString::IString& path);
    // A file handed to the application or dropped on the window: recorded and performed as an
    // Open; false (with a message) for a kind of file that cannot be read.
    bool onOpenFile(const awString::IString& path);
    // Files dropped on the canvas: only one file at a time.
    bool onDropFiles(const std::list<awString::IString>& files) override;
    // A screen capture replaces the drawing; when the drawing may not be closed, the capture
    // goes to the clipboard instead.
    bool onOpenSnapshot(TpSketchSnapshotImage& image);
    // Asks about unsaved changes (the action's recorded answer during playback) and saves when
    // told to; false when the document is to stay: cancelled, or the save did not happen.
    bool canCloseDocument(TpFileNewAction* action, CloseDocumentReason reason);
    // Takes the document out of the window and releases it; unless keepPanels, hides the panels
    // until the next new document.
    bool closeDocument(bool keepPanels);
    virtual bool onWindowClose(bool keepPanels);

    // --- Save, save as, save a copy
    virtual bool doFileSave(TpSaveFileAction* action);
    virtual bool doFileSaveAs(TpSaveFileAsAction* action);
    // Finds the file (asking live when the action has none) and decides between renaming and
    // copying: a format that cannot be read back is saved as a copy, after asking.
    virtual bool doPreSave(TpSaveFileAsAction* action, bool& asCopy, bool& interactive, awString::IString& path);
    virtual void doPostSave(const awString::IString& path, bool newName, bool copy);
    // The flattening and TZD warnings; false when the user declined.
    bool showSaveWarnings(const awString::IString& path, TpSaveFileAsAction* action);
    // The device-size warning of a QVX document; false when the user declined.
    bool confirmSaveQVXFormat();
    // A save over the file of a document opened flattened (its layers could not be read) asks
    // first, Cancel the default; during playback nobody is asked and the save is refused, with
    // the reason in the console log. True when the save may go ahead.
    bool confirmSaveOverFlattened(const awString::IString& path, bool interactive);
    virtual bool popupQVXFormatMessageBox(int layers);
    // The folder and file name the save dialog proposes.
    void generateSaveAsFileLocation(awString::IString& folder, awString::IString& name);
    // The document's save; a cancelled save is false without a message, a failure shows its
    // message when showErrors.
    virtual bool saveDocument(bool showErrors);
    virtual bool saveDocumentAs(const awString::IString& path, bool showErrors);
    virtual bool saveCopyOfDocumentAs(const awString::IString& path, bool showErrors);

    // --- Images, image commands and recordings (the menu commands that ask first). Each asks,
    // then records and performs the matching action with the answers, so that a replay needs no
    // dialog. The image dialogs are the dialogs library's, reached through TpServiceLink; while
    // none is offered they answer false and nothing happens.
    // Adds a chosen image file to the drawing (an Add Image action); false without a document,
    // when no file was chosen, or for a file that cannot be read or is too large (reported).
    bool onAddImage();
    // The dialog's result: true when the user pressed OK. A size or a colour change that
    // changes nothing records nothing.
    bool onCanvasSize();
    bool onImageSize();
    bool onImageColorBC();
    bool onImageColorHS();
    bool onImageColorBalance();
    // Load a recording into the playback manager, or save its recorded actions, in the file the
    // user chooses; a failure is reported.
    void onLoadRecording();
    void onSaveRecording();

    // --- Window state and the canvas view's events
    // Updates the title, which shows the level as a percentage.
    void setZoomLevel(float level) override;
    float zoomLevel() const override { return m_zoomLevel; }
    // The title the window shows: the document's name (TpSketchWindowTexts) and the zoom level.
    awString::IString windowTitleText() const;
    // Enters or leaves full screen (true when already so), keeping the drawing where it is on
    // the screen, and stores the state in "IsFullScreen"; false, changing nothing, when the
    // window refused.
    bool setFullScreen(bool on) override;
    // The canvas may be rotated: the application's setting in force.
    bool rotateCanvasInForce() override;
    void onSetCursor();
    // Wheel notches (delta, positive away from the user) at the view pixel (x, y), handed on to
    // the canvas controller's wheel zoom, unless a brush stroke is being drawn or the brush
    // resize tool is current.
    void onMouseWheel(int x, int y, int delta);
    virtual void setFocus() {}

    // Makes the action registered under name with properties (released here; may be null) and
    // hands it to the playback manager to be recorded and performed; false when nobody
    // registered the name.
    static bool sIssueAction(const char* name, awDictionary* properties = nullptr);
    static bool sCanIssueAction(const char* name);
    // An "ImageColor" action of kind (0 to 4) with its three values and flag.
    static bool sIssueImageColor(int kind, float first, float second, float third, bool flag);

    // --- Recent files and state
    // Puts path last (newest) among the five recent files, once (ignoring case).
    static void addMRU(const awString::IString& path);
    // The recent files, oldest first.
    static std::vector<awString::IString> recentFiles();

    TpSketchDocument* document() const { return m_document; }
    // How many drawings this window has let go: a command that may replace the drawing (New,
    // Open) tells by it whether the drawing shown before it is still there, even where a new
    // drawing takes the freed one's address.
    std::uint64_t drawingsClosed() const { return m_drawingsClosed; }
    bool isPresentationMode() const { return m_presentationMode; }
    void setPresentationMode(bool on) { m_presentationMode = on; }
    bool isFullScreen() const { return m_fullScreen; }
    bool panelsToRestore() const { return m_panelsToRestore; }
    // The about box shown over this window while it runs, else null (not owned).
    void setAboutBoxController(TpAboutBoxController* box) { m_aboutBox = box; }
    TpAboutBoxController* aboutBoxController() const { return m_aboutBox; }

    static const awString::IString& lastDirectory();
    static const awString::IString& lastSaveFileName();
    static const awString::IString& lastTemplateDirectory();
    static const awString::IString& lastAddImageDirectory();

private:
    // The shown panels remembered and hidden; the remembered ones shown again.
    void hidePanels();
    void showRememberedPanels();
    // A new drawing is shown (new, open, the end of an open, a snapshot): the layer counter
    // starts again after its layers, and the layer panel reads them.
    void refreshLayerPanel();
    // The view fits the canvas when it is smaller in either direction, else shows it at 100 %.
    void fitOrActualSize();
    // A new document with the action's canvas and the canvas controller set up over it.
    bool newDocumentOnCanvas(TpFileNewAction* action);
    bool doFileStep(TpFileNewAction* action, bool next);
    bool saveWith(int kind, const awString::IString& path, bool showErrors);
    // The message of a file that cannot be opened or added (none during playback).
    // The open of path refused; the message is cause's when it has one (it names the file and
    // why), else a list of what may be wrong.
    static void showUnreadableFile(const awString::IString& path, const awUtil::Error& cause = awUtil::Error());
    // A pen sketch that cannot be read whole: the refusal named with its cause (true), before
    // anything is closed; false when it reads.
    static bool refuseUnreadablePenSketch(const awString::IString& path);
    // A FIFO, device, socket or folder is never handed to a reader (one would wait forever on a
    // FIFO nobody writes): shows the file and the cause and answers true; false for a regular
    // or missing file.
    static bool refuseUnreadableKind(const awString::IString& path);
    bool onImageColor(int kind);

    bool m_fullScreen = false;
    bool m_presentationMode = false;
    float m_zoomLevel = 1.0f;
    bool m_panelsToRestore = true;
    // The brush palette, brush editor, layers editor, tool palette and marker colour library.
    bool m_panelVisible[5] = {};
    TpSketchDocument* m_document = nullptr;
    std::uint64_t m_drawingsClosed = 0;
    // The file doPreOpen read whole before it closed the drawing, for doFileOpen's new one.
    std::unique_ptr<awImageFileRead> m_readAhead;
    TpAboutBoxController* m_aboutBox = nullptr;
};
