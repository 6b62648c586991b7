#pragma once
// The marker colour library picture, 146 units wide, four parts stacked from the top: the brand
// strip (0), the standard colour group with its Illustration and Design tabs and the colour bar
// that picks a colour group (1), the selected colour's view (2) and the user's custom colours
// (3). TpFerloLibraryImage builds, lays out and composes them and answers the window's hit
// tests; TpFerloColorGroup is the class of both colour groups. Ids: a swatch is its colour's
// command id; the arrows as TpBrushTablet's; the tabs 16777153 + 2i (Illustration) and
// 16777154 + 2i (Design); the bars 16777120 + 2i. Main thread only.

#include "TpFerloLibraryViews.h"
#include "TpPaletteImage.h"

#include <memory>

class TpFerloLibraryController;

class TpFerloColorGroup : public TpBrushTablet {
public:
    static const PaintColor FERLO_ACTIVE_GROUP_COLOR;   // black
    static const PaintColor FERLO_ROLLOVER_GROUP_COLOR; // 75 grey
    static const PaintColor FERLO_INACTIVE_GROUP_COLOR; // 150 grey
    static constexpr std::uint32_t kIllustrationTabBase = 16777153u;
    static constexpr std::uint32_t kDesignTabBase = 16777154u;

    TpFerloColorGroup(int index, int x, int y, int cellWidth, int cellHeight, int capacity, int columns,
                      TpFerloLibraryController* controller, bool custom, int titleFlags, ArrowAlignType alignment,
                      bool hasTabs, bool allowEdit);
    ~TpFerloColorGroup() override;

    int contentWidth() const override;
    void resetHotSpots(TpToolTipController* controller) override;
    TpBrushIconOverlay* getHotSpot(int id) const override;
    void updateTabletData(int id) override;
    bool isNeedUpdateAfterClick(int id) const override;
    void setVisibility(bool expanded) override { TpBrushTablet::setVisibility(expanded); }
    using TpBrushTablet::setVisibility;
    void setPosition(int x, int y) override;
    void render(int x, int y, ImageBlender* blender, ilSPMemoryImg* target, ilSPMemoryImg*) override;
    bool pointInGroup(int x, int y) const override;
    void removeAllOverlay() override;
    void init() override;
    void setViewScale(int scale) override;
    void getBrushPosition(int x, int y, int index, int& bx, int& by) const override;
    int calculateHeight(bool expanded) const override;
    awString::IString presetDisplayName(int id) const override;

    virtual void initFerloColors();
    virtual void initCustomFerloColors();
    virtual void initColorBar(int x, int y);
    void initGroupTabs(int, int y);
    void AddOverlay(int id, std::uint32_t packedColor, bool pressed);

    bool isCustomGroup() const { return m_custom; }
    TpFerloColorBar* getColorBar() const { return m_colorBar.get(); }
    TpBrushIconOverlay* illustrationTab() const { return m_illustrationTab.get(); }
    TpBrushIconOverlay* designTab() const { return m_designTab.get(); }
    int illustrationTabId() const { return static_cast<int>(kIllustrationTabBase + 2u * static_cast<std::uint32_t>(m_index)); }
    int designTabId() const { return static_cast<int>(kDesignTabBase + 2u * static_cast<std::uint32_t>(m_index)); }

private:
    bool standard() const { return m_hasTabs && !m_custom; }

    TpFerloLibraryController* m_controller;
    std::unique_ptr<TpFerloImageIconGenerator> m_swatches;
    std::unique_ptr<TpBrushIconOverlay> m_designTab, m_illustrationTab;
    aw::Reference<ilSPMemoryImg> m_tabImages[8];
    bool m_hasTabs;
    std::unique_ptr<TpFerloColorBar> m_colorBar;
    bool m_custom;
};

class TpFerloLibraryImage : public TpPaletteImage {
public:
    static const PaintColor FERLO_LINE_COLOR; // (140, 140, 140)
    static const int FERLO_MARGIN_HORIZONTAL; // 5
    static const int kWidth = 146;

    TpFerloLibraryImage(TpFerloLibraryController* controller, int viewScale);
    ~TpFerloLibraryImage() override;

    // Builds the four parts; the window calls it once, then gives the picture its image and
    // refreshes.
    void InitFerloLibrary();

    int contentHeight() const override { return visibleContentHeight(); }
    int contentWidth() const override;
    int visibleContentHeight() const override;
    int getHotSpotId(int x, int y) const override;
    TpBrushIconOverlay* getHotSpot(int id) const override;
    using TpPaletteImage::getHotSpot;
    int minimumContentHeight() const override;
    bool isAllowEdit(int index) const override;
    bool SetPressedMenu(int index, int id) override;
    void updateImagePosition() override;
    bool cleanUp() override;
    bool reset(bool) override;
    bool refresh() override;
    void Init() override;
    int usedTabletsHeight(int) const override { return 0; }
    void GenerateCompositedImg() override;
    virtual void initColors();
    virtual void setGroupVisibility(int index);

    bool isColorBarID(int id) const;
    TpCurrentColorInfoView* getCurrentColorInfoView() const { return m_currentColorView; }
    TpFerloColorGroup* standardGroup() const { return m_standardGroup; }
    TpFerloColorGroup* customGroup() const { return m_customGroup; }
    // The release of a click: while a press asked for it, the pressed button goes back and the
    // part acts (an arrow collapses or expands, a tab or a bar chooses).
    bool ResetFerloButton(int index, int id);

private:
    TpFerloLibraryController* m_controller;
    TpFerloColorGroup* m_standardGroup = nullptr;
    TpFerloColorGroup* m_customGroup = nullptr;
    TpCurrentColorInfoView* m_currentColorView = nullptr;
};
