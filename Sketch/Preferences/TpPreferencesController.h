#pragma once
// The preferences dialog's logic: opens the dialog modally over the window, checks the numeric
// entries (new canvas resolution and sides, undo queue size), applies the edits on OK, brings
// the lagoon menus back on Cancel after they were edited, and runs the resets of preference
// groups after the user confirmed them. The dialog itself (pages, controls, checks on leaving a
// page) is the platform subclass's; create() makes the one the Qt library installed. One
// controller exists while the dialog is open (sm_theOne). Main thread only.

#include "TpPreferencesData.h"
#include "TpSketchDocument.h"
#include "TpUnits.h"

#include "awPreferenceResetEventHandler.h"
#include "awStringIString.h"

#include <memory>

class TpLagoonEditorController;
class TpSketchWindowController;

class TpPreferencesController : public awPreferenceResetEventHandler {
public:
    // The page asked for; the dialog always opens on the general page.
    enum PreferencePage { eGeneralPage = 0, eBrushPage = 1, eCanvasPage = 2, eLagoonPage = 3 };
    // The reset kinds of the dialog's buttons.
    static constexpr awPersistentData::PrefResetType kResetBrushes = 1;
    static constexpr awPersistentData::PrefResetType kResetColors = 2;
    static constexpr awPersistentData::PrefResetType kResetLagoon = 4;
    static constexpr awPersistentData::PrefResetType kResetGeneral = 8;
    static constexpr awPersistentData::PrefResetType kResetAll = 15;
    static constexpr awPersistentData::PrefResetType kResetWindowLayout = 16;

    static constexpr unsigned kSmallestUndoQueue = TpSketchDocument::kSmallestUndoQueue;
    static constexpr unsigned kLargestUndoQueue = TpSketchDocument::kLargestUndoQueue;

    using Maker = TpPreferencesController* (*)();
    // The maker create() uses, and the dialog offered to the menus (Preferences) while there is
    // one; null withdraws both.
    static void sInstallMaker(Maker maker);
    // A new controller of the platform (the caller's), or null without a maker.
    static TpPreferencesController* create();
    // Runs the dialog over window until it is closed (nothing without a maker).
    static void showDialog(TpSketchWindowController* window, PreferencePage page);

    // --- The checks. Each answers true for an acceptable value; otherwise it sets the substitute
    // and the localised message and answers false.
    static bool validateNewCanvasResolution(float value, TpUnits::ResolutionUnit unit, float& substitute,
                                            awString::IString& message);
    // otherSide: the other side of the canvas in pixels, 0 or below when there is none to check.
    static bool validateNewCanvasDimension(float value, TpUnits::LengthUnit unit, float resolution,
                                           TpUnits::ResolutionUnit resolutionUnit, float& substitute,
                                           awString::IString& message, float otherSide);
    static bool validateUndoQueueSize(unsigned value, unsigned& substitute, awString::IString& message);

    TpPreferencesController();
    ~TpPreferencesController() override;
    TpPreferencesController(const TpPreferencesController&) = delete;
    TpPreferencesController& operator=(const TpPreferencesController&) = delete;

    // --- The dialog's buttons.
    virtual void onOk();
    virtual void onCancel();
    // Asks the user to confirm the reset of kind (1 brushes, 2 colours, 4 lagoon, 15 all), then
    // resets every handler's data and interface.
    void reset(awPersistentData::PrefResetType kind);

    void OnToResetData(awPersistentData::PrefResetType kind) override;
    void OnToUpdateUI(awPersistentData::PrefResetType) override {}

    // --- The platform's dialog.
    // Runs the dialog until exitModal.
    virtual void doModal(TpSketchWindowController* window, PreferencePage page) = 0;
    virtual void exitModal() = 0;
    // Writes every control into its preference.
    virtual void extractPrefsFromWindow() = 0;

    TpPreferencesData& data() { return m_data; }
    // Set while the lagoon page was shown or the marking menus were reset.
    bool lagoonChanged() const { return m_lagoonChanged; }
    void setLagoonChanged(bool changed) { m_lagoonChanged = changed; }
    TpLagoonEditorController* lagoonEditor() const { return m_lagoonEditor.get(); }

    // The open controller; null while the dialog is closed.
    static TpPreferencesController* sm_theOne;
    // The brush palette's column count when the dialog opened (3: there is no brush palette).
    static int m_oldBrushPalColumn;
    // Whether the layers introduction was to be shown when the dialog opened.
    static bool m_oldShowLayersIntro;

    // The confirmation of a reset kind; empty for a kind that asks for none (nothing is reset).
    static awString::IString sResetConfirmation(awPersistentData::PrefResetType kind);

protected:
    // --- Every reach outside the dialog; the defaults reach the running application.
    virtual bool storeUserPreferences();
    virtual void showScrollBars(bool show);
    virtual void setSymmetryStopAtCenter(bool stop);
    virtual void reloadLagoonOverlays();
    virtual void saveMenusToLagoonData();
    virtual bool storeLagoonPreferences();
    virtual void updateDocumentBackground();
    virtual bool shouldShowLayersIntro();
    virtual void setShouldShowLayersIntroAgain(bool again);
    virtual void setupAllMenus(bool reload);
    virtual void resetMenusToFactoryDefaults();
    // Records and performs the lagoon's mode (nub, full screen, handedness) as it stands.
    virtual void recordNubAction();

private:
    TpPreferencesData m_data;
    bool m_lagoonChanged = false;
    std::unique_ptr<TpLagoonEditorController> m_lagoonEditor;
};
