#include "awThreadAsyncTask.h"

#include "awReference.h"
#include "awThreadQueue.h"
#include "awThreadThread.h"
#include "awUtilIdleTasks.h"

#include <exception>
#include <memory>

namespace awThread {

// The one background worker: a queue of jobs and the thread that takes them in order. Made at
// the first submission and kept for the life of the process (the thread sits in pop() at exit).
class AsyncTaskWorkerImpl : public awRTB::SignalClient {
public:
    static AsyncTaskWorkerImpl& get()
    {
        static AsyncTaskWorkerImpl* worker = new AsyncTaskWorkerImpl();
        return *worker;
    }

    // Queues the job for the worker thread, starting the thread when it is not running. False
    // when the thread could not be started; the job is then not queued.
    bool enqueue(AsyncTask* task)
    {
        if (!m_running) {
            m_thread = std::make_unique<Thread>();
            m_thread->getSignal()->connect(this, &AsyncTaskWorkerImpl::workerLoop);
            m_startError = m_thread->start();
            m_running = m_startError.ok();
            if (!m_running) {
                m_thread.reset();
                return false;
            }
        }
        m_queue.push(task);
        return true;
    }

    awUtil::Error const& startError() const { return m_startError; }
    bool running() const { return m_running; }

private:
    // On the worker thread: a null entry ends the loop and the thread.
    void workerLoop()
    {
        while (AsyncTask* task = m_queue.pop())
            task->runAndMarkDone();
    }

    Queue<AsyncTask*> m_queue;
    std::unique_ptr<Thread> m_thread;
    bool m_running = false;
    awUtil::Error m_startError;
};

namespace {

// Polls one job from the main thread's idle turns and announces its completion there; its
// reference keeps the job alive until then.
class AsyncTaskPollImpl final : public awUtil::IdleTask {
public:
    explicit AsyncTaskPollImpl(AsyncTask* task) : m_task(task) {}

    void onIdle() override
    {
        if (!m_task->isDone())
            return;
        // Finished before the receivers run: one that throws must not make every later idle
        // turn announce the job again.
        setFinished();
        m_task->finishedSignal.send(m_task.get());
    }

private:
    aw::Reference<AsyncTask> m_task;
};

}  // namespace

AsyncTask::~AsyncTask() = default;

void AsyncTask::runAndMarkDone()
{
    // The worker serves every later job: it must survive a failing one, whose receivers learn
    // of the failure through runError().
    try {
        run();
    } catch (const std::exception& e) {
        m_runError = awUtil::Error(1, "%s", e.what());
    } catch (...) {
        m_runError = awUtil::Error(1, "%s", "the job ended with an exception of unknown type");
    }
    m_done.store(true, std::memory_order_release);
}

awUtil::Error AsyncTask::runError() const
{
    return m_runError;
}

void AsyncTask::submit()
{
    AsyncTaskWorkerImpl& worker = AsyncTaskWorkerImpl::get();
    aw::Reference<awUtil::IdleTask> poll(new AsyncTaskPollImpl(this));
    awUtil::getIdleTasks().add(poll);
    if (!worker.enqueue(this))
        runAndMarkDone();
}

awUtil::Error AsyncTask::sWorkerStartError()
{
    return AsyncTaskWorkerImpl::get().startError();
}

bool AsyncTask::sWorkerRunning()
{
    return AsyncTaskWorkerImpl::get().running();
}

}  // namespace awThread
