/*
 * Runs the commands of one undo step forwards and backwards and owns them until they are
 * destroyed. m_current splits the list: commands up to it are applied, those after it undone. doIt
 * and undoIt choose a range of indexes and pass each to runCommand; the first failure ends the
 * pass and marks the group invalid. The group reaches its manager through signals, above all when
 * it is destroyed or a preview is kept.
 */
#include "awUndoGroupImpl.h"

#include "awUndoCommand.h"
#include "awUndoManager.h"
#include "awUndoReport.h"

#include <algorithm>

namespace awUndo {

namespace {

const char* commandName(const Command* c)
{
    const char* name = c->getName();
    return name ? name : "noname";
}

} // namespace

// A null name becomes an empty one, so getName never returns null here.
GroupImpl::GroupImpl(Manager* manager, int id, const char* name)
    : m_id(id), m_manager(manager), m_name(name ? name : "")
{
}

GroupImpl::~GroupImpl()
{
    awUndoReport("  awUndo::Group: delete group (%s) - %lld bytes\n", m_name.c_str(),
                 static_cast<long long>(getNumBytesUsed()));
    if (m_manager)
        m_manager->activeSignal(true);
    // Every commit runs before the first delete, so no command is committed after a sibling has
    // gone.
    for (Command* c : m_commands)
        c->commit();
    for (Command* c : m_commands)
        delete c;
    m_commands.clear();
    // Sent from the destructor body, while virtual calls still reach GroupImpl: the manager's
    // unregisterGroup queries the group before erasing it.
    destroyedSignal(this);
    m_name.clear();
    if (m_manager)
        m_manager->activeSignal(false);
}

void GroupImpl::setAsPreview(bool preview)
{
    const bool kept = m_preview && !preview;
    // Updated before keptSignal, so the manager's previewKept no longer takes this group for a
    // live step.
    m_preview = preview;
    if (kept)
        keptSignal(this);
}

void GroupImpl::emitQueueChanged()
{
    if (m_manager)
        m_manager->queueChangedSignal(true);
}

void GroupImpl::addCommand(Command* command)
{
    if (!command)
        return;
    // Id 0 marks a command made without a group; one made with a group arrives numbered and
    // reports itself.
    if (command->getID() == 0) {
        command->setID(newID());
        awUndoReport("    awUndo::Command: new (%s, 0x%p)\n", commandName(command),
                     static_cast<void*>(command));
    }
    // A command added after some were undone replaces them: they can no longer be redone.
    removeCommands(m_current + 1, m_commands.size());
    validate();
    m_commands.push_back(command);
    // With four commands and m_current 1, indexes 2 and 3 were just deleted and the new command
    // becomes index 2. It counts as applied, though commandDoIt is not called here.
    m_current = m_commands.size() - 1;
    if (m_step > 0)
        emitQueueChanged();
}

void GroupImpl::removeCommands(int from, int to)
{
    const int count = m_commands.size();
    // An empty range is normal: with three commands all applied, addCommand asks for 3 to 3.
    if (from < 0 || from >= to || to > count)
        return;
    for (int i = from; i < to; ++i)
        delete m_commands[i];
    m_commands.erase(m_commands.begin() + from, m_commands.begin() + to);
    // An emptied list gives -1, the value for none applied.
    if (m_current > m_commands.size() - 1)
        m_current = m_commands.size() - 1;
    if (m_step > 0)
        emitQueueChanged();
}

Command* GroupImpl::getCommand(int i) const
{
    const int count = m_commands.size();
    // With five commands, -2 becomes index 3, while -6 becomes -1 and yields null below.
    if (i < 0)
        i += count;
    if (i < 0 || i >= count)
        return nullptr;
    return m_commands[i];
}

std::int64_t GroupImpl::getNumBytesUsed() const
{
    std::int64_t sum = 0;
    for (const Command* c : m_commands)
        sum += c->getNumBytesUsed();
    return sum;
}

void GroupImpl::declarePtr(const void* p)
{
    if (p)
        m_declared.insert(p);
}

bool GroupImpl::isPointerPresent(const void* p) const
{
    return m_declared.contains(p);
}

void GroupImpl::deletePtr(const void* p)
{
    if (!p || !m_declared.contains(p))
        return;
    awUndoReport("!   awUndo::Group: pointer 0x%p declared by group has been destroyed\n", p);
    awUndoReport("!   awUndo::Group: marking group (%s) invalid.\n", m_name.c_str());
    // The group stays in the history. Its next doIt or undoIt returns false, on which the manager
    // clears the history, unless newGroup drops it first as a trailing invalid group.
    markInvalid();
}

// One command of a redo (forward) or undo pass. A valid command not yet done (or undone) is
// called; a valid command is then marked done (or undone), so one met twice is not called again.
// The current index moves past the command even when it fails. False when the command is invalid
// or failed: the group is then invalid for good.
bool GroupImpl::runCommand(int i, bool forward, bool* refresh)
{
    Command* c = m_commands[i];
    bool ok = c->isValid();
    if (ok) {
        if (forward ? !c->isDone() : !c->isUndone()) {
            awUndoReport(forward ? "    + awUndo::Command: doIt (%s, 0x%p), %lld bytes\n"
                                 : "    - awUndo::Command: undoIt (%s, 0x%p), %lld bytes\n",
                         commandName(c), static_cast<void*>(c),
                         static_cast<long long>(c->getNumBytesUsed()));
            ok = forward ? c->commandDoIt() : c->commandUndoIt();
        }
        if (forward)
            c->markDone();
        else
            c->markUndone();
        if (!ok) {
            awUndoReport(forward ? "    - awUndo::Command: 'do' of %s returned failure.  Marking invalid.\n"
                                 : "    - awUndo::Command: undo of %s returned failure.  Marking invalid.\n",
                         commandName(c));
            c->markInvalid();
        }
    }
    // Redoing index 2 leaves 2, undoing it leaves 1. The manager subtracts the values before and
    // after a pass to count the commands run.
    m_current = forward ? i : i - 1;
    if (!ok) {
        awUndoReport("  ! awUndo::Group: '%s' of command %d (%s) returnedfailure status\n",
                     forward ? "do" : "undo", i, commandName(c));
        awUndoReport("  ! awUndo::Group: marking group (%s) invalid.\n", m_name.c_str());
        markInvalid();
        return false;
    }
    // Only ever set to true, so a later command cannot cancel an earlier request; the caller sets
    // the starting value.
    if (refresh && c->refreshScreen())
        *refresh = true;
    return true;
}

bool GroupImpl::doIt(bool* refresh)
{
    awUndoReport("  + awUndo::Group: doIt() - (%s) %d commands %lld bytes.\n", m_name.c_str(),
                 m_commands.size(), static_cast<long long>(getNumBytesUsed()));
    if (!isValid()) {
        awUndoReport("  ! awUndo::Group: doIt() - (%s) invalid group.\n", m_name.c_str());
        return false;
    }
    const int count = m_commands.size();
    int first, last;
    if (m_step > 0) {
        // With five commands, m_current 1 and a step of 2, this runs 2 and 3; the next redo runs 4
        // alone.
        first = m_current + 1;
        last = std::min(first + m_step - 1, count - 1);
    } else {
        if (isDone())
            return true;
        // Starts at 0 whatever m_current is, since runCommand does not call commands already done.
        first = 0;
        last = count - 1;
    }
    // An empty group, or a stepped one with all commands applied, succeeds so that the manager can
    // move past it.
    if (first > last)
        return true;
    for (int i = first; i <= last; ++i)
        if (!runCommand(i, true, refresh))
            return false;
    // A step that stops earlier leaves the group unmarked and partly applied, and the manager
    // keeps its cursor on it.
    if (last == count - 1)
        markDone();
    return true;
}

bool GroupImpl::undoIt(bool* refresh)
{
    awUndoReport("  - awUndo::Group: undoIt() - (%s) %d commands %lld bytes.\n", m_name.c_str(),
                 m_commands.size(), static_cast<long long>(getNumBytesUsed()));
    if (!isValid()) {
        awUndoReport("  ! awUndo::Group: undoIt() - (%s) invalid group.\n", m_name.c_str());
        return false;
    }
    const int first = m_current;
    int last;
    if (m_step > 0) {
        // The range runs downwards, so last is the lower index: from m_current 4 a step of 2
        // undoes 4 and 3, then 2 and 1, then 0 alone.
        last = std::max(first - m_step + 1, 0);
    } else {
        if (isUndone())
            return true;
        last = 0;
    }
    // With nothing applied, first is -1 and there is nothing to undo.
    if (first < last)
        return true;
    for (int i = first; i >= last; --i)
        if (!runCommand(i, false, refresh))
            return false;
    // Index 0 has been undone, so m_current is -1 and the manager sees the group as wholly undone.
    if (last == 0)
        markUndone();
    return true;
}

} // namespace awUndo
