/*
 * Moves whole files in binary mode, so bytes pass unchanged, and reports failure by result, not by
 * exception.
 */
#include "awTestFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace awTest {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a late write error, such as a full disk, still
    // turns the result false.
    out.close();
    return static_cast<bool>(out);
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace awTest
