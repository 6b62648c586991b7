/*
 * Holds the id counters' storage; the double overload narrows x and dispatches to the derived
 * kind's float version.
 */
#include "GenericFunction.h"

std::int32_t GenericFunctionID::last_id_ = 0;
std::int32_t GenericFunctionID::last_invalid_id_ = 0;

GenericFunction::~GenericFunction() { m_kindId = GenericFunctionID::sNextInvalidId(); }

float GenericFunction::operator()(double x) const { return (*this)(static_cast<float>(x)); }
