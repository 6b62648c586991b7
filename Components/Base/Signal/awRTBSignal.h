#pragma once

#include "awRTBFunction.h"
#include "awRTBSignalBase.h"
#include "awRTBSignalClient.h"

#include <cassert>
#include <concepts>
#include <type_traits>
#include <utility>

// Typed signals. Declare one as a member of the emitting class:
//     awRTB::SignalVoid             changed;
//     awRTB::SignalArg<bool>        queueChanged;
//     awRTB::Signal2Args<int, int>  resized;
// connect a receiver (a class deriving from awRTB::SignalClient) in the receiver:
//     owner.queueChanged.connect(this, &Receiver::onQueueChanged);
// and emit with `queueChanged(true)` (or `queueChanged.send(true)`). Connections are called
// newest first, synchronously, on the emitting thread.
namespace awRTB {

template <class... Args>
class Signal : public SignalBase {
public:
    // The callable type this signal calls.
    using Function = typename detail::FunctionTypes<Args...>::Base;

    // Connects `method` of `receiver`; the receiver's own SignalClient base holds the other end,
    // so destroying the receiver disconnects it. The method may be declared in a base of R.
    template <class R, class C>
        requires std::derived_from<R, C> && std::derived_from<R, SignalClient>
    Connection* connect(R* receiver, void (C::*method)(Args...))
    {
        return connect(receiver, method, static_cast<SignalClient&>(*receiver));
    }

    // The same for a receiver that embeds its SignalClient (`client`, normally a member of
    // *receiver) instead of deriving from it.
    template <class R, class C>
        requires std::derived_from<R, C>
    Connection* connect(R* receiver, void (C::*method)(Args...), SignalClient& client)
    {
        using Member = typename detail::FunctionTypes<Args...>::template Member<R>;
        assert(receiver);
        return SignalBase::addCallback(
            new Member(receiver, static_cast<void (R::*)(Args...)>(method)), client);
    }

    // Connects a free callable (lambda, function pointer, functor), kept by value. `client`
    // bounds its lifetime: destroying the client disconnects it, and disconnectInstance(&client)
    // removes it. The callable must not outlive what it captures beyond that.
    template <class F>
        requires std::invocable<std::decay_t<F>&, Args...>
    Connection* connect(SignalClient& client, F&& f)
    {
        using Callable = detail::CallableFunctionImpl<Function, std::decay_t<F>, Args...>;
        return SignalBase::addCallback(new Callable(&client, std::forward<F>(f)), client);
    }

    // Takes ownership of `callable`, as SignalBase::addCallback, with the arity checked.
    Connection* addCallback(Function* callable, SignalClient& receiver)
    {
        return SignalBase::addCallback(callable, receiver);
    }

    // Calls every live connection with `args`, newest first. A connection made during the
    // emission is not called by it; one removed during it is not called afterwards. The
    // signal itself may be destroyed by a callable: the emission then ends after that call.
    void send(Args... args)
    {
        for (Connection* item = head(); item;) {
            ItemLock pin(item);
            if (!item->isDestroyed()) {
                assert(dynamic_cast<Function*>(item->callable()));
                static_cast<Function*>(item->callable())->call(args...);
            }
            item = item->next();
        }
    }
    void operator()(Args... args) { send(args...); }

private:
    // Keeps the item pinned even when a callable throws, so the item is still freed.
    class ItemLock {
    public:
        explicit ItemLock(Connection* item) : m_item(item) { m_item->lock(); }
        ItemLock(const ItemLock&) = delete;
        ItemLock& operator=(const ItemLock&) = delete;
        ~ItemLock() { m_item->unlock(); }

    private:
        Connection* m_item;
    };
};

// A signal without arguments.
class SignalVoid : public Signal<> {};

// A signal with one argument.
template <class T>
class SignalArg : public Signal<T> {};

// A signal with two arguments.
template <class T1, class T2>
class Signal2Args : public Signal<T1, T2> {};

} // namespace awRTB
