/*
 * Stands in for the paint program's host: a table of callbacks that count their calls and answer
 * from the state of one shared object, so tests can set the answers and inspect what was asked.
 * Time is simulated: timers start against m_now, which moves only through advance, advanceInSteps
 * and reset. Viewers are reference-counted records found by address. Curves and splines are real
 * kernel records, but lengths, points, tangents and boxes are computed from a Shape kept beside
 * each spline in m_shapes, so a spline without an entry there is treated as unknown. sInstall must
 * run before code under test reaches the host, since it resets the state and installs the table.
 */
#include "FakePaintHost.h"

#include "LineSeg.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <unistd.h>

struct FakePaintHost::Viewer {
    // Starts at zero: AllocateViewer takes no reference for its caller, so a viewer lives until a
    // ReferenceViewer has been matched by an UnReferenceViewer.
    int refs = 0;
    int stackSlot = -1;
    ViewerParms parms;
    // Zero means no timer is running; EndViewerTimer and reset rely on that value.
    int timerId = 0;
};

// The geometry of a kernel spline the fake made: an open or closed polyline, or a circle.
struct FakePaintHost::Shape {
    bool circle = false;
    bool closed = false;
    std::vector<double> x, y, cum; // polyline vertices (closing vertex repeated) and arc lengths
    double cx = 0, cy = 0, r = 0;

    // The points a circle is drawn and filled through: about one per pixel of its length, at
    // least 16, the first repeated at the end.
    int circleSteps() const { return std::max(16, static_cast<int>(std::ceil(2.0 * std::numbers::pi * r))); }
    // The piece as points, a closed one ending where it starts.
    std::vector<std::pair<double, double>> outline() const
    {
        std::vector<std::pair<double, double>> out;
        if (circle) {
            // A radius of 10 has a length of 62.8, so 63 steps and 64 points; a radius of 2 would
            // need 13 and gets the minimum of 16.
            const int n = circleSteps();
            for (int i = 0; i <= n; ++i) {
                // The modulo sends the last index back to angle 0, so the final point equals the
                // first exactly instead of differing by the rounding of cos and sin at 2 pi.
                const double a = 2.0 * std::numbers::pi * (i % n) / n;
                out.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
            }
            return out;
        }
        for (std::size_t i = 0; i < x.size(); ++i)
            out.emplace_back(x[i], y[i]);
        return out;
    }

    double length() const { return circle ? 2.0 * std::numbers::pi * r : (cum.empty() ? 0.0 : cum.back()); }

    // The polyline segment holding arc length s (the last one for s at the very end).
    std::size_t segmentAt(double s) const
    {
        std::size_t i = 0;
        // A joint belongs to the segment that starts there: with cum 0, 3, 7, s = 2 gives 0, and
        // both s = 3 and s = 7 give 1. Segments without length are passed over unless they are the
        // last. Callers check for at least two vertices first, since the result is used to index
        // x[i + 1].
        while (i + 2 < cum.size() && s >= cum[i + 1])
            ++i;
        return i;
    }

    // Turns an arc length into a point and the parameter that tangentAt takes back. That parameter
    // is the angle for a circle and the arc length itself for a polyline, so the two methods must
    // change together.
    void pointAt(double s, double* parameter, double* point) const
    {
        // Lengths before the start or past the end give the end points; nothing wraps round, even
        // on a closed piece.
        s = std::clamp(s, 0.0, length());
        if (circle) {
            // On a circle of radius 2, s = pi gives the angle pi / 2 and the point (cx, cy + 2). A
            // radius of zero would divide by zero, so it stays at angle 0.
            const double a = r > 0 ? s / r : 0.0;
            point[0] = cx + r * std::cos(a);
            point[1] = cy + r * std::sin(a);
            *parameter = a;
            return;
        }
        *parameter = s;
        // One vertex is its own answer for any length, and an empty polyline answers with the
        // origin.
        if (x.size() < 2) {
            point[0] = x.empty() ? 0.0 : x[0];
            point[1] = y.empty() ? 0.0 : y[0];
            return;
        }
        const std::size_t i = segmentAt(s);
        const double len = cum[i + 1] - cum[i];
        // With cum 0, 3, 7 and s = 5 the segment is 1 and t = (5 - 3) / 4 = 0.5. A segment without
        // length uses its start.
        const double t = len > 0 ? (s - cum[i]) / len : 0.0;
        point[0] = x[i] + (x[i + 1] - x[i]) * t;
        point[1] = y[i] + (y[i + 1] - y[i]) * t;
    }

    // Writes a unit vector in the direction of growing arc length. It returns false, leaving the
    // output untouched, when there are fewer than two vertices or the segment found has no length.
    bool tangentAt(double parameter, double* tangent) const
    {
        if (circle) {
            tangent[0] = -std::sin(parameter);
            tangent[1] = std::cos(parameter);
            return true;
        }
        if (x.size() < 2)
            return false;
        const std::size_t i = segmentAt(std::clamp(parameter, 0.0, length()));
        const double dx = x[i + 1] - x[i], dy = y[i + 1] - y[i];
        const double len = std::hypot(dx, dy);
        if (len <= 0)
            return false;
        tangent[0] = dx / len;
        tangent[1] = dy / len;
        return true;
    }

