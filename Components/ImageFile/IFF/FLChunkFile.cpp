/*
 * Reads and writes files of nested chunks, each with an eight-byte header of id and size, then
 * data and padding. The file keeps a stack of contexts, one for each group entered, and each
 * context holds the chunk now open at its level; an id of 0 means none. Readers pair FLbgnget with
 * FLendget and FLbgnrgroup with FLendrgroup, or let FLparse walk the tree and call back; writers
 * pair FLbgnput with FLendput and FLbgnwgroup with FLendwgroup. All byte traffic moves one logical
 * offset, from which remaining data, padding and group ends are computed. Errors land in the
 * global flerrno, and many functions also return them.
 */
#include "FLChunkFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

int flerrno = 0;
int flflags = 0;
int fldelay = 0;
// When set, called before each fread with the number of bytes still wanted, so also again after an
// interrupted read.
void (*flreadobserver)(std::size_t) = nullptr;

namespace {

// Adds the lowest bit to the count of the rest: 6 (binary 110) gives 0 + 1 + 1 = 2. Being
// constexpr, it lets the table below be built at compile time.
constexpr std::uint8_t flBitCount(unsigned v) { return v == 0 ? 0 : std::uint8_t((v & 1u) + flBitCount(v >> 1)); }

struct FlBitTable {
    std::uint8_t bits[256];
    constexpr FlBitTable() : bits{}
    {
        for (unsigned i = 0; i < 256; ++i)
            bits[i] = flBitCount(i);
    }
};
constexpr FlBitTable flBitTable;

// A single slot: a second FLpushoserror before the pop overwrites the first value.
int flSavedOsError = 0;

struct FlIdEntry {
    std::uint32_t id;
    int align;
    std::uint32_t flags;
};
// FL_K_TOPLEVEL marks groups that may open a file. PROP lacks it, because FLbgnget accepts a PROP
// only inside a LIST.
constexpr std::uint32_t kFlForm = FL_K_GROUP | FL_K_FORM | FL_K_TOPLEVEL;
constexpr std::uint32_t kFlCat = FL_K_GROUP | FL_K_CAT | FL_K_TOPLEVEL;
constexpr std::uint32_t kFlList = FL_K_GROUP | FL_K_LIST | FL_K_TOPLEVEL;
constexpr std::uint32_t kFlProp = FL_K_GROUP | FL_K_PROP;
// The middle column is the alignment in bytes that the id asks for: the plain group ids use 2,
// those ending in 4 or 8 use that number. FLclassify also uses the group rows to recognise
// unlisted digits.
const FlIdEntry flIdTable[] = {
    {FLid("FOR4"), 4, kFlForm}, {FLid("FORM"), 2, kFlForm}, {FLid("FOR8"), 8, kFlForm},
    {FLid("CAT4"), 4, kFlCat},  {FLid("CAT "), 2, kFlCat},  {FLid("CAT8"), 8, kFlCat},
    {FLid("LIS4"), 4, kFlList}, {FLid("LIST"), 2, kFlList}, {FLid("LIS8"), 8, kFlList},
    {FLid("PRO4"), 4, kFlProp}, {FLid("PROP"), 2, kFlProp}, {FLid("PRO8"), 8, kFlProp},
    {FLid("GEND"), 4, FL_K_GEND}, {FLid("PATH"), 4, FL_K_REFERENCE}, {FLid("INCL"), 4, FL_K_REFERENCE},
};

// Most significant byte first, whatever the machine's own order: 00 00 01 02 gives 258.
std::uint32_t flBigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
void flPutBigEndian32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

// Returns the code it stores, so a caller can record an error and leave in one statement.
int flFail(int code)
{
    flerrno = code;
    return code;
}

// mask is the alignment minus one and the alignment a power of two: n = 5 with mask 3 gives 8, n =
// 8 stays 8, and mask 0 changes nothing.
std::int64_t flRoundUp(std::int64_t n, std::uint32_t mask) { return (n + mask) & ~std::int64_t(mask); }

// The nearest end that bounds reading at this level: the innermost group of known size, else the
// file's length (-1: unbounded, a stream).
std::int64_t flLevelBound(const FLfile* file, const FLcontext* ctx)
{
    // Starts at the level itself and climbs past groups of unknown size, whose groupEnd is
    // negative.
    for (const FLcontext* c = ctx; c; c = c->parent)
        if (c->groupEnd >= 0)
            return c->groupEnd;
    return file->length;
}

void flNoteOffset(FLfile* file)
{
    file->highest = std::max(file->highest, file->offset);
}

// Reads from the stream itself, retrying interrupted reads.
std::int64_t flStreamRead(FLfile* file, std::uint8_t* out, std::int64_t n)
{
    std::int64_t got = 0;
    while (got < n) {
        if (flreadobserver)
            flreadobserver(std::size_t(n - got));
        std::size_t r = std::fread(out + got, 1, std::size_t(n - got), file->stream);
        got += std::int64_t(r);
        if (got < n) {
            // Only an interrupted read is tried again, with the error flag cleared first. End of
            // file or another error ends the loop, and the caller sees a short count; flerrno is
            // not set here.
            if (std::ferror(file->stream) && errno == EINTR) {
                std::clearerr(file->stream);
                continue;
            }
            break;
        }
    }
    return got;
}

} // namespace

