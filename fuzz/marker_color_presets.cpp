// The user's marker colours file ("ferloPresets.xml") over any bytes: the reader never crashes,
// and whatever records it took are written and read back, the same records again.

#include "FuzzInputFile.h"

#include "awFerloPreset.h"
#include "awFerloPresetIO.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

awFerloPresetIO markerFileIn(const std::string& folder)
{
    awFerloPresetIO io;
    io.ourSetLocation(awOS::Filename(awString::IString(folder.c_str(), awString::eUTF8)));
    return io;
}

// The map holds raw pointers and outlives a run, so the records are deleted here, and the entries
// dropped after them so that no dangling pointer stays behind.
void clearMarkerRecords()
{
    awPersistentDataMap& map = awFerloPreset::sFerloPresetMap();
    for (auto& entry : map)
        delete entry.second;
    map.clear();
}

// Gives the map keys, in map order, of entries that are awFerloPreset records and marked saved; a
// null entry or another type fails the cast and is skipped.
std::vector<std::string> markerRecordNames()
{
    std::vector<std::string> names;
    for (const auto& entry : awFerloPreset::sFerloPresetMap())
        if (const auto* record = dynamic_cast<const awFerloPreset*>(entry.second); record && record->isSaved())
            names.push_back(entry.first.asUTF8());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string folder = fuzzScratchFolder("vqMarkerPresetsFuzz");
    if (folder.empty())
        return 0;
    const std::string path = folder + "/ferloPresets.xml";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    clearMarkerRecords();
    awPersistentDataMap& map = awFerloPreset::sFerloPresetMap();
    (void)markerFileIn(folder).read(map);   // damaged input is the common case
    // Copied as strings, since the records themselves are deleted before the second read.
    const std::vector<std::string> first = markerRecordNames();
    if (markerFileIn(folder).write(map)) {
        // Without this, records left in memory could pass for ones read back from the file.
        clearMarkerRecords();
        if (!markerFileIn(folder).read(map))
            __builtin_trap();
        // Compares count, order and names only; a colour changed on the way would not trap.
        if (markerRecordNames() != first)
            __builtin_trap();
    }
    std::remove(path.c_str());
    clearMarkerRecords();
    return 0;
}
