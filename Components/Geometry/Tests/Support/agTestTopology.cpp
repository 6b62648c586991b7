/*
 * Assembles faces and shells from flat parallelogram patches. A face joins a bilinear patch to a
 * loop of straight tedges, each with a curve in (u, v) and, if asked for, one in space. The shell
 * builders link their faces into a ring, twin the coinciding edges and then build the shell from
 * the first face. Twinning has to follow the creation of all faces, because it finds neighbours by
 * comparing edge end points.
 */
#include "agTestTopology.h"

#include "agConic.h"
#include "agGeneric.h"
#include "agTestSurfaces.h"
#include "agVector.h"
#include "Projection/agTedge.h"

#include <cmath>

namespace {

// Patch corners and edge ends both come from this formula, so the edges lie on their patch.
void planePoint(const double* o, const double* a, const double* b, double u, double v, double* p)
{
    for (int i = 0; i < 3; ++i)
        p[i] = o[i] + u * a[i] + v * b[i];
}

// Appends the face at the end of the ring from first (its first face when first is null).
void appendFace(AG_FACE*& first, AG_FACE* face)
{
    if (!first) {
        first = face;
        return;
    }
    // Expects face->next and face->prev to be free to overwrite and first to be in a closed ring
    // already. first->prev is the last face, so it must be read before it is replaced.
    face->next = first;
    face->prev = first->prev;
    first->prev->next = face;
    first->prev = face;
}

} // namespace

ag_surface* agTestPlanePatch(const double* o, const double* a, const double* b)
{
    std::vector<double> points;
    // v is the outer loop to give the row order agTestMakeSurface needs: o, o + a, o + b, o + a +
    // b.
    for (double v : {0.0, 1.0})
        for (double u : {0.0, 1.0}) {
            double p[3];
            planePoint(o, a, b, u, v, p);
            points.insert(points.end(), p, p + 3);
        }
    return agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, points);
}

AG_BOUNDARY* agTestPlaneLoop(const std::vector<double>& uv, const double* o, const double* a, const double* b,
                             int btype, bool edges)
{
    const int n = static_cast<int>(uv.size() / 2);
    AG_TEDGE* first = nullptr;
    for (int k = 0; k < n; ++k) {
        const double* s = &uv[2 * k];
        // The modulo closes the loop: with four points, the last tedge runs from uv[6], uv[7] back
        // to uv[0], uv[1].
        const double* e = &uv[2 * ((k + 1) % n)];
        ag_curve* pedge = ag_crv_line_t2pt(0.0, 1.0, s, e, 2);
        ag_curve* edge = nullptr;
        if (edges) {
            double P[3], Q[3];
            planePoint(o, a, b, s[0], s[1], P);
            planePoint(o, a, b, e[0], e[1], Q);
            edge = ag_crv_line_t2pt(0.0, 1.0, P, Q, 3);
        }
        // first is null for the opening tedge; later calls receive it so that the new tedge joins
        // the same ring.
        AG_TEDGE* te = ag_bld_te(first, nullptr, nullptr, edge, 0.0, edges ? 0 : -1, -1, 1, pedge, 0.0, nullptr);
        if (!first)
            first = te;
    }
    return ag_bld_bnd(nullptr, nullptr, nullptr, btype, first);
}

AG_FACE* agTestPlaneFace(const double* o, const double* a, const double* b, int flipnorm, bool edges)
{
    AG_BOUNDARY* outer = agTestPlaneLoop({0, 0, 1, 0, 1, 1, 0, 1}, o, a, b, 0, edges);
    return ag_bld_face(nullptr, nullptr, nullptr, agTestPlanePatch(o, a, b), flipnorm, 0, outer);
}

