/*
 * Keeps the marker library's selection in step with the colour store, the paint colour and the
 * preferences that carry it to the next start. The single controller is made on first request and
 * can be destroyed and made again. A pick runs through setSelected, which records the colour
 * change, selects in the store and remembers the ids. A drag ends in changeSelected, which takes
 * the current selection as the dragged colour and edits the custom colours. Ids are signed here,
 * with negatives for no colour, but unsigned in the store, so presetFor stands between the two.
 */
#include "TpFerloLibraryController.h"

#include "TpFerloPresets.h"

#include "TpChangeColorAction.h"
#include "TpDisplayEditorsAction.h"
#include "TpModelessDialogManager.h"
#include "TpServiceLink.h"
#include "TpSketchToolManager.h"
#include "TpToolLink.h"

#include "awPlaybackManager.h"
#include "awUserPreference.h"

#include <memory>

using awString::IString;

const wchar_t* const TpFerloLibraryController::kStandardGroupCollapsedKey = L"FerloStandardGroupCollapsed";
const wchar_t* const TpFerloLibraryController::kCustomGroupCollapsedKey = L"FerloCustomGroupCollapsed";

namespace {

// The canvas keeps the colour chosen last under these keys (with these defaults) for the next
// start; the library reads and writes the same entries, with or without a canvas.
const wchar_t* const kInitialFerloId = L"InitialFerloID";
const wchar_t* const kInitialFerloGroupId = L"InitialFerloGroupID";

// A function static is set up on first use, so a maker can be installed from another file's static
// initialisers. Null stands for the headless controller.
TpFerloLibraryController::Maker& installedMaker()
{
    static TpFerloLibraryController::Maker installed = nullptr;
    return installed;
}

std::unique_ptr<TpFerloLibraryController>& controllerStorage()
{
    static std::unique_ptr<TpFerloLibraryController> controller;
    return controller;
}

// The store's colour with a library id; ids are plain ints here, so negative ones name none.
TpFerloPreset* presetFor(int id)
{
    // Without the test, -1 would be cast to 4294967295 and looked up as an id.
    return id < 0 ? nullptr : TpFerloPresets::theOne().GetPreset(static_cast<std::uint32_t>(id), true);
}

// Null counts as not custom, so the result of presetFor can be passed straight in.
bool isCustom(const TpFerloPreset* preset)
{
    return preset != nullptr && preset->GetGroupName() == IString(TpFerloPresets::GROUP_PRESET_CUSTOM);
}

} // namespace

TpFerloLibraryController* TpFerloLibraryController::instance()
{
    // The controller is stored only once its constructor has returned. A constructor that called
    // instance() would find none and start making another.
    std::unique_ptr<TpFerloLibraryController>& controller = controllerStorage();
    if (!controller)
        controller.reset(installedMaker() ? installedMaker()() : new TpFerloLibraryController());
    return controller.get();
}

namespace {

// The Window menu's library command: shows or hides the window through the recorded editor toggle,
// as its close box does.
class FerloLibraryToggle final : public TpServiceLink::Toggle {
public:
    bool available() override { return true; }
    bool isShown() override { return TpFerloLibraryController::sMade() && controllerStorage()->isVisible(); }
    void toggle() override
    {
        awPlaybackManager::instance()->addAction(new TpDisplayEditorsAction(TpDisplayEditorsAction::eMarkerColors), true);
    }
};

// Handed out by address in sInstallMaker, so it has to live as long as the program.
FerloLibraryToggle s_ferloLibraryToggle;

} // namespace

bool TpFerloLibraryController::sMade() { return controllerStorage() != nullptr; }

void TpFerloLibraryController::sInstallMaker(Maker made)
{
    // Takes effect at the next creation; a controller that already exists stays until sDestroy.
    installedMaker() = made;
    // Only a window can be shown: the menu offers the command while one is installed.
    TpServiceLink::sInstallToggle(TpServiceLink::eMarkerColorLibrary, made ? &s_ferloLibraryToggle : nullptr);
}

void TpFerloLibraryController::sDestroy() { controllerStorage().reset(); }

