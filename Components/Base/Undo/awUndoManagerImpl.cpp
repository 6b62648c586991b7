#include "awUndoManagerImpl.h"

#include "awUndoCommand.h"
#include "awUndoGroupImpl.h"
#include "awUndoReport.h"

#include <algorithm>
#include <iterator>

namespace awUndo {

ManagerImpl::ManagerImpl() : m_cursor(m_groups.end())
{
}

ManagerImpl::~ManagerImpl()
{
    dropAllGroups();
}

ManagerImpl::GroupList::iterator ManagerImpl::lastPosition()
{
    return m_groups.empty() ? m_groups.end() : std::prev(m_groups.end());
}

ManagerImpl::GroupList::const_iterator ManagerImpl::lastPosition() const
{
    return m_groups.empty() ? m_groups.end() : std::prev(m_groups.end());
}

// Nothing is left to undo: the history is empty, or the cursor is on the oldest group and that
// group is not partly applied. A stepped oldest group keeps the cursor while it still has applied
// commands, and those must stay undoable.
bool ManagerImpl::atBeginning() const
{
    if (m_groups.empty())
        return true;
    if (GroupList::const_iterator(m_cursor) != m_groups.begin())
        return false;
    return (*m_cursor)->getCurrentCommandIndex() < 0;
}

std::int64_t ManagerImpl::getNumBytesUsed() const
{
    std::int64_t sum = 0;
    for (const Group* g : m_groups)
        sum += g->getNumBytesUsed();
    return sum;
}

void ManagerImpl::currentGroupIsInvalid()
{
    if (m_groups.empty())
        return;
    awUndoReport("awUndo::Manager: currentGroupIsInvalid()\n");
    // The failed group left the document somewhere between two states of the history.
    loseCleanPoint();
    dropAllGroups();
}

// One pass of undo: back through the run of dynamic groups that ends at the cursor. Adds the
// number of commands undone to commandsRun; false when a group failed (the history is cleared).
bool ManagerImpl::undoOnce(bool* refresh, std::int64_t& commandsRun)
{
    awUndoReport("- awUndo::Manager: undoIt() - %d groups, %lld bytes used\n", m_groups.size(),
                 static_cast<long long>(getNumBytesUsed()));
    if (atBeginning()) {
        awUndoReport("- awUndo::Manager: undoIt() - at beginning of queue.\n");
        return true;
    }
    bool result = true;
    m_active = true;
    activeSignal(true);
    bool partial = m_cursor != m_groups.end() && (*m_cursor)->getCurrentCommandIndex() >= 0;
    for (;;) {
        if (!partial)
            --m_cursor;
        Group* g = *m_cursor;
        const int before = g->getCurrentCommandIndex();
        m_running = g;
        const bool ok = g->undoIt(refresh);
        m_running = nullptr;
        commandsRun += before - g->getCurrentCommandIndex();
        if (!ok) {
            result = false;
            currentGroupIsInvalid();
            break;
        }
        partial = g->getCurrentCommandIndex() >= 0;
        if (partial || m_cursor == m_groups.begin() || !g->isGroupDynamic())
            break;
    }
    activeSignal(false);
    m_active = false;
    return result;
}

bool ManagerImpl::undoIt(bool* refresh)
{
    endLiveStepBeforeUndo();
    return runPasses(false, refresh);
}

bool ManagerImpl::doOnce(bool* refresh, std::int64_t& commandsRun)
{
    awUndoReport("+ awUndo::Manager: doIt() - %d groups, %lld bytes used\n", m_groups.size(),
                 static_cast<long long>(getNumBytesUsed()));
    if (m_cursor == m_groups.end()) {
        awUndoReport("+ awUndo::Manager: doIt() - at end of queue.\n");
        return true;
    }
    if (redoHeldByLiveStep())
        return true;
    bool result = true;
    m_active = true;
    activeSignal(true);
    for (;;) {
        Group* g = *m_cursor;
        const int before = g->getCurrentCommandIndex();
        m_running = g;
        const bool ok = g->doIt(refresh);
        m_running = nullptr;
        commandsRun += g->getCurrentCommandIndex() - before;
        const int current = g->getCurrentCommandIndex();
        const bool partial = current >= 0 && current < g->getNumCommands() - 1;
        if (!ok) {
            result = false;
            currentGroupIsInvalid();
            break;
        }
        if (!partial)
            ++m_cursor;
        if (partial || m_cursor == m_groups.end() || g->isPreview() || !(*m_cursor)->isGroupDynamic())
            break;
    }
    activeSignal(false);
    m_active = false;
    return result;
}

bool ManagerImpl::doIt(bool* refresh)
{
    endLiveStepBeforeUndo();
    return runPasses(true, refresh);
}

// A live step holding commands (a warp's drags) is undone and redone through them while it is
// open; one holding none has nothing to step through and ends first.
void ManagerImpl::endLiveStepBeforeUndo()
{
    if (liveStepEndsFirst(liveStep()))
        endLiveStep();
}

// One undo or redo as the user sees it. Empty groups change nothing the user could see, so the
// passes go on to the next group that runs a command. A failure is never retried: it has cleared
// the history and must be reported. The cursor must move on every pass, or a group that runs
// nothing would be met forever.
bool ManagerImpl::runPasses(bool forward, bool* refresh)
{
    std::int64_t commandsRun = 0;
    auto previous = m_cursor;
    bool result = forward ? doOnce(refresh, commandsRun) : undoOnce(refresh, commandsRun);
    bool moved = result && m_cursor != previous;
    while (result && commandsRun == 0 && moved && (forward ? m_cursor != m_groups.end() : !atBeginning())) {
        awUndoReport(forward ? "+ awUndo::Manager: doIt() - empty group, doing again.\n"
                             : "- awUndo::Manager: undoIt() - empty group, undoing again.\n");
        previous = m_cursor;
        result = forward ? doOnce(nullptr, commandsRun) : undoOnce(nullptr, commandsRun);
        moved = result && m_cursor != previous;
    }
    queueChangedSignal(true);
    return result;
}

void ManagerImpl::pruneUndoneGroups()
{
    if (m_cursor == m_groups.end())
        return;
    awUndoReport("awUndo::Manager: pruneUndoneGroups()\n");
    // A stepped group at the cursor may still be partly applied. Its applied commands are in the
    // document, so they stay undoable: only its undone commands go, and the group is kept.
    Group* partial = *m_cursor;
    if (partial->getCurrentCommandIndex() >= 0) {
        const bool savedHere = m_hasClean && cleanIndex() == cursorIndex() && m_cleanStepped == partial &&
                               m_cleanStep == appliedStep(partial);
        partial->removeCommands(partial->getCurrentCommandIndex() + 1, partial->getNumCommands());
        partial->markDone();
        ++m_cursor;
        // Its applied commands now make the whole group.
        if (savedHere) {
            m_cleanAfter = partial;
            m_cleanStepped = nullptr;
            m_cleanStep = -1;
        } else if (m_cleanStepped == partial && partial->changesDocument()) {
            loseCleanPoint();
        }
    }
    // Each deletion unregisters the group, which moves the cursor on to the next one.
    while (m_cursor != m_groups.end())
        delete *m_cursor;
    m_cursor = m_groups.end();
    queueChangedSignal(true);
}

void ManagerImpl::pruneTrailingInvalidGroups()
{
    awUndoReport("awUndo::Manager: pruneTrailingInvalidGroups()\n");
    bool removed = false;
    while (!m_groups.empty() && !m_groups.back()->isValid() && m_groups.back()->isGroupFreeable()) {
        delete m_groups.back();
        removed = true;
    }
    if (removed && m_groups.empty())
        queueChangedSignal(true);
}

void ManagerImpl::deleteOldestGroup()
{
    if (m_groups.empty())
        return;
    Group* oldest = m_groups.front();
    const bool dynamic = oldest->isGroupDynamic();
    delete oldest;
    // The dynamic groups that followed belonged to it and cannot be undone without it.
    if (!dynamic) {
        while (!m_groups.empty() && m_groups.front()->isGroupDynamic())
            delete m_groups.front();
    }
    queueChangedSignal(true);
}

void ManagerImpl::respectLimits(bool adding, bool memory)
{
    if (m_groupLimit != 0) {
        const int allowed = adding ? m_groupLimit - 1 : m_groupLimit;
        while (!m_groups.empty() && getNumGroups(true) > allowed && m_groups.front()->isGroupFreeable() &&
               m_groups.front() != liveStep())
            deleteOldestGroup();
    }
    if (memory && m_memoryLimit != 0) {
        while (!m_groups.empty() && getNumBytesUsed() > m_memoryLimit &&
               m_groups.front()->isGroupFreeable() && m_groups.front() != liveStep())
            deleteOldestGroup();
    }
    m_cursor = m_groups.end();
}

Group* ManagerImpl::newGroup(const char* name, bool dynamic)
{
    if (m_groupLimit < 0)
        return nullptr;
    const char* shown = name ? name : "";
    awUndoReport("--------------------------------------------------------\n");
    awUndoReport("awUndo::newGroup (%s, dynamic = %d)\n", shown, dynamic ? 1 : 0);
    endLiveStep();
    const bool liveChange = settleLiveStep();
    pruneUndoneGroups();
    pruneTrailingInvalidGroups();
    if (!m_groups.empty())
        m_groups.back()->validate();
    respectLimits(true);

    GroupImpl* group = makeGroup(name, dynamic);
    m_groups.push_back(group);
    m_cursor = m_groups.end();
    if (liveChange)
        group->markChangesDocument();
    queueChangedSignal(true);
    return group;
}

Group* ManagerImpl::newPreviewGroup(const char* name, LiveStepOwner* owner)
{
    if (m_groupLimit < 0)
        return nullptr;
    awUndoReport("--------------------------------------------------------\n");
    awUndoReport("awUndo::newPreviewGroup (%s)\n", name ? name : "");
    endLiveStep();
    const bool liveChange = settleLiveStep();
    // A live step cannot stand inside a partly applied group: that one is settled as for any
    // new step.
    if (steppedGroup() != nullptr)
        pruneUndoneGroups();
    GroupImpl* group = makeGroup(name, false);
    group->setAsPreview(true);
    // Before the undone groups: they are not applied, and come back if the step is cancelled.
    m_groups.insert(m_cursor, group);
    if (liveChange)
        group->markChangesDocument();
    if (owner != nullptr) {
        m_ownedLive = group;
        m_liveOwner = owner;
    }
    queueChangedSignal(true);
    return group;
}

void ManagerImpl::endLiveStep()
{
    askLiveOwner(false);
}

void ManagerImpl::settleLiveStepForSave()
{
    askLiveOwner(true);
}

void ManagerImpl::askLiveOwner(bool saving)
{
    Group* live = liveStep();
    if (live == nullptr || live != m_ownedLive || m_ending)
        return;
    awUndoReport("awUndo::Manager: endLiveStep (%s)\n", live->getName());
    // A group the owner opens now meets this flag and simply takes the step's place.
    m_ending = true;
    if (saving)
        m_liveOwner->liveStepSaved();
    else
        m_liveOwner->endLiveStep();
    m_ending = false;
    // An owner that left it open has given it up (a save's may keep it): it is settled like one
    // without an owner.
    if (!saving)
        forgetLiveOwner(live);
}

void ManagerImpl::forgetLiveOwner(const Group* group)
{
    if (group != m_ownedLive)
        return;
    m_ownedLive = nullptr;
    m_liveOwner = nullptr;
}

GroupImpl* ManagerImpl::makeGroup(const char* name, bool dynamic)
{
    GroupImpl* group = new GroupImpl(this, newID(), name);
    awUndoReport("  awUndo::Group: new group (%s)\n", name ? name : "");
    group->setGroupDynamic(dynamic);
    group->destroyedSignal.connect(this, &ManagerImpl::unregisterGroup);
    group->keptSignal.connect(this, &ManagerImpl::previewKept);
    return group;
}

Group* ManagerImpl::liveStep() const
{
    if (m_cursor != m_groups.end() && (*m_cursor)->isPreview())
        return *m_cursor;
    return redoHeldByLiveStep() ? *std::prev(m_cursor) : nullptr;
}

bool ManagerImpl::redoHeldByLiveStep() const
{
    return GroupList::const_iterator(m_cursor) != m_groups.begin() && (*std::prev(m_cursor))->isPreview();
}

bool ManagerImpl::settleLiveStep()
{
    Group* live = liveStep();
    if (live == nullptr)
        return false;
    if (live->getNumCommands() > 0) {
        live->setAsPreview(false);
        return false;
    }
    const bool changed = live->changesDocument();
    delete live;
    return changed;
}

void ManagerImpl::previewKept(Group* group)
{
    forgetLiveOwner(group);
    auto it = m_groups.find(group);
    if (it == m_groups.end())
        return;
    const bool atCursor = it == m_cursor;
    if (!atCursor && std::next(it) != m_cursor)
        return; // not at the cursor: no undone groups wait on it
    awUndoReport("awUndo::Manager: previewKept (%s)\n", group->getName());
    if (atCursor && group->getCurrentCommandIndex() < 0) {
        // Kept with all of its commands undone: it stays at the cursor, the groups after it go.
        while (std::next(it) != m_groups.end())
            delete *std::next(it);
    } else {
        pruneUndoneGroups();
    }
    // The group limit, as for a new step (the memory limit waits for the next group: the kept
    // step's maker may still be filling it).
    if (m_cursor == m_groups.end())
        respectLimits(false, false);
    queueChangedSignal(true);
}

Group* ManagerImpl::getGroup(int i) const
{
    const int count = m_groups.size();
    if (i < 0)
        i += count;
    if (i < 0 || i >= count)
        return nullptr;
    auto it = m_groups.begin();
    std::advance(it, i);
    return *it;
}

Group* ManagerImpl::getCurrentGroup() const
{
    if (m_groups.empty() || m_cursor == m_groups.end())
        return nullptr;
    return *m_cursor;
}

int ManagerImpl::getNumGroups(bool logical) const
{
    if (!logical)
        return m_groups.size();
    int n = 0;
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it)
        if (it == m_groups.begin() || !(*it)->isGroupDynamic())
            ++n;
    return n;
}

