// The notification service's reply over any bytes: parsed into the notice (the first one with a
// package), whose times are read, and the package address's page name, which never leaves its
// folder (no "/"). Every line of the input is read as a time text too.

#include "TpNotification.h"
#include "TpNotificationDownload.h"
#include "TpOnline.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void checkTime(const awString::IString& text)
{
    const awTimeOfDay time = TpNotificationInfo::getTimeFromString(text);
    if (time.month() < 1 || time.month() > 12 || time.day() < 1 || time.day() > 31 || time.hour() > 23 ||
        time.minute() > 59 || time.second() > 59)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const awString::CString bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    TpNotificationContentHandler handler;
    TpNotificationCheckNewController query(&handler);
    if (!query.parse(TpOnline::fromUTF8(bytes)))
        return 0;
    checkTime(handler.notice.beginTime);
    checkTime(handler.notice.endTime);
    const awString::IString page = TpNotificationDownloadController::pageName(handler.notice.packageAddress);
    if (page.find(L'/') != awString::IString::npos)
        __builtin_trap();
    (void)TpNotificationPaneController::highResolutionPath(page);
    std::string line;
    for (std::size_t i = 0; i <= size && i < 4096; ++i) {
        if (i == size || data[i] == '\n') {
            checkTime(awString::IString(line.c_str(), awString::eUTF8));
            line.clear();
        } else if (data[i] != 0) {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    return 0;
}
