#include "TpQtMessagePump.h"

#include "ActionTestSupport.h"
#include "awAction.h"
#include "awActionList.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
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

// A recorded step that runs what it is given (once the playback runs).
class StepAction final : public awAction {
public:
    explicit StepAction(std::function<void()> step) : m_step(std::move(step)) { setStartTime(0.0f); }
    bool performAction() override
    {
        m_step();
        return true;
    }
    awString::CString stringName() const override { return "StepTest"; }

private:
    std::function<void()> m_step;
};

// The person's input each watched object got, by name; looked at after the application's filters.
class InputLog final : public QObject {
public:
    void watch(QObject* target, const std::string& name)
    {
        m_names[target] = name;
        target->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (TpQtMessagePump::isUserInput(event->type()))
            received[m_names[watched]].push_back(event->type());
        return false;
    }
    std::map<std::string, std::vector<QEvent::Type>> received;

private:
    std::map<QObject*, std::string> m_names;
};

// A press at global (screen coordinates), as delivered to target: a widget's own coordinates,
// or its window's.
QMouseEvent* press(QObject* target, QPoint global)
{
    QPointF local = global;
    if (auto* widget = qobject_cast<QWidget*>(target))
        local = widget->mapFromGlobal(global);
    else if (auto* window = qobject_cast<QWindow*>(target))
        local = window->mapFromGlobal(global);
    return new QMouseEvent(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
}

} // namespace

// While a recording plays, the person's input still reaches the windows that wait for them (a
// modal dialog, a message box, a pop-up), and their mouse the menu bar, so that its menus open;
// the rest of their input to the drawing window and its canvas is kept off.
TEST(TpQtMessagePump, DuringAPlaybackInputReachesTheWindowsThatWait)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    actiontest::ScopedActionSeams seams;
    TpQtMessagePump pump;
    awMessagePump::sInstall(&pump);

    QWidget drawing;
    drawing.resize(300, 200);
    auto* bar = new QMenuBar(&drawing);
    bar->setGeometry(0, 0, 300, 24);
    auto* canvas = new QWidget(&drawing);
    canvas->setGeometry(0, 40, 300, 160);
    drawing.show();
    // A window of its own with a menu bar, for the press its window gets over the bar (a press
    // going through reaches the bar next, which the first window's bar must not count).
    QWidget second;
    second.resize(300, 200);
    auto* secondBar = new QMenuBar(&second);
    secondBar->setGeometry(0, 0, 300, 24);
    second.show();
    QDialog dialog(&drawing);
    dialog.setModal(true);
    auto* field = new QLineEdit(&dialog);
    dialog.show();
    QMessageBox box(QMessageBox::Question, "Quit", "Save?", QMessageBox::Save | QMessageBox::Cancel, &drawing);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QMenu popup(&drawing);
    popup.addAction("Item");

    const QPoint overCanvas = canvas->mapToGlobal(QPoint(2, 2));
    const QPoint overBar = secondBar->mapToGlobal(QPoint(150, 12));
    const struct {
        const char* name;
        QObject* target;
        QPoint at; // where the press is, on the screen
        bool mouseReaches;
        bool keyReaches;
    } rows[] = {
        {"canvas", canvas, overCanvas, false, false},
        {"drawing window", drawing.windowHandle(), overCanvas, false, false},
        {"menu bar", bar, bar->mapToGlobal(QPoint(150, 12)), true, false},
        {"window over its menu bar", second.windowHandle(), overBar, true, false},
        {"dialog field", field, field->mapToGlobal(QPoint(2, 2)), true, true},
        {"dialog window", dialog.windowHandle(), dialog.mapToGlobal(QPoint(2, 2)), true, true},
        {"message box button", box.button(QMessageBox::Save), box.button(QMessageBox::Save)->mapToGlobal(QPoint(2, 2)),
         true, true},
        {"pop-up", &popup, popup.mapToGlobal(QPoint(2, 2)), true, true},
    };
    InputLog log;
    for (const auto& row : rows)
        log.watch(row.target, row.name);
    awActionList list;
    list.addAction(new StepAction([&] {
        for (const auto& row : rows) {
            QCoreApplication::postEvent(row.target, press(row.target, row.at));
            // Delivered before the next press is made: presses made together share the pointer's
            // state, the last one's place among it.
            pump.pumpMessages();
            QCoreApplication::postEvent(row.target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        }
    }));
    awPlaybackManager* playback = awPlaybackManager::instance();
    playback->setActions(list);
    awPlaybackStats stats;
    EXPECT_TRUE(playback->playback(stats));

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<QEvent::Type> expected;
        if (row.mouseReaches)
            expected.push_back(QEvent::MouseButtonPress);
        // A widget's key comes with its shortcut override first.
        if (row.keyReaches && qobject_cast<QWidget*>(row.target))
            expected.push_back(QEvent::ShortcutOverride);
        if (row.keyReaches)
            expected.push_back(QEvent::KeyPress);
        EXPECT_EQ(log.received[row.name], expected);
    }
    awMessagePump::sInstall(nullptr);
    playback->startRecording();
    playback->stopRecording();
}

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
    list.addAction(new StepAction([&sink] { postInputAndOwnEvent(&sink); }));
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
