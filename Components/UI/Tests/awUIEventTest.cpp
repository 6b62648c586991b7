// The button model of mouse events, wheel events, dispatch and the debugui lines.

#include "awUIEvent.h"
#include "awOSAppOutput.h"
#include "awUITestStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using awLinear::Point2;
using awUI::MouseEvent;

// held is the set of buttons down after the change: eLeft with 1 is a press, eLeft with 0 a
// release. The three points differ so that a mix-up between them can show.
MouseEvent mouse(MouseEvent::Button changed, int held, int clicks = 1)
{
    return MouseEvent(Point2(1, 2), Point2(3, 4), Point2(5, 6), changed, held, clicks, 0);
}

// Captures what the toolkit's diagnostic stream writes at level 3 and below.
class DiagnosticCapture {
public:
    // The stream belongs to a singleton, so file and level outlast the test unless the destructor
    // resets them.
    DiagnosticCapture() : m_file(std::tmpfile())
    {
        stream().setFile(m_file, false);
        stream().setLevel(3);
    }
    ~DiagnosticCapture()
    {
        // Detached before fclose, since a later diagnostic would otherwise write to a closed file.
        stream().setFile(nullptr, false);
        stream().setLevel(0);
        std::fclose(m_file);
    }
    std::string text() { return awUITest::streamText(m_file); }

private:
    static awOS::AppOutputStream& stream() { return awOS::AppOutput::getInstance().stream(3); }
    std::FILE* m_file;
};

} // namespace

TEST(awUIMouseEvent, ButtonModel)
{
    // Left is bit 1 and right is bit 4. If the changed button is in the held set, the event is a
    // press, and an initial one when no other button is held: right with 5 = 1 + 4 is only a
    // buttonPress. If it is not in the set, the event is a release, and a final one when the set
    // is empty: left with 4 is only a buttonRelease. With no changed button, the held set alone
    // decides between drag and motion.
    const struct {
        const char* what;
        MouseEvent event;
        bool initialPress, finalRelease, buttonPress, buttonDown;
        const char* kind;
    } cases[] = {
        {"left down", mouse(MouseEvent::eLeft, 1), true, false, true, true, "initialPress"},
        {"right down while left held", mouse(MouseEvent::eRight, 5), false, false, true, true, "buttonPress"},
        {"left up while right held", mouse(MouseEvent::eLeft, 4), false, false, false, true, "buttonRelease"},
        {"left up", mouse(MouseEvent::eLeft, 0), false, true, false, false, "finalRelease"},
        {"drag", mouse(MouseEvent::eNone, 1), false, false, false, true, "drag"},
        {"move", mouse(MouseEvent::eNone, 0), false, false, false, false, "motion"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.event.isInitialPress(), c.initialPress);
        EXPECT_EQ(c.event.isFinalRelease(), c.finalRelease);
        EXPECT_EQ(c.event.isButtonPress(), c.buttonPress);
        EXPECT_EQ(c.event.isButtonDown(), c.buttonDown);
        EXPECT_STREQ(c.event.kindName(), c.kind);
        EXPECT_TRUE(c.event.isMouseEvent());
        EXPECT_FALSE(c.event.isTabletEvent());
    }
    EXPECT_TRUE(mouse(MouseEvent::eLeft, 1, 2).isDoubleClick());
    // The click count must be exactly two, so the third click of a triple click is not a second
    // double click.
    EXPECT_FALSE(mouse(MouseEvent::eLeft, 1, 3).isDoubleClick());
}

TEST(awUIMouseEvent, SetNotFinalReleaseTurnsTheLastUpIntoADrag)
{
    MouseEvent up = mouse(MouseEvent::eLeft, 0);
    // Puts the released button back: changed left with 0 held becomes no change with 1 held, which
    // reads as a drag.
    up.setNotFinalRelease();
    EXPECT_EQ(up.getChangedButton(), MouseEvent::eNone);
    EXPECT_EQ(up.getButtons(), 1);
    EXPECT_STREQ(up.kindName(), "drag");
    // Motion, a release with right still held, and a press: none is a final release, so the call
    // must leave them as they are.
    for (MouseEvent other : {mouse(MouseEvent::eNone, 0), mouse(MouseEvent::eLeft, 4), mouse(MouseEvent::eLeft, 1)}) {
        const MouseEvent before = other;
        other.setNotFinalRelease();
        EXPECT_EQ(other.getChangedButton(), before.getChangedButton());
        EXPECT_EQ(other.getButtons(), before.getButtons());
    }
}

