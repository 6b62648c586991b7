#include "TpOnlineTestFixture.h"

#include "TpAutoUpdate.h"
#include "TpAutoUpdateDialogs.h"
#include "TpNotification.h"
#include "TpNotificationDownload.h"
#include "TpUpdateMonitor.h"
#include "awPersistentDataMap.h"
#include "awResourceManager.h"
#include "awUserPreference.h"
#include "awUserPreferenceIO.h"
#include "awUtilIdleTasks.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace TpOnlineTest {

awString::IString wide(const std::string& utf8) { return awString::IString(utf8.c_str(), awString::eUTF8); }
std::string narrow(const awString::IString& text) { return text.asUTF8(); }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Takes one answer from the front of the list per alert, so {0, 1} answers the first alert with 0
// and the second with 1. An empty list answers 0, the first button.
int RecordingAlerts::run(const Request& request)
{
    titles.push_back(narrow(request.title));
    std::vector<std::string> names;
    for (int i = 0; i < request.count; ++i)
        names.push_back(narrow(request.titles[i]));
    buttons.push_back(names);
    if (answers.empty())
        return 0;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

bool RecordingBrowser::openURL(const awString::CString& url)
{
    opened.push_back(url.asChar());
    return true;
}

void Fixture::SetUp()
{
    awResourceManager::makeMeTheOne();
    awAlertMessage::setBackend(&m_alerts);
    awWeb::setBrowser(&m_browser);
    setLinks({});
    // The services' preferences start from their defaults.
    TpAutoUpdate* update = TpAutoUpdate::theOne();
    update->notified() = false;
    update->lastCheckDay() = awTimeOfDay(2012, 1, 1);
    update->newerVersion() = awString::IString();
    update->newerVersionDisplay() = awString::IString();
    update->downloadPage() = awString::IString();
    TpNotificationInfo& info = TpNotificationInfo::instance();
    info.id() = -1;
    info.lastId() = -1;
    info.type() = info.beginTime() = info.endTime() = info.link() = awString::IString();
    TpNotificationDownloadController::instance().reset();
    TpNotificationDownloadController::instance().setNotificationPath(wide(m_folder / "Notification"));
}

void Fixture::TearDown()
{
    // Joins a check thread that still runs and clears its pending flag, so the idle turns below
    // drop the completion without touching the destroyed owner.
    TpAutoUpdate::destroy();
    TpNotificationInfo::destroy();
    TpNotificationDownloadController::instance().reset();
    TpNotificationDownloadController::instance().setNotificationPath(awString::IString());
    TpNotificationPaneController::instance().setPane(nullptr);
    TpAutoUpdateProgressController::sSetFactory(nullptr);
    TpAutoUpdateProgressController::sSetClock(nullptr);
    TpAutoUpdateNotifyController::sSetFactory(nullptr);
    TpUpdateMonitor::install(nullptr);
    // Whatever a test left for the idle turns ends here.
    for (int i = 0; i < 100 && awUtil::getIdleTasks().hasTasks(); ++i)
        pumpOnce();
    awWeb::setBrowser(nullptr);
    awAlertMessage::setBackend(nullptr);
    // The installed pointer is the one m_web owns, so it is taken out before the object goes.
    TpWeb::install(nullptr);
    m_web.reset();
}

void Fixture::setLinks(const std::map<std::string, std::string>& links)
{
    awPersistentDataMap map;
    for (const auto& [key, url] : links)
        *awUserPreferenceString::sCreateWithMap(wide(key), awString::IString(), map) = wide(url);
    awUserPreferenceIO file;
    file.ourSetLocation(awOS::Filename(wide(m_folder.path())));
    file.testSetFilename(awOS::Filename(awString::IString(L"webLinks.xml")));
    // A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_TRUE(file.write(map));
    // Uninstalled first, because the assignment below destroys the previous TpWeb.
    TpWeb::install(nullptr);
    m_web = std::make_unique<TpWeb>(wide(m_folder.path()));
    TpWeb::install(m_web.get());
}

void Fixture::pumpOnce()
{
    awUtil::getIdleTasks().runOne();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace TpOnlineTest
