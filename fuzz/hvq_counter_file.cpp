// The error-report counter file's reader over any bytes: any text gives counters (those before the
// first mismatch), and what the writer then makes of them reads back unchanged.

#include "awHVQUtilityOSLinux.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

std::int64_t fixedSeconds() { return 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    awHVQ::UtilityOSLinux store({fixedSeconds, fixedSeconds});
    store.readConfigureText(std::string_view(reinterpret_cast<const char*>(data), size));
    char text[256];
    const std::size_t length = store.formatConfigure(text, sizeof text);
    awHVQ::UtilityOSLinux reread({fixedSeconds, fixedSeconds});
    reread.readConfigureText(std::string_view(text, length));
    if (reread.getCrashCount() != store.getCrashCount() || reread.getSessionStartCount() != store.getSessionStartCount() ||
        reread.getCleanCloseCount() != store.getCleanCloseCount() || reread.getUpTime() != store.getUpTime() ||
        reread.getCalUpTime() != store.getCalUpTime())
        __builtin_trap();
    return 0;
}
