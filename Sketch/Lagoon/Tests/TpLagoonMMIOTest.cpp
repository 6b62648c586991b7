/*
 * Menu definitions go from the static map of TpLagoonMMData through TpLagoonMMIO into
 * LagoonMMDefinition.xml in a temporary folder, and back. A read delivers into that same static
 * map, not into the map passed to it, so a test clears the static map before it reads what it
 * wrote. The map is shared by the whole process, which is why the fixture empties it before and
 * after each test. Files that can't be read in full are expected to be moved to a name ending in
 * .bad with their bytes unchanged.
 */
#include "TpLagoonMMIO.h"

#include "TpLagoonMMData.h"
#include "TpLagoonMarkingMenuMgr.h"
#include "TpLagoonTestSupport.h"

#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using awTest::readFile;
using awTest::writeFile;

awString::IString wide(const std::string& text) { return awString::IString(text.c_str(), awString::eUTF8); }

// Each call makes a fresh object that knows just its folder, so a read can't lean on anything a
// previous write left in memory.
TpLagoonMMIO fileIn(const std::string& folder)
{
    TpLagoonMMIO io;
    io.ourSetLocation(awOS::Filename(wide(folder)));
    return io;
}

int countOf(const std::string& text, const std::string& what)
{
    int count = 0;
    // The search goes on one character after each hit, so overlapping matches would count as well.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The look-up itself makes an entry when the name is missing, so callers check contains() first
// where absence matters.
std::vector<std::uint32_t> cmdsOf(const awString::IString& name)
{
    const auto& cmds = TpLagoonMMData::sGet(name).cmds();
    return std::vector<std::uint32_t>(cmds.begin(), cmds.end());
}

// Fills the static map with the menus the Pro manager supplies. The command ids depend on whether
// a sandbox service is installed, so the command-table set-up has to be in place first.
void storeFactoryDefinitions()
{
    TpLagoonMarkingMenuMgrPro manager;
    for (int i = 0; i < TpLagoonMarkingMenuMgr::kMenuCount; ++i) {
        TpMMDefinition definition;
        definition.setName(manager.getName(i));
        definition.setTooltip(manager.getTooltip(i));
        awString::IString normal, disabled, over, pressed;
        manager.getOverlayeIcons(i, normal, disabled, over, pressed);
        definition.setOverlays(normal, disabled, over, pressed);
        // Zeroed first, because getCmdIds() leaves the array alone for an index it doesn't know.
        std::uint32_t ids[8] = {};
        manager.getCmdIds(i, ids);
        definition.setCmds(ids);
        TpLagoonMMData::sCreate(manager.getName(i), definition);
    }
}

class TpLagoonMMIOTest : public ::testing::Test, public CommandTableTestBase {
protected:
    TpLagoonMMIOTest() { TpLagoonMMData::sClear(); }
    ~TpLagoonMMIOTest() override { TpLagoonMMData::sClear(); }

    awTest::TempFolder tmp;
    // Built from tmp, so it must stay declared after it.
    std::string path = tmp / "LagoonMMDefinition.xml";
};

TEST_F(TpLagoonMMIOTest, WritesTheFilledDefinitionsAndReadsThemBack)
{
    storeFactoryDefinitions();
    (void)TpLagoonMMData::sGet(L"MM7");  // made by a look-up only
    // The map holds eight names by now, but MM7 was never filled, and the checks below expect it
    // to be left out of the file.
    ASSERT_TRUE(fileIn(tmp.path()).write(TpLagoonMMData::sLagoonMMPresetMap()));
    const std::string text = readFile(path);
    EXPECT_NE(text.find("<LagoonMMDefinition version=\"1.1\""), std::string::npos);
    // The space after MM keeps the MMCmd and MMTooltip elements out of the count.
    EXPECT_EQ(countOf(text, "<MM "), 7);
    EXPECT_EQ(text.find("MM7"), std::string::npos);
    // Seven menus with eight commands each.
    EXPECT_EQ(countOf(text, "<MMCmd "), 56);
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(text.find("<MMCmd name=\"" + std::to_string(i) + "\""), std::string::npos);
    EXPECT_LT(text.find("\"MM0\""), text.find("\"MM6\""));

    // Copies are taken before the map is cleared, since they are all that is left to compare the
    // file with.
    std::vector<TpMMDefinition> written;
    for (int i = 0; i < 7; ++i)
        written.push_back(TpLagoonMMData::sGet(TpLagoonMarkingMenuMgr().getName(i)));
    TpLagoonMMData::sClear();
    awPersistentDataMap unused;
    ASSERT_TRUE(fileIn(tmp.path()).read(unused));
    // The map passed in stays empty; the menus arrive in TpLagoonMMData.
    EXPECT_TRUE(unused.empty());
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(TpLagoonMMData::sGet(TpLagoonMarkingMenuMgr().getName(i)) == written[i]);
    }
}

