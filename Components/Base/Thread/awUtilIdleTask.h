#pragma once

#include "awReferenceCount.h"

namespace awUtil {

// One small job that the main thread runs a slice at a time while it pumps the idle-task
// registry (awUtil::getIdleTasks()). Held through aw::Reference; the registry keeps a registered
// task alive. Main thread only.
class IdleTask : public aw::ReferenceCount {
public:
    IdleTask() = default;
    ~IdleTask() override;

    // One slice of the work.
    virtual void onIdle() = 0;

    // The registry drops the task after the slice in which this was called.
    void setFinished() { m_finished = true; }
    bool isFinished() const { return m_finished; }

private:
    bool m_finished = false;
};

}  // namespace awUtil
