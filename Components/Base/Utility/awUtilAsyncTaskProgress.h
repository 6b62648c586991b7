#pragma once

#include <atomic>
#include <cstdint>

// The record a background job shares with its progress display. The job writes the task size,
// the progress fraction and the status from the worker thread; the display reads them on the
// main thread and writes the cancel request. Each field is atomic on its own (relaxed): no
// field's meaning depends on another's, so no ordering between them is promised.
namespace awUtil {

class AsyncTaskProgress {
public:
    // The size of the work as the job gives it when it starts: the image's width and height in
    // pixels and its number of layers.
    struct TaskInfo {
        TaskInfo() = default;
        TaskInfo(std::int32_t width_, std::int32_t height_, std::int32_t layers_)
            : width(width_), height(height_), layers(layers_)
        {
        }
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t layers = 0;
    };

    enum Status : std::int32_t {
        eSucceeded = 0,
        eFailed = 1,
        eCancelled = 2,
        eNotFinished = 3,
    };

    // Task size 0, progress 0, not started, cancel button offered, status eNotFinished.
    AsyncTaskProgress() = default;
    AsyncTaskProgress(const AsyncTaskProgress&) = delete;
    AsyncTaskProgress& operator=(const AsyncTaskProgress&) = delete;

    // Stores the task size and marks the job started.
    void start(const TaskInfo& info);
    TaskInfo getTaskInfo() const;
    bool started() const { return m_started.load(std::memory_order_relaxed); }

    // Progress fraction, 0 to 1.
    void set(float progress) { m_progress.store(progress, std::memory_order_relaxed); }
    float get() const { return m_progress.load(std::memory_order_relaxed); }

    void setStatus(Status status) { m_status.store(status, std::memory_order_relaxed); }
    Status getStatus() const { return m_status.load(std::memory_order_relaxed); }

    // The user's cancel request: status eCancelled, and the display stops offering the button.
    void cancel();
    bool cancelled() const { return getStatus() == eCancelled; }

    void setEnableCancelButton(bool enable) { m_cancelButtonEnabled.store(enable, std::memory_order_relaxed); }
    bool enableCancelButton() const { return m_cancelButtonEnabled.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int32_t> m_width{0};
    std::atomic<std::int32_t> m_height{0};
    std::atomic<std::int32_t> m_layers{0};
    std::atomic<float> m_progress{0.0f};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_cancelButtonEnabled{true};
    std::atomic<Status> m_status{eNotFinished};
};

} // namespace awUtil
