/*
 * Gives the callable base its destructor and its default answer of false.
 */
#include "awRTBFunctionBase.h"

namespace awRTB {

FunctionBase::~FunctionBase() = default;

bool FunctionBase::isGlobalFunction(void*) const
{
    return false;
}

} // namespace awRTB
