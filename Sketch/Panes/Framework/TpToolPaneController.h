#pragma once
// The tool pane's controller: what the rest of the application talks to (through the panel link,
// TpToolPanePart). It carries out the button presses through the marking-menu tool (tool 1),
// keeps the buttons in step with the active tool and with the current document's undo queue,
// and stores the pane's place and visibility as the "Tool Palette ..." preferences. The one
// instance lives from its first use to the end of the process; tests may make their own. It does
// not own its pane (TpPaneMgr does). Main thread only.

#include "TpPaneController.h"
#include "awRTBSignalClient.h"

class TpToolPane;

class TpToolPaneController : public TpPaneController {
public:
    // The one controller, made on first use.
    static TpToolPaneController* instance();

    // Fetches the pane (made by the pane manager), gives it this controller and registers for
    // preference resets.
    TpToolPaneController();
    ~TpToolPaneController() override;

    // --- TpPaneController
    // Bits 8 and 16 (window layout): the pane shown at its default place, or hidden there, as
    // "Tool Palette Visible" says.
    void OnToUpdateUI(awPersistentData::PrefResetType type) override;
    // Also connects to the current document's undo queue and records the pane as visible.
    void show() override;
    void hide() override;
    // The close button: a recorded "DisplayEditors" action for the tool pane, which hides it.
    void onClose() override;
    // The frame's origin (whole points) and dock position, except while the pane is being placed.
    void storeFrameInfo() override;
    TpPane* pane() override;
    virtual TpToolPane* toolPane();

    void positionPane();
    // A press on the button, which now shows pressed or not: its command goes to the
    // marking-menu tool and free drawing follows. Nothing without a marking-menu tool.
    void changeTool(int buttonId, bool pressed);
    // A canvas tool (by its tool id) became active (on) or inactive: its button follows.
    void onToolChanged(int toolId, bool on);
    // True when the double click was the controller's (the steady-stroke button opens its dialog).
    bool onDoubleClick(unsigned int buttonId);
    // Connects to the current document's undo queue when not connected, and sets the undo and
    // redo buttons from it.
    void updateUndoConnection();
    // The queue changed (true), or its manager is going (false).
    void OnUndoQueueChanged(bool changed);

    bool isChangingTool() const { return m_changing; }
    bool isConnectedToUndo() const { return m_connection != nullptr; }

private:
    void refreshUndoButtons();

    awRTB::SignalClient m_client;
    awRTB::Connection* m_connection = nullptr;
    bool m_changing = false;
};