const std::uint8_t flbitset[256] = {
#define FL_B(i) flBitTable.bits[i]
#define FL_ROW(r) FL_B(r + 0), FL_B(r + 1), FL_B(r + 2), FL_B(r + 3), FL_B(r + 4), FL_B(r + 5), FL_B(r + 6), \
                  FL_B(r + 7), FL_B(r + 8), FL_B(r + 9), FL_B(r + 10), FL_B(r + 11), FL_B(r + 12),       \
                  FL_B(r + 13), FL_B(r + 14), FL_B(r + 15)
    FL_ROW(0),   FL_ROW(16),  FL_ROW(32),  FL_ROW(48),  FL_ROW(64),  FL_ROW(80),  FL_ROW(96),  FL_ROW(112),
    FL_ROW(128), FL_ROW(144), FL_ROW(160), FL_ROW(176), FL_ROW(192), FL_ROW(208), FL_ROW(224), FL_ROW(240),
#undef FL_ROW
#undef FL_B
};

// Does not close the stream: FLclose and the failing paths of the open functions call fclose
// before deleting.
FLfile::~FLfile() = default;

int FLerror() { return flerrno; }
int FLoserror() { return errno; }
// A number of 0 clears both error variables; another one makes flerrno point to errno through
// FL_SYSTEM.
void FLsetoserror(int number)
{
    errno = number;
    flerrno = number == 0 ? 0 : FL_SYSTEM;
}
void FLpushoserror() { flSavedOsError = errno; }
void FLpoposerror() { errno = flSavedOsError; }
void FLwait() {}

// Looks the id up in the table and returns its kind flags, or 0 for a plain data chunk, with
// alignment 0. align and error may be null. A refused digit also returns 0, so a caller who cares
// must look at error.
std::uint32_t FLclassify(std::uint32_t id, int* align, int* error)
{
    if (error)
        *error = 0;
    for (const FlIdEntry& e : flIdTable)
        if (e.id == id) {
            if (align)
                *align = e.align;
            return e.flags;
        }
    if (align)
        *align = 0;
    // A group-like id with a digit the table does not list ("FOR2") is refused rather than read
    // as a plain chunk: it would be a group of an alignment nobody can read.
    const char last = char(id & 0xFF);
    if (last >= '0' && last <= '9') {
        // Compares the first three letters with groups only: "CAT2" is refused because of "CAT ",
        // while "PAT1" passes as a plain chunk since PATH is not a group.
        const std::uint32_t stem = id & 0xFFFFFF00u;
        for (const FlIdEntry& e : flIdTable)
            if ((e.flags & FL_K_GROUP) && (e.id & 0xFFFFFF00u) == stem) {
                if (error)
                    *error = FL_BADDIGIT;
                break;
            }
    }
    return 0;
}

// A failed allocation passes on as null, and FLopenReadInto turns it into FL_NOMEMORY.
FLfile* FLopenRead(const char* path) { return FLopenReadInto(new (std::nothrow) FLfile, path); }

// Takes ownership of file, which must come from new: on each failure it is deleted and null
// returned, so the caller must not touch it again. On success FLclose deletes it.
FLfile* FLopenReadInto(FLfile* file, const char* path)
{
    if (!file) {
        flerrno = FL_NOMEMORY;
        return nullptr;
    }
    if (!path) {
        delete file;
        flerrno = FL_NOPATH;
        return nullptr;
    }
    file->path = path;
    struct stat st {};
    if (::stat(path, &st) != 0) {
        delete file;
        flerrno = FL_SYSTEM;
        return nullptr;
    }
    // Only here is the length known. It later bounds chunk sizes at levels with no group of known
    // size; streams have to be checked as their bytes arrive.
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
        file->seekable = true;
        file->length = std::int64_t(st.st_size);
    } else if (S_ISFIFO(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode) || (st.st_mode & S_IFMT) == 0) {
        file->isStream = true;
    } else if (S_ISCHR(st.st_mode)) {
        file->isStream = true;
    } else {
        delete file;
        flerrno = FL_BADKIND;
        return nullptr;
    }
    file->stream = std::fopen(path, "rb");
    if (!file->stream) {
        delete file;
        flerrno = FL_SYSTEM;
        return nullptr;
    }
    if (S_ISCHR(st.st_mode))
        file->isTerminal = ::isatty(::fileno(file->stream)) != 0;
    // Unless switched off, an empty input is reported as if it did not exist. Up to two bytes are
    // read and put back, so parsing still starts at offset 0; one byte is enough to pass.
    if (!(flflags & FL_NOEMPTYCHECK)) {
        std::uint8_t two[2];
        const std::int64_t got = FLread(file, two, 2);
        if (got <= 0) {
            std::fclose(file->stream);
            file->stream = nullptr;
            delete file;
            errno = ENOENT;
            flerrno = FL_SYSTEM;
            return nullptr;
        }
        FLunread(file, two, got);
    }
    // The top level aligns to 2 bytes (mask 1) and has no enclosing group, hence the negative end.
    file->root.alignMask = 1;
    file->root.groupEnd = -1;
    return file;
}

