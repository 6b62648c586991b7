#pragma once
// One block of a palette picture: an optional title bar 17 units high (background strip, name,
// an arrow that collapses or expands the block) over a grid of equal cells, each an icon button
// with its hot spot and tooltip. Geometry is in palette units (pixels at view scale 1) with y
// growing upward: a block's y is its top edge, the block lies below it; at view scale 2 every
// drawn position and size doubles. The palette picture itself and the marker colour library's
// parts derive from it. Main thread only.

#include "TpIconImage.h"
#include "TpToolTipController.h"

#include "PaintColor.h"
#include "awHotRegion.h"
#include "awReference.h"
#include "awStringIString.h"
#include "ilSPMemoryImg.h"

#include <cstdint>
#include <memory>

class ImageBlender;
class TpBrushIconOverlay;
class TpBrushSet;

class TpBrushTablet : public TpIconImage {
public:
    static const int TITLE_HEIGHT; // 17
    static const int ICON_SPACING; // 3, the gap between cells
    // The arrow ids of block i: collapsed-arrow 16777168 + 2i (expands), expanded-arrow + 1.
    static constexpr std::uint32_t kCollapsedArrowBase = 16777168u;

    // 1: the arrow centred in the title bar and no name; 2: the arrow at the right, the name at
    // the left; any other value draws neither.
    enum ArrowAlignType : int { eArrowCentred = 1,
                                eArrowRight = 2 };

    // Every integer -1, a title bar, alignment 2, no icon set (the palette picture's form).
    TpBrushTablet();
    // flags bit 0: a title bar, whose arrows are made at once at (x, y).
    TpBrushTablet(int index, int x, int y, int cellWidth, int cellHeight, int capacity, int columns, int flags,
                  ArrowAlignType alignment);
    // At (0, 0); the arrows are made when the block is first placed.
    TpBrushTablet(int index, int cellWidth, int cellHeight, int capacity, int columns, int flags,
                  ArrowAlignType alignment);
    ~TpBrushTablet() override;
    TpBrushTablet(const TpBrushTablet&) = delete;
    TpBrushTablet& operator=(const TpBrushTablet&) = delete;

    void MarkDirty() override { m_dirty = true; }
    virtual int contentHeight() const { return calculateHeight(true); }
    virtual int contentWidth() const;
    virtual int visibleContentHeight() const { return calculateHeight(m_expanded); }
    virtual int minimumHeight() const { return 11; }
    virtual int imageWidth() const { return contentWidth() * m_viewScale; }
    virtual int imageHeight() const { return contentHeight() * m_viewScale; }
    virtual int visibleImageHeight() const { return visibleContentHeight() * m_viewScale; }
    virtual int minimumImageHeight() const { return minimumHeight() * m_viewScale; }
    virtual void setBrushes(int capacity);
    virtual void resetHotSpots(TpToolTipController* controller);
    // The id of the hot spot under the point; -1 for none.
    virtual int getHotSpotId(int x, int y) const;
    virtual void addHotSpot(unsigned id, int x, int y, int width, int height);
    // An arrow id: the arrow shown now; else the icon with that id; null.
    virtual TpBrushIconOverlay* getHotSpot(int id) const;
    virtual bool isArrowUp(int id) const { return id == static_cast<int>(expandedArrowId()); }
    virtual bool isArrowDown(int id) const { return id == static_cast<int>(collapsedArrowId()); }
    virtual bool isArrow(int id) const { return isArrowUp(id) || isArrowDown(id); }
    virtual void updateTabletData(int) {}
    virtual bool isNeedUpdateAfterClick(int) const { return false; }
    virtual awString::IString displayName() const { return m_name; }
    virtual void setVisibility(bool expanded) { m_expanded = expanded; }
    virtual void setPosition(int x, int y);
    virtual void render(int x, int y, ImageBlender* blender, ilSPMemoryImg* target, ilSPMemoryImg* unused);
    virtual bool pointInGroup(int x, int y) const;
    virtual int getIndex() const { return m_index; }
    // The collapsed arrow expands, the expanded one collapses; any other id changes nothing.
    virtual bool setVisibility(int hotSpotId);
    virtual int getLastIndex() const;
    virtual void removeAllOverlay() {}
    virtual void init() {}
    virtual void setViewScale(int scale) { m_viewScale = scale; }
    virtual void initArrows(int x, int y);
    // A picture of width by height pixels holding text in one line, cut with "..." to fit.
    virtual aw::Reference<ilSPMemoryImg> createStringImage(const awString::IString& text, int width, const PaintColor& colour,
                                                           float fontSize, float height, const awString::IString& fontName,
                                                           bool bold, bool italic, bool underline, bool strikethrough,
                                                           float unused, bool centred);
    // The lower-left corner of cell i of a block whose top is at (x, y).
    virtual void getBrushPosition(int x, int y, int i, int& cellX, int& cellY) const;
    virtual void getArrowPosition(int& x, int& y) const;
    virtual int calculateHeight(bool expanded) const;
    // The tooltip of icon id: the brush library's display name.
    virtual awString::IString presetDisplayName(int id) const;
    virtual void loadImages();

