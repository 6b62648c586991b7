/*
 * Checks how file names are ordered, how numbered auto-save names are made, and how the XDG file
 * system manager lists folders and finds the user's own. Paths start as UTF-8 strings, go in
 * through W and come back through utf8, so expectations stay plain literals. Tests that need real
 * files build them in a temporary folder, and the user folder test also points HOME at one. Name
 * generation is tried both with and without looking at the folder's contents.
 */
#include "awFileSystemManager.h"
#include "LayeredTiffTestSupport.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"
#include "awXdgFileSystemManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using LayeredTiffTestSupport::baseNames;
using LayeredTiffTestSupport::utf8;

namespace {

awString::IString W(const std::string& s)
{
    return awString::IString(s.c_str(), awString::eUTF8);
}

// The temporary stream is closed at the end of the statement, so the file is on disk when this
// returns.
void touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

} // namespace

TEST(FileNameLessLogical, ComparesTextByLetterAndDigitRunsByValue)
{
    // The expected value is the exact result, -1, 0 or 1, not just its sign. Digit runs compare by
    // value, so 2 comes before 10 and 7 equals 007. 4294967294 is one below the largest 32-bit
    // value, so it still sorts before a run that is too long to fit.
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"img2.png", "img10.png", -1}, {"Img1.png", "img2.png", -1}, {"IMG.png", "img.png", 0}, {"a7.png", "a007.png", 0}, {"1.png", "a.png", -1}, {"_x", "ax", -1}, {"a", "ab", -1}, {"", "", 0}, {"b", "", 1}, {"x99999999999", "x4294967295", 0}, // a run beyond 32 bits reads as the largest value
        {"x4294967294", "x99999999999", -1},
        {"z\u0663", "z1", 1}, // a digit of another script is an ordinary character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(awOS::FileNameLessLogical::compareStrings(W(c.a), W(c.b)), c.expected);
        // Swapping the arguments must flip the result. Sorting relies on this, as an order that
        // contradicts itself has no valid sorted form.
        EXPECT_EQ(awOS::FileNameLessLogical::compareStrings(W(c.b), W(c.a)), -c.expected);
    }
}

TEST(awFileSystemManager, SortsByNameThenFolderStably)
{
    std::list<awOS::Filename> files = {awOS::Filename(W("/p/img10.png")), awOS::Filename(W("/p/img2.png")),
                                       awOS::Filename(W("/p/Img1.png"))};
    awFileSystemManager::sortFileNameList(files);
    EXPECT_EQ(baseNames(files), (std::vector<std::string>{"Img1.png", "img2.png", "img10.png"}));

    // Equal names: the folder decides, ignoring case; equal folders keep their input order.
    EXPECT_LT(awFileSystemManager::compareFileNames(awOS::Filename(W("/A/a7.png")), awOS::Filename(W("/b/a007.png"))),
              0);
    // 7 and 007 are equal in value and the folder is the same, so nothing but the input order can
    // decide between them.
    std::list<awOS::Filename> same = {awOS::Filename(W("/q/a7.png")), awOS::Filename(W("/q/a007.png"))};
    awFileSystemManager::sortFileNameList(same);
    EXPECT_EQ(baseNames(same), (std::vector<std::string>{"a7.png", "a007.png"}));
}

TEST(awFileSystemManager, AutoSaveNames)
{
    awXdgFileSystemManager fs;
    // A number at the end of the base name goes up by one and keeps its leading zeros: 007 becomes
    // 008, while 99 widens to 100. A name without a number gets 1. An empty suffix keeps the
    // name's own extension, and an empty name stays empty.
    const struct {
        const char* name;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"Sketch.tif", "", "Sketch1.tif"},
        {"Sketch007.tif", "", "Sketch008.tif"},
        {"Sketch9.tif", "", "Sketch10.tif"},
        {"Sketch99.tif", "", "Sketch100.tif"},
        {"Sketch.tif", "png", "Sketch1.png"},
        {"50% gray 12.png", "tif", "50% gray 13.tif"},
        {"%d%s%n.tif", "", "%d%s%n1.tif"}, // never read as a format
        {"123.tif", "", "124.tif"},
        {"Sketch", "", "Sketch1"},
        {"", "tif", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With false as the last argument the folder isn't consulted, so a path that doesn't exist
        // will do.
        EXPECT_EQ(utf8(fs.generateAutoSaveFileName(W("/nowhere"), W(c.name), W(c.suffix), false)), c.expected);
    }
}

