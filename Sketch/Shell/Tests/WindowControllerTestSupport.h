#pragma once
// The window controller as the file-flow tests drive it: a scripted platform side that answers
// prompts from queues and logs each one, message boxes logged and answered from a queue, the
// document fixture's canvas (the fake canvas controller fills the stack as the real one would)
// and the action seams, so that actions can be recorded and replayed. Any prompt or message box
// during playback fails the test, unless it expects the person's commands then.

#include "ActionTestSupport.h"
#include "DocumentTestSupport.h"
#include "TpApplication.h"
#include "TpSketchWindowController.h"
#include "awActionFactory.h"
#include "awAlertMessage.h"
#include "awDictionary.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "awUserPreference.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace WindowControllerTestSupport {

using DocumentTestSupport::wide;

inline std::string narrow(const awString::IString& text) { return text.asUTF8(); }

inline bool playingBack()
{
    awPlaybackManager* playback = awPlaybackManager::sExisting();
    return playback != nullptr && playback->isPlaying();
}

// Logs every box as "title | message" and answers the queued buttons (else the default one).
class RecordingAlerts final : public awAlertBackend {
public:
    RecordingAlerts() { awAlertMessage::setBackend(this); }
    ~RecordingAlerts() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        if (playingBack())
            ADD_FAILURE() << "message box during playback: " << narrow(request.title);
        boxes.push_back(narrow(request.title) + " | " + narrow(request.message));
        defaults.push_back(request.buttons[0]);
        if (answers.empty())
            return 0;
        const awAlertMessage::Button wanted = answers.front();
        answers.pop_front();
        for (int i = 0; i < request.count; ++i)
            if (request.buttons[i] == wanted)
                return i;
        ADD_FAILURE() << "no such button in " << narrow(request.title);
        return 0;
    }
    void beep() override { ++beeps; }

    std::vector<std::string> boxes;
    std::vector<awAlertMessage::Button> defaults; // each box's default button
    std::deque<awAlertMessage::Button> answers;
    int beeps = 0;
};

class ScriptedController final : public TpSketchWindowController {
public:
    bool init() override { return true; }
    bool showWindow() override { return true; }
    void closeWindow() override {}
    int promptToSaveChanges(CloseDocumentReason reason) override
    {
        prompt("save changes " + std::to_string(reason));
        return takeFront(saveAnswers, 0);
    }
    bool promptForOpenFile(const awString::IString& folder, awString::IString& path,
                           const awString::IString& title) override
    {
        prompt("open in " + narrow(folder) + (title.isEmpty() ? std::string() : " titled " + narrow(title)));
        path = wide(takeFront(openFiles, std::string()));
        return !path.isEmpty();
    }
    bool promptForSaveFile(const awString::IString& folder, const awString::IString& name, awString::IString& path,
                           bool asCopy) override
    {
        prompt("save " + narrow(name) + " in " + narrow(folder) + (asCopy ? " as copy" : ""));
        path = wide(takeFront(saveFiles, std::string()));
        return !path.isEmpty();
    }
    // Done, unless the test's window says otherwise.
    bool makeWindowFullScreen(bool on) override { return fullScreenWindow ? fullScreenWindow(on) : true; }
    void updateWindowTitle() override { ++titleUpdates; }
    bool promptForOpenRecordingFile(awString::IString& path) override
    {
        prompt("open recording");
        path = wide(takeFront(recordingFiles, std::string()));
        return !path.isEmpty();
    }
    bool promptForSaveRecordingFile(awString::IString& path) override
    {
        prompt("save recording");
        path = wide(takeFront(recordingFiles, std::string()));
        return !path.isEmpty();
    }

