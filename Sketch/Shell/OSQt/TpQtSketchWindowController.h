#pragma once
// The drawing window's controller on Qt: the window (made by the installed window factory, the
// canvas window once it exists) with its menu bar (TpQtSketchMenuDispatcher), the title, file
// path and edited mark (setWindowTitle, setWindowFilePath, windowModified), full screen, the
// save-changes question (through awAlertMessage's backend), the recording panels ("zip" and
// "xml") and the system file panels. There is no cloud service: isCloudFile stays false. It
// installs the system file panels and the service link while it lives. Main thread only.

#include "TpSketchWindowController.h"

#include <functional>
#include <memory>

class QWidget;
class TpQtServiceLink;
class TpQtSketchMenuDispatcher;
class TpQtSketchWindow;

class TpQtSketchWindowController final : public TpSketchWindowController {
public:
    // Makes the window and its canvas, binding the canvas to the controller; null when that
    // failed. The window is owned by the controller.
    using WindowFactory = std::function<QWidget*(TpQtSketchWindowController&)>;
    static void sSetWindowFactory(WindowFactory factory);
    static bool sHasWindowFactory();

    TpQtSketchWindowController();
    ~TpQtSketchWindowController() override;

    // The window (the factory's, else a plain main window) with its menu bar; false when the
    // window could not be made.
    bool init() override;
    // A reset of the general group (bit 8) puts the window back in the normal interface mode:
    // out of full screen, on the first screen's available area.
    void OnToUpdateUI(awPersistentData::PrefResetType type) override;
    bool showWindow() override;
    void closeWindow() override {}
    void setFocus() override;
    int promptToSaveChanges(CloseDocumentReason reason) override;
    bool makeWindowFullScreen(bool fullScreen) override;
    void updateWindowTitle() override;
    void setDocumentEdited(bool edited) override;
    bool promptForOpenRecordingFile(awString::IString& path) override;
    bool promptForSaveRecordingFile(awString::IString& path) override;

    QWidget* window() const { return m_window.get(); }
    TpQtSketchMenuDispatcher* menus() const { return m_menus; }

    // Called with each recording panel right before it runs (tests drive it from here).
    static void sSetRecordingPanelHook(std::function<void(QWidget&)> hook);
    // Where the drawing window opens: where and as large as the last run left it ("Sketch Window
    // Frame", "Sketch Window Zoomed"), else, at a first start, over the whole work area of the
    // primary screen, zoomed (TpSketchWindowPlacement). With keep set the window keeps the size
    // its factory gave it and nothing is kept (tests that need a known canvas size).
    static void sKeepFactorySize(bool keep);

private:
    // The drawing window when the factory made one (else null: a plain window in tests).
    TpQtSketchWindow* sketchWindow() const;
    bool runRecordingPanel(bool save, awString::IString& path);
    // The window's place at start-up, and the watch that keeps it for the next start.
    void placeAtStart(QWidget& window);

    std::unique_ptr<QWidget> m_window;
    TpQtSketchMenuDispatcher* m_menus = nullptr; // owned by the menu bar
    std::unique_ptr<TpQtServiceLink> m_services;
};
