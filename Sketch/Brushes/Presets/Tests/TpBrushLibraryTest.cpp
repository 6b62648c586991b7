/*
 * Checks the brush library from its factory contents to its XML output: groups, display names,
 * moves, deletions, the quick list, marking menu commands and the manager that reads the library.
 * Brushes are known by id, and the quick list stores ids only, so it can outlive the brushes it
 * names. Most tests work on the fixture's own library, filled anew for each test, while the brush
 * manager test has to fill and clear the shared one. Many checks compare whole id lists, so a
 * wrong order fails as surely as a missing brush.
 */
#include "TpBrushManager.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresets.h"

#include "awTestFiles.h"
#include "awTestTempFolder.h"
#include "awXMLXMLFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using awString::IString;
using P = awBrushPreset;

std::string libText(const IString& s) { return s.asUTF8(); }

// Gives the ids in the order of the group, so a comparison checks the sequence as well as the
// contents.
std::vector<std::uint32_t> groupIds(const TpBrushPresets& library, int g)
{
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < library.getBrushCount(g); ++i)
        ids.push_back(library.getId(g, i));
    return ids;
}

// Records what the library asks of the marking menus.
class RecordingMarkingMenus final : public TpMarkingMenuLink {
public:
    // The recorder installs itself for its own lifetime. It must be made before the calls it is to
    // record, and a second one would take its place.
    RecordingMarkingMenus() { sInstall(this); }
    ~RecordingMarkingMenus() override { sInstall(nullptr); }
    bool getBrushMMCmdId(std::uint32_t brushId, std::uint32_t& cmdId) override
    {
        // A false answer leaves the brush under its own id, as brush 10005 shows later. Only brush
        // 0 is given another command.
        if (brushId != 0)
            return false;
        cmdId = 500; // the pencil's built-in command
        return true;
    }
    bool getIcons(std::uint32_t, IString&, IString&) override { return false; }
    // The map is keyed by command id, so registering a command again replaces its entry and a
    // count is at most 1.
    void addDIY(const CustomBrushMMData& data) override { commands[data.cmdId] = libText(data.name); }
    void delDIY(std::uint32_t cmdId) override { commands.erase(cmdId); }
    std::map<std::uint32_t, std::string> commands;
};

} // namespace

// A registry of its own with the factory library, as on a first start.
class TpBrushLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The quick list refers to library brushes by id, so the brushes are made first.
        library.initStockBrushes();
        library.initQuickBrushes();
    }
    // A user brush of the given type and name placed at the end of group g.
    std::uint32_t addUserBrush(int g, P::eMediaType type, const wchar_t* name, std::uint32_t id)
    {
        // The preset starts from the defaults of its type, and then its identity is written over
        // them. The caller chooses the id and has to keep it unique; the tests use ids above 10000
        // for user brushes.
        P preset = TpBrushPresetEngine::brushDefaultForMediaType(type);
        preset.mediaType = type;
        preset.cmdId = id;
        preset.personalizedName = name;
        library.addPresetToGroup(library.getGroup(g), new TpBrushPreset(preset));
        return id;
    }
    TpBrushPresets library;
};


