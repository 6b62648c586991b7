// The canvas's keyboard: the key and clutch tables, repeats, a held hotkey ended by the next
// key, and Option alone for 20 ms.

#include "ManualRunLoop.h"
#include "TpHotkeyKeyMap.h"

#include "TpHotkeyLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keymaptest {
// Logs every call; holds a momentary code as the real handler does, so stopHotkey answers.
class RecordingHotkeys final : public TpHotkeyLink {
public:
    RecordingHotkeys() { sInstall(this); }
    ~RecordingHotkeys() override { sInstall(nullptr); }
    bool isEnabled(int) override { return true; }
    void onInstantaneous(int code) override { log.push_back("i" + std::to_string(code)); }
    void onMomentaryDown(int code) override
    {
        held = code;
        log.push_back("d" + std::to_string(code));
    }
    void onMomentaryUp(int code) override
    {
        held = -1;
        log.push_back("u" + std::to_string(code));
    }
    bool stopHotkey() override
    {
        if (held < 0)
            return false;
        const int was = held;
        held = -1;
        log.push_back("stop");
        return !(was == 1 || (was >= 6 && was <= 11));
    }
    int held = -1;
    std::vector<std::string> log;
};
} // namespace keymaptest

namespace {
constexpr std::uint32_t kCmd = TpKeyEvent::eCommand, kOpt = TpKeyEvent::eOption, kShift = TpKeyEvent::eShift;

TpKeyEvent key(TpKeyEvent::Type type, std::uint32_t k, std::uint32_t modifiers = 0, bool repeat = false)
{
    TpKeyEvent e;
    e.type = type;
    e.key = k;
    e.modifiers = modifiers;
    e.repeat = repeat;
    return e;
}
TpKeyEvent down(std::uint32_t k, std::uint32_t m = 0, bool repeat = false) { return key(TpKeyEvent::eKeyDown, k, m, repeat); }
TpKeyEvent up(std::uint32_t k, std::uint32_t m = 0) { return key(TpKeyEvent::eKeyUp, k, m); }
TpKeyEvent modifiers(std::uint32_t m) { return key(TpKeyEvent::eModifiersChanged, 0, m); }
} // namespace

class TpHotkeyKeyMapTest : public testing::Test {
protected:
    ManualRunLoop loop;
    keymaptest::RecordingHotkeys hotkeys;
    TpHotkeyKeyMap keys;
};

TEST(TpHotkeyKeyMapTables, KeysAndModifiersGiveTheirCodes)
{
    const struct {
        std::uint32_t key, modifiers;
        int code;
    } cases[] = {
        {'z', kCmd, 46},   {'Z', kCmd | kShift, 47},     {'z', 0, -1},     {'0', 0, 17},  {'0', kCmd, 25},
        {'0', kCmd | kOpt, 26}, {'d', 0, -1},            {'d', kCmd, 29},  {'e', 0, 38},  {'e', kCmd, 31},
        {'f', kOpt, -1},   {'f', 0, 37},                 {'j', 0, -1},     {'j', kCmd, 27}, {'j', kCmd | kOpt, 28},
        {'l', 0, 24},      {'l', kCmd, 30},              {'t', kCmd, -1},  {TpKeyEvent::eKeyTab, 0, 35},
        {'[', 0, 20},      {'[', kOpt, 22},              {']', kOpt, 23},  {'9', kCmd, 16},
        {TpKeyEvent::eKeyForwardDelete, 0, 32},          {TpKeyEvent::eKeyPageDown, 0, 34},
        {TpKeyEvent::eKeyReturn, kCmd, 43},              {TpKeyEvent::eKeyEscape, 0, 42}, {'c', kCmd, -1},
        {'y', 0, 40},      {'y', kCmd, 47},              {'Y', kCmd | kShift, 47},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.modifiers));
        EXPECT_EQ(TpHotkeyKeyMap::instantaneousCode(c.key, c.modifiers), c.code);
    }
    EXPECT_EQ(TpHotkeyKeyMap::clutchCode(' '), 2);
    EXPECT_EQ(TpHotkeyKeyMap::clutchCode('N'), 12);
    EXPECT_EQ(TpHotkeyKeyMap::clutchCode('/'), 14);
    EXPECT_EQ(TpHotkeyKeyMap::clutchCode('7'), -1);
}

TEST_F(TpHotkeyKeyMapTest, RepeatsPassOnlyForRotateBrushSizeAndLayers)
{
    EXPECT_TRUE(keys.handleKeyEvent(down('[')));
    for (int i = 0; i < 19; ++i)
        EXPECT_TRUE(keys.handleKeyEvent(down('[', 0, true)));
    EXPECT_TRUE(keys.handleKeyEvent(down('e')));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(keys.handleKeyEvent(down('e', 0, true))) << "a dropped repeat is still used";
    std::vector<std::string> expected(20, "i20");
    expected.push_back("i38");
    EXPECT_EQ(hotkeys.log, expected);
}

