/*
 * Turns the wide text into a cached narrow copy on request, and replaces the wide text from narrow
 * bytes or a printf-style format. Both conversions call the converter twice, first with a null
 * buffer to measure and then to fill a buffer with one extra element for the NUL. The cache is
 * keyed by encoding and a stale flag, so code that replaces m_text must call textChanged(), while
 * a failed replacement leaves text and cache alone.
 */
#include "awStringIStringImpl.h"

#include "awStringFormat.h"
#include "awStringFormatImpl.h"

#include <vector>

namespace awString {

// An encoding other than eUTF8 is treated as eMultibyte. The result refers to m_narrow itself, so
// a later call that rebuilds changes what the caller holds.
const std::string& IStringImpl::narrow(Encoding encoding, bool* report)
{
    const Encoding e = encoding == eUTF8 ? eUTF8 : eMultibyte;
    // A report can only come from converting again when the last conversion did not record one.
    if (report && m_narrowStatus == eStatusUnknown)
        m_stale = true;
    // Asking without report and then twice with one converts two times: the first call leaves the
    // status unknown, the second is forced to convert again and records the outcome, and the third
    // is served from here.
    if (!m_stale && m_narrowEncoding == e) {
        if (report)
            *report = m_narrowStatus == eStatusLossless;
        return m_narrow;
    }
    if (report)
        *report = false;
    m_narrowStatus = eStatusUnknown;

    if (m_text.empty()) {
        m_narrow.clear();
        m_narrowStatus = eStatusLossless;
        if (report)
            *report = true;
    } else {
        // The narrow copy is the view of the NUL-terminated text in both encodings.
        const std::uint32_t n = e == eUTF8 ? WCStoUTF8(m_text.c_str(), kWholeText, nullptr, 0, nullptr)
                                           : WCStoMBS(m_text.c_str(), kWholeText, nullptr, 0, nullptr);
        // The text is not empty here, so a zero count means the conversion gave nothing; report is
        // already false.
        if (n == 0) {
            m_narrow.clear();
            m_narrowStatus = eStatusLossy;
        } else {
            std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
            bool ok = false;
            const std::uint32_t done =
                e == eUTF8 ? WCStoUTF8(m_text.c_str(), kWholeText, buffer.data(), n + 1, &ok)
                           : WCStoMBS(m_text.c_str(), kWholeText, buffer.data(), n + 1, &ok);
            if (report) {
                m_narrowStatus = ok ? eStatusLossless : eStatusLossy;
                *report = ok;
            }
            m_narrow.assign(buffer.data(), done);
        }
    }
    m_narrowEncoding = e;
    m_stale = false;
    return m_narrow;
}

void IStringImpl::convertFrom(const char* bytes, std::size_t length, Encoding encoding, bool* report)
{
    if (report)
        *report = false;
    if (length == 0) {
        m_text.clear();
        textChanged();
        if (report)
            *report = true;
        return;
    }
    // The converters take a 32-bit count, so a longer length is capped rather than wrapped: a
    // plain cast would turn 4294967301 into 5.
    const std::uint32_t sourceLength =
        length < kWholeText ? static_cast<std::uint32_t>(length) : kWholeText;
    const bool utf8 = encoding == eUTF8;
    const std::uint32_t count = utf8 ? UTF8toWCS(bytes, sourceLength, nullptr, 0, false, nullptr)
                                     : MBStoWCS(bytes, sourceLength, nullptr, 0, nullptr);
    if (count == 0)
        return;
    std::vector<wchar_t> buffer(static_cast<std::size_t>(count) + 1);
    bool ok = false;
    const std::uint32_t done = utf8 ? UTF8toWCS(bytes, sourceLength, buffer.data(), count + 1, false, &ok)
                                    : MBStoWCS(bytes, sourceLength, buffer.data(), count + 1, &ok);
    if (report)
        *report = ok;
    if (done != 0) {
        m_text.assign(buffer.data(), done);
        textChanged();
    }
}

bool IStringImpl::doFormat(const wchar_t* format, std::va_list args, std::uint32_t initialSize)
{
    if (!format)
        return false;
    const bool replaced = FormatImpl::formatWithRetries(m_text, initialSize, [&](wchar_t* buffer, std::size_t size) {
        // Every attempt reads the arguments from the start.
        std::va_list attempt;
        // Formatting consumes a va_list, so each attempt works on a copy and args stays the
        // caller's to end.
        va_copy(attempt, args);
        const int n = AL_vswprintf(buffer, size, format, attempt);
        va_end(attempt);
        return n;
    });
    if (replaced)
        textChanged();
    return replaced;
}

} // namespace awString
