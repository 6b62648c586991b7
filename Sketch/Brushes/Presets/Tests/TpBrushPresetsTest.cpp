/*
 * Tests the registry that holds brushes in groups and finds them by id, by place in a group or
 * through the quick list. The fixture gives each of its tests a new registry, filled by copying
 * stock presets under chosen ids. The tests then follow a brush through its life: counted creation
 * and cloning, lookup, replacement by a later brush with the same id, and deletion while someone
 * still holds it. Group naming and the limits on groups and brushes are covered as well.
 */
#include "TpBrushPresets.h"

#include <gtest/gtest.h>

namespace {

// Works on a copy, so the shared stock preset keeps its own id.
awBrushPreset withId(const awBrushPreset& preset, std::uint32_t id)
{
    awBrushPreset p = preset;
    p.cmdId = id;
    return p;
}

} // namespace

// A registry of its own per test (the process-wide one is another instance).
class TpBrushPresetsTest : public ::testing::Test {
protected:
    int addGroup(const wchar_t* name)
    {
        int g = -1;
        // Merging is off, so a group is added even if the name is empty or taken; the registry
        // then makes up a name.
        registry.addGroup(awString::IString(name), g, false);
        return g;
    }
    void add(int g, const awBrushPreset& preset, std::uint32_t id)
    {
        // The registry takes over the count that the new brush is born with, so no release is
        // needed here.
        registry.addPresetToGroup(registry.getGroup(g), new TpBrushPreset(withId(preset, id)));
    }
    TpBrushPresets registry;
};

TEST(TpBrushPreset, CountedCloneAndNames)
{
    aw::Reference<TpBrushPreset> brush(new TpBrushPreset(withId(awBrushPreset::pencil2B, 12)));
    EXPECT_EQ(brush->refCount(), 1);
    EXPECT_EQ(brush->getId(), 12u);
    EXPECT_EQ(brush->getPresetDefault(), brush->getPreset());
    brush->getPreset().maxRadius = 9.0f; // the user's change leaves the default alone
    EXPECT_EQ(brush->getPresetDefault().maxRadius, awBrushPreset::pencil2B.maxRadius);

    // The shown name falls back in steps: the user's display name, then the name, and with neither
    // set a plain word, here "pencil".
    EXPECT_EQ(brush->getDisplayName(), awString::IString(L"pencil"));
    brush->setName(awString::IString(L"Pencil"));
    EXPECT_EQ(brush->getDisplayName(), awString::IString(L"Pencil"));
    brush->setDisplayName(awString::IString(L"Mine"));
    EXPECT_EQ(brush->getDisplayName(), awString::IString(L"Mine"));

    // clone hands over a brush that already counts 1 for the caller, so wrapping it must not add
    // another.
    aw::Reference<TpBrushPreset> copy(brush->clone());
    EXPECT_EQ(copy->refCount(), 1);
    EXPECT_EQ(copy->getPreset(), brush->getPreset());
    EXPECT_EQ(copy->getPresetDefault(), brush->getPresetDefault());
    EXPECT_EQ(copy->getName(), brush->getName());
    copy->getPreset().maxRadius = 1.0f;
    EXPECT_EQ(brush->getPreset().maxRadius, 9.0f);
}

TEST_F(TpBrushPresetsTest, EmptyRegistryAnswersItsDefaultBrush)
{
    EXPECT_FALSE(registry.isValid(0));
    // Addresses are compared: an unknown id gives the registry's own default brush, so a write
    // through this reference would change that default.
    EXPECT_EQ(&registry.getPresetById(0), &registry.defaultPreset().getPreset());
    EXPECT_EQ(registry.getGroupIndex(0), -1);
    EXPECT_EQ(registry.getGroupCount(), 0);
    EXPECT_EQ(registry.getBrushCount(0), 0);
    EXPECT_FALSE(registry.isGroupCollapsed(-1));
    EXPECT_FALSE(registry.addQuickBrush(3));
    // The number alone does not make a flood fill; the next test stores one under id 6 and gets
    // true.
    EXPECT_FALSE(registry.isFloodFill(6));
    // The counter stands just before the first user id, 10001.
    EXPECT_EQ(registry.lastCustomId(), 10000u);
}

