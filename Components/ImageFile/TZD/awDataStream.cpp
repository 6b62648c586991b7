/*
 * Keeps one growable buffer with a single position that reads and writes share, and swaps the
 * whole buffer for its zlib form or back. Writes go through put, which has reserve make room and
 * then moves the position and the length; reads check with need before they touch the buffer. At
 * all times 0 <= position <= length <= capacity. The capacity is also the size handed back to
 * awMemAllocator on release, so it has to change together with the buffer. compress and uncompress
 * build their output in a separate block and give up the old one only after success.
 */
#include "awDataStream.h"

#include "awMemAllocator.h"
#include "awUtilError.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::int64_t kMaxStreamBytes = INT32_MAX;
constexpr std::int64_t kFirstGrowth = 4096;
// Compress and uncompress start at this size, so that small documents need no reallocation.
constexpr std::int64_t kMinimumZlibBuffer = 2097152;

// Ends a read that has too few bytes; op is the name of the calling method, for the message.
void streamOutOfRange(const char* op)
{
    throw awUtil::Error(0, "awDataStream::%s, Out of range!", op);
}

// Shifting the value rather than copying its memory gives the same bytes on every host: 0x01020304
// is stored as 01 02 03 04.
void streamStore32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

std::uint32_t streamLoad32(const unsigned char* p)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a first byte of 0x80 or
    // more would be shifted into the sign bit.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A block from awMemAllocator of size bytes, retried at 0.8 times the size while it stays at or
// above floor; size holds what was had. Null when none was.
unsigned char* allocShrinking(std::int64_t& size, std::int64_t floor)
{
    // With size 6,000,000 and floor 4,000,000 it tries 6,000,000 and 4,800,000, then gives up, as
    // 3,840,000 is below the floor.
    while (size >= floor && size > 0) {
        if (auto* p = static_cast<unsigned char*>(awMemAllocator::alloc(static_cast<unsigned long>(size))))
            return p;
        size = static_cast<std::int64_t>(static_cast<double>(size) * 0.8);
    }
    return nullptr;
}

} // namespace

awDataStream::awDataStream(unsigned char* buffer, int size)
    : m_capacity(buffer ? std::max(size, 0) : 0), m_length(buffer ? std::max(size, 0) : 0), m_buffer(buffer)
{
}

awDataStream::~awDataStream()
{
    awMemAllocator::free(m_buffer, static_cast<unsigned long>(m_capacity));
}

void awDataStream::reserve(std::int64_t n)
{
    // Counted from the position, not the length, so overwriting earlier bytes needs no growth. The
    // 64-bit sum cannot wrap before it is compared with the limit.
    const std::int64_t end = std::int64_t(m_position) + n;
    if (end <= m_capacity)
        return;
    if (end > kMaxStreamBytes)
        throw awUtil::Error(0, "awDataStream: a stream of %lld bytes is too large", static_cast<long long>(end));
    // Doubling keeps the number of reallocations low: at capacity 4096 and position 4000, 5000
    // more bytes end at 9000, so the capacity goes to 8192 and then 16384.
    std::int64_t capacity = m_capacity <= 0 ? kFirstGrowth : m_capacity;
    while (capacity < end)
        capacity *= 2;
    capacity = std::min(capacity, kMaxStreamBytes);
    auto* grown = static_cast<unsigned char*>(
        m_buffer ? awMemAllocator::realloc(m_buffer, static_cast<unsigned long>(capacity))
                 : awMemAllocator::alloc(static_cast<unsigned long>(capacity)));
    // The old block is released with its old capacity and the stream left empty, so the data
    // written so far is lost but the object stays consistent for its destructor.
    if (!grown) {
        awMemAllocator::free(m_buffer, static_cast<unsigned long>(m_capacity));
        m_buffer = nullptr;
        m_capacity = m_position = m_length = 0;
        throw awUtil::Error(0, "awDataStream: out of memory growing to %lld bytes", static_cast<long long>(capacity));
    }
    m_buffer = grown;
    m_capacity = static_cast<std::int32_t>(capacity);
}