// An owned live step with no commands ends before an undo or redo: a step of its own when it
// changed the drawing, else gone.
bool ManagerImpl::liveStepEndsFirst(const Group* live) const
{
    return live != nullptr && live == m_ownedLive && live->getNumCommands() == 0;
}

bool ManagerImpl::undoAvailable() const
{
    if (const Group* live = liveStep(); liveStepEndsFirst(live))
        return live->changesDocument() || indexOf(live) > 0;
    if (atBeginning())
        return false;
    const Group* g = m_cursor == m_groups.end() ? m_groups.back() : *m_cursor;
    return !(g->isPreview() && g->getCurrentCommandIndex() == -1);
}

bool ManagerImpl::doAvailable() const
{
    if (const Group* live = liveStep(); liveStepEndsFirst(live))
        return !live->changesDocument() && m_cursor != m_groups.end() && *m_cursor == live &&
               std::next(m_cursor) != m_groups.end();
    if (m_cursor == m_groups.end() || redoHeldByLiveStep())
        return false;
    const Group* g = *m_cursor;
    if (GroupList::const_iterator(m_cursor) != lastPosition() && !g->isPreview())
        return true;
    return g->getCurrentCommandIndex() < g->getNumCommands() - 1;
}

Group* ManagerImpl::findGroupWithID(int id) const
{
    for (Group* g : m_groups)
        if (g->getID() == id)
            return g;
    return nullptr;
}

