#pragma once

#include "awUndoGroup.h"

#include "awRTBSignal.h"
#include "awSet.h"
#include "awVector.h"

#include <string>

namespace awUndo {

class Manager;

// The only Group: made by ManagerImpl::newGroup, which connects destroyedSignal so that a group
// deleted by anyone leaves the history.
class GroupImpl final : public Group {
public:
    // Emitted from the destructor, after the commands are gone, with this group.
    awRTB::SignalArg<Group*> destroyedSignal;
    // Emitted when a preview group stops being one: the live step is kept.
    awRTB::SignalArg<Group*> keptSignal;

    GroupImpl(Manager* manager, int id, const char* name);
    ~GroupImpl() override;

    bool doIt(bool* refresh) override;
    bool undoIt(bool* refresh) override;
    void addCommand(Command* command) override;
    Command* getCommand(int i) const override;
    int getNumCommands() const override { return m_commands.size(); }
    std::int64_t getNumBytesUsed() const override;
    const char* getName() const override { return m_name.c_str(); }
    int getID() const override { return m_id; }
    int newID() override { return ++m_commandIdCounter; }
    void setGroupFreeable(bool freeable) override { m_freeable = freeable; }
    bool isGroupFreeable() const override { return m_freeable; }
    bool isGroupDynamic() const override { return m_dynamic; }
    void setGroupDynamic(bool dynamic) override { m_dynamic = dynamic; }
    void declarePtr(const void* p) override;
    bool isPointerPresent(const void* p) const override;
    void deletePtr(const void* p) override;
    void setCommandUndoRedoStep(int step) override { m_step = step; }
    int commandUndoRedoStep() const override { return m_step; }
    void removeCommands(int from, int to) override;
    int getCurrentCommandIndex() const override { return m_current; }
    void setAsPreview(bool preview) override;
    bool isPreview() const override { return m_preview; }
    void validate() override {}

private:
    bool runCommand(int index, bool forward, bool* refresh);
    void emitQueueChanged();

    aw::vector<Command*> m_commands;      // owned, in the order added
    aw::set<const void*> m_declared;
    int m_id;
    int m_commandIdCounter = 0;
    Manager* m_manager;
    std::string m_name;
    int m_step = -1;
    int m_current = -1;                    // last applied command, -1: none
    bool m_dynamic = false;
    bool m_freeable = true;
    bool m_preview = false;
};

} // namespace awUndo