TpFerloLibraryController::TpFerloLibraryController()
{
    m_standardGroupCollapsed = awUserPreferenceBool::sCreate(IString(kStandardGroupCollapsedKey), false);
    m_customGroupCollapsed = awUserPreferenceBool::sCreate(IString(kCustomGroupCollapsedKey), false);
    // Registers this object itself, so the destructor has to revoke it or a later reset would call
    // a destroyed controller.
    awPersistentData::registerResetHandler(this);
    // Copies the value, so later changes to the member do not reach the preference;
    // rememberInitialColor writes that.
    m_selectedColorId = *awUserPreferenceInt::sCreate(IString(kInitialFerloId), -1);
    TpFerloPresets& store = TpFerloPresets::theOne();
    // The remembered id may name no colour by now. Then the store starts with nothing selected and
    // the part stays at -1. Neither branch touches the paint colour.
    if (TpFerloPreset* preset = presetFor(m_selectedColorId)) {
        store.selectPreset(preset, true);
        m_selectedGroupId = *awUserPreferenceInt::sCreate(IString(kInitialFerloGroupId), 0);
    } else {
        store.selectPreset(nullptr, false);
    }
}

TpFerloLibraryController::~TpFerloLibraryController() { awPersistentData::revokeResetHandler(this); }

// Writes through the pointers sCreate returns, with the same defaults as the constructor's reads.
void TpFerloLibraryController::rememberInitialColor(int groupId, int colorId)
{
    *awUserPreferenceInt::sCreate(IString(kInitialFerloId), -1) = colorId;
    *awUserPreferenceInt::sCreate(IString(kInitialFerloGroupId), 0) = groupId;
}

void TpFerloLibraryController::show() { TpModelessDialogManager::theOne().setFerloLibraryVisible(true); }

void TpFerloLibraryController::hide() { TpModelessDialogManager::theOne().setFerloLibraryVisible(false); }

void TpFerloLibraryController::setSelected(int colorId, int groupId)
{
    TpFerloPresets& store = TpFerloPresets::theOne();
    const TpFerloPreset* selected = store.selectedPreset();
    // Compares with the store's selection because m_selectedColorId may hold the id of a tab or
    // bar. Going back to the selected colour after a click on a tab thus records no second colour
    // change.
    const bool same = selected != nullptr && colorId >= 0 && selected->GetCommandID() == static_cast<std::uint32_t>(colorId);
    if (!same) {
        if (TpFerloPreset* preset = presetFor(colorId)) {
            pickColor(preset->GetColor());
            store.selectPreset(preset, false);
            rememberInitialColor(groupId, colorId);
        } else if (colorId == -1 && groupId == -1) {
            store.selectPreset(nullptr, false);
            rememberInitialColor(-1, -1);
        }
    }
    // Also runs when the colour is unchanged, since the same colour can be chosen in another part,
    // for instance 2 after 1.
    m_selectedColorId = colorId;
    m_selectedGroupId = groupId;
}

void TpFerloLibraryController::setSelectedEmptyColor()
{
    // Stops repeated paint colour changes from redrawing a library that has no selection.
    if (m_selectedColorId == -1 || m_selectedGroupId == -1)
        return;
    setSelected(-1, -1);
    TpFerloPresets::theOne().selectPreset(nullptr, false);
    notifyColorChanged(true);
}

bool TpFerloLibraryController::isAllowDragOut(int id) { return id > 0 && presetFor(id) != nullptr; }

bool TpFerloLibraryController::isAllowDragIn(int id) { return isCustom(presetFor(id)); }

bool TpFerloLibraryController::isAllowDelete(int id) { return isCustom(presetFor(id)); }