bool ManagerImpl::willGroupBeUndone(int id) const
{
    if (atBeginning())
        return false;
    GroupList::const_iterator it = m_cursor;
    // A partly applied group at the cursor is the next one undone.
    if (it == m_groups.end() || (*it)->getCurrentCommandIndex() < 0)
        --it;
    for (;;) {
        if ((*it)->getID() <= id)
            return true;
        if (!(*it)->isGroupDynamic() || it == m_groups.begin())
            return false;
        --it;
    }
}

void ManagerImpl::deleteLastGroup()
{
    if (m_groups.empty() || m_cursor != m_groups.end())
        return;
    awUndoReport("awUndo::Manager: deleteLastGroup()\n");
    if (liveStep() != nullptr) {
        // The live step is the newest group: ended, it stands in place of the group meant unless
        // it was dropped.
        const int count = m_groups.size();
        endLiveStep();
        if (m_groups.size() >= count || m_groups.empty() || m_cursor != m_groups.end())
            return;
    }
    // Dropping an applied group from the top would leave the older groups out of step with the
    // document, so a group with commands takes the whole history with it.
    if (m_groups.back()->getNumCommands() > 0)
        clearAllGroups();
    else
        delete m_groups.back();
    queueChangedSignal(true);
}

void ManagerImpl::clearAllGroups()
{
    // A live step ends first, so its change counts as a step of the history being cleared.
    endLiveStep();
    dropAllGroups();
}

