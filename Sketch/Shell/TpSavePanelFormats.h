#pragma once
// The formats the save panel offers in its format pop-up, in the order shown: for each the
// pop-up title, the suffixes the panel is limited to (the first is the one a bare name gets),
// the registry's type name, and the options type name (empty for formats without options).
// Only formats the registry can write are offered; the platform panels build on this. Main
// thread only.

#include "awStringCString.h"
#include "awStringIString.h"

#include <memory>
#include <vector>

class awImageFileManager;

namespace TpSavePanelFormats {

struct Format {
    const char* title;       // localised when shown
    const char* suffixes[3]; // lower case; null past the last
    const char* fileType;    // the registry's type name
    const char* optionsType; // the options dialog's type name; empty: no options
};

// The whole table: TIFF, JPEG, PNG, BMP, PSD, TZD.
const std::vector<Format>& table();
// The rows whose type the registry can write, in the table's order.
std::vector<const Format*> offered(awImageFileManager& registry);
// The row of offered whose title (localised or not) is title; else TIFF's; else 0 (-1 when
// nothing is offered).
int indexOfTitle(const std::vector<const Format*>& offered, const awString::IString& title);
// The title the panel starts with: "TIFF" when the document preference "Default save format is
// Tiff" is on, else the localised "Adobe Photoshop PSD".
awString::IString defaultTitle();
// The Settings button is enabled: the format has an options type with options to edit.
bool hasSettings(const Format& format);
// The options behind the Settings button, made by the dialogs' library (which the shell cannot
// link): whether a format (an options type, "QVX" or a format name) has options, and running
// them. One object serves one run of the save panel and keeps the last format's settings.
class Options {
public:
    virtual ~Options();
    virtual bool hasSaveOption(const awString::IString& format) = 0;
    // True when the user confirmed.
    virtual bool showDialog(const awString::IString& format) = 0;
};
using OptionsMaker = std::unique_ptr<Options> (*)();
// Installs the maker; null removes it (the panel then edits the settings itself).
void sInstallOptionsMaker(OptionsMaker maker);
// The installed maker's options, or null.
std::unique_ptr<Options> makeOptions();
// The title as shown (localised).
awString::IString shownTitle(const Format& format);
// The suffixes, lower case then upper case, for a file-name filter: "*.tif *.tiff *.TIF *.TIFF".
awString::IString filterPatterns(const Format& format);
// Every type the open panel lists, lower-case suffixes: tif, tiff, jpg, jpeg, jpe, gif, png, bmp,
// psd, qvx, iff, wac, wpi, tzd.
const std::vector<const char*>& openSuffixes();

} // namespace TpSavePanelFormats