FLfile* FLopenWrite(const char* path) { return FLopenWriteInto(new (std::nothrow) FLfile, path); }

// Owns file in the same way as FLopenReadInto: deleted on failure, otherwise released by FLclose.
FLfile* FLopenWriteInto(FLfile* file, const char* path)
{
    if (!file) {
        flerrno = FL_NOMEMORY;
        return nullptr;
    }
    if (!path) {
        delete file;
        flerrno = FL_NOPATH;
        return nullptr;
    }
    file->path = path;
    file->forWrite = true;
    file->stream = std::fopen(path, "wb");
    if (!file->stream) {
        delete file;
        flerrno = FL_SYSTEM;
        return nullptr;
    }
    struct stat st {};
    // Decides how groups of unknown size are ended: in a regular file the size is patched
    // afterwards, elsewhere a GEND chunk is written.
    file->seekable = ::fstat(::fileno(file->stream), &st) == 0 && S_ISREG(st.st_mode);
    file->isStream = !file->seekable;
    return file;
}

// Ends open write groups from the innermost outwards, then the chunk open at the root, and deletes
// file. The result reflects fclose alone; an error from ending the groups shows in flerrno, which
// goes back to its earlier value when closing adds none.
int FLclose(FLfile* file)
{
    if (!file)
        return 0;
    const int before = flerrno;
    flerrno = 0;
    if (file->forWrite) {
        while (file->current != &file->root)
            FLendwgroup(file);
        if (file->root.id != 0)
            FLendput(file);
    }
    // Contexts left from reading are only freed; the rest of their groups is not read.
    while (file->current != &file->root)
        FLfreecontext(file);
    int result = 0;
    if (file->stream && std::fclose(file->stream) != 0) {
        flerrno = FL_SYSTEM;
        result = -1;
    }
    file->stream = nullptr;
    delete file;
    if (flerrno == 0)
        flerrno = before;
    return result;
}

// Reads raw bytes without regard to chunk limits; FLget adds those. Pushed back bytes come first:
// with 2 waiting and n = 8, 6 are taken from the stream. A short count is the only sign of end or
// failure.
std::int64_t FLread(FLfile* file, void* buffer, std::int64_t n)
{
    if (!file || n <= 0)
        return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int64_t got = 0;
    if (!file->pushback.empty()) {
        const std::int64_t take = std::min<std::int64_t>(n, std::int64_t(file->pushback.size()));
        std::memcpy(out, file->pushback.data(), std::size_t(take));
        file->pushback.erase(file->pushback.begin(), file->pushback.begin() + take);
        got = take;
    }
    if (got < n)
        got += flStreamRead(file, out + got, n - got);
    file->offset += got;
    flNoteOffset(file);
    return got;
}

// Steps back n bytes. A regular file just seeks and ignores the content of bytes; a stream keeps
// them in pushback, at the front, so the latest ones put back are read first. The offset drops by
// n either way.
int FLunread(FLfile* file, const void* bytes, std::int64_t n)
{
    if (!file || n <= 0)
        return 0;
    if (file->seekable) {
        if (::fseeko(file->stream, off_t(file->offset - n), SEEK_SET) != 0)
            return flFail(FL_SYSTEM);
    } else {
        const auto* in = static_cast<const std::uint8_t*>(bytes);
        file->pushback.insert(file->pushback.begin(), in, in + n);
    }
    file->offset -= n;
    return 0;
}

int FLseek(FLfile* file, std::int64_t offset, int whence)
{
    std::int64_t target;
    // whence 0 counts from the start, 1 from the current offset, other values from the end, which
    // needs a known length.
    if (whence == 0)
        target = offset;
    else if (whence == 1)
        target = file->offset + offset;
    else {
        if (file->length < 0)
            return flFail(FL_UNKNOWNLENGTH);
        target = file->length + offset;
    }
    const std::int64_t delta = target - file->offset;
    if (delta == 0)
        return 0;
    // Streams can only move forward, by reading and discarding: 600 bytes go as 512 and 88. Short
    // forward steps in a file, up to 256 bytes, are read as well instead of calling fseeko.
    if (file->isStream || (delta > 0 && delta <= 256)) {
        if (delta < 0)
            return flFail(FL_BACKSEEK);
        std::uint8_t discard[512];
        std::int64_t left = delta;
        while (left > 0) {
            const std::int64_t piece = std::min<std::int64_t>(left, file->isStream ? 512 : 256);
            const std::int64_t got = FLread(file, discard, piece);
            left -= got;
            if (got < piece)
                return flFail(FL_PASTEND);
        }
        return 0;
    }
    if (target < 0 || ::fseeko(file->stream, off_t(target), SEEK_SET) != 0)
        return flFail(FL_SYSTEM);
    file->pushback.clear();
    file->offset = target;
    flNoteOffset(file);
    return 0;
}

