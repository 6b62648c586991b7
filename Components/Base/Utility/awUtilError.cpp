/*
 * Implements the error value as a code plus an optional heap string that each Error owns alone.
 * The formatting constructors share one helper that returns a new string or null; copies duplicate
 * the string, and moves hand over the pointer. A null pointer is the single sign of "no message".
 */
#include "awUtilError.h"

#include "awStringIString.h"

#include <memory>
#include <utility>

namespace awUtil {

namespace {

// The message of a formatted error, or null when the format is null or empty or formatting fails
// or gives an empty text.
template <class Char>
awString::IString* newFormattedMessage(const Char* format, std::va_list args)
{
    if (!format || !*format)
        return nullptr;
    // Held by a unique_ptr so that the early return below frees it; release() then passes
    // ownership to the Error.
    auto text = std::make_unique<awString::IString>();
    if (text->vformat(format, args) <= 0)
        return nullptr;
    return text.release();
}

} // namespace

Error::Error() = default;

Error::Error(std::int32_t code) : m_code(code) {}

Error::Error(std::int32_t code, std::nullptr_t) : m_code(code) {}

Error::Error(std::int32_t code, const char* format, ...) : m_code(code)
{
    std::va_list args;
    va_start(args, format);
    m_message = newFormattedMessage(format, args);
    va_end(args);
}

Error::Error(std::int32_t code, const char* format, std::va_list args)
    : m_code(code), m_message(newFormattedMessage(format, args))
{
}

Error::Error(std::int32_t code, const wchar_t* format, ...) : m_code(code)
{
    std::va_list args;
    va_start(args, format);
    m_message = newFormattedMessage(format, args);
    va_end(args);
}

Error::Error(std::int32_t code, const wchar_t* format, std::va_list args)
    : m_code(code), m_message(newFormattedMessage(format, args))
{
}

Error::Error(std::int32_t code, const awString::IString& message) : m_code(code)
{
    // An empty text leaves the pointer null, so hasMessage() answers false.
    if (!message.isEmpty())
        setMessage(message);
}

Error::Error(const Error& other) : m_code(other.m_code)
{
    if (other.m_message)
        setMessage(*other.m_message);
}

Error::Error(Error&& other) noexcept
    : m_code(other.m_code), m_message(std::exchange(other.m_message, nullptr))
{
}

Error& Error::operator=(const Error& other)
{
    // Build the copy before releasing the old message, so self-assignment keeps it.
    awString::IString* copy = other.m_message ? new awString::IString(*other.m_message) : nullptr;
    delete m_message;
    m_message = copy;
    m_code = other.m_code;
    return *this;
}

Error& Error::operator=(Error&& other) noexcept
{
    // Without this test a self-move would delete the message and then store the pointer to the
    // freed string again.
    if (this != &other) {
        delete m_message;
        m_message = std::exchange(other.m_message, nullptr);
        m_code = other.m_code;
    }
    return *this;
}

Error::~Error()
{
    delete m_message;
}

const char* Error::message() const
{
    if (!m_message)
        return "";
    const char* text = m_message->asMultibyte(awString::eMultibyte);
    // Falling back to "" means callers never have to test for null.
    return text ? text : "";
}

void Error::setMessage(const awString::IString& text)
{
    // Copied before the delete, so text may be this error's own message.
    awString::IString* copy = new awString::IString(text);
    delete m_message;
    m_message = copy;
}

} // namespace awUtil
