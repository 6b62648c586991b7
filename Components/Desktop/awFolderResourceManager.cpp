/*
 * Finds pictures, texts and localized strings in a resource folder. File lookups end in
 * pathForResource, which refuses names leading outside, then tries the top of the folder before
 * the language folders. String lookups end in table(), which merges the .strings files of one
 * table name once and keeps the result in m_tables. Both walk the same language list: m_languages
 * or, when that is empty, the user's environment, with "en" added when absent. Changing the folder
 * or the languages drops the kept tables, since their content depends on both.
 */
#include "awFolderResourceManager.h"

#include "awDesktopFileImpl.h"
#include "awOSFilename.h"
#include "awPictureReader.h"
#include "awStringCString.h"
#include "awStringsFileImpl.h"

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isRegularFile(const awString::IString& path)
{
    struct stat st;
    return ::stat(path.asUTF8(), &st) == 0 && S_ISREG(st.st_mode);
}

// Resource names are the program's own, but a name must still never reach outside the folder.
bool isSafeRelativeName(const awString::IString& name)
{
    return name.length() != 0 && name[0] != L'/' && !awDesktopFileImpl::hasParentStep(name.asUTF8(), "/");
}

// Mac OS Roman maps every byte to a character, so this fails only when the converter is missing.
bool macRomanToWide(const std::vector<unsigned char>& bytes, awString::IString& out)
{
    iconv_t cd = iconv_open("UTF-8", "MACINTOSH");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string utf8(bytes.size() * 3 + 4, '\0');  // at most 3 UTF-8 bytes per Mac OS Roman byte
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    std::size_t inLeft = bytes.size();
    char* outPtr = utf8.data();
    std::size_t outLeft = utf8.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        return false;
    // iconv lowers outLeft by what it writes: 10 ASCII bytes get a 34-byte buffer, leave 24 and so
    // cut the text to 10.
    utf8.resize(utf8.size() - outLeft);
    bool ok = false;
    out.assign(awString::CString(utf8.data(), static_cast<int>(utf8.size())), awString::eUTF8, &ok);
    return ok || utf8.empty();
}

// Keeps the list in order of preference: a language already present stays at its earlier place.
// "C" and "POSIX" name no language folder and are dropped, as are empty parts.
void addLanguage(std::vector<std::string>& list, const std::string& lang)
{
    if (lang.empty() || lang == "C" || lang == "POSIX")
        return;
    for (const auto& l : list)
        if (l == lang)
            return;
    list.push_back(lang);
}

// "de_CH.UTF-8@euro" gives "de_CH" then "de".
void addLocale(std::vector<std::string>& list, std::string value)
{
    const std::size_t cut = value.find_first_of(".@");
    if (cut != std::string::npos)
        value.resize(cut);
    addLanguage(list, value);
    const std::size_t underscore = value.find('_');
    if (underscore != std::string::npos)
        addLanguage(list, value.substr(0, underscore));
}

// LANGUAGE holds a colon-separated list: "de_CH:fr" gives "de_CH", "de", "fr". The language of the
// locale variables comes after those.
std::vector<std::string> userLanguages()
{
    std::vector<std::string> list;
    if (const char* languages = std::getenv("LANGUAGE"); languages && *languages) {
        std::string all(languages);
        std::size_t start = 0;
        for (;;) {
            const std::size_t colon = all.find(':', start);
            addLocale(list, all.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    // The first variable that is set and not empty decides, even when it adds nothing: LC_ALL=C
    // hides LANG=de_DE.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* v = std::getenv(var); v && *v) {
            addLocale(list, v);
            break;
        }
    }
    return list;
}

}  // namespace

awFolderResourceManager::awFolderResourceManager(const awString::IString& folder)
    : m_folder(folder.length() ? folder : defaultFolder())
{
}

awFolderResourceManager::~awFolderResourceManager() = default;