// Unread data bytes of the open chunk, without padding: 0 if none is open, -1 if its size is
// unknown. With size 10 and 4 bytes read it gives 6. The maximum keeps the result at 0 after
// reading into the padding.
std::int64_t FLleft(const FLfile* file)
{
    const FLcontext* ctx = file->current;
    if (ctx->id == 0)
        return 0;
    if (ctx->size & FL_SIZE_SPECIAL)
        return -1;
    return std::max<std::int64_t>(0, ctx->dataStart + std::int64_t(ctx->size) - file->offset);
}

// Opens the next chunk at this level and returns 0 for data, FL_GROUP for a group, FL_END at the
// end of the level, or an error. A group's 4-byte type is consumed as well, but entering the group
// takes FLnewcontext.
int FLbgnget(FLfile* file, std::uint32_t* idOut, std::uint32_t* sizeOut)
{
    FLcontext* ctx = file->current;
    // A chunk still open is reported again without reading. FLendget must close it before the next
    // one can be reached.
    if (ctx->id != 0) {
        if (idOut)
            *idOut = ctx->id;
        if (sizeOut)
            *sizeOut = ctx->size;
        if (ctx->flags & FL_K_GEND)
            return FL_END;
        return (ctx->flags & FL_K_GROUP) ? FL_GROUP : 0;
    }
    const bool topLevel = ctx->parent == nullptr;
    const std::int64_t headerStart = file->offset;
    // Exactly at the group's end is a normal end; 1 to 7 bytes before it cannot hold a header and
    // are an error.
    if (ctx->groupEnd >= 0) {
        if (headerStart >= ctx->groupEnd)
            return FL_END;
        if (ctx->groupEnd - headerStart < 8)
            return flFail(FL_NOROOM);
    }
    std::uint8_t header[12];
    const std::int64_t got = FLread(file, header, 8);
    // Fewer than 8 bytes left in the input count as the end of the level, not as an error.
    if (got < 8) {
        file->lastHeaderLength = 0;
        return FL_END;
    }
    std::memcpy(file->lastHeader, header, 8);
    file->lastHeaderLength = 8;
    const std::uint32_t id = flBigEndian32(header);
    std::uint32_t size = flBigEndian32(header + 4);
    const std::int64_t bound = flLevelBound(file, ctx);
    // Sizes with the special mark stand for unknown lengths and skip the bound check. Ordinary
    // ones must fit: with a group ending at 100 and a header at 80, size 12 ends exactly at 100
    // and passes, size 20 is refused.
    if (size & FL_SIZE_SPECIAL) {
        if (size > 0x80000003u)
            return flFail(topLevel ? FL_NOTCHUNKFILE : FL_BADSIZE);
    } else if (bound >= 0 && headerStart + 8 + std::int64_t(size) > bound) {
        // Past the group, or past the end of the file: refusing it here keeps every later
        // allocation bounded by bytes that exist.
        return flFail(FL_BADSIZE);
    }
    int align = 0;
    int digitError = 0;
    const std::uint32_t flags = FLclassify(id, &align, &digitError);
    if (digitError)
        return flFail(digitError);
    if (topLevel && flags == 0)
        return flFail(FL_NOTCHUNKFILE);
    // A group with size 0 could not even hold its type, so 0 is read as unknown and the group ends
    // at its GEND.
    if ((flags & FL_K_GROUP) && size == 0)
        size = FL_SIZE_UNKNOWN_GROUP;
    if (topLevel && !(flags & FL_K_TOPLEVEL))
        return flFail(FL_NOTCHUNKFILE);
    // groupFlags were copied from the enclosing group by FLnewcontext, so this asks whether that
    // group is a LIST.
    if ((flags & FL_K_PROP) && !(ctx->groupFlags & FL_K_LIST))
        return flFail(FL_PROPOUTSIDE);
    std::uint32_t type = 0;
    if (flags & FL_K_GROUP) {
        // The size of a group counts its 4-byte type.
        if (!(size & FL_SIZE_SPECIAL) && size < 4)
            return flFail(FL_BADSIZE);
        if (FLread(file, header + 8, 4) < 4)
            return flFail(file->isStream ? FL_SHORTSTREAM : FL_SHORTFILE);
        std::memcpy(file->lastHeader + 8, header + 8, 4);
        file->lastHeaderLength = 12;
        type = flBigEndian32(header + 8);
    }
    if (flags & FL_K_GEND) {
        // Length from the group's type up to the end of this GEND header. With the type at 8 and
        // the GEND header at 24 to 32, that is 24.
        const std::int64_t measured = file->offset - ctx->groupTypeOffset;
        // GEND settles an unknown size: this level and the group chunk in the parent both get the
        // measured value, so FLendrgroup can then treat the group like one of known size.
        if (ctx->groupSize == FL_SIZE_UNKNOWN_GROUP && ctx->parent) {
            ctx->groupSize = std::uint32_t(measured);
            ctx->groupEnd = file->offset;
            ctx->parent->size = ctx->groupSize;
        } else if (!(ctx->groupSize & FL_SIZE_SPECIAL) && std::int64_t(ctx->groupSize) != measured) {
            return flFail(FL_GENDMISMATCH);
        }
    } else if (flags & FL_K_REFERENCE) {
        return flFail(FL_REFERENCE);
    }
    // The chunk counts as open only from here; the refusals above leave id at 0, although the
    // header bytes have been consumed.
    ctx->flags = flags;
    ctx->id = id;
    ctx->size = size;
    ctx->type = type;
    // Takes the stricter of the level's alignment and the id's own, back as a mask: level mask 1
    // and FOR4 give max(2, 4) - 1 = 3. A plain chunk, with alignment 0, keeps the level's mask.
    ctx->chunkAlignMask = std::uint32_t(std::max<int>(int(ctx->alignMask) + 1, align) - 1);
    ctx->headerStart = headerStart;
    ctx->dataStart = headerStart + 8;
    if (idOut)
        *idOut = id;
    if (sizeOut)
        *sizeOut = size;
    if (flags & FL_K_GEND)
        return FL_END;
    return (flags & FL_K_GROUP) ? FL_GROUP : 0;
}

