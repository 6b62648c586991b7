#include "SwapFile.h"

#include "PCoreChunkBlockAllocator.h"
#include "SidHostCallbacks.h"
#include "SmartImageFlags.h"
#include "awOSFileSizeSignal.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Process-wide work buffers, used under the page-storage lock like the files. Static storage, so no
// page-out ever has to allocate; the read-ahead buffer costs memory only once it is touched.
alignas(64) unsigned char g_swapCoded[SwapFile::kMaxRecordBytes];
alignas(64) unsigned char g_swapPlanes[SwapFile::kMaxRecordBytes];

struct SwapReadAheadImpl {
    std::uint64_t offset = 0;
    std::uint64_t owner = 0; // SwapFile id; 0: empty
    int valid = 0;           // bytes of buffer that hold file data
    alignas(64) unsigned char buffer[SwapFile::kReadAheadBytes];
};
SwapReadAheadImpl g_swapReadAhead;

std::uint64_t g_swapNextId = 1;

SwapFile::IO g_swapIO;

// The cause of a failed read attempt when the file gave its bytes without error but they do
// not decode: no errno describes that (errno values are positive).
constexpr int kSwapDamagedRecord = -1;

ssize_t swapPwrite(int fd, const void* data, std::size_t count, off_t offset)
{
    return g_swapIO.pwriteFn ? g_swapIO.pwriteFn(fd, data, count, offset) : ::pwrite(fd, data, count, offset);
}

ssize_t swapPread(int fd, void* data, std::size_t count, off_t offset)
{
    return g_swapIO.preadFn ? g_swapIO.preadFn(fd, data, count, offset) : ::pread(fd, data, count, offset);
}

// Byte k of every 4-byte pixel of data (n bytes) goes to plane k of planes, the planes n / 4
// bytes apart. Four pixels a step, as whole words, when the planes hold whole words.
void swapSplitPlanes(const unsigned char* data, unsigned char* planes, int n)
{
    const int quarter = n / 4;
    int i = 0;
#if defined(__SSE2__)
    // Sixteen pixels a step: each byte of a pixel masked or shifted down into its word, the
    // words packed down to bytes (the values fit, so the saturating packs change nothing).
    const __m128i low = _mm_set1_epi32(0xff);
    const auto plane = [&](__m128i w0, __m128i w1, __m128i w2, __m128i w3) {
        return _mm_packus_epi16(_mm_packs_epi32(w0, w1), _mm_packs_epi32(w2, w3));
    };
    for (; i + 16 <= quarter; i += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 4 * i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 4 * i + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 4 * i + 32));
        const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 4 * i + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + i),
                         plane(_mm_and_si128(v0, low), _mm_and_si128(v1, low), _mm_and_si128(v2, low),
                               _mm_and_si128(v3, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + quarter + i),
                         plane(_mm_and_si128(_mm_srli_epi32(v0, 8), low), _mm_and_si128(_mm_srli_epi32(v1, 8), low),
                               _mm_and_si128(_mm_srli_epi32(v2, 8), low), _mm_and_si128(_mm_srli_epi32(v3, 8), low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + 2 * quarter + i),
                         plane(_mm_and_si128(_mm_srli_epi32(v0, 16), low), _mm_and_si128(_mm_srli_epi32(v1, 16), low),
                               _mm_and_si128(_mm_srli_epi32(v2, 16), low), _mm_and_si128(_mm_srli_epi32(v3, 16), low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + 3 * quarter + i),
                         plane(_mm_srli_epi32(v0, 24), _mm_srli_epi32(v1, 24), _mm_srli_epi32(v2, 24),
                               _mm_srli_epi32(v3, 24)));
    }
#endif
    if (quarter % 4 == 0) {
        for (; i + 4 <= quarter; i += 4) {
            std::uint32_t w[4];
            std::memcpy(w, data + 4 * i, sizeof(w));
            for (int k = 0; k < 4; ++k) {
                const unsigned shift = 8u * static_cast<unsigned>(k);
                const std::uint32_t plane = ((w[0] >> shift) & 0xffu) | ((w[1] >> shift) & 0xffu) << 8 |
                                            ((w[2] >> shift) & 0xffu) << 16 | ((w[3] >> shift) & 0xffu) << 24;
                std::memcpy(planes + k * quarter + i, &plane, sizeof(plane));
            }
        }
    }
    for (; i < quarter; ++i)
        for (int k = 0; k < 4; ++k)
            planes[k * quarter + i] = data[4 * i + k];
}

