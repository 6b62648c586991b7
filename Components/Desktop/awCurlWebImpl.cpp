#include "awCurlWebImpl.h"

#include "awStringEncoding.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <type_traits>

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

// libcurl's entry points, the library loaded the first time a fetch needs it. Linked with the
// program, libcurl and the TLS, Kerberos, LDAP and SSH libraries it brings were loaded and
// relocated at every start, before the first window, for the few fetches the online checks make
// later if at all. The library is never unloaded.
struct CurlLibrary {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*easyInit)() = nullptr;
    curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*slistFreeAll)(curl_slist*) = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
};

// The versioned name: the ABI the headers describe.
constexpr const char* kCurlLibraryFile = "libcurl.so.4";

// file loaded and every entry point found in it; false with why (the file and dlerror's reason,
// or the entry point missing) otherwise.
bool loadCurl(const char* file, CurlLibrary& lib, std::string& why)
{
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        why = std::string(file) + ": " + (reason ? reason : "cannot be loaded");
        return false;
    }
    bool found = true;
    auto find = [&](auto& entry, const char* name) {
        void* symbol = ::dlsym(handle, name);
        if (!symbol && found) {
            why = std::string(file) + ": no " + name;
            found = false;
        }
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(symbol);
    };
    find(lib.globalInit, "curl_global_init");
    find(lib.easyInit, "curl_easy_init");
    find(lib.slistAppend, "curl_slist_append");
    find(lib.easySetopt, "curl_easy_setopt");
    find(lib.easyPerform, "curl_easy_perform");
    find(lib.easyGetinfo, "curl_easy_getinfo");
    find(lib.slistFreeAll, "curl_slist_free_all");
    find(lib.easyCleanup, "curl_easy_cleanup");
    if (!found) {
        ::dlclose(handle);
        lib = CurlLibrary();
    }
    return found;
}

// The process's libcurl, loaded and initialised once; null when it cannot be loaded (every fetch
// then fails).
const CurlLibrary* curlLibrary()
{
    static const CurlLibrary* s_library = [] {
        static CurlLibrary lib;
        std::string why;
        if (!loadCurl(kCurlLibraryFile, lib, why))
            return static_cast<const CurlLibrary*>(nullptr);
        lib.globalInit(CURL_GLOBAL_DEFAULT);
        return static_cast<const CurlLibrary*>(&lib);
    }();
    return s_library;
}

}  // namespace

awWeb* awWeb::sCreate(const awString::IString& url) { return new awCurlWebImpl(url); }

bool awCurlWebImpl::sLibraryLoads(const char* file, std::string& why)
{
    CurlLibrary lib;
    return loadCurl(file ? file : kCurlLibraryFile, lib, why);
}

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
    const CurlLibrary* lib = curlLibrary();
    if (!lib)
        return false;
    CURL* curl = lib->easyInit();
    if (!curl)
        return false;
    const std::size_t limit = std::min(replyLimit(), kMaxReply);
    ReplySink sink{&data, limit};
    curl_slist* headers = nullptr;
    headers = lib->slistAppend(headers, "Cache-Control: no-cache");
    headers = lib->slistAppend(headers, "Pragma: no-cache");
    lib->easySetopt(curl, CURLOPT_URL, escaped.asChar());
    lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easySetopt(curl, CURLOPT_MAXREDIRS, 16L);
    lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connect);
    lib->easySetopt(curl, CURLOPT_TIMEOUT, limits.total);
    // Less than a byte a second for the stall time ends the transfer.
    lib->easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib->easySetopt(curl, CURLOPT_LOW_SPEED_TIME, limits.stall);
    lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, curlWebProgress);
    lib->easySetopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(aborted));
    lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);  // threads: no SIGALRM for name look-ups
    lib->easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    lib->easySetopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // whatever libcurl can decode
    lib->easySetopt(curl, CURLOPT_USERAGENT, "VelloquinePro");
    // A length announced beyond the limit ends the transfer before the body; the sink bounds
    // what arrives (decoded) in any case.
    lib->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
    lib->easySetopt(curl, CURLOPT_WRITEFUNCTION, appendReply);
    lib->easySetopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = lib->easyPerform(curl);
    long status = 0;
    lib->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    lib->slistFreeAll(headers);
    lib->easyCleanup(curl);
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
