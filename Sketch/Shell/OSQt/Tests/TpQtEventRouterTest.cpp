// Tablet events and keys before Qt delivers them: keys become the canvas's key events and reach
// the current canvas controller unless a text field has the focus; tablet events reach the
// installed tablet handler. What either takes goes no further.

#include "TpQtEventRouter.h"

#include "TpMemoryZazevaDeroController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The canvas controller of the moment, keeping the keys it is offered.
class KeyTakingController final : public TpMemoryZazevaDeroController {
public:
    bool handleKeyEvent(const TpKeyEvent& key) override
    {
        offered.push_back(key);
        return takes;
    }
    std::vector<TpKeyEvent> offered;
    bool takes = true;
};

// Each test that needs the application makes its own, as the other tests of this program do.
struct TestApplication {
    int argc = 1;
    char name[20] = "TpQtEventRouterTest";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

QTabletEvent tabletPress()
{
    return QTabletEvent(QEvent::TabletPress, QPointingDevice::primaryPointingDevice(), QPointF(10, 10), QPointF(10, 10),
                        0.5, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
}

} // namespace

TEST(TpQtEventRouter, KeysBecomeTheCanvassKeyEvents)
{
    // Key events name their keyboard, which the application owns.
    TestApplication application;
    struct Case {
        const char* what;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        TpKeyEvent::Type expectedType;
        std::uint32_t expectedKey;
        std::uint32_t expectedModifiers;
    };
    const Case cases[] = {
        {"shifted letter", QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A", false, TpKeyEvent::eKeyDown, 'a',
         TpKeyEvent::eShift},
        {"Ctrl is the shortcut key", QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "", false,
         TpKeyEvent::eKeyDown, 'z', TpKeyEvent::eCommand | TpKeyEvent::eShift},
        {"Alt is Option", QEvent::KeyPress, Qt::Key_BracketLeft, Qt::AltModifier, "[", false, TpKeyEvent::eKeyDown,
         '[', TpKeyEvent::eOption},
        {"Meta is Control", QEvent::KeyPress, Qt::Key_J, Qt::MetaModifier, "j", false, TpKeyEvent::eKeyDown, 'j',
         TpKeyEvent::eControl},
        {"digit held down", QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, "9", true, TpKeyEvent::eKeyDown, '9', 0},
        {"space released", QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", false, TpKeyEvent::eKeyUp,
         TpKeyEvent::eKeySpace, 0},
        {"tab", QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t", false, TpKeyEvent::eKeyDown, TpKeyEvent::eKeyTab, 0},
        {"keypad enter", QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, "\r", false, TpKeyEvent::eKeyDown,
         TpKeyEvent::eKeyReturn, 0},
        {"forward delete", QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, "", false, TpKeyEvent::eKeyDown,
         TpKeyEvent::eKeyForwardDelete, 0},
        {"page down", QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, "", false, TpKeyEvent::eKeyDown,
         TpKeyEvent::eKeyPageDown, 0},
        {"function key", QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, "", false, TpKeyEvent::eKeyDown,
         TpKeyEvent::eKeyOther, 0},
        // A modifier key's own event carries the modifiers from before it (as the window system
        // reports them); the canvas gets those after it.
        {"Alt pressed alone", QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, "", false, TpKeyEvent::eModifiersChanged,
         TpKeyEvent::eKeyNone, TpKeyEvent::eOption},
        {"Shift let go", QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, "", false, TpKeyEvent::eModifiersChanged,
         TpKeyEvent::eKeyNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QKeyEvent event(c.type, c.key, c.modifiers, c.text, c.autoRepeat);
        TpKeyEvent key;
        ASSERT_TRUE(TpQtEventRouter::sToKeyEvent(event, key));
        EXPECT_EQ(key.type, c.expectedType);
        EXPECT_EQ(key.key, c.expectedKey);
        EXPECT_EQ(key.modifiers, c.expectedModifiers);
        EXPECT_EQ(key.repeat, c.autoRepeat);
    }
}

TEST(TpQtEventRouter, KeysGoToTheCanvasUnlessATextFieldHasTheFocus)
{
    TestApplication application;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, "e");
    // No canvas: nothing takes the key.
    EXPECT_FALSE(TpQtEventRouter::sRoute(press));
    {
        KeyTakingController canvas;
        EXPECT_TRUE(TpQtEventRouter::sRoute(press));
        ASSERT_EQ(canvas.offered.size(), 1u);
        EXPECT_EQ(canvas.offered[0].key, std::uint32_t('e'));
        // A key the canvas has no use for goes on to the window.
        canvas.takes = false;
        EXPECT_FALSE(TpQtEventRouter::sRoute(press));

        // Typing into a text field is never a hotkey.
        canvas.takes = true;
        QLineEdit field;
        field.show();
        field.activateWindow();
        field.setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), &field);
        canvas.offered.clear();
        EXPECT_FALSE(TpQtEventRouter::sRoute(press));
        EXPECT_TRUE(canvas.offered.empty());
    }
    // An open menu takes the key presses: Esc closes it rather than reaching the canvas. The
    // releases still reach the canvas (a held hotkey ends).
    {
        KeyTakingController canvas;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_E, Qt::NoModifier, "e");
        QMenu menu;
        menu.addAction(QStringLiteral("Item"));
        menu.popup(QPoint(10, 10));
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activePopupWidget(), &menu);
        EXPECT_FALSE(TpQtEventRouter::sRoute(escape));
        EXPECT_FALSE(TpQtEventRouter::sRoute(press));
        EXPECT_TRUE(canvas.offered.empty());
        EXPECT_TRUE(TpQtEventRouter::sRoute(release));
        ASSERT_EQ(canvas.offered.size(), 1u);
        EXPECT_EQ(canvas.offered[0].type, TpKeyEvent::eKeyUp);
        menu.close();
        QApplication::processEvents();
        EXPECT_TRUE(TpQtEventRouter::sRoute(press)) << "the canvas has the keys again";
    }
    // Events other than keys and tablet events are never taken.
    QEvent other(QEvent::Wheel);
    EXPECT_FALSE(TpQtEventRouter::sRoute(other));
}

