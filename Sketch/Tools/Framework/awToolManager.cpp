/*
 * Owns the registered tools and moves control between them by calling their init, exit, pause and
 * resume. A modal switch exits the old tool and remembers it as the previous one. A momentary tool
 * pauses the current tool without replacing it, and ending it either resumes that tool or switches
 * to a pending one. The four tool pointers only refer to entries of the map, which holds the
 * ownership.
 */
#include "awToolManager.h"

#include "awTool.h"

#include "awPlaybackManager.h"

awToolManager::~awToolManager() { deleteAllTools(); }

bool awToolManager::addTool(awTool* tool)
{
    if (tool == nullptr)
        return false;
    const unsigned id = static_cast<unsigned>(tool->getToolName());
    // emplace leaves an existing entry alone and answers false.
    return m_tools.emplace(id, tool).second;
}

awTool* awToolManager::getTool(unsigned id) const
{
    auto it = m_tools.find(id);
    return it != m_tools.end() ? it->second : nullptr;
}

bool awToolManager::isPlayingBack() const
{
    // No playback manager counts as not playing.
    awPlaybackManager* playback = awPlaybackManager::sExisting();
    return playback != nullptr && playback->isPlaying();
}

void awToolManager::switchTo(awTool* tool)
{
    if (tool == m_currentTool)
        return;
    if (m_currentTool != nullptr)
        m_currentTool->exit();
    // Both pointers are updated before init, so a tool that asks the manager from its init already
    // finds itself current.
    m_previousTool = m_currentTool;
    m_currentTool = tool;
    tool->init();
}

void awToolManager::activateTool(unsigned id)
{
    if (isPlayingBack())
        return;
    if (awTool* tool = getTool(id))
        switchTo(tool);
}

void awToolManager::activateLastModalTool()
{
    if (isPlayingBack() || m_previousTool == nullptr)
        return;
    if (m_currentTool != nullptr)
        m_currentTool->exit();
    // The swap makes repeated calls alternate: with B current and A previous, one call gives A,
    // the next gives B.
    std::swap(m_currentTool, m_previousTool);
    m_currentTool->init();
}

void awToolManager::activateToolAfterMomentaryToolDeactivates(unsigned id)
{
    if (m_momentaryTool != nullptr)
        m_pendingTool = getTool(id);
}

void awToolManager::activateMomentaryTool(unsigned id)
{
    awTool* tool = getTool(id);
    if (tool == nullptr || m_momentaryTool != nullptr)
        return;
    if (m_currentTool != nullptr && m_currentTool->getToolName() == tool->getToolName())
        return;
    // Without a current tool there is nothing to pause or resume.
    if (m_currentTool != nullptr)
        m_currentTool->pause();
    // Set before init so that the tool can ask isMomentary there; taken back below if init answers
    // false.
    tool->m_isMomentary = true;
    if (tool->init()) {
        m_momentaryTool = tool;
        return;
    }
    tool->m_isMomentary = false;
    if (m_currentTool != nullptr)
        m_currentTool->resume();
}

void awToolManager::deactivateMomentaryTool()
{
    if (m_momentaryTool == nullptr)
        return;
    awTool* momentary = m_momentaryTool;
    // The tool is still registered as momentary during its exit, so isToolActive answers for it
    // until exit returns.
    momentary->exit();
    momentary->m_isMomentary = false;
    m_momentaryTool = nullptr;

    if (m_pendingTool != nullptr) {
        awTool* pending = m_pendingTool;
        // Cleared before the switch, so the request is used once, even when it names the current
        // tool or playback refuses it.
        m_pendingTool = nullptr;
        const bool differs = m_currentTool == nullptr || pending->getToolName() != m_currentTool->getToolName();
        // A switch refused during playback falls through to the resume: the paused tool would
        // otherwise stay current and deaf to the pen.
        if (differs && !isPlayingBack()) {
            // The paused tool gets exit from this switch instead of resume. The base pause already
            // calls exit, so exit can run twice in a row.
            switchTo(pending);
            return;
        }
    }
    if (m_currentTool != nullptr)
        m_currentTool->resume();
}

void awToolManager::activateHotkeyTool(std::uint32_t code)
{
    if (code == 0 || m_momentaryTool != nullptr)
        return;
    // The map is walked in ascending id order, so the lowest id wins when tools share a code.
    for (const auto& [id, tool] : m_tools) {
        if (tool != nullptr && tool->hotkey() == code) {
            activateMomentaryTool(id);
            return;
        }
    }
}

void awToolManager::deactivateHotkeyTool(std::uint32_t code)
{
    if (code == 0 || m_momentaryTool == nullptr)
        return;
    for (const auto& entry : m_tools) {
        if (entry.second != nullptr && entry.second->hotkey() == code) {
            deactivateMomentaryTool();
            return;
        }
    }
}

bool awToolManager::isToolActive(unsigned id) const
{
    if (m_momentaryTool != nullptr)
        return static_cast<unsigned>(m_momentaryTool->getToolName()) == id;
    return m_currentTool != nullptr && static_cast<unsigned>(m_currentTool->getToolName()) == id;
}

bool awToolManager::isMomentaryToolActive(unsigned id) const
{
    return m_momentaryTool != nullptr && static_cast<unsigned>(m_momentaryTool->getToolName()) == id;
}

void awToolManager::deleteAllTools()
{
    // Pointers and map are emptied before the first delete, so a tool that reaches the manager
    // from its destructor finds no tools, deleted or waiting.
    m_currentTool = m_previousTool = m_momentaryTool = m_pendingTool = nullptr;
    std::map<unsigned, awTool*> tools;
    tools.swap(m_tools);
    for (auto& entry : tools)
        delete entry.second;
}