TEST_F(TpBrushLibrary, FirstStartBuildsTheEightStockGroupsAndTheQuickList)
{
    const struct { const char* name; int count; } groups[] = {
        {"Basic", 14}, {"Ferlo", 6}, {"Synthetic Paint", 18}, {"Traditional", 17},
        {"Texture", 17}, {"Shape", 13}, {"Splatter", 7}, {"Smudge", 9},
    };
    // An ASSERT, because the loop below reads groups 0 to 7 without checking again.
    ASSERT_EQ(library.getGroupCount(), 8);
    int total = 0;
    for (int g = 0; g < 8; ++g) {
        EXPECT_EQ(libText(library.getGroup(g)->getName()), groups[g].name);
        EXPECT_EQ(library.getBrushCount(g), groups[g].count) << groups[g].name;
        total += library.getBrushCount(g);
    }
    EXPECT_EQ(total, 101);
    // The list order is the display order and does not follow the ids: 18 and 19 come before 14.
    EXPECT_EQ(groupIds(library, 1), (std::vector<std::uint32_t>{18, 19, 14, 15, 16, 17}));
    EXPECT_EQ(groupIds(library, 0)[1], 1u);
    EXPECT_EQ(groupIds(library, 7).front(), 149u);

    // A multiset keeps duplicates. Groups 3 to 6 hold 17 + 17 + 13 + 7 = 54 brushes, and 201 to
    // 254 is 54 ids, so the size together with one hit per id proves that none is missing,
    // repeated or foreign.
    std::multiset<std::uint32_t> legacy;
    for (int g = 3; g <= 6; ++g)
        for (std::uint32_t id : groupIds(library, g))
            legacy.insert(id);
    ASSERT_EQ(legacy.size(), 54u);
    for (std::uint32_t id = 201; id <= 254; ++id)
        EXPECT_EQ(legacy.count(id), 1u) << id;

    const std::vector<std::uint32_t> quick = library.quickGroup().ids();
    const std::vector<std::uint32_t> expected = {0,   2,   4,   6,   10,  12,  18,  14,  16,  100, 102, 149,
                                                 151, 211, 213, 234, 244, 217, 1,   3,   5,   210, 11,  13,
                                                 19,  15,  17,  101, 110, 150, 155, 212, 214, 235, 219, 218};
    EXPECT_EQ(quick, expected);
    for (std::uint32_t id : quick)
        EXPECT_TRUE(library.isValid(id)) << id;
}

TEST_F(TpBrushLibrary, StockValuesAndTemplates)
{
    // The library's brush and the template of its media type are two objects of equal values.
    const aw::Reference<TpBrushPreset> brush5 = library.getBrushById(5);
    const aw::Reference<TpBrushPreset> template2 = library.getMediaTypePreset(P::eBrush);
    ASSERT_TRUE(brush5 && template2);
    EXPECT_NE(brush5.get(), template2.get());
    EXPECT_EQ(brush5->getPreset(), template2->getPreset());
    // getPreset gives access to the stored settings, so this edit changes the library's brush
    // itself. The template must not follow it.
    brush5->getPreset().maxRadius = 3;
    EXPECT_NE(template2->getPreset().maxRadius, 3.0f);

    // at() throws for a name that is not there, so a missing parameter fails the test and is not
    // read as zero.
    const auto meta = [&](std::uint32_t id, const wchar_t* name) {
        return library.getPresetById(id).metaParameters.at(IString(name)).value;
    };
    // The size parameter and the radius are stored separately and need not agree: 105.6 here
    // against 105.8 below. The same holds for the blending and strength pairs that follow.
    EXPECT_FLOAT_EQ(meta(107, L"size"), 105.6f);
    EXPECT_FLOAT_EQ(library.getPresetById(107).maxRadius, 105.8f);
    EXPECT_FLOAT_EQ(meta(102, L"smudge_blending"), 0.82f);
    EXPECT_FLOAT_EQ(library.getPresetById(102).blending, 0.21f);
    EXPECT_FLOAT_EQ(meta(151, L"smudge_strength"), 0.75f);
    EXPECT_FLOAT_EQ(library.getPresetById(151).strength, 0.27f);
    EXPECT_FLOAT_EQ(library.smudgeDefault()->getPreset().minOpacity, 0.8f);
    EXPECT_EQ(library.getPresetById(104).strokeParms.stampBlendStyle, StrokeParameters::eAcrylic);
    EXPECT_EQ(libText(library.getPresetById(104).textureName), "Web.tif");
    EXPECT_TRUE(library.syntheticPaintDefault()->getPreset().strokeParms.rotateToStroke);
    EXPECT_EQ(library.colorlessBlenderDefault()->getPreset().strokeParms.stampBlendStyle,
              StrokeParameters::eMarkerColorless);
    // The library pencil is the pencil default: maxRadius 2.1, with its id in both settings.
    EXPECT_NEAR(library.getPresetById(0).maxRadius, 2.1f, 1e-5);
    EXPECT_EQ(library.getPresetDefaultById(0).cmdId, 0u);
    EXPECT_EQ(library.getPresetDefaultById(250).cmdId, 250u);
    EXPECT_EQ(libText(library.getBrushById(250)->getName()), "Scratches");
    EXPECT_EQ(libText(library.getBrushById(250)->getIconBaseName()), "Scrathes");
}

