/*
 * Keeps one preview undo step open while a control is being dragged, finding it again by manager
 * and id.
 */
#include "TpLiveStep.h"

#include "TpCommandSupport.h"

#include "awUndoGroup.h"

TpLiveStep::~TpLiveStep()
{
    if (awUndo::Group* group = get())
        delete group;
}

awUndo::Group* TpLiveStep::changed()
{
    awUndo::Group* group = get();
    if (group == nullptr) {
        m_manager = awUndo::getInstalledManager();
        group = m_manager != nullptr ? m_manager->newPreviewGroup(m_name, &m_owner) : nullptr;
        m_id = group != nullptr ? group->getID() : 0;
    }
    TpCommandSupport::markDocumentDirty();
    return group;
}

awUndo::Group* TpLiveStep::get() const
{
    // The id is looked up each time instead of keeping a pointer, since the history may have
    // dropped the group meanwhile; a replaced manager also counts as no step.
    if (m_id == 0 || m_manager == nullptr || awUndo::getInstalledManager() != m_manager)
        return nullptr;
    awUndo::Group* group = m_manager->findGroupWithID(m_id);
    return group != nullptr && group->isPreview() ? group : nullptr;
}

void TpLiveStep::end(const std::function<void()>& record)
{
    awUndo::Manager* manager = m_manager;
    const int id = m_id;
    // Manager and id are copied first, because this clears them and the leftover step must still
    // be found after record has run.
    forget();
    if (record)
        record();
    if (manager == nullptr || id == 0 || awUndo::getInstalledManager() != manager)
        return;
    if (awUndo::Group* left = manager->findGroupWithID(id); left != nullptr && left->isPreview())
        delete left;
}

void TpLiveStep::forget()
{
    m_manager = nullptr;
    m_id = 0;
}