// Skips what is unread of the open chunk, then its padding, and marks the level as free. With
// nothing open it does nothing.
int FLendget(FLfile* file)
{
    FLcontext* ctx = file->current;
    if (ctx->id == 0)
        return 0;
    if (ctx->size & FL_SIZE_SPECIAL) {
        if (ctx->size == FL_SIZE_UNKNOWN_CHUNK && !(ctx->flags & FL_K_GROUP)) {
            // Scan in steps of 4 for "EOVC" followed by 80 00 00 00.
            const std::int64_t consumed = file->offset - ctx->dataStart;
            // The end mark lies on a multiple of 4 from the start of the data: after 6 bytes read,
            // 2 more are skipped.
            if (FLseek(file, flRoundUp(consumed, 3) - consumed, 1) != 0)
                return flFail(FL_NOENDMARK);
            std::uint8_t word[4];
            for (;;) {
                if (FLread(file, word, 4) < 4)
                    return flFail(FL_NOENDMARK);
                if (flBigEndian32(word) != FLid("EOVC"))
                    continue;
                if (FLread(file, word, 4) < 4)
                    return flFail(FL_NOENDMARK);
                if (flBigEndian32(word) == 0x80000000u)
                    break;
                // This word may itself be an "EOVC" that begins the real mark, so it is put back
                // and examined again.
                FLunread(file, word, 4);
            }
            ctx->id = 0;
            return 0;
        }
        if (ctx->flags & FL_K_GEND) {
            ctx->id = 0;
            return 0;
        }
        // A group of unknown size cannot be skipped from outside; it has to be entered and ended
        // with FLendrgroup.
        return flFail(file->isStream ? FL_BADSIZE : FL_SPECIALEND);
    }
    const std::int64_t extent = flRoundUp(std::int64_t(ctx->size), ctx->chunkAlignMask);
    const std::int64_t consumed = file->offset - ctx->dataStart;
    // Cleared before the seek, so the level no longer has an open chunk even if the seek fails.
    ctx->id = 0;
    if (consumed < extent) {
        // Padding may be missing at the very end of a file: that is not an error.
        const std::int64_t end = ctx->dataStart + extent;
        const std::int64_t dataEnd = ctx->dataStart + std::int64_t(ctx->size);
        // Five data bytes at 16 in a file of 21 bytes would pad to 22; the target becomes 21. The
        // maximum keeps it from falling below the end of the data.
        const std::int64_t target = (file->length >= 0 && end > file->length) ? std::max(dataEnd, file->length) : end;
        if (target > file->offset && FLseek(file, target - file->offset, 1) != 0)
            return flerrno;
    }
    return 0;
}

// Enters the group just opened at the current level. Everything about that group is copied from
// the parent, so its header must have been handled first. The new context belongs to the file and
// is released by FLfreecontext.
FLcontext* FLnewcontext(FLfile* file)
{
    FLcontext* parent = file->current;
    auto* ctx = new (std::nothrow) FLcontext;
    if (!ctx) {
        flerrno = FL_NOMEMORY;
        return nullptr;
    }
    ctx->parent = parent;
    ctx->depth = parent->depth + 1;
    ctx->groupFlags = parent->flags;
    ctx->groupId = parent->id;
    ctx->groupType = parent->type;
    ctx->groupSize = parent->size;
    ctx->groupTypeOffset = parent->dataStart;
    // The size counts from the type, where dataStart points, so the sum is the first byte after
    // the group, without padding.
    ctx->groupEnd = (parent->size & FL_SIZE_SPECIAL) ? -1 : parent->dataStart + std::int64_t(parent->size);
    ctx->alignMask = parent->chunkAlignMask;
    file->current = ctx;
    return ctx;
}

