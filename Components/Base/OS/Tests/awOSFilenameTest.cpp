/*
 * Checks how awOS::Filename cleans up a path, cuts it into parts, joins a folder with a name and
 * makes a folder. Table rows hold plain wide strings: the loop turns them into awString::IString,
 * passes them through Filename and brings the answer back through w() for the comparison.
 * SCOPED_TRACE names the row, since the same EXPECT lines serve the whole table.
 */
#include "awOSFilename.h"

#include "awTestTempFolder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Turns the text into a std::wstring, so that == compares characters; two bare wchar_t pointers
// would be compared by address.
std::wstring w(const awString::IString& s)
{
    return std::wstring(s.asWChar());
}

} // namespace

TEST(awOSFilename, NormalisesPaths)
{
    // Only a ".." with a separator after it is resolved, so "/a/.." stays as it is. A "." in the
    // middle stays too, as in "a/./b", but goes when a ".." follows it.
    const struct {
        const wchar_t* text;
        const wchar_t* path;
    } cases[] = {
        {L"", L""},
        {L"/", L"/"},
        {L"//", L"/"},
        {L"//Users//me///", L"/Users/me"},
        {L"a///b", L"a/b"},
        {L"a/b/", L"a/b"},
        {L"/a/b/../c", L"/a/c"},
        {L"/a/b/../../c", L"/c"},
        {L"a/../x", L"x"},
        {L"../x", L"../x"},
        {L"../../x", L"../../x"},
        {L"./../x", L"../x"},
        {L"/a/..", L"/a/.."},
        {L"a/./b", L"a/./b"},
        // ".." never climbs above the root, and the root stays.
        {L"/../x", L"/x"},
        {L"/../../x", L"/x"},
        {L"/a/../../x", L"/x"},
        {L"/./../x", L"/x"},
        // "." is the folder it is in, not a folder name that ".." could cancel.
        {L"a/./../b", L"b"},
        {L"a/b/./../c", L"a/c"},
        {L"a/././../b", L"b"},
        // Steps after leading ".." still resolve.
        {L"../../a/../b", L"../../b"},
        {L"../a/../b", L"../b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(awString::IString(c.text).asUTF8()));
        EXPECT_EQ(w(awOS::Filename(awString::IString(c.text)).path()), c.path);
    }
}

TEST(awOSFilename, RemovesDotDotWithBackslashSeparator)
{
    // The text is edited in place: "b\..\" is cut out of "a\b\..\c", which leaves "a\c".
    awString::IString text(L"a\\b\\..\\c");
    awOS::Filename::removeSlashDotDotSlash(text, L'\\');
    EXPECT_EQ(w(text), L"a\\c");
    awString::IString out;
    // All the rules at once with the other separator: the leading pair shrinks to one, the ".." at
    // the root is dropped and the closing pair goes.
    awOS::Filename::canonicalize(awString::IString(L"\\\\..\\x\\\\"), L'\\', out);
    EXPECT_EQ(w(out), L"\\x");
}

TEST(awOSFilename, SplitsIntoParts)
{
    // The last separator ends the dirname, and the last dot of the basename parts trunk from
    // suffix: "archive.tar.gz" gives "archive.tar" and "gz". The rule has no exception for leading
    // dots, so ".hidden" has an empty trunk and ".." has the trunk ".".
    const struct {
        const wchar_t* path;
        const wchar_t* dirname;
        const wchar_t* basename;
        const wchar_t* trunk;
        const wchar_t* suffix;
    } cases[] = {
        {L"", L"", L"", L"", L""},
        {L"/", L"/", L"", L"", L""},
        {L"/file", L"/", L"file", L"file", L""},
        {L"name", L"", L"name", L"name", L""},
        {L"/a/b/c.tiff", L"/a/b", L"c.tiff", L"c", L"tiff"},
        {L"dir/archive.tar.gz", L"dir", L"archive.tar.gz", L"archive.tar", L"gz"},
        {L"/home/.hidden", L"/home", L".hidden", L"", L"hidden"},
        {L"name.", L"", L"name.", L"name", L""},
        {L"x/..", L"x", L"..", L".", L""},
        {L"a/.", L"a", L".", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(awString::IString(c.path).asUTF8()));
        const awOS::Filename f{awString::IString(c.path)};
        EXPECT_EQ(w(f.dirname()), c.dirname);
        EXPECT_EQ(w(f.basename()), c.basename);
        EXPECT_EQ(w(f.baseTrunk()), c.trunk);
        EXPECT_EQ(w(f.baseSuffix()), c.suffix);
    }
}

TEST(awOSFilename, JoinsFolderAndName)
{
    // An empty half adds no separator: "" and "x" give "x", not "/x". A name that starts with a
    // separator still lands below the folder.
    const struct {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* path;
    } cases[] = {
        {L"/a/b", L"c.tiff", L"/a/b/c.tiff"},
        {L"", L"x", L"x"},
        {L"x", L"", L"x"},
        {L"", L"", L""},
        {L"/a/", L"/b/", L"/a/b"},
        {L"/a/b", L"../c", L"/a/c"},
        {L"/", L"x", L"/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(awString::IString(c.folder).asUTF8()) + " + " +
                     awString::IString(c.name).asUTF8());
        EXPECT_EQ(w(awOS::Filename::join(awString::IString(c.folder), awString::IString(c.name))), c.path);
        EXPECT_EQ(w(awOS::Filename(awString::IString(c.folder), awString::IString(c.name)).path()), c.path);
        // Here each half is a Filename of its own before the join. "../c" keeps its leading ".."
        // through that, so it can still cancel the "b" of "/a/b".
        const awOS::Filename folder{awString::IString(c.folder)}, name{awString::IString(c.name)};
        EXPECT_EQ(w(awOS::Filename(folder, name).path()), c.path);
    }
    const awOS::Filename joined(awString::IString(L"/a/b"), awString::IString(L"c.tiff"));
    EXPECT_EQ(w(joined.dirname()), L"/a/b");
    EXPECT_EQ(w(joined.baseTrunk()), L"c");
}

TEST(awOSFilename, NewPathReplacesCachedParts)
{
    awOS::Filename f{awString::IString(L"/one/first.txt")};
    // Asked before the assignment on purpose: a part kept from the first path would show up as a
    // wrong answer below.
    EXPECT_EQ(w(f.basename()), L"first.txt");
    f = awString::IString(L"/two//second.png/");
    EXPECT_EQ(w(f.path()), L"/two/second.png");
    EXPECT_EQ(w(f.dirname()), L"/two");
    EXPECT_EQ(w(f.baseSuffix()), L"png");

    // This path has no folder, so the dirname has to go from "/two" back to empty.
    const awOS::Filename other{awString::IString(L"third.gz")};
    f = other;
    EXPECT_EQ(w(f.dirname()), L"");
    EXPECT_EQ(w(f.baseTrunk()), L"third");

    awOS::Filename copy(f);
    EXPECT_EQ(w(copy.basename()), L"third.gz");
    EXPECT_EQ(awOS::Filename::separator(), L'/');
}

TEST(awOSFilename, MakeDirMakesOneLevel)
{
    awTest::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const awOS::Filename one{awString::IString((folder / "one").c_str(), awString::eUTF8)};
    EXPECT_TRUE(one.makeDir());
    // A folder that already exists counts as a failure.
    EXPECT_FALSE(one.makeDir());
    // "x" was not made, so making "x/y" would take two levels.
    const awOS::Filename deep{awString::IString((folder / "x/y").c_str(), awString::eUTF8)};
    EXPECT_FALSE(deep.makeDir());
}
