#pragma once

// The callable a signal connection owns. Concrete callables are made per arity (see
// awRTBFunction.h); a signal only deletes them and asks which object they are bound to.
namespace awRTB {

class FunctionBase {
public:
    FunctionBase() = default;
    FunctionBase(const FunctionBase&) = delete;
    FunctionBase& operator=(const FunctionBase&) = delete;
    virtual ~FunctionBase();

    // Kept for callers that ask; no callable of the system is a plain global function.
    virtual bool isGlobalFunction(void* function) const;
    // True when this callable is bound to `object` (disconnectInstance matches on it).
    virtual bool isInstance(void* object) const = 0;
};

} // namespace awRTB
