// The update monitor's reply over any bytes: the lines of keys and values, the revision read as a
// number, and the address kept; a key read back through any case gives the same value.

#include "TpUpdateMonitor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const awString::CString bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const TpUpdateMonitor::VariableList list(bytes);
    std::uint32_t upper = 0, lower = 0;
    const bool hasUpper = list.getUIntValue(L"REVISION", upper);
    const bool hasLower = list.getUIntValue(L"revision", lower);
    if (hasUpper != hasLower || upper != lower)
        __builtin_trap();
    const awString::IString url = list.getValue(L"url");
    if (url.length() != list.getValue(L"URL").length())
        __builtin_trap();
    return 0;
}
