#pragma once
// The drawing window's test environment: an application whose events pass the application's
// event router first (as velloquine's), menus that answer a document state, and a window
// controller whose close question answers from a flag. What happens is logged into log() (the
// hotkey test tools' log).

#include "TpQtEventRouter.h"
#include "TpSketchMenuManager.h"
#include "TpSketchWindowController.h"

#include "../../../Tools/Framework/Tests/HotkeyTestTools.h"

#include <QApplication>

#include <string>
#include <vector>

namespace sketchwindowtest {
// Everything the tests watch, in order: undo and redo issued, strokes, close questions, and the
// commands the fake tools are handed.
inline std::vector<std::string>& log() { return hotkeytools::calls(); }

// The application as velloquine's: every event passes the router first.
class RoutingApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (event && TpQtEventRouter::sRoute(*event, receiver))
            return true;
        return QApplication::notify(receiver, event);
    }
};

struct RoutingTestApplication {
    int argc = 1;
    char name[24] = "TpQtSketchWindowTest";
    char* argv[2] = {name, nullptr};
    RoutingApplication app{argc, argv};
};

class Menus final : public TpSketchMenuManager {
public:
    DocumentState documentState() const override
    {
        DocumentState state;
        state.exists = true;
        state.canUndo = canUndo;
        state.canRedo = canRedo;
        return state;
    }
    bool canUndo = true, canRedo = true;
};

// The window controller's side: the close question answered from a flag, the rest inert.
class WindowController final : public TpSketchWindowController {
public:
    bool init() override { return true; }
    bool showWindow() override { return true; }
    void closeWindow() override {}
    int promptToSaveChanges(CloseDocumentReason) override { return -1; }
    bool promptForOpenFile(const awString::IString&, awString::IString&, const awString::IString&) override
    {
        return false;
    }
    bool promptForSaveFile(const awString::IString&, const awString::IString&, awString::IString&, bool) override
    {
        return false;
    }
    bool makeWindowFullScreen(bool) override { return true; }
    void updateWindowTitle() override {}
    bool promptForOpenRecordingFile(awString::IString&) override { return false; }
    bool promptForSaveRecordingFile(awString::IString&) override { return false; }
    bool onWindowClose(bool keepPanels) override
    {
        log().push_back(keepPanels ? "close keep" : "close");
        return mayClose;
    }
    bool mayClose = false;
};
} // namespace sketchwindowtest
