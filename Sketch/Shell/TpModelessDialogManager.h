#pragma once
// Where the floating and docked tool windows (brush editor, brush palette or pane, colour
// editor, marker-colour library, layers editor or pane, image colour editor, tool palette or
// pane) were, how big they were and whether they were open, kept from one run to the next as
// user preferences. The windows read and write their state through the accessors; the panel
// link records visibility through persistVisible; the start-up reopens what was open through
// TpPanelLink; a preference reset puts whole groups back to their defaults.
//
// One per process (theOne(), made on first use). A position of (kNeverPlaced, kNeverPlaced)
// means that the window has never been placed. A docked pane's dock offset is its place on the
// main window (TpPane::getDockOffset), which it comes back to. Main thread only.

#include "TpPanelLink.h"
#include "awPreferenceResetEventHandler.h"
#include "awPoint.h"

#include <cstdint>

class TpModelessDialogManager final : public awPreferenceResetEventHandler {
public:
    static constexpr std::int32_t kNeverPlaced = 32767;

    static TpModelessDialogManager& theOne();

    void getBrushEditorPosition(int& x, int& y) const { read(m_brushEditorPosition, x, y); }
    void setBrushEditorPosition(int x, int y) { write(m_brushEditorPosition, x, y); }
    bool getBrushEditorVisible() const { return *m_brushEditorVisible; }
    void setBrushEditorVisible(bool visible) { *m_brushEditorVisible = visible; }

    void getBrushPalettePosition(int& x, int& y) const { read(m_brushPalettePosition, x, y); }
    void setBrushPalettePosition(int x, int y) { write(m_brushPalettePosition, x, y); }
    bool getBrushPaletteVisible() const { return *m_brushPaletteVisible; }
    void setBrushPaletteVisible(bool visible) { *m_brushPaletteVisible = visible; }
    int getBrushPaletteDockPosition() const { return *m_brushPaletteDockPosition; }
    void setBrushPaletteDockPosition(int position) { *m_brushPaletteDockPosition = position; }
    void getBrushPaletteDockOffset(int& x, int& y) const { read(m_brushPaletteDockOffset, x, y); }
    void setBrushPaletteDockOffset(int x, int y) { write(m_brushPaletteDockOffset, x, y); }
    void getBrushPaletteSize(int& width, int& height) const { read(m_brushPaletteSize, width, height); }
    void setBrushPaletteSize(int width, int height) { write(m_brushPaletteSize, width, height); }

    void getFerloLibraryPosition(int& x, int& y) const { read(m_ferloLibraryPosition, x, y); }
    void setFerloLibraryPosition(int x, int y) { write(m_ferloLibraryPosition, x, y); }
    bool getFerloLibraryVisible() const { return *m_ferloLibraryVisible; }
    void setFerloLibraryVisible(bool visible) { *m_ferloLibraryVisible = visible; }

    void getColorEditorPosition(int& x, int& y) const { read(m_colorEditorPosition, x, y); }
    void setColorEditorPosition(int x, int y) { write(m_colorEditorPosition, x, y); }
    bool getColorEditorVisible() const { return *m_colorEditorVisible; }
    void setColorEditorVisible(bool visible) { *m_colorEditorVisible = visible; }

    void getLayersEditorPosition(int& x, int& y) const { read(m_layersEditorPosition, x, y); }
    void setLayersEditorPosition(int x, int y) { write(m_layersEditorPosition, x, y); }
    bool getLayersEditorVisible() const { return *m_layersEditorVisible; }
    void setLayersEditorVisible(bool visible) { *m_layersEditorVisible = visible; }

    void getImageColorEditorPosition(int& x, int& y) const { read(m_imageColorEditorPosition, x, y); }
    void setImageColorEditorPosition(int x, int y) { write(m_imageColorEditorPosition, x, y); }
    void getImageColorEditorSize(int& width, int& height) const { read(m_imageColorEditorSize, width, height); }
    void setImageColorEditorSize(int width, int height) { write(m_imageColorEditorSize, width, height); }

    void getToolPalettePosition(int& x, int& y) const { read(m_toolPalettePosition, x, y); }
    void setToolPalettePosition(int x, int y) { write(m_toolPalettePosition, x, y); }
    bool getToolPaletteVisible() const { return *m_toolPaletteVisible; }
    void setToolPaletteVisible(bool visible) { *m_toolPaletteVisible = visible; }
    int getToolPaletteDockPosition() const { return *m_toolPaletteDockPosition; }
    void setToolPaletteDockPosition(int position) { *m_toolPaletteDockPosition = position; }
    void getToolPaletteDockOffset(int& x, int& y) const { read(m_toolPaletteDockOffset, x, y); }
    void setToolPaletteDockOffset(int x, int y) { write(m_toolPaletteDockOffset, x, y); }

    // The stored visibility of a panel the link names; the pads are not remembered (false,
    // and setting them does nothing).
    bool isVisible(TpPanelLink::Panel panel) const;
    void setVisible(TpPanelLink::Panel panel, bool visible);
    // What a panel link's persistVisible records: the panel is open at the next start.
    void persistVisible(TpPanelLink::Panel panel) { setVisible(panel, true); }

    // Shows, through the installed panel link, each window whose visibility is stored: brush
    // editor, colour editor, layers editor, brush palette, tool palette, marker-colour library.
    // Nothing without a link.
    void restoreStatesAtStartup();

    // Group 1 (brush editor and palette) on bits 0x11, group 2 (colour editor and marker-colour
    // library) on 0x12, group 3 (layers editor, image colour editor, tool palette) on 0x18.
    void OnToResetData(awPersistentData::PrefResetType type) override;
    void OnToUpdateUI(awPersistentData::PrefResetType) override {}

private:
    TpModelessDialogManager();
    ~TpModelessDialogManager() override;
    TpModelessDialogManager(const TpModelessDialogManager&) = delete;
    TpModelessDialogManager& operator=(const TpModelessDialogManager&) = delete;

    static void read(const awPoint* point, int& x, int& y)
    {
        x = point->x;
        y = point->y;
    }
    static void write(awPoint* point, int x, int y)
    {
        point->x = x;
        point->y = y;
    }
    bool* visibleFlag(TpPanelLink::Panel panel) const;

    awPoint* m_brushEditorPosition;
    bool* m_brushEditorVisible;
    awPoint* m_brushPalettePosition;
    bool* m_brushPaletteVisible;
    std::int32_t* m_brushPaletteDockPosition;
    awPoint* m_brushPaletteDockOffset;
    awPoint* m_brushPaletteSize;
    awPoint* m_ferloLibraryPosition;
    bool* m_ferloLibraryVisible;
    awPoint* m_colorEditorPosition;
    awPoint* m_colorEditorSize;
    awPoint* m_colorEditorPaletteSize;
    bool* m_colorEditorVisible;
    awPoint* m_layersEditorPosition;
    bool* m_layersEditorVisible;
    awPoint* m_imageColorEditorPosition;
    awPoint* m_imageColorEditorSize;
    awPoint* m_toolPalettePosition;
    bool* m_toolPaletteVisible;
    std::int32_t* m_toolPaletteDockPosition;
    awPoint* m_toolPaletteDockOffset;
};
