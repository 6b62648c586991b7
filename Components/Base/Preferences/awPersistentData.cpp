#include "awPersistentData.h"

#include "awPersistentDataMap.h"
#include "awPreferenceResetEventHandler.h"
#include "awVector.h"

namespace {

aw::vector<awPreferenceResetEventHandler*>& resetList()
{
    // Never destroyed: handlers that are static objects revoke themselves during exit.
    static aw::vector<awPreferenceResetEventHandler*>* list = new aw::vector<awPreferenceResetEventHandler*>();
    return *list;
}

void revokeAll(awPreferenceResetEventHandler* handler)
{
    auto& list = resetList();
    for (int i = list.size(); i-- > 0;)
        if (list[i] == handler)
            list.eraseAt(i);
}

} // namespace

awPersistentData::awPersistentData(const awString::IString& name) : m_name(name)
{
}

awPersistentData::~awPersistentData() = default;

void awPersistentData::reset()
{
}

void awPersistentData::registerResetHandler(awPreferenceResetEventHandler* handler)
{
    if (handler)
        resetList().push_back(handler);
}

void awPersistentData::revokeResetHandler(awPreferenceResetEventHandler* handler)
{
    auto& list = resetList();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i] == handler) {
            list.eraseAt(i);
            return;
        }
    }
}

void awPersistentData::reset(PrefResetType resetType)
{
    auto& list = resetList();
    // The count is read again after every call: a handler may register or revoke others.
    for (int i = 0; i < list.size(); ++i)
        list[i]->OnToResetData(resetType);
    for (int i = 0; i < list.size(); ++i)
        list[i]->OnToUpdateUI(resetType);
}

awPreferenceResetEventHandler::~awPreferenceResetEventHandler()
{
    // A destroyed handler must never be called by a later reset.
    revokeAll(this);
}

void awPreferenceResetEventHandler::OnToResetData(awPersistentData::PrefResetType)
{
}

awPersistentDataMap::~awPersistentDataMap()
{
    for (auto& entry : *this) {
        delete entry.second;
        entry.second = nullptr;
    }
}
