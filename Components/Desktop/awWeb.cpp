/*
 * Holds the process-wide settings of the fetchers and prepares text for use as a URL. The limits
 * are atomics, since they may be set on one thread while transfers run on others; the browser is a
 * plain pointer. escapeURL first checks for a scheme, then copies the text byte by byte, escaping
 * what cannot stay.
 */
#include "awWeb.h"

#include <cctype>
#include <cstring>

namespace {

awWebBrowser* sBrowser = nullptr;
std::atomic<long> sConnectTimeout{10};
std::atomic<long> sStallTimeout{30};
std::atomic<long> sTotalTimeout{1000};
std::atomic<std::size_t> sReplyLimit{awWeb::kShippedReplyLimit};

bool isHex(std::uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool staysInURL(std::uint8_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminating zero, so 0 is ruled out first. The percent sign is absent
    // because escapeURL decides it by what follows.
    return c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr;
}

}  // namespace

awWeb::~awWeb() = default;

void awWeb::setBrowser(awWebBrowser* browser) { sBrowser = browser; }
awWebBrowser* awWeb::browser() { return sBrowser; }

void awWeb::setTimeouts(const Timeouts& timeouts)
{
    sConnectTimeout = timeouts.connect;
    sStallTimeout = timeouts.stall;
    sTotalTimeout = timeouts.total;
}

awWeb::Timeouts awWeb::timeouts() { return Timeouts{sConnectTimeout.load(), sStallTimeout.load(), sTotalTimeout.load()}; }

void awWeb::setReplyLimit(std::size_t bytes) { sReplyLimit = bytes; }
std::size_t awWeb::replyLimit() { return sReplyLimit.load(); }

awString::CString awWeb::escapeURL(const awString::IString& text)
{
    const char* utf8 = text.asUTF8();
    const std::size_t n = std::strlen(utf8);
    // A scheme: a letter, then letters, digits, "+", "-" or "." up to the colon.
    std::size_t i = 0;
    // The cast keeps bytes above 127 from turning negative, which isalpha does not accept.
    if (n == 0 || !std::isalpha(static_cast<unsigned char>(utf8[0])))
        return awString::CString();
    while (i < n && (std::isalnum(static_cast<unsigned char>(utf8[i])) || utf8[i] == '+' || utf8[i] == '-' || utf8[i] == '.'))
        ++i;
    if (i == n || utf8[i] != ':')
        return awString::CString();

    static const char kHex[] = "0123456789ABCDEF";
    awString::CString out;
    for (i = 0; i < n; ++i) {
        const auto c = static_cast<std::uint8_t>(utf8[i]);
        // "%20" passes unchanged, while "%zz" becomes "%25zz" and a final "%2" becomes "%252".
        if (staysInURL(c) || (c == '%' && i + 2 < n && isHex(static_cast<std::uint8_t>(utf8[i + 1])) &&
                              isHex(static_cast<std::uint8_t>(utf8[i + 2])))) {
            out.append(static_cast<char>(c));
        } else {
            out.append('%');
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 15]);
        }
    }
    return out;
}
