#pragma once
// Reading (and writing) files of nested IFF-style chunks: groups FORM, CAT, LIST and PROP in 2-, 4-
// and 8-byte alignment flavours, plain data chunks, a stack of open chunks per file and a parse
// driver that calls the client at each group. Big-endian on disk.
//
// Plain functions with the prefix FL. Errors are small integer codes in one process-wide variable
// (FLerror()); nothing here is thread-safe: callers hold one lock around every use (awIFFUtils does).
// Every size read from a file is checked against what is left of its group and, on a seekable
// file, against the file's length, so a damaged header never drives a large allocation.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Builds a chunk id from its four characters, big-endian, as stored on disk.
constexpr std::uint32_t FLmakeid(char a, char b, char c, char d)
{
    return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16) |
           (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}
constexpr std::uint32_t FLid(const char (&s)[5]) { return FLmakeid(s[0], s[1], s[2], s[3]); }

// Error codes and results.
enum : int {
    FL_OK = 0,
    FL_END = 1,            // end of group or file (a result, not an error)
    FL_NOROOM = 5,         // fewer than 8 bytes left in the group for a chunk header
    FL_SHORTSTREAM = 7,    // short read on a stream
    FL_NOTHING = 8,        // nothing left to read
    FL_SHORTFILE = 9,      // short read on a seekable file
    FL_REFERENCE = 10,     // PATH or INCL chunk
    FL_BADKIND = 11,       // the path is a directory or another unsupported kind of file
    FL_NOTCHUNKFILE = 12,  // an id or special size not allowed at the top level
    FL_PASTEND = 13,       // read or seek past the end of the open chunk or stream
    FL_PROPOUTSIDE = 14,   // property group outside a list group
    FL_NOENDMARK = 15,     // end marker of an unknown-length chunk not found
    FL_BADSIZE = 16,       // chunk larger than what is left of its group, or a bad special size
    FL_GENDMISMATCH = 19,  // GEND at a position that contradicts the group's size
    FL_BACKSEEK = 20,      // backward seek on a stream
    FL_NOPATH = 24,        // no path given
    FL_NOTINGROUP = 25,    // whole-chunk read outside a group
    FL_SPECIALEND = 27,    // end of a chunk whose size is special
    FL_UNKNOWNLENGTH = 28, // seek from the end of a file of unknown length
    FL_GROUP = 31,         // FLbgnget: the chunk is a group (not an error)
    FL_NOTGROUP = 32,      // a group was expected
    FL_NOMEMORY = 33,      // out of memory
    FL_BADDIGIT = 34,      // group-like id with an unknown digit
    FL_SYSTEM = 40,        // system error (FLoserror() keeps the number)
    FL_STOP = 47,          // parse stopped by a callback (not an error)
};

// Special sizes (top bit set).
constexpr std::uint32_t FL_SIZE_SPECIAL = 0x80000000u;
constexpr std::uint32_t FL_SIZE_UNKNOWN_GROUP = 0x80000001u;  // group closed by GEND
constexpr std::uint32_t FL_SIZE_UNKNOWN_CHUNK = 0x80000002u;  // chunk closed by "EOVC" 80 00 00 00

// Kind flags of a chunk, from the id table.
enum : std::uint32_t {
    FL_K_GROUP = 1u << 0,
    FL_K_FORM = 1u << 1,
    FL_K_CAT = 1u << 2,
    FL_K_LIST = 1u << 3,
    FL_K_PROP = 1u << 4,
    FL_K_TOPLEVEL = 1u << 5,  // may stand at the top level
    FL_K_GEND = 1u << 6,
    FL_K_REFERENCE = 1u << 7, // PATH, INCL
};

// One level of the chunk stack: the group being read (none for the root) and the chunk open in it.
struct FLcontext {
    FLcontext* parent = nullptr;
    int depth = 0;
    // The group this level reads (kind flags, id, type and size; its data ends at groupEnd, or
    // -1 while its size is unknown). The root reads the file.
    std::uint32_t groupFlags = 0;
    std::uint32_t groupId = 0;
    std::uint32_t groupType = 0;
    std::uint32_t groupSize = 0;
    std::int64_t groupTypeOffset = 0;  // offset of the group's type field
    std::int64_t groupEnd = -1;
    std::uint32_t alignMask = 1;       // alignment - 1 of the chunks at this level
    // The chunk open at this level (id 0: none).
    std::uint32_t flags = 0;
    std::uint32_t id = 0;
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t chunkAlignMask = 1;
    // Offset of the chunk's data, right after its 8-byte header (a group's type field is data).
    // The bytes consumed of the open chunk are the file position minus this.
    std::int64_t dataStart = 0;
    std::int64_t headerStart = 0;
};