    double nearestLength(double px, double py) const
    {
        if (circle) {
            // atan2 answers between -pi and pi, while arc length runs from 0 at angle 0 up to the
            // full circle, so negative angles move up one turn: a point straight below the centre
            // in y gives 3 pi / 2, not -pi / 2.
            double a = std::atan2(py - cy, px - cx);
            if (a < 0)
                a += 2.0 * std::numbers::pi;
            return a * r;
        }
        // A negative best means nothing has been measured yet. With fewer than two vertices the
        // loop does not run and the answer is 0.
        double best = -1.0, bestS = 0.0;
        for (std::size_t i = 0; i + 1 < x.size(); ++i) {
            const double dx = x[i + 1] - x[i], dy = y[i + 1] - y[i];
            const double len2 = dx * dx + dy * dy;
            // Projects the point on the segment and clamps to its ends. For (0,0) to (10,0) and
            // the point (4,3), t = 40 / 100 = 0.4, the squared distance is 9 and the arc length
            // gained is 4. A segment without length counts as its start point.
            const double t = len2 > 0 ? std::clamp(((px - x[i]) * dx + (py - y[i]) * dy) / len2, 0.0, 1.0) : 0.0;
            const double qx = x[i] + dx * t - px, qy = y[i] + dy * t - py;
            const double d = qx * qx + qy * qy;
            // The strict comparison keeps the earliest of equal distances, so the seam of a closed
            // polyline reports length 0 rather than the full length.
            if (best < 0 || d < best) {
                best = d;
                bestS = cum[i] + t * std::sqrt(len2);
            }
        }
        return bestS;
    }
};

// A kernel curve the fake made, and the box of its pieces' points, kept for slot 50.
struct FakePaintHost::Curve {
    ag_curve* record = nullptr;
    double boxMin[2] = {}, boxMax[2] = {};
    // Built on the two arrays of this same object, and SID_AG_Box hands out its address. A Curve
    // must therefore stay where it was allocated, which is why m_curves holds pointers.
    AgCurveBox box{boxMin, boxMax};
    bool hasBox = false;

    // The pieces of the ring from bs0, as many as nbs says.
    std::vector<ag_spline*> pieces() const
    {
        std::vector<ag_spline*> out;
        ag_spline* bs = record ? record->bs0 : nullptr;
        // The ring has no null end, so nbs is what stops the walk; appendToRing and fillCurve must
        // keep that count in step with the links.
        for (int i = 0; bs && i < record->nbs; ++i, bs = bs->next)
            out.push_back(bs);
        return out;
    }
    void computeBox(const FakePaintHost& host)
    {
        // Stays false when no piece has a known shape with points, and SID_AG_Box then answers
        // null instead of an all-zero box.
        hasBox = false;
        for (ag_spline* bs : pieces()) {
            const Shape* p = host.shapeOf(bs);
            if (!p)
                continue;
            for (const auto& [px, py] : p->outline()) {
                // The first point sets all four bounds; starting from the stored values would mix
                // in zeros or the box of earlier pieces.
                boxMin[0] = hasBox ? std::min(boxMin[0], px) : px;
                boxMin[1] = hasBox ? std::min(boxMin[1], py) : py;
                boxMax[0] = hasBox ? std::max(boxMax[0], px) : px;
                boxMax[1] = hasBox ? std::max(boxMax[1], py) : py;
                hasBox = true;
            }
            // The sampled points can miss the extremes: 63 steps put none exactly at a quarter
            // turn. The exact extent is merged in here. hasBox is already true by now, because a
            // circle's outline has at least 17 points.
            if (p->circle) {
                boxMin[0] = std::min(boxMin[0], p->cx - p->r);
                boxMin[1] = std::min(boxMin[1], p->cy - p->r);
                boxMax[0] = std::max(boxMax[0], p->cx + p->r);
                boxMax[1] = std::max(boxMax[1], p->cy + p->r);
            }
        }
    }
};

namespace {

// Links bs (a ring of one) after the last spline of the curve's ring.
void appendToRing(ag_curve* curve, ag_spline* bs)
{
    // The first piece becomes both bs0 and bs and is linked to itself, so bs0->prev is the last
    // piece from the start and later appends need no walk. The links of bs are overwritten, so it
    // must not still sit in another ring.
    if (!curve->bs0) {
        curve->bs0 = curve->bs = bs;
        bs->next = bs->prev = bs;
    } else {
        ag_spline* last = curve->bs0->prev;
        bs->prev = last;
        bs->next = curve->bs0;
        last->next = bs;
        curve->bs0->prev = bs;
    }
    ++curve->nbs;
}

} // namespace

// The table's functions: each counts its call on the one fake host and answers from its state.
struct FakePaintHostSlots {
    // The table holds plain function pointers with no context argument, so each function reaches
    // its state through the singleton. The number given to count is the slot's index, written by
    // hand; 46 is used by none of them. A new slot needs both its own number and its line in the
    // constructor.
    static FakePaintHost& h() { return FakePaintHost::sGet(); }

