#ifndef AW_STRING_STRING_H
#define AW_STRING_STRING_H

#include <cstdint>

namespace awString {

// Common abstract base of the two text types, CString (bytes) and IString (32-bit wide
// characters). Lengths and positions are unsigned 32-bit counts of the concrete type's units.
// There is no separate null state: isNull answers the same as isEmpty.
class String {
public:
    virtual ~String();

    virtual bool isEmpty() const;                 // length() == 0
    virtual bool isNull() const;                  // same as isEmpty()
    virtual std::uint32_t length() const = 0;
    virtual std::uint32_t first() const;          // always 0
    virtual std::uint32_t last() const;           // 0 when empty, else length() - 1
    virtual std::uint32_t capacity() const = 0;
    virtual std::uint32_t reserve(std::uint32_t count) = 0;   // returns the new capacity
    virtual std::uint32_t maxSize() const = 0;

protected:
    String() = default;
    String(const String&) = default;
    String& operator=(const String&) = default;
};

} // namespace awString

#endif
