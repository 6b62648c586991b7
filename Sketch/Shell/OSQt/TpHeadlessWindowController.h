#pragma once
// The drawing window's controller when there is no window: the canvas lives in memory
// (TpMemoryZazevaDeroController over a TpMemoryCanvasView) and every prompt answers Cancel,
// since nobody can be asked. Recorded file actions carry their own answers, so a recording
// still opens and saves. Main thread only.

#include "TpSketchWindowController.h"

#include <memory>

class TpMemoryCanvasView;
class TpMemoryZazevaDeroController;

class TpHeadlessWindowController final : public TpSketchWindowController {
public:
    // The memory view's size: the canvas display the start-up test asks for.
    TpHeadlessWindowController(int viewWidth, int viewHeight);
    ~TpHeadlessWindowController() override;

    // Makes the canvas controller over its memory view; false when that failed.
    bool init() override;
    bool showWindow() override { return true; }
    void closeWindow() override {}
    int promptToSaveChanges(CloseDocumentReason) override { return eAnswerCancel; }
    bool promptForOpenFile(const awString::IString&, awString::IString&, const awString::IString&) override
    {
        return false;
    }
    bool promptForSaveFile(const awString::IString&, const awString::IString&, awString::IString&, bool) override
    {
        return false;
    }
    // No window to change: done.
    bool makeWindowFullScreen(bool) override { return true; }
    void updateWindowTitle() override {}
    bool promptForOpenRecordingFile(awString::IString&) override { return false; }
    bool promptForSaveRecordingFile(awString::IString&) override { return false; }

private:
    int m_viewWidth;
    int m_viewHeight;
    std::unique_ptr<TpMemoryCanvasView> m_view;
    std::unique_ptr<TpMemoryZazevaDeroController> m_canvas;
};
