#pragma once
// The paint engine's only way back into its host (the canvas view and the application): a table
// of 65 function slots, filled by the host once at start-up and installed with sInstall, which
// copies it whole into the engine's own table (the one every engine call reads) and hands the
// memory, swap-name and debug slots on to image storage (SidHostCallbacks). The slot order is
// fixed; each member's comment gives its slot. An empty slot is null and the engine calls no
// null slot: it takes the answer noted beside the slot instead.
//
// Viewers and image handles are opaque values the host made; geometry-kernel curves and splines
// are the kernel's own records, never looked into here. Main thread only; install before any
// engine work starts.

#include <cstdint>

struct ag_curve;
struct ag_ob;
struct ag_spline;
struct ilTile;
struct LineSeg;
struct ViewerParms;

// One drawn dab as the host's stroke-feedback receiver gets it.
struct StrokeFeedbackPoint {
    float x, y, radius, opacity;
};

// A curve's bounding box as the kernel keeps it: minimum and maximum points, x then y.
struct AgCurveBox {
    const double* min;
    const double* max;
};

struct PntHostCallbacks {
    static constexpr int kSlotCount = 65;
    using TimerFunc = void (*)(void* data);
    using AnySlot = void (*)();

    // 0: the canvas background, packed RGBA with red in the low byte (-1: opaque white).
    int (*GetBackgroundColor)() = nullptr;
    // 1: asks for a full redraw.
    void (*RedrawAll)() = nullptr;
    // 2: the image's origin and scales.
    void (*GetImageOrigin)(void* image, int& x, int& y, float& scaleX, float& scaleY) = nullptr;
    // 3: the image's size; 2048 by 2048 for a null image.
    void (*GetImageSize)(void* image, int& width, int& height) = nullptr;
    // 4: whether the image is shown above geometry (0: ordinary compositing).
    int (*IsImageAboveGeometry)(void* image) = nullptr;
    // 5: the image's pixels, width x height packed RGBA words.
    unsigned int* (*GetImageData)(void* image) = nullptr;
    // 6, 7
    int (*IsImageBlank)(void* image) = nullptr;
    void (*SetImageBlank)(void* image, bool blank) = nullptr;
    // 8: a repeating timer; its id (1 to 64), or -1 when none is free. The callback runs with
    // data on the main thread from the host's timer pulse.
    int (*StartTimer)(int milliseconds, TimerFunc callback, void* data) = nullptr;
    // 9: stops a timer; ids below 1 and timers not running are ignored.
    void (*StopTimer)(int id) = nullptr;
    // 10, 11: the machine's total and available physical memory in kilobytes (0: unknown).
    std::uint64_t (*TotalPhysicalMemory)() = nullptr;
    std::uint64_t (*AvailablePhysicalMemory)() = nullptr;
    // 12: the size of the shared display buffer.
    void (*GetDisplaySize)(int& width, int& height) = nullptr;
    // 13: non-zero while a mouse button is down.
    int (*MouseButtonPressed)() = nullptr;
    // 14 to 20: forwarded to the viewer. TimeToUpdate pulses the host's timers and answers 1.
    void (*ForceUpdate)(void* viewer) = nullptr;
    void (*ForceSelMaskUpdate)(void* viewer, bool flag) = nullptr;
    void (*SendTimerRefreshMsg)(void* viewer) = nullptr;
    void (*SetupTimerRefreshEventHandler)() = nullptr;
    void (*BeginTimerBasedUpdate)(void* viewer, int milliseconds) = nullptr;
    void (*EndTimerBasedUpdate)(void* viewer) = nullptr;
    int (*TimeToUpdate)(void* viewer) = nullptr;
    // 21: the viewer's settings (null without a viewer); 25 replaces them.
    ViewerParms* (*GetViewerParms)(void* viewer) = nullptr;
    // 22: a new viewer for the layer stack in a stack slot; 23 and 24 take and drop one reference.
    void* (*AllocateViewer)(int stackSlot, const ViewerParms& parms) = nullptr;
    void (*ReferenceViewer)(void* viewer) = nullptr;
    void (*UnReferenceViewer)(void* viewer) = nullptr;
    void (*SetViewerParms)(void* viewer, const ViewerParms& parms) = nullptr;
    // 26: the viewer image, an image handle for slots 3 and 5.
    void* (*GetViewerImage)(void* viewer) = nullptr;
    // 27: whether the host's current viewer shows the layer stack of that stack slot.
    int (*VerifyLSH)(int stackSlot) = nullptr;
    // 28: the debug selector (0: no debug output).
    int (*CellDebug)() = nullptr;
    // 29 to 31
    void (*OutputILimageDebug)(void* image) = nullptr;
    int (*ConfirmBox)(int a, int b, int c, int* answer, char* text) = nullptr;
    int (*ReservedQuery31)() = nullptr;
    // 32: shows or hides a busy cursor around long work.
    void (*BusyCursor)(bool on) = nullptr;
    // 33: colour scales (1) and offsets (0) for showing the image.
    void (*GetImageRGBScaleAndOffset)(void* image, float& rs, float& gs, float& bs, float& as, float& ro, float& go,
                                      float& bo, float& ao) = nullptr;
    // 34, 35
    void (*GetImagePivotpoint)(void* image, float& x, float& y) = nullptr;
    void (*SetImageDepth)(void* image, bool deep) = nullptr;
    // 36 to 41: notifications.
    void (*NotifyLayerStackChanged)(bool structureChanged) = nullptr;
    void (*NotifyCurrentLayerChanged)() = nullptr;
    void (*NotifyImagePlaneChanged)(void* image) = nullptr;
    void (*DelayedNotifyImagePlaneChanged)() = nullptr;
    void (*PrintStatus)(const char* text) = nullptr;
    void (*CustomizeImageGenerator)() = nullptr;
    // 42 to 54: the geometry kernel, with the kernel's own signatures. 42 deletes the object
    // *object (a curve here) and clears the pointer; 0.
    int (*ag_delete)(ag_ob** object) = nullptr;
    // 43: non-zero for a closed curve.
    int (*ag_q_crv_clsd)(ag_curve* curve) = nullptr;
    // 44: a new curve holding the B-spline, which the curve then owns (deleted with it by 42).
    ag_curve* (*ag_crv_bs)(ag_spline* spline) = nullptr;
    // 45: the curve's arc length to a tolerance (0: the kernel's distance tolerance); count (may
    // be null) receives the splines whose length did not settle.
    double (*ag_len_crv)(ag_curve* curve, double tolerance, int* count) = nullptr;
    // 46: empty.
    AnySlot Empty46 = nullptr;
    // 47: the first derivative (x, y; not normalised) of the curve object at a parameter; 0 on
    // success.
    int (*Ag_evaluate_crv_tangent)(ag_ob* curve, double parameter, double* derivative) = nullptr;
    // 48: into length the arc length from the curve's start to the parameter when one is given,
    // else to the curve point nearest point (x, y); 0, or a negative status (-5 and -6: the length
    // did not settle, still written).
    int (*Ag_get_crv_length_to_pt)(ag_ob* curve, const double* point, const double* parameter,
                                   double* length) = nullptr;
    // 49: the curve point (x, y) and parameter at an arc length (clamped to the curve), to a
    // tolerance (0: the kernel's); error (may be null) set when a length or inversion fell back.
    // 1 inside, 2 at the start, 3 at the end; 0 failed.
    int (*ag_crvp_fs_crv)(ag_curve* curve, double arcLength, double tolerance, double* point, double* parameter,
                          int* error) = nullptr;
    // 50: the curve's box, or null (the host answers null).
    const AgCurveBox* (*SID_AG_Box)(ag_curve* curve) = nullptr;
    // 51: with into null, a new copy of the curve.
    ag_curve* (*ag_crv_copy)(ag_curve* curve, ag_curve* into) = nullptr;
    // 52 to 54: the B-spline forms; the engine does not call them. 52: a new copy of the spline
    // linked between next and prev (both null: a ring of its own).
    ag_spline* (*ag_bs_copy)(ag_spline* spline, ag_spline* next, ag_spline* prev) = nullptr;
    double (*ag_len_bs)(ag_spline* spline, double tolerance, int* count) = nullptr;
    int (*ag_crvp_fs_bs)(ag_spline* spline, double arcLength, double tolerance, double* point, double* parameter,
                         int* error) = nullptr;
    // 55: the curve as line segments (array new, the caller's) and their count.
    LineSeg* (*CurveToLineSegments)(ag_curve* curve, ilTile* tile, int* count) = nullptr;
    // 56: one B-spline piece as (x, y) float pairs (array new, the caller's) and their count.
    float* (*SplineToPoints)(ag_spline* piece, int* count) = nullptr;
    // 57: the anchor and goal points of a warp, (x, y) float pairs (array new, the caller's).
    void (*WarpPointPairs)(ag_curve* path, ag_curve* warp, float** anchors, float** goals, int* count) = nullptr;
    // 58, 59: not called.
    AnySlot Reserved58 = nullptr;
    AnySlot Reserved59 = nullptr;
    // 60 to 62: the host's receivers of stroke feedback.
    void (*BeginStroke)() = nullptr;
    void (*EndStroke)() = nullptr;
    void (*StrokePoints)(int count, StrokeFeedbackPoint* points) = nullptr;
    // 63: a new unique path beginning "SID" in the user's caches folder for the swap file,
    // allocated with std::malloc (the caller frees it), or null.
    char* (*GetSwapFileName)() = nullptr;
    // 64: non-zero while the current canvas is busy with a long operation.
    int (*IsBusy)() = nullptr;

    // Slot i (0 to 64) as an untyped function pointer, for comparing tables; null outside.
    AnySlot slot(int i) const;

    // The engine's own table, all null until a host installs one.
    static PntHostCallbacks& sGet();
    // Copies host into the engine's table and fills image storage's table from slots 10, 11,
    // 28 and 63 (null slots there too).
    static void sInstall(const PntHostCallbacks& host);
};

// Engine-side calls of the slots the brush engine uses, each with its answer for an empty slot.
namespace PntHost {
// Slot 8; -1 (no timer) when empty.
int startTimer(int milliseconds, PntHostCallbacks::TimerFunc callback, void* data);
// Slot 9; ids below 1 are not passed on.
void stopTimer(int id);
// Slot 28; 0 when empty.
int cellDebug();
} // namespace PntHost
