/*
 * Carries out brush and brush set edits against the library behind store() and answers which edits
 * are allowed at the moment. Two notions of "the brush" run side by side: the selection held in
 * m_selectedBrush and m_selectedGroup, and the current brush read from TpBrush, which copyBrush,
 * deleteCustomBrush and their rules use. An edit typically finds a target set, asks the library
 * for the change, and only on success adjusts the selection, records a brush change and sends
 * notifyBrushChanged. The set indices passed around are positions in the library's list, so they
 * have to be worked out again after sets are inserted or removed.
 */
#include "TpBrushPaletteController.h"

#include "TpBrush.h"
#include "TpBrushLink.h"
#include "TpBrushPresets.h"
#include "TpChangeBrushAction.h"
#include "TpDisplayEditorsAction.h"
#include "TpMarkingMenuLink.h"
#include "TpModelessDialogManager.h"
#include "TpPanelLink.h"
#include "TpRenameBrushSetController.h"
#include "TpServiceLink.h"
#include "TpToolLink.h"
#include "awAlertMessage.h"
#include "awPlaybackManager.h"
#include "awResourceManager.h"
#include "awUserPreference.h"

namespace {

using awString::IString;

// The constructor declares the preference under this key and OnToResetData resets it by the same
// key, so both have to use this one constant.
const wchar_t* const kPaletteWidthKey = L"Brush Palette Width";
const wchar_t* const kAutoCollapseKey = L"AutoCollapse";
constexpr int kFloodFillTool = 6;
constexpr int kFloodFillAllTool = 7;
constexpr int kBrushTool = 0;
constexpr int kMarkingMenuTool = 1;

// The pointer is dereferenced untested, so the library has to exist before a palette controller is
// constructed.
TpBrushPresets& store() { return *TpBrushPresets::theOne(); }

IString localizedPaletteText(const wchar_t* text)
{
    // The key is the English text itself, so without a resource manager the user still gets a
    // readable message.
    const IString key(text);
    return awResourceManager::_theOne != nullptr ? awResourceManager::_theOne->localizedString(key) : key;
}

// An informational box with OK, or with OK and Cancel; whether OK was pressed.
bool paletteAlert(const wchar_t* title, const IString& message, bool withCancel)
{
    // Only the title is translated here; a message has to be passed in already translated.
    return awAlertMessage::showMessageDialog(localizedPaletteText(title), message, awAlertMessage::eInformational,
                                             withCancel ? awAlertMessage::eButtonsOKCancel : awAlertMessage::eButtonsOK,
                                             awAlertMessage::eOK, IString()) == awAlertMessage::eOK;
}

void recordChangeBrush(std::uint32_t id) { awPlaybackManager::instance()->addAction(new TpChangeBrushAction(id), true); }

bool autoCollapse() { return *awUserPreferenceBool::sCreate(kAutoCollapseKey, false); }

TpMarkingMenuRole* markingMenuTool() { return TpToolLink::sTool<TpMarkingMenuRole>(kMarkingMenuTool); }

const wchar_t* const kImportFailureTitle = L"Custom brush imports failure.";
const wchar_t* const kImportFailureText =
    L"Either the brush already exists in the palette or the file is not a valid brush file.";

} // namespace

TpBrushPaletteController::TpBrushPaletteController()
    : m_selectedBrush(static_cast<int>(effectiveBrush())),
      m_paletteWidth(awUserPreferenceInt::sCreate(kPaletteWidthKey, 3))
{
    // The set follows from the brush chosen in the initialiser list. Registration comes last, when
    // both selection fields are set, and the destructor revokes it so that a reset cannot reach a
    // dead object.
    m_selectedGroup = store().getGroupIndex(static_cast<std::uint32_t>(m_selectedBrush));
    awPersistentData::registerResetHandler(this);
}

TpBrushPaletteController::~TpBrushPaletteController() { awPersistentData::revokeResetHandler(this); }

std::uint32_t TpBrushPaletteController::currentBrush() { return TpBrush::queueHead(); }

