#pragma once

#include <functional>

// A cancellation query handed to the task runner: a handle to whatever knows whether the work
// was cancelled. It does not own what it refers to; that must outlive the handle's use.
namespace awUtil {

class AsyncTaskProgress;

class Progress {
public:
    // Never cancelled.
    Progress() = default;
    // Cancelled when the record is (AsyncTaskProgress::cancelled); null means never.
    explicit Progress(const AsyncTaskProgress* record);
    // Cancelled when `query` answers true; an empty query means never.
    explicit Progress(std::function<bool()> query);

    bool cancelled() const;

private:
    const AsyncTaskProgress* m_record = nullptr;
    std::function<bool()> m_query;
};

} // namespace awUtil
