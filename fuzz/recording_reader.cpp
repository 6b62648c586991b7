// The recording reader over any bytes, as Load Recording and the start-up test read a file: the
// recording's own elements, the property values inside them (with an image attachment that
// exists beside the file, 00000001.tif, and names that try to leave the folder), and the
// factories that rebuild actions and events. Each input is written to recording.xml in a
// private temporary folder made once.

#include "awAction.h"
#include "awActionEvent.h"
#include "awActionFactory.h"
#include "awActionXMLDataFile.h"
#include "awDictionary.h"
#include "awEventFactory.h"
#include "awImageFileManager.h"
#include "awNumberValue.h"
#include "awOSFilename.h"

#include "ilSPMemoryImg.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Reads every kind of key an application action reads.
void readKeys(awDictionary* properties)
{
    if (!properties)
        return;
    if (awNumberValue* n = properties->numberValueForKey(L"x"))
        (void)n->floatValue();
    if (awNumberValue* n = properties->numberValueForKey(L"type"))
        (void)n->charValue();
    (void)properties->stringValueForKey(L"name");
    (void)properties->arrayForKey(L"color");
    (void)properties->dictionaryForKey(L"inner");
}

class FuzzAction final : public awAction {
public:
    void setProperties(awDictionary* properties) override { readKeys(properties); }
    bool performAction() override { return true; }
    awString::CString stringName() const override { return "Fuzz"; }
};

class FuzzEvent final : public awActionEvent {
public:
    void describe(awDebugTools::awDebugOutput&) override {}
    std::uint16_t name() override { return 22; }
    awString::CString stringName() const override { return "Fuzz"; }
    awDictionary* properties() override { return nullptr; }
    void setProperties(awDictionary* properties) override { readKeys(properties); }
    void setTimeStamp(double) override {}
    double timeStamp() override { return 0.0; }
    bool isSkaterEvent() override { return false; }
};

class FuzzEvents final : public awEventFactory {
public:
    awActionEvent* createEvent(std::uint16_t code) override { return code == 22 || code == 29 ? new FuzzEvent : nullptr; }
};

awAction* createFuzzAction(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    auto* action = new FuzzAction;
    if (properties)
        action->setProperties(properties);
    if (!events.empty())
        action->setEvents(events);
    return action;
}

std::string setUp()
{
    static FuzzEvents events;
    awEventFactory::sInstall(&events);
    awActionFactory::instance()->registerAction("Fuzz", &createFuzzAction);
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/recording_reader.XXXXXX";
    if (!::mkdtemp(folder.data()))
        __builtin_trap();
    ilSPMemoryImg* picture = new ilSPMemoryImg(ilSize(2, 2, 1, 4), ilUChar, ilInterleaved);
    picture->ref();
    auto* p = static_cast<std::uint8_t*>(picture->getDataPtr());
    for (int i = 0; i < 16; ++i)
        p[i] = static_cast<std::uint8_t>(i * 16);
    (void)awImageFileManager::makeMeTheOne()->saveFlattenedImageToFile(
        *picture, awOS::Filename(awString::IString((folder + "/00000001.tif").c_str(), awString::eUTF8)), "TIFF",
        nullptr);
    if (picture->unref())
        delete picture;
    // The folder goes at exit.
    static const struct Remover {
        std::string folder;
        ~Remover()
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } remover{folder};
    return folder + "/recording.xml";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = setUp();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        __builtin_trap();
    // The reader's diagnostics go to standard output; a million of them are of no use.
    static std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;

    awActionXMLDataFile recording(awString::IString(path.c_str(), awString::eUTF8));
    if (recording.read())
        (void)recording.actions().numItems(); // the actions go with the object
    return 0;
}