awString::IString awFolderResourceManager::defaultFolder()
{
    char buffer[4096];
    // readlink writes no terminating NUL, so one byte of the buffer is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return awString::IString(L"resources");
    buffer[n] = '\0';
    const awOS::Filename exe(awString::IString(buffer, awString::eUTF8));
    return awOS::Filename::join(exe.dirname(), awString::IString(L"resources"));
}

// Kept tables are keyed by name alone, without the folder, so they must go with it. References
// returned by table() end here.
void awFolderResourceManager::setFolder(const awString::IString& folder)
{
    m_folder = folder;
    m_tables.clear();
}

void awFolderResourceManager::setLanguages(const std::vector<std::string>& languages)
{
    m_languages = languages;
    m_tables.clear();
}

// "pen", "png" and "icons" ask for "icons/pen.png". A missing file and a refused name give the
// same empty answer.
awString::IString awFolderResourceManager::pathForResource(const awString::IString& name, const awString::IString& type,
                                                           const awString::IString& subfolder)
{
    awString::IString leaf = name;
    if (type.length()) {
        leaf.append(L'.');
        leaf.append(type);
    }
    const awString::IString relative = awOS::Filename::join(subfolder, leaf);
    if (!isSafeRelativeName(relative) || (subfolder.length() && !isSafeRelativeName(subfolder)))
        return awString::IString();
    // The top of the folder first, then the language folders, as a bundle looks up resources.
    awString::IString path = awOS::Filename::join(m_folder, relative);
    if (isRegularFile(path))
        return path;
    // A copy, so that adding "en" leaves m_languages as set; an empty m_languages keeps meaning
    // the user's locale.
    std::vector<std::string> languages = m_languages.empty() ? userLanguages() : m_languages;
    addLanguage(languages, "en");
    for (const auto& lang : languages) {
        const awString::IString lproj(std::string(lang + ".lproj").c_str(), awString::eUTF8);
        path = awOS::Filename::join(awOS::Filename::join(m_folder, lproj), relative);
        if (isRegularFile(path))
            return path;
    }
    return awString::IString();
}

void awFolderResourceManager::updateImageName(awString::IString& name) const { ::updateImageName(mode(), name); }

awString::IString awFolderResourceManager::getImageFullPath(const awString::IString& name)
{
    const awOS::Filename file(name);
    if (file.basename().length() == 0)
        return awString::IString();
    // The part before the last "." names the resource, the part after it is its type.
    const std::uint32_t dot = name.rfind(L'.');
    // "icons/pen.png" splits into "icons/pen" and "png". In "icons/v1.2/pen" the dot at 8 lies
    // before the slash at 10, so it belongs to a folder and the whole name is looked up without a
    // type.
    const std::uint32_t slash = name.rfind(L'/');
    if (dot == awString::IString::npos || (slash != awString::IString::npos && dot < slash))
        return pathForResource(name, awString::IString(), awString::IString());
    return pathForResource(name.substr(0, dot), name.substr(dot + 1), awString::IString());
}

awString::IString awFolderResourceManager::resolveImagePath(const awString::IString& name, bool* highResolution)
{
    awString::IString variant = name;
    updateImageName(variant);
    awString::IString path = getImageFullPath(variant);
    // Decided before the fallback: true just when the changed name was found. A normal picture
    // found below leaves it false, and so does a mode that keeps the name unchanged.
    bool high = variant != name && path.length() != 0;
    if (path.length() == 0 && variant != name)
        path = getImageFullPath(name);  // no "@2x" picture: the normal one serves
    if (highResolution)
        *highResolution = high;
    return path;
}

aw::Reference<ilSPMemoryImg> awFolderResourceManager::loadImage(const awString::IString& name)
{
    const awString::IString path = resolveImagePath(name);
    aw::Reference<ilSPMemoryImg> image;
    if (path.length() == 0)
        return image;
    // An unreadable picture is reported as missing; the callers show nothing in its place.
    (void)awPictureReader::read(path, image);
    return image;
}