std::uint32_t TpBrushPaletteController::effectiveBrush() { return TpBrush::effectiveBrushId(); }

int TpBrushPaletteController::firstCustomGroup()
{
    // The result 0 can mean that set 0 is custom or that there is no custom set;
    // afterFirstCustomRule leaves an index of 0 or more unchanged in both cases.
    for (int g = 0; g < store().getGroupCount(); ++g)
        if (store().isCustomGroup(g))
            return g;
    return 0;
}

int TpBrushPaletteController::afterFirstCustomRule(int index)
{
    // The result is the index to insert after, which keeps new sets from landing in front of the
    // first custom one. With the first custom set at 5, index 2 becomes 4, so the new set takes
    // place 5, while index 7 stays 7.
    const int first = firstCustomGroup();
    return index < first ? first - 1 : index;
}

// --- Hooks with a body

void TpBrushPaletteController::show()
{
    static bool s_shownOnce = false;
    if (!s_shownOnce) {
        // Set before the panel link is looked up, so only the first call in the process tries to
        // show the pad, whichever controller makes it.
        s_shownOnce = true;
        if (TpPanelLink* panels = TpPanelLink::sInstalled())
            if (!panels->isVisible(TpPanelLink::eBrushResizePad))
                panels->show(TpPanelLink::eBrushResizePad);
    }
    TpModelessDialogManager::theOne().setBrushPaletteVisible(true);
}

void TpBrushPaletteController::hide() { TpModelessDialogManager::theOne().setBrushPaletteVisible(false); }

bool TpBrushPaletteController::isBrushChangeable()
{
    TpBrushLink* brush = TpBrushLink::sInstalled();
    return brush == nullptr || brush->getCaptureMode() == 0;
}

void TpBrushPaletteController::notifyColorChanged(const PaintColor&, void*) { notifyBrushChanged(false); }

// --- Selection

void TpBrushPaletteController::setSelected(int brushId, int groupIndex, bool apply)
{
    // An id the library does not have is not made current, yet it is still stored as the selection
    // below. Code that reads m_selectedBrush later therefore checks it with isValid, as
    // createCustomBrush does.
    if (apply && store().isValid(static_cast<std::uint32_t>(brushId)))
        changeBrush(brushId);
    m_selectedBrush = brushId;
    m_selectedGroup = groupIndex;
}

bool TpBrushPaletteController::isAllowDraged(int brushId)
{
    return store().isDragSource(static_cast<std::uint32_t>(brushId));
}

bool TpBrushPaletteController::isSelectedAllowDraged() { return isAllowDraged(m_selectedBrush); }

void TpBrushPaletteController::changeSelected(int targetBrush, int targetGroup)
{
    // Kept in a local because m_selectedBrush is overwritten before the brush change is recorded.
    const auto moved = static_cast<std::uint32_t>(m_selectedBrush);
    bool done = false;
    // A move within the set passes -1 as the group and a move to another set passes its index.
    // Dropping the brush on itself ends early, without a notice or a recorded action.
    if (targetGroup == m_selectedGroup) {
        if (targetBrush == m_selectedBrush)
            return;
        if (isAllowDraged(m_selectedBrush))
            done = store().moveBrush(moved, -1, static_cast<std::uint32_t>(targetBrush));
    } else if (isAllowDraged(m_selectedBrush)) {
        done = store().moveBrush(moved, targetGroup, static_cast<std::uint32_t>(targetBrush));
    }
    if (!done)
        return;
    // The library may no longer know the old id after the move; the brush in effect is then
    // recorded instead, so that the action never names a missing brush.
    const bool stillThere = store().isValid(moved);
    m_selectedBrush = targetBrush;
    m_selectedGroup = targetGroup;
    notifyBrushChanged(true);
    recordChangeBrush(stillThere ? moved : effectiveBrush());
}

