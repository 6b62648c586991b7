#pragma once
// The rotate command's layer work on the background worker. Never cancelled; the progress dialog
// shows as for scaling.

#include "TpThreadedTaskWithProgress.h"

class TpThreadedTaskRotateCanvas : public TpThreadedTaskWithProgress {
public:
    explicit TpThreadedTaskRotateCanvas(bool rotateRight) : m_rotateRight(rotateRight) {}

    void run(awUtil::AsyncTaskProgress* progress) override;
    awString::IString getTitle() const override;
    bool showUI(const awUtil::AsyncTaskProgress::TaskInfo& info) const override;
    bool enableCancelButton() const override { return false; }

    bool succeeded() const { return m_succeeded; }

private:
    bool m_rotateRight;
    bool m_succeeded = false;
};
