/*
 * Checks the Qt timer and cursor behind the toolkit's own classes. The timer tests connect a
 * counter to the tick signal, start the timer and turn the event loop, first until the expected
 * tick and then some turns longer to catch a tick too many. The cursor tests compare kinds, sizes
 * and hot spots with what Qt holds, and finish with the application-wide override cursor.
 */
#include "awUICursor.h"
#include "awUIImage.h"
#include "awUIImageUtil.h"
#include "awUIQtCursor.h"
#include "awUIQtTimer.h"
#include "awUITimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

// Runs the event loop until done() holds or the loop has turned limit times.
template <class Done>
bool spinUntil(Done done, int limit = 200)
{
    // A condition that is never true uses up the whole limit; the tests do this to give an
    // unwanted tick its chance to arrive.
    for (int i = 0; i < limit && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return done();
}

TEST(awUIQtTimer, StartingTwiceLeavesOneTimer)
{
    awUI::Timer timer(0.0);
    int ticks = 0;
    awRTB::SignalClient client;
    timer.tickSignal.connect(client, [&](awUI::Timer*) { ++ticks; });
    timer.start();
    auto* impl = dynamic_cast<awUI::QtTimer*>(timer.getToolkitImpl());
    ASSERT_NE(impl, nullptr);
    // QPointer turns null when its object is destroyed. It is read straight after the second
    // start, with no loop turn between, so a deletion left to the event loop would fail here.
    QPointer<QObject> first = impl->qtObject();
    timer.start();
    EXPECT_TRUE(first.isNull()) << "the first QTimer must be gone";
    ASSERT_NE(impl->qtObject(), nullptr);
    spinUntil([&] { return ticks > 0; });
    spinUntil([] { return false; }, 20);
    EXPECT_EQ(ticks, 1) << "a one-shot timer, started twice, fires once";
    EXPECT_NE(impl->qtObject(), nullptr) << "a fired one-shot timer stays until stop";
    timer.stop();
    EXPECT_EQ(impl->qtObject(), nullptr);
}

// The third tick stops the timer from inside its own signal; the twenty turns after it would show
// a fourth.
TEST(awUIQtTimer, RepeatingTimerFiresUntilStopped)
{
    awUI::Timer timer(0.0);
    timer.setRepeating(true);
    int ticks = 0;
    awRTB::SignalClient client;
    timer.tickSignal.connect(client, [&](awUI::Timer* t) {
        if (++ticks == 3)
            t->stop();
    });
    timer.start();
    spinUntil([&] { return ticks >= 3; });
    spinUntil([] { return false; }, 20);
    EXPECT_EQ(ticks, 3);
}

// The handler destroys the timer while its signal is still being delivered, so nothing on the way
// back may touch the timer. The last five turns let anything still queued for it come out.
TEST(awUIQtTimer, ATickMayDeleteItsTimer)
{
    auto* timer = new awUI::Timer(0.0);
    bool deleted = false;
    awRTB::SignalClient client;
    timer->tickSignal.connect(client, [&](awUI::Timer* t) {
        delete t;
        deleted = true;
    });
    timer->start();
    EXPECT_TRUE(spinUntil([&] { return deleted; }));
    spinUntil([] { return false; }, 5);
}

TEST(awUIQtCursor, StandardKindsMapAndOthersFail)
{
    struct Case {
        int kind;
        bool maps;
        Qt::CursorShape shape;
    } const cases[] = {
        {0, true, Qt::ArrowCursor},       {1, true, Qt::CrossCursor},   {2, true, Qt::IBeamCursor},
        {3, true, Qt::PointingHandCursor}, {4, true, Qt::SizeHorCursor}, {5, true, Qt::SizeVerCursor},
        {8, false, Qt::ArrowCursor},
    };
    for (Case const& c : cases) {
        awUI::Cursor cursor(static_cast<awUI::Cursor::ECursorKind>(c.kind));
        // The blank shape is expected by no case, so a mapping that reports success without
        // writing the shape is noticed even for the arrow.
        Qt::CursorShape shape = Qt::BlankCursor;
        EXPECT_EQ(awUI::mapCursorKind(&cursor, shape), c.maps) << c.kind;
        awUI::QtCursor impl(&cursor);
        EXPECT_EQ(impl.loadImpl(), c.maps) << c.kind;
        if (c.maps) {
            EXPECT_EQ(shape, c.shape) << c.kind;
            ASSERT_NE(impl.qtCursor(), nullptr);
            EXPECT_EQ(impl.qtCursor()->shape(), c.shape) << c.kind;
        }
    }
}

TEST(awUIQtCursor, MemoryImageSizesInPoints)
{
    // 32 pixels at scale 2 make 16 points. The hot spot loses its fractions: (3.7, 4.2) becomes
    // (3, 4), where rounding would give (4, 4).
    aw::Reference<awUI::Image> image = awUI::awUIImageUtil::create(32, 32, nullptr);
    image->setScaleFactor(2.0f);
    awUI::Cursor cursor(awString::IString(L"picture"), image.get(), awLinear::Point2(3.7, 4.2));
    awUI::QtCursor impl(&cursor);
    ASSERT_TRUE(impl.loadImpl());
    EXPECT_DOUBLE_EQ(cursor.getSize().x, 16.0);
    EXPECT_DOUBLE_EQ(cursor.getSize().y, 16.0);
    EXPECT_EQ(impl.qtCursor()->hotSpot(), QPoint(3, 4));

    // A custom cursor whose file does not exist makes no cursor.
    awUI::Cursor missing(awUI::Cursor::eCustom);
    awUI::QtCursor missingImpl(&missing);
    EXPECT_FALSE(missingImpl.loadImpl());
}

// Qt stacks override cursors. Setting the beam must replace the cross instead of piling on top of
// it, so that a single pop leaves no override at all.
TEST(awUIQtCursor, SetMakesTheApplicationCursorAndPopTakesItBack)
{
    awUI::Cursor cross(awUI::Cursor::eCross);
    awUI::Cursor beam(awUI::Cursor::eIBeam);
    ASSERT_TRUE(cross.set());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    ASSERT_TRUE(beam.set());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    static_cast<awUI::QtCursor*>(beam.getToolkitImpl())->popImpl();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "one entry for the toolkit's cursors";
}

} // namespace
