/*
 * Keeps the linked lists in which a connection has two items, one in the signal's list and one in
 * the receiver's. addCallback makes and pairs the items, destroy takes a pair apart from either
 * end, and lock and unlock delay the freeing of an item in use. disconnect and disconnectInstance
 * remove single items through destroy, while removeAll empties a whole list.
 */
#include "awRTBSignalBase.h"

#include "awRTBFunctionBase.h"
#include "awRTBSignalClient.h"

#include <cassert>

namespace awRTB {

SignalBase::connectionItem::connectionItem(FunctionBase* callable) : m_callable(callable) {}

SignalBase::connectionItem::~connectionItem()
{
    delete m_callable;
}

void SignalBase::connectionItem::pushFront(connectionItem** head)
{
    m_owner = head;
    m_link = nullptr;
    m_next = *head;
    if (m_next)
        m_next->m_link = &m_next;
    *head = this;
}

// Does nothing once m_owner is null. Items that removeAll has already detached pass through
// destroy this way, without touching a list head that may be gone.
void SignalBase::connectionItem::unlinkFromOwner()
{
    if (!m_owner)
        return;
    // A first item has no m_link, so the list head is the pointer to redirect.
    connectionItem** pointerToThis = m_link ? m_link : m_owner;
    *pointerToThis = m_next;
    if (m_next)
        m_next->m_link = m_link;
    m_next = nullptr;
    m_link = nullptr;
    m_owner = nullptr;
}

void SignalBase::connectionItem::lock()
{
    assert(m_lockCount < UINT16_MAX && "emission nested too deeply");
    ++m_lockCount;
}

void SignalBase::connectionItem::unlock()
{
    assert(m_lockCount > 0);
    if (--m_lockCount == 0 && m_destroyed)
        destroy();
}

void SignalBase::connectionItem::destroy()
{
    // Clearing the partner's pointer first stops the recursion: the partner's own destroy finds
    // null and does not come back here.
    if (m_partner) {
        connectionItem* partner = m_partner;
        partner->m_partner = nullptr;
        m_partner = nullptr;
        partner->destroy();
    }
    if (m_lockCount > 0) {
        // An emission is inside this item's call: it stays in its list (so its next field
        // keeps following the list) and is skipped from now on; the last unlock frees it.
        m_destroyed = true;
        return;
    }
    unlinkFromOwner();
    delete this;
}

void SignalBase::connectionItem::removeAll(connectionItem** head)
{
    // Detach each item before removing it, so that an emission running through a locked item
    // of this list sees no next item and stops there.
    while (connectionItem* item = *head) {
        *head = item->m_next;
        if (item->m_next)
            item->m_next->m_link = nullptr;
        item->m_next = nullptr;
        item->m_link = nullptr;
        item->m_owner = nullptr;
        item->destroy();
    }
}

SignalBase::~SignalBase()
{
    connectionItem::removeAll(&m_head);
}

bool SignalBase::isConnected() const
{
    for (const connectionItem* item = m_head; item; item = item->m_next)
        if (!item->m_destroyed)
            return true;
    return false;
}

SignalBase::connectionItem* SignalBase::addCallback(FunctionBase* callable, SignalClient& receiver)
{
    assert(callable);
    connectionItem* signalSide = nullptr;
    connectionItem* receiverSide = nullptr;
    try {
        signalSide = new connectionItem(callable);
    } catch (...) {
        delete callable;
        throw;
    }
    try {
        receiverSide = new connectionItem(nullptr);
    } catch (...) {
        // The item already owns the callable, so deleting the item frees both.
        delete signalSide;
        throw;
    }
    // Nothing from here on can throw, so neither list is left holding half a pair.
    receiverSide->pushFront(&receiver.m_head);
    signalSide->pushFront(&m_head);
    receiverSide->m_partner = signalSide;
    signalSide->m_partner = receiverSide;
    return signalSide;
}

void SignalBase::disconnect(connectionItem* connection)
{
    for (connectionItem* item = m_head; item; item = item->m_next) {
        if (item == connection) {
            item->destroy();
            return;
        }
    }
}

void SignalBase::disconnectInstance(void* object)
{
    connectionItem* item = m_head;
    while (item) {
        // The lock makes destroy only mark the item, so its m_next can still be read; unlock then
        // frees it.
        item->lock();
        if (!item->m_destroyed && item->m_callable && item->m_callable->isInstance(object))
            item->destroy();
        connectionItem* next = item->m_next;
        item->unlock();
        item = next;
    }
}

void SignalBase::disconnectAll()
{
    connectionItem::removeAll(&m_head);
}

} // namespace awRTB
