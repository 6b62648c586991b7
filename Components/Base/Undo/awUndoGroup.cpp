#include "awUndoGroup.h"

namespace awUndo {

Group::~Group() = default;

} // namespace awUndo
