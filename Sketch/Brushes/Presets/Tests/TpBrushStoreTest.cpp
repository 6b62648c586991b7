/*
 * Tests how the brush library is kept in XML files and how user brushes come into being. Libraries
 * are written, read back and compared, small hand-made files check the reading rules one at a
 * time, and exchange files carry a group or a brush into another library under new ids. Two
 * further tests cover trouble with the store: a damaged file and a write that cannot finish. The
 * last test adds and copies user brushes. Temporary folders hold the files, but the shared library
 * and the texture manager are process-wide, so the tests that use them also reset them.
 */
#include "TpBrushLibraryIO.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresetIO.h"
#include "TpBrushPresets.h"
#include "TpCustomBrushManager.h"

#include "awOSFileUtils.h"
#include "awPersistentDataMap.h"
#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using awString::IString;
using P = awBrushPreset;

std::string storeText(const IString& s) { return s.asUTF8(); }
// The conversion names UTF-8 explicitly, so temporary paths with other than plain ASCII letters
// survive it.
IString storePath(const std::string& s) { return IString(s.c_str(), awString::eUTF8); }

// The ids come in the group's own order, so comparing the lists checks order as well as content.
std::vector<std::uint32_t> idsOf(const TpBrushPresets& library, int g)
{
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < library.getBrushCount(g); ++i)
        ids.push_back(library.getId(g, i));
    return ids;
}

// One brush element of a store file.
std::string brushXml(const char* name, std::uint32_t id, float maxRadius = 4)
{
    // The radius is written by std::to_string with six decimals, so 4 appears as 4.000000.
    return std::string("<brush name=\"") + name + "\"><mediaType value=\"pencil\" cmdId=\"" + std::to_string(id) +
           "\"/><brushParameters minRadius=\"1\" maxRadius=\"" + std::to_string(maxRadius) + "\"/></brush>";
}

std::string brushXml(const char* name, const char* id)
{
    // Taking the id as text allows values such as -1 that the other overload cannot express. Id 0
    // has to be passed as "0", because a literal 0 would fit both overloads.
    return std::string("<brush name=\"") + name + "\"><mediaType value=\"pencil\" cmdId=\"" + id + "\"/></brush>";
}

// Reads xml (the body of a store file of the given version) into library; the read's answer.
bool readStore(TpBrushPresets& library, const std::string& body, bool import = false, const char* version = "1.3")
{
    // The folder lives only until this function returns, so the library must not need the file
    // after the read.
    awTest::TempFolder folder;
    const std::string path = folder / "brushPresets.xml";
    std::string root = "<brushPresets";
    // A null version leaves the attribute out altogether, which is not the same as an empty one.
    if (version)
        root += std::string(" version=\"") + version + "\"";
    awTest::writeFile(path, "<?xml version=\"1.0\"?>" + root + ">" + body + "</brushPresets>");
    return TpBrushPresetIO(import).read(library, storePath(path));
}

} // namespace

TEST(TpBrushPresetIO, TheLibraryComesBackAsWrittenAndWritesTheSameBytesAgain)
{
    TpBrushPresets library;
    library.initStockBrushes();
    // Comes after the stock brushes because the quick list refers to brushes by id.
    library.initQuickBrushes();
    library.setGroupDisplayName(2, IString(L"Paints"));
    library.collapseGroup(3, true);
    library.setBrushMaxCount(4, 20);
    // Changes the live values only. The stored default keeps its old radius, and the checks after
    // reading make sure that the file keeps the two apart.
    library.getPresetById(5).maxRadius = 44;
    std::uint32_t id = 0;
    ASSERT_TRUE(library.addBrush(1, P::ePencil, id));
    library.setBrushDisplayName(id, IString(L"Mine & <yours>"));

    awTest::TempFolder folder;
    const std::string first = folder / "first.xml";
    const std::string second = folder / "second.xml";
    ASSERT_TRUE(TpBrushPresetIO(false).write(library, storePath(first)));

    TpBrushPresets back;
    ASSERT_TRUE(TpBrushPresetIO(false).read(back, storePath(first)));
    ASSERT_EQ(back.getGroupCount(), library.getGroupCount());
    for (int g = 0; g < library.getGroupCount(); ++g) {
        SCOPED_TRACE(g);
        // The internal name and the display name are stored separately; group 2 was given a
        // display name of its own above.
        EXPECT_EQ(storeText(back.getGroup(g)->getName()), storeText(library.getGroup(g)->getName()));
        EXPECT_EQ(storeText(back.getGroupDisplayName(g)), storeText(library.getGroupDisplayName(g)));
        EXPECT_EQ(back.isGroupCollapsed(g), library.isGroupCollapsed(g));
        EXPECT_EQ(back.getBrushMaxCount(g), library.getBrushMaxCount(g));
        EXPECT_EQ(idsOf(back, g), idsOf(library, g));
    }
    EXPECT_EQ(back.quickGroup().ids(), library.quickGroup().ids());
    EXPECT_EQ(back.getPresetById(5).maxRadius, 44.0f);
    EXPECT_NE(back.getPresetDefaultById(5).maxRadius, 44.0f);
    // The characters &, < and > were removed when the name was set, which leaves the two spaces
    // that stood around the ampersand.
    EXPECT_EQ(storeText(back.getBrushDisplayName(id)), "Mine  yours");
    // The counter has to be recovered from the ids in the file, or the next user brush would take
    // an id already in use.
    EXPECT_EQ(back.lastCustomId(), id);

    ASSERT_TRUE(TpBrushPresetIO(false).write(back, storePath(second)));
    // Comparing whole files also catches a difference in a field that the checks above do not look
    // at. It relies on the writer using a fixed order.
    EXPECT_EQ(awTest::readFile(second), awTest::readFile(first));
}

