#pragma once
// A set of tools under fixed ids with one current (modal) tool, the tool current before it, and at
// most one momentary tool running over the paused current tool, started on request or by a held
// hotkey. Switching the current tool is refused while a recording plays back, so that recorded
// actions meet the tool state they were recorded in; momentary tools still work then. Nothing
// reports an error: unknown ids and refused requests are ignored. Main thread only.

#include <cstdint>
#include <map>

class awTool;

class awToolManager {
public:
    awToolManager() = default;
    // Deletes the tools still registered, in ascending id order.
    virtual ~awToolManager();
    awToolManager(const awToolManager&) = delete;
    awToolManager& operator=(const awToolManager&) = delete;

    // Takes ownership of tool under its getToolName(). A second tool under a present id is refused
    // (false; the caller keeps it): replacing the first would leave it alive and owned by nobody,
    // still connected to whatever it listens to.
    bool addTool(awTool* tool);
    // The tool under id, or null.
    awTool* getTool(unsigned id) const;

    void activateTool(unsigned id);
    // Back to the tool current before the last switch.
    void activateLastModalTool();
    // The tool to make current when the running momentary tool ends; dropped without one.
    void activateToolAfterMomentaryToolDeactivates(unsigned id);
    void activateMomentaryTool(unsigned id);
    void deactivateMomentaryTool();
    // The momentary tool bound to a hotkey code (0 is no code).
    void activateHotkeyTool(std::uint32_t code);
    // Ends the running momentary tool when any tool carries code, whichever tool runs.
    void deactivateHotkeyTool(std::uint32_t code);

    // The momentary tool hides the current one.
    bool isToolActive(unsigned id) const;
    bool isMomentaryToolActive(unsigned id) const;

    awTool* currentTool() const { return m_currentTool; }
    awTool* previousTool() const { return m_previousTool; }
    awTool* momentaryTool() const { return m_momentaryTool; }
    awTool* pendingTool() const { return m_pendingTool; }
    const std::map<unsigned, awTool*>& tools() const { return m_tools; }

    // Deletes every tool in ascending id order and forgets them (at shutdown).
    void deleteAllTools();
    // A diagnostic hook after a tool switched itself on or off; nothing here.
    virtual void printActiveTools() {}

protected:
    // Whether a recording plays back (the playback manager's state); tests answer for it.
    virtual bool isPlayingBack() const;

private:
    // The switch of activateTool to a registered tool.
    void switchTo(awTool* tool);

    std::map<unsigned, awTool*> m_tools;
    awTool* m_currentTool = nullptr;
    awTool* m_previousTool = nullptr;
    awTool* m_momentaryTool = nullptr;
    awTool* m_pendingTool = nullptr;
};
