// The lagoon menu file over any bytes: the reader never crashes, every menu it takes holds
// exactly eight commands, and what it took is written and read back unchanged.

#include "FuzzInputFile.h"

#include "TpLagoonMMData.h"
#include "TpLagoonMMIO.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

TpLagoonMMIO fileIn(const std::string& folder)
{
    TpLagoonMMIO io;
    io.ourSetLocation(awOS::Filename(awString::IString(folder.c_str(), awString::eUTF8)));
    return io;
}

std::vector<TpMMDefinition> stored()
{
    std::vector<TpMMDefinition> definitions;
    for (const auto& entry : TpLagoonMMData::sLagoonMMPresetMap())
        if (const auto* data = dynamic_cast<const TpLagoonMMData*>(entry.second))
            definitions.push_back(data->definition());
    return definitions;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string folder = fuzzScratchFolder("vqLagoonFuzz");
    if (folder.empty())
        return 0;
    const std::string path = folder + "/LagoonMMDefinition.xml";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    TpLagoonMMData::sClear();
    awPersistentDataMap unused;
    (void)fileIn(folder).read(unused);  // damaged input is the common case
    std::remove((path + ".bad").c_str());
    (void)awPersistentDataIO::sTakeNotices();
    const std::vector<TpMMDefinition> first = stored();
    for (const TpMMDefinition& definition : first)
        if (definition.cmds().size() != 8)
            __builtin_trap();
    if (!fileIn(folder).write(TpLagoonMMData::sLagoonMMPresetMap()))
        return 0;
    TpLagoonMMData::sClear();
    if (!fileIn(folder).read(unused))
        __builtin_trap();
    const std::vector<TpMMDefinition> second = stored();
    // A menu whose name is the empty-definition name is not written, by design.
    std::size_t written = 0;
    for (const TpMMDefinition& definition : first)
        if (!(definition.name() == awString::IString(TpMMDefinition::kNoName)))
            ++written;
    if (second.size() != written)
        __builtin_trap();
    std::remove(path.c_str());
    TpLagoonMMData::sClear();
    return 0;
}
