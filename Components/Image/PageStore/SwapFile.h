#pragma once
// The swap files of page storage. A SwapFile is an anonymous scratch file: it is made in the
// user's caches folder under a fresh name beginning "SID" and unlinked as soon as it is open, so
// it lives only as long as its descriptor and nothing in it outlives the process. The page cache
// owns two of them (65536-byte records of 4-byte pages, 16384-byte records of 1-byte pages).
//
// Record format (only this process reads it). A file is a sequence of records with no header and
// no padding; a record starts at its object's offset and is either
//  - raw: exactly record-size bytes of page memory (stored length = record size), or
//  - coded: stored length bytes, fewer than the record size, that decode to record-size bytes.
// With planes on, the coded bytes are the page split into four planes of a quarter of the record
// each (plane k holds byte k of every pixel), which codes 8-bit RGBA far better; a raw record is
// always plain page memory.
// Run-length code: packets led by a control byte c: 1-128 a run (one data byte repeated c times),
// 129-255 a literal (c - 128 data bytes as they are). 0 is never written.
//
// A record is placed when it is written: in the space of a released record that holds it (free
// regions are kept by size, in steps of kSpaceGrain bytes; the rest of a larger region stays free),
// else appended at the end offset. A record is never rewritten while its object lives. When the
// last object is released the file is emptied (truncated to nothing) and the end offset goes
// back to 0. Reads of coded records go through a process-wide 2 MB read-ahead buffer, so records
// paged out together come back from memory.
//
// Used under the page-storage lock (SmartImageCache::Lock), from any thread. The coded-record,
// plane and read-ahead buffers are process-wide and shared by every SwapFile. No call allocates
// from the general heap (objects and free regions come from pools): page-out runs inside the
// memory manager when its blocks are full.

#include "PageGeometry.h"
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// One record of a swap file, handed out by GetSwapFileObj. Objects come from a process-wide pool.
struct SwapFileObject {
    std::uint32_t m_signature = 0;  // 0xf00dface while handed out
    std::uint64_t m_offset = 0;     // where the record starts in the file
    std::int32_t m_size = 0;        // the record size (the uncoded length)
    std::int32_t m_storedLength = 0; // bytes written for the record; 0 before a successful write
    std::int32_t m_capacity = 0;     // bytes of the file the record occupies (a multiple of
                                     // SwapFile::kSpaceGrain); 0 before it is placed
};

class SwapFile {
public:
    static constexpr std::uint32_t kAlive = kAliveSignature;
    static constexpr std::uint32_t kDead = kDeadSignature;
    static constexpr int kReadAheadBytes = 2097152;
    static constexpr int kMaxRecordBytes = kBigPageBytes;
    // A write that keeps failing (a full disk) is given up after this many attempts; the page
    // then stays in memory. Reads are tried this many times before the page counts as lost.
    static constexpr int kWriteAttempts = 3;
    static constexpr int kReadAttempts = 10;
    // Records occupy the file in steps of this many bytes, so freed space is found by size.
    static constexpr int kSpaceGrain = 256;

    // Signature set, no file, no objects, empty path, all flags off; the owner sets the record
    // size and the flags before first use.
    SwapFile();
    // Kill().
    ~SwapFile();
    SwapFile(const SwapFile&) = delete;
    SwapFile& operator=(const SwapFile&) = delete;

    // Record size in bytes (65536 or 16384; at most kMaxRecordBytes, a multiple of 4 with planes).
    void setRecordSize(int bytes) { m_recordSize = bytes; }
    void setPlanes(bool on) { m_planes = on; }
    void setCompress(bool on) { m_compress = on; }

    // Opens the file on first use; answers the descriptor, -1 when it cannot be made (reported
    // once on standard output until an open succeeds; later calls try again). The first open
    // sets SIGXFSZ to be ignored when it has its default action, so that a file-size limit
    // fails a write (EFBIG) instead of ending the process.
    int Init();
    bool isOpen() const { return m_open; }

    // A new object of the record size, offset at the end offset until Write places it; null when
    // the object pool is exhausted. The file is opened first.
    SwapFileObject* GetSwapFileObj();
    // Returns the object to the pool (null does nothing) and its space to the free regions. When
    // it was the last one, the file is emptied and the end offset goes back to 0.
    void ReleaseSwapFileObj(SwapFileObject* object);