// Uses the picture lookup, so a text may also lie in a language folder. A missing, unreadable,
// empty or undecodable file gives an empty string.
awString::IString awFolderResourceManager::loadText(const awString::IString& name)
{
    const awString::IString path = getImageFullPath(name);
    std::vector<unsigned char> bytes;
    if (path.length() == 0 || !awDesktopFileImpl::readWholeFile(path.asUTF8(), bytes))
        return awString::IString();
    if (bytes.empty())
        return awString::IString();
    bool ok = false;
    // UTF-8 must be tried first: it can reject bytes, while Mac OS Roman accepts any and would
    // turn an "é" stored as C3 A9 into two characters.
    awString::IString text(awString::CString(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())),
                           awString::eUTF8, &ok);
    if (ok)
        return text;
    if (macRomanToWide(bytes, text))
        return text;
    return awString::IString();
}

// A table is kept even when no file was found, as an empty one, so repeated lookups do not go back
// to the disk. The reference holds until setFolder or setLanguages is called.
const awFolderResourceManager::Table& awFolderResourceManager::table(const awString::IString& name)
{
    const std::wstring key(name.asWChar(), name.length());
    auto found = m_tables.find(key);
    if (found != m_tables.end())
        return *found->second;

    auto merged = std::make_unique<Table>();
    std::vector<std::string> languages = m_languages.empty() ? userLanguages() : m_languages;
    addLanguage(languages, "en");
    std::vector<awString::IString> files;
    for (const auto& lang : languages)
        files.push_back(awOS::Filename::join(awString::IString(std::string(lang + ".lproj").c_str(), awString::eUTF8),
                                             name));
    // The top of the folder comes last here, unlike in pathForResource: the first value for a key
    // is kept, so this file just fills the gaps the language files leave.
    files.push_back(name);
    // Earlier (more wanted) languages win; a key missing from them falls through to later ones.
    for (auto& file : files) {
        file.append(L".strings");
        if (!isSafeRelativeName(file))
            continue;
        std::vector<unsigned char> bytes;
        // Fresh for each file, so entries from a file whose parse fails do not reach the merged
        // table.
        std::map<std::wstring, std::wstring> entries;
        if (!awDesktopFileImpl::readWholeFile(awOS::Filename::join(m_folder, file).asUTF8(), bytes) ||
            !awStringsFileImpl::parse(bytes, entries))
            continue;
        merged->insert(entries.begin(), entries.end());  // keeps entries already present
    }
    return *m_tables.emplace(key, std::move(merged)).first->second;
}

awString::IString awFolderResourceManager::localizedString(const awString::IString& key)
{
    return localizedStringFromTableWithDefaultValue(key, awString::IString(), awString::IString());
}

awString::IString awFolderResourceManager::localizedStringWithDefaultValue(const awString::IString& key,
                                                                           const awString::IString& defaultValue)
{
    return localizedStringFromTableWithDefaultValue(key, awString::IString(), defaultValue);
}

awString::IString awFolderResourceManager::localizedStringFromTable(const awString::IString& key,
                                                                    const awString::IString& table)
{
    return localizedStringFromTableWithDefaultValue(key, table, awString::IString());
}

// The other three string lookups come here with empty arguments for what they lack. An empty table
// name means "Localizable"; a missing key gives the default, or the key itself when the default is
// empty.
awString::IString awFolderResourceManager::localizedStringFromTableWithDefaultValue(const awString::IString& key,
                                                                                    const awString::IString& tableName,
                                                                                    const awString::IString& defaultValue)
{
    const Table& entries = table(tableName.length() ? tableName : awString::IString(L"Localizable"));
    const auto it = entries.find(std::wstring(key.asWChar(), key.length()));
    if (it != entries.end())
        return awString::IString(it->second.c_str());
    return defaultValue.length() ? defaultValue : key;
}
