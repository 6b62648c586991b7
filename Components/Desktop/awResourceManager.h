#pragma once
// The one place through which the system reaches the resources shipped with the application:
// pictures for icons, cursors and panes, text resources and localized strings. It also knows
// whether the screen is a high-resolution one (EHDMode), in which case picture names are
// rewritten to their "@2x" variants before they are looked up (falling back to the normal
// picture when no variant is shipped).
//
// One manager per process, reached through _theOne. A caller that finds _theOne null calls
// makeMeTheOne(). The application installs its platform manager at start-up (see
// awQtResourceManager::makeMeTheOne); without one, makeMeTheOne() makes the portable
// awFolderResourceManager over the resource folder beside the program. Main thread only.

#include "awReference.h"
#include "awStringIString.h"
#include "ilSPMemoryImg.h"

enum EHDMode : int {
    eNormalResolution = 0,
    eHighResolution = 1,
};

// In eHighResolution rewrites name to its "@2x" variant: "icons/pen.png" becomes
// "icons/pen@2x.png", and a name without extension gets "@2x." (an empty extension after the
// dot). Other modes leave the name as it is.
void updateImageName(EHDMode mode, awString::IString& name);

class awResourceManager {
public:
    virtual ~awResourceManager();

    // The picture of that name (its "@2x" variant in high-resolution mode when shipped) as a new
    // in-memory image of the file's pixel size: four unsigned 8-bit channels interleaved,
    // premultiplied RGBA (red in the low byte), row 0 the bottom row. Null when the picture is
    // missing or unreadable.
    virtual aw::Reference<ilSPMemoryImg> loadImage(const awString::IString& name) = 0;
    // The text of a text resource read as UTF-8, or as Mac OS Roman when it is not valid UTF-8;
    // empty when there is no such resource.
    virtual awString::IString loadText(const awString::IString& name) = 0;
    // The localized string for key in the default table ("Localizable") or the given one. A key
    // without a translation answers the default value when that is not empty, else the key.
    virtual awString::IString localizedString(const awString::IString& key) = 0;
    virtual awString::IString localizedStringWithDefaultValue(const awString::IString& key,
                                                              const awString::IString& defaultValue) = 0;
    virtual awString::IString localizedStringFromTable(const awString::IString& key,
                                                       const awString::IString& table) = 0;
    virtual awString::IString localizedStringFromTableWithDefaultValue(const awString::IString& key,
                                                                       const awString::IString& table,
                                                                       const awString::IString& defaultValue) = 0;
    // The full path of the resource "name.type" in the subfolder (empty: the top of the
    // resources), or an empty string when there is no such file.
    virtual awString::IString pathForResource(const awString::IString& name, const awString::IString& type,
                                              const awString::IString& subfolder) = 0;

    void setHDMode(EHDMode mode) { m_mode = mode; }
    EHDMode mode() const { return m_mode; }

    // Sets _theOne: to the platform manager when one was installed, else to a portable
    // awFolderResourceManager made on the first call (a static object, destroyed at exit).
    static void makeMeTheOne();
    // The platform layer's manager (not owned; it must outlive every use). Later calls of
    // makeMeTheOne() answer it. Null uninstalls.
    static void installPlatformManager(awResourceManager* manager);

    static awResourceManager* _theOne;

protected:
    awResourceManager() = default;

private:
    EHDMode m_mode = eNormalResolution;
};
