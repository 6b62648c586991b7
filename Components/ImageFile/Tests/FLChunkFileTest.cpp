/*
 * Exercises the FL chunk-file reader and writer against small files built in memory, written to a
 * temporary folder and opened again. Reading goes in nested pairs: FLbgnrgroup enters a group,
 * FLbgnget opens its next chunk, FLget takes data from it, then FLendget and FLendrgroup close
 * them in reverse. Writing mirrors this with FLbgnwgroup, FLbgnput, FLput, FLendput and
 * FLendwgroup. Failures come back as a code, null or short count, and FLerror gives the latest
 * reason, so it is checked straight after the failing call.
 */
#include "IFF/FLChunkFile.h"
#include "IFFTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <thread>

using namespace iffTest;

namespace {

// Lets unique_ptr own an open file. The closer is not called for null, so a failed open needs no
// special case.
struct FLFileCloser {
    void operator()(FLfile* f) const { FLclose(f); }
};
using FLptr = std::unique_ptr<FLfile, FLFileCloser>;

// Callers declare dir before the returned pointer, so the file is closed before the folder object
// is destroyed.
FLptr openBytes(const awTest::TempFolder& dir, const Bytes& bytes, const char* name = "f.iff")
{
    const std::string path = dir / name;
    // EXPECT rather than ASSERT, because the ASSERT macros need a function that returns void.
    EXPECT_TRUE(writeIffBytes(path, bytes));
    return FLptr(FLopenRead(path.c_str()));
}

// Takes the highest byte first, so 0x464F5234 gives "FOR4".
std::string idName(std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

} // namespace

TEST(FLChunkFile, PaddingFollowsTheGroupsAlignment)
{
    struct Case {
        const char* group;
        // Data starts at 20 because the group header takes 12 bytes (id, size, type) and the chunk
        // header 8. Padding rounds the data length, not the file offset: 5 becomes 6 for FORM,
        // giving 26, and 8 for both FOR4 and FOR8, giving 28. Rounding the offset 25 itself up to
        // a multiple of 8 would give 32.
        std::int64_t nextHeader;  // offset of the chunk after a 5-byte chunk whose data starts at 20
    };
    for (const Case c : {Case{"FOR4", 28}, Case{"FORM", 26}, Case{"FOR8", 28}}) {
        SCOPED_TRACE(c.group);
        const int align = std::string(c.group) == "FORM" ? 2 : std::string(c.group) == "FOR8" ? 8 : 4;
        awTest::TempFolder dir;
        auto f = openBytes(dir, group(c.group, "TEST",
                                      concat({chunk("ABCD", {1, 2, 3, 4, 5}, align), chunk("EFGH", {9}, align)}), align));
        ASSERT_TRUE(f);
        std::uint32_t id = 0, type = 0, size = 0;
        ASSERT_EQ(FLbgnrgroup(f.get(), &id, &type), 0);
        EXPECT_EQ(type, FLid("TEST"));
        ASSERT_EQ(FLbgnget(f.get(), &id, &size), 0);
        EXPECT_EQ(size, 5u);
        ASSERT_EQ(FLendget(f.get()), 0);
        ASSERT_EQ(FLbgnget(f.get(), &id, &size), 0);
        EXPECT_EQ(id, FLid("EFGH"));
        EXPECT_EQ(f->current->headerStart, c.nextHeader);
        std::uint8_t b = 0;
        EXPECT_EQ(FLget(f.get(), &b, 1), 1);
        EXPECT_EQ(b, 9);
        ASSERT_EQ(FLendget(f.get()), 0);
        // With no chunk left FLbgnget reports FL_END, and the group still has to be left with
        // FLendrgroup.
        EXPECT_EQ(FLbgnget(f.get(), &id, &size), FL_END);
        EXPECT_EQ(FLendrgroup(f.get()), 0);
    }
}

TEST(FLChunkFile, RefusesChunksWhereTheyCannotStand)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool inside;  // the error comes from the first chunk inside the top-level group
        int code;
    };
    // A last number given to chunk or group replaces the size in its header, so one row claims 400
    // bytes over 4 of data. The same bad special size gives FL_BADSIZE inside a group but
    // FL_NOTCHUNKFILE at the top, where the file cannot be recognised at all.
    const Case cases[] = {
        {"plain chunk at the top", chunk("ABCD", {1, 2, 3, 4}, 2), false, FL_NOTCHUNKFILE},
        {"property group at the top", group("PROP", "TEST", {}, 2), false, FL_NOTCHUNKFILE},
        {"property group in a form", group("FORM", "TEST", group("PROP", "TEST", {}, 2), 2), true, FL_PROPOUTSIDE},
        {"unknown digit", group("FOR2", "TEST", {}, 2), false, FL_BADDIGIT},
        {"chunk larger than its group", group("FOR4", "TEST", chunk("DATA", {1, 2, 3, 4}, 4, 400), 4), true, FL_BADSIZE},
        {"bad special size inside", group("FOR4", "TEST", chunk("DATA", {}, 4, 0x80000007), 4), true, FL_BADSIZE},
        {"bad special size at the top", group("FOR4", "TEST", {}, 4, 0x80000007), false, FL_NOTCHUNKFILE},
        {"reference chunk", group("FOR4", "TEST", chunk("PATH", {}, 4), 4), true, FL_REFERENCE},
        {"group past the end of the file", group("FOR4", "TEST", {}, 4, 4000), false, FL_BADSIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        awTest::TempFolder dir;
        auto f = openBytes(dir, c.bytes);
        ASSERT_TRUE(f);
        std::uint32_t id = 0, size = 0;
        if (c.inside) {
            // The outer group is sound and must be entered first, so that the next FLbgnget meets
            // the bad chunk. The third argument receives the group's type here, and FLbgnget then
            // reuses the variable for a size.
            ASSERT_EQ(FLbgnrgroup(f.get(), &id, &size), 0);
        }
        EXPECT_EQ(FLbgnget(f.get(), &id, &size), c.code);
        EXPECT_EQ(FLerror(), c.code);
    }
    // A list may hold a property group.
    awTest::TempFolder dir;
    auto f = openBytes(dir, group("LIST", "TEST", group("PROP", "TEST", {}, 2), 2));
    std::uint32_t id = 0, size = 0;
    ASSERT_EQ(FLbgnrgroup(f.get(), &id, &size), 0);
    // FL_GROUP is not a failure: it says that the next chunk is itself a group.
    EXPECT_EQ(FLbgnget(f.get(), &id, &size), FL_GROUP);
}

