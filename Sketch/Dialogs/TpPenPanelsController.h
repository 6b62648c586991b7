#pragma once
// The two pen panels, floating beside the drawing while the user paints: pen pressure (how
// strongly the pen's pressure acts: the tablet's raw pressure range is divided by the multiplier)
// and steady stroke (the brush tool's smoothing). Each keeps one instance for the program's life,
// made on first opening by the maker the dialogs' Qt library installs; closing only hides it.
// Their settings are the application's preferences, written at once. Main thread.

#include "awStringIString.h"

class TpPenPressureController {
public:
    using Maker = TpPenPressureController* (*)();
    // The maker, and the panel and its reset offered to the menus and the brush actions
    // (TpServiceLink ePenPressureDialog, eResetPenPressure); null withdraws them.
    static void sInstallMaker(Maker maker);
    // Makes the panel once, then shows it (an open panel comes to the front).
    static void showDialog();
    // The current brush's pressure response changed since the panel looked: it shows the new one.
    static void sReset();
    static TpPenPressureController* sm_theOne;

    virtual ~TpPenPressureController();
    TpPenPressureController(const TpPenPressureController&) = delete;
    TpPenPressureController& operator=(const TpPenPressureController&) = delete;

    virtual bool init() = 0;
    virtual void show() = 0;
    // Shows the texts and enables the slider for the current brush.
    virtual void reset() = 0;

    // Whether the current brush responds to pressure (false without a brush tool).
    bool enable() const;
    awString::IString description() const;
    // What to do: make a pressure-sensitive brush, or how to tune this one.
    awString::IString instructions() const;
    // "Pen Pressure Multiplier"; the slider shows 2 - multiplier.
    float penPressureMultiplier() const;
    // Stores it and has the canvas rebuild the tablet's pressure range from it.
    void onPenPressureMultiplierChanged(float multiplier);

protected:
    TpPenPressureController();

private:
    bool m_respondsToPressure = false;
};

class TpSteadyStrokeController {
public:
    using Maker = TpSteadyStrokeController* (*)();
    // The maker, and the panel offered to the menus (eSteadyStrokeDialog); null withdraws both.
    static void sInstallMaker(Maker maker);
    static void showDialog();
    static TpSteadyStrokeController* sm_theOne;

    virtual ~TpSteadyStrokeController();
    TpSteadyStrokeController(const TpSteadyStrokeController&) = delete;
    TpSteadyStrokeController& operator=(const TpSteadyStrokeController&) = delete;

    virtual bool init() = 0;
    virtual void show() = 0;
    virtual void reset() = 0;

    // "Steady Stroke Smoothness", which the brush tool reads.
    float steadyStrokeSmoothness() const;
    // Stores it and prints "Smoothness: %.2f".
    void onSteadyStrokeSmoothnessChanged(float smoothness);

protected:
    TpSteadyStrokeController() = default;
};