void ManagerImpl::dropAllGroups()
{
    awUndoReport("awUndo::Manager: clearAllGroups()\n");
    // The document stays as it is: in its saved state only if it was in it before.
    const bool saved = atCleanPoint();
    while (!m_groups.empty())
        delete m_groups.front();
    m_cursor = m_groups.end();
    m_hasClean = saved;
    m_cleanAfter = nullptr;
    m_cleanStepped = nullptr;
    m_cleanStep = -1;
    queueChangedSignal(true);
}

void ManagerImpl::associateGroups(int fromID, int toID)
{
    awUndoReport("awUndo::Manager: associateGroups (%d, %d)\n", fromID, toID);
    bool first = true;
    for (Group* g : m_groups) {
        const int id = g->getID();
        if (id < fromID || id > toID)
            continue;
        g->setGroupDynamic(!first);
        first = false;
    }
    queueChangedSignal(true);
}

void ManagerImpl::deletePtr(const void* p)
{
    for (Group* g : m_groups)
        g->deletePtr(p);
}

void ManagerImpl::setUndoGroupLimit(int limit)
{
    m_groupLimit = limit;
    if (m_cursor == m_groups.end())
        respectLimits(false);
}

void ManagerImpl::setUndoMemoryLimit(int bytes)
{
    m_memoryLimit = bytes;
    if (m_cursor == m_groups.end())
        respectLimits(false);
}

