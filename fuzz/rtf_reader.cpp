// A text layer's RTF over any bytes: whatever the reader makes of them, what the writer then
// makes of that text reads back to the same text (neighbouring runs of one style may merge).

#include "RTFController.h"

#include "LayerTextObj.h"
#include "awReference.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    aw::Reference<LayerTextObj> text(RTFController::readBytes(std::string(reinterpret_cast<const char*>(data), size)));
    const std::string written = RTFController::writeBytes(text.get());
    int result = -1;
    aw::Reference<LayerTextObj> again(RTFController::readBytes(written, &result));
    if (result != RTFController::eParseOK)
        __builtin_trap();
    std::string before, after;
    for (int i = 0; i < text->getRunCount(); ++i)
        before += text->getTextString(i);
    for (int i = 0; i < again->getRunCount(); ++i)
        after += again->getTextString(i);
    if (before != after)
        __builtin_trap();
    return 0;
}