    static int GetBackgroundColor()
    {
        h().count(0);
        return -1;
    }
    static void RedrawAll() { h().count(1); }
    static void GetImageOrigin(void*, int& x, int& y, float& sx, float& sy)
    {
        h().count(2);
        x = y = 0;
        sx = sy = 1.0f;
    }
    static void GetImageSize(void* image, int& width, int& height)
    {
        h().count(3);
        // Without an image the answer is a fixed 2048 by 2048, so callers can ask for a size
        // before they have one.
        if (!image) {
            width = height = 2048;
            return;
        }
        auto* img = static_cast<ilSPMemoryImg*>(image);
        width = img->getWidth();
        height = img->getHeight();
    }
    static int IsImageAboveGeometry(void*)
    {
        h().count(4);
        return 0;
    }
    static unsigned int* GetImageData(void* image)
    {
        h().count(5);
        if (!image)
            return nullptr;
        // resetCheck runs before getDataPtr so that a pending reset of the image is carried out
        // before its buffer address is taken.
        auto* img = static_cast<ilSPMemoryImg*>(image);
        (void)img->resetCheck();
        return static_cast<unsigned int*>(img->getDataPtr());
    }
    static int IsImageBlank(void*)
    {
        h().count(6);
        // A fixed answer: SetImageBlank is only counted and does not change it.
        return 1;
    }
    static void SetImageBlank(void*, bool) { h().count(7); }
    static int StartTimer(int milliseconds, PntHostCallbacks::TimerFunc callback, void* data)
    {
        h().count(8);
        // Due times are based on the simulated m_now, so no real time has to pass for a timer to
        // come due.
        return h().m_timers.start(h().m_now, milliseconds, callback, data);
    }
    static void StopTimer(int id)
    {
        h().count(9);
        h().m_timers.stop(id);
    }
    static std::uint64_t TotalPhysicalMemory()
    {
        h().count(10);
        return h().m_totalKB;
    }
    static std::uint64_t AvailablePhysicalMemory()
    {
        h().count(11);
        return h().m_availableKB;
    }
    static void GetDisplaySize(int& width, int& height)
    {
        h().count(12);
        width = h().m_displaySize.first;
        height = h().m_displaySize.second;
    }
    static int MouseButtonPressed()
    {
        h().count(13);
        return h().m_mouseButton ? 1 : 0;
    }
    static void ForceUpdate(void* viewer)
    {
        h().count(14);
        if (h().onForceUpdate)
            h().onForceUpdate(viewer);
    }
    static void ForceSelMaskUpdate(void*, bool) { h().count(15); }
    static void SendTimerRefreshMsg(void*) { h().count(16); }
    static void SetupTimerRefreshEventHandler() { h().count(17); }
    static void ViewerTimer(void* viewer)
    {
        // The viewer's own update timer asks for a redraw, as the canvas view's does.
        ForceUpdate(viewer);
    }
    // Stops through PntHost, the same way BeginTimerBasedUpdate starts, and clears the id so that
    // a second call does nothing.
    static void EndViewerTimer(FakePaintHost::Viewer* v)
    {
        if (v->timerId != 0)
            PntHost::stopTimer(v->timerId);
        v->timerId = 0;
    }
    static void BeginTimerBasedUpdate(void* viewer, int milliseconds)
    {
        h().count(18);
        if (FakePaintHost::Viewer* v = h().findViewer(viewer)) {
            // A viewer has one timer at most. Starting a new one without ending the old would lose
            // the old id, and that timer could no longer be stopped through the viewer.
            EndViewerTimer(v);
            v->timerId = PntHost::startTimer(milliseconds, &ViewerTimer, viewer);
        }
    }
    static void EndTimerBasedUpdate(void* viewer)
    {
        h().count(19);
        if (FakePaintHost::Viewer* v = h().findViewer(viewer))
            EndViewerTimer(v);
    }
    static int TimeToUpdate(void*)
    {
        h().count(20);
        // Polling gives timers a chance to run through pulse, but does not move m_now.
        h().pulse();
        return 1;
    }
    static ViewerParms* GetViewerParms(void* viewer)
    {
        h().count(21);
        FakePaintHost::Viewer* v = h().findViewer(viewer);
        // Points at the viewer's own parameters, not a copy: changes through it take effect at
        // once, and it is invalid once the viewer is deleted.
        return v ? &v->parms : nullptr;
    }
    static void* AllocateViewer(int stackSlot, const ViewerParms& parms)
    {
        h().count(22);
        auto* v = new FakePaintHost::Viewer;
        v->stackSlot = stackSlot;
        v->parms = parms;
        // A viewer given no image gets one of the default size with four interleaved unsigned char
        // channels, so GetViewerImage has something to return. SetViewerParms does not do this and
        // stores a missing image as it is.
        if (!v->parms.viewerImage) {
            auto [w, hgt] = h().m_defaultViewerSize;
            v->parms.viewerImage = new ilSPMemoryImg(ilSize(w, hgt, 1, 4), ilUChar, ilInterleaved);
        }
        // Being in this list is what makes the address a viewer to the other slots. The new viewer
        // does not become the current one.
        h().m_viewers.push_back(v);
        return v;
    }
    static void ReferenceViewer(void* viewer)
    {
        h().count(23);
        if (FakePaintHost::Viewer* v = h().findViewer(viewer))
            ++v->refs;
    }
    static void UnReferenceViewer(void* viewer)
    {
        h().count(24);
        FakePaintHost::Viewer* v = h().findViewer(viewer);
        // The count drops before the test, so the last reference destroys the viewer, and so does
        // a single release of one that was never referenced. Unknown addresses are ignored.
        if (!v || --v->refs > 0)
            return;
        // The timer carries the viewer's address as its data, so it must stop before the delete or
        // a later tick would hand out a dead pointer.
        EndViewerTimer(v);
        auto& all = h().m_viewers;
        all.erase(std::find(all.begin(), all.end(), v));
        // Clears the current viewer too, so that m_currentViewer does not keep the address of a
        // deleted one.
        if (h().m_currentViewer == viewer)
            h().m_currentViewer = nullptr;
        delete v;
    }
    static void SetViewerParms(void* viewer, const ViewerParms& parms)
    {
        h().count(25);
        if (FakePaintHost::Viewer* v = h().findViewer(viewer))
            v->parms = parms;
    }
    static void* GetViewerImage(void* viewer)
    {
        h().count(26);
        FakePaintHost::Viewer* v = h().findViewer(viewer);
        return v ? v->parms.viewerImage.get() : nullptr;
    }
    static int VerifyLSH(int stackSlot)
    {
        h().count(27);
        // Succeeds only while a live viewer is current and its stack slot is the one asked for;
        // with no current viewer the answer is 0.
        FakePaintHost::Viewer* v = h().findViewer(h().m_currentViewer);
        return v && v->stackSlot == stackSlot ? 1 : 0;
    }
    static int CellDebug()
    {
        h().count(28);
        return h().m_cellDebug;
    }
    static void OutputILimageDebug(void*) { h().count(29); }
    static int ConfirmBox(int, int, int, int*, char*)
    {
        h().count(30);
        return 1;
    }
    static int ReservedQuery31()
    {
        h().count(31);
        return 0;
    }
    static void BusyCursor(bool) { h().count(32); }
    static void GetImageRGBScaleAndOffset(void*, float& rs, float& gs, float& bs, float& as, float& ro, float& go,
                                          float& bo, float& ao)
    {
        h().count(33);
        rs = gs = bs = as = 1.0f;
        ro = go = bo = ao = 0.0f;
    }
    static void GetImagePivotpoint(void*, float& x, float& y)
    {
        h().count(34);
        x = y = 0.0f;
    }
    static void SetImageDepth(void*, bool) { h().count(35); }
    static void NotifyLayerStackChanged(bool structureChanged)
    {
        h().count(36);
        h().m_lastStructureChanged = structureChanged;
    }
    static void NotifyCurrentLayerChanged() { h().count(37); }
    static void NotifyImagePlaneChanged(void*) { h().count(38); }
    static void DelayedNotifyImagePlaneChanged() { h().count(39); }
    static void PrintStatus(const char* text)
    {
        h().count(40);
        // A null text is stored as an empty status, since assigning a null pointer to a string is
        // not allowed.
        h().m_lastStatus = text ? text : "";
    }
    static void CustomizeImageGenerator() { h().count(41); }