void ManagerImpl::unregisterGroup(Group* group)
{
    auto it = m_groups.find(group);
    if (it == m_groups.end())
        return;
    const bool atCursor = it == m_cursor;
    const bool live = group == liveStep();
    forgetLiveOwner(group);
    cleanPointLoses(group, live);
    groupRemovedSignal(group);
    // The cursor must never rest on a removed position: it moves on to the next group, which
    // keeps every group before it applied and every group from it on undone.
    if (atCursor)
        m_cursor = std::next(it);
    m_groups.erase(it);
    // A cancelled live step gives back the redo it held off.
    if (live)
        queueChangedSignal(true);
}

int ManagerImpl::cursorIndex() const
{
    return static_cast<int>(std::distance(m_groups.begin(), GroupList::const_iterator(m_cursor)));
}

int ManagerImpl::indexOf(const Group* group) const
{
    int i = 0;
    for (const Group* g : m_groups) {
        if (g == group)
            return i;
        ++i;
    }
    return -1;
}

int ManagerImpl::cleanIndex() const
{
    return m_cleanAfter != nullptr ? indexOf(m_cleanAfter) + 1 : 0;
}

Group* ManagerImpl::steppedGroup() const
{
    return m_cursor != m_groups.end() && (*m_cursor)->getCurrentCommandIndex() >= 0 ? *m_cursor : nullptr;
}

int ManagerImpl::appliedStep(const Group* group)
{
    if (group == nullptr || group->getCurrentCommandIndex() < 0)
        return -1;
    const Command* command = group->getCommand(group->getCurrentCommandIndex());
    return command != nullptr ? command->getID() : -1;
}

