// The update feed over any bytes: the reply decoded as UTF-8 (bytes that are not UTF-8 give no
// reply, as the fetch refuses them) and parsed into the entries; the product's entry and every
// line of the input read as version texts. A version that parses is not newer than itself, and
// the built-in version is never newer than itself either.

#include "TpAutoUpdate.h"
#include "TpOnline.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void checkVersion(const awString::IString& text)
{
    std::vector<int> numbers;
    if (TpAutoUpdate::parseVersionNumbers(text, numbers) && TpAutoUpdate::isNewer(numbers, numbers))
        __builtin_trap();
    (void)TpAutoUpdate::isNewerBuild(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const awString::CString bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const awString::IString reply = TpOnline::fromUTF8(bytes);
    TpThreadedTaskCheckUpdate task(*TpAutoUpdate::theOne());
    (void)task.parse(reply);
    if (const auto* mac = task.findVersion(awString::IString(TpAutoUpdate::kProductKey))) {
        checkVersion(mac->value);
        if (task.findUpdate() != true)
            __builtin_trap();
    }
    std::string line;
    for (std::size_t i = 0; i <= size && i < 4096; ++i) {
        if (i == size || data[i] == '\n') {
            checkVersion(awString::IString(line.c_str(), awString::eUTF8));
            line.clear();
        } else if (data[i] != 0) {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    return 0;
}