TEST_F(TpLagoonMMIOTest, AMissingOverlayIsWrittenEmpty)
{
    // No overlays are set, yet the attributes must still be written, each with an empty value.
    TpMMDefinition bare;
    bare.setName(L"MM0");
    TpLagoonMMData::sCreate(L"MM0", bare);
    ASSERT_TRUE(fileIn(tmp.path()).write(TpLagoonMMData::sLagoonMMPresetMap()));
    EXPECT_NE(readFile(path).find("normal=\"\" disabled=\"\" rolledOver=\"\" pressed=\"\""), std::string::npos);
}

TEST_F(TpLagoonMMIOTest, ReadsDamagedAndOddFilesWithoutCrashing)
{
    // A menu always ends up with eight commands: three are read and the other five places are
    // filled with 9999.
    const std::vector<std::uint32_t> padded = {500, 502, 501, 9999, 9999, 9999, 9999, 9999};
    const struct {
        const char* name;
        std::string bytes;
        // What read() returns. It can be false while menus were still taken: in the malformed case
        // MM0 was closed before the error and is kept, whereas the unclosed MM1 is dropped.
        bool read;
        bool keptBad;
        // Values are taken in file order. In the nine-command case "x" and the missing value both
        // become 0, then 3 to 8 follow, and the ninth value, 9, is cut off.
        std::vector<std::uint32_t> mm0;  // empty: MM0 not taken
        std::vector<std::uint32_t> mm1;
    } cases[] = {
        {"three commands padded",
         R"(<LagoonMMDefinition version="1.1"><MM name="MM0"><MMCmd name="0" value="500"/>)"
         R"(<MMCmd name="1" value="502"/><MMCmd name="2" value="501"/></MM></LagoonMMDefinition>)",
         true, false, padded, {}},
        {"not a number reads 0, nine cut to eight",
         R"(<LagoonMMDefinition version="1.1"><MM name="MM0"><MMCmd name="0" value="x"/>)"
         R"(<MMCmd/><MMCmd value="3"/><MMCmd value="4"/><MMCmd value="5"/><MMCmd value="6"/>)"
         R"(<MMCmd value="7"/><MMCmd value="8"/><MMCmd value="9"/></MM></LagoonMMDefinition>)",
         true, false, {0, 0, 3, 4, 5, 6, 7, 8}, {}},
        {"value found by name, not by place",
         R"(<LagoonMMDefinition><MM name="MM0"><MMTooltip/><MMCmd value="505"/></MM></LagoonMMDefinition>)",
         true, false, {505, 9999, 9999, 9999, 9999, 9999, 9999, 9999}, {}},
        {"parts outside a menu are ignored",
         R"(<LagoonMMDefinition version="1.1"><MMTooltip value="t"/><MMCmd value="1"/><Other/>)"
         R"(<MM name="MM1"><MMCmd value="517"/></MM></LagoonMMDefinition>)",
         true, false, {}, {517, 9999, 9999, 9999, 9999, 9999, 9999, 9999}},
        {"malformed after the first menu",
         R"(<LagoonMMDefinition version="1.1"><MM name="MM0"><MMCmd value="500"/><MMCmd value="502"/>)"
         R"(<MMCmd value="501"/></MM><MM name="MM1"><MMCmd value="517"/>)",
         false, true, padded, {}},
        {"not XML", "\x01\x02garbage", false, true, {}, {}},
        {"empty file", "", false, true, {}, {}},
        // Refused whole, and kept aside so that the menus written next cannot replace it.
        {"version 1.0 refused", R"(<LagoonMMDefinition version="1.0"><MM name="MM0"><MMCmd value="1"/></MM>)"
                                R"(</LagoonMMDefinition>)",
         false, true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TpLagoonMMData::sClear();
        ::unlink((path + ".bad").c_str());
        // The map and any .bad file of the case before are gone by now, so what is found below
        // comes from this case.
        ASSERT_TRUE(writeFile(path, c.bytes));
        awPersistentDataMap unused;
        EXPECT_EQ(fileIn(tmp.path()).read(unused), c.read);
        EXPECT_EQ(awTest::exists(path + ".bad"), c.keptBad);
        // Whether the file was moved aside or left in place, its bytes must be exactly those
        // written.
        EXPECT_EQ(readFile(c.keptBad ? path + ".bad" : path), c.bytes);
        const auto& map = TpLagoonMMData::sLagoonMMPresetMap();
        // Asked with contains(), since a look-up through sGet() would create the very entry whose
        // absence is being checked.
        EXPECT_EQ(map.contains(L"MM0"), !c.mm0.empty());
        EXPECT_EQ(map.contains(L"MM1"), !c.mm1.empty());
        if (!c.mm0.empty()) {
            EXPECT_EQ(cmdsOf(L"MM0"), c.mm0);
        }
        if (!c.mm1.empty()) {
            EXPECT_EQ(cmdsOf(L"MM1"), c.mm1);
        }
    }
}

TEST_F(TpLagoonMMIOTest, AStoredMenuWinsOverTheFile)
{
    // Differs from the file in all eight places: the file's menu would read as 558 followed by
    // seven times 9999. The read still succeeds although its menu is not taken.
    const std::uint32_t ids[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    TpMMDefinition stored;
    stored.setName(L"MM2");
    stored.setCmds(ids);
    TpLagoonMMData::sCreate(L"MM2", stored);
    ASSERT_TRUE(writeFile(path, R"(<LagoonMMDefinition version="1.1"><MM name="MM2"><MMCmd value="558"/></MM>)"
                                R"(</LagoonMMDefinition>)"));
    awPersistentDataMap unused;
    EXPECT_TRUE(fileIn(tmp.path()).read(unused));
    EXPECT_EQ(cmdsOf(L"MM2"), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(TpLagoonMMIOTest, AMissingFileReadsNothing)
{
    awPersistentDataMap unused;
    EXPECT_FALSE(fileIn(tmp.path()).read(unused));
    // With no file there is nothing to keep aside, unlike the empty file above, which is moved to
    // .bad.
    EXPECT_FALSE(awTest::exists(path + ".bad"));
    EXPECT_TRUE(TpLagoonMMData::sLagoonMMPresetMap().empty());
}

TEST_F(TpLagoonMMIOTest, AnUnwritableFolderKeepsTheOldFile)
{
    ::chmod(tmp.path().c_str(), 0755);
    const std::string folder = tmp / "ro";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string old = folder + "/LagoonMMDefinition.xml";
    ASSERT_TRUE(writeFile(old, "old menus"));
    // Root isn't held back by permission bits, so when the test runs as root the folder and the
    // file are given to another user and the write is left to a child process.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(old.c_str(), 65534, 65534), 0);
    }
    // Comes after the old file is written, because from here on nothing can be created or renamed
    // in the folder.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    storeFactoryDefinitions();
    // The outcome travels back as the exit code, 0 for a successful write and 1 for a refused one.
    // The menus are stored before the child starts, so it has something to write.
    const awTest::ChildOutcome outcome = awTest::runInChild(
        [&] { return fileIn(folder).write(TpLagoonMMData::sLagoonMMPresetMap()) ? 0 : 1; },
        awTest::ChildLimits{-1, true});
    ::chmod(folder.c_str(), 0755);
    // The folder is writable again by this point, before the skip can leave the test, so the
    // temporary folder can be removed.
    if (!outcome.ran)
        GTEST_SKIP() << "cannot run the write as an unprivileged user";
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(readFile(old), "old menus");
}

TEST(TpLagoonMarkingMenuMgr, FactoryDefaults)
{
    // A plain TEST has no fixture, so the command-table set-up is a local object; it starts
    // without a sandbox.
    CommandTableTestBase base;
    TpLagoonMarkingMenuMgrPro manager;
    std::uint32_t ids[8] = {};
    manager.getCmdIds(4, ids);
    EXPECT_EQ(std::vector<std::uint32_t>(ids, ids + 8),
              (std::vector<std::uint32_t>{542, 543, 541, 587, 585, 550, 544, 551}));
    base.useSandbox();
    manager.getCmdIds(4, ids);
    // With the sandbox the fourth and fifth places change from 587 and 585 to 552 and 554; the
    // other six stay.
    EXPECT_EQ(std::vector<std::uint32_t>(ids, ids + 8),
              (std::vector<std::uint32_t>{542, 543, 541, 552, 554, 550, 544, 551}));
    // Index 7 is one past the last menu, MM6. The sevens show that the array isn't even cleared.
    std::uint32_t untouched[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    manager.getCmdIds(7, untouched);
    EXPECT_EQ(untouched[0], 7u);

    awString::IString normal(L"n"), disabled(L"d"), over(L"o"), pressed(L"p");
    manager.getOverlayeIcons(7, normal, disabled, over, pressed);
    EXPECT_EQ(std::wstring(normal.asWChar()), L"n");
    EXPECT_TRUE(manager.getTooltip(7).isEmpty());
    manager.getOverlayeIcons(6, normal, disabled, over, pressed);
    EXPECT_EQ(std::wstring(normal.asWChar()), L"NubMMRight.png");
    // This menu has no disabled picture of its own and repeats the normal name.
    EXPECT_EQ(std::wstring(disabled.asWChar()), L"NubMMRight.png");
    EXPECT_EQ(std::wstring(over.asWChar()), L"NubMMRight_over.png");
    EXPECT_EQ(std::wstring(pressed.asWChar()), L"NubMMRight_pressed.png");
    EXPECT_EQ(std::wstring(manager.getName(3).asWChar()), L"MM3");
    EXPECT_EQ(std::wstring(manager.getTooltip(0).asWChar()), L"Tools | Views");
    EXPECT_TRUE(manager.isCustomizable());
    EXPECT_FALSE(TpLagoonMarkingMenuMgr().isCustomizable());
}

} // namespace
