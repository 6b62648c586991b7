// The companion programs' messages and the capture's time stamp over any bytes: the line reader
// (fed in chunks whose size the first byte picks) never keeps a line longer than its limit, a
// message it understood reads back the same when written again, and a time stamp it read is
// written and read back to the same second.

#include "TpSnapshotMessages.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void checkTime(std::string_view text)
{
    const std::optional<std::int64_t> seconds = TpSnapshotMessages::parseTime(text);
    if (!seconds)
        return;
    const std::string written = TpSnapshotMessages::formatTime(*seconds, 0);
    // A stamp in the year 0 with an offset east of UTC lies before the year 0 in UTC.
    if (!written.empty() && TpSnapshotMessages::parseTime(written) != seconds)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t chunk = size == 0 ? 1 : data[0] % 16 + 1;
    TpSnapshotMessages::LineReader reader;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < size; at += chunk)
        if (!reader.feed(bytes.substr(at, chunk), lines))
            break;
    for (const std::string& line : lines) {
        if (line.size() > TpSnapshotMessages::kMaxLine)
            __builtin_trap();
        const TpSnapshotMessages::Message message = TpSnapshotMessages::parse(line);
        if (message.kind == TpSnapshotMessages::eUpdatePromptResult) {
            const TpSnapshotMessages::Message again =
                TpSnapshotMessages::parse("updatePromptResult " + std::to_string(message.value));
            if (again.kind != message.kind || again.value != message.value)
                __builtin_trap();
        }
        checkTime(line);
    }
    checkTime(bytes);
    return 0;
}