TEST_F(TpBrushLibrary, DisplayNamesAndTypes)
{
    const int g = 0;
    addUserBrush(g, P::ePencil, L"", 10001);
    addUserBrush(g, P::eCustom, L"", 10002);
    struct Case { std::uint32_t id; const char* name; };
    // An empty name makes the library build one from the media type. Neither 12345 nor 9999 has a
    // brush, but 12345 lies above 10000, where the custom ids are, and so gets the prefix with no
    // type after it.
    const Case cases[] = {
        {10001, "Custom Pencil"}, {10002, "Do-It-Yourself Brush"}, {12345, "Custom "}, {9999, ""},
        {0, "Pencil"},            {105, "Synthetic Bristle Round Brush"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(libText(library.getBrushDisplayName(c.id)), c.name) << c.id;

    EXPECT_EQ(libText(library.getBrushDisplayType(10)), "Eraser");
    // This sets the flag on the library's own preset, so the next question about brush 10 sees it.
    // The marker rule then wins over the eraser rule.
    library.getPresetById(10).strokeParms.useMarkerBlend = true;
    EXPECT_EQ(libText(library.getBrushDisplayType(10)), "Marker") << "rules are tried in order";
    EXPECT_EQ(libText(library.getBrushDisplayType(149)), "Smudge");
    EXPECT_EQ(libText(library.getBrushDisplayType(100)), "Synthetic Paint");
    EXPECT_EQ(libText(library.getBrushDisplayType(12)), "Flood Fill");
    EXPECT_EQ(libText(library.getBrushDisplayType(201)), "Standard");
    EXPECT_EQ(libText(library.getBrushDisplayType(777)), "");
    EXPECT_EQ(libText(library.getMediaDisplayName(P::eAirbrush)), "Airbrush");
    EXPECT_EQ(libText(library.getMediaDisplayName(P::eCustom)), "Do-It-Yourself Brush");
    // The name of a media type and the type shown for a brush are separate lookups: brush 149 is
    // shown as Smudge, while the smudge media type has no name here.
    EXPECT_EQ(libText(library.getMediaDisplayName(P::eSmudge)), "");

    EXPECT_TRUE(library.setGroupDisplayName(2, IString(L"<My> \"set\" & 'co'")));
    // The characters < > \" ' and & are removed and nothing takes their place. The two spaces are
    // those that stood on either side of the &.
    EXPECT_EQ(libText(library.getGroupDisplayName(2)), "My set  co");
    // Nothing is left of this name once the characters are removed. The call still succeeds, and
    // the group shows its internal name again.
    EXPECT_TRUE(library.setGroupDisplayName(2, IString(L"<>\"'&")));
    EXPECT_EQ(libText(library.getGroup(2)->getDisplayName()), "Synthetic Paint") << "empty: the internal name";
    // The valid indexes are 0 to 7, so 8 is the first one refused.
    EXPECT_FALSE(library.setGroupDisplayName(8, IString(L"x")));

    TpBrushPresetGroup numbered;
    numbered.setName(IString(L"My Preset 012"));
    // Text before the word Preset is dropped and the number loses its leading zero. Without a
    // number, as in the next case, the name stays as it is.
    EXPECT_EQ(libText(numbered.getDisplayName()), "Preset 12");
    numbered.setName(IString(L"Preset x"));
    EXPECT_EQ(libText(numbered.getDisplayName()), "Preset x");
}

TEST_F(TpBrushLibrary, GroupsAndLimits)
{
    int index = -1;
    // With the last argument true, an existing group of that name is reused and its index
    // returned. With false, a new group is made every time.
    EXPECT_TRUE(library.addGroup(IString(L"Basic"), index, true));
    EXPECT_EQ(index, 0);
    library.addGroup(IString(), index, false);
    EXPECT_EQ(libText(library.getGroup(index)->getName()), "Set 01");
    // The name differs from Basic only in case, so it counts as taken and the next free numbered
    // name is used.
    library.addGroup(IString(L"basic"), index, false);
    EXPECT_EQ(libText(library.getGroup(index)->getName()), "Set 02");
    // The new group goes behind the given index, so 0 puts it at position 1. An index past the
    // end, such as 99 below, appends.
    EXPECT_TRUE(library.insertGroup(IString(L"Between"), 0, false));
    EXPECT_EQ(libText(library.getGroup(1)->getName()), "Between");
    EXPECT_TRUE(library.insertGroup(IString(L"Last"), 99, false));
    EXPECT_EQ(libText(library.getGroup(library.getGroupCount() - 1)->getName()), "Last");
    const int count = library.getGroupCount();
    EXPECT_TRUE(library.insertGroup(IString(L"LAST"), 0, true));
    EXPECT_EQ(library.getGroupCount(), count) << "merged: nothing made";

    // There are 12 groups at this point. At 17 there is still room for one more, and the 18th
    // fills the list; the index -1 asks about the list of groups and not about one of them.
    while (library.getGroupCount() < 17)
        library.addGroup(IString(), index, false);
    EXPECT_FALSE(library.isGroupFull(-1));
    library.addGroup(IString(), index, false);
    EXPECT_TRUE(library.isGroupFull(-1));
    EXPECT_FALSE(library.isFull());

    // A group read with more brushes than its maximum is full.
    library.setBrushMaxCount(0, 10);
    EXPECT_TRUE(library.isGroupFull(0));

    EXPECT_FALSE(library.deleteGroup(-1));
    EXPECT_FALSE(library.deleteGroup(library.getGroupCount()));
    EXPECT_TRUE(library.isValid(5));
    EXPECT_TRUE(library.deleteGroup(0));
    EXPECT_FALSE(library.isValid(5));
    // Deleting a group leaves its ids in the quick list, so a quick id has to be checked with
    // isValid before its brush is used.
    EXPECT_TRUE(library.quickGroup().hasBrush(5)) << "quick ids stay";
}

TEST_F(TpBrushLibrary, MovingBrushes)
{
    // As the brush to insert before, this value means the end of the group.
    const std::uint32_t k = TpBrushPresets::kNoBrush;
    struct Case { const char* what; std::uint32_t id; int target; std::uint32_t before; bool ok; };
    const Case refused[] = {
        {"onto its own place", 5, 0, 5, false},
        {"before a brush of another group", 5, 0, 18, false},
        {"into another group, before a brush not there", 5, 1, 100, false},
        {"into a group that is not there", 5, 42, k, false},
        {"an unknown brush", 777, 1, k, false},
        {"before an unknown brush", 5, 0, 777, false},
    };
    const std::vector<std::uint32_t> basic = groupIds(library, 0);
    const std::vector<std::uint32_t> ferlo = groupIds(library, 1);
    // A refused move must leave both groups as they were. Taking the brush out before checking the
    // target would lose it here.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(library.moveBrush(c.id, c.target, c.before));
        EXPECT_EQ(groupIds(library, 0), basic);
        EXPECT_EQ(groupIds(library, 1), ferlo);
    }
    // The group holds six brushes, so this maximum makes it exactly full. It is raised again below
    // so that the next moves can succeed.
    library.setBrushMaxCount(1, 6);
    EXPECT_FALSE(library.moveBrush(5, 1, k)) << "a full target";
    EXPECT_EQ(groupIds(library, 0), basic);
    library.setBrushMaxCount(1, 36);

    EXPECT_TRUE(library.moveBrush(5, 1, 14));
    EXPECT_EQ(groupIds(library, 1), (std::vector<std::uint32_t>{18, 19, 5, 14, 15, 16, 17}));
    EXPECT_EQ(library.getGroupIndex(5), 1);
    // A target of -1 means the group the brush is in now, which is group 1 after the move above.
    EXPECT_TRUE(library.moveBrush(5, -1, k));
    EXPECT_EQ(groupIds(library, 1).back(), 5u);
    // A move to an earlier place in the same group: 17 lands directly before 19, and the brushes
    // between shift back by one.
    EXPECT_TRUE(library.moveBrush(17, 1, 19));
    EXPECT_EQ(groupIds(library, 1), (std::vector<std::uint32_t>{18, 17, 19, 14, 15, 16, 5}));

    // Within a group: the shift of the brushes between.
    TpBrushPresetGroup group;
    // The group's own moveBrush works with positions, unlike the library's, which takes ids. In
    // this list the id is the position plus one.
    for (std::uint32_t id : {1, 2, 3, 4, 5}) {
        P p;
        p.cmdId = id;
        group.addBrush(new TpBrushPreset(p));
    }
    const auto order = [&] {
        std::vector<std::uint32_t> ids;
        for (int i = 0; i < group.getBrushCount(); ++i)
            ids.push_back(group.getBrush(i)->getId());
        return ids;
    };
    // The second position is where the brush ends up after the move: 1 goes to position 3, and 2,
    // 3 and 4 each move forward by one. The opposite call below restores the order.
    group.moveBrush(0, 3);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{2, 3, 4, 1, 5}));
    group.moveBrush(3, 0);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    // The last position is 4, so a move to 5 changes nothing.
    group.moveBrush(2, 5);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(group.removeBrushAt(5));
    EXPECT_TRUE(group.removeBrushAt(4));
}

