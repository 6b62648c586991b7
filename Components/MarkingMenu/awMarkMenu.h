#pragma once
// A radial menu of up to sixteen items around the point where the pen went down. The model turns
// the pen's travel into a current item; the platform menu runs the interaction. Every menu is made
// by create(), which calls the maker the platform installed; without one it makes an
// awPortableMarkMenu. The menu owns its items. Main thread only.

#include "awMarkItem.h"
#include "awStringIString.h"
#include "awVector.h"

class awMarkImageItem;

class awMarkMenu {
public:
    using Maker = awMarkMenu* (*)();

    static float gDefaultActivationRadius;      // 25 points
    static float gDefaultDeactivationRadius;    // 250 points
    static float gDefaultHoleRadius;            // 36 points: where items begin
    static bool gDefaultWarpToKeepOnscreen;     // true; has no effect (the Qt pop-up moves clear
                                                // of the screen's edge, never the pointer)
    static float gDefaultRadialTrackingTolerance;  // pi/2
    static constexpr int kShowItemsTimerDelay = 100;         // milliseconds
    static constexpr int kShowGesturedItemTimerDelay = 100;  // milliseconds
    // The deactivation radius while the pen is marking, so a long mark never goes out of bounds.
    static constexpr float kGestureDeactivationRadius = 10000.0f;

    // The caller owns the new menu.
    static awMarkMenu* create();
    static void setMaker(Maker maker);          // null restores the portable menu

    awMarkMenu();
    virtual ~awMarkMenu();
    awMarkMenu(const awMarkMenu&) = delete;
    awMarkMenu& operator=(const awMarkMenu&) = delete;

    awMarkItem* addItem(awMarkItem* item);      // takes ownership
    // Compass 18 takes the next automatic point (4, 3, 2, 1, 0, 15, ...). Null for a compass
    // outside 0 to 15 or one an item already holds.
    awMarkImageItem* addImageItem(const awString::IString& normalImage, const awString::IString& selectedImage,
                                  const awString::IString& disabledImage, const awString::IString& tooltip,
                                  int command, int compass);

    int itemCount() const { return m_items.size(); }
    awMarkItem* item(int index) const;          // null outside 0 to count - 1
    awMarkItem* itemAtCompass(int compass) const;
    int cmdAtCompass(int compass) const;        // 0 for an empty point

    const awString::IString& name() const { return m_name; }
    void setName(const awString::IString& name) { m_name = name; }
    float activationRadius() const { return m_activationRadius; }
    float deactivationRadius() const { return m_deactivationRadius; }
    void setDeactivationRadius(float radius) { m_deactivationRadius = radius; }
    float holeRadius() const { return m_holeRadius; }
    bool isTight() const { return m_tight; }
    bool warpToKeepOnscreen() const { return m_warpToKeepOnscreen; }
    void setWarpToKeepOnscreen(bool warp) { m_warpToKeepOnscreen = warp; }

    void showItems() { m_itemsShowing = true; }
    void hideItems() { m_itemsShowing = false; }
    bool areItemsShowing() const { return m_itemsShowing; }
    bool isOutOfBounds() const { return m_outOfBounds; }
    virtual void setOutOfBounds(bool outOfBounds) { m_outOfBounds = outOfBounds; }

    awMarkItem* currentItem() const { return m_currentItem; }
    awMarkItem* selectedItem() const;           // the current item when its state is selected

    virtual void setCenterImage(const awString::IString& normal, const awString::IString& rollover);
    // Runs one interaction with the pen at the screen point (x, y), y up, and answers the chosen
    // command id, or 0 when nothing was chosen.
    virtual int commandSelectedByUser(float x, float y, bool shouldPreview) = 0;
    virtual void draw(awMarkRender& render, bool withShadows);
    virtual bool goToParent(float x, float y);  // menus have no parent here: false
    // (x, y) relative to the menu centre, y up.
    virtual void selectItemAt(float x, float y, bool ignoreWhenHidden);
    virtual void selectItem(int index);
    virtual void drawSelf(awMarkRender& render);
    // Tells the platform that the item's look changed.
    virtual void clobberItem(awMarkItem* item);

protected:
    // Clears the selection of the previous interaction and hides the items.
    void resetForInteraction();

private:
    void makeCurrent(awMarkItem* item, bool selectEvenIfDisabled);

    aw::vector<awMarkItem*> m_items;
    awString::IString m_name{L"untitled"};
    float m_activationRadius;
    float m_deactivationRadius;
    float m_holeRadius;
    bool m_tight = true;
    bool m_itemsShowing = true;
    bool m_outOfBounds = false;
    awMarkItem* m_currentItem = nullptr;
    bool m_warpToKeepOnscreen;
    int m_nextAutomaticCompass = 4;
    float m_radialTrackingTolerance;
};
