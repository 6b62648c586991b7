#include "awZIPFile.h"

#include "awDesktopFileImpl.h"
#include "awOSFilename.h"
#include "awOSQuitSignals.h"
#include "awOSProcessManager.h"
#include "awVector.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64EndOfDirectory = 0x06064b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint64_t kMaxDirectoryBytes = 256u << 20;  // far beyond any archive the system makes

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24); }
std::uint64_t le64(const std::uint8_t* p) { return std::uint64_t(le32(p)) | (std::uint64_t(le32(p + 4)) << 32); }

class ArchiveFile {
public:
    explicit ArchiveFile(const char* path) : m_file(std::fopen(path, "rb")) {}
    ~ArchiveFile()
    {
        if (m_file)
            std::fclose(m_file);
    }
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    bool ok() const { return m_file != nullptr; }
    bool size(std::uint64_t& out)
    {
        if (fseeko(m_file, 0, SEEK_END) != 0)
            return false;
        const off_t end = ftello(m_file);
        if (end < 0)
            return false;
        out = static_cast<std::uint64_t>(end);
        return true;
    }
    bool read(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& out)
    {
        out.resize(count);
        return fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
               std::fread(out.data(), 1, count, m_file) == count;
    }

private:
    std::FILE* m_file;
};

// Runs the program with the arguments and answers whether it exited with status 0.
bool runTool(const aw::vector<awString::IString>& argv)
{
    const awOS::ProcessManager::SyncResult result = awOS::ProcessManager::getInstance().startSync(argv, awOS::Filename());
    return result.error.ok() && result.exitStatus == 0;
}

// zip and unzip read any argument that starts with "-" as an option.
awString::IString asOperand(const awString::IString& path)
{
    if (path.length() && path[0] == L'-') {
        awString::IString safe(L"./");
        safe.append(path);
        return safe;
    }
    return path;
}

// unzip's operand with its pattern characters escaped, so it matches only the name itself.
awString::IString literalPattern(const awString::IString& name)
{
    awString::IString out;
    for (std::uint32_t i = 0; i < name.length(); ++i) {
        const wchar_t c = name[i];
        if (c == L'*' || c == L'?' || c == L'[' || c == L'\\')
            out.append(L'\\');
        out.append(c);
    }
    return out;
}

// zip adds ".zip" to an archive name whose last component has no dot.
bool zipKeepsName(const awString::IString& archive)
{
    const std::uint32_t slash = archive.rfind(L'/');
    const std::uint32_t dot = archive.rfind(L'.');
    return dot != awString::IString::npos && (slash == awString::IString::npos || dot > slash);
}

bool exists(const awString::IString& path)
{
    struct stat st;
    return ::stat(path.asUTF8(), &st) == 0;
}

// The archive's entries when every one of them is safe to extract and all of them together
// unpack to no more than the bound for the archive's size.
bool checkArchive(const awString::IString& archive, std::vector<awZIPFile::Entry>* entriesOut = nullptr)
{
    std::vector<awZIPFile::Entry> entries;
    struct stat st;
    if (!awZIPFile::listEntries(archive, entries) || ::stat(archive.asUTF8(), &st) != 0)
        return false;
    const std::uint64_t bound = awZIPFile::unpackedBound(static_cast<std::uint64_t>(st.st_size));
    std::uint64_t unpacked = 0;
    for (const auto& e : entries) {
        if (awZIPFile::isUnsafeEntry(e) || e.size > bound - unpacked)
            return false;
        unpacked += e.size;
    }
    if (entriesOut)
        entriesOut->swap(entries);
    return true;
}

class ZIPFileUnix final : public awZIPFile {
public:
    explicit ZIPFileUnix(const awString::IString& path) : awZIPFile(path) {}

    bool create() override { return true; }
    bool close() override { return true; }

    bool addFile(const awString::IString& path) override
    {
        if (path.length() == 0 || !exists(path))
            return false;
        // The archive is a user's file (an exported brush): a quit waits for zip to finish it.
        const awOS::QuitSignals::SaveInFlight inFlight;
        if (!zipKeepsName(m_archivePath))
            return addUnderWorkName(path);
        return runZip(m_archivePath, path);
    }

private:
    // -j: stored under the base name; -q: quietly. Makes the archive when missing and replaces
    // an entry of the same name.
    static bool runZip(const awString::IString& archive, const awString::IString& file)
    {
        return runTool({L"/usr/bin/zip", L"-jq", asOperand(archive), asOperand(file)});
    }