// Answers where the n bytes go, already counted in the position and the length, so the caller has
// to fill them all. The pointer holds only until the next write, which may move the buffer.
unsigned char* awDataStream::put(int n)
{
    reserve(n);
    unsigned char* at = m_buffer + m_position;
    m_position += n;
    m_length = std::max(m_length, m_position);
    return at;
}

void awDataStream::need(std::int64_t n, const char* op) const
{
    // A negative n is refused as well, which covers the caller's counts in readBuffer and
    // readColors. Comparing with what remains, in 64 bits, avoids an overflowing sum.
    if (n < 0 || n > std::int64_t(m_length) - m_position)
        streamOutOfRange(op);
}

awDataStream& awDataStream::writeUInt32(std::uint32_t v)
{
    streamStore32(put(4), v);
    return *this;
}

awDataStream& awDataStream::writeInt32(std::int32_t v)
{
    return writeUInt32(static_cast<std::uint32_t>(v));
}

awDataStream& awDataStream::writeShort(std::int16_t v)
{
    unsigned char* p = put(2);
    const auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<unsigned char>(u >> 8);
    p[1] = static_cast<unsigned char>(u);
    return *this;
}

awDataStream& awDataStream::writeChar(char v)
{
    *put(1) = static_cast<unsigned char>(v);
    return *this;
}

awDataStream& awDataStream::writeByte(std::uint8_t v)
{
    *put(1) = v;
    return *this;
}

awDataStream& awDataStream::writeBool(bool v)
{
    return writeByte(v ? 1 : 0);
}

awDataStream& awDataStream::writeBuffer(const unsigned char* data, int n)
{
    if (n <= 0)
        return *this;
    // data must not point into this stream's own buffer, since put may move that before the copy.
    std::memcpy(put(n), data, static_cast<std::size_t>(n));
    return *this;
}

awDataStream& awDataStream::writeUTF(const char* text)
{
    // A null text is written like an empty one: a count of 0 and no bytes.
    const std::size_t n = text ? std::strlen(text) : 0;
    if (n > INT16_MAX)
        throw awUtil::Error(0, "awDataStream::writeUTF, a string of %zu bytes does not fit its count", n);
    writeShort(static_cast<std::int16_t>(n));
    return writeBuffer(reinterpret_cast<const unsigned char*>(text), static_cast<int>(n));
}

awDataStream& awDataStream::writeColors(const std::uint32_t* words, int count)
{
    if (count <= 0)
        return *this;
    // Has to come before put: count * 4 is computed as an int there and would overflow for
    // 600,000,000 words, whereas this 64-bit request of 2,400,000,000 bytes throws first.
    reserve(std::int64_t(count) * 4);
    unsigned char* p = put(count * 4);
    for (int i = 0; i < count; ++i, p += 4)
        streamStore32(p, words[i]);
    return *this;
}

awDataStream& awDataStream::readUInt32(std::uint32_t& v)
{
    need(4, "readUInt32");
    v = streamLoad32(m_buffer + m_position);
    m_position += 4;
    return *this;
}

awDataStream& awDataStream::readInt32(std::int32_t& v)
{
    need(4, "readInt32");
    v = static_cast<std::int32_t>(streamLoad32(m_buffer + m_position));
    m_position += 4;
    return *this;
}

awDataStream& awDataStream::readShort(std::int16_t& v)
{
    need(2, "readShort");
    // The cast to 16 bits restores the sign: the bytes FF FE make 65534, which becomes -2.
    v = static_cast<std::int16_t>(std::uint16_t(m_buffer[m_position]) << 8 | m_buffer[m_position + 1]);
    m_position += 2;
    return *this;
}

