// The brush library file ("brushPresets.xml") over any bytes, read as the start-up reads it: into
// a scratch library, never crashing. A library read whole is written and read back whole.

#include "FuzzInputFile.h"

#include "TpBrushPresetIO.h"
#include "TpBrushPresets.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzInputFile input("vqBrushLibraryFuzz", data, size);
    if (!input.ok())
        return 0;
    const awString::IString path(input.path().c_str(), awString::eUTF8);
    TpBrushPresets scratch;
    if (!TpBrushPresetIO(false).read(scratch, path))
        return 0;
    const std::string copy = input.path() + ".again.xml";
    const awString::IString copyPath(copy.c_str(), awString::eUTF8);
    if (TpBrushPresetIO(false).write(scratch, copyPath)) {
        TpBrushPresets again;
        const bool readBack = TpBrushPresetIO(false).read(again, copyPath);
        std::remove(copy.c_str());
        if (!readBack || again.getGroupCount() != scratch.getGroupCount())
            __builtin_trap();
    }
    return 0;
}
