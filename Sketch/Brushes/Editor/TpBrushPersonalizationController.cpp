/*
 * Runs the logic of the brush name and icon dialog through virtual control methods that a window
 * class overrides. onInitDialog fills the controls from the public fields, the selection and check
 * box handlers turn the current choice into three image names, and showIconImages loads those and
 * decides whether OK is enabled. onOKClicked copies the name and the selected icon back into the
 * fields.
 */
#include "TpBrushPersonalizationController.h"

#include "TpBrushPresetIconManager.h"
#include "TpServiceLink.h"
#include "TpWeb.h"

#include "awOSFilename.h"
#include "awResourceManager.h"

#include <list>
#include <vector>

using awString::IString;

namespace {

TpBrushPersonalizationController::Maker s_personalizationMaker = nullptr;

IString personalizationLocalized(const wchar_t* english)
{
    // Makes the resource manager on first use, so a dialog can be constructed before anything else
    // has needed localised text.
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne->localizedString(IString(english));
}

} // namespace

const wchar_t* const TpBrushPersonalizationController::kMissingIconImage = L"palette_missing.png";
const wchar_t* const TpBrushPersonalizationController::kInvalidIconImage = L"palette_invalid.png";

TpBrushPersonalizationController::TpBrushPersonalizationController()
    : missingIconMessage(personalizationLocalized(L"Missing. See Help for more details.")),
      invalidIconMessage(personalizationLocalized(L"This is not a valid icon. See Help for more details."))
{
}

TpBrushPersonalizationController::~TpBrushPersonalizationController() = default;

void TpBrushPersonalizationController::sSetMaker(Maker maker) { s_personalizationMaker = maker; }

TpBrushPersonalizationController* TpBrushPersonalizationController::create()
{
    return s_personalizationMaker != nullptr ? s_personalizationMaker() : nullptr;
}

IString TpBrushPersonalizationController::defaultEntryText() { return personalizationLocalized(L"Default"); }

void TpBrushPersonalizationController::onInitDialog()
{
    cancelled = false;
    setNameText(name);
    // The list must be filled before an icon can be selected in it.
    populateIconList();
    selectIconInList(icon);
    setTextureIconChecked(useTextureIcon);
    setTextureIconEnabled(!textureName.isEmpty());
    // Either branch ends in showIconImages, which also sets the OK button. With the texture on,
    // the selection just made is cleared again.
    if (useTextureIcon)
        onTextureIconSelected(true);
    else
        onIconListSelectionChanged();
}

bool TpBrushPersonalizationController::onOKClicked()
{
    getNameText(name);
    // With the texture icon on, the list has no selection, so icon comes back empty.
    // useTextureIcon needs no reading here, as onTextureIconSelected keeps it current.
    getSelectedIconInList(icon);
    return true;
}

void TpBrushPersonalizationController::onCancelClicked() { cancelled = true; }

void TpBrushPersonalizationController::onHelpClicked()
{
    (void)TpServiceLink::sPerform(TpServiceLink::eWebLink, TpWeb::HELP_LINK);
}

void TpBrushPersonalizationController::populateIconList()
{
    addIconToList(defaultEntryText());
    TpBrushPresetIconManager::makeMeTheOne();
    TpBrushPresetIconManager& icons = TpBrushPresetIconManager::sInstance();
    std::list<awOS::Filename> files;
    icons.getUserIconFiles(files, true);
    std::list<awOS::Filename> common;
    icons.getCommonIconFiles(common);
    // User files stand before the common ones, so the duplicate check below keeps the user's: with
    // a user "Leaf" and a common "leaf", just "Leaf" is listed.
    files.splice(files.end(), common);
    std::vector<IString> seen;
    for (const awOS::Filename& file : files) {
        const IString base = file.baseTrunk();
        // An empty name would be indistinguishable from "Default", which is reported as an empty
        // selection.
        if (base.isEmpty())
            continue;
        IString lower = base;
        lower.toLowerCase();
        bool listed = false;
        for (const IString& s : seen)
            if (s.compare(lower) == 0) {
                listed = true;
                break;
            }
        if (listed)
            continue;
        seen.push_back(lower);
        addIconToList(base);
    }
}

void TpBrushPersonalizationController::showIconImages(const IString& normal, const IString& over, const IString& press)
{
    using Setter = bool (TpBrushPersonalizationController::*)(const IString&, const IString&);
    const Setter setters[3] = {&TpBrushPersonalizationController::setNormalIcon,
                               &TpBrushPersonalizationController::setRolledOverIcon,
                               &TpBrushPersonalizationController::setPressedIcon};
    const IString* names[3] = {&normal, &over, &press};
    TpBrushPresetIconManager::makeMeTheOne();
    bool allLoaded = true;
    for (int i = 0; i < 3; ++i) {
        // The first try passes no tool tip; a message is attached only when a substitute picture
        // is shown.
        if ((this->*setters[i])(*names[i], IString()))
            continue;
        // Stays false even if the substitute picture loads, so one unusable image of the three is
        // enough to disable OK.
        allLoaded = false;
        awOS::Filename file;
        // A file that is found but did not load counts as invalid; an empty name or no file counts
        // as missing.
        if (!names[i]->isEmpty() && TpBrushPresetIconManager::sInstance().findIconFile(*names[i], file))
            (this->*setters[i])(IString(kInvalidIconImage), invalidIconMessage);
        else
            (this->*setters[i])(IString(kMissingIconImage), missingIconMessage);
    }
    setOKButtonEnabled(allLoaded);
}

void TpBrushPersonalizationController::onIconListSelectionChanged()
{
    IString base;
    getSelectedIconInList(base);
    if (base.isEmpty())
        base = defaultIcon;
    IString normal, over, press;
    TpBrushPresetIconManager::getIconNames(base, normal, over, press);
    showIconImages(normal, over, press);
}

void TpBrushPersonalizationController::onTextureIconSelected(bool on)
{
    useTextureIcon = on;
    if (!on) {
        setIconListEnabled(true);
        // icon is updated on OK, not on each pick, so a pick made in the list before the box was
        // checked is lost here and the stored icon returns.
        selectIconInList(icon);
        onIconListSelectionChanged();
        return;
    }
    clearSelectionInList();
    setIconListEnabled(false);
    IString normal, over, press;
    TpBrushPresetIconManager::getIconNameForTextureBrush(textureName, normal, over, press);
    showIconImages(normal, over, press);
}
