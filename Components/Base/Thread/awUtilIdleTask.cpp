#include "awUtilIdleTask.h"

namespace awUtil {

IdleTask::~IdleTask() = default;

}  // namespace awUtil