TEST_F(TpHotkeyKeyMapTest, CommandKeysWithoutACodeAreLeftForTheMenus)
{
    EXPECT_FALSE(keys.handleKeyEvent(down('z')));
    EXPECT_FALSE(keys.handleKeyEvent(down('q', kCmd)));
    EXPECT_FALSE(keys.handleKeyEvent(up('q', kCmd)));
    EXPECT_FALSE(keys.handleKeyEvent(down('7')));
    EXPECT_TRUE(hotkeys.log.empty());
}

TEST_F(TpHotkeyKeyMapTest, ClutchKeysHoldTheirCodeAndTheNextKeyEndsIt)
{
    EXPECT_TRUE(keys.handleKeyEvent(down('n')));
    EXPECT_TRUE(keys.handleKeyEvent(down('n', 0, true)));
    EXPECT_TRUE(keys.handleKeyEvent(up('n')));
    EXPECT_EQ(hotkeys.log, (std::vector<std::string>{"d12", "u12"}));

    hotkeys.log.clear();
    keys.handleKeyEvent(down('n'));
    keys.handleKeyEvent(modifiers(kCmd)); // Command on its way to Command-Z leaves n held
    EXPECT_TRUE(keys.handleKeyEvent(down('z', kCmd)));
    EXPECT_TRUE(keys.handleKeyEvent(down('z', kCmd)));
    EXPECT_EQ(hotkeys.log, (std::vector<std::string>{"d12", "stop", "i46"})) << "the first press only ends n";
}

// A held clutch key repeats as the platform gives it: releases and presses marked automatic, or
// presses it did not mark (taken for fresh ones); none ends the hotkey, the real release does.
TEST_F(TpHotkeyKeyMapTest, RepeatsOfAHeldClutchKeyKeepItsHotkey)
{
    const struct {
        const char* name;
        std::vector<TpKeyEvent> repeats;
    } cases[] = {
        {"release and press, marked", {key(TpKeyEvent::eKeyUp, 'v', 0, true), down('v', 0, true)}},
        {"press, marked", {down('v', 0, true)}},
        {"press, not marked", {down('v')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hotkeys.log.clear();
        EXPECT_TRUE(keys.handleKeyEvent(down('v')));
        for (int n = 0; n < 3; ++n)
            for (const TpKeyEvent& e : c.repeats)
                EXPECT_TRUE(keys.handleKeyEvent(e));
        EXPECT_EQ(hotkeys.held, TpHotkeyKeyMap::clutchCode('v'));
        EXPECT_TRUE(keys.handleKeyEvent(up('v')));
        const std::string code = std::to_string(TpHotkeyKeyMap::clutchCode('v'));
        EXPECT_EQ(hotkeys.log, (std::vector<std::string>{"d" + code, "u" + code}));
    }
    // Another key's press still ends it.
    hotkeys.log.clear();
    keys.handleKeyEvent(down('v'));
    keys.handleKeyEvent(down('b'));
    EXPECT_EQ(hotkeys.log.back(), "stop");
}

TEST_F(TpHotkeyKeyMapTest, OptionAloneFor20MsIsTheEyedropperOnce)
{
    EXPECT_TRUE(keys.handleKeyEvent(modifiers(kOpt)));
    EXPECT_TRUE(keys.altPending());
    EXPECT_EQ(keys.altTimer().getInterval(), 20u);
    EXPECT_FALSE(keys.altTimer().isRepeating());
    ASSERT_TRUE(loop.fire(keys.altTimer()));
    EXPECT_FALSE(loop.fire(keys.altTimer()));
    EXPECT_EQ(hotkeys.log, (std::vector<std::string>{"d1"}));
    // Releasing Option ends it.
    keys.handleKeyEvent(modifiers(0));
    EXPECT_EQ(hotkeys.log, (std::vector<std::string>{"d1", "stop"}));
}

TEST_F(TpHotkeyKeyMapTest, OptionWithAKeyOrReleasedEarlyIsNothing)
{
    keys.handleKeyEvent(modifiers(kOpt));
    keys.handleKeyEvent(down('[', kOpt));
    EXPECT_FALSE(keys.altPending());
    EXPECT_FALSE(loop.fire(keys.altTimer()));
    EXPECT_EQ(hotkeys.log, (std::vector<std::string>{"i22"}));

    hotkeys.log.clear();
    keys.handleKeyEvent(up('[', kOpt));
    keys.handleKeyEvent(modifiers(0));
    keys.handleKeyEvent(modifiers(kOpt));
    keys.handleKeyEvent(modifiers(0)); // released within the 20 ms
    EXPECT_FALSE(loop.fire(keys.altTimer()));
    EXPECT_TRUE(hotkeys.log.empty());

    keys.handleKeyEvent(down('x'));
    keys.handleKeyEvent(modifiers(kOpt)); // x still down: not alone
    EXPECT_FALSE(keys.altPending());
}