void TpBrushPaletteController::changeBrush(int brushId)
{
    const auto id = static_cast<std::uint32_t>(brushId);
    // The two fill kinds are tested first and everything else falls to the brush tool: a
    // flood-fill brush gives 6, a fill of all layers 7, an ordinary brush 0. The selection fields
    // are not touched here, since the method is static; setSelected stores them itself.
    const int tool = store().isFloodFill(id) ? kFloodFillTool : store().isFloodFillAll(id) ? kFloodFillAllTool : kBrushTool;
    TpToolLink::sExitProblemModes(true);
    recordChangeBrush(id);
    if (TpToolLink* tools = TpToolLink::sInstalled())
        tools->makeToolCurrent(tool);
}

void TpBrushPaletteController::deactivateFillBrush()
{
    const std::uint32_t id = currentBrush();
    // Going through changeBrush instead of only recording the brush also switches to the tool that
    // belongs to brush 0.
    if (store().isFloodFill(id) || store().isFloodFillAll(id))
        changeBrush(0);
}

void TpBrushPaletteController::onClose()
{
    // Closing goes through an action instead of calling hide directly, so that it is recorded like
    // other palette changes.
    awPlaybackManager::instance()->addAction(new TpDisplayEditorsAction(TpDisplayEditorsAction::eBrushes), true);
}

bool TpBrushPaletteController::prepareTargetGroup(int& group)
{
    // The parameter is both input and output: it stays as it is when the set can take the brush,
    // and also when false is returned.
    if (store().isCustomGroup(group) && !store().isGroupFull(group))
        return true;
    // The new set is placed by the selected set, not by the parameter; both callers pass
    // m_selectedGroup, so the two agree. With set 2 selected and the first custom set at 5, after
    // is 4 and group becomes 5.
    const int after = afterFirstCustomRule(m_selectedGroup);
    if (!store().insertGroup(IString(), after, false))
        return false;
    group = after + 1;
    return true;
}

bool TpBrushPaletteController::hideOtherGroups(int keep)
{
    if (!autoCollapse())
        return false;
    bool any = false;
    // Sets already folded are skipped and do not count towards the result. The kept set is not
    // unfolded here; createCustomBrush does that itself beforehand.
    for (int g = 0; g < store().getGroupCount(); ++g)
        if (g != keep && !store().isGroupCollapsed(g)) {
            store().collapseGroup(g, true);
            any = true;
        }
    return any;
}

// --- Editing

bool TpBrushPaletteController::createCustomBrush()
{
    // False is returned only when no set can take the brush; a cancelled dialog and a failed
    // import both end in true.
    TpServiceLink::NewCustomBrushDialog dialog;
    if (!TpServiceLink::sRunNewCustomBrushDialog(dialog))
        return true;
    int target = m_selectedGroup;
    std::uint32_t newId = 0;
    bool made = false;
    if (dialog.path.isEmpty()) {
        // Needed only for a brush made in the library: target may now be the index of a newly
        // inserted set, so the calls below must use it and not m_selectedGroup.
        if (!prepareTargetGroup(target))
            return false;
        if (dialog.currentBrush) {
            const std::uint32_t selected = static_cast<std::uint32_t>(m_selectedBrush);
            // The selection may hold an id the library lacks, in which case the brush in effect
            // serves as the source.
            const std::uint32_t source = store().isValid(selected) ? selected : effectiveBrush();
            made = store().copyBrush(source, newId, target, TpBrushPresets::kNoBrush, false, true);
        } else {
            made = store().addBrush(target, static_cast<awBrushPreset::eMediaType>(dialog.mediaType), newId);
        }
    } else {
        target = afterFirstCustomRule(m_selectedGroup);
        made = store().importCustomBrush(dialog.path, target);
        if (!made)
            paletteAlert(kImportFailureTitle, localizedPaletteText(kImportFailureText), false);
    }
    if (made) {
        m_selectedBrush = static_cast<int>(newId);
        recordChangeBrush(newId);
        if (target != -1)
            m_selectedGroup = target;
        // The receiving set is unfolded even when "AutoCollapse" is off, so that the new brush can
        // be seen; folding the others depends on that preference.
        store().collapseGroup(m_selectedGroup, false);
        hideOtherGroups(m_selectedGroup);
        notifyBrushChanged(true);
    }
    return true;
}

