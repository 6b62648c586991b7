#include "awCurlWebImpl.h"

#include "awStringEncoding.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// The reach of readBytes; awWeb::replyLimit() is normally far below it.
constexpr std::size_t kMaxReply = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

struct ReplySink {
    std::vector<std::uint8_t>* data;
    std::size_t limit;   // decoded bytes
    bool tooLarge = false;
};

std::size_t appendReply(char* ptr, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<ReplySink*>(user);
    const std::size_t n = size * count;
    if (n > sink->limit || sink->data->size() > sink->limit - n) {
        sink->tooLarge = true;
        return 0;  // aborts the transfer
    }
    sink->data->insert(sink->data->end(), reinterpret_cast<std::uint8_t*>(ptr), reinterpret_cast<std::uint8_t*>(ptr) + n);
    return n;
}

// Called by libcurl about once a second while idle and on every bit of progress: a non-zero
// answer aborts the transfer.
int curlWebProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* aborted = static_cast<const std::atomic<bool>*>(user);
    return aborted && aborted->load() ? 1 : 0;
}

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

awWeb* awWeb::sCreate(const awString::IString& url) { return new awCurlWebImpl(url); }

awCurlWebImpl::awCurlWebImpl(const awString::IString& url) : awWeb(url) {}

awCurlWebImpl::~awCurlWebImpl() = default;

bool awCurlWebImpl::open() const
{
    const awString::CString escaped = escapeURL(m_url);
    awWebBrowser* b = browser();
    if (escaped.length() == 0 || !b)
        return false;
    return b->openURL(escaped);
}

bool awCurlWebImpl::fetch(const awString::IString& url, std::vector<std::uint8_t>& data,
                          const std::atomic<bool>* aborted)
{
    // A fetch blocks for up to 1000 seconds: on the main thread it would freeze the application.
    assert(::gettid() != ::getpid() && "awWeb fetches are made from worker threads only");
    data.clear();
    const awString::CString escaped = escapeURL(url);
    if (escaped.length() == 0 || (aborted && aborted->load()))
        return false;
    const Timeouts limits = timeouts();
    initCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    const std::size_t limit = std::min(replyLimit(), kMaxReply);
    ReplySink sink{&data, limit};
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, escaped.asChar());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connect);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.total);
    // Less than a byte a second for the stall time ends the transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.stall);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, curlWebProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(aborted));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // threads: no SIGALRM for name look-ups
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // whatever libcurl can decode
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "VelloquinePro");
    // A length announced beyond the limit ends the transfer before the body; the sink bounds
    // what arrives (decoded) in any case.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK || status < 200 || status > 299 || sink.tooLarge || (aborted && aborted->load())) {
        data.clear();
        return false;
    }
    return true;
}

bool awCurlWebImpl::readString(awString::CString& text)
{
    text = "";
    std::vector<std::uint8_t> data;
    if (!fetch(m_url, data, &m_aborted) || data.empty())
        return false;
    bool utf8 = false;
    (void)awString::UTF8toWCS(reinterpret_cast<const char*>(data.data()), static_cast<std::uint32_t>(data.size()),
                              nullptr, 0, true, &utf8);  // measures only: the report is the answer
    if (!utf8)
        return false;
    text = awString::CString(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
    return text.length() != 0;
}

bool awCurlWebImpl::openForRead(const awString::IString& url)
{
    // A failed fetch drops the old reply too, so readBytes never serves another URL's data.
    close();
    std::vector<std::uint8_t> data;
    if (!fetch(url, data, &m_aborted))
        return false;
    m_data.swap(data);
    m_hasData = true;
    m_totalBytes = static_cast<std::int32_t>(m_data.size());
    return true;
}

bool awCurlWebImpl::close()
{
    const bool had = m_hasData;
    m_data.clear();
    m_data.shrink_to_fit();
    m_hasData = false;
    m_totalBytes = 0;
    return had;
}

std::int32_t awCurlWebImpl::readBytes(std::int32_t offset, std::uint8_t* buffer, std::int32_t length)
{
    if (!m_hasData || offset < 0 || length <= 0 || !buffer || offset >= m_totalBytes)
        return 0;
    const std::int32_t count = length < m_totalBytes - offset ? length : m_totalBytes - offset;
    std::memcpy(buffer, m_data.data() + offset, static_cast<std::size_t>(count));
    return count;
}