    // --- Kernel. A curve's single-curve slots (43, 45, 47 to 49) read its first piece.
    static FakePaintHost::Curve* findCurve(ag_curve* curve)
    {
        // Compares addresses without reading through the argument, so any kernel object can be
        // passed in, as ag_delete does after its cast.
        for (FakePaintHost::Curve* c : h().m_curves)
            if (curve && c->record == curve)
                return c;
        return nullptr;
    }
    static FakePaintHost::Shape* curveOf(ag_curve* curve)
    {
        FakePaintHost::Curve* c = findCurve(curve);
        // Null when the curve is unknown or has no pieces, which lets the slots that use it handle
        // both cases with one check.
        return c && c->record->bs0 ? h().shapeOf(c->record->bs0) : nullptr;
    }
    static int ag_delete(ag_ob** object)
    {
        h().count(42);
        if (!object || !*object)
            return 0;
        // Only curves the fake made are freed, with their pieces. For any other object nothing is
        // released, yet the caller's pointer is still cleared and the result is still 0.
        if (FakePaintHost::Curve* c = findCurve(reinterpret_cast<ag_curve*>(*object))) {
            auto& all = h().m_curves;
            // Leaves the list first, because dropCurve deletes the Curve and does not touch
            // m_curves itself.
            all.erase(std::find(all.begin(), all.end(), c));
            h().dropCurve(c);
        }
        *object = nullptr;
        return 0;
    }
    static int ag_q_crv_clsd(ag_curve* curve)
    {
        h().count(43);
        FakePaintHost::Shape* s = curveOf(curve);
        return s && s->closed ? 1 : 0;
    }
    // 44 wraps the spline itself, which the curve owns from then on, as the kernel's does.
    static ag_curve* ag_crv_bs(ag_spline* spline)
    {
        h().count(44);
        return h().wrapSpline(spline);
    }
    static double ag_len_crv(ag_curve* curve, double, int*)
    {
        h().count(45);
        FakePaintHost::Shape* s = curveOf(curve);
        return s ? s->length() : 0.0;
    }
    static int Ag_evaluate_crv_tangent(ag_ob* curve, double parameter, double* derivative)
    {
        h().count(47);
        if (!derivative)
            return -1;
        FakePaintHost::Shape* s = curveOf(reinterpret_cast<ag_curve*>(curve));
        // 0 is success; -1 means no place for the result, -3 an unknown or empty curve or a spot
        // without direction. Only two components are written.
        return s && s->tangentAt(parameter, derivative) ? 0 : -3;
    }
    static int Ag_get_crv_length_to_pt(ag_ob* curve, const double* point, const double*, double* length)
    {
        h().count(48);
        if (!length)
            return -1;
        *length = 0.0;
        FakePaintHost::Shape* s = curveOf(reinterpret_cast<ag_curve*>(curve));
        // -2 stands for an unknown or empty curve and -4 for a missing point. The length has
        // already been set to 0, so a caller that ignores the code still reads a defined value.
        if (!s || !point)
            return s ? -4 : -2;
        *length = s->nearestLength(point[0], point[1]);
        return 0;
    }
    static int ag_crvp_fs_crv(ag_curve* curve, double arcLength, double, double* point, double* parameter, int*)
    {
        h().count(49);
        FakePaintHost::Shape* s = curveOf(curve);
        // Success is 1 and failure 0 here and in ag_crvp_fs_bs, the reverse of the two Ag_
        // functions above, where 0 is success.
        if (!s || !parameter || !point)
            return 0;
        s->pointAt(arcLength, parameter, point);
        return 1;
    }
    static const AgCurveBox* SID_AG_Box(ag_curve* curve)
    {
        h().count(50);
        FakePaintHost::Curve* c = findCurve(curve);
        return c && c->hasBox ? &c->box : nullptr;
    }
    static ag_curve* ag_crv_copy(ag_curve* curve, ag_curve* into)
    {
        h().count(51);
        FakePaintHost::Curve* c = findCurve(curve);
        if (!c)
            return nullptr;
        // A known target is refilled in place and keeps its address. A null or unknown one leads
        // to a new curve. Copying a curve into itself works because fillCurve copies the pieces
        // before dropping the old ones.
        if (FakePaintHost::Curve* target = findCurve(into))
            return h().fillCurve(target, c->pieces()) ? into : nullptr;
        return h().newCurve(c->pieces());
    }
    static ag_spline* ag_bs_copy(ag_spline* spline, ag_spline* next, ag_spline* prev)
    {
        h().count(52);
        ag_spline* copy = h().copySpline(spline);
        // Without a neighbour the copy stays loose and the caller holds it; it is registered in
        // m_shapes either way.
        if (copy && (next || prev))
            ag__link_bs(copy, next, prev);
        return copy;
    }
    static double ag_len_bs(ag_spline* spline, double, int*)
    {
        h().count(53);
        FakePaintHost::Shape* s = h().shapeOf(spline);
        return s ? s->length() : 0.0;
    }
    static int ag_crvp_fs_bs(ag_spline* spline, double arcLength, double, double* point, double* parameter, int*)
    {
        h().count(54);
        FakePaintHost::Shape* s = h().shapeOf(spline);
        if (!s || !parameter || !point)
            return 0;
        s->pointAt(arcLength, parameter, point);
        return 1;
    }
    static LineSeg* CurveToLineSegments(ag_curve* curve, ilTile*, int* count)
    {
        h().count(55);
        if (count)
            *count = 0;
        FakePaintHost::Curve* c = findCurve(curve);
        if (!c || !count)
            return nullptr;
        std::vector<LineSeg> segments;
        for (ag_spline* bs : c->pieces()) {
            const FakePaintHost::Shape* p = h().shapeOf(bs);
            if (!p)
                continue;
            const auto points = p->outline();
            if (points.size() < 2)
                continue;
            // An outline to fill is closed: an open piece is closed back to its start.
            const std::size_t n = p->closed ? points.size() - 1 : points.size();
            for (std::size_t i = 0; i < n; ++i) {
                const auto& a = points[i];
                const auto& b = points[(i + 1) % points.size()];
                // A segment is stored as its start and the offset to its end. The offset is taken
                // in double before narrowing, which loses less than subtracting two floats.
                segments.push_back(LineSeg{static_cast<float>(a.first), static_cast<float>(a.second),
                                           static_cast<float>(b.first - a.first),
                                           static_cast<float>(b.second - a.second)});
            }
        }
        if (segments.empty())
            return nullptr;
        // The caller receives an array made with new[], to be released with delete[]. Every path
        // without segments returns null, with the count at 0 if there was one to set.
        auto* out = new LineSeg[segments.size()];
        std::copy(segments.begin(), segments.end(), out);
        *count = static_cast<int>(segments.size());
        return out;
    }
    static float* SplineToPoints(ag_spline* piece, int* count)
    {
        h().count(56);
        if (count)
            *count = 0;
        const FakePaintHost::Shape* shape = h().shapeOf(piece);
        if (!shape || !count)
            return nullptr;
        const auto points = shape->outline();
        if (points.empty())
            return nullptr;
        // Laid out x, y, x, y, while the count is in points: a circle of radius 10 yields a count
        // of 64 and 128 floats. The array comes from new[].
        auto* out = new float[2 * points.size()];
        for (std::size_t i = 0; i < points.size(); ++i) {
            out[2 * i] = static_cast<float>(points[i].first);
            out[2 * i + 1] = static_cast<float>(points[i].second);
        }
        *count = static_cast<int>(points.size());
        return out;
    }
    // Slot 57: the first pieces of both curves sampled at the same fractions of their arc
    // length, one pair every 4 pixels of the longer one (at least the two ends).
    static void WarpPointPairs(ag_curve* path, ag_curve* warp, float** anchors, float** goals, int* count)
    {
        h().count(57);
        if (!anchors || !goals || !count)
            return;
        *anchors = *goals = nullptr;
        *count = 0;
        FakePaintHost::Shape* from = curveOf(path);
        FakePaintHost::Shape* to = curveOf(warp);
        if (!from || !to)
            return;
        // Lengths 10 and 21 give 21 / 4 cut to 5, plus 1, so 6 pairs at fractions 0, 0.2 up to 1.
        // The minimum of 2 also keeps n - 1 below from being zero.
        const int n = std::max(2, static_cast<int>(std::max(from->length(), to->length()) / 4.0) + 1);
        *anchors = new float[2 * std::size_t(n)];
        *goals = new float[2 * std::size_t(n)];
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / (n - 1);
            double parameter = 0, point[2];
            // Each curve is scaled by its own length, so pair i lies at the same fraction of both
            // even when one is much longer. The parameter is required by pointAt and not used
            // here.
            from->pointAt(t * from->length(), &parameter, point);
            (*anchors)[2 * i] = static_cast<float>(point[0]);
            (*anchors)[2 * i + 1] = static_cast<float>(point[1]);
            to->pointAt(t * to->length(), &parameter, point);
            (*goals)[2 * i] = static_cast<float>(point[0]);
            (*goals)[2 * i + 1] = static_cast<float>(point[1]);
        }
        *count = n;
    }
    static void Reserved58() { h().count(58); }
    static void Reserved59() { h().count(59); }
    static void BeginStroke() { h().count(60); }
    static void EndStroke() { h().count(61); }
    static void StrokePoints(int count, StrokeFeedbackPoint* points)
    {
        h().count(62);
        // Points are copied and added to those of earlier calls; only reset empties the list here,
        // not BeginStroke or EndStroke.
        for (int i = 0; points && i < count; ++i)
            h().m_strokePoints.push_back(points[i]);
    }
    static char* GetSwapFileName()
    {
        h().count(63);
        FakePaintHost& host = h();
        std::string folder = host.m_swapFolder;
        // A folder set by the test wins, then the system's temporary one. The error_code overload
        // gives an empty path instead of throwing, which leads to the last fallback.
        if (folder.empty()) {
            std::error_code ec;
            folder = std::filesystem::temp_directory_path(ec).string();
            if (folder.empty())
                folder = "/tmp";
        }
        // Process id and serial keep names apart between and within processes: process 42 first
        // gets SID42_1, then SID42_2. reset leaves the serial alone, so a later test does not get
        // an earlier name again. The file is only named, not created.
        const std::string name = folder + "/SID" + std::to_string(::getpid()) + "_" + std::to_string(++host.m_swapSerial);
        host.m_swapNames.push_back(name);
        // Allocated with malloc, so it has to be released with free and not delete[].
        char* out = static_cast<char*>(std::malloc(name.size() + 1));
        if (out)
            std::memcpy(out, name.c_str(), name.size() + 1);
        return out;
    }
    static int IsBusy()
    {
        h().count(64);
        return h().m_busy ? 1 : 0;
    }
};

