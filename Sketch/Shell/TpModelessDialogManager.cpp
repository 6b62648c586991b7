/*
 * Binds each remembered window setting to a user preference and keeps the pointers, through which
 * the accessors read and write. The constructor creates the preferences with their defaults and
 * registers the object for resets; visibleFlag maps a panel to its stored flag for isVisible,
 * setVisible and the start-up restore. A reset goes by key and not by pointer, so the key strings
 * in the group table and in the constructor must stay the same.
 */
#include "TpModelessDialogManager.h"

#include "awUserPreference.h"

namespace {

constexpr awPoint kUnplaced{TpModelessDialogManager::kNeverPlaced, TpModelessDialogManager::kNeverPlaced};

// The preference keys by reset group: a reset type with any of the group's bits resets them all.
struct DialogResetGroup {
    awPersistentData::PrefResetType bits;
    // Eight slots, as many as the longest group needs; shorter groups leave null slots, which the
    // reset loop skips.
    const wchar_t* keys[8];
};
// Each of the constructor's 21 keys stands in exactly one group. The groups share bit 0x10, so
// type 0x10 resets all three, while 0x01 reaches the first alone, 0x02 the second and 0x08 the
// third; 0x04 matches none.
constexpr DialogResetGroup kDialogResetGroups[] = {
    {0x11,
     {L"Brush Editor Position", L"Brush Editor Visible", L"Brush Palette Position", L"Brush Palette Visible",
      L"Brush Palette Dock Position", L"Brush Palette Dock Offset", L"Brush Palette Size", nullptr}},
    {0x12,
     {L"Ferlo Library Position", L"Ferlo Library Visible", L"Color Editor Position", L"Color Editor Size",
      L"Color Editor Palette Size", L"Color Editor Visible", nullptr}},
    {0x18,
     {L"Layers Editor Position", L"Layers Editor Visible", L"Image Color Editor Position",
      L"Image Color Editor Size", L"Tool Palette Position", L"Tool Palette Visible", L"Tool Palette Dock Position",
      L"Tool Palette Dock Offset"}},
};

// Sizes and dock offsets made without a value also start at 32767 in both coordinates, so their
// readers have to allow for kNeverPlaced too.
awPoint* pointPreference(const wchar_t* key, awPoint value = kUnplaced)
{
    return awUserPreferencePoint::sCreate(key, value);
}

} // namespace

TpModelessDialogManager& TpModelessDialogManager::theOne()
{
    static TpModelessDialogManager manager;
    return manager;
}

// With nothing stored yet, the brush palette and the tool palette count as open and the other
// windows as closed. The colour editor's palette size is the one point with a default of its own,
// 0 by 180.
TpModelessDialogManager::TpModelessDialogManager()
    : m_brushEditorPosition(pointPreference(L"Brush Editor Position")),
      m_brushEditorVisible(awUserPreferenceBool::sCreate(L"Brush Editor Visible", false)),
      m_brushPalettePosition(pointPreference(L"Brush Palette Position")),
      m_brushPaletteVisible(awUserPreferenceBool::sCreate(L"Brush Palette Visible", true)),
      m_brushPaletteDockPosition(awUserPreferenceInt::sCreate(L"Brush Palette Dock Position", 4)),
      m_brushPaletteDockOffset(pointPreference(L"Brush Palette Dock Offset")),
      m_brushPaletteSize(pointPreference(L"Brush Palette Size")),
      m_ferloLibraryPosition(pointPreference(L"Ferlo Library Position")),
      m_ferloLibraryVisible(awUserPreferenceBool::sCreate(L"Ferlo Library Visible", false)),
      m_colorEditorPosition(pointPreference(L"Color Editor Position")),
      m_colorEditorSize(pointPreference(L"Color Editor Size")),
      m_colorEditorPaletteSize(pointPreference(L"Color Editor Palette Size", awPoint{0, 180})),
      m_colorEditorVisible(awUserPreferenceBool::sCreate(L"Color Editor Visible", false)),
      m_layersEditorPosition(pointPreference(L"Layers Editor Position")),
      m_layersEditorVisible(awUserPreferenceBool::sCreate(L"Layers Editor Visible", false)),
      m_imageColorEditorPosition(pointPreference(L"Image Color Editor Position")),
      m_imageColorEditorSize(pointPreference(L"Image Color Editor Size")),
      m_toolPalettePosition(pointPreference(L"Tool Palette Position")),
      m_toolPaletteVisible(awUserPreferenceBool::sCreate(L"Tool Palette Visible", true)),
      m_toolPaletteDockPosition(awUserPreferenceInt::sCreate(L"Tool Palette Dock Position", 1)),
      m_toolPaletteDockOffset(pointPreference(L"Tool Palette Dock Offset"))
{
    awPersistentData::registerResetHandler(this);
}

// Revoked so that a later reset cannot call into a destroyed object.
TpModelessDialogManager::~TpModelessDialogManager() { awPersistentData::revokeResetHandler(this); }

// A panel without a case here reads as closed, ignores setVisible and is not reopened at start-up.
bool* TpModelessDialogManager::visibleFlag(TpPanelLink::Panel panel) const
{
    switch (panel) {
    case TpPanelLink::eBrushPalette: return m_brushPaletteVisible;
    case TpPanelLink::eBrushEditor: return m_brushEditorVisible;
    case TpPanelLink::eColorEditor: return m_colorEditorVisible;
    case TpPanelLink::eLayersEditor: return m_layersEditorVisible;
    case TpPanelLink::eToolPalette: return m_toolPaletteVisible;
    case TpPanelLink::eMarkerColorLibrary: return m_ferloLibraryVisible;
    default: return nullptr;
    }
}

bool TpModelessDialogManager::isVisible(TpPanelLink::Panel panel) const
{
    const bool* flag = visibleFlag(panel);
    return flag != nullptr && *flag;
}

void TpModelessDialogManager::setVisible(TpPanelLink::Panel panel, bool visible)
{
    if (bool* flag = visibleFlag(panel))
        *flag = visible;
}

void TpModelessDialogManager::restoreStatesAtStartup()
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    if (panels == nullptr)
        return;
    // The windows are shown in this order. A newly remembered panel needs an entry here as well as
    // a case in visibleFlag.
    for (TpPanelLink::Panel panel : {TpPanelLink::eBrushEditor, TpPanelLink::eColorEditor, TpPanelLink::eLayersEditor,
                                     TpPanelLink::eBrushPalette, TpPanelLink::eToolPalette,
                                     TpPanelLink::eMarkerColorLibrary})
        if (isVisible(panel))
            panels->show(panel);
}

void TpModelessDialogManager::OnToResetData(awPersistentData::PrefResetType type)
{
    for (const DialogResetGroup& group : kDialogResetGroups) {
        // The search goes on after a match: type 0x03 meets both 0x11 and 0x12, so two groups are
        // reset.
        if ((type & group.bits) == 0)
            continue;
        for (const wchar_t* key : group.keys)
            if (key != nullptr)
                awUserPreference::reset(key);
    }
}
