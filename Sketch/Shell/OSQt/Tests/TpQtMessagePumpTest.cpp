#include "TpQtMessagePump.h"

#include "ActionTestSupport.h"
#include "awAction.h"
#include "awActionList.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the events it receives, by type.
class EventSink final : public QObject {
public:
    bool event(QEvent* e) override
    {
        received.push_back(e->type());
        return true;
    }
    std::vector<QEvent::Type> received;
};

constexpr QEvent::Type kOwnEvent = static_cast<QEvent::Type>(QEvent::User + 7);

void postInputAndOwnEvent(EventSink* sink)
{
    QCoreApplication::postEvent(sink, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
    QCoreApplication::postEvent(sink, new QEvent(QEvent::Wheel));
    QCoreApplication::postEvent(sink, new QEvent(kOwnEvent));
}

// A recorded step that posts the user's input and an event of the application's own.
class PostingAction final : public awAction {
public:
    explicit PostingAction(EventSink* sink) : m_sink(sink) { setStartTime(0.0f); }
    bool performAction() override
    {
        postInputAndOwnEvent(m_sink);
        return true;
    }
    awString::CString stringName() const override { return "PostingTest"; }

private:
    EventSink* m_sink;
};

} // namespace

TEST(TpQtMessagePump, DropsTheUsersInputOnlyWhilePlaying)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    actiontest::ScopedActionSeams seams;
    TpQtMessagePump pump;
    awMessagePump::sInstall(&pump);
    EventSink sink;

    awActionList list;
    list.addAction(new PostingAction(&sink));
    awPlaybackManager* playback = awPlaybackManager::instance();
    playback->setActions(list);
    awPlaybackStats stats;
    EXPECT_TRUE(playback->playback(stats));
    // The playback's own pumping delivered what was not input.
    EXPECT_EQ(sink.received, std::vector<QEvent::Type>{kOwnEvent});

    sink.received.clear();
    postInputAndOwnEvent(&sink);
    pump.pumpMessages();
    EXPECT_EQ(sink.received, (std::vector<QEvent::Type>{QEvent::KeyPress, QEvent::Wheel, kOwnEvent}));

    for (QEvent::Type type : {QEvent::MouseMove, QEvent::TabletPress, QEvent::TouchBegin, QEvent::KeyRelease})
        EXPECT_TRUE(TpQtMessagePump::isUserInput(type)) << type;
    for (QEvent::Type type : {QEvent::Timer, QEvent::Paint, QEvent::Close})
        EXPECT_FALSE(TpQtMessagePump::isUserInput(type)) << type;
    awMessagePump::sInstall(nullptr);
    playback->startRecording();
    playback->stopRecording();
}