    int column() const { return m_columns; }
    int getCapacity() const { return m_capacity; }
    bool isVisibile() const { return m_expanded; }
    bool isDirty() const { return m_dirty; }
    bool isActive() const { return m_active; }
    bool isRolledOver() const { return m_rolledOver; }
    bool isEditable() const { return m_editable; }
    int x() const { return m_x; }
    int y() const { return m_y; }
    int viewScale() const { return m_viewScale; }
    int cellWidth() const { return m_cellWidth; }
    int cellHeight() const { return m_cellHeight; }
    const awString::IString& name() const { return m_name; }
    void setName(const awString::IString& name);
    void setBackground(const awString::IString& name);
    void setActiveBackground(const awString::IString& name);
    void setActive(bool active) { m_active = active; }
    void setRollOver(bool rolledOver) { m_rolledOver = rolledOver; }
    void setArrowTooltips(const awString::IString& whenExpanded, const awString::IString& whenCollapsed);
    TpBrushIconOverlay* getCurrentArrowIcon() const;
    // Appends an icon, named pictures, at the next cell; a full set refuses it. True.
    bool AddOverlay(unsigned id, const awString::IString& normal, const awString::IString& rollOver,
                    const awString::IString& pressed, bool, bool);
    void renderArrows(int x, int y, ImageBlender* blender, ilSPMemoryImg* target);
    // A new picture width wide, the strip's height high, row r the strip's r-th pixel.
    static aw::Reference<ilSPMemoryImg> generateArrowBackGround(int width, ilSPMemoryImg* strip);
    TpBrushSet* brushSet() const { return m_brushSet.get(); }
    const awHotRegion& hotRegion() const { return m_hotRegion; }
    std::uint32_t collapsedArrowId() const { return kCollapsedArrowBase + 2u * static_cast<std::uint32_t>(m_index); }
    std::uint32_t expandedArrowId() const { return collapsedArrowId() + 1u; }

    // --- Drawing helpers in pixels, row 0 at the bottom, cut to the target.
    // A rectangle filled with the packed colour through the blender's rule.
    static void fillPixels(ImageBlender* blender, ilSPMemoryImg* target, int x, int y, int width, int height,
                           std::uint32_t packed);
    static void fillPixels(ImageBlender* blender, ilSPMemoryImg* target, int x, int y, int width, int height,
                           const PaintColor& colour);
    // The whole picture with its lower-left pixel at (x, y); nothing for a null picture.
    static void drawPixels(ImageBlender* blender, ilSPMemoryImg* target, ilSPMemoryImg* picture, int x, int y);
    // A new transparent width by height four-channel picture.
    static aw::Reference<ilSPMemoryImg> newImage(int width, int height);

protected:
    void _initArrows(int x, int y, bool centred);

    int m_capacity = -1;
    int m_columns = -1;
    int m_x = -1, m_y = -1;
    int m_cellWidth = -1, m_cellHeight = -1;
    int m_index = -1;
    bool m_dirty = false;
    bool m_expanded = true;
    bool m_active = false;
    bool m_rolledOver = false;
    awString::IString m_name;
    std::unique_ptr<TpBrushIconOverlay> m_expandedArrow;
    std::unique_ptr<TpBrushIconOverlay> m_collapsedArrow;
    aw::Reference<ilSPMemoryImg> m_nameImage;
    std::unique_ptr<TpBrushSet> m_brushSet;
    aw::Reference<ilSPMemoryImg> m_collapsedArrowImages[4];
    aw::Reference<ilSPMemoryImg> m_expandedArrowImages[4];
    aw::Reference<ilSPMemoryImg> m_background, m_activeBackground, m_rollOverBackground;
    int m_loadedScale = 0;
    awHotRegion m_hotRegion;
    bool m_editable = true;
    int m_flags = 3;
    ArrowAlignType m_alignment = eArrowRight;
    awString::IString m_expandedTooltip, m_collapsedTooltip;
    awString::IString m_backgroundName, m_activeBackgroundName;
    int m_viewScale = 1;
};