FakePaintHost::FakePaintHost()
{
    // The kernel is initialised before anything else, since making splines and curves calls into
    // it. As the host is a singleton, this happens once, on the first sGet.
    ag_init();
    using S = FakePaintHostSlots;
    PntHostCallbacks& t = m_table;
    t.GetBackgroundColor = &S::GetBackgroundColor;
    t.RedrawAll = &S::RedrawAll;
    t.GetImageOrigin = &S::GetImageOrigin;
    t.GetImageSize = &S::GetImageSize;
    t.IsImageAboveGeometry = &S::IsImageAboveGeometry;
    t.GetImageData = &S::GetImageData;
    t.IsImageBlank = &S::IsImageBlank;
    t.SetImageBlank = &S::SetImageBlank;
    t.StartTimer = &S::StartTimer;
    t.StopTimer = &S::StopTimer;
    t.TotalPhysicalMemory = &S::TotalPhysicalMemory;
    t.AvailablePhysicalMemory = &S::AvailablePhysicalMemory;
    t.GetDisplaySize = &S::GetDisplaySize;
    t.MouseButtonPressed = &S::MouseButtonPressed;
    t.ForceUpdate = &S::ForceUpdate;
    t.ForceSelMaskUpdate = &S::ForceSelMaskUpdate;
    t.SendTimerRefreshMsg = &S::SendTimerRefreshMsg;
    t.SetupTimerRefreshEventHandler = &S::SetupTimerRefreshEventHandler;
    t.BeginTimerBasedUpdate = &S::BeginTimerBasedUpdate;
    t.EndTimerBasedUpdate = &S::EndTimerBasedUpdate;
    t.TimeToUpdate = &S::TimeToUpdate;
    t.GetViewerParms = &S::GetViewerParms;
    t.AllocateViewer = &S::AllocateViewer;
    t.ReferenceViewer = &S::ReferenceViewer;
    t.UnReferenceViewer = &S::UnReferenceViewer;
    t.SetViewerParms = &S::SetViewerParms;
    t.GetViewerImage = &S::GetViewerImage;
    t.VerifyLSH = &S::VerifyLSH;
    t.CellDebug = &S::CellDebug;
    t.OutputILimageDebug = &S::OutputILimageDebug;
    t.ConfirmBox = &S::ConfirmBox;
    t.ReservedQuery31 = &S::ReservedQuery31;
    t.BusyCursor = &S::BusyCursor;
    t.GetImageRGBScaleAndOffset = &S::GetImageRGBScaleAndOffset;
    t.GetImagePivotpoint = &S::GetImagePivotpoint;
    t.SetImageDepth = &S::SetImageDepth;
    t.NotifyLayerStackChanged = &S::NotifyLayerStackChanged;
    t.NotifyCurrentLayerChanged = &S::NotifyCurrentLayerChanged;
    t.NotifyImagePlaneChanged = &S::NotifyImagePlaneChanged;
    t.DelayedNotifyImagePlaneChanged = &S::DelayedNotifyImagePlaneChanged;
    t.PrintStatus = &S::PrintStatus;
    t.CustomizeImageGenerator = &S::CustomizeImageGenerator;
    t.ag_delete = &S::ag_delete;
    t.ag_q_crv_clsd = &S::ag_q_crv_clsd;
    t.ag_crv_bs = &S::ag_crv_bs;
    t.ag_len_crv = &S::ag_len_crv;
    t.Ag_evaluate_crv_tangent = &S::Ag_evaluate_crv_tangent;
    t.Ag_get_crv_length_to_pt = &S::Ag_get_crv_length_to_pt;
    t.ag_crvp_fs_crv = &S::ag_crvp_fs_crv;
    t.SID_AG_Box = &S::SID_AG_Box;
    t.ag_crv_copy = &S::ag_crv_copy;
    t.ag_bs_copy = &S::ag_bs_copy;
    t.ag_len_bs = &S::ag_len_bs;
    t.ag_crvp_fs_bs = &S::ag_crvp_fs_bs;
    t.CurveToLineSegments = &S::CurveToLineSegments;
    t.SplineToPoints = &S::SplineToPoints;
    t.WarpPointPairs = &S::WarpPointPairs;
    t.Reserved58 = &S::Reserved58;
    t.Reserved59 = &S::Reserved59;
    t.BeginStroke = &S::BeginStroke;
    t.EndStroke = &S::EndStroke;
    t.StrokePoints = &S::StrokePoints;
    t.GetSwapFileName = &S::GetSwapFileName;
    t.IsBusy = &S::IsBusy;
}