// The inverse of swapSplitPlanes: n bytes of planes back into pixels.
void swapJoinPlanes(const unsigned char* planes, unsigned char* data, int n)
{
    const int quarter = n / 4;
    int i = 0;
#if defined(__SSE2__)
    // Sixteen pixels a step: bytes of planes 0 and 1, and of planes 2 and 3, paired, then the
    // pairs joined into pixels.
    for (; i + 16 <= quarter; i += 16) {
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + i));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + quarter + i));
        const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + 2 * quarter + i));
        const __m128i p3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + 3 * quarter + i));
        const __m128i lowPairs = _mm_unpacklo_epi8(p0, p1), highPairs = _mm_unpackhi_epi8(p0, p1);
        const __m128i lowTops = _mm_unpacklo_epi8(p2, p3), highTops = _mm_unpackhi_epi8(p2, p3);
        auto* out = reinterpret_cast<__m128i*>(data + 4 * i);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(lowPairs, lowTops));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(lowPairs, lowTops));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(highPairs, highTops));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(highPairs, highTops));
    }
#endif
    if (quarter % 4 == 0) {
        for (; i + 4 <= quarter; i += 4) {
            std::uint32_t p[4];
            for (int k = 0; k < 4; ++k)
                std::memcpy(&p[k], planes + k * quarter + i, sizeof(p[k]));
            std::uint32_t w[4];
            for (int j = 0; j < 4; ++j) {
                const unsigned shift = 8u * static_cast<unsigned>(j);
                w[j] = ((p[0] >> shift) & 0xffu) | ((p[1] >> shift) & 0xffu) << 8 | ((p[2] >> shift) & 0xffu) << 16 |
                       ((p[3] >> shift) & 0xffu) << 24;
            }
            std::memcpy(data + 4 * i, w, sizeof(w));
        }
    }
    for (; i < quarter; ++i)
        for (int k = 0; k < 4; ++k)
            data[4 * i + k] = planes[k * quarter + i];
}

// Reads or writes count bytes at offset, going on after partial transfers. Answers the bytes
// transferred; error receives errno when the transfer stopped short.
std::int64_t swapTransfer(bool write, int fd, unsigned char* data, std::int64_t count, std::uint64_t offset,
                          int& error)
{
    std::int64_t done = 0;
    error = 0;
    while (done < count) {
        const auto at = static_cast<off_t>(offset + static_cast<std::uint64_t>(done));
        const auto want = static_cast<std::size_t>(count - done);
        const ssize_t n = write ? swapPwrite(fd, data + done, want, at) : swapPread(fd, data + done, want, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (n == 0) {
            // A write that stores nothing means no room; a read that gets nothing hit the end.
            error = write ? ENOSPC : EIO;
            break;
        }
        done += n;
    }
    return done;
}

// Copies the folder part of path (without the final '/') into out; "." when it has none.
void swapFolderOf(const char* path, char* out, std::size_t size)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        std::snprintf(out, size, ".");
    else if (slash == path)
        std::snprintf(out, size, "/");
    else
        std::snprintf(out, size, "%.*s", static_cast<int>(slash - path), path);
}