void ManagerImpl::setCleanPoint()
{
    // The saved state is the drawing as shown: a live change in it ends as a step of its own
    // (or is settled so far that the step stands for what was saved).
    askLiveOwner(true);
    m_hasClean = true;
    m_cleanAfter = m_cursor == m_groups.begin() ? nullptr : *std::prev(m_cursor);
    m_cleanStepped = steppedGroup();
    m_cleanStep = appliedStep(m_cleanStepped);
}

void ManagerImpl::loseCleanPoint()
{
    m_hasClean = false;
    m_cleanAfter = nullptr;
    m_cleanStepped = nullptr;
    m_cleanStep = -1;
}

bool ManagerImpl::atCleanPoint() const
{
    if (!m_hasClean)
        return false;
    const Group* stepped = steppedGroup();
    if ((stepped != m_cleanStepped || appliedStep(stepped) != m_cleanStep) &&
        ((stepped != nullptr && stepped->changesDocument()) ||
         (m_cleanStepped != nullptr && m_cleanStepped->changesDocument())))
        return false;
    // A live step's change is in the document wherever the saved position lies, unless the
    // save was made with it; undone, or not yet begun, it changes nothing.
    const Group* live = liveStep();
    const bool liveSaved = live != nullptr && (live == m_cleanAfter || live == m_cleanStepped);
    if (live != nullptr && !liveSaved && live->changesDocument() &&
        (live->getCurrentCommandIndex() >= 0 || live->getNumCommands() == 0))
        return false;
    const int clean = cleanIndex();
    const int cursor = cursorIndex();
    const int from = std::min(clean, cursor);
    const int to = std::max(clean, cursor);
    auto it = m_groups.begin();
    std::advance(it, from);
    for (int i = from; i < to; ++i, ++it)
        if ((*it)->changesDocument() && (*it != live || liveSaved))
            return false;
    return true;
}

bool ManagerImpl::noteDocumentChanged()
{
    Group* stepped = steppedGroup();
    Group* live = liveStep();
    Group* holder = m_active ? m_running
                    : live != nullptr ? live
                    : stepped != nullptr ? stepped
                    : m_cursor == m_groups.end() && !m_groups.empty() ? m_groups.back()
                                                                       : nullptr;
    // Outside an undo or redo, a change at the saved position moved no cursor: no group holds it.
    const bool atSaved = m_hasClean && !m_active && cleanIndex() == cursorIndex() && stepped == m_cleanStepped &&
                         appliedStep(stepped) == m_cleanStep;
    if (holder == nullptr || atSaved) {
        loseCleanPoint();
        return false;
    }
    holder->markChangesDocument();
    return true;
}

void ManagerImpl::cleanPointLoses(Group* group, bool live)
{
    if (group == m_running)
        m_running = nullptr;
    if (!m_hasClean)
        return;
    if (group == m_cleanStepped) {
        // Partly applied at the saved position: its applied commands are in the file.
        if (group->changesDocument()) {
            loseCleanPoint();
            return;
        }
        m_cleanStepped = nullptr;
        m_cleanStep = -1;
    }
    const int at = indexOf(group);
    if (!group->changesDocument()) {
        // A group that changed nothing leaves every state of the history as it was.
        if (group == m_cleanAfter)
            m_cleanAfter = at > 0 ? getGroup(at - 1) : nullptr;
        return;
    }
    if (live) {
        // Cancelled: the document is back as it was before the step, which is lost only when it
        // was saved with the step's change.
        if (group == m_cleanAfter)
            loseCleanPoint();
        return;
    }
    const int clean = cleanIndex();
    const int cursor = cursorIndex();
    if (at == 0 && group == m_cleanAfter && at < cursor) {
        // An applied oldest group trimmed by the limits: the saved state is where the history
        // now begins.
        m_cleanAfter = nullptr;
        return;
    }
    if (group == m_cleanAfter || (at >= std::min(clean, cursor) && at < std::max(clean, cursor)))
        loseCleanPoint();
}

} // namespace awUndo
