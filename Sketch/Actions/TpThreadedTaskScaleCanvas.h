#pragma once
// The image-size command's layer work on the background worker. Never cancelled; the progress
// dialog shows for two layers or more of at least 4000 by 4000 pixel-layers.

#include "TpThreadedTaskWithProgress.h"

class TpThreadedTaskScaleCanvas : public TpThreadedTaskWithProgress {
public:
    TpThreadedTaskScaleCanvas(float sx, float sy, int slot) : m_sx(sx), m_sy(sy), m_slot(slot) {}

    void run(awUtil::AsyncTaskProgress* progress) override;
    awString::IString getTitle() const override;
    bool showUI(const awUtil::AsyncTaskProgress::TaskInfo& info) const override;
    bool enableCancelButton() const override { return false; }

    // Shared with the rotate job.
    static bool sShowUI(const awUtil::AsyncTaskProgress::TaskInfo& info);

private:
    float m_sx;
    float m_sy;
    int m_slot;
};
