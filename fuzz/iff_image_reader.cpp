// The IFF chunk and image readers over any bytes: the reader refuses a damaged file with an error
// code, and an accepted one hands out exactly height rows of width x 4 bytes within the canvas
// limits. The readers take a path, so the bytes go through a private temporary file.

#include "IFF/ILImageFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/vq-fuzz-iff-" + std::to_string(::getpid()) + ".iff";
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    ILfile* image = ILopenRead(path.c_str());
    if (image) {
        int width = 0, height = 0;
        if (ILgetsize(image, &width, &height) == 0) {
            if (width < 1 || height < 1 || width > kILMaxSide || height > kILMaxSide ||
                std::int64_t(width) * height > kILMaxPixels)
                __builtin_trap();
            std::vector<std::uint8_t> row(std::size_t(width) * 4);
            int y = 0;
            while (y < height && ILreadline(image, row.data(), nullptr) == 0)
                ++y;
            if (y == height && ILreadline(image, row.data(), nullptr) == 0)
                __builtin_trap();  // a row after the last one
        }
        ILclose(image);
    }
    std::remove(path.c_str());
    return 0;
}
