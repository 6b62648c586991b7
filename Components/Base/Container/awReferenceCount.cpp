#include "awReferenceCount.h"

namespace aw {

// Out of line so that the virtual table has one home.
ReferenceCount::~ReferenceCount() = default;

} // namespace aw
