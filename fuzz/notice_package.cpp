// The notification service's downloaded package over any bytes, unpacked and stored as the
// finished download does: a package is either refused (the stored notice stays as it was) or
// unpacked into the notice's own folder, its local page inside that folder; nothing is ever
// written beside it, and no link is unpacked.

#include "FuzzInputFile.h"

#include "TpNotification.h"
#include "TpNotificationDownload.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kId = 7;

const std::string& folder()
{
    static const std::string& path = *new std::string([] {
        const std::string base = fuzzScratchFolder("vqNoticePackageFuzz");
        if (base.empty())
            return std::string();
        const std::string notices = base + "/Notification";
        fs::create_directories(notices);
        TpNotificationDownloadController::instance().setNotificationPath(
            awString::IString(notices.c_str(), awString::eUTF8));
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(fuzzScratchFolder("vqNoticePackageFuzz") + "/Notification", ignored);
        });
        return notices;
    }());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& notices = folder();
    if (notices.empty())
        return 0;
    TpNotificationDownloadController& paths = TpNotificationDownloadController::instance();
    const std::string package = paths.downloadedFilename(kId).asUTF8();
    const std::string unpacked = paths.extractedPath(kId).asUTF8();
    if (!writeFuzzInput(package, data, size))
        return 0;
    TpNotificationInfo& info = TpNotificationInfo::instance();
    info.id() = -1;
    TpNotificationReply notice;
    notice.id = kId;
    notice.type = L"promo";
    notice.beginTime = L"2000-01-01 00:00:00";
    notice.endTime = L"2099-12-31 23:59:59";
    notice.packageAddress = L"http://example.invalid/files/welcome.zip";
    info.updateInfo(notice);
    if (info.id() == kId && std::string(info.getLink().asUTF8()).rfind(unpacked + "/", 0) != 0)
        __builtin_trap();
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(notices, error)) {
        const std::string path = entry.path().string();
        if ((path != package && path != unpacked && path.rfind(unpacked + "/", 0) != 0) || entry.is_symlink())
            __builtin_trap();
    }
    fs::remove_all(unpacked, error);
    return 0;
}
