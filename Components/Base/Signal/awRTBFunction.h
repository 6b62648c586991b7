#pragma once

#include "awRTBFunctionBase.h"

#include <type_traits>
#include <utility>

// Callables by arity. A signal with arguments Args... calls `FunctionCall<Args...>::call`;
// FunctionVoid, FunctionArg<T> and Function2Args<T1, T2> are the named bases for zero, one
// and two arguments, and the *Member templates bind one receiver object and one of its
// member functions. The receiver is not owned: the connection that owns the callable is
// removed when the receiver's SignalClient goes, before the object could dangle.
namespace awRTB {

template <class... Args>
class FunctionCall : public FunctionBase {
public:
    // Called once per emission with the emission's arguments.
    virtual void call(Args... args) = 0;
};

class FunctionVoid : public FunctionCall<> {};

template <class T>
class FunctionArg : public FunctionCall<T> {};

template <class T1, class T2>
class Function2Args : public FunctionCall<T1, T2> {};

namespace detail {

// Member-function binding shared by the named member callables below.
template <class Base, class R, class... Args>
class MemberFunctionImpl : public Base {
public:
    using Method = void (R::*)(Args...);

    MemberFunctionImpl(R* object, Method method) : m_object(object), m_method(method) {}

    bool isInstance(void* object) const override
    {
        return object == static_cast<const void*>(m_object);
    }
    void call(Args... args) override { (m_object->*m_method)(std::forward<Args>(args)...); }

private:
    R* m_object;
    Method m_method;
};

// A free callable (function pointer, lambda, functor) kept by value; `instance` is what
// isInstance compares with, usually the SignalClient whose lifetime bounds the connection.
template <class Base, class F, class... Args>
class CallableFunctionImpl : public Base {
public:
    template <class G>
    CallableFunctionImpl(const void* instance, G&& f) : m_instance(instance), m_f(std::forward<G>(f))
    {
    }

    bool isInstance(void* object) const override { return object == m_instance; }
    void call(Args... args) override { m_f(std::forward<Args>(args)...); }

private:
    const void* m_instance;
    F m_f;
};

} // namespace detail

template <class R>
class FunctionVoidMember : public detail::MemberFunctionImpl<FunctionVoid, R> {
public:
    using detail::MemberFunctionImpl<FunctionVoid, R>::MemberFunctionImpl;
};

template <class T, class R>
class FunctionArgMember : public detail::MemberFunctionImpl<FunctionArg<T>, R, T> {
public:
    using detail::MemberFunctionImpl<FunctionArg<T>, R, T>::MemberFunctionImpl;
};

template <class T1, class T2, class R>
class Function2ArgsMember : public detail::MemberFunctionImpl<Function2Args<T1, T2>, R, T1, T2> {
public:
    using detail::MemberFunctionImpl<Function2Args<T1, T2>, R, T1, T2>::MemberFunctionImpl;
};

namespace detail {

// Picks the named callable classes for a signal's argument list; longer argument lists
// fall back to FunctionCall<Args...> directly.
template <class... Args>
struct FunctionTypes {
    using Base = FunctionCall<Args...>;
    template <class R>
    using Member = MemberFunctionImpl<Base, R, Args...>;
};
template <>
struct FunctionTypes<> {
    using Base = FunctionVoid;
    template <class R>
    using Member = FunctionVoidMember<R>;
};
template <class T>
struct FunctionTypes<T> {
    using Base = FunctionArg<T>;
    template <class R>
    using Member = FunctionArgMember<T, R>;
};
template <class T1, class T2>
struct FunctionTypes<T1, T2> {
    using Base = Function2Args<T1, T2>;
    template <class R>
    using Member = Function2ArgsMember<T1, T2, R>;
};

} // namespace detail

} // namespace awRTB
