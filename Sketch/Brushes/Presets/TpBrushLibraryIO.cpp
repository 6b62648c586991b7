/*
 * Moves the brush library between its singleton and the XML file. Reading places the icon and
 * texture folders, takes the file's content through a scratch registry, completes the library with
 * user settings or stock brushes, and then adds the menu commands.
 */
#include "TpBrushLibraryIO.h"

#include "TpBrushPresetIO.h"
#include "TpBrushPresetIconManager.h"
#include "TpBrushPresets.h"
#include "TpCustomBrushManager.h"

#include "awOSFileUtils.h"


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
    // Stays true when there is no file at all, so a first start does not count as a failed read.
    bool readWhole = true;
    bool keptBad = false;
    // Checked before the file is opened, because opening a FIFO can block.
    const awString::IString nonRegular = nonRegularCause();
    if (nonRegular.length() != 0) {
        readWhole = false;
        keptBad = keepDamagedAside(nonRegular);
    } else if (awOS::doesFileExist(fileName)) {
        TpBrushPresets scratch;
        if (TpBrushPresetIO(false).read(scratch, fileName.path())) {
            // Reached only after the whole file was read, so a failure halfway leaves the library
            // untouched.
            library->takeLibrary(scratch);
        } else {
            readWhole = false;
            keptBad = keepDamagedAside(awString::IString(L"the brush library is damaged or of a newer version"));
        }
    }
    if (library->getQuickBrushCount() > 0) {
        library->mergePresetsWithUserSetting();
    } else {
        library->initStockBrushes();
        library->initQuickBrushes();
    }
    library->addCustomBrushesToMM();
    // The damaged file is kept aside; a valid one takes its place now, not only at quit.
    if (keptBad)
        TpBrushPresetIO(false).write(*library, fileName.path());
    return readWhole;
}