// Makes the folder and any missing parents, owner-only (as a caches folder is). True when it
// exists afterwards.
bool swapMakeFolders(char* path)
{
    struct stat st;
    if (::stat(path, &st) == 0)
        return S_ISDIR(st.st_mode);
    for (char* p = path + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        if (::mkdir(path, 0700) != 0 && errno != EEXIST) {
            *p = '/';
            return false;
        }
        *p = '/';
    }
    return (::mkdir(path, 0700) == 0 || errno == EEXIST) && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of the swap files: the folder of the host's swap-file name when the host gives one
// (only the folder is used: the file itself is made under a name of our own, never opened by a
// name that someone could have guessed), else the user's caches folder ($XDG_CACHE_HOME, else
// ~/.cache), else the temporary folder.
void swapFolder(char* out, std::size_t size)
{
    if (auto makeName = SidHostCallbacks::sGet().GetSwapFileName) {
        if (char* name = makeName()) {
            swapFolderOf(name, out, size);
            std::free(name);
            return;
        }
    }
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    int n = -1;
    if (xdg && xdg[0] == '/')
        n = std::snprintf(out, size, "%s", xdg);
    else if (home && home[0] == '/')
        n = std::snprintf(out, size, "%s/.cache", home);
    if (n > 0 && static_cast<std::size_t>(n) < size && swapMakeFolders(out))
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(out, size, "%s", tmp && tmp[0] ? tmp : "/tmp");
}

PCoreChunkBlockAllocator& swapObjectPool()
{
    static PCoreChunkBlockAllocator pool(sizeof(SwapFileObject), 64);
    return pool;
}

// Free regions (SwapFile::FreeRegion) come from a pool like the objects.
constexpr unsigned long kSwapRegionBytes = 32;

PCoreChunkBlockAllocator& swapRegionPool()
{
    static PCoreChunkBlockAllocator pool(kSwapRegionBytes, 64);
    return pool;
}

std::int32_t swapRoundUp(int length)
{
    return (length + SwapFile::kSpaceGrain - 1) / SwapFile::kSpaceGrain * SwapFile::kSpaceGrain;
}

} // namespace

void SwapFile::sSetIO(const IO& io)
{
    g_swapIO = io;
}

SwapFile::SwapFile() : m_id(g_swapNextId++) {}

SwapFile::~SwapFile()
{
    Kill();
    m_signature = kDead;
}

std::uint64_t SwapFile::sFolderSpaceLeft()
{
    char folder[4096];
    swapFolder(folder, sizeof(folder));
    struct statvfs vfs;
    if (::statvfs(folder, &vfs) != 0)
        return 0;
    return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
}

int SwapFile::Init()
{
    if (m_open)
        return m_descriptor;
    awOS::ignoreFileSizeSignal();
    char folder[sizeof(m_path)];
    swapFolder(folder, sizeof(folder));
    const int n = std::snprintf(m_path, sizeof(m_path), "%s/SIDXXXXXX", folder);
    int fd = -1;
    if (n > 0 && static_cast<std::size_t>(n) < sizeof(m_path)) {
        // mkostemp makes the name and the file at once (O_EXCL), so no one can slip a file or a
        // link in under a name we are about to open.
        fd = ::mkostemp(m_path, O_CLOEXEC);
    } else {
        errno = ENAMETOOLONG;
    }
    if (fd < 0) {
        const int error = errno;
        if (!m_openFailureReported) {
            std::printf("SwapFile::Open: (%s) Error: %s", m_path, std::strerror(error));
            std::fflush(stdout);
            m_openFailureReported = true;
        }
        m_descriptor = -1;
        return -1;
    }
    // The name goes at once: the file lives only as long as the descriptor.
    ::unlink(m_path);
    m_descriptor = fd;
    m_open = true; // any descriptor, 0 included, is an open file
    m_openFailureReported = false;
    return m_descriptor;
}