// Each tedge is compared with the earlier ones that kept their edge, so the work grows with the
// square of their number. Every tedge passed in must still have its own edge: faces built without
// edges, or already twinned, do not qualify. Only the loop at face->ob is walked.
void agTestTwinFaces(const std::vector<AG_FACE*>& faces)
{
    struct Owned {
        AG_TEDGE* te;
        double start[3], end[3];
    };
    std::vector<Owned> owners;
    for (AG_FACE* face : faces) {
        AG_BOUNDARY* bnd = face->ob;
        AG_TEDGE* te = bnd->te0;
        do {
            Owned mine{te, {}, {}};
            double d[2];
            ag_ob* edge = reinterpret_cast<ag_ob*>(te->edge);
            ag_domain(edge, d);
            ag_eval1_0(d[0], edge, mine.start);
            ag_eval1_0(d[1], edge, mine.end);
            bool paired = false;
            for (const Owned& other : owners) {
                // An owner takes one twin at most, so a third tedge on the same edge becomes an
                // owner itself.
                if (other.te->twin)
                    continue;
                // The tolerance absorbs rounding when two faces compute the same corner from
                // different origins. Only end points are compared, which is enough for straight
                // edges.
                const bool same = ag_v_dist(other.start, mine.start, 3) < 1e-12 && ag_v_dist(other.end, mine.end, 3) < 1e-12;
                const bool against =
                    ag_v_dist(other.start, mine.end, 3) < 1e-12 && ag_v_dist(other.end, mine.start, 3) < 1e-12;
                if (!same && !against)
                    continue;
                // The later tedge drops its curve and relies on its twin's. mine holds copies of
                // the end points, not the curve.
                ag_db_crv(&te->edge);
                te->twin = other.te;
                other.te->twin = te;
                if (against) {
                    double s[2], e[2];
                    ag_ob* pedge = reinterpret_cast<ag_ob*>(te->pedge);
                    ag_domain(pedge, d);
                    // Both ends are read before the old pedge is freed. The new one runs through
                    // the same (u, v) points in the same direction.
                    ag_eval1_0(d[0], pedge, s);
                    ag_eval1_0(d[1], pedge, e);
                    ag_db_crv(&te->pedge);
                    // Parameter -t on the pedge now matches t on the shared edge: at -1 the pedge
                    // is at its start, where the twin's edge, built on [0, 1], has its end at t =
                    // 1.
                    te->pedge = ag_crv_line_t2pt(-1.0, 0.0, s, e, 2);
                    te->revedge = 1;
                }
                paired = true;
                break;
            }
            if (!paired)
                owners.push_back(mine);
            te = te->next;
        } while (te != bnd->te0);
    }
}

// Each side is cut into n x n cells, so n = 2 gives 24 faces; n must be at least 1. With n = 1 the
// 24 tedges pair up into the cube's 12 edges.
AG_SHELL* agTestCubeShell(int n)
{
    const double X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, Z[3] = {0, 0, 1};
    struct Side {
        double o[3];
        const double* a;
        const double* b;
        int flip;
    };
    // flip is set where a x b points into the cube. X x Y is +z, so the bottom is flipped and the
    // top is not; X x Z is -y, so the side y = 1 is flipped.
    const Side sides[6] = {
        {{0, 0, 0}, X, Y, 1}, {{0, 0, 1}, X, Y, 0}, {{0, 0, 0}, X, Z, 0},
        {{0, 1, 0}, X, Z, 1}, {{0, 0, 0}, Y, Z, 1}, {{1, 0, 0}, Y, Z, 0},
    };
    std::vector<AG_FACE*> faces;
    AG_FACE* first = nullptr;
    for (const Side& s : sides)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double o[3], a[3], b[3];
                for (int c = 0; c < 3; ++c) {
                    // The cell's origin steps by whole cells while a and b shrink to one: for n =
                    // 2, i = 1, j = 0 on the bottom, o is (0.5, 0, 0) and a is (0.5, 0, 0).
                    o[c] = s.o[c] + (i * s.a[c] + j * s.b[c]) / n;
                    a[c] = s.a[c] / n;
                    b[c] = s.b[c] / n;
                }
                AG_FACE* face = agTestPlaneFace(o, a, b, s.flip);
                appendFace(first, face);
                faces.push_back(face);
            }
    agTestTwinFaces(faces);
    return ag_bld_sh(nullptr, nullptr, nullptr, 1, first);
}

// The right side of one square runs up and the left side of the next runs down, so neighbours twin
// in opposite directions. A strip of 3 has two such pairs, and its outer tedges keep their own
// edges.
AG_SHELL* agTestStripShell(int count)
{
    const double X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
    std::vector<AG_FACE*> faces;
    AG_FACE* first = nullptr;
    for (int i = 0; i < count; ++i) {
        const double o[3] = {static_cast<double>(i), 0, 0};
        AG_FACE* face = agTestPlaneFace(o, X, Y);
        appendFace(first, face);
        faces.push_back(face);
    }
    agTestTwinFaces(faces);
    return ag_bld_sh(nullptr, nullptr, nullptr, 0, first);
}
