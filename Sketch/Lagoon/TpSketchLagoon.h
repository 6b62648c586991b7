#pragma once
// The lagoon: the panel in a lower corner of the canvas view from which the user opens the seven
// lagoon marking menus and reaches a few fixed commands (the current colour, the current tool,
// undo and redo, the notification spot). It holds the system's current painting colour, shows
// the current tool's icon and whether undo and redo are possible, and sees every pen event before
// the tools (OnPen...). Two modes, the full lagoon and its nub; two sides, right-handed at the
// lower-left corner and left-handed at the lower-right.
//
// Everything it draws and hit-tests exists twice, for normal and double-resolution screens; the
// set in use is the one HDImageUtil::isZazevaDeroHD chooses at that moment. Positions inside the
// panel are pixels of its image, row 0 at the bottom, as the view's are (y up).
//
// Made once by its canvas controller (through the maker sRegister installs), which owns it. The
// panel link reaches it through TpLagoonPanelPart. Main thread only.

#include "TpZazevaDeroController.h"

#include "awHotRegion.h"
#include "awMarkingMenu.h"

#include "PaintColor.h"
#include "awRTBSignal.h"
#include "awRTBSignalClient.h"
#include "awStringIString.h"
#include "ilSPMemoryImg.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class TpLagoonImage;
class TpLagoonOverlay;
class TpMMLagoonOverlay;
class TpToolIndicatorLagoonOverlay;
class TpColorIndicatorLagoonOverlay;
class awHotSpotOverlay;
class TpPenEvent;

class TpSketchLagoon : public TpZazevaDeroController::OwnedLagoon, public awRTB::SignalClient {
public:
    // Hot-spot ids are the item indices plus 1.
    enum Item : std::int32_t {
        eMM0 = 0, // to eMM0 + 6: the marking menus MM0 to MM6
        eNotification = 7,
        eCurColor = 8,
        eCurTool = 9,
        eUndo = 10,
        eRedo = 11,
        eItemCount = 12,
        eNoItem = 9999,
    };
    // Commands the fixed spots carry out.
    static constexpr int kNotificationCommand = 682;
    static constexpr int kColorsEditorCommand = 559;
    static constexpr int kBrushPaletteCommand = 513;
    static constexpr int kUndoCommand = 532;
    static constexpr int kRedoCommand = 533;
    // The system arrow among the canvas cursors.
    static constexpr int kArrowCursor = 9;

    // The layouts of the panel, as their texts stand: hot spots "Hotspot[name]=(x, y, r)" (r 25
    // when left out) and the panel position "Offset[name]=(x, y)", separated by ";".
    static const wchar_t* const kRightLagoonLayout;
    static const wchar_t* const kLeftLagoonLayout;
    static const wchar_t* const kRightNubLayout;
    static const wchar_t* const kLeftNubLayout;

    // The hot spot of name in a layout (names match whatever their case): "Hotspot[name]=(x, y, r)"
    // with r 25 when left out, in panel pixels of the normal set. False when the layout lacks the
    // name or gives fewer than two numbers.
    static bool sReadHotSpot(const awString::IString& layout, const wchar_t* name, unsigned& x, unsigned& y,
                             unsigned& radius);

    explicit TpSketchLagoon(TpZazevaDeroController* controller);
    ~TpSketchLagoon() override;
    TpSketchLagoon(const TpSketchLagoon&) = delete;
    TpSketchLagoon& operator=(const TpSketchLagoon&) = delete;

    // Installs the lagoon maker of the canvas controllers and registers the lagoon's part of the
    // panel link (TpLagoonPanelPart). At start-up, before the window exists.
    static void sRegister();
    static void sUnregister();
    // The lagoon of the current canvas controller; null without one.
    static TpSketchLagoon* sCurrent();

    // --- Pen input (view events; positions times the event's view scale are view pixels).
    // True when the pen is over an opaque pixel of the panel (the event is taken).
    bool OnPenMoveInAir(const TpPenEvent& event);
    // True when the lagoon took the press (a pen down or a right-button down).
    bool OnPenDown(const TpPenEvent& event);
    // The pen-held flag: the controller drops the drag while it is set.
    bool OnPenDrag(const TpPenEvent& event);
    // True when the press was the lagoon's.
    bool OnPenUp(const TpPenEvent& event);
    // Whether an opaque pixel of the panel lies at the view pixel (x, y).
    bool isPenOverLagoon(int x, int y);
    // Whether a pen-down at the event would be the lagoon's; nothing is taken or marked.
    bool wouldTakePenDown(const TpPenEvent& event);

    // --- Colour: components 0 to 1; out-of-range ones are clamped, NaN counts as 0.
    void SetCurrentColor(const PaintColor& colour);
    PaintColor currentColor() const;
    // The packed colour shown (red lowest, alpha highest).
    std::uint32_t packedColor() const;