// The dragged colour is m_selectedColorId, so it must be selected before the drag ends. A drop
// within its own part swaps it with a custom colour. In another part it is copied, in front of the
// custom colour it lands on or else at the end. Outside the library it is removed.
void TpFerloLibraryController::changeSelected(int colorId, int groupId)
{
    TpFerloPresets& store = TpFerloPresets::theOne();
    const int selected = m_selectedColorId;
    if (colorId == selected)
        return;
    const bool draggable = selected >= 0 && isAllowDragOut(selected);
    if (groupId == m_selectedGroupId) {
        if (!draggable || colorId < 0)
            return;
        if (isAllowDragIn(colorId)) {
            if (TpFerloPreset* dragged = presetFor(selected)) {
                store.SwapPresets(dragged->GetGroupName(), static_cast<std::uint32_t>(selected),
                                  static_cast<std::uint32_t>(colorId));
                // Ids travel with the contents in a swap, so the dragged colour is selected again
                // by its id.
                setSelected(selected, m_selectedGroupId);
            }
        }
    } else if (!draggable) {
        return;
    } else if (colorId >= 0) {
        // Only a custom colour marks a place to insert at; a drop on a library colour changes
        // nothing.
        if (!isAllowDragIn(colorId))
            return;
        TpFerloPreset* copy =
            store.InsertCustomPreset(static_cast<std::uint32_t>(colorId), static_cast<std::uint32_t>(selected));
        if (copy == nullptr)
            return;
        // Selects in the store directly and not through setSelected, so no colour change is
        // recorded and the id kept for the next start stays as it was.
        store.selectPreset(copy, false);
        m_selectedColorId = static_cast<int>(copy->GetCommandID());
    } else if (groupId < 0) {
        // Part 2 only shows the current colour, so dragging a custom colour out of it must not
        // delete it.
        if (!isAllowDelete(selected) || m_selectedGroupId == 2)
            return;
        // presetFor cannot return null here, because isAllowDelete has just found the same id
        // among the custom colours.
        store.RemovePreset(presetFor(selected)->GetGroupName(), static_cast<std::uint32_t>(selected));
        store.selectPreset(nullptr, false);
    } else {
        TpFerloPreset* copy = store.PushCustomPreset(static_cast<std::uint32_t>(selected));
        if (copy == nullptr)
            return;
        store.selectPreset(copy, false);
        m_selectedColorId = static_cast<int>(copy->GetCommandID());
    }
    if (groupId > 0)
        m_selectedGroupId = groupId;
    notifyColorChanged(true);
}

void TpFerloLibraryController::OnToResetData(awPersistentData::PrefResetType type)
{
    // The type is a set of bits, so a reset of several things at once still gets through when the
    // palette is among them.
    if ((type & awPersistentData::eResetColorPalette) == 0)
        return;
    TpFerloPresets& store = TpFerloPresets::theOne();
    const TpFerloPreset* selected = store.selectedPreset();
    const bool hadSelection = selected != nullptr;
    // The id is copied before the removal, as the selected colour may be one of those removed.
    // Looking it up afterwards tells the cases apart: a library colour is still found and stays
    // selected, a custom one is gone.
    const std::uint32_t remembered = hadSelection ? selected->GetCommandID() : 0;
    store.RemoveCustomColors();
    if (hadSelection && store.GetPreset(remembered, true) == nullptr) {
        m_selectedColorId = -1;
        m_selectedGroupId = -1;
    }
    awUserPreference::reset(IString(kStandardGroupCollapsedKey));
    awUserPreference::reset(IString(kCustomGroupCollapsedKey));
}

void TpFerloLibraryController::notifyColorChanged(const PaintColor&, void* sender)
{
    // pickColor names this controller as the sender. Without the test, a pick would clear the
    // selection it belongs to.
    if (sender != this)
        setSelectedEmptyColor();
}

void TpFerloLibraryController::pickColor(const PaintColor& color)
{
    awPlaybackManager::instance()->addAction(new TpChangeColorAction(color, this), true);
    // Through the tool link: without a tool manager (headless replays) nothing is switched.
    if (TpToolLink* tools = TpToolLink::sInstalled())
        tools->makeToolCurrent(static_cast<int>(TpSketchToolManager::toolForSelectedBrush()));
}

void TpFerloLibraryController::setColorlessMode(bool on)
{
    // Setting the same mode again must not cause a redraw. A real change asks for one without a
    // rebuild, as the colours stay the same.
    if (on == m_colorlessMode)
        return;
    m_colorlessMode = on;
    notifyColorChanged(false);
}

void TpFerloLibraryController::onClose()
{
    awPlaybackManager::instance()->addAction(new TpDisplayEditorsAction(TpDisplayEditorsAction::eMarkerColors), true);
}
