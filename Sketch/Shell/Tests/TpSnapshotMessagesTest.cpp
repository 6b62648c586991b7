// The companion programs' messages and the capture's time stamp, both from outside the process:
// a table of well-formed and damaged lines, lines split and joined across reads, the longest line
// and one byte more, and time stamps in and out of range.

#include "TpSnapshotMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace M = TpSnapshotMessages;

TEST(TpSnapshotMessages, OnlyTheTwoMessagesAreUnderstood)
{
    struct Case {
        std::string line;
        M::Kind kind;
        int value;
    };
    // The number must be decimal, follow exactly one space, carry no sign but a minus and fit a
    // 32-bit int. One trailing carriage return is accepted, a second is not. The length 16 keeps
    // the NUL after the 15 letters as part of the line, and the smallest int is written as a
    // subtraction because 2147483648 alone does not fit an int.
    const Case cases[] = {
        {"receiveSnapshot", M::eReceiveSnapshot, 0},
        {"receiveSnapshot\r", M::eReceiveSnapshot, 0},
        {"updatePromptResult 0", M::eUpdatePromptResult, 0},
        {"updatePromptResult 2", M::eUpdatePromptResult, 2},
        {"updatePromptResult 3", M::eUpdatePromptResult, 3}, // understood; the server ignores it
        {"updatePromptResult -1", M::eUpdatePromptResult, -1},
        {"updatePromptResult 2147483647", M::eUpdatePromptResult, 2147483647},
        {"updatePromptResult -2147483648", M::eUpdatePromptResult, -2147483647 - 1},
        // Damaged or foreign lines.
        {"", M::eIgnored, 0},
        {"foo", M::eIgnored, 0},
        {"receivesnapshot", M::eIgnored, 0},
        {" receiveSnapshot", M::eIgnored, 0},
        {"receiveSnapshot ", M::eIgnored, 0},
        {"receiveSnapshot\r\r", M::eIgnored, 0},
        {std::string("receiveSnapshot\0", 16), M::eIgnored, 0},
        {"updatePromptResult", M::eIgnored, 0},
        {"updatePromptResult ", M::eIgnored, 0},
        {"updatePromptResult  1", M::eIgnored, 0},
        {"updatePromptResult +1", M::eIgnored, 0},
        {"updatePromptResult -", M::eIgnored, 0},
        {"updatePromptResult 1x", M::eIgnored, 0},
        {"updatePromptResult 0x1", M::eIgnored, 0},
        {"updatePromptResult 2147483648", M::eIgnored, 0},
        {"updatePromptResult -2147483649", M::eIgnored, 0},
        {"updatePromptResult 99999999999", M::eIgnored, 0},
        {"updatePromptResult:1", M::eIgnored, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const M::Message m = M::parse(c.line);
        EXPECT_EQ(m.kind, c.kind);
        // The value is checked for ignored lines too: "updatePromptResult 1x" must give 0, not the
        // 1 read before the stray letter.
        EXPECT_EQ(m.value, c.value);
    }
}

TEST(TpSnapshotMessages, LinesAreJoinedAcrossReadsAndALongLineBreaksTheReader)
{
    M::LineReader reader;
    std::vector<std::string> lines;
    // Without a newline the piece stays in the reader, which still reports success.
    EXPECT_TRUE(reader.feed("receiveSna", lines));
    EXPECT_TRUE(lines.empty());
    // This read completes "receiveSna" to "receiveSnapshot". The carriage return stays on the
    // second line for the parser to accept, the empty line is delivered as an empty string, and
    // "foo" waits for its newline.
    EXPECT_TRUE(reader.feed("pshot\nupdatePromptResult 1\r\n\nfoo", lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"receiveSnapshot", "updatePromptResult 1\r", ""}));

    // The longest line there may be, then one a byte longer: nothing after it is read.
    const std::string longest(M::kMaxLine, 'x');
    // The first reader still holds "foo", which would count towards the length, so the limit is
    // tried on a new one.
    M::LineReader limits;
    lines.clear();
    // The limit counts the bytes of the line without its newline.
    EXPECT_TRUE(limits.feed(longest + "\n", lines));
    EXPECT_EQ(lines, std::vector<std::string>{longest});
    lines.clear();
    // The extra byte breaks the reader at once, before any newline arrives, so an endless line
    // cannot pile up in memory.
    EXPECT_FALSE(limits.feed(longest + "y", lines));
    EXPECT_TRUE(limits.broken());
    // Being broken is permanent: a newline does not let the reader pick up again at the next line.
    EXPECT_FALSE(limits.feed("\nreceiveSnapshot\n", lines));
    EXPECT_TRUE(lines.empty());

    // Lines before the long one in the same read still count.
    M::LineReader mixed;
    // A false result can still come with complete lines, so a caller has to handle those before
    // giving up on the reader.
    EXPECT_FALSE(mixed.feed("receiveSnapshot\n" + std::string(300, 'z') + "\nupdatePromptResult 2\n", lines));
    EXPECT_EQ(lines, std::vector<std::string>{"receiveSnapshot"});
}

