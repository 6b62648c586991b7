#pragma once
// Fakes of the action library's seams: a manual time source, a counting message pump that can
// advance the time or act on a given pump, plain and persistent actions that log what they do,
// and a minimal event. Installed by a test and removed again when it ends (ScopedActionSeams).

#include "awAction.h"
#include "awActionEvent.h"
#include "awActionFactory.h"
#include "awActionTimeSource.h"
#include "awMessagePump.h"
#include "awPersistentAction.h"

#include <functional>
#include <string>
#include <vector>

namespace actiontest {

// Time stands still until advanced; every replay pause advances it by the paused time.
class ManualTimeSource final : public awActionTimeSource {
public:
    double now() const override { return m_now; }
    void sleepMilliseconds(int ms) override
    {
        ++m_pauses;
        m_now += ms * 0.001;
    }
    void advance(double seconds) { m_now += seconds; }
    int pauses() const { return m_pauses; }

private:
    double m_now = 100.0; // far from 0, so that a clock that forgets its start shows
    int m_pauses = 0;
};

// Counts the pumps; onPump (when set) runs with the pump's number, from 1.
class CountingMessagePump final : public awMessagePump {
public:
    void pumpMessages() override
    {
        ++m_count;
        if (onPump)
            onPump(m_count);
    }
    int count() const { return m_count; }
    std::function<void(int)> onPump;

private:
    int m_count = 0;
};

// Installs a manual time source and a counting pump for one test and puts the playback manager
// back in its idle state (no recording, speed 1, no gesture) before and after.
// Registers creators in the action factory for one test and puts back, when it ends, what each
// name had before (or nothing), so that a later test in the same process meets the real actions.
class ScopedActionRegistrations {
public:
    ScopedActionRegistrations() = default;
    ScopedActionRegistrations(const ScopedActionRegistrations&) = delete;
    ScopedActionRegistrations& operator=(const ScopedActionRegistrations&) = delete;
    ~ScopedActionRegistrations();
    void add(const char* name, awActionFactory::Creator creator);

private:
    struct Previous {
        std::string name;
        awActionFactory::Creator creator;
        bool registered;
    };
    std::vector<Previous> m_previous;
};

class ScopedActionSeams {
public:
    ScopedActionSeams();
    ~ScopedActionSeams();
    ManualTimeSource time;
    CountingMessagePump pump;
};

// Plays action back as the one recorded action (the manager owns it from then on), over a
// recording that lasts a second past its start; true when the playback had no errors.
bool playAlone(awAction* action);

// Where the fakes write what happened, with the manual time of each step.
struct ActionLog {
    struct Entry {
        std::string what;
        double at;
    };
    std::vector<Entry> entries;
    void add(const std::string& what);
    std::vector<std::string> names() const;
};

// An event carrying a label and a time stamp.
class FakeEvent final : public awActionEvent {
public:
    explicit FakeEvent(std::string label = {}) : m_label(std::move(label)) {}
    // "\tFake <label>\n" while the trace is on.
    void describe(awDebugTools::awDebugOutput& out) override;
    std::uint16_t name() override { return 999; }
    awString::CString stringName() const override { return "Fake"; }
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    void setTimeStamp(double seconds) override { m_time = seconds; }
    double timeStamp() override { return m_time; }
    bool isSkaterEvent() override { return false; }
    const std::string& label() const { return m_label; }

private:
    std::string m_label;
    double m_time = 0.0;
};

// An ordinary action; performing logs "perform <label>" and answers result.
class FakeAction final : public awAction {
public:
    FakeAction(ActionLog* log, std::string label, bool result = true) : m_log(log), m_label(std::move(label)), m_result(result) {}
    bool performAction() override;
    awString::CString stringName() const override { return "FakeAction"; }
    const std::string& label() const { return m_label; }

private:
    ActionLog* m_log;
    std::string m_label;
    bool m_result;
};

// A persistent action; executing an event logs "<label>:<event label>". An event labelled
// "down" opens the manager's gesture and "up" closes it, as a replayed stroke does.
class FakePersistentAction final : public awPersistentAction {
public:
    FakePersistentAction(ActionLog* log, std::string label, bool registerIt = false)
        : awPersistentAction(registerIt), m_log(log), m_label(std::move(label))
    {
    }
    void executeEvent(awActionEvent* event) override;
    awPersistentAction* newInstance() override { return new FakePersistentAction(m_log, m_label); }
    awString::CString stringName() const override { return "FakePersistent"; }
    std::vector<std::string> eventLabels() const;
    // Called after each executed event (stopping playback from inside a replay).
    std::function<void(const std::string&)> afterEvent;

private:
    ActionLog* m_log;
    std::string m_label;
};

} // namespace actiontest
