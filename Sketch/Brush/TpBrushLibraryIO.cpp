#include "TpBrushLibraryIO.h"

#include "TpBrushPresetIconManager.h"
#include "TpBrushPresets.h"
#include "TpCustomBrushManager.h"

TpBrushLibraryIO::TpBrushLibraryIO() { fileName = awOS::Filename(awString::IString(L"brushPresets.xml")); }

bool TpBrushLibraryIO::write(const awPersistentDataMap&) const { return false; }

bool TpBrushLibraryIO::read(awPersistentDataMap&) const
{
    const awString::IString& folder = fileName.dirname();
    if (folder.length() != 0) {
        TpBrushPresetIconManager::sInstance().setPreferenceFolder(folder);
        TpCustomBrushManager::sInstance().setPreferenceFolder(folder);
    }
    TpBrushPresets* library = TpBrushPresets::theOne();
    if (library->getQuickBrushCount() > 0) {
        library->mergePresetsWithUserSetting();
    } else {
        library->initStockBrushes();
        library->initQuickBrushes();
    }
    library->addCustomBrushesToMM();
    return true;
}
