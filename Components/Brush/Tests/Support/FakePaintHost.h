#pragma once
// The host of the paint engine in tests and benchmarks: every slot of the engine's host table
// (PntHostCallbacks) filled with a fake that records its calls, a manual clock that drives the
// 64 host timers, viewers whose viewer image is a plain in-memory image, answers a test can set
// (busy, display size, debug selector, memory sizes, mouse button, the current viewer), and a
// small geometry kernel of polylines and circles for the curve slots 42 to 56.
//
// One fake host per process (sGet). sInstall() resets it and installs its table as the engine's
// (and so image storage's memory, swap-name and debug entries). Slot 46 stays empty, as in the
// application's host; the kernel slots the application's host leaves empty (50, 55, 56 and 57)
// answer from the polylines and circles, standing in for the geometry kernel. Main thread only.

#include "HostTimerTable.h"
#include "PntHostCallbacks.h"
#include "ViewerParms.h"
#include "agSpline.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class FakePaintHost {
public:
    static constexpr int kDefaultViewerSide = 256;

    // The process's fake host.
    static FakePaintHost& sGet();
    // sGet().reset(), then its table installed as the engine's. Returns the host.
    static FakePaintHost& sInstall();

    // The host's own table: every slot filled but 46.
    const PntHostCallbacks& table() const { return m_table; }
    // Clock 0, timers stopped, counters and recorded arguments cleared, answers back to their
    // defaults, hooks cleared, no current viewer. Viewers and kernel objects still alive stay.
    void reset();

    // --- Clock and timers. The clock moves only when told.
    double now() const { return m_now; }
    void setNow(double seconds) { m_now = seconds; }
    // Moves the clock by seconds, then pulses once.
    void advance(double seconds);
    // Moves the clock by total seconds in pulses of step seconds (the last one shorter).
    void advanceInSteps(double total, double step);
    // The host's timer pulse at the current time.
    void pulse() { m_timers.tick(m_now); }
    HostTimerTable& timers() { return m_timers; }

    // --- Calls received, per slot (0 to 64).
    int calls(int slot) const { return slot >= 0 && slot < PntHostCallbacks::kSlotCount ? m_calls[slot] : 0; }
    void clearCalls();
    // Arguments kept from the last call of some slots.
    const std::string& lastStatusText() const { return m_lastStatus; }
    bool lastStructureChanged() const { return m_lastStructureChanged; }
    const std::vector<StrokeFeedbackPoint>& strokePoints() const { return m_strokePoints; }
    const std::vector<std::string>& swapNames() const { return m_swapNames; }

    // --- Answers.
    void setBusy(bool busy) { m_busy = busy; }
    void setDisplaySize(int width, int height) { m_displaySize = {width, height}; }
    void setCellDebug(int selector) { m_cellDebug = selector; }
    void setMouseButtonPressed(bool pressed) { m_mouseButton = pressed; }
    // Kilobytes; defaults 16 GB total and 8 GB available.
    void setPhysicalMemory(std::uint64_t totalKB, std::uint64_t availableKB);
    // Where swap-file names point (default: the system's temporary folder).
    void setSwapFolder(std::string folder) { m_swapFolder = std::move(folder); }

    // --- Viewers. A viewer starts with no reference, as the application's viewers do: the
    // engine takes the one that keeps it (ReferenceViewer, by the layer stack), and it dies when
    // the count drops to 0. Dropping a viewer that is gone already does nothing. Without a viewer image
    // in the parameters it gets a four-channel in-memory one of the default viewer size.
    void setDefaultViewerSize(int width, int height) { m_defaultViewerSize = {width, height}; }
    // The viewer VerifyLSH asks about (null: none).
    void setCurrentViewer(void* viewer) { m_currentViewer = viewer; }
    int liveViewers() const { return static_cast<int>(m_viewers.size()); }
    bool isViewer(void* viewer) const;
    int viewerRefCount(void* viewer) const;
    int viewerStackSlot(void* viewer) const;
    // The id of the viewer's timed-update timer, 0 when it has none.
    int viewerTimerId(void* viewer) const;
    // Called (after counting) by ForceUpdate with the viewer, so a test can redraw through the
    // engine as the canvas view would.
    std::function<void(void* viewer)> onForceUpdate;

    // --- The geometry kernel. Pieces are the kernel's own splines (a polyline of degree 1 whose
    // knots are its arc lengths where they rise, else 0, 1, ..; a circle a rational quadratic
    // of four quarter arcs on [0, 2 pi]), and a curve is the kernel's ring of copies of its pieces;
    // the fake keeps each piece's geometry beside it for the answers below. Splines made here
    // belong to the test (freeSpline) until slot 44 wraps one in a curve, which then owns it; curves
    // made by slot 44 or 51 (or makeCurve, of copies) belong to whoever deletes them with slot 42. A polyline's parameter is its arc length; a
    // circle's is its angle in radians, counter-clockwise from (cx + r, cy). The single-curve
    // slots 43, 45, 47 to 49 read a curve's first piece. Slot 50 gives the box of every piece's
    // points (a circle's whole disc); slot 55 the pieces' segments, an open piece closed back
    // to its start; slot 56 a piece's points, a closed one ending at its start, a circle
    // through about one point per pixel of its length.
    ag_spline* makePolyline(const std::vector<std::pair<double, double>>& points, bool closed);
    ag_spline* makeCircle(double cx, double cy, double radius);
    void freeSpline(ag_spline* spline);
    // A curve of copies of the pieces, in order.
    ag_curve* makeCurve(const std::vector<ag_spline*>& pieces);
    int liveCurves() const { return static_cast<int>(m_curves.size()); }

    // The fakes reach the host through these (they are plain functions).
    struct Viewer;
    struct Shape;
    struct Curve;
    Viewer* findViewer(void* viewer) const;
    void count(int slot) { ++m_calls[slot]; }

    ~FakePaintHost();
    FakePaintHost(const FakePaintHost&) = delete;
    FakePaintHost& operator=(const FakePaintHost&) = delete;

