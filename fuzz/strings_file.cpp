// The localized-strings reader over any bytes, through the resource manager that reads
// "Localizable.strings" from its folder: any file either gives a table or none, and a look-up
// answers something in both cases. Each input replaces the file in a scratch folder made once.

#include "awFolderResourceManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string scratchFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vqFuzzStrings.XXXXXX";
    if (!::mkdtemp(pattern.data()))
        __builtin_trap();
    return pattern;
}

struct ScratchFolder {
    std::string path = scratchFolder();
    std::string file = path + "/Localizable.strings";
    ~ScratchFolder()
    {
        std::remove(file.c_str());
        ::rmdir(path.c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ScratchFolder folder;
    static awFolderResourceManager manager(awString::IString(folder.path.c_str(), awString::eUTF8));
    std::FILE* out = std::fopen(folder.file.c_str(), "wb");
    if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
        __builtin_trap();

    manager.setFolder(awString::IString(folder.path.c_str(), awString::eUTF8)); // forgets the last table
    manager.setLanguages({"en"});
    const awString::IString key(L"key");
    (void)manager.localizedString(key);
    (void)manager.localizedStringWithDefaultValue(awString::IString(L"missing"), awString::IString(L"default"));
    return 0;
}