    // Stores the page (record-size bytes) as the object's record and sets its stored length. A
    // record not placed yet takes released space that holds it, else the object's offset when
    // that is at or past the end offset (tests place records far out this way), else the end.
    // Returns 0, or the system error number when the record could not be written after
    // kWriteAttempts tries (reported on standard output once until a write succeeds again);
    // the object then holds nothing and the caller keeps the page in memory.
    [[nodiscard]] int Write(SwapFileObject* object, const unsigned char* page);
    // Restores the object's record into page (record-size bytes). Returns the bytes obtained in
    // the last attempt: the record size on success; anything else after kReadAttempts failed
    // attempts (each reported), the page then holding whatever the last attempt produced. A
    // damaged coded record never writes past the record size.
    int Read(const SwapFileObject* object, unsigned char* page);

    // Codes n bytes (at most kMaxRecordBytes; split into planes first when planes are on) into
    // the process-wide coded-record buffer (codedRecord()). Returns the coded length, or n when
    // coding does not pay: at once when samples of the first half (planes 0 and 1 with planes)
    // hold no run of four equal bytes, else when it cannot halve the first half of the data or
    // comes within 128 bytes of n.
    int encodeRLE(const unsigned char* data, int n);
    static const unsigned char* codedRecord();
    // The run-length code itself, without planes: codes n bytes into out (room for n bytes).
    static int sEncodeRLE(const unsigned char* data, int n, unsigned char* out);
    // Decodes inLength coded bytes into out, which has room for capacity bytes. Returns the
    // decoded length, or -1 for a damaged stream (a control byte 0, a packet cut short or one
    // that would pass capacity); nothing is ever written past capacity.
    static int sDecodeRLE(const unsigned char* in, int inLength, unsigned char* out, int capacity);

    // Closes the file when it is open. Its name was removed when it was opened.
    void Kill();

    int descriptor() const { return m_descriptor; }
    // Bytes in released regions waiting for reuse.
    std::uint64_t freeBytes() const { return m_freeBytes; }
    int liveObjects() const { return m_liveObjects; }
    int recordSize() const { return m_recordSize; }
    std::uint64_t endOffset() const { return m_endOffset; }
    // The name the file had while it was being made (for messages).
    const char* path() const { return m_path; }
    std::uint32_t signature() const { return m_signature; }

    // How the file is read and written: pread and pwrite normally. Tests put in functions that
    // fail to simulate a full disk or a damaged file; sSetIO({}) restores the defaults.
    struct IO {
        ssize_t (*pwriteFn)(int fd, const void* data, std::size_t count, off_t offset) = nullptr;
        ssize_t (*preadFn)(int fd, void* data, std::size_t count, off_t offset) = nullptr;
    };
    static void sSetIO(const IO& io);

    // Bytes an unprivileged process may still write on the file system of the swap folder (0
    // when the folder cannot be examined).
    static std::uint64_t sFolderSpaceLeft();

private:
    // A released stretch of the file, kept on the free list of its size.
    struct FreeRegion {
        std::uint64_t offset;
        std::int32_t capacity;
        FreeRegion* next;
    };
    static constexpr int kFreeClasses = kMaxRecordBytes / kSpaceGrain + 1;

    int readRecord(const SwapFileObject* object, unsigned char* page, int& error);
    void dropReadAheadOverlapping(std::uint64_t offset, std::uint64_t length);
    // Gives the object a place for length bytes (see Write).
    void placeRecord(SwapFileObject* object, int length);
    // Returns the object's place to the free regions (or the end of the file) and clears it.
    void unplaceRecord(SwapFileObject* object);
    void addFree(std::uint64_t offset, std::int32_t capacity);
    void forgetFreeRegions();
    // Forgets every free region and empties the file.
    void clearSpace();

    std::uint32_t m_signature = kAlive;
    int m_descriptor = -1;
    int m_liveObjects = 0;
    int m_recordSize = 0;
    std::uint64_t m_endOffset = 0;
    std::uint64_t m_freeBytes = 0;
    FreeRegion* m_free[kFreeClasses] = {};
    std::uint64_t m_id;            // tells the read-ahead buffer's owner apart from later files
    bool m_open = false;
    bool m_planes = false;
    bool m_compress = false;
    bool m_openFailureReported = false;
    bool m_writeFailureReported = false;
    char m_path[4096] = {};
};
