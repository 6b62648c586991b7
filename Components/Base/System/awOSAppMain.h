#pragma once

#include "awOSStopWatch.h"
#include "awStringIString.h"
#include "awVector.h"

#include <mutex>

namespace awOS {

// A list of folders to search, with its text; nothing in the system fills or reads it yet, it
// only travels with AppMain.
class SearchPath {
public:
    SearchPath() = default;

private:
    aw::vector<awString::IString> m_folders;
    awString::IString m_text;
    wchar_t m_unknown = L'?';
    int m_count = 1;
};

// Facts about the running program. One instance from getInstance(), made on first use
// (thread-safe); any thread may ask.
class AppMain {
public:
    static AppMain& getInstance();

    // The folder that holds the running executable (no trailing '/'), found once and then
    // remembered; empty when the system cannot tell, in which case the next call asks again.
    awString::IString getBaseLocation();

    // Started when the instance was made: seconds since the program began to use it.
    StopWatch const& getStopWatch() const { return m_stopWatch; }

private:
    AppMain();

    std::mutex m_lock;  // guards m_baseLocation
    awString::IString m_baseLocation;
    SearchPath m_searchPath;
    StopWatch m_stopWatch;
};

}  // namespace awOS