FakePaintHost::~FakePaintHost()
{
    // What tests left alive goes back to the kernel, so that only real leaks are reported.
    for (Curve* c : m_curves)
        dropCurve(c);
    m_curves.clear();
    // What remains after the curves are splines that no curve owned. dropSpline erases the entry,
    // so the loop takes begin anew each time instead of advancing an iterator that has become
    // invalid.
    while (!m_shapes.empty())
        dropSpline(const_cast<ag_spline*>(m_shapes.begin()->first));
}

FakePaintHost& FakePaintHost::sGet()
{
    static FakePaintHost host;
    return host;
}

FakePaintHost& FakePaintHost::sInstall()
{
    FakePaintHost& host = sGet();
    // Resetting on each install keeps settings, counts and recorded calls of one test out of the
    // next.
    host.reset();
    PntHostCallbacks::sInstall(host.m_table);
    return host;
}

void FakePaintHost::reset()
{
    m_timers.clear();
    // The timers have just been cleared, so the ids held by surviving viewers mean nothing;
    // keeping them would make a later EndViewerTimer stop an id that is no longer its own.
    // Viewers, curves and splines themselves survive a reset.
    for (Viewer* v : m_viewers)
        v->timerId = 0;
    m_now = 0.0;
    clearCalls();
    m_lastStatus.clear();
    m_lastStructureChanged = false;
    m_strokePoints.clear();
    m_swapNames.clear();
    m_swapFolder.clear();
    m_busy = false;
    m_displaySize = {1920, 1280};
    m_cellDebug = 0;
    m_mouseButton = false;
    // Counted in kilobytes: 16 shifted by 20 bits is 16777216 KB, or 16 GB, with half of that
    // reported as available below.
    m_totalKB = 16ull << 20;
    m_availableKB = 8ull << 20;
    m_defaultViewerSize = {kDefaultViewerSide, kDefaultViewerSide};
    m_currentViewer = nullptr;
    onForceUpdate = nullptr;
}

