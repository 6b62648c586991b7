/*
 * Keeps the two pen panels and connects their sliders to the stored preferences. Both open through
 * showOnce, which makes a panel from its installed maker and reuses it afterwards. The pressure
 * panel also remembers whether the brush responded to pressure, so that sReset refreshes it only
 * when that answer changes.
 */
#include "TpPenPanelsController.h"

#include "TpBrushLink.h"
#include "TpFileMessages.h"
#include "TpServiceOffer.h"
#include "TpZazevaDeroController.h"
#include "awBrushPreset.h"
#include "awUserPreference.h"

#include <cstdio>

namespace {

TpPenPressureController::Maker s_penPressureMaker = nullptr;
TpSteadyStrokeController::Maker s_steadyStrokeMaker = nullptr;

// Returned by reference so that the same function serves for reading the setting and for writing
// it. The default 1.0 divides the tablet's range by one and so leaves it unchanged.
float& penPressureMultiplierPreference() { return *awUserPreferenceFloat::sCreate(L"Pen Pressure Multiplier", 1.0f); }
float& steadyStrokePreference() { return *awUserPreferenceFloat::sCreate(L"Steady Stroke Smoothness", 0.2f); }

// The one panel made on first opening (when there is a maker), then shown.
template <class Panel>
void showOnce(Panel*& one, typename Panel::Maker maker)
{
    // init() runs once, before the first show(). Without a maker, or when it returns null, nothing
    // is shown and the next call tries again.
    if (one == nullptr) {
        if (maker == nullptr || (one = maker()) == nullptr)
            return;
        (void)one->init();
    }
    one->show();
}

} // namespace

// --- Pen pressure

TpPenPressureController* TpPenPressureController::sm_theOne = nullptr;

void TpPenPressureController::sInstallMaker(Maker maker)
{
    s_penPressureMaker = maker;
    TpServiceOffer::sOffer(TpServiceLink::ePenPressureDialog, maker ? &TpPenPressureController::showDialog : nullptr);
    TpServiceOffer::sOffer(TpServiceLink::eResetPenPressure, maker ? &TpPenPressureController::sReset : nullptr);
}

void TpPenPressureController::showDialog() { showOnce(sm_theOne, s_penPressureMaker); }

void TpPenPressureController::sReset()
{
    // A panel that was never opened needs no refresh; its constructor will ask the brush itself.
    if (sm_theOne == nullptr)
        return;
    const bool responds = sm_theOne->enable();
    // Changing between two brushes that both respond to pressure ends here, leaving the panel
    // untouched.
    if (responds == sm_theOne->m_respondsToPressure)
        return;
    sm_theOne->m_respondsToPressure = responds;
    sm_theOne->reset();
}

// Records the brush's answer at creation, the value against which the first sReset compares.
TpPenPressureController::TpPenPressureController() : m_respondsToPressure(enable()) {}

TpPenPressureController::~TpPenPressureController()
{
    // Clearing the pointer lets the next showDialog make a new panel instead of using a destroyed
    // one.
    if (sm_theOne == this)
        sm_theOne = nullptr;
}

bool TpPenPressureController::enable() const
{
    // Without an installed brush link the answer is false, so instructions() gives the text that
    // asks for a pressure-sensitive brush.
    TpBrushLink* brush = TpBrushLink::sInstalled();
    return brush != nullptr && brush->GetBrushPreset().respondsToPressure();
}

awString::IString TpPenPressureController::description() const
{
    return TpFileMessages::sLocalized("This slider will change how the stylus responds to pressure in the program.");
}

awString::IString TpPenPressureController::instructions() const
{
    return TpFileMessages::sLocalized(
        enable() ? "To make your brush more pressure-sensitive, create a do-it-yourself brush, and change the size and "
                   "opacity.\n\nTest the stylus on the canvas until it feels right."
                 : "You need a pressure-sensitive brush to see its effects.\n\nSee Help for more information.");
}

float TpPenPressureController::penPressureMultiplier() const { return penPressureMultiplierPreference(); }

void TpPenPressureController::onPenPressureMultiplierChanged(float multiplier)
{
    // Stored before the canvas is told, because resetPressureRange works from the preference. With
    // no current canvas the value is just kept.
    penPressureMultiplierPreference() = multiplier;
    if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController())
        canvas->resetPressureRange();
}

// --- Steady stroke

TpSteadyStrokeController* TpSteadyStrokeController::sm_theOne = nullptr;

void TpSteadyStrokeController::sInstallMaker(Maker maker)
{
    s_steadyStrokeMaker = maker;
    TpServiceOffer::sOffer(TpServiceLink::eSteadyStrokeDialog, maker ? &TpSteadyStrokeController::showDialog : nullptr);
}

void TpSteadyStrokeController::showDialog() { showOnce(sm_theOne, s_steadyStrokeMaker); }

TpSteadyStrokeController::~TpSteadyStrokeController()
{
    // As for the pressure panel, only the registered instance clears the pointer.
    if (sm_theOne == this)
        sm_theOne = nullptr;
}

float TpSteadyStrokeController::steadyStrokeSmoothness() const { return steadyStrokePreference(); }

void TpSteadyStrokeController::onSteadyStrokeSmoothnessChanged(float smoothness)
{
    steadyStrokePreference() = smoothness;
    std::printf("Smoothness: %.2f\n", static_cast<double>(smoothness));
}
