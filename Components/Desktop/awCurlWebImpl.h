#pragma once
// awWeb over libcurl: HTTP and HTTPS only, redirects followed, no cached data (the request asks
// every cache on the way to reload), the time-outs of awWeb::timeouts(), the abort flag polled by
// the transfer's progress callback, and only replies with a status of 200 to 299 accepted.
// Replies are limited to awWeb::replyLimit() decoded bytes (and never past 2^31 - 1, the reach of
// readBytes). libcurl is loaded the first time a fetch needs it; without it every fetch fails.

#include "awWeb.h"

#include <cstdint>
#include <string>
#include <vector>

class awCurlWebImpl final : public awWeb {
public:
    explicit awCurlWebImpl(const awString::IString& url);
    ~awCurlWebImpl() override;

    bool open() const override;
    bool readString(awString::CString& text) override;
    bool openForRead(const awString::IString& url) override;
    bool close() override;
    std::int32_t readBytes(std::int32_t offset, std::uint8_t* buffer, std::int32_t length) override;

    // Fetches url into data; true only for a completed transfer with a 2xx status. A set abort
    // flag (may be null) ends it as failed.
    static bool fetch(const awString::IString& url, std::vector<std::uint8_t>& data,
                      const std::atomic<bool>* aborted = nullptr);

    // Whether file (null: the libcurl fetches load) loads with every entry point a fetch uses;
    // false with why naming the file and the reason. Loads the file but never uses it.
    static bool sLibraryLoads(const char* file, std::string& why);

private:
    std::vector<std::uint8_t> m_data;
    bool m_hasData = false;
};