// Neighbouring cases expect different codes, so an error left over from the previous open cannot
// pass for the new one.
TEST(FLChunkFile, OpenRefusesEmptyFilesFoldersAndNoPath)
{
    awTest::TempFolder dir;
    ASSERT_TRUE(writeIffBytes(dir / "empty", {}));
    EXPECT_EQ(FLopenRead((dir / "empty").c_str()), nullptr);
    EXPECT_EQ(FLerror(), FL_SYSTEM);
    EXPECT_EQ(FLopenRead(dir.path().c_str()), nullptr);
    EXPECT_EQ(FLerror(), FL_BADKIND);
    EXPECT_EQ(FLopenRead(nullptr), nullptr);
    EXPECT_EQ(FLerror(), FL_NOPATH);
    EXPECT_EQ(FLopenRead((dir / "missing").c_str()), nullptr);
    EXPECT_EQ(FLerror(), FL_SYSTEM);
}

TEST(FLChunkFile, GendGivesAGroupOfUnknownSizeItsSize)
{
    // FOR4 of unknown size: type (4), DATA chunk (8 + 4), GEND header (8): 24 bytes measured from
    // the type field. Another group follows at the top level.
    const Bytes unknown = concat({group("FOR4", "TEST", concat({chunk("DATA", {1, 2, 3, 4}, 4), chunk("GEND", {}, 4)}), 4,
                                        0x80000001),
                                  group("FOR4", "NEXT", {}, 4)});
    awTest::TempFolder dir;
    {
        auto f = openBytes(dir, unknown);
        std::uint32_t id = 0, type = 0, size = 0;
        ASSERT_EQ(FLbgnrgroup(f.get(), &id, &type), 0);
        ASSERT_EQ(FLbgnget(f.get(), &id, &size), 0);
        ASSERT_EQ(FLendget(f.get()), 0);
        // Meeting the GEND ends the group like its natural end would, and only now is the size
        // known. It is stored both in the group's context and in its parent's.
        EXPECT_EQ(FLbgnget(f.get(), &id, &size), FL_END);
        EXPECT_EQ(f->current->groupSize, 24u);
        EXPECT_EQ(f->current->parent->size, 24u);
        ASSERT_EQ(FLendrgroup(f.get()), 0);
        ASSERT_EQ(FLbgnrgroup(f.get(), &id, &type), 0);
        EXPECT_EQ(type, FLid("NEXT"));
    }
    {
        // Leaving the group unread reads through to its GEND.
        auto f = openBytes(dir, unknown, "g.iff");
        std::uint32_t id = 0, type = 0;
        ASSERT_EQ(FLbgnrgroup(f.get(), &id, &type), 0);
        ASSERT_EQ(FLendrgroup(f.get()), 0);
        ASSERT_EQ(FLbgnrgroup(f.get(), &id, &type), 0);
        EXPECT_EQ(type, FLid("NEXT"));
    }
    {
        // A GEND that contradicts the group's known size (28, the GEND ending at 24).
        auto f = openBytes(dir, group("FOR4", "TEST", concat({chunk("DATA", {1, 2, 3, 4}, 4), chunk("GEND", {}, 4), Bytes(4, 0)}), 4),
                           "h.iff");
        ASSERT_TRUE(f);
        std::uint32_t id = 0, size = 0;
        ASSERT_EQ(FLbgnrgroup(f.get(), &id, &size), 0);
        ASSERT_EQ(FLbgnget(f.get(), &id, &size), 0);
        ASSERT_EQ(FLendget(f.get()), 0);
        EXPECT_EQ(FLbgnget(f.get(), &id, &size), FL_GENDMISMATCH);
    }
}