void FakePaintHost::advance(double seconds)
{
    // The clock jumps in one go and pulse runs once, at the new time. Use advanceInSteps when code
    // must see the times in between.
    m_now += seconds;
    pulse();
}

void FakePaintHost::advanceInSteps(double total, double step)
{
    // A step of zero or less would never reach the end, so it becomes a single jump.
    if (step <= 0) {
        advance(total);
        return;
    }
    const double end = m_now + total;
    // From 0, a total of 10 in steps of 3 pulses at 3, 6, 9 and 10. The strict comparison leaves
    // the final moment to the code after the loop, so a total of 9 pulses at 3, 6 and 9 without
    // doing 9 twice.
    while (m_now + step < end) {
        m_now += step;
        pulse();
    }
    // Set directly rather than by adding, so rounding in the steps does not shift the end time.
    m_now = end;
    pulse();
}

void FakePaintHost::clearCalls() { std::fill(std::begin(m_calls), std::end(m_calls), 0); }

void FakePaintHost::setPhysicalMemory(std::uint64_t totalKB, std::uint64_t availableKB)
{
    m_totalKB = totalKB;
    m_availableKB = availableKB;
}

FakePaintHost::Viewer* FakePaintHost::findViewer(void* viewer) const
{
    // Looks for the address without reading through it, so a pointer to a deleted viewer, or to
    // something else, simply yields null.
    auto it = std::find(m_viewers.begin(), m_viewers.end(), static_cast<Viewer*>(viewer));
    return it == m_viewers.end() ? nullptr : *it;
}

bool FakePaintHost::isViewer(void* viewer) const { return findViewer(viewer) != nullptr; }

int FakePaintHost::viewerRefCount(void* viewer) const
{
    Viewer* v = findViewer(viewer);
    // Zero is also the count of a viewer nobody has referenced yet; isViewer tells that apart from
    // an unknown address.
    return v ? v->refs : 0;
}

int FakePaintHost::viewerStackSlot(void* viewer) const
{
    Viewer* v = findViewer(viewer);
    return v ? v->stackSlot : -1;
}

int FakePaintHost::viewerTimerId(void* viewer) const
{
    Viewer* v = findViewer(viewer);
    return v ? v->timerId : 0;
}

ag_spline* FakePaintHost::makePolyline(const std::vector<std::pair<double, double>>& points, bool closed)
{
    auto s = std::make_unique<Shape>();
    s->closed = closed;
    for (const auto& [px, py] : points) {
        s->x.push_back(px);
        s->y.push_back(py);
    }
    // A closed piece stores its start again at the end, so the closing side is an ordinary
    // segment. A square of side 10 has 5 vertices, cum 0, 10, 20, 30, 40 and length 40.
    if (closed && !points.empty()) {
        s->x.push_back(points.front().first);
        s->y.push_back(points.front().second);
    }
    // cum always begins with 0 and then gains one entry per further vertex, so cum[i] is the
    // distance to vertex i; segmentAt and adopt depend on that match.
    s->cum.push_back(0.0);
    for (std::size_t i = 1; i < s->x.size(); ++i)
        s->cum.push_back(s->cum.back() + std::hypot(s->x[i] - s->x[i - 1], s->y[i] - s->y[i - 1]));
    return adopt(std::move(s));
}

ag_spline* FakePaintHost::makeCircle(double cx, double cy, double radius)
{
    auto s = std::make_unique<Shape>();
    s->circle = true;
    s->closed = true;
    s->cx = cx;
    s->cy = cy;
    s->r = radius;
    return adopt(std::move(s));
}

void FakePaintHost::freeSpline(ag_spline* spline)
{
    // For loose splines only: a piece wrapped into a curve belongs to it and goes when the curve
    // is dropped. Addresses not in m_shapes are ignored.
    if (shapeOf(spline))
        dropSpline(spline);
}

ag_curve* FakePaintHost::makeCurve(const std::vector<ag_spline*>& pieces) { return newCurve(pieces); }

FakePaintHost::Shape* FakePaintHost::shapeOf(const ag_spline* spline) const
{
    auto it = m_shapes.find(spline);
    return it == m_shapes.end() ? nullptr : it->second.get();
}

// Builds the kernel spline for a shape and registers the two together. If the kernel returns none,
// the shape is freed with its unique_ptr and the caller gets null.
ag_spline* FakePaintHost::adopt(std::unique_ptr<Shape> shape)
{
    ag_spline* bs = nullptr;
    if (shape->circle) {
        bs = FakePaintHostKernelCircle(shape->cx, shape->cy, shape->r);
    } else {
        std::vector<double> P;
        for (std::size_t i = 0; i < shape->x.size(); ++i)
            P.insert(P.end(), {shape->x[i], shape->y[i]});
        // The kernel needs at least one span, so an empty shape becomes the origin and then, like
        // a single point, is doubled. cum still has one entry in both cases, so the size check
        // below fails and no knots are passed.
        if (P.empty())
            P = {0.0, 0.0};
        if (P.size() == 2) // one point: a span from it to itself
            P.insert(P.end(), {P[0], P[1]});
        const int spans = static_cast<int>(P.size() / 2) - 1;
        // Arc lengths as knots where every segment has a length; the kernel refuses repeats.
        if (shape->cum.size() == static_cast<std::size_t>(spans) + 1)
            bs = ag_bs_array(1, spans, shape->cum.data(), 2, P.data(), 2, 0, nullptr);
        // Reached when cum did not fit or the kernel refused it, as with repeated points. The
        // Shape still measures by true arc length, so the slots' answers do not depend on which
        // knots were used.
        if (!bs)
            bs = ag_bs_array(1, spans, nullptr, 2, P.data(), 2, 0, nullptr);
    }
    if (!bs)
        return nullptr;
    // The form is read from the shape before the next line moves it into the map.
    bs->form = shape->closed ? AG_FORM_CLOSED : AG_FORM_OPEN;
    m_shapes.emplace(bs, std::move(shape));
    return bs;
}