    // --- The current tool's icon: by resource name, or ready pictures for the two sets (null
    // leaves a set without icon).
    void SetCurrentToolIcon(const awString::IString& name);
    void SetCurrentToolIcon(ilSPMemoryImg* icon, ilSPMemoryImg* doubleIcon);

    // --- Modes
    void setHandedness(bool leftHanded);
    void setNubMode(bool nub);
    bool isLeftHanded() const { return m_leftHanded; }
    bool isNub() const { return m_nubMode; }
    void showHotspotOverlay(bool show);
    bool hotspotOverlayShown() const { return m_showHotSpotMarkers; }
    // The view was resized: the panel takes its corner again.
    void updatePosition();
    // The menu definitions changed: the menu buttons are made again from them.
    void reloadMMOverlays();
    // Connects to the current document's undo manager when not connected.
    void updateUndoConnection();
    // Shows the composite of the set in use as the viewer's interface overlay.
    void updatePanel();

    // Panel size and position in view pixels, as of the last updatePanel.
    int getWidth() const { return m_panelWidth; }
    int getHeight() const { return m_panelHeight; }
    int panelX() const { return m_panelX; }
    int panelY() const { return m_panelY; }

    // --- What tests and benchmarks read.
    // set 0 normal, 1 double resolution.
    TpLagoonImage* lagoonImage(int set) const { return m_images[set].get(); }
    const awHotRegion& hotRegion(int set) const { return m_hotRegions[set]; }
    // The overlay of an item (0 to 11) in a set; null outside.
    TpLagoonOverlay* overlay(int set, int item) const;
    std::size_t markerCount(int set) const { return m_markers[set].size(); }
    int markedItem() const { return m_markedItem; }
    int pendingCommand() const { return m_pendingCommand; }
    bool isPenHeld() const { return m_penHeld; }
    bool undoAvailable() const { return m_undoAvailable; }
    bool redoAvailable() const { return m_redoAvailable; }
    // How many times updatePanel ran.
    int panelUpdates() const { return m_panelUpdates; }

private:
    struct Hit {
        bool inside = false;
        bool opaque = false;
        std::uint32_t id = awHotRegion::kNone;
    };

    void addMMOverlays();
    void removeMMOverlays();
    void resetHotSpots();
    void setAsLagoon();
    void setAsNub();
    void readLayout(const wchar_t* layout, const wchar_t* offsetName, const wchar_t* const* names, const int* indices,
                    int count);
    bool addHotSpotFromLayout(const awString::IString& layout, const wchar_t* name, unsigned index);
    bool getLayoutHotspotHD(const awString::IString& layout, const wchar_t* name, unsigned& x, unsigned& y,
                            unsigned& radius);
    void OnUndoQueueChange(bool changed);
    void restIndicators();
    int setInUse() const;
    // The hit test of a panel pixel (px, py) of the set in use.
    Hit hitPanelPixel(std::int64_t px, std::int64_t py);
    Hit hitEvent(const TpPenEvent& event);

    void setRollOverMenu(int item);
    void setPressedMenu(int item);
    void markItem(int item, int state);
    void resetOverlayState();
    void SetMenuItemsVisibility(int menuIndex, awMarkingMenu* menu, bool visible);
    void runCommand(int command);

    std::unique_ptr<TpLagoonImage> m_images[2];
    int m_panelWidth = 0, m_panelHeight = 0;
    int m_panelX = 0, m_panelY = 0;
    int m_viewWidth = 0;
    int m_markedItem = eNoItem;
    int m_pendingCommand = 0;
    TpZazevaDeroController* m_controller;
    bool m_leftHanded = false;
    bool m_nubMode = false;
    bool m_showHotSpotMarkers = false;
    bool m_penHeld = false;
    awHotRegion m_hotRegions[2];
    bool m_undoAvailable = false, m_redoAvailable = false;
    awRTB::Connection* m_undoConnection = nullptr;
    std::vector<awMarkingMenu::eLocation> m_compassList;
    std::vector<std::unique_ptr<TpMMLagoonOverlay>> m_menuOverlays[2];
    // Per set: colour indicator, tool indicator, notification, undo button, redo button.
    std::unique_ptr<TpColorIndicatorLagoonOverlay> m_colorIndicator[2];
    std::unique_ptr<TpToolIndicatorLagoonOverlay> m_toolIndicator[2];
    std::unique_ptr<TpToolIndicatorLagoonOverlay> m_notification[2];
    std::unique_ptr<TpMMLagoonOverlay> m_undoButton[2];
    std::unique_ptr<TpMMLagoonOverlay> m_redoButton[2];
    std::list<std::unique_ptr<awHotSpotOverlay>> m_markers[2];
    int m_panelUpdates = 0;
};