TEST(FLChunkFile, ReadsStopAtTheEndOfTheOpenChunk)
{
    awTest::TempFolder dir;
    auto f = openBytes(dir, group("FOR4", "TEST", chunk("DATA", {1, 2, 3, 4, 5, 6, 7, 8}, 4), 4));
    std::uint32_t id = 0, size = 0;
    ASSERT_EQ(FLbgnrgroup(f.get(), &id, &size), 0);
    ASSERT_EQ(FLbgnget(f.get(), &id, &size), 0);
    std::uint8_t buf[10] = {};
    ASSERT_EQ(FLget(f.get(), buf, 4), 4);
    // Cleared so that the FL_PASTEND below can only come from the next read.
    flerrno = 0;
    // 4 of the 8 bytes are already taken, so a request for 10 returns the 4 left, placed from the
    // start of the buffer: buf[0] is 5 and buf[3] is 8.
    EXPECT_EQ(FLget(f.get(), buf, 10), 4);
    EXPECT_EQ(FLerror(), FL_PASTEND);
    EXPECT_EQ(buf[0], 5);
    EXPECT_EQ(buf[3], 8);
    // Whole-chunk reads: outside a group, then inside.
    EXPECT_EQ(FLendget(f.get()), 0);
    EXPECT_EQ(FLendrgroup(f.get()), 0);
    // The group has been left, so there is none to take a chunk from.
    EXPECT_EQ(FLgetchunk(f.get(), &id, &size), nullptr);
    EXPECT_EQ(FLerror(), FL_NOTINGROUP);
}

TEST(FLChunkFile, PipesPushBackAndSeekForwardOnly)
{
    awTest::TempFolder dir;
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Bytes data(2000);
    // Multiplying by 7 gives 256 different values before the pattern repeats, so a read from a
    // slightly wrong place shows up.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 7);
    // Opening a FIFO waits for the other end, so writer and reader must run in different threads.
    std::thread writer([&] { writeIffBytes(fifo, data); });
    FLptr f(FLopenRead(fifo.c_str()));
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isStream);
    std::uint8_t first[8], again[8];
    ASSERT_EQ(FLread(f.get(), first, 8), 8);
    // Bytes can be handed back even though a pipe cannot seek backwards; the next read returns
    // them first.
    ASSERT_EQ(FLunread(f.get(), first, 8), 0);
    ASSERT_EQ(FLread(f.get(), again, 8), 8);
    EXPECT_EQ(0, std::memcmp(first, again, 8));
    EXPECT_EQ(first[1], 7);

    // Static, so that the lambda below can use it without a capture; cleared because it outlives a
    // run of the test.
    static std::vector<std::size_t> reads;
    reads.clear();
    flreadobserver = [](std::size_t n) { reads.push_back(n); };
    EXPECT_EQ(FLseek(f.get(), 1000, 1), 0);
    flreadobserver = nullptr;
    // A pipe is moved forward by reading and dropping blocks of at most 512 bytes: 512 + 488 =
    // 1000.
    EXPECT_EQ(reads, (std::vector<std::size_t>{512, 488}));
    std::uint8_t next = 0;
    ASSERT_EQ(FLread(f.get(), &next, 1), 1);
    // 8 bytes were read before the 1000 skipped, so the next one is at 1008.
    EXPECT_EQ(next, data[1008]);
    EXPECT_EQ(FLseek(f.get(), -10, 1), FL_BACKSEEK);
    // Seeking from the end needs a length, which a pipe does not have.
    EXPECT_EQ(FLseek(f.get(), 0, 2), FL_UNKNOWNLENGTH);
    f.reset();
    writer.join();
}