ag_spline* FakePaintHost::copySpline(const ag_spline* spline)
{
    const Shape* shape = shapeOf(spline);
    if (!shape)
        return nullptr;
    auto* copy = reinterpret_cast<ag_spline*>(ag_copy(reinterpret_cast<ag_ob*>(const_cast<ag_spline*>(spline))));
    if (!copy)
        return nullptr;
    // The copy gets its own Shape, so either spline can be dropped without affecting the other.
    m_shapes.emplace(copy, std::make_unique<Shape>(*shape));
    return copy;
}

void FakePaintHost::dropSpline(ag_spline* spline)
{
    // The map is keyed by address, so the entry goes first, while the pointer still has its value:
    // ag_db_bs receives the address of the variable and can change it.
    m_shapes.erase(spline);
    ag_db_bs(&spline);
}

bool FakePaintHost::fillCurve(Curve* curve, const std::vector<ag_spline*>& pieces)
{
    // The copies are made before the old pieces go: pieces may be the curve's own.
    std::vector<ag_spline*> copies;
    for (ag_spline* p : pieces) {
        // Pieces without a known shape are left out rather than failing the whole fill, so the
        // curve can end up with fewer pieces than were passed, or none.
        if (!shapeOf(p))
            continue;
        ag_spline* copy = copySpline(p);
        if (!copy) {
            // On failure the copies made so far are released and the curve keeps its old pieces,
            // since nothing in it has been changed yet.
            for (ag_spline* made : copies)
                dropSpline(made);
            return false;
        }
        copies.push_back(copy);
    }
    ag_curve* record = curve->record;
    while (ag_spline* bs = record->bs0) {
        // The next piece is read before dropSpline frees this one. The loop counts on ag_db_bs to
        // take the freed spline out of the ring, so that the last one links to itself and bs0
        // becomes null.
        record->bs0 = bs->next == bs ? nullptr : bs->next;
        dropSpline(bs);
    }
    record->bs = nullptr;
    record->nbs = 0;
    record->form = AG_FORM_INVALID;
    for (ag_spline* copy : copies)
        appendToRing(record, copy);
    curve->computeBox(*this);
    return true;
}

ag_curve* FakePaintHost::wrapSpline(ag_spline* spline)
{
    // Unlike newCurve, this takes the given spline itself without a copy. It must be one the fake
    // made and not yet part of a curve.
    if (!shapeOf(spline))
        return nullptr;
    auto c = std::make_unique<Curve>();
    c->record = ag_bld_crv(2);
    if (!c->record)
        return nullptr;
    appendToRing(c->record, spline);
    c->computeBox(*this);
    // Listed while the unique_ptr still owns it, and released only afterwards, so a push_back that
    // throws does not leak the Curve. From then on the raw pointer in m_curves is the owner until
    // dropCurve.
    m_curves.push_back(c.get());
    return c.release()->record;
}

ag_curve* FakePaintHost::newCurve(const std::vector<ag_spline*>& pieces)
{
    auto c = std::make_unique<Curve>();
    c->record = ag_bld_crv(2);
    if (!c->record)
        return nullptr;
    if (!fillCurve(c.get(), pieces)) {
        // The unique_ptr frees only the Curve; the kernel record has to be given back by hand.
        ag_db_crv(&c->record);
        return nullptr;
    }
    m_curves.push_back(c.get());
    return c.release()->record;
}

void FakePaintHost::dropCurve(Curve* curve)
{
    // Filling with nothing sends each piece through dropSpline, so its entry in m_shapes goes too.
    // This has to come before the record that links the pieces is freed.
    fillCurve(curve, {});
    ag_db_crv(&curve->record);
    delete curve;
}

ag_spline* FakePaintHostKernelCircle(double cx, double cy, double r)
{
    // Quarter arcs between the points on the axes, their corners weighted cos 45 degrees; nine
    // control points, each quarter its own Bezier (the inner knots doubled).
    const double w = std::numbers::sqrt2 / 2.0, pi = std::numbers::pi;
    // Each row is x, y and weight, with x and y not multiplied by the weight. The last row repeats
    // the first to close the circle.
    const double P[9][3] = {{cx + r, cy, 1}, {cx + r, cy + r, w}, {cx, cy + r, 1}, {cx - r, cy + r, w}, {cx - r, cy, 1},
                            {cx - r, cy - r, w}, {cx, cy - r, 1}, {cx + r, cy - r, w}, {cx + r, cy, 1}};
    // Degree 2 with 9 points takes 9 + 2 - 1 = 10 knots and 9 - 2 = 7 spans, of which 4 are
    // quarters and 3 have no length because of the doubled knots. The range 0 to 2 pi matches the
    // angle that pointAt reports for a circle.
    const double knots[] = {0, 0, pi / 2, pi / 2, pi, pi, 3 * pi / 2, 3 * pi / 2, 2 * pi, 2 * pi};
    return ag_bs_array(2, 7, knots, 3, &P[0][0], 2, 1, nullptr);
}
