#pragma once
// Fetches the resource of a URL synchronously, as text or as bytes, or opens the URL in the
// user's web browser. The update check, the online notifications and the web links use it.
//
// readString and openForRead block for the whole transfer and are made from worker threads only,
// never from the main thread; open() is made from the main thread. A transfer ends as failed when
// the connection takes more than 10 seconds, when 30 seconds pass without a byte, after 1000
// seconds in all, or soon after abort() (from any thread; the flag is polled while the transfer
// runs, and a fetcher once aborted fails every later fetch at once), and as soon as its reply
// passes replyLimit() bytes, counted after any content coding is undone (a 2 MB gzip reply may
// inflate to gigabytes), or before a byte arrives when the server announces a longer one.
// Only a reply with an HTTP status of 200 to 299 counts: a server's error page is a failure.
// An object is used by one thread at a time, except abort() and isAborted().

#include "awStringCString.h"
#include "awStringIString.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class awWebBrowser;

class awWeb {
public:
    explicit awWeb(const awString::IString& url) : m_url(url) {}
    virtual ~awWeb();

    // Opens the stored URL (escaped) in the default browser through the installed awWebBrowser;
    // false when no browser is installed, the URL is not valid or opening failed.
    virtual bool open() const = 0;
    // Empties text, fetches the stored URL and puts the reply into text when it is valid UTF-8.
    // Answers whether the text is not empty.
    virtual bool readString(awString::CString& text) = 0;
    // Fetches url (not the stored one) and keeps the reply for readBytes, releasing any reply
    // kept before. Answers whether data came back.
    virtual bool openForRead(const awString::IString& url) = 0;
    // Releases the kept reply; false when there was none.
    virtual bool close() = 0;
    // Copies at most length bytes of the kept reply from offset into buffer; answers the count
    // copied, 0 when nothing is kept or offset is not inside the reply.
    virtual std::int32_t readBytes(std::int32_t offset, std::uint8_t* buffer, std::int32_t length) = 0;
    // The size of the kept reply in bytes.
    virtual std::int32_t totalBytes() const { return m_totalBytes; }

    const awString::IString& url() const { return m_url; }

    // Ends the transfer in progress (and every later one) as failed. Any thread.
    void abort() { m_aborted.store(true); }
    bool isAborted() const { return m_aborted.load(); }

    // The limits of every transfer, in seconds: to connect, without a byte, in all.
    struct Timeouts {
        long connect = 10;
        long stall = 30;
        long total = 1000;
    };
    // Replaces the limits of transfers started from now on (tests shorten them).
    static void setTimeouts(const Timeouts& timeouts);
    static Timeouts timeouts();
    // The most bytes a reply may bring: 64 MiB, far beyond any update feed, notice reply or
    // notice package, and far below what would strain memory at start-up.
    static constexpr std::size_t kShippedReplyLimit = std::size_t(64) << 20;
    // Replaces the limit of transfers started from now on (tests lower it).
    static void setReplyLimit(std::size_t bytes);
    static std::size_t replyLimit();

    // A new fetcher for url; the caller deletes it.
    static awWeb* sCreate(const awString::IString& url);

    // The text as a URL: its UTF-8 bytes with every byte that may not stand in a URL written as
    // a percent escape (a blank becomes "%20"). Reserved characters and existing escapes stay.
    // Empty when the text is empty or has no scheme ("http:", "https:", ...).
    static awString::CString escapeURL(const awString::IString& text);

    // The platform's browser (not owned). Null removes it.
    static void setBrowser(awWebBrowser* browser);
    static awWebBrowser* browser();

protected:
    awString::IString m_url;
    std::int32_t m_totalBytes = 0;
    std::atomic<bool> m_aborted{false};
};

// What awWeb::open needs from the desktop: the default browser.
class awWebBrowser {
public:
    virtual ~awWebBrowser() = default;
    // url is escaped ASCII; answers whether the browser took it.
    virtual bool openURL(const awString::CString& url) = 0;
};
