/*
 * Runs the preferences dialog and decides what becomes of its edits. A maker installed from
 * outside supplies the concrete controller, and showDialog runs it modally as the single instance.
 * The validators check typed values and offer a substitute, while OK stores and applies and Cancel
 * restores the marking menus. m_lagoonChanged ties these together: a reset that touches the menus
 * sets it, and OK or Cancel acts on it. The small functions near the end carry the effects to the
 * application, canvas, panels and menus, and those that look up an optional partner do nothing
 * when it is absent.
 */
#include "TpPreferencesController.h"

#include "TpLagoonEditorController.h"

#include "TpApplication.h"
#include "TpDialogTexts.h"
#include "TpDocumentManager.h"
#include "TpMM.h"
#include "TpNubAction.h"
#include "TpPanelLink.h"
#include "TpServiceOffer.h"
#include "TpSketchDocument.h"
#include "TpSketchLagoon.h"
#include "TpSketchWindowController.h"
#include "TpZazevaDeroController.h"

#include "PaintManager.h"
#include "awAlertMessage.h"
#include "awPlaybackManager.h"
#include "awResourceManager.h"
#include "awUserPreference.h"

#include <algorithm>
#include <cmath>
#include <memory>

TpPreferencesController* TpPreferencesController::sm_theOne = nullptr;
int TpPreferencesController::m_oldBrushPalColumn = 3;
bool TpPreferencesController::m_oldShowLayersIntro = false;

namespace {

// Stays null until sInstallMaker is called; until then create returns null and showDialog ends
// without opening anything.
TpPreferencesController::Maker s_preferencesMaker = nullptr;

constexpr float kLowestResolution = 0.001f;
constexpr float kHighestResolution = 100000.0f;
constexpr int kSmallestSide = 16;
constexpr int kLargestSide = 30000;
// Limits the product of both sides, in pixels: 6400 by 6400 reaches it exactly. Two sides that are
// each within kLargestSide can still be too large together.
constexpr double kLargestArea = 40960000.0;

awString::IString localized(const wchar_t* key)
{
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne->localizedString(awString::IString(key));
}

// Has the plain signature the service offer takes, so it looks up the window itself; without an
// application the dialog is run with a null window.
void offeredPreferences()
{
    TpApplication* app = TpApplication::theOne();
    TpPreferencesController::showDialog(app ? app->windowController() : nullptr, TpPreferencesController::eGeneralPage);
}

} // namespace

// --- Making and running

void TpPreferencesController::sInstallMaker(Maker maker)
{
    s_preferencesMaker = maker;
    // A null maker also puts a null function into the offer, so the service does not point at a
    // dialog that could not be created.
    TpServiceOffer::sOffer(TpServiceLink::ePreferencesDialog, maker ? &offeredPreferences : nullptr);
}

TpPreferencesController* TpPreferencesController::create() { return s_preferencesMaker ? s_preferencesMaker() : nullptr; }

void TpPreferencesController::showDialog(TpSketchWindowController* window, PreferencePage page)
{
    // Re-entered while open (a second menu press from inside the dialog's own loop): the one
    // dialog stays the only one.
    if (sm_theOne)
        return;
    // There is no brush palette in this system: its column count is the stock 3.
    m_oldBrushPalColumn = 3;
    TpPanelLink* panels = TpPanelLink::sInstalled();
    // Remembered before the dialog opens, so that onOk can tell whether the setting changed while
    // it was up.
    m_oldShowLayersIntro = panels && panels->shouldShowLayersIntro();
    std::unique_ptr<TpPreferencesController> controller(create());
    if (!controller)
        return;
    // Set before doModal, whose event loop can lead back into this function; the test at the top
    // then finds the open dialog.
    sm_theOne = controller.get();
    controller->doModal(window, page);
    if (window)
        window->onSetCursor();
    // The controller is destroyed while sm_theOne still points to it, so a call to showDialog
    // during the teardown is turned away too. The pointer is cleared only afterwards.
    controller.reset();
    sm_theOne = nullptr;
}

// m_data receives false only when a current canvas exists and is using ink; with no canvas at all
// it receives true.
TpPreferencesController::TpPreferencesController()
    : m_data(!(TpZazevaDeroController::currentZazevaDeroController() &&
               TpZazevaDeroController::currentZazevaDeroController()->usingInk()))
{
    // Registration is what lets awPersistentData::reset reach OnToResetData, and the destructor
    // must revoke it so that no pointer to a dead controller stays behind.
    awPersistentData::registerResetHandler(this);
    m_lagoonEditor = std::make_unique<TpLagoonEditorController>();
}

TpPreferencesController::~TpPreferencesController()
{
    m_lagoonEditor.reset();
    awPersistentData::revokeResetHandler(this);
}

// --- Checks

