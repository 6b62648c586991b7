#pragma once
// The resource manager over a plain folder, the Linux counterpart of an application bundle:
// the program's "resources" folder, installed beside the executable. Pictures and texts are
// files named as asked ("icons/pen.png"). Localized strings come from "<table>.strings" files
// ("key" = "value"; lines, UTF-8 or UTF-16 with a byte-order mark) in "<language>.lproj"
// subfolders, tried for the user's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), then "en",
// then the top of the folder. Tables are read once and kept. Main thread only.

#include "awResourceManager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class awFolderResourceManager : public awResourceManager {
public:
    // folder: the resource folder; empty means defaultFolder().
    explicit awFolderResourceManager(const awString::IString& folder = awString::IString());
    ~awFolderResourceManager() override;

    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString& name) override;
    awString::IString loadText(const awString::IString& name) override;
    awString::IString localizedString(const awString::IString& key) override;
    awString::IString localizedStringWithDefaultValue(const awString::IString& key,
                                                      const awString::IString& defaultValue) override;
    awString::IString localizedStringFromTable(const awString::IString& key, const awString::IString& table) override;
    awString::IString localizedStringFromTableWithDefaultValue(const awString::IString& key,
                                                               const awString::IString& table,
                                                               const awString::IString& defaultValue) override;
    awString::IString pathForResource(const awString::IString& name, const awString::IString& type,
                                      const awString::IString& subfolder) override;

    // updateImageName with this manager's mode.
    void updateImageName(awString::IString& name) const;
    // The full path of the picture file called name (the part before the last "." is the
    // resource name, the part after it the type), or empty when there is none.
    awString::IString getImageFullPath(const awString::IString& name);
    // The path of the picture loadImage(name) reads: the "@2x" variant in high-resolution mode
    // when shipped, else the normal one; empty when neither exists. highResolution tells which.
    awString::IString resolveImagePath(const awString::IString& name, bool* highResolution = nullptr);

    // Switches to another folder and forgets the tables read so far. For tests and tools.
    void setFolder(const awString::IString& folder);
    const awString::IString& folder() const { return m_folder; }
    // The language folders tried before "en", most wanted first ("de_CH", "de"). Empty means
    // the user's locale.
    void setLanguages(const std::vector<std::string>& languages);

    // The folder "resources" beside the running program (/proc/self/exe).
    static awString::IString defaultFolder();

private:
    using Table = std::map<std::wstring, std::wstring>;
    const Table& table(const awString::IString& name);

    awString::IString m_folder;
    std::vector<std::string> m_languages;
    std::map<std::wstring, std::unique_ptr<Table>> m_tables;
};