TEST(FLChunkFile, ParseVisitsGroupsAndStopsWhereAskedTo)
{
    awTest::TempFolder dir;
    auto f = openBytes(dir, group("CAT4", "ANY ",
                                  concat({group("FOR4", "ONE ", chunk("DATA", {1}, 4), 4),
                                          group("FOR4", "TWO ", chunk("DATA", {2}, 4), 4)}),
                                  4));
    static std::vector<std::string> seen;
    seen.clear();
    FLsetform(f.get(), [](FLfile*, std::uint32_t id, std::uint32_t type) {
        seen.push_back("form " + idName(id) + " " + idName(type));
        // Any form but "TWO " returns 0, which lets the parse go on; FL_STOP ends it and becomes
        // FLparse's own result.
        return type == FLid("TWO ") ? int(FL_STOP) : 0;
    });
    FLsetchunk(f.get(), [](FLfile*, std::uint32_t id, std::uint32_t) {
        seen.push_back("chunk " + idName(id));
        return 0;
    });
    EXPECT_EQ(FLparse(f.get()), FL_STOP);
    // CAT4 reaches the chunk handler since no handler for such groups is set. The GEND is not in
    // the file: the parser reports it when the first form ends. The second form has none, as the
    // parse stopped on entering it.
    EXPECT_EQ(seen, (std::vector<std::string>{"chunk CAT4", "form FOR4 ONE ", "chunk DATA", "chunk GEND", "form FOR4 TWO "}));
    // Stopped inside the second form: its chunk comes next.
    std::uint32_t id = 0, size = 0;
    ASSERT_EQ(FLbgnget(f.get(), &id, &size), 0);
    std::uint8_t b = 0;
    EXPECT_EQ(FLget(f.get(), &b, 1), 1);
    EXPECT_EQ(b, 2);
}

TEST(FLChunkFile, WrittenGroupsAndOpenEndedChunksReadBack)
{
    awTest::TempFolder dir;
    const std::string path = dir / "w.iff";
    {
        // The inner scope closes the writer before the file is opened for reading.
        FLptr w(FLopenWrite(path.c_str()));
        ASSERT_TRUE(w);
        // The size is passed as 0, yet the reader finds 40 below, so the real size is filled in
        // after the contents are written.
        ASSERT_EQ(FLbgnwgroup(w.get(), FLid("FOR4"), FLid("TEST"), 0), 0);
        ASSERT_EQ(FLbgnput(w.get(), FLid("OPEN"), FL_SIZE_UNKNOWN_CHUNK), 0);
        const std::uint8_t five[5] = {1, 2, 3, 4, 5};
        ASSERT_EQ(FLput(w.get(), five, 5), 5);
        // An open-ended chunk cannot state its length, so ending it adds padding and an 8-byte
        // marker, while its header keeps the unknown size.
        ASSERT_EQ(FLendput(w.get()), 0);
        ASSERT_EQ(FLbgnput(w.get(), FLid("LAST"), 3), 0);
        ASSERT_EQ(FLput(w.get(), five, 3), 3);
        ASSERT_EQ(FLendput(w.get()), 0);
        ASSERT_EQ(FLendwgroup(w.get()), 0);
    }
    FLptr f(FLopenRead(path.c_str()));
    ASSERT_TRUE(f);
    std::uint32_t id = 0, size = 0;
    ASSERT_EQ(FLbgnrgroup(f.get(), &id, &size), 0);
    // 4 (type) + 8 + 5 + 3 padding + 8 (marker) + 8 + 3 + 1 padding.
    EXPECT_EQ(f->current->groupSize, 40u);
    ASSERT_EQ(FLbgnget(f.get(), &id, &size), 0);
    EXPECT_EQ(size, FL_SIZE_UNKNOWN_CHUNK);
    // None of the data was read: FLendget has to find the marker by itself for "LAST" to come
    // next.
    ASSERT_EQ(FLendget(f.get()), 0);
    ASSERT_EQ(FLbgnget(f.get(), &id, &size), 0);
    EXPECT_EQ(id, FLid("LAST"));
    EXPECT_EQ(size, 3u);
}
