#pragma once
// A text in a fixed buffer that the crash handler builds without allocating, formatting through
// stdio or taking locks: every step here is async-signal-safe. A text that would not fit stops
// growing and remembers that it overflowed, so a caller never acts on a cut path.

#include <cstddef>
#include <cstdint>

namespace awHVQ {

class FixedTextImpl {
public:
    FixedTextImpl(char* buffer, std::size_t capacity) : m_buffer(buffer), m_capacity(capacity) { clear(); }

    void clear()
    {
        m_length = 0;
        m_overflow = false;
        if (m_capacity)
            m_buffer[0] = '\0';
    }
    FixedTextImpl& append(const char* text)
    {
        while (text && *text)
            appendChar(*text++);
        return *this;
    }
    FixedTextImpl& appendChar(char c)
    {
        if (m_length + 1 >= m_capacity) {
            m_overflow = true;
            return *this;
        }
        m_buffer[m_length++] = c;
        m_buffer[m_length] = '\0';
        return *this;
    }
    FixedTextImpl& appendInt(std::int64_t value)
    {
        // Negated as unsigned so that the smallest 64-bit value is written in full.
        const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        if (value < 0)
            appendChar('-');
        return appendUnsigned(magnitude);
    }
    FixedTextImpl& appendUnsigned(std::uint64_t value, int minDigits = 1)
    {
        char digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (int pad = count; pad < minDigits; ++pad)
            appendChar('0');
        while (count > 0)
            appendChar(digits[--count]);
        return *this;
    }

    const char* c_str() const { return m_buffer; }
    std::size_t length() const { return m_length; }
    bool overflow() const { return m_overflow; }

private:
    char* m_buffer;
    std::size_t m_capacity;
    std::size_t m_length = 0;
    bool m_overflow = false;
};

// A FixedTextImpl over its own storage.
template <std::size_t N>
class FixedTextBufferImpl : public FixedTextImpl {
public:
    FixedTextBufferImpl() : FixedTextImpl(m_storage, N) {}
    FixedTextBufferImpl(const FixedTextBufferImpl&) = delete;
    FixedTextBufferImpl& operator=(const FixedTextBufferImpl&) = delete;

private:
    char m_storage[N];
};

// Writes all of text to fd, repeating after short writes and EINTR; false when a write fails.
bool writeAllImpl(int fd, const char* text, std::size_t length);
inline bool writeAllImpl(int fd, const FixedTextImpl& text) { return writeAllImpl(fd, text.c_str(), text.length()); }

} // namespace awHVQ
