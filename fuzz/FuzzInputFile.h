#pragma once
// The fuzz input as a file of its own under /tmp, for readers that take a path; removed when
// the object goes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <sys/stat.h>

class FuzzInputFile {
public:
    // prefix starts the file's name ("/tmp/<prefix>XXXXXX").
    FuzzInputFile(const char* prefix, const std::uint8_t* data, std::size_t size)
        : m_path(std::string("/tmp/") + prefix + "XXXXXX")
    {
        const int fd = mkstemp(m_path.data());
        if (fd < 0) {
            m_path.clear();
            return;
        }
        m_written = write(fd, data, size) == static_cast<ssize_t>(size);
        close(fd);
    }
    ~FuzzInputFile()
    {
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    // The whole input is in the file.
    bool ok() const { return !m_path.empty() && m_written; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    bool m_written = false;
};

// A folder of the run's own under /tmp ("/tmp/<prefix>XXXXXX"), made on the first call and
// removed (when empty) at the end of the run; empty when it cannot be made. For readers that take
// a fixed file name in a folder.
inline const std::string& fuzzScratchFolder(const char* prefix)
{
    static const std::string& s_folder = *new std::string([prefix] {
        std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
        return mkdtemp(pattern.data()) ? pattern : std::string();
    }());
    static const bool s_removed = !s_folder.empty() && std::atexit([] { rmdir(s_folder.c_str()); }) == 0;
    (void)s_removed;
    return s_folder;
}

// Writes the input as the file at path (replacing it); false when it could not be written whole.
inline bool writeFuzzInput(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool whole = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && whole;
}