    std::vector<std::string> prompts;
    std::deque<int> saveAnswers;
    std::deque<std::string> openFiles;
    std::deque<std::string> saveFiles;
    std::deque<std::string> recordingFiles; // the answers of both recording prompts
    int titleUpdates = 0;
    std::function<bool(bool)> fullScreenWindow;
    // A test of the person's commands given while a recording plays expects their prompts.
    bool personsCommandsDuringPlayback = false;

private:
    void prompt(const std::string& what)
    {
        if (playingBack() && !personsCommandsDuringPlayback)
            ADD_FAILURE() << "prompt during playback: " << what;
        prompts.push_back(what);
    }
    template <class T>
    static T takeFront(std::deque<T>& queue, T otherwise)
    {
        if (queue.empty())
            return otherwise;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

class WindowControllerFixture : public DocumentTestSupport::DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        makeCanvas(64, 48);
        *awUserPreferenceBool::sGet(L"New Canvas Size From Window") = true;
        *awUserPreferenceBool::sGet(L"Default save format is Tiff") = false;
        // The canvas controller fills its stack from the document; a canvas of another size
        // gets a stack of that size, as the real one makes.
        links.canvas.onSetDocument = [this](TpSketchDocument* doc) {
            if (doc == nullptr)
                return true;
            const int slot = links.canvas.GetLayerStackHandle();
            aw::Reference<ilSPMemoryImg> canvas = doc->populateLayerStack(slot, 0, 0);
            int x = 0, y = 0, w = 0, h = 0;
            PaintCore.GetCanvasBounds(x, y, w, h, slot);
            if (canvas && (canvas->getWidth() != w || canvas->getHeight() != h)) {
                const int sized = makeCanvas(canvas->getWidth(), canvas->getHeight());
                PaintCore.SetCurrentLayerStack(sized);
                (void)doc->populateLayerStack(sized, 0, 0);
            }
            return true;
        };
        TpApplication::theOne()->setWindowController(&controller);
    }
    void TearDown() override
    {
        TpApplication::theOne()->setWindowController(nullptr);
        (void)controller.closeDocument(true);
        links.canvas.onSetDocument = nullptr;
        awPersistentData::reset(awPersistentData::eResetAllPreferences);
        // Every preference back at its default (recent files, remembered answers), so that no
        // test sees what one before it left when the tests share a process.
        for (auto& entry : awUserPreference::sPreferenceMap())
            if (entry.second)
                entry.second->reset();
        DocumentFixture::TearDown();
    }

    int shownStack() { return links.canvas.GetLayerStackHandle(); }
    int layerCount() { return PaintCore.GetLayerCount(shownStack()); }
    void canvasSize(int& width, int& height)
    {
        int x = 0, y = 0;
        PaintCore.GetCanvasBounds(x, y, width, height, shownStack());
    }
    // A new untitled drawing of the window's size with extra filled layers above its first, edited.
    void editedDrawing(int extraLayers = 0)
    {
        ASSERT_TRUE(controller.doFileNew(nullptr));
        int w = 0, h = 0;
        canvasSize(w, h);
        for (int i = 0; i < extraLayers; ++i)
            addFilledLayer(shownStack(), ilTile(0, 0, 0, w, h, 1), DocumentTestSupport::kRed);
        controller.document()->setDirty(true);
    }
    // A file of a few bytes in the work folder; its path.
    std::string someFile(const std::string& name, const std::string& bytes = "recorded")
    {
        const std::string path = work / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // Replays the actions (owned by the manager from then on); the errors counted.
    int replay(const std::vector<awAction*>& actions)
    {
        awPlaybackManager* playback = awPlaybackManager::instance();
        playback->startRecording(); // drops what an earlier step recorded
        playback->stopRecording();
        awActionList list;
        for (awAction* action : actions) {
            action->setStartTime(0.0f);
            list.addAction(action);
        }
        playback->setActions(list);
        awPlaybackStats stats;
        (void)playback->playback(stats);
        return stats.numErrors();
    }

    actiontest::ScopedActionSeams seams;
    RecordingAlerts alerts;
    ScriptedController controller;
};

} // namespace WindowControllerTestSupport