TEST(TpBrushPresetIO, ReadingRules)
{
    // check is a plain function pointer, so the lambdas below cannot capture anything and get the
    // library as their argument.
    struct Case { const char* what; std::string body; bool import; const char* version; bool ok; void (*check)(TpBrushPresets&); };
    const Case cases[] = {
        {"version 1.2 reads like 1.3", "<groups><group name=\"A\">" + brushXml("a", 3) + "</group></groups>", false, "1.2", true,
         [](TpBrushPresets& l) { EXPECT_TRUE(l.isValid(3)); }},
        {"version 1.4", "<groups><group name=\"A\">" + brushXml("a", 3) + "</group></groups>", false, "1.4", false,
         [](TpBrushPresets& l) { EXPECT_EQ(l.getGroupCount(), 0); }},
        {"no version", "<groups><group name=\"A\"/></groups>", false, nullptr, false,
         [](TpBrushPresets& l) { EXPECT_EQ(l.getGroupCount(), 0); }},
        {"collapsed unless false; maxCount 18 when absent or below 1",
         "<groups><group name=\"A\"/><group name=\"B\" collapsed=\"no\" maxCount=\"0\"/><group name=\"C\" maxCount=\"5\"/></groups>",
         false, "1.3", true,
         [](TpBrushPresets& l) {
             // A has no collapsed attribute and counts as collapsed; B says "no" and is open. Only
             // C has a usable maxCount, so A and B get 18.
             EXPECT_TRUE(l.isGroupCollapsed(0));
             EXPECT_FALSE(l.isGroupCollapsed(1));
             EXPECT_EQ(l.getBrushMaxCount(0), 18);
             EXPECT_EQ(l.getBrushMaxCount(1), 18);
             EXPECT_EQ(l.getBrushMaxCount(2), 5);
         }},
        {"import leaves the capacity alone", "<group name=\"A\" maxCount=\"5\"/>", true, "1.3", true,
         [](TpBrushPresets& l) { EXPECT_EQ(l.getBrushMaxCount(0), 36); }},
        {"names differing in case merge on load",
         "<groups><group name=\"Basic\">" + brushXml("a", 1) + "</group><group name=\"BASIC\">" + brushXml("b", 2) + "</group></groups>",
         false, "1.3", true,
         [](TpBrushPresets& l) { ASSERT_EQ(l.getGroupCount(), 1); EXPECT_EQ(idsOf(l, 0), (std::vector<std::uint32_t>{1, 2})); }},
        {"and make two groups on import",
         "<group name=\"Basic\">" + brushXml("a", 1) + "</group><group name=\"BASIC\">" + brushXml("b", 2) + "</group>",
         true, "1.3", true,
         [](TpBrushPresets& l) {
             // A fatal failure inside a lambda leaves only that lambda; the loop goes on with the
             // next case.
             ASSERT_EQ(l.getGroupCount(), 2);
             EXPECT_EQ(storeText(l.getGroup(1)->getName()), "Set 01");
             // An import does not keep the file's ids: 1 becomes the first user id, 10001, so it
             // cannot displace a brush already there.
             EXPECT_EQ(idsOf(l, 0), (std::vector<std::uint32_t>{10001}));
         }},
        {"brushes under the root go into one new group", brushXml("a", 1) + brushXml("b", 2), false, "1.3", true,
         [](TpBrushPresets& l) {
             // Both loose brushes share one group; a group for each would give a count of 2.
             ASSERT_EQ(l.getGroupCount(), 1);
             EXPECT_EQ(storeText(l.getGroup(0)->getName()), "Set 01");
             EXPECT_EQ(idsOf(l, 0), (std::vector<std::uint32_t>{1, 2}));
         }},
        {"element names in capitals", "<GROUPS><GROUP NAME=\"A\"><BRUSH name=\"x\"><MEDIATYPE value=\"pen\" CMDID=\"4\"/></BRUSH></GROUP></GROUPS>",
         false, "1.3", true, [](TpBrushPresets& l) { EXPECT_EQ(l.getPresetById(4).mediaType, P::ePen); }},
        {"unknown quick ids dropped, cmdId outside the quick list ignored",
         "<groups><group name=\"A\">" + brushXml("a", 3) + "</group></groups><cmdId value=\"3\"/>"
         "<quickGroup><cmdId value=\"3\"/><cmdId value=\"99\"/></quickGroup>",
         false, "1.3", true,
         [](TpBrushPresets& l) { EXPECT_EQ(l.quickGroup().ids(), (std::vector<std::uint32_t>{3})); }},
        {"an id stored twice: one brush with the later values",
         "<groups><group name=\"A\">" + brushXml("a", 7, 3) + brushXml("b", 7, 9) + "</group></groups>", false, "1.3", true,
         [](TpBrushPresets& l) { EXPECT_EQ(l.getBrushCount(0), 1); EXPECT_EQ(l.getPresetById(7).maxRadius, 9.0f); }},
        {"ids past the limit get fresh ids after the others",
         "<groups><group name=\"A\">" + brushXml("x", "-1") + brushXml("p", "0") + brushXml("y", "4294967295") +
             brushXml("z", "10007") + "</group></groups>",
         false, "1.3", true,
         [](TpBrushPresets& l) {
             // The ids 0 and 10007 are kept. The other two are past the limit and wait until the
             // rest is read, then continue from the highest id, as 10008 and 10009. Numbering them
             // at once could hand out an id that a later brush in the file already has.
             EXPECT_EQ(idsOf(l, 0), (std::vector<std::uint32_t>{0, 10007, 10008, 10009}));
             // The brush stored with -1 must not end up as id 0, which belongs to p.
             EXPECT_EQ(storeText(l.getBrushById(0)->getName()), "p");
             std::uint32_t fresh = 0;
             EXPECT_TRUE(l.addBrush(0, P::ePen, fresh));
             // The counter has moved past the repaired ids too, so a new brush follows at 10010.
             EXPECT_EQ(fresh, 10010u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TpBrushPresets library;
        EXPECT_EQ(readStore(library, c.body, c.import, c.version), c.ok);
        // Runs after a refused read as well, where it has to find the library still without
        // groups.
        c.check(library);
    }
}

TEST(TpBrushPresetIO, ExchangeFilesOfAGroupAndABrush)
{
    TpBrushPresets library;
    library.initStockBrushes();
    awTest::TempFolder folder;
    const std::string group = folder / "group.xml";
    const std::string brush = folder / "brush.xml";
    // The group number selects the overload that writes a single group instead of the whole
    // library.
    ASSERT_TRUE(TpBrushPresetIO(false).write(library, 1, storePath(group)));
    ASSERT_TRUE(TpBrushPresetIO(false).write(IString(L"Mine"), library.getPresetById(5), library.getPresetDefaultById(5),
                                             storePath(brush)));
    const std::string groupText = awTest::readFile(group);
    // A group file has its group directly under the root and carries no quick list, because that
    // belongs to the library it came from.
    EXPECT_EQ(groupText.find("<groups>"), std::string::npos);
    EXPECT_EQ(groupText.find("quickGroup"), std::string::npos);

    TpBrushPresets target;
    target.initStockBrushes();
    // One importer reads both files in turn, so its first read must leave nothing behind that
    // affects the second.
    TpBrushPresetIO importer(true);
    ASSERT_TRUE(importer.read(target, storePath(group)));
    ASSERT_TRUE(importer.read(target, storePath(brush)));
    // Eight stock groups plus one new group for each of the two imports.
    ASSERT_EQ(target.getGroupCount(), 10);
    EXPECT_EQ(storeText(target.getGroup(8)->getName()), "Set 01") << "a new group whatever its name";
    EXPECT_EQ(idsOf(target, 8), (std::vector<std::uint32_t>{10001, 10002, 10003, 10004, 10005, 10006}));
    EXPECT_EQ(target.getPresetById(10003).mediaType, P::eFerloOval);
    // The single brush has no group in its file and so gets a new one; its id goes on after the
    // six just imported.
    EXPECT_EQ(idsOf(target, 9), (std::vector<std::uint32_t>{10007}));
    EXPECT_EQ(target.getPresetById(10007).maxRadius, library.getPresetById(5).maxRadius);
}

TEST(TpBrushLibraryIO, ADamagedStoreIsKeptAsideAndTheFactoryLibraryTakesItsPlace)
{
    awTest::TempFolder folder;
    // The library reader fills this process-wide instance, not one passed to it. It is emptied
    // here so that earlier contents cannot satisfy the checks, and again at the end for the tests
    // that follow.
    TpBrushPresets* shared = TpBrushPresets::theOne();
    shared->clearLibrary();
    // The file name has to be the one the reader expects, since it is told only the folder.
    const std::string store = folder / "brushPresets.xml";
    // The text breaks off inside a tag, after one complete brush. A reader that kept what it had
    // parsed so far would therefore show id 10004, which is checked below.
    const std::string damaged = "<?xml version=\"1.0\"?><brushPresets version=\"1.3\"><groups><group name=\"Mine\">" +
                                brushXml("a", 10004) + "<brush name=\"cut";
    ASSERT_TRUE(awTest::writeFile(store, damaged));

    TpBrushLibraryIO io;
    io.ourSetLocation(awOS::Filename(storePath(folder.path())));
    awPersistentDataMap unused;
    // The answer is false even though the library is usable afterwards: it reports that the user's
    // own store was not read.
    EXPECT_FALSE(io.read(unused));
    EXPECT_EQ(shared->getGroupCount(), 8) << "the factory library, not a part of the file";
    EXPECT_FALSE(shared->isValid(10004));
    // The user's bytes are kept unchanged under another name, so replacing the store loses
    // nothing.
    EXPECT_EQ(awTest::readFile(store + ".bad"), damaged);
    TpBrushPresets reread;
    EXPECT_TRUE(TpBrushPresetIO(false).read(reread, storePath(store))) << "a valid file beside it";
    EXPECT_EQ(reread.getGroupCount(), 8);

    // A whole file is taken: groups, brushes and quick list.
    TpBrushPresets mine;
    mine.initStockBrushes();
    mine.addQuickBrush(5);
    std::uint32_t id = 0;
    ASSERT_TRUE(mine.addBrush(0, P::eAirbrush, id));
    // Overwrites the factory store that the failed read left behind, so the same reader now meets
    // a file with a user brush in it.
    ASSERT_TRUE(TpBrushPresetIO(false).write(mine, storePath(store)));
    EXPECT_TRUE(io.read(unused));
    EXPECT_TRUE(shared->isValid(id));
    EXPECT_EQ(shared->quickGroup().ids(), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(shared->getGroupCount(), 8);
    shared->clearLibrary();
}

TEST(TpBrushPresetIO, AWriteCutShortLeavesTheOldFileAsItWas)
{
    TpBrushPresets library;
    library.initStockBrushes();
    awTest::TempFolder folder;
    const std::string store = folder / "brushPresets.xml";
    ASSERT_TRUE(awTest::writeFile(store, "the old library"));
    // The write runs in a child process, whose exit code carries the answer: 0 if the write
    // returned false, 1 if it claimed success.
    const awTest::ChildOutcome outcome = awTest::runInChild(
        [&] { return TpBrushPresetIO(false).write(library, storePath(store)) ? 1 : 0; }, {4096, false});
    // Checked first, because an exit code means nothing if the child did not run.
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 0) << "the write must answer false";
    EXPECT_EQ(awTest::readFile(store), "the old library");
    // The single entry is the old store itself.
    EXPECT_EQ(folder.entries().size(), 1u) << "no temporary left";
}

TEST(TpBrushPresets, UserBrushes)
{
    awTest::TempFolder stock;
    awTest::TempFolder preferences;
    // The manager is shared by the whole process, so it must be pointed away from these temporary
    // folders before the test ends.
    TpCustomBrushManager& textures = TpCustomBrushManager::sInstance();
    textures.setCommonTexturesDirectory(storePath(stock.path()));
    textures.setPreferenceFolder(storePath(preferences.path()));
    // Has to exist before the smudge brush is added further down, since that step copies it.
    ASSERT_TRUE(awTest::writeFile(stock / "Web.tif", "web texture"));

    TpBrushPresets library;
    library.initStockBrushes();
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    ASSERT_TRUE(library.addBrush(0, P::eAirbrush, first));
    ASSERT_TRUE(library.addBrush(0, P::eAirbrush, second));
    EXPECT_EQ(first, 10001u);
    EXPECT_EQ(second, 10002u);
    // The airbrush only supplies the starting values; the new brush itself is a custom one and is
    // shown under that type's label.
    EXPECT_EQ(library.getPresetById(first).mediaType, P::eCustom);
    EXPECT_EQ(storeText(library.getBrushDisplayName(first)), "Do-It-Yourself Brush");

    // A copy keeping its type.
    std::uint32_t copy = 0;
    // The copy goes into group 2. The last two arguments choose between keeping the type, as here,
    // and turning the copy into a do-it-yourself brush, as with the blender below.
    ASSERT_TRUE(library.copyBrush(5, copy, 2, TpBrushPresets::kNoBrush, true, false));
    EXPECT_EQ(library.getPresetById(copy).mediaType, P::eBrush);
    EXPECT_EQ(storeText(library.getBrushDisplayName(copy)), "Paintbrush copy");
    // The internal name is made from the new id and stays apart from the shown name, which comes
    // from the source.
    EXPECT_EQ(storeText(library.getBrushById(copy)->getName()), "Custom 10003");
    // The stored default has to carry the new id as well, not that of brush 5.
    EXPECT_EQ(library.getPresetDefaultById(copy).cmdId, copy);

    // A colourless blender as a do-it-yourself brush lays marker ink.
    std::uint32_t blender = 0;
    ASSERT_TRUE(library.addBrush(2, P::eColorlessBlender, blender));
    EXPECT_EQ(library.getPresetById(blender).strokeParms.stampBlendStyle, StrokeParameters::eMarkerColorless);
    std::uint32_t blenderDiy = 0;
    ASSERT_TRUE(library.copyBrush(blender, blenderDiy, 2, TpBrushPresets::kNoBrush, false, true));
    // The copy cannot keep the colourless style, so it changes to the marker style and needs
    // marker blending switched on with it.
    EXPECT_EQ(library.getPresetById(blenderDiy).strokeParms.stampBlendStyle, StrokeParameters::eMarker);
    EXPECT_TRUE(library.getPresetById(blenderDiy).strokeParms.useMarkerBlend);

    // A smudge brush starts from the smudge template with its own copy of the texture.
    std::uint32_t smudge = 0;
    ASSERT_TRUE(library.addBrush(2, P::eSmudge, smudge));
    const P& smudgePreset = library.getPresetById(smudge);
    EXPECT_EQ(smudgePreset.minOpacity, library.smudgeDefault()->getPreset().minOpacity);
    const std::string copied = storeText(smudgePreset.textureName);
    // The copy gets a file name of its own, so the user's texture does not depend on the stock
    // file.
    EXPECT_NE(copied, "Web.tif");
    EXPECT_EQ(awTest::readFile(preferences / ("BrushTextures/" + copied)), "web texture");

    std::uint32_t pen = 0;
    ASSERT_TRUE(library.addBrush(2, P::eFerloOval, pen));
    EXPECT_EQ(library.getPresetById(pen).maxRadius, library.getMediaTypePreset(P::eFerloOval)->getPreset().maxRadius);
    std::uint32_t none = 0;
    // Neither type can start a user brush. A refused call returns false and leaves the id
    // untouched, so none is still 0 after all four attempts.
    EXPECT_FALSE(library.addBrush(2, P::eCustom, none));
    EXPECT_FALSE(library.addBrush(2, P::eDisabled, none));
    EXPECT_FALSE(library.addBrush(42, P::ePencil, none)) << "a group that is not there";
    EXPECT_FALSE(library.copyBrush(777, none, 2, TpBrushPresets::kNoBrush, true, false));
    EXPECT_EQ(none, 0u);

    // Names: forbidden characters removed; only those leave the internal name shown.
    library.setBrushDisplayName(first, IString(L"<>\"'&"));
    EXPECT_EQ(storeText(library.getPresetById(first).personalizedName), "");
    EXPECT_EQ(storeText(library.getBrushById(first)->getDisplayName()), "Custom 10001");

    std::map<std::uint32_t, TpBrushPresets::CustomBrushMMData> data;
    // Fills the map with user brushes by id; stock brush 5 must not appear.
    library.getCustomMMData(data);
    EXPECT_EQ(data.count(5), 0u);
    EXPECT_EQ(data.count(first), 1u);
    EXPECT_EQ(data.at(copy).cmdId, copy);
    EXPECT_EQ(storeText(data.at(copy).name), "Paintbrush copy");
    // The icon of this copy goes with the paintbrush type that it kept.
    EXPECT_EQ(storeText(data.at(copy).icon), "brush_MM.png");
    textures.setCommonTexturesDirectory(IString());
    textures.setPreferenceFolder(IString());
}