// The root is part of the file object and is never deleted here.
void FLfreecontext(FLfile* file)
{
    FLcontext* ctx = file->current;
    if (ctx == &file->root)
        return;
    file->current = ctx->parent;
    delete ctx;
}

// Opens the next chunk and enters it if it is a group. For a data chunk it returns FL_NOTGROUP and
// leaves the chunk open, so it can still be read. The end of the top level is normal and clears
// flerrno.
int FLbgnrgroup(FLfile* file, std::uint32_t* idOut, std::uint32_t* typeOut)
{
    std::uint32_t id = 0, size = 0;
    const int r = FLbgnget(file, &id, &size);
    if (r == FL_GROUP) {
        if (idOut)
            *idOut = id;
        if (typeOut)
            *typeOut = file->current->type;
        return FLnewcontext(file) ? 0 : FL_NOMEMORY;
    }
    if (r == 0)
        return FL_NOTGROUP;
    if (r == FL_END && file->current == &file->root)
        flerrno = 0;
    return r;
}

// Leaves the current group at whatever point reading has reached, skipping the rest. Afterwards
// the parent level is ready for its next chunk; at the root it does nothing.
int FLendrgroup(FLfile* file)
{
    FLcontext* ctx = file->current;
    if (ctx == &file->root)
        return 0;
    if (ctx->groupEnd < 0) {
        // A group of unknown size is read through until its GEND.
        for (;;) {
            std::uint32_t id = 0, size = 0;
            const int r = FLbgnget(file, &id, &size);
            if (r == FL_END) {
                // FL_END also comes when the input runs out. Only an open GEND shows that the
                // group is complete.
                if (ctx->id == FLid("GEND"))
                    break;
                FLfreecontext(file);
                return flFail(FL_NOTHING);
            }
            // Nested groups are entered and ended by recursion, since one of unknown size can only
            // be passed by finding its own GEND.
            if (r == FL_GROUP) {
                if (!FLnewcontext(file))
                    return FL_NOMEMORY;
                if (const int e = FLendrgroup(file))
                    return e;
            } else if (r == 0) {
                if (const int e = FLendget(file))
                    return e;
            } else {
                return r;
            }
        }
        // An "EOVC" mark may follow the group and is swallowed; other bytes are put back as the
        // start of the next chunk.
        std::uint8_t marker[8];
        const std::int64_t got = FLread(file, marker, 8);
        if (!(got == 8 && flBigEndian32(marker) == FLid("EOVC") && flBigEndian32(marker + 4) == 0x80000000u))
            FLunread(file, marker, got);
        FLfreecontext(file);
        // GEND has already brought the position to the end of the group, so the parent's chunk is
        // closed without FLendget.
        file->current->id = 0;
        return 0;
    }
    // Back in the parent the group is an ordinary open chunk, and FLendget skips its remaining
    // data and padding.
    FLfreecontext(file);
    return FLendget(file);
}

// Reads from the open chunk, cut to what it still holds: asking for 10 with 6 left returns 6 and
// sets FL_PASTEND. If the input itself ends early, flerrno tells no bytes from some. A complete
// read leaves flerrno as it was.
std::int64_t FLget(FLfile* file, void* buffer, std::int64_t n)
{
    if (n <= 0)
        return 0;
    const std::int64_t left = FLleft(file);
    bool past = false;
    if (left >= 0 && n > left) {
        n = left;
        past = true;
    }
    const std::int64_t got = FLread(file, buffer, n);
    if (got < n) {
        flerrno = got == 0 ? FL_NOTHING : (file->isStream ? FL_SHORTSTREAM : FL_SHORTFILE);
        return got;
    }
    if (past)
        flerrno = FL_PASTEND;
    return got;
}

// Reads n bytes into a buffer owned by the file; the caller must not free it, and the next FLsget,
// FLbgnread or FLgetchunk may overwrite or move it. Asking for more than the chunk holds fails
// without reading.
void* FLsget(FLfile* file, std::int64_t n)
{
    if (n < 0) {
        flerrno = FL_BADSIZE;
        return nullptr;
    }
    const std::int64_t left = FLleft(file);
    if (left >= 0 && n > left) {
        flerrno = FL_PASTEND;
        return nullptr;
    }
    // Grow as the bytes arrive: a stream's sizes are not bounded by a known length.
    std::int64_t have = 0;
    while (have < n) {
        // At most 1 MiB is added at a time, so a huge size claimed by a short stream costs only
        // about what really arrives.
        const std::int64_t piece = std::min<std::int64_t>(n - have, 1 << 20);
        try {
            if (file->scratch.size() < std::size_t(have + piece))
                file->scratch.resize(std::size_t(have + piece));
        } catch (const std::bad_alloc&) {
            flerrno = FL_NOMEMORY;
            return nullptr;
        }
        const std::int64_t got = FLget(file, file->scratch.data() + have, piece);
        have += got;
        if (got < piece)
            return nullptr;
    }
    // Null means failure, so an empty read still needs a real address to return.
    if (file->scratch.empty())
        file->scratch.resize(1);
    return file->scratch.data();
}