TEST(awFileSystemManager, AutoSaveSkipsNamesTakenInAnyCase)
{
    awTest::TempFolder dir;
    touch(dir / "Sketch1.tif");
    touch(dir / "SKETCH2.TIF");
    awXdgFileSystemManager fs;
    // Sketch1.tif is taken as written and Sketch2.tif by a file that differs only in case, so 3 is
    // the first free number.
    EXPECT_EQ(utf8(fs.generateAutoSaveFileName(W(dir.path()), W("Sketch.tif"), W(""), true)), "Sketch3.tif");
    EXPECT_EQ(utf8(fs.generateAutoSaveFileName(W(dir.path()), W("Sketch.tif"), W(""), false)), "Sketch1.tif");
    // An unlistable folder: nothing to skip.
    EXPECT_EQ(utf8(fs.generateAutoSaveFileName(W(dir / "missing"), W("Sketch.tif"), W(""), true)), "Sketch1.tif");
}

TEST(awXdgFileSystemManager, ListsOnlyRegularFilesDirectlyInside)
{
    awTest::TempFolder dir;
    touch(dir / "b.png");
    touch(dir / "a.tif");
    std::filesystem::create_directory(dir / "sub");
    touch(dir / "sub/deep.png");
    awXdgFileSystemManager fs;
    // The stale entry shows that the list is replaced, not added to.
    std::list<awOS::Filename> files = {awOS::Filename(W("/stale"))};
    ASSERT_TRUE(fs.getFilesForDirectory(W(dir.path()), files));
    // A directory is listed in no fixed order, so the result is sorted before comparing.
    awFileSystemManager::sortFileNameList(files);
    EXPECT_EQ(baseNames(files), (std::vector<std::string>{"a.tif", "b.png"}));
    EXPECT_EQ(utf8(files.front().path()), dir / "a.tif");

    EXPECT_FALSE(fs.getFilesForDirectory(W(dir / "missing"), files));
    // A failed listing empties the list too, so the two names found before are gone.
    EXPECT_TRUE(files.empty());
    EXPECT_FALSE(fs.getFilesForDirectory(W(dir / "a.tif"), files));
}

TEST(awXdgFileSystemManager, UserFoldersFollowTheEnvironment)
{
    awTest::TempFolder home;
    // All three variables are set here because the answers depend on them, and the settings of the
    // machine running the test must not show through.
    awTest::ScopedEnv homeEnv("HOME", home.path().c_str());
    awTest::ScopedEnv configEnv("XDG_CONFIG_HOME", nullptr);
    awTest::ScopedEnv cacheEnv("XDG_CACHE_HOME", nullptr);
    awXdgFileSystemManager fs;

    // Nothing exists: the home folder stands in for all three.
    EXPECT_EQ(utf8(fs.defaultUserDocumentsDirectory()), home.path());
    EXPECT_EQ(utf8(fs.defaultUserPicturesDirectory()), home.path());
    EXPECT_EQ(utf8(fs.defaultUserCachesDirectory()), home.path());

    std::filesystem::create_directory(home / "Documents");
    std::filesystem::create_directory(home / ".cache");
    std::filesystem::create_directory(home / "Bilder");
    std::filesystem::create_directory(home / ".config");
    std::ofstream(home / ".config/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"relative\"\n";
    // The entry in user-dirs.dirs is a relative path and is passed over, which leaves the existing
    // Documents folder. The pictures entry is used, with $HOME replaced by the home folder. The
    // same fs object gave other answers above, so it doesn't hold on to earlier results.
    EXPECT_EQ(utf8(fs.defaultUserDocumentsDirectory()), home / "Documents");
    EXPECT_EQ(utf8(fs.defaultUserPicturesDirectory()), home / "Bilder");
    EXPECT_EQ(utf8(fs.defaultUserCachesDirectory()), home / ".cache");

    std::filesystem::create_directory(home / "c2");
    // An absolute path to an existing folder goes before ~/.cache.
    awTest::ScopedEnv cache2("XDG_CACHE_HOME", (home / "c2").c_str());
    EXPECT_EQ(utf8(fs.defaultUserCachesDirectory()), home / "c2");
    // A relative value is ignored, and the answer falls back to .cache in the home folder.
    awTest::ScopedEnv cache3("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(utf8(fs.defaultUserCachesDirectory()), home / ".cache");
}

TEST(awXdgFileSystemManager, ReadOnlyWhenNotWritable)
{
    awTest::TempFolder dir;
    touch(dir / "a.tif");
    awXdgFileSystemManager fs;
    EXPECT_FALSE(fs.isFileReadOnly(awOS::Filename(W(dir / "a.tif"))));
    // A file that doesn't exist can't be written either, so it counts as read-only.
    EXPECT_TRUE(fs.isFileReadOnly(awOS::Filename(W(dir / "missing.tif"))));
    EXPECT_FALSE(fs.associateFileWithApplicationIfApplicable(W(dir / "a.tif")));
    EXPECT_NE(awFileSystemManager::makeMeTheOne(), nullptr);
    // Repeated calls return the one shared object kept in _theOne.
    EXPECT_EQ(awFileSystemManager::makeMeTheOne(), awFileSystemManager::_theOne);
}
