#pragma once
// The logic behind the marker colour library window: which marker colour is selected and in
// which part of the library (0 brand strip, 1 standard colour group, 2 current colour view,
// 3 custom colour set, -1 none); a pick makes the colour the paint colour through a recorded
// "ChangeColor"; the drags that copy, insert, swap and remove the user's custom colours; the
// press state one click shares between the window and the library's parts; the two collapse
// preferences and the colourless-blender mode; and colour resets. The colours themselves live in
// TpFerloPresets.
//
// instance() makes the one controller through the installed maker (the window's); without one
// the controller is headless: its window hooks do nothing. Main thread only.

#include "TpToolTipController.h"

#include "PaintColor.h"
#include "awPreferenceResetEventHandler.h"
#include "awStringIString.h"

class TpFerloLibraryController : public TpToolTipController, public awPreferenceResetEventHandler {
public:
    using Maker = TpFerloLibraryController* (*)();

    static TpFerloLibraryController* instance();
    // Whether instance() has made the controller: a library never made has no window to show,
    // and asking must not build it (its window and the colour store are slow to make).
    static bool sMade();
    // The controller instance() makes from now on; null for the headless one.
    static void sInstallMaker(Maker maker);
    // Destroys the instance (tests); the next instance() makes another.
    static void sDestroy();

    TpFerloLibraryController();
    ~TpFerloLibraryController() override;
    TpFerloLibraryController(const TpFerloLibraryController&) = delete;
    TpFerloLibraryController& operator=(const TpFerloLibraryController&) = delete;

    // --- The window's hooks; nothing without a window.
    void addToolTip(int, int, int, int, const awString::IString&) override {}
    void removeAllToolTips() override {}
    virtual void destroy() {}
    // Records the library as shown or hidden for the next start; the window shows or hides itself
    // first.
    virtual void show();
    virtual void hide();
    virtual bool isVisible() { return false; }
    // The library picture changed height.
    virtual void notifyNeedsResize() {}
    // The library must be drawn anew; rebuild: from the store, picking the selected colour again.
    virtual void notifyColorChanged(bool /*rebuild*/) {}
    virtual int viewScale() { return 1; }
    virtual void getLeftTopCorner(int& x, int& y) { x = y = 0; }

    // --- Selection
    // Selects colorId in part groupId; a known colour other than the selected one becomes the
    // paint colour and is remembered for the next start. An id that names no colour (a tab, a
    // bar, an arrow) is stored as the selection, the paint colour unchanged.
    virtual void setSelected(int colorId, int groupId);
    // Clears a selection (when there is one) and redraws the library.
    virtual void setSelectedEmptyColor();
    virtual void setSelectedColorId(int id) { m_selectedColorId = id; }
    virtual int getSelectedColorId() const { return m_selectedColorId; }
    virtual int getInitialSelectedIdonMouseDown() const { return m_idAtMouseDown; }
    virtual void setSelectedIdonMouseDown(int id) { m_idAtMouseDown = id; }
    virtual int getSelectedGroupId() const { return m_selectedGroupId; }

    // --- Drags
    // A drag of the selected colour ended on colorId (negative: no colour) in part groupId
    // (negative: outside the library).
    virtual void changeSelected(int colorId, int groupId);
    virtual bool isSelectedAllowDraged() { return isAllowDragOut(m_idAtMouseDown); }
    virtual bool isAllowDragOut(int id);
    virtual bool isAllowDragIn(int id);
    virtual bool isAllowDelete(int id);

    virtual void addFerloColorSort(const awString::IString&) {}
    virtual void resetFerloColorSort() {}
    virtual void resetColorSortIndex() {}
    virtual void onMouseWheel(int, int, int) {}

    // Colour reset (bit 2): the custom colours go, both groups expand, a custom selection clears.
    void OnToResetData(awPersistentData::PrefResetType type) override;
    void OnToUpdateUI(awPersistentData::PrefResetType) override {}
    // The paint colour changed; a change made by anything but this controller clears the selection.
    virtual void notifyColorChanged(const PaintColor& color, void* sender);

    // Makes color the paint colour (a recorded "ChangeColor" from this controller) and the tool
    // that paints with the current brush current again.
    void pickColor(const PaintColor& color);
    void setCurrentColorSort(int sort) { m_currentColorSort = sort; }
    int getCurrentColorSort() const { return m_currentColorSort; }
    void setColorlessMode(bool on);
    bool getColorlessMode() const { return m_colorlessMode; }
    // The window's close box: a recorded "DisplayEditors" for the library.
    void onClose();
    void initialColorSortControll() {}

    // The click's pressed flags and the bars' pointer positions (palette units).
    bool tabPressed = false;
    bool colorBarPressed = false;
    bool complementaryBarPressed = false;
    int colorBarPointerX = 0;
    int complementaryBarPointerX = 0;

    bool* standardGroupCollapsed() const { return m_standardGroupCollapsed; }
    bool* customGroupCollapsed() const { return m_customGroupCollapsed; }

    static const wchar_t* const kStandardGroupCollapsedKey; // "FerloStandardGroupCollapsed"
    static const wchar_t* const kCustomGroupCollapsedKey;   // "FerloCustomGroupCollapsed"

private:
    // The colour remembered for the next start, as the canvas keeps it.
    static void rememberInitialColor(int groupId, int colorId);

    int m_selectedColorId = -1;
    int m_idAtMouseDown = -1;
    int m_selectedGroupId = -1;
    int m_currentColorSort = 0;
    bool* m_standardGroupCollapsed = nullptr;
    bool* m_customGroupCollapsed = nullptr;
    bool m_colorlessMode = false;
};