TEST_F(TpBrushPresetsTest, LookupsByIdGroupAndQuickIndex)
{
    const int basic = addGroup(L"Basic");
    const int more = addGroup(L"More");
    add(basic, awBrushPreset::pencil2B, 0);
    add(basic, awBrushPreset::floodFill, 6);
    add(more, awBrushPreset::floodFillAll, 7);
    add(more, awBrushPreset::brushBlur, 250);

    EXPECT_TRUE(registry.isValid(7));
    EXPECT_EQ(registry.getGroupIndex(7), more);
    EXPECT_EQ(registry.getId(more, 1), 250u);
    EXPECT_EQ(&registry.getPreset(basic, 1), &registry.getPresetById(6)) << "the stored values, never a copy";
    EXPECT_EQ(registry.getPresetDefaultById(6).cmdId, 6u);
    EXPECT_TRUE(registry.isFloodFill(6));
    EXPECT_TRUE(registry.isFloodFillAll(7));
    EXPECT_TRUE(registry.isBlur(250));
    EXPECT_TRUE(registry.isStockBrush(250));
    EXPECT_TRUE(registry.isStandardBrush(6));
    // Stock and standard are different questions: 250 is stock without being standard.
    EXPECT_FALSE(registry.isStandardBrush(250));
    EXPECT_EQ(registry.getBrushCount(more), 2);
    EXPECT_EQ(registry.getBrushMaxCount(more), 36);
    EXPECT_EQ(registry.getGroupDisplayName(basic), awString::IString(L"Basic"));
    EXPECT_TRUE(registry.isGroupDragSource(basic));
    EXPECT_TRUE(registry.isDragSource(0));

    EXPECT_TRUE(registry.addQuickBrush(7));
    EXPECT_TRUE(registry.addQuickBrush(0));
    EXPECT_EQ(registry.getQuickBrushCount(), 2);
    EXPECT_EQ(registry.getQuickBrushId(0), 7u);
    // This takes a brush id, unlike getQuickBrushId just above, which takes a position in the
    // list.
    EXPECT_TRUE(registry.isQuickBrush(0));
    EXPECT_TRUE(registry.containsQuickBrush(more));
    EXPECT_FALSE(registry.isQuickBrush(6));
}

TEST_F(TpBrushPresetsTest, GroupNamesStayUnique)
{
    int g = -1;
    addGroup(L"Basic");
    // The last argument asks for merging: with true the existing group's index comes back in g,
    // with false a taken name is replaced by the next free "Set" name.
    registry.addGroup(awString::IString(L"basic"), g, true);
    EXPECT_EQ(g, 0) << "merged by name, ignoring case";
    registry.addGroup(awString::IString(L"basic"), g, false);
    EXPECT_EQ(registry.getGroup(g)->getName(), awString::IString(L"Set 01"));
    registry.addGroup(awString::IString(), g, false);
    EXPECT_EQ(registry.getGroup(g)->getName(), awString::IString(L"Set 02"));
}

TEST_F(TpBrushPresetsTest, ALaterBrushWithTheSameIdTakesTheIdsEntry)
{
    const int g = addGroup(L"Basic");
    add(g, awBrushPreset::pencil2B, 4);
    add(g, awBrushPreset::penLarge, 4);
    EXPECT_EQ(registry.getPresetById(4), withId(awBrushPreset::penLarge, 4));
    // The group keeps both brushes although the id now leads only to the later one. Reading a
    // store file behaves differently and ends up with a single brush.
    EXPECT_EQ(registry.getBrushCount(g), 2);
}

TEST_F(TpBrushPresetsTest, DeleteAndResetKeepHeldBrushesAlive)
{
    const int g = addGroup(L"Basic");
    add(g, awBrushPreset::pencil2B, 0);
    add(g, awBrushPreset::eraserMedium, 10);
    aw::Reference<TpBrushPreset> held = registry.getBrushById(10);
    EXPECT_TRUE(registry.deleteBrush(10));
    EXPECT_FALSE(registry.isValid(10));
    EXPECT_EQ(registry.getBrushCount(g), 1);
    EXPECT_FALSE(registry.deleteBrush(10));
    // The registry has let go of its share, so the local reference is the last one and keeps the
    // brush readable.
    EXPECT_EQ(held->refCount(), 1);
    EXPECT_EQ(held->getPreset().paintOpacity, 0.0f);

    registry.addQuickBrush(0);
    registry.clearLibrary();
    EXPECT_EQ(registry.getGroupCount(), 0);
    EXPECT_EQ(registry.getQuickBrushCount(), 0);
    EXPECT_FALSE(registry.isValid(0));
}

TEST_F(TpBrushPresetsTest, LibraryLimits)
{
    // The limit is 18 groups, so 17 must still leave room.
    for (int i = 0; i < 17; ++i)
        addGroup(L"");
    EXPECT_FALSE(registry.isGroupFull(-1));
    EXPECT_FALSE(registry.isFull());
    const int last = addGroup(L"");
    // Group -1 asks whether another group would fit, not whether a certain group is full.
    EXPECT_TRUE(registry.isGroupFull(-1));
    EXPECT_FALSE(registry.isFull()) << "groups still have room";
    // A capacity of 0 makes even an empty group full. The library counts as full only when no
    // group can be added and the existing groups have no room.
    for (int g = 0; g <= last; ++g)
        registry.setBrushMaxCount(g, 0);
    EXPECT_TRUE(registry.isFull());
    EXPECT_FALSE(registry.isGroupFull(99));
}
