// Docking records: position and kind matching, the two sets with their docking signal, the
// offsets that keep a docked window in place, and the dock style.

#include "awUIDockAttribute.h"
#include "awUIRecordingFactory.h"
#include "awUIRectangle.h"
#include "awUIWindowDockStyle.h"
#include "awUIWindowDockTargets.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using awUI::DockAttribute;

// Windows are only compared and ordered here: distinct addresses stand for them.
struct Windows {
    // Three slots 16 bytes apart, so the index must be 0 to 2. No window lives there, and the
    // pointers must not be followed.
    alignas(16) char storage[3][16];
    awUI::Window* operator[](int i) { return reinterpret_cast<awUI::Window*>(storage[i]); }
};

// Keeps record and flag in order of arrival: true for a record made or changed, false for one
// removed.
struct SignalLog : awRTB::SignalClient {
    void onDock(DockAttribute* record, bool docked) { seen.emplace_back(record, docked); }
    std::vector<std::pair<DockAttribute*, bool>> seen;
};

} // namespace

TEST(awUIDockAttribute, EvalPosAndKind)
{
    // The first argument is a set of position bits and the second the one asked for: 3 takes in
    // eBottom but not eLeft. An empty set matches 0 and not eTop.
    EXPECT_TRUE(DockAttribute::evalPos(3, DockAttribute::eBottom));
    EXPECT_TRUE(DockAttribute::evalPos(12, DockAttribute::eRight));
    EXPECT_TRUE(DockAttribute::evalPos(0, static_cast<DockAttribute::EDockPos>(0)));
    EXPECT_FALSE(DockAttribute::evalPos(3, DockAttribute::eLeft));
    EXPECT_FALSE(DockAttribute::evalPos(0, DockAttribute::eTop));
    // eEither accepts both kinds; otherwise the two must be equal.
    EXPECT_TRUE(DockAttribute::evalKind(DockAttribute::eEither, DockAttribute::eInside));
    EXPECT_TRUE(DockAttribute::evalKind(DockAttribute::eEither, DockAttribute::eOutside));
    EXPECT_FALSE(DockAttribute::evalKind(DockAttribute::eInside, DockAttribute::eOutside));
    EXPECT_TRUE(DockAttribute::evalKind(DockAttribute::eOutside, DockAttribute::eOutside));
}

