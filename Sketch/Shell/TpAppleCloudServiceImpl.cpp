/*
 * Turns whole listings of the cloud container into calls for single files, and supplies a
 * signed-out implementation when no maker is installed. enumCloudFiles stores the callback and
 * starts the query; each listing then arrives in onFilesReceived, which compares it with
 * m_previous and replaces it. stopEnumCloudFiles ends this and empties m_previous, so the next run
 * starts with nothing to compare against.
 */
#include "TpAppleCloudServiceImpl.h"

namespace {

TpAppleCloudServiceImpl::Maker s_appleCloudImplMaker = nullptr;

// Where no platform installs one: never signed in, no container, nothing listed or deleted.
class SignedOutAppleCloudServiceImpl final : public TpAppleCloudServiceImpl {
public:
    bool isSignedIn() override { return false; }
    bool deleteCloudFile(const awString::IString&) override { return false; }
    int validateFileName(const awString::IString&) override { return 0; }
    awString::IString getPathToCloud(const awString::IString&) override { return {}; }
    bool queryStandaloneThumbnail(const awString::IString&, awString::IString&) override { return false; }
};

} // namespace

TpAppleCloudServiceImpl* TpAppleCloudServiceImpl::createInstance()
{
    // The caller owns the new object; TpAppleCloudService keeps it in a unique_ptr.
    return s_appleCloudImplMaker ? s_appleCloudImplMaker() : new SignedOutAppleCloudServiceImpl;
}

void TpAppleCloudServiceImpl::sInstallMaker(Maker maker) { s_appleCloudImplMaker = maker; }

void TpAppleCloudServiceImpl::enumCloudFiles(EnumCallback callback, void* data)
{
    // Stored before the query starts, so that a query delivering at once from startQuery already
    // finds them.
    m_callback = callback;
    m_callbackData = data;
    startQuery();
}

void TpAppleCloudServiceImpl::stopEnumCloudFiles()
{
    stopQuery();
    m_callback = nullptr;
    m_callbackData = nullptr;
    // With the old listing forgotten, the first listing of the next run reports its files as
    // added.
    m_previous.clear();
}

void TpAppleCloudServiceImpl::onFilesReceived(const aw::map<awString::IString, FileMetadata>& files)
{
    // Reported only while a listing runs; what the callback does may stop it, so the callback
    // and its data are read once.
    const EnumCallback callback = m_callback;
    void* const data = m_callbackData;
    // The old listing moves into a local and the new one is stored before any callback runs. A
    // callback that stops the listing clears m_previous, while the loops below go on over the
    // local map.
    aw::map<awString::IString, FileMetadata> previous = std::move(m_previous);
    m_previous = files;
    if (callback == nullptr)
        return;
    for (auto it = files.begin(); it != files.end(); ++it) {
        EnumCloudFileFlag flag = eCloudFileAdded;
        auto before = previous.find(it->first);
        if (before != previous.end()) {
            // Compared before the erase, which invalidates the iterator. Erasing each match leaves
            // in previous only the files that are gone. With a and b before, and a changed b and a
            // new c now, the calls are b changed, c added, then a removed.
            const bool same = before->second == it->second;
            previous.erase(before);
            if (same)
                continue;
            flag = eCloudFileChanged;
        }
        callback(it->first, it->second, flag, data);
    }
    for (auto it = previous.begin(); it != previous.end(); ++it)
        callback(it->first, it->second, eCloudFileRemoved, data);
}

void TpAppleCloudServiceImpl::AddSupportFileType(const awString::IString& name, const awString::IString& description,
                                                 const awString::IString& extensions,
                                                 aw::map<awString::IString, SupportedFileType>& types)
{
    // The test keeps an entry the caller put in beforehand, with its own description and
    // extensions.
    if (types.find(name) == types.end())
        types[name] = SupportedFileType{name, description, extensions};
}

aw::vector<awString::IString>
TpAppleCloudServiceImpl::getSupportFileTypes(aw::map<awString::IString, SupportedFileType>& types)
{
    static const wchar_t* const kCloudFileTypes[][3] = {
        {L"TIFF", L"TIFF", L".tif.tiff"},
        {L"JPEG", L"JPEG", L".jpg.jpeg.jpe"},
        {L"PNG", L"PNG", L".png"},
        {L"BMP", L"Bitmap", L".bmp"},
        {L"PSD", L"Adobe Photoshop PSD", L".psd"},
        {L"QVX", L"Velloquine IOS", L".qvx"},
        {L"TZD", L"Tamzo TZD", L".tzd"},
    };
    // The names come back in table order and include those whose map entry already existed; the
    // map has its own key order.
    aw::vector<awString::IString> names;
    for (const auto& type : kCloudFileTypes) {
        AddSupportFileType(type[0], type[1], type[2], types);
        names.push_back(awString::IString(type[0]));
    }
    return names;
}