TEST(awUIWheelEvent, IsAMouseEventButNeverAPressOrRelease)
{
    // With 1 held a mouse event could be an initial press and with 0 a final release. A wheel
    // event reports the held buttons but must be neither.
    for (int held : {0, 1, 4}) {
        SCOPED_TRACE(held);
        awUI::WheelEvent wheel(-1.5, true, Point2(), Point2(), Point2(), held, 0);
        EXPECT_TRUE(wheel.isMouseEvent());
        EXPECT_FALSE(wheel.isInitialPress());
        EXPECT_FALSE(wheel.isFinalRelease());
        EXPECT_EQ(wheel.isButtonDown(), held != 0);
        EXPECT_EQ(wheel.getDelta(), -1.5);
        EXPECT_EQ(wheel.getClickCount(), 0);
    }
}

TEST(awUIEvent, DispatchReachesTheHandlersOperationOfItsKind)
{
    // The two operations return different values, so the checks below also show that dispatch
    // passes the handler's result back.
    struct Recorder : awUI::Handler {
        bool onMouseEvent(MouseEvent&) override
        {
            log += "mouse ";
            return true;
        }
        bool onWheelEvent(awUI::WheelEvent&) override
        {
            log += "wheel ";
            return false;
        }
        std::string log;
    } handler;
    MouseEvent m = mouse(MouseEvent::eLeft, 1);
    awUI::WheelEvent w(1, false, Point2(), Point2(), Point2(), 0, 0);
    awUI::KeyEvent k(awUI::InputEvent::eShift);
    // Dispatched through the base class, so the choice of onWheelEvent has to come from the
    // object's own type.
    awUI::Event& asEvent = w;
    EXPECT_TRUE(m.dispatch(handler));
    EXPECT_FALSE(asEvent.dispatch(handler));
    // Recorder has no operation for keys, so the default one answers false and the log gets no
    // entry.
    EXPECT_FALSE(k.dispatch(handler));
    EXPECT_EQ(handler.log, "mouse wheel ");
}

TEST(awUIEvent, TimeStampsRunFromTheFirstEventAndCopiesKeepThem)
{
    const MouseEvent first = mouse(MouseEvent::eNone, 0);
    const MouseEvent later = mouse(MouseEvent::eNone, 0);
    EXPECT_GE(first.getTimeStamp(), 0.0);
    // Not strictly greater, because two events made one after the other may read the same clock
    // value.
    EXPECT_GE(later.getTimeStamp(), first.getTimeStamp());
    const MouseEvent copy = first;
    EXPECT_EQ(copy.getTimeStamp(), first.getTimeStamp());
}

TEST(awUIEvent, DebuguiLines)
{
    DiagnosticCapture capture;
    // 1.25 lies exactly halfway between two one-digit results and is expected as 1.2, the even
    // neighbour, as glibc's printf rounds it.
    MouseEvent(Point2(1.25, 2), Point2(3, 4.5), Point2(-5, 6), MouseEvent::eRight, 5, 2, 9).debugui(3);
    awUI::WheelEvent(-0.125, true, Point2(1, 2), Point2(3, 4), Point2(5, 6), 4, 1).debugui(3);
    // Above the stream's level: nothing.
    mouse(MouseEvent::eNone, 0).debugui(4);
    // The wheel line has no changed button and no click count, and its delta is written with three
    // decimals, so -0.125 appears in full.
    EXPECT_EQ(capture.text(),
              "MouseEvent: buttonPress local (1.2, 2.0) window (3.0, 4.5) screen (-5.0, 6.0) btn 4 btns 5 clickCount 2 "
              "modifiers 9 click 0:0\n"
              "WheelEvent: delta -0.125 vertical true local (1.0, 2.0) window (3.0, 4.0) screen (5.0, 6.0) btns 4 "
              "modifiers 1\n");
}
