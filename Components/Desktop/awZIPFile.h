#pragma once
// Builds and unpacks ZIP archives with the system's zip and unzip programs, run as child
// processes without a shell. Entries are flat: a file is stored under its base name, and adding
// a file whose base name is already present replaces that entry. Extraction overwrites existing
// files. The brush-group archives, the recording packages and the downloaded notification
// packages use it.
//
// Before anything is extracted the archive's directory is read and checked: an archive holding
// an absolute name, a ".." step or a symbolic link is refused whole, so nothing is ever written
// outside the target folder; so is one whose entries unpack, by the sizes its directory lists,
// to more than unpackedBound of its own size (a few kilobytes can list gigabytes). Calls block until the program has finished; an object is used by
// one thread at a time.

#include "awStringIString.h"

#include <cstdint>
#include <string>
#include <vector>

class awZIPFile {
public:
    explicit awZIPFile(const awString::IString& archivePath) : m_archivePath(archivePath) {}
    virtual ~awZIPFile();

    // Nothing to do: the archive is made by the first addFile. Both answer true.
    virtual bool create() = 0;
    virtual bool close() = 0;
    // Adds the file under its base name (replacing an entry of that name), making the archive
    // when it is missing, at the archive's path as given even when that has no extension. False
    // when the file does not exist or zip fails.
    virtual bool addFile(const awString::IString& path) = 0;
    // Extracts every entry into folder. False when the archive is unsafe or unzip fails.
    virtual bool extractFilesTo(const awString::IString& folder) = 0;
    // Extracts the one entry into folder; the name is matched literally ("*" is no pattern).
    // False when the archive is unsafe, the entry is not in it, or unzip fails.
    virtual bool extractFileTo(const awString::IString& entry, const awString::IString& folder) = 0;
    // Extracts those entries (at least one) into folder, names matched literally, in one run of
    // unzip. False when the archive is unsafe, any entry is not in it, or unzip fails.
    virtual bool extractEntriesTo(const std::vector<awString::IString>& entries, const awString::IString& folder) = 0;

    const awString::IString& archivePath() const { return m_archivePath; }

    // A new archive object for the path; the caller deletes it.
    static awZIPFile* createInstance(const awString::IString& archivePath);
    // Replaces what createInstance makes (null: the zip and unzip programs again). For tests of
    // callers that must survive a machine without those programs.
    using Maker = awZIPFile* (*)(const awString::IString& archivePath);
    static void sSetMaker(Maker maker);

    // One entry of an archive's central directory.
    struct Entry {
        std::string name;                // as stored (bytes)
        std::uint32_t externalAttributes = 0;
        std::uint16_t versionMadeBy = 0;
        std::uint64_t size = 0;          // unpacked, as the directory lists it
    };
    // What the entries of an archive of archiveBytes may unpack to in all: 100 times its size,
    // and never more than 2 GiB.
    static std::uint64_t unpackedBound(std::uint64_t archiveBytes);
    // Reads the names and attributes of every entry from the archive's central directory
    // (ZIP64 archives included). False when the file cannot be read or its directory is damaged.
    static bool listEntries(const awString::IString& archivePath, std::vector<Entry>& entries);
    // True when extracting the entry could write outside the target folder: an absolute name, a
    // drive letter, a ".." step (with either slash) or a symbolic link.
    static bool isUnsafeEntry(const Entry& entry);

protected:
    awString::IString m_archivePath;
};
