#pragma once
// The composited picture of a floating palette and the hit testing behind it: a top toolbar 26
// units high with up to three buttons (brush resize, brush properties, the group marking menu),
// and below it a stack of blocks (TpBrushTablet), drawn into one image that a window shows. It
// answers which hot spot lies under a point, keeps the roll-over and pressed states of buttons
// and icons and registers tooltips. Coordinates as TpBrushTablet's. Hot-spot ids: -2 the
// marking-menu button, -3 the edit button, -4 the resize button, the blocks' arrows and icons;
// -1 none. Main thread only.

#include "TpBrushTablet.h"

#include <memory>
#include <vector>

class TpBrushPaletteController;
class TpMarkingMenu;

class TpPaletteImage : public TpBrushTablet {
public:
    static const int MARGIN_HORIZONTAL;         // 2
    static const int TOP_TOOLBAR_HEIGHT;        // 26
    static const PaintColor kClrBkgdToolbar;    // (240, 240, 240)
    static const PaintColor kClrBkgdButtonArea; // (134, 132, 132)
    static const PaintColor kClrLineToolbar;    // (55, 0, 0)
    static const PaintColor kClrLineColor;      // (140, 140, 140)

    explicit TpPaletteImage(int viewScale);
    ~TpPaletteImage() override;

    // The resource picture at view scale 1; above, its "@2x" form first, else the plain one.
    // Null when neither exists.
    static aw::Reference<ilSPMemoryImg> loadImage(const awString::IString& name, int viewScale);

    int contentHeight() const override;
    int contentWidth() const override;
    int visibleContentHeight() const override;
    int imageWidth() const override { return contentWidth() * m_viewScale; }
    int imageHeight() const override { return visibleContentHeight() * m_viewScale; }
    int visibleImageHeight() const override { return visibleContentHeight() * m_viewScale; }
    int minimumImageHeight() const override { return minimumContentHeight() * m_viewScale; }
    void resetHotSpots(TpToolTipController* controller) override;
    int getHotSpotId(int x, int y) const override;
    TpBrushIconOverlay* getHotSpot(int id) const override;
    bool isArrow(int id) const override;
    void setViewScale(int scale) override;
    void loadImages() override;

    virtual int minimumContentHeight() const;
    virtual TpBrushTablet* getHotTablet(int index) const;
    virtual TpBrushTablet* getHotTablet(int x, int y) const;
    virtual int getTabletIndex(int x, int y) const;
    virtual bool isMarkMenu(int id) const { return id == -2; }
    virtual bool isResizeButton(int id) const { return id == -4; }
    virtual bool isEditButton(int id) const { return id == -3; }
    virtual bool isAllowEdit(int id) const { return id >= 0 && !isArrow(id); }
    virtual int startGroupMM(TpBrushPaletteController* controller, int x, int y);
    virtual void toggle() {}
    virtual void edit(bool) {}
    // True when the roll-over changed (the caller redraws).
    virtual bool SetRollOverMenu(TpBrushIconOverlay* overlay);
    virtual bool SetRollOverGroup(int index);
    virtual bool SetActiveGroup(int index);
    virtual bool SetPressedMenu(int tabletIndex, int id);
    virtual bool ResetButton(int id);
    virtual void updateImagePosition();
    virtual bool cleanUp();
    virtual bool reset(bool) { return true; }
    virtual bool refresh();
    virtual void Init();
    virtual void InitButtonImages() { loadImages(); }
    virtual void InitMarkingMenu();
    virtual void InitTopbarButtons();
    virtual int usedTabletsHeight(int n) const;
    virtual void setToolTipController(TpToolTipController* controller) { m_toolTipController = controller; }
    virtual void GenerateCompositedImg();
    virtual void handleMMSelection(TpBrushPaletteController*, int) {}
    virtual void updateGroupMM(TpBrushPaletteController*) {}
    virtual awString::IString getResizeButtonTooltip() const { return {}; }
    virtual awString::IString getEditButtonTooltip() const { return {}; }

    // The window's image; the composited image draws into its pixels.
    void SetImage(ilSPMemoryImg* target);
    void AllocateCompositedImage();
    // Recomposes when dirty; a new reference to the composited image (null before SetImage).
    aw::Reference<ilSPMemoryImg> GetImage();
    void ForceUpdate(int viewScale);
    TpBrushIconOverlay* getHotSpot(int x, int y) const { return getHotSpot(getHotSpotId(x, y)); }

    const std::vector<TpBrushTablet*>& tablets() const { return m_tablets; }
    // Takes the block (the palette owns it).
    void addTablet(TpBrushTablet* tablet) { m_tablets.push_back(tablet); }
    TpBrushIconOverlay* rolledOverOverlay() const { return m_rolledOver; }
    TpBrushIconOverlay* pressedOverlay() const { return m_pressed; }
    bool isArrowPressed() const { return m_arrowPressed; }
    TpBrushIconOverlay* resizeButton() const { return m_resizeButton.get(); }
    TpBrushIconOverlay* editButton() const { return m_editButton.get(); }
    TpBrushIconOverlay* markingMenuButton() const { return m_markingMenuButton.get(); }
    ilSPMemoryImg* compositedImage() const { return m_composited.get(); }
    int cellSize() const { return m_cellSize; }

protected:
    void deleteTablets();

    std::vector<TpBrushTablet*> m_tablets;
    int m_cellSize = 40;
    int m_tabletCountHint = 10;
    int m_cellsPerTablet = 18;
    aw::Reference<ilSPMemoryImg> m_target;
    aw::Reference<ilSPMemoryImg> m_composited;
    TpBrushIconOverlay* m_rolledOver = nullptr;
    TpBrushIconOverlay* m_pressed = nullptr;
    TpToolTipController* m_toolTipController = nullptr;
    bool m_arrowPressed = false;
    std::unique_ptr<TpBrushIconOverlay> m_resizeButton, m_editButton, m_markingMenuButton;
    std::unique_ptr<TpMarkingMenu> m_groupMenu;
    aw::Reference<ilSPMemoryImg> m_resizeImages[4], m_editImages[4], m_markingMenuImages[4];
    aw::Reference<ilSPMemoryImg> m_paletteBackground;
    int m_buttonsLoadedScale = 0;
    int m_backgroundLoadedScale = 0;
};