bool TpPreferencesController::validateNewCanvasResolution(float value, TpUnits::ResolutionUnit unit, float& substitute,
                                                          awString::IString& message)
{
    // Both ends are allowed. NaN fails both comparisons and is therefore rejected. The output
    // arguments are written only on failure.
    if (value >= kLowestResolution && value <= kHighestResolution)
        return true;
    switch (unit) {
    case TpUnits::ePixelsPerCentimeter:
        // The two metric defaults are the same density, 50 per centimetre being 5 per millimetre.
        // Every other unit gets 100.
        substitute = 50.0f;
        break;
    case TpUnits::ePixelsPerMillimeter:
        substitute = 5.0f;
        break;
    default:
        substitute = 100.0f;
        break;
    }
    message = localized(L"The default value was substituted.");
    return false;
}

bool TpPreferencesController::validateNewCanvasDimension(float value, TpUnits::LengthUnit unit, float resolution,
                                                         TpUnits::ResolutionUnit resolutionUnit, float& substitute,
                                                         awString::IString& message, float otherSide)
{
    // The check is made in whole pixels, whatever unit the user typed, and so depends on the
    // resolution. A value of 15.5 pixels rounds to 16 and passes; 15.4 rounds to 15 and fails.
    const double converted = TpUnits::convertLength(value, unit, TpUnits::ePixel, resolution, resolutionUnit);
    // NaN and values far beyond any side count as out of range, never as a wrapped integer.
    const double rounded = std::floor(converted + 0.5);
    const bool inRange = rounded >= kSmallestSide && rounded <= kLargestSide;
    const int pixels = inRange ? static_cast<int>(rounded) : 0;
    // An otherSide of zero or less means there is no second side to check against, so only the
    // single-side range counts. The cap of 1e9 keeps the cast to int in range.
    if (inRange && (otherSide <= 0.0f || PaintCore.isValidSize(static_cast<int>(std::min<double>(otherSide, 1e9)), pixels)))
        return true;

    int largest = kLargestSide;
    // The other side lowers the maximum through the area: 8192 leaves 5000, while 1000 would allow
    // 40960 and is held to 30000.
    if (otherSide > 0.0f)
        largest = static_cast<int>(std::min<double>(kLargestArea / otherSide, kLargestSide));
    // Both limits are turned back into the user's unit, because the substitute and the message are
    // given in it.
    const float minimum = TpUnits::convertLength(static_cast<float>(kSmallestSide), TpUnits::ePixel, unit, resolution, resolutionUnit);
    const float maximum = TpUnits::convertLength(static_cast<float>(largest), TpUnits::ePixel, unit, resolution, resolutionUnit);
    // Anything not below the minimum gets the maximum. That covers a side that is fine alone but
    // too large with the other one, and also NaN, for which the comparison is false.
    substitute = value < minimum ? minimum : maximum;
    message = TpDialogTexts::sValueBetween(TpUnits::localizedStringForLength(minimum, unit).asUTF8(),
                                           TpUnits::localizedStringForLength(maximum, unit).asUTF8());
    return false;
}

bool TpPreferencesController::validateUndoQueueSize(unsigned value, unsigned& substitute, awString::IString& message)
{
    if (value >= kSmallestUndoQueue && value <= kLargestUndoQueue)
        return true;
    // The value is known to be outside the range here, so one comparison is enough to pick the
    // nearer end.
    substitute = value < kSmallestUndoQueue ? kSmallestUndoQueue : kLargestUndoQueue;
    const awString::IString format = localized(L"A value between %u and %u is required. The nearest value was substituted.");
    message.format(&format, kSmallestUndoQueue, kLargestUndoQueue);
    return false;
}

// --- Buttons

void TpPreferencesController::onOk()
{
    // Comes first: everything below reads m_data, which this fills from the controls.
    extractPrefsFromWindow();
    (void)storeUserPreferences();
    showScrollBars(*m_data.useScrollBar);
    setSymmetryStopAtCenter(*m_data.defaultSymmetryStopAtCenter);
    if (m_lagoonChanged) {
        // The button names and the live menus' commands must both be in the lagoon definitions
        // before storeLagoonPreferences stores them, so that call stays last. Clearing the flag
        // keeps a later Cancel from reloading menus that were just stored.
        m_lagoonEditor->SaveLagoonOverlays();
        reloadLagoonOverlays();
        saveMenusToLagoonData();
        m_lagoonChanged = false;
        (void)storeLagoonPreferences();
    }
    // (No brush palette: its column count cannot have changed.)
    updateDocumentBackground();
    if (shouldShowLayersIntro() != m_oldShowLayersIntro)
        setShouldShowLayersIntroAgain(true);
    exitModal();
}

// Only the marking menus need undoing, since they are edited live; the dialog's other values are
// taken from the controls in onOk and are simply dropped here.
void TpPreferencesController::onCancel()
{
    if (m_lagoonChanged)
        setupAllMenus(true);
    exitModal();
}