    // zip writes "<name>.zip" when the archive's name has no extension, which would leave the
    // archive asked for unmade while the call succeeds. zip works on a unique name ending in
    // ".zip" beside it instead, and the result is moved to the archive's own name.
    bool addUnderWorkName(const awString::IString& file)
    {
        std::string work = std::string(m_archivePath.asUTF8()) + ".XXXXXX.zip";
        const int fd = ::mkstemps(work.data(), 4);
        if (fd < 0)
            return false;
        ::close(fd);
        const awString::IString workName(work.c_str(), awString::eUTF8);
        // The existing archive takes the place of the empty file just made; without one, zip
        // makes the archive itself and must not find an empty file there.
        if (exists(m_archivePath) ? ::rename(m_archivePath.asUTF8(), work.c_str()) != 0 : ::unlink(work.c_str()) != 0) {
            (void)::unlink(work.c_str());  // nothing was moved: only the empty file goes
            return false;
        }
        const bool added = runZip(workName, file);
        // zip leaves its archive unchanged when it fails, so the work file goes back either way;
        // when that move fails the archive stays under the work name rather than being lost.
        const bool moved = !exists(workName) || ::rename(work.c_str(), m_archivePath.asUTF8()) == 0;
        return added && moved;
    }

public:
    bool extractFilesTo(const awString::IString& folder) override
    {
        if (!checkArchive(m_archivePath))
            return false;
        // -o: overwrite without asking; -qq: print nothing.
        return runTool({L"/usr/bin/unzip", L"-oqq", asOperand(m_archivePath), L"-d", folder});
    }

    bool extractFileTo(const awString::IString& entry, const awString::IString& folder) override
    {
        return extractEntriesTo({entry}, folder);
    }

    bool extractEntriesTo(const std::vector<awString::IString>& wanted, const awString::IString& folder) override
    {
        std::vector<Entry> entries;
        if (wanted.empty() || !checkArchive(m_archivePath, &entries))
            return false;
        aw::vector<awString::IString> argv{L"/usr/bin/unzip", L"-oqq", asOperand(m_archivePath)};
        // Only names the archive holds, and only those entries: unzip reads its operands as
        // patterns, so "*" would unpack everything and "a?.txt" every two-letter match.
        for (const awString::IString& entry : wanted) {
            const std::string name(entry.asUTF8());
            const bool held = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
            if (entry.length() == 0 || entry[0] == L'-' || !held)
                return false;
            argv.push_back(literalPattern(entry));
        }
        argv.push_back(L"-d");
        argv.push_back(folder);
        return runTool(argv);
    }
};

}  // namespace

awZIPFile::~awZIPFile() = default;

namespace {
awZIPFile::Maker s_zipMaker = nullptr;
}

void awZIPFile::sSetMaker(Maker maker) { s_zipMaker = maker; }

awZIPFile* awZIPFile::createInstance(const awString::IString& archivePath)
{
    return s_zipMaker ? s_zipMaker(archivePath) : new ZIPFileUnix(archivePath);
}

std::uint64_t awZIPFile::unpackedBound(std::uint64_t archiveBytes)
{
    constexpr std::uint64_t kMostUnpacked = std::uint64_t(2) << 30;
    return archiveBytes >= kMostUnpacked / 100 ? kMostUnpacked : archiveBytes * 100;
}

bool awZIPFile::isUnsafeEntry(const Entry& entry)
{
    const std::string& n = entry.name;
    if (n.empty() || n.find('\0') != std::string::npos)
        return true;
    if (n[0] == '/' || n[0] == '\\')
        return true;
    if (n.size() >= 2 && n[1] == ':' && ((n[0] >= 'a' && n[0] <= 'z') || (n[0] >= 'A' && n[0] <= 'Z')))
        return true;
    // unzip treats a backslash as a separator in archives made on other systems: split on both.
    if (awDesktopFileImpl::hasParentStep(n, "/\\"))
        return true;
    // The Unix mode sits in the upper half of the external attributes.
    const std::uint32_t mode = entry.externalAttributes >> 16;
    return (mode & 0170000u) == 0120000u;
}