// Differs from FLsget in reporting FL_BADSIZE, not FL_PASTEND, when n exceeds the chunk.
void* FLbgnread(FLfile* file, std::int64_t n)
{
    const std::int64_t left = FLleft(file);
    if (n < 0 || (left >= 0 && n > left)) {
        flerrno = FL_BADSIZE;
        return nullptr;
    }
    return FLsget(file, n);
}

// Reads a whole chunk inside a group and closes it; the data stays in the file's buffer as with
// FLsget. A group can be fetched this way too: its type is already consumed, so size 20 yields 16
// bytes while sizeOut still says 20. Unknown sizes are refused.
void* FLgetchunk(FLfile* file, std::uint32_t* idOut, std::uint32_t* sizeOut)
{
    if (file->current == &file->root) {
        flerrno = FL_NOTINGROUP;
        return nullptr;
    }
    std::uint32_t id = 0, size = 0;
    const int r = FLbgnget(file, &id, &size);
    if (r != 0 && r != FL_GROUP)
        return nullptr;
    if (size & FL_SIZE_SPECIAL) {
        flerrno = FL_BADSIZE;
        return nullptr;
    }
    void* data = FLsget(file, FLleft(file));
    if (!data)
        return nullptr;
    // Skipping padding does not disturb data: FLseek discards into its own local array.
    if (FLendget(file) != 0)
        return nullptr;
    if (idOut)
        *idOut = id;
    if (sizeOut)
        *sizeOut = size;
    return data;
}

void FLsetform(FLfile* file, FLformfunc callback) { file->formCallback = callback; }
void FLsetchunk(FLfile* file, FLchunkfunc callback) { file->chunkCallback = callback; }

// Walks one level and recurses into groups. A callback answers 0 to go on (into the group, or past
// the chunk), FL_STOP to return at once with contexts left as they are, FL_END to skip the group
// or, on a chunk, to finish this level. Other answers become the error.
int FLparse(FLfile* file)
{
    for (;;) {
        FLcontext* level = file->current;
        std::uint32_t id = 0, size = 0;
        const int r = FLbgnget(file, &id, &size);
        int answer = 0;
        bool entered = false;
        if (r == FL_END) {
            // The size is settled by now, so the open GEND can be dropped before FLendrgroup runs
            // in the caller.
            if (level->id == FLid("GEND"))
                level->id = 0;
            // The end of each level is announced as GEND with size 0, even where the file has no
            // such chunk; the answer is ignored.
            if (file->chunkCallback)
                file->chunkCallback(file, FLid("GEND"), 0);
            if (level == &file->root)
                flerrno = 0;
            return 0;
        }
        if (r == 0) {
            if (file->chunkCallback)
                answer = file->chunkCallback(file, id, size);
            if (answer == 0) {
                if (const int e = FLendget(file))
                    return e;
                continue;
            }
        } else if (r == FL_GROUP) {
            const std::uint32_t flags = level->flags;
            const std::uint32_t type = level->type;
            // Entered before the callback is asked, so the callback can already read chunks inside
            // the group.
            if (!FLnewcontext(file))
                return FL_NOMEMORY;
            entered = true;
            // FORM and PROP go to the form callback; CAT and LIST go to the chunk callback, with
            // the type in place of the size. A missing callback counts as answer 0.
            if (flags & (FL_K_FORM | FL_K_PROP))
                answer = file->formCallback ? file->formCallback(file, id, type) : 0;
            else
                answer = file->chunkCallback ? file->chunkCallback(file, id, type) : 0;
            if (answer == 0) {
                const int inner = FLparse(file);
                if (inner != 0)
                    return inner;
                if (const int e = FLendrgroup(file))
                    return e;
                continue;
            }
        } else {
            if (level == &file->root && r == FL_NOTHING) {
                flerrno = 0;
                return 0;
            }
            return r;
        }
        if (answer == FL_STOP)
            return FL_STOP;
        if (answer == FL_END) {
            if (entered) {
                if (const int e = FLendrgroup(file))
                    return e;
                continue;
            }
            // Ends this level early; the FLparse that called this one then skips the rest of the
            // group through FLendrgroup.
            if (const int e = FLendget(file))
                return e;
            return 0;
        }
        flerrno = answer;
        return answer;
    }
}

// Writing.

namespace {

// The offset advances by what was really written, so it stays right after a partial write.
std::int64_t flRawWrite(FLfile* file, const void* buffer, std::int64_t n)
{
    if (n <= 0)
        return 0;
    const std::size_t put = std::fwrite(buffer, 1, std::size_t(n), file->stream);
    file->offset += std::int64_t(put);
    flNoteOffset(file);
    if (std::int64_t(put) < n)
        flerrno = FL_SYSTEM;
    return std::int64_t(put);
}

int flWriteHeader(FLfile* file, std::uint32_t id, std::uint32_t size)
{
    std::uint8_t header[8];
    flPutBigEndian32(header, id);
    flPutBigEndian32(header + 4, size);
    return flRawWrite(file, header, 8) == 8 ? 0 : FL_SYSTEM;
}

} // namespace