// Compares the whole value, not single bits, so a combination that is not one of the four cases
// gives an empty text. reset treats that as "not offered" and does nothing.
awString::IString TpPreferencesController::sResetConfirmation(awPersistentData::PrefResetType kind)
{
    switch (kind) {
    case kResetAll:
        return localized(L"All preference settings will be reset to factory defaults.");
    case kResetColors:
        return localized(L"The Color Palette will be reset to factory default. All your color swatches will be cleared.");
    case kResetBrushes:
        return localized(
            L"The Brush Palette and Library will be reset to factory default. All your customized brushes will be removed.");
    case kResetLagoon:
        return localized(L"The Lagoon marking menus will be reset to factory default.");
    default:
        return awString::IString();
    }
}

void TpPreferencesController::reset(awPersistentData::PrefResetType kind)
{
    const awString::IString text = sResetConfirmation(kind);
    if (text.isEmpty())
        return;
    // Any answer other than OK leaves all data untouched, as nothing has been reset yet.
    if (awAlertMessage::showMessageDialog(text, awString::IString(), awAlertMessage::eWarning,
                                          awAlertMessage::eButtonsOKCancel, awAlertMessage::eCancel,
                                          awString::IString()) != awAlertMessage::eOK)
        return;
    // Calls back into OnToResetData through the registered handler, so the lagoon editor has
    // already rebuilt its buttons when the flags below are set.
    awPersistentData::reset(kind);
    // The lagoon's own reset changed the menus as the general one does: OK stores them, Cancel
    // brings the stored ones back.
    if (kind & kResetLagoon)
        m_lagoonChanged = true;
    // Tested as a bit, so it applies to every kind that includes the general reset. The menus then
    // go back to factory state even if the lagoon bit is not set.
    if (kind & kResetGeneral) {
        m_lagoonChanged = true;
        resetMenusToFactoryDefaults();
        recordNubAction();
    }
}

// Reacts to the lagoon bit in any combination and ignores all other kinds.
void TpPreferencesController::OnToResetData(awPersistentData::PrefResetType kind)
{
    if (kind & kResetLagoon)
        m_lagoonEditor->OnReset();
}

// --- The reach outside

bool TpPreferencesController::storeUserPreferences() { return TpApplication::theOne()->storeUserPreferences(); }

// Affects only the canvas that is current now; without one the call has no effect, and the stored
// preference is all that remains.
void TpPreferencesController::showScrollBars(bool show)
{
    if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController())
        canvas->showScrollBars(show);
}

// Written straight into the paint core, so it needs neither a canvas nor a document.
void TpPreferencesController::setSymmetryStopAtCenter(bool stop) { PaintCore.m_symmetryStopsAtCentre = stop; }

void TpPreferencesController::reloadLagoonOverlays()
{
    if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent())
        lagoon->reloadMMOverlays();
}

void TpPreferencesController::saveMenusToLagoonData()
{
    if (TpMM* menus = TpMM::sTool())
        menus->saveMMToLagoonData();
}

// Unlike its neighbours this does not test for a missing partner: the application object must
// exist when OK is pressed.
bool TpPreferencesController::storeLagoonPreferences() { return TpApplication::theOne()->storeLagoonPreferences(); }

void TpPreferencesController::updateDocumentBackground()
{
    TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
    if (canvas && canvas->document())
        canvas->document()->updateBackground();
}

// Answers false without panels, as showDialog does when it records the old value, so onOk then
// sees no change.
bool TpPreferencesController::shouldShowLayersIntro()
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    return panels && panels->shouldShowLayersIntro();
}

void TpPreferencesController::setShouldShowLayersIntroAgain(bool again)
{
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->setShouldShowLayersIntroAgain(again);
}

// onCancel passes true, to have the menus built from the stored definitions again and so lose the
// live edits.
void TpPreferencesController::setupAllMenus(bool reload)
{
    if (TpMM* menus = TpMM::sTool())
        menus->setupAllMenus(reload);
}

void TpPreferencesController::resetMenusToFactoryDefaults()
{
    if (TpMM* menus = TpMM::sTool())
        menus->resetMMsToFactoryDefaults();
}

// Called after the reset has run, so the three preferences read here are the values in force
// afterwards, and those are what the recorded action carries.
void TpPreferencesController::recordNubAction()
{
    const bool nub = *awTypedUserPreference<bool>::sGet(L"IsNub");
    const bool fullScreen = *awTypedUserPreference<bool>::sGet(L"IsFullScreen");
    const bool leftHanded = *awTypedUserPreference<bool>::sGet(L"Left Handed");
    awPlaybackManager::instance()->addAction(new TpNubAction(nub, fullScreen, leftHanded), true);
}