TEST(TpSnapshotMessages, TimeStampsAreReadWithTheirOffset)
{
    struct Case {
        const char* text;
        bool valid;
        std::int64_t seconds;
    };
    // The offset is taken off the written time: 22:05:30 +0100 and 15:35:30 -0530 are both
    // 21:05:30 in UTC. White space around the stamp is allowed, other text after it is not. 2100
    // has no 29 February, being a century year that 400 does not divide.
    const Case cases[] = {
        {"1970-01-01 00:00:00 +0000", true, 0},
        {"2026-12-12 21:05:30 +0000", true, 1797109530},
        {"2026-12-12 22:05:30 +0100", true, 1797109530},
        {"2026-12-12 15:35:30 -0530", true, 1797109530},
        {"  2026-12-12 21:05:30 +0000\r\n", true, 1797109530},
        {"2024-02-29 12:00:00 +0000", true, 1709208000},
        {"1969-12-31 23:59:59 +0000", true, -1},
        {"0000-03-01 00:00:00 +0000", true, -62162035200},
        {"9999-12-31 23:59:59 +2359", true, 253402214459},
        // Out of range or the wrong shape.
        {"2023-02-29 12:00:00 +0000", false, 0},
        {"2100-02-29 12:00:00 +0000", false, 0},
        {"2026-13-01 00:00:00 +0000", false, 0},
        {"2026-00-01 00:00:00 +0000", false, 0},
        {"2026-04-31 00:00:00 +0000", false, 0},
        {"2026-12-12 24:00:00 +0000", false, 0},
        {"2026-12-12 23:60:00 +0000", false, 0},
        {"2026-12-12 23:59:60 +0000", false, 0},
        {"2026-12-12 21:05:30 +2400", false, 0},
        {"2026-12-12 21:05:30 +0060", false, 0},
        {"2026-12-12 21:05:30 0000", false, 0},
        {"2026-12-12 21:05:30 *0000", false, 0},
        {"2026-12-12T21:05:30 +0000", false, 0},
        {"2026-12-12 21:05:30", false, 0},
        {"2026-12-12 21:05:30 +0000 x", false, 0},
        {"2026-1a-12 21:05:30 +0000", false, 0},
        {"OK", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::int64_t> t = M::parseTime(c.text);
        // Comparing optionals keeps a failure apart from the valid time -1, one second before
        // 1970.
        EXPECT_EQ(t, c.valid ? std::optional<std::int64_t>(c.seconds) : std::nullopt);
    }
}

TEST(TpSnapshotMessages, FormattedTimesReadBack)
{
    for (const std::int64_t seconds : {std::int64_t(0), std::int64_t(-1), std::int64_t(1797109530),
                                       std::int64_t(951782400) /* 2000-02-29 */, std::int64_t(-62162035200)}) {
        // Offsets are in minutes; 1439 is 23:59, the largest that still reads back, as +2400 is
        // refused.
        for (const int offset : {0, 60, -330, 1439, -1439}) {
            SCOPED_TRACE(std::to_string(seconds) + " at " + std::to_string(offset));
            const std::string text = M::formatTime(seconds, offset);
            if (text.empty()) {
                // An empty text is accepted only for a local time before the year 0. The earliest
                // one here, 0000-03-01 moved back 1439 minutes, is 0000-02-29 00:01, so an empty
                // text for it fails this check.
                EXPECT_LT(seconds + offset * 60, -62167219200); // before the year 0
                continue;
            }
            EXPECT_EQ(M::parseTime(text), seconds);
        }
    }
    EXPECT_EQ(M::formatTime(1797109530, -330), "2026-12-12 15:35:30 -0530");
    // 1440 minutes would be written as +2400, which the parser refuses, so no text is made.
    EXPECT_EQ(M::formatTime(0, 24 * 60), "");
}