TEST(awUIDockAttribute, OffsetsFollowThePositionsEdges)
{
    // Offsets run from the target's edge to the docked window's like edge. For eRight the right
    // edges are both at 800, giving 0, and the tops are at 500 and 600, giving -100. Once the
    // target is 1000 by 700, the window's right is at 1000 and its top at 600, so its origin is
    // 900, 400.
    const awUI::Rectangle target(0, 0, 800, 600), docked(700, 300, 100, 200), grown(0, 0, 1000, 700);
    const struct {
        int pos;
        double dx, dy; // offsets from target
        double x, y;   // docked origin once the target has grown
    } cases[] = {
        {DockAttribute::eRight, 0, -100, 900, 400},
        {DockAttribute::eTopRight, 0, -100, 900, 400},
        {DockAttribute::eTop, 700, -100, 700, 400},
        {DockAttribute::eLeft, 700, -100, 700, 400},
        {DockAttribute::eTopLeft, 700, -100, 700, 400},
        {DockAttribute::eBottom, 700, 300, 700, 300},
        {DockAttribute::eBottomLeft, 700, 300, 700, 300},
        {DockAttribute::eBottomRight, 0, 300, 900, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        DockAttribute record(nullptr, DockAttribute::eInside, c.pos);
        record.updateSpace(docked, target);
        EXPECT_EQ(record.xOffset(), c.dx);
        EXPECT_EQ(record.yOffset(), c.dy);
        awUI::Rectangle moved = docked;
        record.updateRegion(grown, moved);
        EXPECT_EQ(moved, awUI::Rectangle(c.x, c.y, 100, 200));
    }
    // Several bits, or none: nothing is recorded and nothing moves.
    for (int pos : {6, 0, 256}) {
        SCOPED_TRACE(pos);
        // 6 has two bits set. 256 has one, but it is none of the positions in the table and is
        // treated like 0.
        DockAttribute record(nullptr, DockAttribute::eInside, pos);
        record.updateSpace(docked, target);
        EXPECT_EQ(record.xOffset(), 0.0);
        EXPECT_EQ(record.yOffset(), 0.0);
        awUI::Rectangle moved = docked;
        record.updateRegion(grown, moved);
        EXPECT_EQ(moved, docked);
    }
}

TEST(awUIWindowDockTargets, SignalsOnlyChangesOfDocking)
{
    Windows w;
    aw::Reference<awUI::WindowDockTargets> set(new awUI::WindowDockTargets);
    // Without a receiver nothing is emitted, and the record is still made.
    DockAttribute* silent = set->addDockTarget(w[2], DockAttribute::eInside, DockAttribute::eTop);
    SignalLog log;
    // Connected after the first record is made, so the log starts with the next one.
    set->dockSignal.connect(&log, &SignalLog::onDock);

    DockAttribute* record = set->addDockTarget(w[0], DockAttribute::eInside, DockAttribute::eTop);
    // Adding the same again returns the existing record without a signal. A new position or kind
    // changes that record in place, so pointers to it stay good, and signals true.
    EXPECT_EQ(set->addDockTarget(w[0], DockAttribute::eInside, DockAttribute::eTop), record);
    EXPECT_EQ(log.seen.size(), 1u);
    EXPECT_EQ(set->addDockTarget(w[0], DockAttribute::eInside, DockAttribute::eBottom), record);
    EXPECT_EQ(set->addDockTarget(w[0], DockAttribute::eOutside, DockAttribute::eBottom), record);
    EXPECT_EQ(log.seen, (std::vector<std::pair<DockAttribute*, bool>>{{record, true}, {record, true}, {record, true}}));
    EXPECT_EQ(record->pos(), DockAttribute::eBottom);
    EXPECT_EQ(record->kind(), DockAttribute::eOutside);
    EXPECT_EQ(set->findDockAttribute(w[0]), record);
    EXPECT_EQ(set->findDockAttribute(w[1]), nullptr);
    EXPECT_EQ(set->numTargets(), 2);

    aw::vector<awUI::Window*> windows;
    aw::vector<DockAttribute*> records;
    EXPECT_EQ(set->targets(windows, records), 2);
    // The two lists run in parallel but the test assumes no order, so each record is looked up
    // beside its window.
    EXPECT_EQ(records[windows[0] == w[0] ? 0 : 1], record);
    EXPECT_EQ(records[windows[0] == w[0] ? 1 : 0], silent);

    log.seen.clear();
    set->removeDockTarget(w[1]); // none: nothing
    EXPECT_TRUE(log.seen.empty());
    set->removeDockTarget(w[0]);
    EXPECT_EQ(log.seen.size(), 1u);
    EXPECT_FALSE(log.seen[0].second);
    EXPECT_EQ(set->numTargets(), 1);
}

TEST(awUIWindowDockTargets, SetTargetsMakesTheSetEqualToTheLists)
{
    Windows w;
    aw::Reference<awUI::WindowDockTargets> set(new awUI::WindowDockTargets);
    SignalLog log;
    set->dockSignal.connect(&log, &SignalLog::onDock);
    // Entry i of each list describes one target, so the three are kept equally long.
    aw::vector<awUI::Window*> windows{w[0], w[1]};
    aw::vector<DockAttribute::EDockKind> kinds{DockAttribute::eInside, DockAttribute::eInside};
    aw::vector<int> positions{DockAttribute::eLeft, DockAttribute::eRight};
    set->setTargets(windows, kinds, positions);
    EXPECT_EQ(log.seen.size(), 2u);

    // The same again: no change, no signal. Then only w[1] at another position.
    set->setTargets(windows, kinds, positions);
    EXPECT_EQ(log.seen.size(), 2u);
    aw::vector<awUI::Window*> one{w[1]};
    aw::vector<DockAttribute::EDockKind> oneKind{DockAttribute::eInside};
    aw::vector<int> onePos{DockAttribute::eTop};
    set->setTargets(one, oneKind, onePos);
    // Stops the test here if signals are missing, since the lines below index into the log.
    ASSERT_EQ(log.seen.size(), 4u);
    // Changes come before removals: true for w[1] at its new position, then false for w[0], which
    // the lists no longer name.
    EXPECT_TRUE(log.seen[2].second);
    EXPECT_FALSE(log.seen[3].second);
    EXPECT_EQ(set->numTargets(), 1);

    // Empty lists: every record removed, false once per record.
    set->addDockTarget(w[2], DockAttribute::eInside, DockAttribute::eTop);
    log.seen.clear();
    aw::vector<awUI::Window*> none;
    aw::vector<DockAttribute::EDockKind> noKinds;
    aw::vector<int> noPositions;
    set->setTargets(none, noKinds, noPositions);
    EXPECT_EQ(set->numTargets(), 0);
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_FALSE(log.seen[0].second);
    EXPECT_FALSE(log.seen[1].second);
}

TEST(awUIWindowDockStyle, RecordsAllowedTargetsAndTheMainWindowsClass)
{
    Windows w;
    awUI::RecordingFactory factory;
    // Set before the style is filled: addDockMainWnd takes no window and has to find it through
    // the installed factory. The address holds no real window, so fakeMainWindow() must not be
    // called here, as its dynamic_cast reads the object.
    factory.setFakeMainWindowTarget(w[0]);
    factory.setFakeScreen(w[1]);
    aw::Reference<awUI::WindowDockStyle> style(new awUI::WindowDockStyle);
    EXPECT_FALSE(style->dockable());
    EXPECT_EQ(style->sensitveDistance(), 8);
    // Each add returns the style, so the calls can be chained.
    style->addDockMainWnd(DockAttribute::eInside, 3).addDockTarget(w[2], DockAttribute::eEither, 12);
    EXPECT_TRUE(style->dockable());
    ASSERT_EQ(style->allDockTargets().size(), 2);
    DockAttribute* main = style->allDockTargets().findValue(w[0])->get();
    EXPECT_TRUE(main->isMainWindow());
    EXPECT_EQ(main->pos(), 3);
    EXPECT_EQ(style->allDockTargets().findValue(w[2])->get()->windowClass(), DockAttribute::eOtherWindow);
    // A later record for the same target replaces the earlier one.
    style->addDockTarget(w[2], DockAttribute::eInside, 4);
    EXPECT_EQ(style->allDockTargets().size(), 2);
    EXPECT_EQ(style->allDockTargets().findValue(w[2])->get()->pos(), 4);

    aw::Reference<awUI::WindowDockTargets> set(new awUI::WindowDockTargets);
    // The set sorts windows into classes as the style does: w[1] was named as the screen in the
    // factory.
    EXPECT_EQ(set->addDockTarget(w[1], DockAttribute::eInside, 1)->windowClass(), DockAttribute::eFakeScreenWindow);
    EXPECT_EQ(DockAttribute::fakeScreenWindow(), w[1]);
}
