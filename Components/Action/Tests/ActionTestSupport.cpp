/*
 * Runs actions against the shared playback manager with a clock and a message pump that the test
 * controls. Building the seams installs both fakes and publishes the clock to the log through a
 * file-level pointer, so a logged step carries the manual time. The fake actions and events then
 * write to that log as playback reaches them. Factory registrations have a scope of their own,
 * which remembers what it replaced and puts it back in reverse order.
 */
#include "ActionTestSupport.h"

#include "awDebugOutput.h"
#include "awDictionary.h"
#include "awNumberValue.h"
#include "awActionList.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "awStringValue.h"

namespace actiontest {

namespace {
ManualTimeSource* s_logTime = nullptr;

// The manager outlives a single test, so what one test leaves in it would reach the next. Runs
// both when the seams are built and when they go.
void resetManager()
{
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->stopPlayback();
    manager->setGestureOpen(false);
    manager->setPlaybackSpeed(1.0f);
    manager->startLoadFromFile(); // drops the recording
    manager->stopLoadFromFile();
    manager->setRecordedDuration(0.0f);
}
} // namespace

// The duration follows from the start: an action at 2.5 s gets a recording of 3.5 s, so its start
// lies inside the recording.
bool playAlone(awAction* action)
{
    awActionList list;
    list.addAction(action);
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startLoadFromFile();
    manager->setActions(list);
    manager->setRecordedDuration(action->startTime() + 1.0f);
    manager->stopLoadFromFile();
    awPlaybackStats stats;
    return manager->playback(stats);
}

ScopedActionSeams::ScopedActionSeams()
{
    awActionTimeSource::sInstall(&time);
    awMessagePump::sInstall(&pump);
    s_logTime = &time;
    resetManager();
}

// The reset comes while both fakes are still installed. The members time and pump die after this
// body, so the pointers to them must be cleared here.
ScopedActionSeams::~ScopedActionSeams()
{
    resetManager();
    s_logTime = nullptr;
    awMessagePump::sInstall(nullptr);
    awActionTimeSource::sInstall(nullptr);
}

void ActionLog::add(const std::string& what)
{
    entries.push_back({what, s_logTime ? s_logTime->now() : 0.0});
}

std::vector<std::string> ActionLog::names() const
{
    std::vector<std::string> out;
    for (const Entry& e : entries)
        out.push_back(e.what);
    return out;
}

void FakeEvent::describe(awDebugTools::awDebugOutput& out)
{
    if (out.isEnabled())
        out.printf("\tFake %s\n", m_label.c_str());
}

awDictionary* FakeEvent::properties()
{
    awDictionary* d = new awDictionary;
    d->retain();
    d->setValueForKey(L"label", new awStringValue(awString::IString(m_label.c_str(), awString::eUTF8)));
    d->setValueForKey(L"timeStamp", new awNumberValue(m_time));
    return d;
}

void FakeEvent::setProperties(awDictionary* properties)
{
    m_label = properties->stringValueForKey(L"label").asUTF8();
    // Without a time stamp in the dictionary the present time stays.
    if (awNumberValue* t = properties->numberValueForKey(L"timeStamp"))
        m_time = t->doubleValue();
}

bool FakeAction::performAction()
{
    if (m_log)
        m_log->add("perform " + m_label);
    return m_result;
}

void FakePersistentAction::executeEvent(awActionEvent* event)
{
    const std::string& label = static_cast<FakeEvent*>(event)->label();
    awPlaybackManager* manager = awPlaybackManager::instance();
    // Outside playback a "down" leaves the manager alone. The second condition lets an "up" still
    // close a gesture after playback has stopped.
    if (manager->isPlaying() || manager->isGestureOpen()) {
        if (label == "down")
            manager->setGestureOpen(true);
        else if (label == "up")
            manager->setGestureOpen(false);
    }
    if (m_log)
        m_log->add(m_label + ":" + label);
    if (afterEvent)
        afterEvent(label);
}

std::vector<std::string> FakePersistentAction::eventLabels() const
{
    std::vector<std::string> out;
    for (awActionEvent* e : events())
        out.push_back(static_cast<FakeEvent*>(e)->label());
    return out;
}

} // namespace actiontest

namespace actiontest {

void ScopedActionRegistrations::add(const char* name, awActionFactory::Creator creator)
{
    awActionFactory* factory = awActionFactory::instance();
    // Read before registerAction replaces the creator.
    m_previous.push_back({name, factory->creatorOf(name), factory->isRegistered(name)});
    factory->registerAction(name, creator);
}

ScopedActionRegistrations::~ScopedActionRegistrations()
{
    awActionFactory* factory = awActionFactory::instance();
    // Newest first, so a name added twice ends with what it had before the first.
    for (auto it = m_previous.rbegin(); it != m_previous.rend(); ++it) {
        if (it->registered)
            factory->registerAction(it->name.c_str(), it->creator);
        else
            factory->unregisterAction(it->name.c_str());
    }
}

} // namespace actiontest
