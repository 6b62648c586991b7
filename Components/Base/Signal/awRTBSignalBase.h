#pragma once

#include <cstdint>

// The untyped core of every signal: a list of connections, newest first. Typed signals
// (awRTBSignal.h) add connect and emission on top. Not synchronised: a signal and its
// receivers are used by one thread at a time, and emission is synchronous on that thread.
namespace awRTB {

class FunctionBase;
class SignalClient;

class SignalBase {
public:
    // One end of a connection. Each connection is a pair of items, one in the signal's list
    // (owning the callable) and one in the receiver's SignalClient list; the two point at
    // each other so that destroying either end removes both. An emission locks the item it is
    // calling through, so a removal during the call only marks the item and the last unlock
    // frees it; the emission can therefore still read the item's next field afterwards.
    class connectionItem {
    public:
        connectionItem(const connectionItem&) = delete;
        connectionItem& operator=(const connectionItem&) = delete;

        // Pins the item during a call; pair every lock with one unlock.
        void lock();
        // Releases a pin; the last unlock completes a removal made while locked.
        void unlock();
        // Removes the connection from both lists and deletes its callable (deferred while
        // locked). The item must not be used after this unless the caller holds a lock on it.
        void destroy();

        connectionItem* next() const { return m_next; }
        FunctionBase* callable() const { return m_callable; }
        bool isDestroyed() const { return m_destroyed; }

    private:
        friend class SignalBase;
        friend class SignalClient;

        explicit connectionItem(FunctionBase* callable);
        ~connectionItem();

        void pushFront(connectionItem** head);
        void unlinkFromOwner();
        static void removeAll(connectionItem** head);

        connectionItem* m_next = nullptr;
        // The field that points at this item (the previous item's m_next); null for the first
        // item, whose pointer is the owner's list head.
        connectionItem** m_link = nullptr;
        FunctionBase* m_callable = nullptr;  // owned; null in the receiver-side item
        connectionItem** m_owner = nullptr;  // the owner's list head; null once unlinked
        connectionItem* m_partner = nullptr; // the other end; null once that side is gone
        std::uint16_t m_lockCount = 0;
        bool m_destroyed = false;
    };

    SignalBase() = default;
    // A copy starts without connections: connections belong to the object they were made on.
    SignalBase(const SignalBase&) {}
    // Assignment keeps this signal's own connections.
    SignalBase& operator=(const SignalBase&) { return *this; }
    // Removes every connection, the receiver-side items included. Safe while this signal is
    // being emitted: the running emission stops after the current call.
    virtual ~SignalBase();

    // True when at least one connection is live (one removed during an emission no longer counts).
    bool isConnected() const;

    // Takes ownership of `callable` (which must match the typed signal's arity) and connects it,
    // with `receiver` holding the other end. The new connection is called first by emissions
    // that start after this call. Returns the connection, valid until it is removed.
    connectionItem* addCallback(FunctionBase* callable, SignalClient& receiver);

    // Removes `connection` when it belongs to this signal; otherwise does nothing. A connection
    // pointer of another signal or an already removed one is only compared, never dereferenced.
    void disconnect(connectionItem* connection);
    // Removes every connection whose callable is bound to `object`.
    void disconnectInstance(void* object);
    // Removes every connection of this signal.
    void disconnectAll();

protected:
    connectionItem* head() const { return m_head; }

private:
    connectionItem* m_head = nullptr;
};

// Handle to a connection: its signal-side item.
using Connection = SignalBase::connectionItem;

} // namespace awRTB
