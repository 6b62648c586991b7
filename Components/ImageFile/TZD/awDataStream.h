#pragma once
// An in-memory byte stream of big-endian numbers, the form in which the TZD layered format is
// built and parsed: the whole file is written into one stream and deflated in one call, or inflated
// in one call and read. Writes overwrite at the position (so a field can be patched by moving back
// and forth) and raise the length to at least the new position; reads that need more bytes than
// remain before the length throw an awUtil::Error (code 0, "awDataStream::readX, Out of range!")
// and leave the position where it was. The buffer comes from awMemAllocator and is owned by the
// stream. Positions and lengths are 32-bit: a stream that would pass 2^31 - 1 bytes throws.
// One stream belongs to one load or save on one thread.

#include <cstdint>
#include <functional>

class awDataStream {
public:
    // Takes ownership of buffer (allocated with awMemAllocator::alloc, size bytes, which become
    // the length and the capacity); (nullptr, 0) makes an empty stream for writing.
    awDataStream(unsigned char* buffer, int size);
    ~awDataStream();
    awDataStream(const awDataStream&) = delete;
    awDataStream& operator=(const awDataStream&) = delete;

    awDataStream& writeUInt32(std::uint32_t v);
    awDataStream& writeInt32(std::int32_t v);
    awDataStream& writeShort(std::int16_t v);
    awDataStream& writeChar(char v);
    awDataStream& writeByte(std::uint8_t v);
    awDataStream& writeBool(bool v);
    awDataStream& writeBuffer(const unsigned char* data, int n);
    // An i16 byte count and the bytes of text up to its NUL; 32768 bytes or more throw.
    awDataStream& writeUTF(const char* text);
    // count 32-bit words, each stored big-endian (so the most significant byte comes first).
    awDataStream& writeColors(const std::uint32_t* words, int count);

    awDataStream& readUInt32(std::uint32_t& v);
    awDataStream& readInt32(std::int32_t& v);
    awDataStream& readShort(std::int16_t& v);
    awDataStream& readByte(std::uint8_t& v);
    // Any non-zero byte is true.
    awDataStream& readBool(bool& v);
    awDataStream& readBuffer(unsigned char* data, int n);
    // A new[] array of the i16 count's bytes and a NUL, for the caller to delete[]. A negative
    // count throws; when fewer bytes than the count follow, text is left null, the position stays
    // just after the count, and it throws.
    awDataStream& readUTF(char*& text);
    // count big-endian 32-bit words into native words.
    awDataStream& readColors(std::uint32_t* words, int count);

    int getPos() const { return m_position; }
    int getLength() const { return m_length; }
    int getCapacity() const { return m_capacity; }
    const unsigned char* getData() const { return m_buffer; }
    // Moves the position; a value past the length (or negative) is ignored.
    void setPos(int position);
    // Position and length 0; the buffer is kept for the next record.
    void reset();

    // Replaces the whole data (whatever the position) by its zlib stream; position 0. Throws
    // "awDataStream::compress, failed to compress data!" on any zlib failure.
    bool compress();
    // Answers the most bytes the inflated data may hold, given the bytes inflated so far.
    using InflateLimit = std::function<std::int64_t(const unsigned char* data, std::int64_t length)>;
    // Replaces zlib data by its inflated bytes. True once all the input has been used (a cut
    // stream therefore succeeds with what it gave) or the stream's end is reached (bytes after it
    // are ignored). False, the data unchanged, for bytes that are not a zlib stream, when memory
    // runs out, when the output would pass 2^31 - 1 bytes, or once it passes what limit allows.
    bool uncompress(const InflateLimit& limit = {});

private:
    // Makes room for n more bytes at the position.
    void reserve(std::int64_t n);
    // Throws "awDataStream::<op>, Out of range!" unless n bytes remain.
    void need(std::int64_t n, const char* op) const;
    unsigned char* put(int n);

    std::int32_t m_capacity = 0;
    std::int32_t m_position = 0;
    std::int32_t m_length = 0;
    unsigned char* m_buffer = nullptr;
};
