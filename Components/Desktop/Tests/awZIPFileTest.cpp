#include "awZIPFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "awDesktopTestUtil.h"

namespace fs = std::filesystem;
using awDesktopTest::utf8;
using awTest::TempFolder;

namespace {


void put16(std::string& s, unsigned v) { s.push_back(char(v & 0xFF)); s.push_back(char((v >> 8) & 0xFF)); }
void put32(std::string& s, std::uint32_t v) { put16(s, v & 0xFFFF); put16(s, v >> 16); }

struct CraftedEntry {
    std::string name;
    std::string data;
    std::uint32_t unixMode = 0100644;  // regular file
    bool madeOnUnix = true;
    // The unpacked size the directory lists when not the data's (from 2^32 - 1 on in a ZIP64
    // extra field).
    std::uint64_t listedSize = ~std::uint64_t(0);
};

// A ZIP archive of stored (uncompressed) entries, byte by byte as the format lays them out:
// local headers with data, the central directory, the end record.
std::string craftZip(const std::vector<CraftedEntry>& entries)
{
    std::string out, directory;
    for (const auto& e : entries) {
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = awDesktopTest::crc32(e.data);
        const auto size = static_cast<std::uint32_t>(e.data.size());
        put32(out, 0x04034b50);
        put16(out, 10); put16(out, 0); put16(out, 0); put16(out, 0); put16(out, 0x21);
        put32(out, crc); put32(out, size); put32(out, size);
        put16(out, static_cast<unsigned>(e.name.size())); put16(out, 0);
        out += e.name + e.data;

        const std::uint64_t listed = e.listedSize == ~std::uint64_t(0) ? size : e.listedSize;
        const bool zip64 = listed >= 0xFFFFFFFFu;
        put32(directory, 0x02014b50);
        put16(directory, e.madeOnUnix ? (3u << 8) | 30u : 20u);
        put16(directory, 10); put16(directory, 0); put16(directory, 0); put16(directory, 0); put16(directory, 0x21);
        put32(directory, crc); put32(directory, size);
        put32(directory, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(listed));
        put16(directory, static_cast<unsigned>(e.name.size())); put16(directory, zip64 ? 12 : 0); put16(directory, 0);
        put16(directory, 0); put16(directory, 0);
        put32(directory, e.madeOnUnix ? e.unixMode << 16 : 0);
        put32(directory, offset);
        directory += e.name;
        if (zip64) {
            put16(directory, 1); put16(directory, 8);
            put32(directory, static_cast<std::uint32_t>(listed)); put32(directory, static_cast<std::uint32_t>(listed >> 32));
        }
    }
    const auto dirOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0); put16(out, 0);
    put16(out, static_cast<unsigned>(entries.size())); put16(out, static_cast<unsigned>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size())); put32(out, dirOffset);
    put16(out, 0);
    return out;
}

std::vector<std::string> names(const std::string& archive)
{
    std::vector<awZIPFile::Entry> entries;
    EXPECT_TRUE(awZIPFile::listEntries(utf8(archive), entries));
    std::vector<std::string> result;
    for (const auto& e : entries)
        result.push_back(e.name);
    return result;
}

// Every file and link below folder, by relative path.
std::vector<std::string> tree(const std::string& folder)
{
    std::vector<std::string> result;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it)
        result.push_back(fs::relative(it->path(), folder).string());
    std::sort(result.begin(), result.end());
    return result;
}

// The archive is refused whole: nothing comes out by either call. listed: its directory reads.
void expectRefusedWhole(const std::string& bytes, bool listed)
{
    TempFolder tmp;
    awTest::writeFile(tmp / "x.zip", bytes);
    std::vector<awZIPFile::Entry> entries;
    EXPECT_EQ(awZIPFile::listEntries(utf8(tmp / "x.zip"), entries), listed);
    std::unique_ptr<awZIPFile> zip(awZIPFile::createInstance(utf8(tmp / "x.zip")));
    EXPECT_FALSE(zip->extractFilesTo(utf8(tmp / "out")));
    if (!entries.empty()) {
        EXPECT_FALSE(zip->extractFileTo(utf8(entries.front().name), utf8(tmp / "out")));
    }
    EXPECT_FALSE(fs::exists(tmp / "out"));
}

}  // namespace

