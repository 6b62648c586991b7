#pragma once
// The icons of brushes: which files show a brush (normal, hovered and pressed images), where
// they are (the application's resources for "palette_" names; else the user's icon folder, the
// generated texture icons, then the stock icon folder), and the images themselves, loaded once and
// kept. The user folders live under the preference folder, which the shell hands over at start-up
// (setPreferenceFolder); until then only the stock icons are found. Main thread only.

#include "awBrushPreset.h"
#include "awOSFilename.h"

#include "awReference.h"
#include "awStringIString.h"

#include <list>
#include <map>

class ilSPMemoryImg;

class TpBrushPresetIconManager {
public:
    TpBrushPresetIconManager();
    virtual ~TpBrushPresetIconManager();
    TpBrushPresetIconManager(const TpBrushPresetIconManager&) = delete;
    TpBrushPresetIconManager& operator=(const TpBrushPresetIconManager&) = delete;

    static TpBrushPresetIconManager* _theOne;
    // Makes the manager once (a portable one unless a platform one was installed first).
    static void makeMeTheOne();
    static TpBrushPresetIconManager& sInstance();

    // --- Names
    // The palette base name of a stock Synthetic Paint or Smudge brush id; name unchanged for others.
    static void getBaseNameForBrushID(int id, awString::IString& name);
    // The media type's palette name; a stock smudge-type brush's own name for types 20 to 22.
    static void getBaseNameForMediaType(const awBrushPreset& preset, awString::IString& name);
    static void getMMNameForMediaType(int mediaType, awString::IString& name);
    static void getIconNameForMediaType(const awBrushPreset& preset, awString::IString& name);
    static void getIconNamesForMediaType(const awBrushPreset& preset, awString::IString& normal, awString::IString& over,
                                         awString::IString& press);
    // base + ".png", "_over.png", "_press.png"; all empty for an empty base.
    static void getIconNames(const awString::IString& base, awString::IString& normal, awString::IString& over,
                             awString::IString& press);
    static void getMMIconNamesForMediaType(int mediaType, awString::IString& normal, awString::IString& over,
                                           awString::IString& press);
    // A texture file's name without folder and suffix.
    static void getBaseNameForTextureBrush(const awString::IString& texture, awString::IString& base);
    static void getIconNameForTextureBrush(const awString::IString& texture, awString::IString& normal,
                                           awString::IString& over, awString::IString& press);
    static void getMMIconNameForTextureBrush(const awString::IString& texture, awString::IString& normal,
                                             awString::IString& over, awString::IString& press);
    // Names beginning with "palette_" (any case) are the application's own resources.
    static bool isResourceIconName(const awString::IString& name);
    // 40, 36, 80 or 72 pixels square.
    static bool isValidIconSize(int width, int height);

    // --- Folders: empty when unknown.
    virtual awString::IString commonIconsDirectory();
    virtual awString::IString userIconsDirectory();
    virtual awString::IString textureIconsDirectory();
    // The stock icon folder (default: "BrushPresetIcons" in the application's resources).
    void setCommonIconsDirectory(const awString::IString& folder)
    {
        m_commonFolder = folder;
        m_commonFolderSet = true;
    }
    // The user's preference folder; the two user icon folders below it are made when missing.
    void setPreferenceFolder(const awString::IString& folder);

    // --- Files
    // The stock (user) icons, one entry per icon (its normal image), in name order; false when the
    // folder is unknown or cannot be listed. An empty user folder is seeded with the sample icon
    // when seedIfEmpty.
    bool getCommonIconFiles(std::list<awOS::Filename>& files);
    bool getUserIconFiles(std::list<awOS::Filename>& files, bool seedIfEmpty);
    // Keeps the PNG files that are an icon's normal image.
    static void filterIconFiles(std::list<awOS::Filename>& files);
    // Copies the three images of base from the stock folder to the user's, keeping files there.
    bool copyToUserIconFiles(const awString::IString& base);
    // The file of name in the user, texture and stock folders, in that order.
    bool findIconFile(const awString::IString& name, awOS::Filename& file);
    // The normal name of base, and whether all three images load.
    bool getIconNameWithTests(const awString::IString& base, awString::IString& normalName);

    // --- Images
    // The image of an icon file name, or null (missing, unreadable or not an icon's size). In
    // high-resolution mode the "@2x" image is preferred and a plain one is doubled.
    virtual aw::Reference<ilSPMemoryImg> loadImage(const awString::IString& name);
    ilSPMemoryImg* imageExists(const awString::IString& name) const;
    void addToCache(const awString::IString& name, ilSPMemoryImg* image);
    // Writes image as PNG into the texture icon folder; the writer's answer.
    bool saveTextureIcon(ilSPMemoryImg* image, const awString::IString& name);
    // A new image of the source scaled by factor (mode: the resampling filter).
    static aw::Reference<ilSPMemoryImg> scaleImage(ilSPMemoryImg* source, float factor, int mode);

private:
    aw::Reference<ilSPMemoryImg> loadOneResolution(const awString::IString& name);
    bool listIconFiles(const awString::IString& folder, std::list<awOS::Filename>& files);

    awString::IString m_commonFolder;
    bool m_commonFolderSet = false;
    awString::IString m_userFolder;
    awString::IString m_textureFolder;
    std::map<awString::IString, aw::Reference<ilSPMemoryImg>> m_cache;
};
