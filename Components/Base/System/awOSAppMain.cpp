#include "awOSAppMain.h"

#include <climits>
#include <string>
#include <unistd.h>

namespace awOS {

namespace {

// The folder part of an absolute path: "/" for "/name", the text before the last separator
// otherwise.
std::string folderOfPath(std::string const& path)
{
    std::size_t const slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

}  // namespace

AppMain::AppMain()
{
    m_stopWatch.start();
}

AppMain& AppMain::getInstance()
{
    static AppMain instance;
    return instance;
}

awString::IString AppMain::getBaseLocation()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_baseLocation.isEmpty())
        return m_baseLocation;
    char path[PATH_MAX + 1];
    ssize_t const length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0)
        return awString::IString();
    std::string const folder = folderOfPath(std::string(path, static_cast<std::size_t>(length)));
    // Paths reach and leave the system as UTF-8.
    m_baseLocation = awString::IString(folder.c_str(), awString::eUTF8, nullptr);
    return m_baseLocation;
}

}  // namespace awOS
