#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace awString {
class IString;
}

// The result value of library calls: a code (0 = success, anything else = failure, the codes
// being listed beside each operation that returns one) and an optional formatted message for the
// user. Returned by value and copied freely; an Error is used by one thread at a time.
namespace awUtil {

class Error {
public:
    // Success: code 0, no message.
    Error();
    // A code without a message.
    explicit Error(std::int32_t code);
    // Error(code, nullptr) is a code without a message.
    Error(std::int32_t code, std::nullptr_t);
    // The code and, when the format is neither null nor empty, a message formatted with the
    // narrow printf conventions of the strings: "%s" takes narrow UTF-8 text, "%S" wide text.
    // A format whose result is empty or cannot be formatted leaves no message.
    Error(std::int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    Error(std::int32_t code, const char* format, std::va_list args);
    // The same with a wide format.
    Error(std::int32_t code, const wchar_t* format, ...);
    Error(std::int32_t code, const wchar_t* format, std::va_list args);
    // The code and `message` as it stands (no formatting); an empty text leaves no message.
    Error(std::int32_t code, const awString::IString& message);

    Error(const Error& other);
    Error(Error&& other) noexcept;
    Error& operator=(const Error& other);
    Error& operator=(Error&& other) noexcept;
    virtual ~Error();

    std::int32_t code() const { return m_code; }
    bool ok() const { return m_code == 0; }
    bool failed() const { return m_code != 0; }
    bool hasMessage() const { return m_message != nullptr; }

    // The message as narrow text in the locale's multibyte encoding, or "" when there is none.
    // Valid until this error changes or is destroyed.
    const char* message() const;
    // The message as wide text, or null when there is none. Owned by this error.
    const awString::IString* messageString() const { return m_message; }

private:
    void setMessage(const awString::IString& text);

    std::int32_t m_code = 0;
    awString::IString* m_message = nullptr; // owned; null when there is no message
};

} // namespace awUtil