bool TpBrushPaletteController::deleteCustomBrush()
{
    if (!paletteAlert(L"Are you sure you want to delete this brush?", IString(), true))
        return false;
    const std::uint32_t current = currentBrush();
    // The successor has to be found while the current brush still has a place in the library.
    const std::uint32_t next = store().getNextBrush(current, -1);
    if (!store().deleteBrush(current))
        return true;
    // Asked after the deletion, so that the index fits the sets as they now stand.
    m_selectedGroup = store().getGroupIndex(next);
    recordChangeBrush(next);
    notifyBrushChanged(true);
    return true;
}

bool TpBrushPaletteController::copyBrush()
{
    int target = m_selectedGroup;
    if (!prepareTargetGroup(target))
        return false;
    std::uint32_t newId = 0;
    // Copies the current brush, whereas createCustomBrush copies the selected one. If the library
    // refuses, nothing is recorded and no notice is sent.
    if (!store().copyBrush(currentBrush(), newId, target, TpBrushPresets::kNoBrush, true, false))
        return true;
    recordChangeBrush(newId);
    notifyBrushChanged(true);
    return true;
}

bool TpBrushPaletteController::createCustomGroup()
{
    if (store().insertGroup(IString(), afterFirstCustomRule(m_selectedGroup), false))
        notifyBrushChanged(true);
    return true;
}

bool TpBrushPaletteController::deleteCustomGroup()
{
    if (!paletteAlert(L"Are you sure you want to delete this brush set?", IString(), true))
        return false;
    // A set that is not custom stops here, even after the user pressed OK.
    if (!store().isCustomGroup(m_selectedGroup))
        return false;
    // As in deleteCustomBrush, the successor is looked up before the deletion and its set index
    // after it. Here the selected set is passed along with the brush, where a single deletion
    // passes -1.
    const std::uint32_t next = store().getNextBrush(static_cast<std::uint32_t>(m_selectedBrush), m_selectedGroup);
    if (!store().deleteGroup(m_selectedGroup))
        return false;
    m_selectedGroup = store().getGroupIndex(next);
    recordChangeBrush(next);
    notifyBrushChanged(true);
    return true;
}

bool TpBrushPaletteController::renameCustomGroup()
{
    // Held in a local so that the new name goes to the set whose name was read, even if the
    // selection changes while the dialog is open.
    const int group = m_selectedGroup;
    if (!store().isCustomGroup(group))
        return true;
    int x = kNoCorner;
    int y = kNoCorner;
    getLeftTopCorner(x, y);
    IString name = store().getGroupDisplayName(group);
    // Repeats until the name has something left to keep or the user cancels. The last entry stays
    // in name, so the dialog starts from it the next time round.
    for (;;) {
        if (!TpRenameBrushSetController::showDialog(this, name, x, y))
            return false;
        name.stripSpaces();
        name.rstripSpaces();
        // The name the library will keep: one of nothing but forbidden characters is empty too.
        if (!TpBrushPresets::getValidName(name).isEmpty())
            break;
        paletteAlert(L"The brush set name is already used or empty. Please rename it.", IString(), false);
    }
    if (!store().setGroupDisplayName(group, name))
        return false;
    notifyBrushChanged(true);
    return true;
}

bool TpBrushPaletteController::importCustomGroup()
{
    IString path;
    if (!promptForImportFile(path, eBrushSet))
        return false;
    // The set goes in after this index, hence the selection of index + 1 on success: with the
    // first custom set at 5 and set 1 selected, index is 4 and set 5 becomes selected.
    const int index = afterFirstCustomRule(m_selectedGroup);
    if (!store().importCustomGroup(path, index)) {
        paletteAlert(kImportFailureTitle, localizedPaletteText(kImportFailureText), false);
        return false;
    }
    m_selectedGroup = index + 1;
    return true;
}