TEST_F(TpBrushLibrary, TheNextBrushAfterADeletion)
{
    int g = -1;
    library.addGroup(IString(L"Three"), g, false);
    addUserBrush(g, P::ePencil, L"a", 10001);
    addUserBrush(g, P::ePencil, L"b", 10002);
    addUserBrush(g, P::ePencil, L"c", 10003);
    int lone = -1;
    library.addGroup(IString(L"Lone"), lone, false);
    addUserBrush(lone, P::ePencil, L"d", 10004);

    // A deletedGroup of -1 asks about deleting just the brush; another value asks about deleting
    // that whole group. The question itself deletes nothing, so all cases can share one library.
    struct Case { std::uint32_t id; int deletedGroup; std::uint32_t next; };
    const Case cases[] = {
        {10003, -1, 10002},         // the last of three: the one before
        {10001, -1, 10002},         // the one after
        {10004, -1, 0},             // alone in its group: the first brush of group 0
        {5, lone, 5},               // a brush outside the deleted group stays
        {10001, g, 10004},          // the first brush of a later group
        {10004, lone, 10003},       // none later: the last of the nearest earlier group
        {777, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(library.getNextBrush(c.id, c.deletedGroup), c.next) << c.id << " in " << c.deletedGroup;
}

TEST(TpBrushPresetQuickGroup, ReplacingSwapsOrFails)
{
    struct Case { std::vector<std::uint32_t> before; bool ok; std::vector<std::uint32_t> after; };
    // The call puts 7 in the place of 3. If 7 is already listed, the two trade places, so no id
    // appears twice: 1, 3, 7 becomes 1, 7, 3. If 3 is not listed, the call fails and the list
    // stays the same.
    const Case cases[] = {
        {{1, 3, 5}, true, {1, 7, 5}},
        {{1, 3, 7}, true, {1, 7, 3}},
        {{1, 5}, false, {1, 5}},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        TpBrushPresetQuickGroup quick;
        for (std::uint32_t id : c.before)
            quick.addBrush(id);
        EXPECT_EQ(quick.replaceBrush(7, 3), c.ok);
        EXPECT_EQ(quick.ids(), c.after);
    }
}

TEST_F(TpBrushLibrary, ResetRebuildsTheFactoryLibrary)
{
    RecordingMarkingMenus menus;
    const int g = 1;
    addUserBrush(g, P::eAirbrush, L"Mine", 10005);
    library.addCustomBrushesToMM();
    EXPECT_EQ(menus.commands.at(10005), "Mine");
    EXPECT_EQ(menus.commands.at(500), "Pencil") << "the pencil under its built-in command";
    EXPECT_EQ(menus.commands.count(201), 0u) << "legacy texture brushes have no command";
    // The reference keeps this brush alive through the reset, which drops it from the library.
    const aw::Reference<TpBrushPreset> held = library.getBrushById(10005);

    library.reset();
    EXPECT_EQ(library.getGroupCount(), 8);
    EXPECT_EQ(library.getBrushCount(1), 6);
    EXPECT_FALSE(library.isValid(10005));
    EXPECT_EQ(menus.commands.count(10005), 0u);
    EXPECT_EQ(menus.commands.count(500), 1u) << "stock commands are registered again";
    // The numbering of custom brushes starts over as well, so an id such as 10005 can be given out
    // again after a reset.
    EXPECT_EQ(library.lastCustomId(), 10000u);
    EXPECT_EQ(library.getQuickBrushCount(), 36);
    EXPECT_EQ(libText(held->getPreset().personalizedName), "Mine") << "a held brush lives on";

    library.deleteBrush(0);
    // The command to remove is 500 and not the brush id 0, so deletion has to translate the id in
    // the same way as registration does.
    EXPECT_EQ(menus.commands.count(500), 0u) << "deleting a brush removes its command";
}

TEST_F(TpBrushLibrary, AStoredLibraryWithoutMarkerPensGetsThemAndANewQuickList)
{
    // This library stands for one read from a user's settings: one group of five custom pencils
    // and a quick list with a single entry, but no Ferlo group.
    TpBrushPresets stored;
    int g = -1;
    stored.addGroup(IString(L"Mine"), g, true);
    for (std::uint32_t id = 10001; id <= 10005; ++id) {
        P p = TpBrushPresetEngine::brushDefaultForMediaType(P::ePencil);
        p.cmdId = id;
        stored.addPresetToGroup(stored.getGroup(g), new TpBrushPreset(p));
    }
    stored.addQuickBrush(10003);
    stored.mergePresetsWithUserSetting();
    ASSERT_EQ(stored.getGroupCount(), 2);
    EXPECT_EQ(libText(stored.getGroup(1)->getName()), "Ferlo");
    EXPECT_TRUE(stored.quickBrushesReset());
    // The old quick list is replaced. The new one takes every second brush of each group from the
    // first on, 10001, 10003, 10005 and then 18, 14, 16. After that come the ones skipped, 10002,
    // 10004 and then 19, 15, 17.
    EXPECT_EQ(stored.quickGroup().ids(),
              (std::vector<std::uint32_t>{10001, 10003, 10005, 18, 14, 16, 10002, 10004, 19, 15, 17}));

    // A library that has them is left alone.
    TpBrushPresets complete;
    complete.initStockBrushes();
    complete.addQuickBrush(0);
    complete.mergePresetsWithUserSetting();
    EXPECT_FALSE(complete.quickBrushesReset());
    // The single quick entry survives, although it is far shorter than the factory list.
    EXPECT_EQ(complete.getQuickBrushCount(), 1);
}

TEST_F(TpBrushLibrary, WritingGroupsBrushesAndTheQuickList)
{
    awTest::TempFolder folder;
    const std::string path = folder / "library.xml";
    awXML::XMLFileWriter writer;
    ASSERT_TRUE(writer.open(IString(path.c_str(), awString::eUTF8)));
    writer.beginDocument();
    writer.beginElement(IString(L"brushPresets"));
    library.setGroupDisplayName(1, IString(L"Markers"));
    library.collapseGroup(1, true);
    EXPECT_TRUE(library.write(&writer));
    // Index 8 is one past the last group. The call is refused, and the writer can go on to finish
    // the document.
    EXPECT_FALSE(library.write(8, &writer));
    writer.endDocument();
    // The file is read back next, so the writer has to be closed first to have everything on disk.
    ASSERT_TRUE(writer.close());
    const std::string text = awTest::readFile(path);
    EXPECT_NE(text.find("<group name=\"Ferlo\" displayName=\"Markers\" collapsed=\"true\" maxCount=\"36\">"),
              std::string::npos);
    const std::size_t brush = text.find("<brush name=\"Ferlo Multi-liner\">");
    ASSERT_NE(brush, std::string::npos);
    // Both searches start at the brush element, so tags of earlier brushes cannot match. A tag
    // that is not found gives npos, the largest value, and fails the comparison in which it stands
    // on the left.
    const std::size_t run = text.find("<strokeParameters", brush);
    const std::size_t defaults = text.find("<default>", brush);
    EXPECT_LT(run, defaults);
    EXPECT_LT(defaults, text.find("</brush>", brush));
    EXPECT_LT(text.find("</groups>"), text.find("<quickGroup>"));
    // The last quick id is 218, so this text also shows that the list was written to its end and
    // in order.
    EXPECT_NE(text.find("<cmdId value=\"218\"/>\n  </quickGroup>"), std::string::npos);
}

TEST_F(TpBrushLibrary, TheBrushManagerListsQuickBrushesAndGroups)
{
    // The manager reads the shared library, not the fixture's. It is cleared first because an
    // earlier test may have left brushes in it, and again at the end for the tests that follow.
    TpBrushPresets* shared = TpBrushPresets::theOne();
    shared->clearLibrary();
    shared->initStockBrushes();
    shared->initQuickBrushes();
    TpBrushManager& manager = TpBrushManager::instance();
    EXPECT_EQ(manager.getQuickAccessBrushes(true).size(), 36u);
    // The two blank entries show whether the call clears the vector. Eight groups are added behind
    // them, which gives 10, and so the loop below starts at 2.
    std::vector<TpBrushManager::BrushGroupInfo> groups(2);
    EXPECT_TRUE(manager.getAllPreDefinedGroupInfo(groups));
    ASSERT_EQ(groups.size(), 10u) << "appended to what was there";
    std::size_t brushes = 0;
    for (std::size_t i = 2; i < groups.size(); ++i)
        brushes += groups[i].brushes.size();
    EXPECT_EQ(brushes, 101u);
    EXPECT_EQ(libText(groups[2].brushes[0].displayName), "Pencil");
    EXPECT_EQ(libText(groups[2].brushes[0].normalIcon), "palette_pencil.png");
    EXPECT_EQ(libText(groups[2].brushes[0].selectedIcon), "palette_pencil_over.png");
    TpBrushManager::BrushIconInfo unknown;
    // An unknown id still succeeds: the id is filled in and the name stays empty, so the result
    // does not tell whether the brush exists.
    EXPECT_TRUE(manager.getBrushIconInfo(777, unknown));
    EXPECT_EQ(unknown.id, 777u);
    EXPECT_EQ(libText(unknown.displayName), "");
    shared->clearLibrary();
}
