#pragma once
// Qt's tablet events for the tablet manager (TpTabletManager): proximity events set the pointer
// state, and each pointer sample's pressure (0 to 1 in Qt) goes through the pressure filter once,
// as raw pressure × 65535. The Qt application installs handleEvent as its event router's tablet
// handler; the canvas view asks pressureOf for the samples it turns into pen events.
// Main thread only.

class QTabletEvent;

class TpQtTabletManager {
public:
    // Starts the tablet manager (its filter from "Pen Pressure Multiplier").
    static void startup();
    static void shutdown();
    // True for a proximity event (taken here: it concerns no widget); pointer events go on to the
    // widget under the pen.
    static bool handleEvent(QTabletEvent& event);
    // The pen pressure of a pointer sample, filtered (and signalled when it changed); raw / 65535
    // without a tablet manager.
    static float pressureOf(const QTabletEvent& event);
};