bool TpBrushPaletteController::exportCustomGroup()
{
    // Checked before the prompt, so that the user is not asked for a file that would not be
    // written.
    if (store().getBrushCount(m_selectedGroup) == 0) {
        paletteAlert(L"This brush set is empty. No brushes are exported.", IString(), false);
        return false;
    }
    IString path;
    if (!promptForExportFile(path, eBrushSet))
        return false;
    if (store().exportCustomBrush(m_selectedGroup, path))
        return true;
    // A missing zip tool or a failed write is no success.
    awAlertMessage::showMessageDialog(localizedPaletteText(L"The brush set could not be exported."), path,
                                      awAlertMessage::eWarning, awAlertMessage::eButtonsOK, awAlertMessage::eOK,
                                      IString());
    return false;
}

// --- Rules

std::uint32_t TpBrushPaletteController::brushCommand(std::uint32_t id)
{
    std::uint32_t command = id;
    // The id is returned whenever the lookup fails, whatever it may have left in command.
    return TpMarkingMenuLink::sGetBrushMMCmdId(id, command) ? command : id;
}

bool TpBrushPaletteController::isCommandInLagoon(std::uint32_t id)
{
    const TpMarkingMenuRole* menus = markingMenuTool();
    // Without the marking menu tool no brush counts as held by a menu.
    return menus != nullptr && menus->isCommandUsed(brushCommand(id));
}

bool TpBrushPaletteController::canCreateBrush() const
{
    // Includes the copy rule, so a current fill, blur or sharpen brush disables creating a brush
    // as well.
    return TpServiceLink::sCanRunNewCustomBrushDialog() && !store().isFull() && canCopyBrush();
}

// Index -1 asks whether the list of sets is full, not whether one set is.
bool TpBrushPaletteController::canCreateGroup() const { return !store().isGroupFull(-1); }

bool TpBrushPaletteController::canImportGroup() const { return !store().isGroupFull(-1); }

bool TpBrushPaletteController::canExportGroup() const { return store().isCustomGroup(m_selectedGroup); }

bool TpBrushPaletteController::canRenameGroup() const { return store().isCustomGroup(m_selectedGroup); }

bool TpBrushPaletteController::canDeleteGroup() const
{
    if (!store().isCustomGroup(m_selectedGroup))
        return false;
    if (markingMenuTool() == nullptr)
        return true;
    // A single standard brush, or one held in a marking menu, is enough to keep the whole set; an
    // empty custom set passes.
    for (int i = 0; i < store().getBrushCount(m_selectedGroup); ++i) {
        const std::uint32_t id = store().getId(m_selectedGroup, i);
        if (store().isStandardBrush(id) || isCommandInLagoon(id))
            return false;
    }
    return true;
}

bool TpBrushPaletteController::canDeleteBrush() const
{
    const std::uint32_t id = currentBrush();
    // Custom and stock brushes may go, but being a standard brush overrides either. The test
    // concerns the current brush, the one deleteCustomBrush removes.
    if (!(store().isCustomBrush(id) || store().isStockBrush(id)) || store().isStandardBrush(id))
        return false;
    return !isCommandInLagoon(id);
}

bool TpBrushPaletteController::canCopyBrush() const
{
    const std::uint32_t id = currentBrush();
    if (store().isFloodFill(id) || store().isFloodFillAll(id) || store().isBlur(id) || store().isSharpen(id))
        return false;
    // A full selected set does not rule out a copy as long as another set can be added, because
    // prepareTargetGroup then inserts one.
    return !store().isGroupFull(m_selectedGroup) || !store().isGroupFull(-1);
}

// --- Preference reset

void TpBrushPaletteController::OnToResetData(awPersistentData::PrefResetType type)
{
    // The type is a set of bits, so a reset of several things at once still reaches the palette
    // when its bit is among them.
    if ((type & awPersistentData::eResetBrushPalette) == 0)
        return;
    awUserPreference::reset(IString(kPaletteWidthKey));
    // Read before the library is reset, because afterwards the brush in effect might no longer be
    // the one the user had.
    const std::uint32_t kept = effectiveBrush();
    store().reset();
    if (TpMarkingMenuRole* menus = markingMenuTool())
        menus->notifyAllCustomBrushesDeleted();
    recordChangeBrush(store().isValid(kept) ? kept : 0);
}
