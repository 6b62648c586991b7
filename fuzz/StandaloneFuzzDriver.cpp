// Runs a fuzz target's entry point over files, without libFuzzer: every GCC build makes each
// target with this driver, and CTest runs it over the target's committed corpus
// (testdata/fuzz/<target>/), so every input that once crashed a reader stays a test. Each argument
// is a file or a folder whose regular files (sorted by name) are run one after another. Exits 1
// when an argument holds no input (a wrong corpus path must not pass as an empty success); a
// fault in the target crashes the process as it would under libFuzzer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

std::vector<std::string> inputsOf(const std::string& argument)
{
    std::vector<std::string> files;
    std::error_code ec;
    if (std::filesystem::is_directory(argument, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(argument, ec))
            if (entry.is_regular_file(ec))
                files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
    } else if (std::filesystem::is_regular_file(argument, ec)) {
        files.push_back(argument);
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 1;
    }
    std::size_t run = 0;
    for (int i = 1; i < argc; ++i) {
        const std::vector<std::string> files = inputsOf(argv[i]);
        if (files.empty()) {
            std::fprintf(stderr, "%s: no input in %s\n", argv[0], argv[i]);
            return 1;
        }
        for (const std::string& file : files) {
            std::ifstream in(file, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A copy of exactly the input's size, as libFuzzer hands it: a read past the end is
            // caught by AddressSanitizer.
            std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
            static const std::uint8_t kNothing = 0; // libFuzzer hands no null pointer either
            std::fprintf(stderr, "%s\n", file.c_str());
            LLVMFuzzerTestOneInput(input.empty() ? &kNothing : input.data(), input.size());
            ++run;
        }
    }
    std::printf("%zu inputs ran\n", run);
    return 0;
}