TEST(TpQtEventRouter, TabletEventsGoToTheTabletHandlerFirst)
{
    TestApplication application;
    QTabletEvent press = tabletPress();
    EXPECT_FALSE(TpQtEventRouter::sRoute(press)) << "no handler: delivered as usual";
    std::vector<qreal> pressures;
    bool take = true;
    TpQtEventRouter::sSetTabletHandler([&](QTabletEvent& event) {
        pressures.push_back(event.pressure());
        return take;
    });
    EXPECT_TRUE(TpQtEventRouter::sRoute(press));
    take = false;
    EXPECT_FALSE(TpQtEventRouter::sRoute(press));
    EXPECT_EQ(pressures, (std::vector<qreal>{0.5, 0.5}));
    TpQtEventRouter::sSetTabletHandler(nullptr);
    EXPECT_FALSE(TpQtEventRouter::sRoute(press));
}

// X11's auto-repeat of a held hotkey arrives as a release and a press with one time. Unmarked
// (the application read the release before the press came), the pair still reaches the canvas
// as a repeat only; a release left alone, or followed by another key, a pen press or a later
// press of the same key, reaches it as a release, and before what followed.
TEST(TpQtEventRouter, AnUnmarkedRepeatOfAHotkeyReachesTheCanvasAsARepeat)
{
    TestApplication application;
    KeyTakingController canvas;
    const auto route = [](QEvent::Type type, int code, const char* text, quint64 time) {
        QKeyEvent event(type, code, Qt::NoModifier, text);
        event.setTimestamp(time);
        return TpQtEventRouter::sRoute(event);
    };
    const auto seen = [&canvas] {
        std::string s;
        for (const TpKeyEvent& k : canvas.offered)
            s += (k.type == TpKeyEvent::eKeyDown ? (k.repeat ? "repeat " : "down ") : "up ") +
                 std::string(1, static_cast<char>(k.key)) + ";";
        canvas.offered.clear();
        return s;
    };

    EXPECT_TRUE(route(QEvent::KeyPress, Qt::Key_V, "v", 1000));
    EXPECT_TRUE(route(QEvent::KeyRelease, Qt::Key_V, "v", 1500));
    EXPECT_EQ(seen(), "down v;") << "the release waits";
    EXPECT_TRUE(route(QEvent::KeyPress, Qt::Key_V, "v", 1500));
    EXPECT_EQ(seen(), "repeat v;");
    QTest::qWait(100);
    EXPECT_EQ(seen(), "") << "the paired release never comes";

    // Let go for good: the release comes a moment later.
    EXPECT_TRUE(route(QEvent::KeyRelease, Qt::Key_V, "v", 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !canvas.offered.empty(); }, 1000));
    EXPECT_EQ(seen(), "up v;");

    // What follows a held release comes after it.
    EXPECT_TRUE(route(QEvent::KeyRelease, Qt::Key_V, "v", 3000));
    EXPECT_TRUE(route(QEvent::KeyPress, Qt::Key_B, "b", 3010));
    EXPECT_EQ(seen(), "up v;down b;");
    EXPECT_TRUE(route(QEvent::KeyRelease, Qt::Key_V, "v", 4000));
    EXPECT_TRUE(route(QEvent::KeyPress, Qt::Key_V, "v", 4090));
    EXPECT_EQ(seen(), "up v;down v;") << "pressed again by the hand: another time";
    EXPECT_TRUE(route(QEvent::KeyRelease, Qt::Key_V, "v", 5000));
    std::string atThePen;
    TpQtEventRouter::sSetTabletHandler([&](QTabletEvent&) {
        atThePen = seen();
        return true;
    });
    QTabletEvent pen = tabletPress();
    EXPECT_TRUE(TpQtEventRouter::sRoute(pen));
    TpQtEventRouter::sSetTabletHandler(nullptr);
    EXPECT_EQ(atThePen, "up v;") << "the pen comes after the release";

    // Keys other than hotkeys, and events without the window system's time, are not held.
    EXPECT_TRUE(route(QEvent::KeyRelease, Qt::Key_Q, "q", 6000));
    EXPECT_TRUE(route(QEvent::KeyRelease, Qt::Key_V, "v", 0));
    EXPECT_EQ(seen(), "up q;up v;");
}