SwapFileObject* SwapFile::GetSwapFileObj()
{
    Init();
    void* memory = swapObjectPool().alloc();
    if (!memory)
        return nullptr;
    auto* object = new (memory) SwapFileObject;
    object->m_signature = kAlive;
    object->m_offset = m_endOffset;
    object->m_size = m_recordSize;
    object->m_storedLength = 0;
    object->m_capacity = 0;
    ++m_liveObjects;
    return object;
}

void SwapFile::ReleaseSwapFileObj(SwapFileObject* object)
{
    Init();
    if (!object)
        return;
    unplaceRecord(object);
    object->m_signature = kDead;
    swapObjectPool().free(object);
    if (--m_liveObjects <= 0) {
        m_liveObjects = 0;
        clearSpace();
    }
}

void SwapFile::addFree(std::uint64_t offset, std::int32_t capacity)
{
    if (capacity <= 0)
        return;
    if (offset + static_cast<std::uint64_t>(capacity) == m_endOffset) {
        m_endOffset = offset; // the end of the file is simply given back
        return;
    }
    static_assert(sizeof(FreeRegion) <= kSwapRegionBytes);
    void* memory = swapRegionPool().alloc();
    if (!memory)
        return; // the space stays unused until the file empties
    const int c = std::min(capacity / kSpaceGrain, kFreeClasses - 1);
    m_free[c] = new (memory) FreeRegion{offset, capacity, m_free[c]};
    m_freeBytes += static_cast<std::uint64_t>(capacity);
}

void SwapFile::placeRecord(SwapFileObject* object, int length)
{
    const std::int32_t need = swapRoundUp(length);
    // The smallest free region that holds the record; what it has beyond is freed again.
    for (int c = need / kSpaceGrain; c < kFreeClasses; ++c) {
        FreeRegion* region = m_free[c];
        if (!region)
            continue;
        m_free[c] = region->next;
        m_freeBytes -= static_cast<std::uint64_t>(region->capacity);
        object->m_offset = region->offset;
        object->m_capacity = need;
        const std::int32_t rest = region->capacity - need;
        const std::uint64_t restOffset = region->offset + static_cast<std::uint64_t>(need);
        swapRegionPool().free(region);
        addFree(restOffset, rest);
        return;
    }
    if (object->m_offset < m_endOffset)
        object->m_offset = m_endOffset;
    object->m_capacity = need;
    m_endOffset = object->m_offset + static_cast<std::uint64_t>(need);
}

void SwapFile::unplaceRecord(SwapFileObject* object)
{
    if (object->m_capacity > 0)
        addFree(object->m_offset, object->m_capacity);
    object->m_capacity = 0;
    object->m_storedLength = 0;
}

void SwapFile::forgetFreeRegions()
{
    for (FreeRegion*& head : m_free) {
        while (FreeRegion* region = head) {
            head = region->next;
            swapRegionPool().free(region);
        }
    }
    m_freeBytes = 0;
}

void SwapFile::clearSpace()
{
    forgetFreeRegions();
    m_endOffset = 0;
    // Nothing in the file is wanted any more: the disk space goes back to the system.
    if (m_open && ::ftruncate(m_descriptor, 0) == 0)
        dropReadAheadOverlapping(0, UINT64_MAX / 2);
}

const unsigned char* SwapFile::codedRecord()
{
    return g_swapCoded;
}