awDataStream& awDataStream::readByte(std::uint8_t& v)
{
    need(1, "readByte");
    v = m_buffer[m_position++];
    return *this;
}

awDataStream& awDataStream::readBool(bool& v)
{
    need(1, "readBool");
    v = m_buffer[m_position++] != 0;
    return *this;
}

awDataStream& awDataStream::readBuffer(unsigned char* data, int n)
{
    need(n, "readBuffer");
    if (n > 0)
        std::memcpy(data, m_buffer + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return *this;
}

awDataStream& awDataStream::readUTF(char*& text)
{
    // Cleared first, so that text is null after any of the throws below, including one for a
    // missing count.
    text = nullptr;
    std::int16_t count = 0;
    readShort(count);
    if (count < 0 || count > m_length - m_position)
        streamOutOfRange("readUTF");
    // A count of 0 still allocates an array, holding just the NUL, which the caller has to
    // delete[] too.
    text = new char[static_cast<std::size_t>(count) + 1];
    std::memcpy(text, m_buffer + m_position, static_cast<std::size_t>(count));
    text[count] = '\0';
    m_position += count;
    return *this;
}

awDataStream& awDataStream::readColors(std::uint32_t* words, int count)
{
    need(std::int64_t(count) * 4, "readColors");
    const unsigned char* p = m_buffer + m_position;
    for (int i = 0; i < count; ++i, p += 4)
        words[i] = streamLoad32(p);
    m_position += count * 4;
    return *this;
}

void awDataStream::setPos(int position)
{
    // The length itself is allowed: it is the place to go on appending after patching an earlier
    // field.
    if (position >= 0 && position <= m_length)
        m_position = position;
}

void awDataStream::reset()
{
    m_position = m_length = 0;
}

bool awDataStream::compress()
{
    const char* failure = "awDataStream::compress, failed to compress data!";
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw awUtil::Error(0, "%s", failure);
    // Starts at the input's size or 2,097,152 bytes, whichever is larger. Most data shrinks, so
    // the loop below usually ends in its first pass.
    std::int64_t size = std::max<std::int64_t>(m_length, kMinimumZlibBuffer);
    auto* out = static_cast<unsigned char*>(awMemAllocator::alloc(static_cast<unsigned long>(size)));
    if (!out) {
        deflateEnd(&zs);
        throw awUtil::Error(0, "%s", failure);
    }
    zs.next_in = m_buffer;
    zs.avail_in = static_cast<uInt>(m_length);
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(size);
    for (;;) {
        // Z_FINISH is given from the first call because all the input is present. Anything but
        // Z_STREAM_END means that the output is full or that deflate failed.
        const int result = deflate(&zs, Z_FINISH);
        if (result == Z_STREAM_END)
            break;
        // Doubles the output up to the stream limit. At the limit grown equals size, and the null
        // pointer then leads to the same cleanup as a zlib error or lack of memory.
        std::int64_t grown = std::min(size * 2, kMaxStreamBytes);
        auto* bigger = result == Z_OK || result == Z_BUF_ERROR
                           ? (grown > size ? static_cast<unsigned char*>(
                                                 awMemAllocator::realloc(out, static_cast<unsigned long>(grown)))
                                           : nullptr)
                           : nullptr;
        if (!bigger) {
            awMemAllocator::free(out, static_cast<unsigned long>(size));
            deflateEnd(&zs);
            throw awUtil::Error(0, "%s", failure);
        }
        out = bigger;
        // The block may have moved, so the output pointer is rebuilt from the bytes written so
        // far; the input pointers simply carry on.
        zs.next_out = out + zs.total_out;
        zs.avail_out = static_cast<uInt>(grown - static_cast<std::int64_t>(zs.total_out));
        size = grown;
    }
    awMemAllocator::free(m_buffer, static_cast<unsigned long>(m_capacity));
    m_buffer = out;
    m_length = static_cast<std::int32_t>(zs.total_out);
    m_capacity = static_cast<std::int32_t>(size);
    m_position = 0;
    deflateEnd(&zs);
    return true;
}

bool awDataStream::uncompress(const InflateLimit& limit)
{
    if (!m_buffer || m_length <= 0)
        return false;
    // One and a half times the input, but at least 2,097,152 bytes: an input of 1,000,000 bytes
    // starts at that minimum, one of 4,000,000 at 6,000,000.
    std::int64_t size = std::min(std::max<std::int64_t>(std::int64_t(m_length) * 3 / 2, kMinimumZlibBuffer),
                                 kMaxStreamBytes);
    unsigned char* out = allocShrinking(size, m_length);
    if (!out)
        return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        awMemAllocator::free(out, static_cast<unsigned long>(size));
        return false;
    }
    // Captures by reference, so it releases the output block at its current address and size, also
    // after the loop has grown it. m_buffer is untouched until the end, which is what leaves the
    // data unchanged on failure.
    const auto fail = [&] {
        inflateEnd(&zs);
        awMemAllocator::free(out, static_cast<unsigned long>(size));
        return false;
    };
    zs.next_in = m_buffer;
    zs.avail_in = static_cast<uInt>(m_length);
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(size);
    for (;;) {
        const int result = inflate(&zs, Z_SYNC_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            return fail();
        const auto produced = static_cast<std::int64_t>(zs.total_out);
        // Asked after each pass and before the end is tested, so the last bytes are judged too.
        // limit sees the output so far and must not keep the pointer, as the next growth may move
        // the block.
        if (limit && produced > limit(out, produced))
            return fail();
        if (zs.avail_in == 0 || result == Z_STREAM_END)
            break;
        // Grow by the ratio of input still to come, within twice the size.
        const std::int64_t cap = size * 2;
        std::int64_t grown = cap;
        if (zs.total_in > 0) {
            // Assumes that the rest inflates like the part already read. With size 2,097,152 and
            // 800,000 of 1,000,000 input bytes used, the estimate is 1.25 times the size,
            // 2,621,440; with 400,000 used it would be 2.5 times and is held to twice. The minimum
            // of 1.2 times keeps a low estimate from causing many small steps.
            const float estimate = static_cast<float>(size) *
                                   (static_cast<float>(m_length) / static_cast<float>(zs.total_in));
            grown = estimate > static_cast<float>(cap)
                        ? cap
                        : std::max(static_cast<std::int64_t>(estimate), static_cast<std::int64_t>(size * 1.2));
        }
        grown = std::min(grown, kMaxStreamBytes);
        if (grown <= size)
            return fail();
        // When memory is short, smaller blocks are tried, down to 1.1 times the present size: from
        // 2,097,152 the tries may be 4,194,304, 3,355,443 and 2,684,354. Less than that would gain
        // too little.
        const auto floor = static_cast<std::int64_t>(static_cast<double>(size) * 1.1);
        unsigned char* bigger = nullptr;
        while (!bigger && grown >= floor && grown > size) {
            bigger = static_cast<unsigned char*>(awMemAllocator::realloc(out, static_cast<unsigned long>(grown)));
            if (!bigger)
                grown = static_cast<std::int64_t>(static_cast<double>(grown) * 0.8);
        }
        if (!bigger)
            return fail();
        out = bigger;
        size = grown;
        zs.next_out = out + produced;
        zs.avail_out = static_cast<uInt>(size - produced);
    }
    awMemAllocator::free(m_buffer, static_cast<unsigned long>(m_capacity));
    m_buffer = out;
    m_length = static_cast<std::int32_t>(zs.total_out);
    m_capacity = static_cast<std::int32_t>(size);
    // The position is kept, unlike in compress, and only pulled back when it lies past the new
    // length. To read from the start, a caller that has moved it calls setPos(0) first.
    m_position = std::min(m_position, m_length);
    inflateEnd(&zs);
    return true;
}