TEST(awZIPFile, ArchivesAreFlatAndAnEntryOfTheSameBaseNameIsReplaced)
{
    TempFolder tmp;
    awTest::writeFile(tmp / "one/a.txt", "first a");
    awTest::writeFile(tmp / "one/b.txt", "bee");
    awTest::writeFile(tmp / "two/a.txt", "second a");
    const std::string archive = tmp / "my brushes.zip";  // a blank needs no quoting: no shell
    std::unique_ptr<awZIPFile> zip(awZIPFile::createInstance(utf8(archive)));
    EXPECT_TRUE(zip->create());
    EXPECT_FALSE(zip->addFile(utf8(tmp / "one/missing.txt")));
    EXPECT_FALSE(fs::exists(archive));  // zip was never run
    ASSERT_TRUE(zip->addFile(utf8(tmp / "one/a.txt")));
    ASSERT_TRUE(zip->addFile(utf8(tmp / "one/b.txt")));
    ASSERT_TRUE(zip->addFile(utf8(tmp / "two/a.txt")));
    EXPECT_TRUE(zip->close());
    EXPECT_EQ(names(archive), (std::vector<std::string>{"a.txt", "b.txt"}));

    ASSERT_TRUE(zip->extractFilesTo(utf8(tmp / "out")));
    EXPECT_EQ(awTest::readFile(tmp / "out/a.txt"), "second a");
    EXPECT_EQ(awTest::readFile(tmp / "out/b.txt"), "bee");

    // Extraction overwrites what is there.
    awTest::writeFile(tmp / "single/b.txt", "old");
    ASSERT_TRUE(zip->extractFileTo(awString::IString(L"b.txt"), utf8(tmp / "single")));
    EXPECT_EQ(tree(tmp / "single"), (std::vector<std::string>{"b.txt"}));
    EXPECT_EQ(awTest::readFile(tmp / "single/b.txt"), "bee");

    EXPECT_FALSE(zip->extractFileTo(awString::IString(L"c.txt"), utf8(tmp / "single")));
    EXPECT_FALSE(zip->extractFileTo(awString::IString(L"-d"), utf8(tmp / "single")));
    std::unique_ptr<awZIPFile> missing(awZIPFile::createInstance(utf8(tmp / "none.zip")));
    EXPECT_FALSE(missing->extractFilesTo(utf8(tmp / "out")));
}

