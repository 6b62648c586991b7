#pragma once
// What the companion programs send the running application over its local socket, and the time
// stamp the screen-capture program leaves beside a capture. Both come from outside the process,
// so every byte is checked: one message per line, lines of at most kMaxLine bytes (a longer one
// ends the connection), anything that is not a message is ignored.
//
//     receiveSnapshot              a capture is waiting
//     updatePromptResult N         the user's answer N to the update prompt
//
// The time stamp: "YYYY-MM-DD HH:MM:SS +HHMM" (or -HHMM), local time and its offset from UTC.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TpSnapshotMessages {

constexpr std::size_t kMaxLine = 256;

enum Kind { eIgnored = 0,
            eReceiveSnapshot,
            eUpdatePromptResult };

struct Message {
    Kind kind = eIgnored;
    int value = 0; // the answer of eUpdatePromptResult
};

// One line without its end ("\n", or "\r\n": the "\r" is dropped here).
Message parse(std::string_view line);

// Splits a connection's bytes into lines. Once a line grows past kMaxLine bytes the reader is
// broken: feed answers false and reads nothing more.
class LineReader {
public:
    // Appends the complete lines among bytes (with what came before) to lines.
    bool feed(std::string_view bytes, std::vector<std::string>& lines);
    bool broken() const { return m_broken; }

private:
    std::string m_pending;
    bool m_broken = false;
};

// Seconds since 1970-01-01 00:00:00 UTC of a time stamp; none when the text is not one (a wrong
// shape, a field out of range, an offset of 24 hours or more). Blanks and line ends around the
// text are allowed.
std::optional<std::int64_t> parseTime(std::string_view text);
// The time stamp of seconds (UTC) shown at offsetMinutes from UTC; years 0 to 9999.
std::string formatTime(std::int64_t seconds, int offsetMinutes);

} // namespace TpSnapshotMessages