int SwapFile::sEncodeRLE(const unsigned char* data, int n, unsigned char* out)
{
    int start = 0;   // first byte of the pending group
    int length = 0;  // bytes in the pending group
    bool run = false;
    int o = 0;
    auto emitRun = [&](int count, unsigned char value) {
        out[o++] = static_cast<unsigned char>(count);
        out[o++] = value;
    };
    auto emitLiteral = [&](int from, int count) {
        out[o++] = static_cast<unsigned char>(128 + count);
        std::memcpy(out + o, data + from, static_cast<std::size_t>(count));
        o += count;
    };
    for (int i = 0; i < n; ++i) {
        // Give up when the first half of the data does not halve, or when the output comes
        // within one literal packet of the raw size (which also keeps every write inside out).
        if ((o > n / 2 && i < n / 2) || o + 128 >= n)
            return n;
        if (run && length < 128) {
            // The bytes that continue the run up to 128 change nothing but its length, and the
            // tests above cannot turn true before the next packet (o stays, i grows): they are
            // counted eight at a time.
            const int stop = std::min(n, i + 128 - length);
            const unsigned char value = data[start];
            const std::uint64_t eight = 0x0101010101010101ull * value;
            int j = i;
            for (std::uint64_t word = 0; j + 8 <= stop; j += 8) {
                std::memcpy(&word, data + j, sizeof word);
                if (word != eight)
                    break;
            }
            while (j < stop && data[j] == value)
                ++j;
            if (j > i) {
                length += j - i;
                i = j - 1;
                continue;
            }
        }
        if (length == 0)
            start = i;
        ++length;
        if (!run) {
            if (length >= 2 && data[i] == data[i - 1]) {
                run = true;
                if (length >= 3) {
                    emitLiteral(start, length - 2);
                    start = i - 1;
                    length = 2;
                }
            } else if (length == 127) {
                emitLiteral(start, 127);
                length = 0;
            }
        } else if (data[i] != data[i - 1]) {
            emitRun(length - 1, data[start]);
            start = i;
            length = 1;
            run = false;
        } else if (length == 129) {
            emitRun(128, data[start]);
            start = i;
            length = 1;
        }
    }
    if (run)
        emitRun(length, data[start]);
    else if (length > 0)
        emitLiteral(start, length);
    return o;
}

int SwapFile::sDecodeRLE(const unsigned char* in, int inLength, unsigned char* out, int capacity)
{
    int i = 0;
    int o = 0;
    while (i < inLength) {
        const int c = in[i++];
        if (c == 0)
            return -1;
        if (c <= 128) {
            if (i >= inLength || c > capacity - o)
                return -1;
            std::memset(out + o, in[i++], static_cast<std::size_t>(c));
            o += c;
        } else {
            const int count = c - 128;
            if (count > inLength - i || count > capacity - o)
                return -1;
            std::memcpy(out + o, in + i, static_cast<std::size_t>(count));
            i += count;
            o += count;
        }
    }
    return o;
}

namespace {

// Pixels (or bytes, without planes) of each sample that swapLooksIncompressible looks at.
constexpr int kSwapSampleLength = 1024;

// Whether coding the record would not pay, judged from samples of the first half (what the coder
// must at least halve): when no sample holds a run of four equal bytes, the record is taken as
// noise (photographs, textures) and stored raw at once, instead of splitting planes and coding
// half of it first. A sample without such a run cannot code shorter (a run of two or three saves
// nothing once the literal around it is split), so only records that look like noise in every
// sample skip the coder; any other goes to the coder, which decides as before. With planes the
// samples are planes 0 and 1 (the first half) at two places in the page, read from the pixels:
// byte k of four neighbouring pixels is equal when byte k of their differences is zero.
bool swapLooksIncompressible(const unsigned char* data, int n, bool planes)
{
    if (planes) {
        const int pixels = n / 4;
        if (pixels < 4 * kSwapSampleLength)
            return false;
        for (const int first : {pixels / 4 - kSwapSampleLength / 2, 3 * pixels / 4 - kSwapSampleLength / 2}) {
            std::uint32_t w[4];
            std::memcpy(w, data + 4 * first, sizeof(w) - sizeof(w[0]));
            for (int i = first + 3; i < first + kSwapSampleLength; ++i) {
                std::memcpy(&w[3], data + 4 * i, sizeof(w[3]));
                const std::uint32_t differs = (w[0] ^ w[1]) | (w[1] ^ w[2]) | (w[2] ^ w[3]);
                if ((differs & 0xffu) == 0 || (differs & 0xff00u) == 0)
                    return false;
                w[0] = w[1];
                w[1] = w[2];
                w[2] = w[3];
            }
        }
        return true;
    }
    const int half = n / 2;
    if (half < 4 * kSwapSampleLength)
        return false;
    for (const int first : {half / 4 - kSwapSampleLength / 2, 3 * half / 4 - kSwapSampleLength / 2}) {
        for (int i = first + 3; i < first + kSwapSampleLength; ++i) {
            if (data[i] == data[i - 1] && data[i - 1] == data[i - 2] && data[i - 2] == data[i - 3])
                return false;
        }
    }
    return true;
}

} // namespace

