#pragma once
// The error-report client: counts sessions, clean closes and crashes in the user data folder's
// counter file and hands a crash report to the report sender. One per process (getHVQClient);
// the application calls initialize during start-up and finalize at its clean close, both on the
// main thread. The base class does nothing; getHVQClient answers the Linux client.

namespace awHVQ {

class IHVQInfo;

class HVQClient {
public:
    using Cleanup = void (*)();

    virtual ~HVQClient() = default;
    // Keeps info (not owned; must live until the process ends) and cleanup, which the crash path
    // calls after a report was handed over and which is expected to end the process; may be null.
    virtual void initialize(IHVQInfo* info, Cleanup const& cleanup);
    // The clean close: counted and written.
    virtual void finalize();
    // Hands a report to the sender and waits for it; only from the crash handler.
    virtual void sendReport();

    // The process's client, made on first use (on the main thread, before any other thread may
    // fault) and never destroyed.
    static HVQClient* getHVQClient();
};

} // namespace awHVQ
