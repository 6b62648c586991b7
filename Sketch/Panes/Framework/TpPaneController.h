#pragma once
// The base of the pane controllers (tool pane, layer pane, brush pane, notification pane),
// through which the rest of the application shows, hides, runs, moves and places a pane. A
// controller does not own its pane (TpPaneMgr does) and reaches it only through pane().
// Concrete controllers store the pane's frame and visibility in storeFrameInfo (never while the
// pane is positioning). Main thread only.

#include "awPreferenceResetEventHandler.h"
#include "awUIRectangle.h"

class TpPane;

class TpPaneController : public awPreferenceResetEventHandler {
public:
    ~TpPaneController() override;

    void OnToUpdateUI(awPersistentData::PrefResetType) override {}

    // A realized pane is redrawn whole, an unrealized one realized (its onInit and placing run);
    // then it is raised.
    virtual void show();
    virtual void hide();
    // As show, the pane made modal before it is realized; the code given to stopModal.
    virtual int showModal();
    virtual void stopModal(int code);
    virtual bool isVisible();
    // The user pressed the pane's close button.
    virtual void onClose() {}
    // Moves the realized pane by (dx, dy) screen points and stores its frame; false (nothing
    // stored) when the pane is not realized.
    virtual bool movePane(double dx, double dy);
    virtual void storeFrameInfo() {}
    virtual TpPane* pane() = 0;

    // The pane's frame in screen points.
    awUI::Rectangle paneFrame();

    // The docking storeFrameInfo keeps of pane, as its positionPane reads it back: the dock
    // position on the main window and the offset there (TpPane::getDockOffset); 0 and
    // (kNeverPlaced, kNeverPlaced) of the modeless-dialog manager when the pane floats.
    static void dockingToKeep(TpPane const& pane, int& pos, int& x, int& y);

    // Puts pane at its default place, shown or hidden, with its positioning flag set throughout
    // so that no frame is stored on the way. A null pane is only hidden (and shown again).
    static void positionPane(TpPaneController* controller, TpPane* pane, bool show);
};