bool awZIPFile::listEntries(const awString::IString& archivePath, std::vector<Entry>& entries)
{
    entries.clear();
    ArchiveFile file(archivePath.asUTF8());
    std::uint64_t fileSize = 0;
    if (!file.ok() || !file.size(fileSize) || fileSize < 22)
        return false;

    // The end record is 22 bytes followed by a comment of at most 65535 bytes.
    const std::size_t tailSize = static_cast<std::size_t>(fileSize < 22 + 65535 ? fileSize : 22 + 65535);
    const std::uint64_t tailStart = fileSize - tailSize;
    std::vector<std::uint8_t> tail;
    if (!file.read(tailStart, tailSize, tail))
        return false;
    // The last whole end record counts, as it does for unzip, even when the comment length it
    // gives runs past the file's end (unzip only warns): passing over it for an earlier record
    // would check one directory while unzip unpacks another.
    std::size_t eocd = std::string::npos;
    for (std::size_t p = tailSize - 22 + 1; p-- > 0;) {
        if (le32(&tail[p]) == kEndOfDirectory) {
            eocd = p;
            break;
        }
    }
    if (eocd == std::string::npos)
        return false;
    const std::uint8_t* e = &tail[eocd];
    std::uint64_t count = le16(e + 10);
    std::uint64_t dirSize = le32(e + 12);
    std::uint64_t dirEnd = tailStart + eocd;  // the directory ends where the end records begin
    std::uint64_t dirOffset = le32(e + 16);   // where the directory says it starts
    if (count == 0xFFFF || dirSize == 0xFFFFFFFF || le32(e + 16) == 0xFFFFFFFF) {
        std::vector<std::uint8_t> locator, record;
        const std::uint64_t locatorAt = tailStart + eocd;
        if (locatorAt < 20 || !file.read(locatorAt - 20, 20, locator) || le32(locator.data()) != kZip64Locator)
            return false;
        const std::uint64_t recordAt = le64(locator.data() + 8);
        if (recordAt + 56 > locatorAt - 20 || !file.read(recordAt, 56, record) ||
            le32(record.data()) != kZip64EndOfDirectory)
            return false;
        count = le64(record.data() + 32);
        dirSize = le64(record.data() + 40);
        dirEnd = recordAt;
        dirOffset = le64(record.data() + 48);
    }
    // Measured back from the end records, so data put before the archive (a self-extractor)
    // does not matter.
    if (dirSize > dirEnd || dirSize > kMaxDirectoryBytes || count > dirSize / 46 + 1)
        return false;
    std::vector<std::uint8_t> dir;
    if (!file.read(dirEnd - dirSize, static_cast<std::size_t>(dirSize), dir))
        return false;
    std::size_t p = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (p + 46 > dir.size() || le32(&dir[p]) != kDirectoryEntry)
            return false;
        const std::size_t nameLen = le16(&dir[p + 28]);
        const std::size_t extraLen = le16(&dir[p + 30]);
        const std::size_t commentLen = le16(&dir[p + 32]);
        if (p + 46 + nameLen + extraLen + commentLen > dir.size())
            return false;
        Entry entry;
        entry.versionMadeBy = le16(&dir[p + 4]);
        entry.externalAttributes = le32(&dir[p + 38]);
        entry.name.assign(reinterpret_cast<const char*>(&dir[p + 46]), nameLen);
        entry.size = le32(&dir[p + 24]);
        if (entry.size == 0xFFFFFFFF) {
            // The size is in the ZIP64 extra field (header 1), whose first value it is.
            bool found = false;
            for (std::size_t x = p + 46 + nameLen, end = x + extraLen; x + 4 <= end && !found;) {
                const std::size_t fieldLen = le16(&dir[x + 2]);
                if (x + 4 + fieldLen > end)
                    return false;
                if (le16(&dir[x]) == 1 && fieldLen >= 8) {
                    entry.size = le64(&dir[x + 4]);
                    found = true;
                }
                x += 4 + fieldLen;
            }
            if (!found)
                return false;
        }
        entries.push_back(std::move(entry));
        p += 46 + nameLen + extraLen + commentLen;
    }
    // unzip does not stop at the count: it unpacks entry after entry for as long as the next
    // one begins with the entry signature (and only then complains that the count was wrong).
    // An entry past the count would never have been checked, so such a directory is damaged.
    if (p + 4 <= dir.size() && le32(&dir[p]) == kDirectoryEntry)
        return false;
    // Where no entry begins at the directory's measured start, unzip looks again at the offset
    // the end record gives: when nothing was counted, an entry there must not be left unchecked.
    std::vector<std::uint8_t> signature;
    if (p == 0 && dirOffset <= fileSize - 4 && file.read(dirOffset, 4, signature) &&
        le32(signature.data()) == kDirectoryEntry)
        return false;
    return true;
}
