/*
 * Defines the virtual destructor out of line for derived operations to link against.
 */
#include "TpXFormSelection.h"

TpXFormSelection::~TpXFormSelection() = default;
