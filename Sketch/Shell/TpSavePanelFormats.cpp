/*
 * Holds the fixed table of save formats and answers the save panel's questions about it. offered
 * narrows the table to what the registry can write, and indexOfTitle then picks the starting row,
 * for instance from defaultTitle. The options dialogs come in through an installed maker function,
 * so this code needs no link to their library.
 */
#include "TpSavePanelFormats.h"

#include "TpFileMessages.h"
#include "awImageFileManager.h"
#include "awUserPreference.h"

#include <string>

namespace TpSavePanelFormats {

const std::vector<Format>& table()
{
    static const std::vector<Format> formats = {
        {"TIFF", {"tif", "tiff", nullptr}, "TIFF", ""},
        {"JPEG", {"jpg", "jpeg", "jpe"}, "JPEG", "JPEG"},
        {"PNG", {"png", nullptr, nullptr}, "PNG", "PNG"},
        {"BMP", {"bmp", nullptr, nullptr}, "BMP", "BMP"},
        {"Adobe Photoshop PSD", {"psd", nullptr, nullptr}, "PSD", ""},
        {"Tamzo TZD", {"tzd", nullptr, nullptr}, "TZD", ""},
    };
    return formats;
}

std::vector<const Format*> offered(awImageFileManager& registry)
{
    // The pointers lead into the static table, so they stay valid after the list itself is gone.
    std::vector<const Format*> rows;
    for (const Format& format : table())
        if (registry.canWriteImageFileType(awString::CString(format.fileType)))
            rows.push_back(&format);
    return rows;
}

int indexOfTitle(const std::vector<const Format*>& rows, const awString::IString& title)
{
    if (rows.empty())
        return -1;
    // In a list from offered, TIFF comes first when it is there, so an unknown title gives row 0
    // either way: TIFF, or JPEG when TIFF cannot be written.
    int tiff = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const awString::IString plain(rows[i]->title, awString::eUTF8);
        if (title == plain || title == shownTitle(*rows[i]))
            return static_cast<int>(i);
        if (plain == awString::IString(L"TIFF"))
            tiff = static_cast<int>(i);
    }
    return tiff;
}

awString::IString defaultTitle()
{
    const bool* tiff = awUserPreferenceBool::sGet(L"Default save format is Tiff");
    // One title is returned plain and the other localised; indexOfTitle compares with both forms
    // and so finds either.
    return *tiff ? awString::IString(L"TIFF") : TpFileMessages::sLocalized("Adobe Photoshop PSD");
}

bool hasSettings(const Format& format)
{
    // The options type is tested first, so a format without one is answered without asking the
    // registry.
    return format.optionsType[0] != '\0' &&
           awImageFileManager::makeMeTheOne()->abilities(awString::CString(format.fileType)).compression;
}

namespace {
OptionsMaker s_optionsMaker = nullptr;
}

Options::~Options() = default;

void sInstallOptionsMaker(OptionsMaker maker) { s_optionsMaker = maker; }

std::unique_ptr<Options> makeOptions() { return s_optionsMaker ? s_optionsMaker() : nullptr; }

awString::IString shownTitle(const Format& format) { return TpFileMessages::sLocalized(format.title); }

awString::IString filterPatterns(const Format& format)
{
    awString::IString lower;
    awString::IString upper;
    for (const char* suffix : format.suffixes) {
        if (suffix == nullptr)
            break;
        const awString::IString text(suffix, awString::eUTF8);
        // Only the first lower-case pattern goes without a leading space. The upper-case ones each
        // have it, so the two halves join without a separator: JPEG gives "*.jpg *.jpeg *.jpe
        // *.JPG *.JPEG *.JPE".
        lower.append(lower.isEmpty() ? L"*." : L" *.");
        lower.append(text);
        awString::IString big = text;
        upper.append(L" *.");
        upper.append(big.toUpperCase());
    }
    return lower + upper;
}

const std::vector<const char*>& openSuffixes()
{
    static const std::vector<const char*> suffixes = {"tif", "tiff", "jpg", "jpeg", "jpe", "gif", "png",
                                                      "bmp", "psd",  "qvx", "iff",  "wac", "wpi", "tzd"};
    return suffixes;
}

} // namespace TpSavePanelFormats