int SwapFile::encodeRLE(const unsigned char* data, int n)
{
    if (n <= 0 || n > kMaxRecordBytes)
        return n;
    const bool planes = m_planes && n % 4 == 0;
    if (swapLooksIncompressible(data, n, planes))
        return n;
    const unsigned char* source = data;
    if (planes) {
        swapSplitPlanes(data, g_swapPlanes, n);
        source = g_swapPlanes;
    }
    return sEncodeRLE(source, n, g_swapCoded);
}

void SwapFile::dropReadAheadOverlapping(std::uint64_t offset, std::uint64_t length)
{
    SwapReadAheadImpl& cache = g_swapReadAhead;
    if (cache.owner != m_id || cache.valid <= 0)
        return;
    const std::uint64_t end = offset + length;
    const std::uint64_t cacheEnd = cache.offset + static_cast<std::uint64_t>(cache.valid);
    if (offset < cacheEnd && cache.offset < end) {
        cache.owner = 0;
        cache.valid = 0;
    }
}

int SwapFile::Write(SwapFileObject* object, const unsigned char* page)
{
    Init();
    if (SmartImageFlags::GoingDown) {
        std::printf("SID: Paging Out %d\n", SmartImageFlags::GoingDown);
        std::fflush(stdout);
    }
    if (!object || object->m_signature != kAlive)
        return EINVAL;
    object->m_storedLength = 0;

    const unsigned char* data = page;
    int length = m_recordSize;
    if (m_compress) {
        const int coded = encodeRLE(page, m_recordSize);
        if (coded < m_recordSize) {
            data = g_swapCoded;
            length = coded;
        }
    }
    if (object->m_capacity < length) {
        unplaceRecord(object);
        placeRecord(object, length);
    }

    int error = 0;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        if (Init() < 0) {
            error = errno ? errno : EBADF;
            continue;
        }
        const std::int64_t written = swapTransfer(true, m_descriptor, const_cast<unsigned char*>(data), length,
                                                  object->m_offset, error);
        // Whatever reached the file replaces what the read-ahead buffer may hold there.
        dropReadAheadOverlapping(object->m_offset, static_cast<std::uint64_t>(length));
        if (written == length) {
            object->m_storedLength = length;
            m_writeFailureReported = false;
            return 0;
        }
        if (error == 0)
            error = ENOSPC;
    }
    unplaceRecord(object); // the space is free for the next record, which may be smaller
    if (!m_writeFailureReported) {
        std::printf("An error has been encountered while writing to\nan Image Swap File. The error is:\n%s\nTry to "
                    "free up some disk space,\nand Press Yes to retry -- or to abort, press No\nSaving your canvas is "
                    "recommended after this situation.",
                    std::strerror(error));
        std::printf("\n");
        std::fflush(stdout);
        m_writeFailureReported = true;
    }
    return error;
}