TEST(awZIPFile, AnArchiveNameWithoutExtensionIsKept)
{
    // zip on its own would write "<name>.zip" and the archive asked for would never exist.
    for (const char* name : {"package", "folder.d/package"}) {
        SCOPED_TRACE(name);
        TempFolder tmp;
        awTest::writeFile(tmp / "in/a.txt", "aaa");
        awTest::writeFile(tmp / "in/b.txt", "bbb");
        fs::create_directories(fs::path(tmp / name).parent_path());
        const std::string archive = tmp / name;
        std::unique_ptr<awZIPFile> zip(awZIPFile::createInstance(utf8(archive)));
        ASSERT_TRUE(zip->addFile(utf8(tmp / "in/a.txt")));
        ASSERT_TRUE(zip->addFile(utf8(tmp / "in/b.txt")));  // into the existing archive
        EXPECT_EQ(names(archive), (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_FALSE(zip->addFile(utf8(tmp / "in/missing.txt")));
        ASSERT_TRUE(zip->extractFilesTo(utf8(tmp / "out")));
        EXPECT_EQ(awTest::readFile(tmp / "out/b.txt"), "bbb");
        // Nothing beside the archive: no "package.zip", no work file left behind.
        std::vector<std::string> expected = {"in", "in/a.txt", "in/b.txt", "out", "out/a.txt", "out/b.txt", name};
        if (fs::path(name).has_parent_path())
            expected.push_back(fs::path(name).parent_path().string());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(tree(tmp.path()), expected);
    }
}

TEST(awZIPFile, ExtractFileToTakesTheEntryNameLiterally)
{
    // unzip reads its entry operand as a pattern; names with pattern characters must still pick
    // exactly one entry, and a pattern that names no entry must unpack nothing.
    TempFolder tmp;
    const std::vector<std::string> files = {"a*b.txt", "axb.txt", "q[1].txt", "q1.txt", "back\\slash.txt"};
    const std::string archive = tmp / "names.zip";
    std::unique_ptr<awZIPFile> zip(awZIPFile::createInstance(utf8(archive)));
    for (const auto& f : files) {
        awTest::writeFile(tmp / ("in/" + f), "content of " + f);
        ASSERT_TRUE(zip->addFile(utf8(tmp / ("in/" + f))));
    }
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        const std::string out = tmp / ("out " + f);
        fs::create_directories(out);
        ASSERT_TRUE(zip->extractFileTo(utf8(f), utf8(out)));
        EXPECT_EQ(tree(out), (std::vector<std::string>{f}));
        EXPECT_EQ(awTest::readFile(out + "/" + f), "content of " + f);
    }
    for (const char* pattern : {"*", "a?b.txt", "q[12].txt", "*.txt"}) {
        SCOPED_TRACE(pattern);
        const std::string out = tmp / "patterns";
        fs::create_directories(out);
        EXPECT_FALSE(zip->extractFileTo(utf8(pattern), utf8(out)));
        EXPECT_TRUE(tree(out).empty());
    }
}

TEST(awZIPFile, ArchivesThatReachOutsideTheTargetAreRefusedWhole)
{
    const CraftedEntry good{"good.txt", "fine"};
    const struct { const char* name; CraftedEntry bad; } cases[] = {
        {"parent step", {"../evil", "gotcha"}},
        {"parent step deeper", {"dir/../../evil", "gotcha"}},
        {"absolute name", {"/tmp/evil", "gotcha"}},
        {"backslash parent step", {"..\\evil", "gotcha", 0, false}},
        {"drive letter", {"C:evil", "gotcha", 0, false}},
        {"symbolic link", {"link", "..", 0120777}},
        {"symbolic link to a folder", {"escape", "/tmp", 0120755}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const std::string archive = tmp / "package.zip";
        awTest::writeFile(archive, craftZip({good, c.bad}));
        fs::create_directories(tmp / "target/inner");
        std::unique_ptr<awZIPFile> zip(awZIPFile::createInstance(utf8(archive)));
        EXPECT_FALSE(zip->extractFilesTo(utf8(tmp / "target/inner")));
        EXPECT_FALSE(zip->extractFileTo(awString::IString(L"good.txt"), utf8(tmp / "target/inner")));
        EXPECT_EQ(tree(tmp.path()), (std::vector<std::string>{"package.zip", "target", "target/inner"}));
    }

    // The same crafting without the bad entry unpacks: the refusal is the check's doing.
    TempFolder tmp;
    awTest::writeFile(tmp / "package.zip", craftZip({good, {"sub/dir/ok.txt", "deep"}}));
    std::unique_ptr<awZIPFile> zip(awZIPFile::createInstance(utf8(tmp / "package.zip")));
    ASSERT_TRUE(zip->extractFilesTo(utf8(tmp / "target")));
    EXPECT_EQ(awTest::readFile(tmp / "target/good.txt"), "fine");
    EXPECT_EQ(awTest::readFile(tmp / "target/sub/dir/ok.txt"), "deep");
}

// An archive whose entries unpack past 100 times its size (or past 2 GiB) is refused whole
// before anything is unpacked, by the sizes its directory lists.
TEST(awZIPFile, ArchivesThatUnpackPastTheirBoundAreRefused)
{
    EXPECT_EQ(awZIPFile::unpackedBound(1000), 100000u);
    EXPECT_EQ(awZIPFile::unpackedBound(std::uint64_t(1) << 30), std::uint64_t(2) << 30);

    TempFolder tmp;
    // A 64 MB file of zeros packs into some 64 KB.
    {
        std::ofstream(tmp / "zeros.bin").close();
        fs::resize_file(tmp / "zeros.bin", 64u << 20);
    }
    ASSERT_TRUE(std::unique_ptr<awZIPFile>(awZIPFile::createInstance(utf8(tmp / "bomb.zip")))->addFile(utf8(tmp / "zeros.bin")));
    fs::remove(tmp / "zeros.bin");
    const struct { const char* name; std::string bytes; } cases[] = {
        {"64 MB of zeros", awTest::readFile(tmp / "bomb.zip")},
        {"an entry listing 3 GB", craftZip({{"a.txt", "aaa"}, {"big.bin", "b", 0100644, true, 3000000000u}})},
        {"an entry listing 8.4 GB in its ZIP64 field", craftZip({{"a.txt", "aaa"}, {"big.bin", "b", 0100644, true, 8400000000u}})},
        {"many entries listing 1 MB each", craftZip(std::vector<CraftedEntry>(40, {"m.bin", "m", 0100644, true, 1u << 20}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefusedWhole(c.bytes, true);
    }
    // What the directory lists is read, ZIP64 field included.
    std::vector<awZIPFile::Entry> entries;
    awTest::writeFile(tmp / "listed.zip", craftZip({{"big.bin", "b", 0100644, true, 8400000000u}}));
    ASSERT_TRUE(awZIPFile::listEntries(utf8(tmp / "listed.zip"), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, 8400000000u);
    // Within the bound the same kinds of archive unpack.
    awTest::writeFile(tmp / "fine.zip", craftZip({{"a.txt", "aaa"}, {"b.bin", "b", 0100644, true, 1000}}));
    std::unique_ptr<awZIPFile> zip(awZIPFile::createInstance(utf8(tmp / "fine.zip")));
    EXPECT_TRUE(zip->extractFileTo(awString::IString(L"a.txt"), utf8(tmp / "out")));
    EXPECT_EQ(awTest::readFile(tmp / "out/a.txt"), "aaa");
}

// Several entries come out of one run of unzip, each name taken literally; a name the archive
// does not hold fails the whole call.
TEST(awZIPFile, ExtractEntriesToTakesOnlyTheNamedEntries)
{
    TempFolder tmp;
    awTest::writeFile(tmp / "p.zip", craftZip({{"a.txt", "aaa"}, {"b.txt", "bbb"}, {"c.txt", "ccc"}}));
    std::unique_ptr<awZIPFile> zip(awZIPFile::createInstance(utf8(tmp / "p.zip")));
    EXPECT_FALSE(zip->extractEntriesTo({awString::IString(L"a.txt"), awString::IString(L"?.txt")}, utf8(tmp / "out")));
    EXPECT_FALSE(zip->extractEntriesTo({}, utf8(tmp / "out")));
    EXPECT_FALSE(fs::exists(tmp / "out"));
    ASSERT_TRUE(zip->extractEntriesTo({awString::IString(L"a.txt"), awString::IString(L"c.txt")}, utf8(tmp / "out")));
    EXPECT_EQ(tree(tmp / "out"), (std::vector<std::string>{"a.txt", "c.txt"}));
}

TEST(awZIPFile, DamagedDirectoriesAreRefused)
{
    const std::string whole = craftZip({{"a.txt", "aaa"}, {"b.txt", "bbb"}});
    std::string badCount = whole;
    badCount[whole.size() - 12] = 5;  // the end record claims five entries
    // unzip reads entries for as long as they follow one another, whatever the end record
    // counts: an uncounted symbolic link would come out unchecked.
    const std::string withLink = craftZip({{"a.txt", "aaa"}, {"link", "/etc/passwd", 0120777}});
    std::string linkUncounted = withLink, noneCounted = withLink;
    linkUncounted[withLink.size() - 12] = 1;
    noneCounted[withLink.size() - 12] = 0;
    // Nothing counted and the directory's size too large by a gap before the end record: no entry
    // begins where the size says the directory starts, so unzip reads it at its stated offset.
    std::string gapped = noneCounted.substr(0, noneCounted.size() - 22) + std::string(10, '\0') +
                         noneCounted.substr(noneCounted.size() - 22);
    const struct { const char* name; std::string bytes; } cases[] = {
        {"empty file", ""},
        {"not an archive", std::string(200, 'x')},
        {"end record cut", whole.substr(0, whole.size() - 4)},
        {"directory cut", whole.substr(0, 60) + whole.substr(whole.size() - 22)},
        {"more entries than the directory holds", badCount},
        {"a link past the entries counted", linkUncounted},
        {"a link when no entry is counted", noneCounted},
        {"a link at the stated offset when no entry is counted", gapped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefusedWhole(c.bytes, false);
    }
}

// unzip reads the last end record in the file, even one whose comment length runs past the end;
// the archive is checked by that same record, not by an earlier one whose comment hides it.
TEST(awZIPFile, TheLastEndRecordIsTheOneChecked)
{
    std::string hidden = craftZip({{"link", "/etc/passwd", 0120777}});
    hidden[hidden.size() - 2] = char(0xE8);  // a comment of 1000 bytes, past the file's end
    hidden[hidden.size() - 1] = char(0x03);
    std::string bytes = craftZip({{"good.txt", "fine"}});
    bytes[bytes.size() - 2] = char(hidden.size() & 0xFF);  // its comment: the other archive
    bytes[bytes.size() - 1] = char(hidden.size() >> 8);
    bytes += hidden;
    expectRefusedWhole(bytes, true);
}

TEST(awZIPFile, EntryChecks)
{
    const struct { const char* name; std::uint32_t mode; bool unsafe; } cases[] = {
        {"plain.txt", 0100644, false},
        {"dir/", 040755, false},
        {"a/b/c.txt", 0100644, false},
        {"..hidden", 0100644, false},
        {"dots../x", 0100644, false},
        {"..", 040755, true},
        {"a/..", 040755, true},
        {"a\\..\\b", 0, true},
        {"/etc/passwd", 0100644, true},
        {"\\share", 0, true},
        {"d:file", 0, true},
        {"link", 0120777, true},
        {"", 0100644, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awZIPFile::Entry e;
        e.name = c.name;
        e.externalAttributes = c.mode << 16;
        EXPECT_EQ(awZIPFile::isUnsafeEntry(e), c.unsafe);
    }
}
