#include "awThreadThread.h"

#include "awStringIString.h"
#include "awThreadThreadImpl.h"
#include "awThreadSignalStack.h"

#include <csignal>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <pthread.h>

namespace awThread {

namespace {

// What the new thread needs; it owns the record and the signal and frees both when the body ends.
struct ThreadStartRecord {
    void (*function)(void*);
    void* argument;
    awRTB::SignalVoid* signal;
};

void* threadEntry(void* startRecord)
{
    // Owned here from the first instruction, so the record and the signal are freed however the
    // body ends: by returning, by throwing, or by pthread_exit() (which unwinds this frame).
    std::unique_ptr<ThreadStartRecord> const record(static_cast<ThreadStartRecord*>(startRecord));
    std::unique_ptr<awRTB::SignalVoid> const signal(record->signal);
    (void)SignalStack::sEnterThread();
    try {
        if (record->function != nullptr)
            record->function(record->argument);
        else if (signal != nullptr)
            signal->send();
    } catch (std::exception const&) {
        // An exception must not end the whole process from a thread it cannot reach; the body's
        // work is lost, as it would be had the thread been cancelled. Only std::exception is
        // caught: the unwinding of pthread_exit() and cancellation must pass (swallowing it
        // aborts the process), and anything else thrown is a bug that should stop the process.
    }
    return nullptr;
}

void blockChildSignalOnce()
{
    static std::once_flag once;
    std::call_once(once, []() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGCHLD);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
    });
}

// The system's text for an error number, as wide text for the "%S" of the messages.
awString::IString systemErrorText(int error)
{
    char buffer[256];
    buffer[0] = '\0';
    char const* text = strerror_r(error, buffer, sizeof(buffer));
    if (text == nullptr || *text == '\0')
        text = "unknown error";
    return awString::IString(text, awString::eMultibyte, nullptr);
}

}  // namespace

struct Thread::Record {
    void (*function)(void*) = nullptr;
    void* argument = nullptr;
    awRTB::SignalVoid* signal = nullptr;  // owned until start hands it over
    bool running = false;
    pthread_t handle{};

    ~Record() { delete signal; }
};

Thread::Thread() : m_record(std::make_unique<Record>())
{
    blockChildSignalOnce();
    m_record->signal = new awRTB::SignalVoid();
}

Thread::Thread(void (*body)(void*), void* argument) : m_record(std::make_unique<Record>())
{
    blockChildSignalOnce();
    m_record->function = body;
    m_record->argument = argument;
}

Thread::~Thread()
{
    if (m_record->running)
        pthread_detach(m_record->handle);
}

awRTB::SignalVoid* Thread::getSignal()
{
    return m_record->signal;
}

awUtil::Error Thread::start()
{
    Record& record = *m_record;
    if (record.running)
        return awUtil::Error(3, "thread already started");

    auto* startRecord = new ThreadStartRecord{record.function, record.argument, record.signal};
    record.signal = nullptr;
    int const result = ThreadImpl::createThread(&record.handle, nullptr, &threadEntry, startRecord);
    if (result != 0) {
        delete startRecord->signal;
        delete startRecord;
        awString::IString const text = systemErrorText(result);
        return awUtil::Error(1, "pthread_create() failed: %S", text.asWChar());
    }
    record.running = true;
    return awUtil::Error();
}

awUtil::Error Thread::wait()
{
    Record& record = *m_record;
    if (!record.running)
        return awUtil::Error(2, "cannot wait for a stopped thread");
    int const result = pthread_join(record.handle, nullptr);
    record.running = false;
    if (result != 0) {
        awString::IString const text = systemErrorText(result);
        return awUtil::Error(1, "pthread_join() failed: %S", text.asWChar());
    }
    return awUtil::Error();
}

bool Thread::isRunning() const
{
    return m_record->running;
}

}  // namespace awThread