int SwapFile::readRecord(const SwapFileObject* object, unsigned char* page, int& error)
{
    error = 0;
    if (Init() < 0) {
        error = errno ? errno : EBADF;
        return 0;
    }
    const int stored = object->m_storedLength;
    const bool coded = m_compress && stored != m_recordSize;
    if (!coded)
        return static_cast<int>(swapTransfer(false, m_descriptor, page, m_recordSize, object->m_offset, error));

    if (stored <= 0 || stored > m_recordSize) {
        error = EIO;
        return 0;
    }
    SwapReadAheadImpl& cache = g_swapReadAhead;
    const std::uint64_t offset = object->m_offset;
    const auto inside = [&] {
        return cache.owner == m_id && offset >= cache.offset &&
               offset + static_cast<std::uint64_t>(stored) <= cache.offset + static_cast<std::uint64_t>(cache.valid);
    };
    if (!inside()) {
        // Records read in falling offsets (a pass over pages in the reverse of the order they
        // went out) take the buffer's worth that ends with this record, not the one that starts
        // with it: each record would otherwise cost a read of the whole buffer.
        std::uint64_t start = offset;
        const std::uint64_t end = offset + static_cast<std::uint64_t>(stored);
        if (cache.owner == m_id && cache.valid > 0 && offset < cache.offset)
            start = end > static_cast<std::uint64_t>(kReadAheadBytes) ? end - kReadAheadBytes : 0;
        const std::uint64_t available = m_endOffset > start ? m_endOffset - start : 0;
        const auto want = static_cast<std::int64_t>(std::min<std::uint64_t>(kReadAheadBytes, available));
        int readError = 0;
        const std::int64_t got = swapTransfer(false, m_descriptor, cache.buffer, want, start, readError);
        cache.owner = m_id;
        cache.offset = start;
        cache.valid = static_cast<int>(got);
        if (!inside()) {
            error = readError ? readError : EIO;
            cache.owner = 0;
            cache.valid = 0;
            return 0;
        }
    }
    std::memcpy(g_swapCoded, cache.buffer + (offset - cache.offset), static_cast<std::size_t>(stored));
    const bool planes = m_planes && m_recordSize % 4 == 0;
    const int decoded = sDecodeRLE(g_swapCoded, stored, planes ? g_swapPlanes : page, m_recordSize);
    if (decoded != m_recordSize) {
        // The bytes came back without a read error but do not decode to one record.
        error = kSwapDamagedRecord;
        return decoded < 0 ? 0 : decoded;
    }
    if (planes && decoded >= 4) {
        swapJoinPlanes(g_swapPlanes, page, decoded);
    }
    return decoded;
}

int SwapFile::Read(const SwapFileObject* object, unsigned char* page)
{
    if (!object || object->m_signature != kAlive)
        return 0;
    int obtained = 0;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        int error = 0;
        obtained = readRecord(object, page, error);
        if (obtained == m_recordSize)
            return obtained;
        // The next attempt goes back to the file instead of the buffered copy.
        dropReadAheadOverlapping(object->m_offset, static_cast<std::uint64_t>(std::max(object->m_storedLength, 1)));
        std::printf("An error has been encountered while reading from\nan Image Swap File. The error is:\n%s\n"
                    "BytesRead = %d, ObjectSize = %d, FilePos = %d\n,written = %d\nPress Yes to retry -- or to abort, "
                    "press No\nSaving your canvas is recommended after this situation.",
                    error == kSwapDamagedRecord ? "The record read back is damaged and does not decode to a page."
                                                : std::strerror(error ? error : EIO),
                    obtained, m_recordSize,
                    static_cast<int>(static_cast<std::uint32_t>(object->m_offset)), object->m_storedLength);
        std::printf("\n");
        std::fflush(stdout);
    }
    return obtained;
}

void SwapFile::Kill()
{
    forgetFreeRegions();
    if (g_swapReadAhead.owner == m_id) {
        g_swapReadAhead.owner = 0;
        g_swapReadAhead.valid = 0;
    }
    if (!m_open)
        return;
    // The name was removed when the file was opened; removing it again could hit someone
    // else's file made under the same name since.
    ::close(m_descriptor);
    m_descriptor = -1;
    m_open = false;
}
