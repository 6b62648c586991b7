#pragma once
// One tool of a tool manager: activation operations the manager calls in a fixed order (init when
// it becomes current, momentary or is resumed; exit when it stops; pause and resume while a
// momentary tool runs over it). Every signal connection a tool makes goes through m_signalClient,
// so destroying the tool disconnects it. A tool is also the role the lower libraries reach it by
// (TpToolRole): its id is getToolName(). Main thread only.

#include "TpToolLink.h"

#include "awRTBSignal.h"
#include "awRTBSignalClient.h"
#include "awStringIString.h"

#include <cstdint>

class awToolManager;

class awTool : public TpToolRole {
public:
    explicit awTool(awToolManager* manager) : m_toolManager(manager) {}
    ~awTool() override = default;
    awTool(const awTool&) = delete;
    awTool& operator=(const awTool&) = delete;

    // Activation; the answer of the base is true.
    virtual bool init() { return true; }
    virtual void initForPlayback() {}
    // Deactivation.
    virtual bool exit() { return true; }
    // A momentary tool starts over this one: the base ends it.
    virtual void pause() { exit(); }
    // The momentary tool ended: the base starts it again.
    virtual bool resume() { return init(); }
    // Sets the cursor for a position (screen pixels).
    virtual void DoCursor(float, float) {}
    // Emits m_actionSignal with this tool.
    virtual void performAction() { m_actionSignal.send(this); }
    // The id is TpToolRole::getToolName().
    virtual awString::IString getToolNameString() const = 0;
    // The icon's name; none in the base.
    virtual awString::IString getIconId() { return awString::IString(); }

    void setActive();
    void setInActive();
    bool isActive() const { return m_active; }
    bool hookedUpSignals() const { return m_hookedUpSignals; }
    void setHookedUpSignals(bool on) { m_hookedUpSignals = on; }
    // The hotkey code bound to the tool, 0 for none.
    std::uint32_t hotkey() const { return m_hotkey; }
    // True while the tool runs as its manager's momentary tool.
    bool isMomentary() const { return m_isMomentary; }
    awToolManager* toolManager() const { return m_toolManager; }

    awRTB::SignalClient m_signalClient;
    awRTB::SignalArg<awTool*> m_actionSignal;

protected:
    awToolManager* const m_toolManager;
    bool m_active = false;
    bool m_hookedUpSignals = false;
    std::uint32_t m_hotkey = 0;

private:
    friend class awToolManager;
    bool m_isMomentary = false;
};
