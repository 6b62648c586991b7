/*
 * Loads the brush registry from its XML file at start-up and writes the whole registry back to it.
 * A read first points the icon and texture managers at the file's folder, then parses, and then
 * completes the library with stock or merged brushes, whether or not the parse worked.
 */
#include "TpBrushLibraryIO.h"

#include "TpBrushPresetIO.h"
#include "TpBrushPresetIconManager.h"
#include "TpBrushPresets.h"
#include "TpCustomBrushManager.h"

#include "awOSFileUtils.h"

#include <cstdio>

TpBrushLibraryIO::TpBrushLibraryIO() { fileName = awOS::Filename(awString::IString(L"brushPresets.xml")); }

bool TpBrushLibraryIO::write(const awPersistentDataMap&) const
{
    return TpBrushPresetIO(false).write(*TpBrushPresets::theOne(), fileName.path());
}

bool TpBrushLibraryIO::read(awPersistentDataMap&) const
{
    const awString::IString& folder = fileName.dirname();
    if (folder.length() != 0) {
        TpBrushPresetIconManager::sInstance().setPreferenceFolder(folder);
        TpCustomBrushManager::sInstance().setPreferenceFolder(folder);
    }
    TpBrushPresets* library = TpBrushPresets::theOne();
    bool readWhole = true;
    bool keptBad = false;
    if (awOS::doesFileExist(fileName)) {
        // Parsing goes into a scratch registry, so a file that breaks off halfway leaves the real
        // library untouched. A missing file skips all this and still counts as read whole.
        TpBrushPresets scratch;
        if (TpBrushPresetIO(false).read(scratch, fileName.path())) {
            library->takeLibrary(scratch);
        } else {
            readWhole = false;
            awString::IString bad = fileName.path();
            bad.append(L".bad");
            keptBad = std::rename(fileName.path().asUTF8(), bad.asUTF8()) == 0;
        }
    }
    if (library->getQuickBrushCount() > 0) {
        library->mergePresetsWithUserSetting();
    } else {
        library->initStockBrushes();
        library->initQuickBrushes();
    }
    // Runs last, once either branch above has put the brushes in place.
    library->addCustomBrushesToMM();
    // The damaged file is kept aside; a valid one takes its place now, not only at quit.
    if (keptBad)
        TpBrushPresetIO(false).write(*library, fileName.path());
    return readWhole;
}