// What may bring a command lets a press held on the canvas go first: a key going down, a button
// pressed on another widget. A modifier, a repeat, a release, a window's own copy of a mouse
// event and the canvas's own buttons belong to what is held.
TEST(TpQtEventRouter, WhatMayBringACommandLetsAHeldPressGoFirst)
{
    TestApplication application;
    KeyTakingController canvas;
    canvas.takes = false;
    QWidget pane;
    QWindow window;
    const auto key = [](QEvent::Type type, int k, Qt::KeyboardModifiers m, bool repeat) {
        return std::make_unique<QKeyEvent>(type, k, m, QString(), repeat);
    };
    const auto click = [](QEvent::Type type) {
        return std::make_unique<QMouseEvent>(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                                             Qt::NoModifier);
    };
    const struct {
        const char* what;
        std::function<std::unique_ptr<QEvent>()> event;
        QObject* receiver;
        bool endsPress;
    } rows[] = {
        {"Ctrl+Z", [&] { return key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, false); }, nullptr, true},
        {"Ctrl+Q at its shortcut check", [&] { return key(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier, false); },
         nullptr, true},
        {"a tool's key", [&] { return key(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, false); }, nullptr, true},
        {"that key again, unmarked, before its release (a repeat)",
         [&] { return key(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, false); }, nullptr, false},
        {"Shift going down", [&] { return key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, false); }, nullptr, false},
        {"a held key's repeat", [&] { return key(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier, true); }, nullptr, false},
        {"a key let go", [&] { return key(QEvent::KeyRelease, Qt::Key_V, Qt::NoModifier, false); }, nullptr, false},
        {"a click on a pane", [&] { return click(QEvent::MouseButtonPress); }, &pane, true},
        {"a double click on a pane", [&] { return click(QEvent::MouseButtonDblClick); }, &pane, true},
        {"a move over a pane", [&] { return click(QEvent::MouseMove); }, &pane, false},
        {"the window's copy of a click", [&] { return click(QEvent::MouseButtonPress); }, &window, false},
        {"a tablet press on a pane",
         [&] {
             return std::make_unique<QTabletEvent>(QEvent::TabletPress, QPointingDevice::primaryPointingDevice(),
                                                   QPointF(5, 5), QPointF(5, 5), 0.5, 0, 0, 0, 0, 0, Qt::NoModifier,
                                                   Qt::LeftButton, Qt::LeftButton);
         },
         &pane, true},
    };
    // Whatever earlier tests left down goes up first.
    for (const int k : {Qt::Key_Z, Qt::Key_Q, Qt::Key_L}) {
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        (void)TpQtEventRouter::sRoute(release, nullptr);
    }
    const TpPenEvent pen(10, 10, 0.5f, 0, TpPenEvent::eDeviceTablet, 1.0f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        canvas.penDownInView(pen);
        std::unique_ptr<QEvent> event = row.event();
        (void)TpQtEventRouter::sRoute(*event, row.receiver);
        EXPECT_EQ(canvas.isHeldPressEnded(), row.endsPress);
        EXPECT_EQ(canvas.isPenDown(), !row.endsPress);
        canvas.penUpInView(pen);
        EXPECT_FALSE(canvas.isPenDown());
        EXPECT_FALSE(canvas.isHeldPressEnded());
    }
}