private:
    FakePaintHost();
    friend struct FakePaintHostSlots;
    ag_curve* newCurve(const std::vector<ag_spline*>& pieces);
    // A curve holding the registered spline itself (slot 44), which goes with the curve.
    ag_curve* wrapSpline(ag_spline* spline);
    // The geometry the fake keeps beside a kernel spline it made; null for any other spline.
    Shape* shapeOf(const ag_spline* spline) const;
    // A kernel spline for the geometry (null when the kernel fails), registered with it.
    ag_spline* adopt(std::unique_ptr<Shape> shape);
    // A kernel copy of a registered spline with a copy of its geometry; null when it fails.
    ag_spline* copySpline(const ag_spline* spline);
    // Forgets the geometry of a spline and deletes it.
    void dropSpline(ag_spline* spline);
    // Copies of the registered pieces replace the curve's ring; false (ring kept) when a copy fails.
    bool fillCurve(Curve* curve, const std::vector<ag_spline*>& pieces);
    // Deletes the curve's pieces, its record and the fake's entry.
    void dropCurve(Curve* curve);

    PntHostCallbacks m_table;
    HostTimerTable m_timers;
    double m_now = 0.0;
    int m_calls[PntHostCallbacks::kSlotCount] = {};
    std::string m_lastStatus;
    bool m_lastStructureChanged = false;
    std::vector<StrokeFeedbackPoint> m_strokePoints;
    std::vector<std::string> m_swapNames;
    std::string m_swapFolder;
    bool m_busy = false;
    std::pair<int, int> m_displaySize{1920, 1280};
    int m_cellDebug = 0;
    bool m_mouseButton = false;
    std::uint64_t m_totalKB = 16ull << 20;
    std::uint64_t m_availableKB = 8ull << 20;
    std::pair<int, int> m_defaultViewerSize{kDefaultViewerSide, kDefaultViewerSide};
    void* m_currentViewer = nullptr;
    std::vector<Viewer*> m_viewers;
    std::vector<Curve*> m_curves;
    std::unordered_map<const ag_spline*, std::unique_ptr<Shape>> m_shapes;
    unsigned m_swapSerial = 0;
};

// A closed kernel circle about (cx, cy) (a rational quadratic of four quarter arcs on [0, 2 pi], the
// parameter its angle), not registered with the fake: the caller's, or a kernel curve's once slot 44
// of the kernel itself wraps it. Null when the kernel fails.
ag_spline* FakePaintHostKernelCircle(double cx, double cy, double r);