struct FLfile;
// Parse-driver callbacks: answer 0 to skip a plain chunk or descend into a group, 1 to end the
// current level, FL_STOP to stop the parse where it stands, anything else to fail with that code.
using FLformfunc = int (*)(FLfile* file, std::uint32_t id, std::uint32_t type);
using FLchunkfunc = int (*)(FLfile* file, std::uint32_t id, std::uint32_t sizeOrType);

// An open chunk file. Clients that keep state of their own derive from it and open with
// FLopenReadInto.
struct FLfile {
    virtual ~FLfile();
    std::FILE* stream = nullptr;
    std::string path;
    bool isStream = false;   // no seeking: pipes, devices, sockets
    bool isTerminal = false;
    bool seekable = false;
    bool forWrite = false;
    std::int64_t length = -1;    // known length of a seekable file being read (bounds every size)
    std::int64_t highest = 0;    // highest offset reached
    std::int64_t offset = 0;     // logical position of the next byte
    FLcontext root;
    FLcontext* current = &root;
    std::vector<std::uint8_t> pushback;  // bytes pushed back on a stream, next byte first
    std::vector<std::uint8_t> scratch;   // grows to the largest chunk read whole
    FLformfunc formCallback = nullptr;
    FLchunkfunc chunkCallback = nullptr;
    // The last chunk header read (8 bytes, 12 with a group type), for clients that push it back.
    std::uint8_t lastHeader[12] = {};
    int lastHeaderLength = 0;
};

// Process-wide state.
extern int flerrno;
extern int flflags;      // FL_NOEMPTYCHECK turns off the empty-file check at open
extern int fldelay;      // extra read attempts at the end of a stream (0)
extern const std::uint8_t flbitset[256];  // set bits of each byte value
enum : int { FL_NOEMPTYCHECK = 1 };
// Test hook: called with the size of every raw read of the stream (a seek on a pipe reads).
extern void (*flreadobserver)(std::size_t requested);

int FLerror();
int FLoserror();
void FLsetoserror(int number);
void FLpushoserror();
void FLpoposerror();
void FLwait();

// Opening and closing.
FLfile* FLopenRead(const char* path);
// Opens `file` (a fresh record, possibly of a derived type) for reading; on failure deletes it
// and returns null.
FLfile* FLopenReadInto(FLfile* file, const char* path);
FLfile* FLopenWrite(const char* path);
FLfile* FLopenWriteInto(FLfile* file, const char* path);
int FLclose(FLfile* file);

// Reading chunks and groups.
int FLbgnget(FLfile* file, std::uint32_t* id, std::uint32_t* size);
int FLendget(FLfile* file);
int FLbgnrgroup(FLfile* file, std::uint32_t* id, std::uint32_t* type);
int FLendrgroup(FLfile* file);
FLcontext* FLnewcontext(FLfile* file);
void FLfreecontext(FLfile* file);
std::int64_t FLget(FLfile* file, void* buffer, std::int64_t n);
std::int64_t FLread(FLfile* file, void* buffer, std::int64_t n);
void* FLsget(FLfile* file, std::int64_t n);
void* FLgetchunk(FLfile* file, std::uint32_t* id, std::uint32_t* size);
void* FLbgnread(FLfile* file, std::int64_t n);
int FLunread(FLfile* file, const void* bytes, std::int64_t n);
int FLseek(FLfile* file, std::int64_t offset, int whence);
// Bytes of the open chunk not yet consumed (-1 for a chunk of unknown length).
std::int64_t FLleft(const FLfile* file);
void FLsetform(FLfile* file, FLformfunc callback);
void FLsetchunk(FLfile* file, FLchunkfunc callback);
int FLparse(FLfile* file);

// Writing (kept for tests and tools that build files).
int FLbgnput(FLfile* file, std::uint32_t id, std::uint32_t size);
int FLbgnwgroup(FLfile* file, std::uint32_t id, std::uint32_t type, std::uint32_t size);
std::int64_t FLput(FLfile* file, const void* buffer, std::int64_t n);
int FLendput(FLfile* file);
int FLendwgroup(FLfile* file);
std::int64_t FLwrite(FLfile* file, const void* buffer, std::int64_t n);

// Classification of an id by the table: kind flags (0 for a plain chunk), alignment through
// `align`; FL_BADDIGIT through `error` for a group-like id with an unknown digit.
std::uint32_t FLclassify(std::uint32_t id, int* align, int* error);