std::int64_t FLwrite(FLfile* file, const void* buffer, std::int64_t n) { return flRawWrite(file, buffer, n); }

// Records the chunk in the context, then writes its header. The previous chunk at this level must
// have been ended with FLendput, because its fields are overwritten here.
int FLbgnput(FLfile* file, std::uint32_t id, std::uint32_t size)
{
    FLcontext* ctx = file->current;
    int align = 0;
    const std::uint32_t flags = FLclassify(id, &align, nullptr);
    ctx->flags = flags;
    ctx->id = id;
    ctx->size = size;
    ctx->type = 0;
    ctx->chunkAlignMask = std::uint32_t(std::max<int>(int(ctx->alignMask) + 1, align) - 1);
    ctx->headerStart = file->offset;
    ctx->dataStart = file->offset + 8;
    return flWriteHeader(file, id, size);
}

// Opens a group, writes its type and enters it. Size 0 means not known yet and is stored as the
// unknown mark; a given size must include the 4 bytes of the type.
int FLbgnwgroup(FLfile* file, std::uint32_t id, std::uint32_t type, std::uint32_t size)
{
    if (const int e = FLbgnput(file, id, size == 0 ? FL_SIZE_UNKNOWN_GROUP : size))
        return e;
    // Set before FLnewcontext, which copies it into the new level as groupType.
    file->current->type = type;
    std::uint8_t t[4];
    flPutBigEndian32(t, type);
    if (flRawWrite(file, t, 4) != 4)
        return FL_SYSTEM;
    return FLnewcontext(file) ? 0 : FL_NOMEMORY;
}

std::int64_t FLput(FLfile* file, const void* buffer, std::int64_t n) { return flRawWrite(file, buffer, n); }

// Ends the open chunk by fixing its size where needed, then padding it. The padding is not part of
// the size: 5 bytes with mask 3 are followed by 3 zeros.
int FLendput(FLfile* file)
{
    FLcontext* ctx = file->current;
    if (ctx->id == 0)
        return 0;
    const std::int64_t written = file->offset - ctx->dataStart;
    std::uint32_t mask = ctx->chunkAlignMask;
    // The real size goes over the placeholder 4 bytes into the header, then the position returns
    // to the end. It is taken before the padding is written.
    if (ctx->size == FL_SIZE_UNKNOWN_GROUP && file->seekable) {
        std::uint8_t sz[4];
        flPutBigEndian32(sz, std::uint32_t(written));
        if (::fseeko(file->stream, off_t(ctx->headerStart + 4), SEEK_SET) != 0 || std::fwrite(sz, 1, 4, file->stream) != 4 ||
            ::fseeko(file->stream, off_t(file->offset), SEEK_SET) != 0)
            return flFail(FL_SYSTEM);
        ctx->size = std::uint32_t(written);
    } else if (ctx->size & FL_SIZE_SPECIAL) {
        // FLendget looks for the end mark in steps of 4, so the data must be padded to at least
        // that.
        mask = std::max<std::uint32_t>(mask, 3);
    }
    static const std::uint8_t zeros[8] = {};
    const std::int64_t pad = flRoundUp(written, mask) - written;
    if (pad > 0 && flRawWrite(file, zeros, pad) != pad)
        return FL_SYSTEM;
    // Readers find the end of a chunk of unknown size by this mark, which follows the padding.
    if (ctx->size == FL_SIZE_UNKNOWN_CHUNK) {
        std::uint8_t marker[8];
        flPutBigEndian32(marker, FLid("EOVC"));
        flPutBigEndian32(marker + 4, 0x80000000u);
        if (flRawWrite(file, marker, 8) != 8)
            return FL_SYSTEM;
    }
    ctx->id = 0;
    return 0;
}

// Ends the chunk still open inside, leaves the group and ends the group itself in the parent.
// Inner groups must be ended first, since only the current level is handled.
int FLendwgroup(FLfile* file)
{
    FLcontext* ctx = file->current;
    if (ctx == &file->root)
        return 0;
    if (ctx->id != 0)
        if (const int e = FLendput(file))
            return e;
    // Taken now, because FLfreecontext deletes ctx.
    const bool unknown = ctx->groupSize == FL_SIZE_UNKNOWN_GROUP;
    FLfreecontext(file);
    if (unknown && !file->seekable) {
        // A stream cannot be patched: close the group with a GEND chunk.
        if (flWriteHeader(file, FLid("GEND"), 0) != 0)
            return FL_SYSTEM;
        file->current->id = 0;
        return 0;
    }
    // The group is now the parent's open chunk; in a regular file an unknown size is patched here.
    return FLendput(file);
}
