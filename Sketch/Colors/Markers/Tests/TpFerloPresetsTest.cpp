// The marker colour store over the fixture catalogue: numbering, tabs and selection, custom
// colours and their persistence, and the user's damaged data.

#include "MarkerColorsTestSupport.h"

#include "awFerloPresetIO.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

using markercolors::narrow;
using markercolors::storeCustom;
using markercolors::utf8;

namespace {
// Renders each colour as name#id in the group's order, so one comparison checks place, name and id
// together.
std::vector<std::string> names(const TpFerloGroup* group)
{
    std::vector<std::string> out;
    for (const TpFerloPreset* preset : group->GetPresets())
        out.push_back(narrow(preset->GetName()) + "#" + std::to_string(preset->GetCommandID()));
    return out;
}

// Looks the group up anew on each call, so it still works after a test destroys the store and
// builds another. The result is null until a custom colour has been stored or pushed, so callers
// that dereference it do one of these first.
TpFerloGroup* custom(TpFerloPresets& store) { return store.GetGroup(awString::IString(L"Custom")); }
} // namespace

using TpFerloPresetsTest = MarkerColorsFixture;

TEST_F(TpFerloPresetsTest, LibraryColoursAreNumberedInBuildOrderUnderTheirTabs)
{
    TpFerloGroup* illustration = store().GetGroup(utf8("Illustration"));
    TpFerloGroup* design = store().GetGroup(utf8("Design"));
    ASSERT_NE(illustration, nullptr);
    ASSERT_NE(design, nullptr);
    // Names may repeat within a group: A1 stands here twice, as 20001 and 20003, so only the id
    // tells two colours apart. The numbering runs on through the tabs, with Illustration ending at
    // 20006 and Design starting at 20007.
    EXPECT_EQ(names(illustration->GetChildByIndex(0)), (std::vector<std::string>{"A1#20001", "A2#20002", "A1#20003"}));
    EXPECT_EQ(names(illustration->GetChildByIndex(1)), (std::vector<std::string>{"B1#20004", "B2#20005", "C1#20006"}));
    EXPECT_EQ(names(design->GetChildByIndex(0)), (std::vector<std::string>{"A1#20007"}));
    EXPECT_EQ(names(design->GetChildByIndex(1)), (std::vector<std::string>{"B1#20008", "B2#20009"})) << "Z9 is unknown";
    EXPECT_EQ(design->GetChildCount(), 2) << "the category matches exactly";
    EXPECT_EQ(store().lastCommandId(), 20009u);
    // With no custom colours stored the group is missing altogether, which differs from the empty
    // group that RemoveCustomColors leaves behind.
    EXPECT_EQ(custom(store()), nullptr);

    const TpFerloPreset* a1 = byId(20001);
    EXPECT_EQ(narrow(a1->GetDisplayName()), "Alpha One");
    EXPECT_EQ(a1->GetColor(), (PaintColor{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(illustration->GetChildByIndex(0)->GetRepresentativeColor(), (PaintColor{1.0f, 0.0f, 0.0f, 1.0f}));
    // The first colour group of each tab starts selected; no colour does.
    EXPECT_EQ(illustration->getSelectIndex(), 0);
    EXPECT_EQ(design->getSelectIndex(), 0);
    EXPECT_EQ(store().selectedPreset(), nullptr);
}

TEST_F(TpFerloPresetsTest, ComplementaryColoursStayUnderTheirTabAndNumberAtMostFive)
{
    // Collects the ids of the complementary colours. A null list and an empty one both give an
    // empty vector here, so the null answer is checked directly on the store further down.
    auto complementary = [this](std::uint32_t id) {
        std::vector<std::uint32_t> out;
        if (const auto* list = store().getComplementaryColors(byId(id)))
            for (const TpFerloPreset* p : *list)
                out.push_back(p->GetCommandID());
        return out;
    };
    EXPECT_EQ(complementary(20001), (std::vector<std::uint32_t>{20004, 20005}));
    // The limit counts the names read, not the colours found: the unknown Z9 uses up one of the
    // five, which leaves four ids.
    EXPECT_EQ(complementary(20006), (std::vector<std::uint32_t>{20001, 20002, 20004, 20005})) << "Z9 dropped, five read";
    // Tabs are numbered from 1, so Illustration is 1 and Design is 2.
    store().setCurrentTab(2);
    EXPECT_EQ(complementary(20007), (std::vector<std::uint32_t>{20008, 20009}));
    EXPECT_EQ(store().getComplementaryColors(nullptr), nullptr);
    // A custom colour answers for the library colour it was made from.
    store().setCurrentTab(1);
    TpFerloPreset* copy = store().PushCustomPreset(20001);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(complementary(copy->GetCommandID()), (std::vector<std::uint32_t>{20004, 20005}));
}

TEST_F(TpFerloPresetsTest, PickingUnderOneTabSelectsTheSameGroupIndexUnderTheOther)
{
    TpFerloGroup* illustration = store().GetGroup(utf8("Illustration"));
    TpFerloGroup* design = store().GetGroup(utf8("Design"));
    // 20009 lies in Design's second colour group, so both tabs must move to index 1 although only
    // Design was picked from.
    store().selectPreset(byId(20009), false); // B2 under "Cool Design"
    EXPECT_EQ(store().currentTab(), 2);
    EXPECT_EQ(design->getSelectIndex(), 1);
    EXPECT_EQ(illustration->getSelectIndex(), 1);
    EXPECT_EQ(design->getSelectedColorGroup()->GetName(), utf8("Cool Design"));

    store().selectPreset(byId(20002), false);
    EXPECT_EQ(store().currentTab(), 1);
    EXPECT_EQ(illustration->getSelectIndex(), 0);
    EXPECT_EQ(design->getSelectIndex(), 0);

    // A custom colour changes neither tab nor group.
    TpFerloPreset* copy = store().PushCustomPreset(20009);
    store().selectPreset(copy, false);
    EXPECT_EQ(store().currentTab(), 1);
    EXPECT_EQ(illustration->getSelectIndex(), 0);

    // Choosing a colour group switches to its tab and moves both indices, but the selected colour
    // stays the custom copy.
    store().selectSubGroupByIndex(1, design);
    EXPECT_EQ(store().currentTab(), 2);
    EXPECT_EQ(illustration->getSelectIndex(), 1);
    EXPECT_EQ(store().selectedPreset(), copy);
}

TEST_F(TpFerloPresetsTest, CustomColoursAreNamedByTheirPlace)
{
    TpFerloPreset* first = store().PushCustomPreset(20001);
    store().PushCustomPreset(20004);
    TpFerloPreset* third = store().PushCustomPreset(20005);
    ASSERT_NE(third, nullptr);
    // Custom ids continue after the last library id: 20009 is followed by 20010, 20011 and 20012.
    EXPECT_EQ(names(custom(store())), (std::vector<std::string>{"Custom_001#20010", "Custom_002#20011", "Custom_003#20012"}));
    EXPECT_EQ(narrow(first->GetBaseName()), "A1");
    EXPECT_EQ(narrow(first->GetDisplayName()), "Alpha One");
    // A copy of a copy points at the library colour.
    TpFerloPreset* copyOfCopy = store().PushCustomPreset(first->GetCommandID());
    EXPECT_EQ(narrow(copyOfCopy->GetBaseName()), "A1");
    // The copy of the copy took 20013. Removing it does not free the number, which is why the
    // later push gets 20014.
    ASSERT_TRUE(store().RemovePreset(utf8("Custom"), 20013));

    // Removing the second moves the third's content (and id) into the second place.
    awFerloPreset* thirdRecord = third->record();
    ASSERT_TRUE(store().RemovePreset(utf8("Custom"), 20011));
    EXPECT_EQ(names(custom(store())), (std::vector<std::string>{"Custom_001#20010", "Custom_002#20012"}));
    EXPECT_FALSE(thirdRecord->GetEnable()) << "the last place's record waits, disabled";
    TpFerloPreset* again = store().PushCustomPreset(20002);
    EXPECT_EQ(again->record(), thirdRecord) << "the next push reuses it";
    EXPECT_EQ(names(custom(store())).back(), "Custom_003#20014");

    // Inserting in front of the first shifts every content one place.
    TpFerloPreset* placed = store().InsertCustomPreset(20010, 20008);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(names(custom(store())),
              (std::vector<std::string>{"Custom_001#20015", "Custom_002#20010", "Custom_003#20012", "Custom_004#20014"}));
    EXPECT_EQ(narrow(placed->GetName()), "Custom_001");
    EXPECT_EQ(narrow(placed->GetBaseName()), "B1");

    // A swap exchanges contents and ids but not names: 20010 in the second place and 20014 in the
    // fourth trade, and the second place is still called Custom_002.
    EXPECT_TRUE(store().SwapPresets(utf8("Custom"), 20010, 20014));
    EXPECT_EQ(names(custom(store()))[1], "Custom_002#20014");
    // No colour has id 99, so it is refused in turn as swap partner, as insertion point and as
    // colour to copy. An unknown group name is refused as well.
    EXPECT_FALSE(store().SwapPresets(utf8("Custom"), 20010, 99));
    EXPECT_EQ(store().InsertCustomPreset(99, 20001), nullptr);
    EXPECT_EQ(store().InsertCustomPreset(20010, 99), nullptr);
    EXPECT_FALSE(store().RemovePreset(utf8("Nowhere"), 20010));
}

TEST_F(TpFerloPresetsTest, RemovingTheCustomColoursClearsOnlyACustomSelection)
{
    TpFerloPreset* copy = store().PushCustomPreset(20001);
    store().selectPreset(copy, false);
    store().RemoveCustomColors();
    EXPECT_EQ(store().selectedPreset(), nullptr);
    EXPECT_EQ(custom(store())->GetSize(), 0);

    store().PushCustomPreset(20001);
    // With a library colour selected, removing the custom colours must leave the selection
    // standing.
    store().selectPreset(byId(20002), false);
    store().RemoveCustomColors();
    EXPECT_EQ(store().selectedPreset(), byId(20002));
}

TEST_F(TpFerloPresetsTest, DamagedStoredCustomColoursComeBackDistinctAndNamedByPlace)
{
    // The user's file: a self-referring base name, a pair naming each other, ids that clash with
    // the library, each other, zero and the signed range, and names of other places.
    storeCustom("Custom_002", 20003, "A1");
    // The id 10 is stored twice. The first record keeps it and the second gets a new number.
    storeCustom("Custom_005", 10, "B1");
    storeCustom("Custom_007", 10, "B2");
    storeCustom("Custom_008", 0, "A2");
    // This id and the next lie above 2147483647, the largest signed 32-bit value, so neither can
    // be kept.
    storeCustom("Custom_009", 4294967295u, "B1");
    storeCustom("Custom_010", 2147483648u, "B2");
    storeCustom("Custom_011", 30000, "A2");
    // Its id must not raise the highest one either: the replacements start at 30001, not 31001.
    storeCustom("Custom_012", 31000, "A2", false); // disabled: not loaded

    TpFerloGroup* group = custom(store());
    ASSERT_NE(group, nullptr);
    // Only 10 and 30000 are kept. The replacements count up from 30000 in stored order: 20003
    // becomes 30001, the second 10 becomes 30002, 0 becomes 30003, and the two ids beyond the
    // signed range become 30004 and 30005.
    const std::vector<std::string> expected{"Custom_001#30001", "Custom_002#10", "Custom_003#30002", "Custom_004#30003",
                                            "Custom_005#30004", "Custom_006#30005", "Custom_007#30000"};
    EXPECT_EQ(names(group), expected) << "valid ids kept, the rest after the highest, in stored order";
    std::set<std::uint32_t> ids;
    for (const TpFerloPreset* preset : group->GetPresets()) {
        EXPECT_TRUE(ids.insert(preset->GetCommandID()).second);
        // The lookup by id must lead to the same object as the group's list, so the new ids have
        // to be known to both.
        EXPECT_EQ(byId(preset->GetCommandID()), preset);
        (void)preset->GetDisplayName(); // ends, whatever the base names say
    }
    // Nothing was stored as Custom_001. The record stored as Custom_002 now answers to that name,
    // so the registry is renamed along with the group.
    EXPECT_EQ(awFerloPreset::sGet(utf8("Custom_001"))->GetBaseName(), utf8("A1"));
    EXPECT_EQ(narrow(group->GetPresets()[0]->GetDisplayName()), "Alpha One");
    EXPECT_EQ(store().lastCommandId(), 30005u);
    // The next colour takes the next place's name and a record of its own.
    TpFerloPreset* next = store().PushCustomPreset(20001);
    // Custom_008 was also a stored name, whose record now sits in the fourth place. The push must
    // not get that record back, and the seventh colour must stay as it was.
    EXPECT_EQ(narrow(next->GetName()), "Custom_008");
    EXPECT_EQ(group->GetSize(), 8);
    EXPECT_EQ(names(group)[6], "Custom_007#30000");
}

TEST_F(TpFerloPresetsTest, DisplayNamesEndOnBaseNamesThatComeBack)
{
    storeCustom("Custom_001", 30001, "Custom_001");
    storeCustom("Custom_002", 30002, "Custom_003");
    storeCustom("Custom_003", 30003, "Custom_002");
    storeCustom("Custom_004", 30004, "Custom_002");
    // 30001 names itself, 30002 and 30003 name each other, and 30004 leads into that pair. None of
    // them reaches a library colour, so each display name ends up empty.
    for (std::uint32_t id : {30001u, 30002u, 30003u, 30004u}) {
        ASSERT_NE(byId(id), nullptr);
        EXPECT_EQ(narrow(byId(id)->GetDisplayName()), "") << id;
    }
}

TEST_F(TpFerloPresetsTest, OnlyAnotherPlacesNameStoredStillGivesANewColourItsOwnRecord)
{
    // The only stored colour moves to the first place, so the next push needs the very name this
    // record was stored under. If the old name still led to it, both colours would share one
    // record.
    storeCustom("Custom_002", 40000, "B1");
    ASSERT_EQ(custom(store())->GetSize(), 1);
    TpFerloPreset* pushed = store().PushCustomPreset(20001);
    EXPECT_EQ(names(custom(store())), (std::vector<std::string>{"Custom_001#40000", "Custom_002#40001"}));
    EXPECT_EQ(custom(store())->GetPresets()[0]->GetColor(), awFerloPreset::sGet(utf8("Custom_001"))->GetColor());
    EXPECT_NE(pushed->record(), custom(store())->GetPresets()[0]->record());
}

TEST_F(TpFerloPresetsTest, WithoutResourcesTheStoreIsEmptyAndCustomColoursStillLoad)
{
    // The store has to go before the catalogue is replaced, because the colours are read when a
    // store is built. The next store() call then builds from nothing.
    TpFerloPresets::sDestroy();
    useCatalogue(nullptr, nullptr);
    storeCustom("Custom_001", 20001, "A1");
    TpFerloGroup* illustration = store().GetGroup(utf8("Illustration"));
    ASSERT_NE(illustration, nullptr);
    EXPECT_EQ(illustration->GetChildCount(), 0);
    // The index is 0 even with no colour groups, so it does not promise that a child exists.
    EXPECT_EQ(illustration->getSelectIndex(), 0);
    EXPECT_EQ(custom(store())->GetSize(), 1);
    // There is no third group and no parent given; the call only has to return.
    store().selectSubGroupByIndex(3, nullptr);
    // Without library colours the id 20001 is free, so the stored custom colour keeps it and is
    // the one copied here. Its base name A1 finds no library colour, hence the empty display name.
    TpFerloPreset* copy = store().PushCustomPreset(20001);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(narrow(copy->GetDisplayName()), "");
}

TEST_F(TpFerloPresetsTest, CustomColoursSurviveAQuitAndAStart)
{
    awTest::TempFolder folder;
    store().PushCustomPreset(20001);
    store().PushCustomPreset(20004);
    store().PushCustomPreset(20009);
    // The swap puts the ids in the order 20012, 20011, 20010, so a load that sorted by id would be
    // noticed.
    ASSERT_TRUE(store().SwapPresets(utf8("Custom"), 20010, 20012));
    const std::vector<std::string> before = names(custom(store()));
    std::vector<std::string> displayBefore;
    for (const TpFerloPreset* p : custom(store())->GetPresets())
        displayBefore.push_back(narrow(p->GetDisplayName()) + "/" + narrow(p->GetBaseName()));

    awFerloPresetIO io;
    io.ourSetLocation(awOS::Filename(utf8(folder.path())));
    ASSERT_TRUE(io.write(awFerloPreset::sFerloPresetMap()));

    // The next start.
    TpFerloPresets::sDestroy();
    // The registry outlives the store, so it is emptied too; otherwise the colours could come from
    // memory and not from the file.
    markercolors::clearCustomRegistry();
    ASSERT_TRUE(io.read(awFerloPreset::sFerloPresetMap()));
    EXPECT_EQ(names(custom(store())), before);
    std::vector<std::string> displayAfter;
    for (const TpFerloPreset* p : custom(store())->GetPresets())
        displayAfter.push_back(narrow(p->GetDisplayName()) + "/" + narrow(p->GetBaseName()));
    EXPECT_EQ(displayAfter, displayBefore);

    // A write cut short by a file-size limit leaves the stored file whole.
    const std::string stored = awTest::readFile(folder / "ferloPresets.xml");
    // The added colours make the new content differ from the stored file, so an overwrite would
    // show in the last comparison.
    for (int i = 0; i < 40; ++i)
        store().PushCustomPreset(20002);
    // The size limit holds for a whole process, so it is set in a child and the test process can
    // go on writing.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write past 200 bytes fail
        // with an error that the code under test can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{200, 200};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Leaves at once, so the child does not run the rest of the tests or the exit handlers
        // copied from the parent. The status is 0 when the write reported failure, the outcome
        // wanted here.
        _exit(io.write(awFerloPreset::sFerloPresetMap()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut write reports failure";
    EXPECT_EQ(awTest::readFile(folder / "ferloPresets.xml"), stored);
}
