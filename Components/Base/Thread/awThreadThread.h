#pragma once

#include "awRTBSignal.h"
#include "awUtilError.h"

#include <memory>

namespace awThread {

// A POSIX thread whose body is a function with an argument or the callables connected to a
// signal. Made, optionally given callables, started once, then joined with wait() or left to run
// (destroying the object detaches a running thread). The object is used by the thread that made it.
//
// The first Thread made in the process blocks SIGCHLD in the thread that makes it, so every
// thread started from there on has it blocked too: the process layer collects its children by
// waiting for that signal itself.
class Thread {
public:
    // The body is the callables connected to getSignal() before start(), newest first.
    Thread();
    // The body calls body(argument).
    Thread(void (*body)(void*), void* argument);
    // Detaches a thread that is still running; it runs on and frees its own start record.
    virtual ~Thread();

    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    // The body signal; null for function threads and after start(), which hands it to the thread.
    awRTB::SignalVoid* getSignal();

    // Starts the body on a new thread. The body is handed over at the first start.
    //   0  started
    //   1  "pthread_create() failed: %S" with the system's text for the error
    //   3  "thread already started" (it has not been joined yet)
    [[nodiscard]] awUtil::Error start();

    // Waits for the thread to end.
    //   0  joined
    //   1  "pthread_join() failed: %S" (the thread counts as stopped all the same)
    //   2  "cannot wait for a stopped thread"
    [[nodiscard]] awUtil::Error wait();

    // Started and not yet joined.
    bool isRunning() const;

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};

}  // namespace awThread
