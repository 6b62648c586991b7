// The class records of the compact surface and spline. Both classes share their methods through
// one template over the record and its payload; what differs (the kernel type they convert to,
// domain and evaluation) comes from a small traits struct.

#include "agCompactClass.h"

#include "agBox.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnotJoin.h"
#include "agStream.h"

#include <cmath>
#include <cstdio>

namespace {

// The knot values along a line of nodes never descend (and are numbers).
template <class Node, class Next, class Knot>
bool compactKnotsAscend(const Node* node, Next next, Knot knot)
{
    const double* last = nullptr;
    for (; node; node = next(node)) {
        const double* k = knot(node);
        if (!k || std::isnan(*k) || (last && *k < *last))
            return false;
        last = k;
    }
    return true;
}

struct compactSurfaceTraits {
    using Record = ag_compact_surface;
    using Payload = awAG::agCompactSurface;
    using Kernel = ag_surface;
    static constexpr int id = AG_COMPACT_SURFACE_ID;
    static constexpr int kernelId = AG_SURFACE_ID;
    static int display(Kernel* k) { return ag_display_srf(k); }
    static void destroy(Kernel** k) { ag_db_srf(k); }
    static int size(const Payload& p)
    {
        return 8 * ((p.nu + 2 * p.mu) + (p.nv + 2 * p.mv) + (p.nu + p.mu) * (p.nv + p.mv) * p.dimh);
    }
    static bool knotsAscend(const Kernel* k)
    {
        const ag_snode* corner = awAG::AGI_getFirstSurfaceNode(k);
        return corner &&
               compactKnotsAscend(corner, [](const ag_snode* n) { return n->unext; }, [](const ag_snode* n) { return n->u; }) &&
               compactKnotsAscend(corner, [](const ag_snode* n) { return n->vnext; }, [](const ag_snode* n) { return n->v; });
    }
};

struct compactSplineTraits {
    using Record = ag_compact_spline;
    using Payload = awAG::agCompactSpline;
    using Kernel = ag_spline;
    static constexpr int id = AG_COMPACT_SPLINE_ID;
    static constexpr int kernelId = AG_SPLINE_ID;
    static int display(Kernel* k) { return ag_display_bs(k); }
    static void destroy(Kernel** k) { ag_db_bs(k); }
    static int size(const Payload& p) { return 8 * (p.span + 2 * p.degree + (p.span + p.degree) * p.dimh); }
    static bool knotsAscend(const Kernel* k)
    {
        const ag_cnode* first = awAG::AGI_getFirstSplineNode(k);
        return first && compactKnotsAscend(first, [](const ag_cnode* n) { return n->next; }, [](const ag_cnode* n) { return n->t; });
    }
};

// The record when the object is of the class and carries a payload, else null.
template <class T>
typename T::Record* compactOf(ag_ob* object)
{
    auto* r = reinterpret_cast<typename T::Record*>(object);
    return r && r->type == T::id && r->payload ? r : nullptr;
}

int compactZero(ag_ob*) { return 0; }
int compactZeroIndent(ag_ob*, int) { return 0; }
int compactCompare(ag_ob*, ag_ob*) { return -5; }
ag_ob* compactNone(ag_ob*) { return nullptr; }
ag_ob* compactNoIndex(ag_ob*, int) { return nullptr; }
int compactBoxSet(ag_ob*, double*, double*) { return 0; }
int compactMirror(ag_ob*, double*, double*) { return 0; }
int compactScale(ag_ob*, double*, double) { return 0; }
int compactTransform(ag_ob*, double**) { return 0; }
int compactTranslate(ag_ob*, double*) { return 0; }

template <class T>
ag_ob* compactCreate()
{
    return ag_create_record<typename T::Record, T::id>();
}

template <class T>
ag_ob* compactCopy(ag_ob* object)
{
    typename T::Record* r = compactOf<T>(object);
    if (!r)
        return nullptr;
    ag_ob* copy = ag_create(T::id);
    if (!copy)
        return nullptr;
    reinterpret_cast<typename T::Record*>(copy)->payload = new typename T::Payload(*r->payload);
    return copy;
}

template <class T>
int compactDelete(ag_ob** object)
{
    auto* r = reinterpret_cast<typename T::Record*>(*object);
    if (r->box)
        ag_db_mmbox(&r->box, r->payload ? r->payload->dim : 0);
    delete r->payload;
    r->payload = nullptr;
    ag_dal(*object, sizeof(typename T::Record));
    return 0;
}

template <class T>
int compactPrint(ag_ob* object, int)
{
    if (typename T::Record* r = compactOf<T>(object))
        r->payload->print(stdout);
    return 0;
}

template <class T>
int compactRead(void* stream, ag_ob* object)
{
    auto* r = reinterpret_cast<typename T::Record*>(object);
    std::int32_t flag = 0;
    if (ag_fread_ints(&flag, 1, stream) != 1)
        return -1;
    if (flag == 0)
        return 0;
    ag_ob* read = ag_read(stream);
    // A cut stream gives null; anything but the kernel class the payload converts from is refused,
    // and so are knots that descend (the knot repair of every later conversion would move them
    // again, so the object would drift from save to save).
    if (!read || ag_id_object(read) != T::kernelId ||
        !T::knotsAscend(reinterpret_cast<typename T::Kernel*>(read))) {
        ag_delete(&read);
        return -1;
    }
    auto* kernel = reinterpret_cast<typename T::Kernel*>(read);
    r->payload = new typename T::Payload(kernel);
    ag_delete(&read);
    if (!r->payload->buffer) {
        delete r->payload;
        r->payload = nullptr;
        return -1;
    }
    return 0;
}

template <class T>
int compactWrite(ag_ob* object, void* stream)
{
    typename T::Record* r = compactOf<T>(object);
    const std::int32_t flag = r ? 1 : 0;
    if (ag_fwrite_ints(&flag, 1, stream) != 1)
        return -1;
    if (!r)
        return 0;
    typename T::Kernel* kernel = r->payload->toAG();
    if (!kernel)
        return -1;
    auto* ob = reinterpret_cast<ag_ob*>(kernel);
    const int status = ag_write(ob, stream);
    ag_delete(&ob);
    return status;
}

template <class T>
int compactSize(ag_ob* object)
{
    typename T::Record* r = compactOf<T>(object);
    if (!r)
        return static_cast<int>(sizeof(typename T::Record));
    // The payload's estimate, which stands for the whole object: the payload class and its
    // arrays, and the box. The record itself is not added on top (without a payload it is all
    // there is, above).
    int size = static_cast<int>(sizeof(typename T::Payload));
    if (r->box)
        size += ag_box_size(r->box, r->payload->dim);
    return size + T::size(*r->payload);
}

template <class T>
int compactDisplay(ag_ob* object)
{
    typename T::Record* r = compactOf<T>(object);
    if (!r)
        return 0;
    typename T::Kernel* kernel = r->payload->toAG();
    if (!kernel)
        return 0;
    const int status = T::display(kernel);
    T::destroy(&kernel);
    return status;
}

template <class T>
ag_mmbox* compactBox(ag_ob* object)
{
    typename T::Record* r = compactOf<T>(object);
    if (!r)
        return nullptr;
    if (!r->box)
        r->box = ag_bld_mmbox(r->payload->dim);
    if (r->box)
        r->payload->getBoundingBox(r->box->min, r->box->max);
    return r->box;
}

template <class T>
int compactBoxdel(ag_ob* object)
{
    if (typename T::Record* r = compactOf<T>(object))
        r->payload->modified();
    return 0;
}

template <class T>
int compactBoxGet(ag_ob* object, double* min, double* max)
{
    const int d = ag_dim(object);
    const ag_mmbox* box = ag_box(object);
    if (!box)
        return -1;
    for (int c = 0; c < d; ++c) {
        if (min)
            min[c] = box->min[c];
        if (max)
            max[c] = box->max[c];
    }
    return 0;
}

template <class T>
int compactDim(ag_ob* object)
{
    typename T::Record* r = compactOf<T>(object);
    return r ? r->payload->dim : 0;
}

template <class T>
int compactClosePoint(ag_ob* object, double* point, double* parameter)
{
    typename T::Record* r = compactOf<T>(object);
    if (!r)
        return 0;
    auto* ob = reinterpret_cast<ag_ob*>(r->payload->toAG());
    if (!ob)
        return -1;
    const int status = ag_close_point(ob, point, parameter);
    ag_delete(&ob);
    return status;
}

template <class T>
int compactPointOn(ag_ob* object, double* point, double tol, double* parameter)
{
    typename T::Record* r = compactOf<T>(object);
    if (!r)
        return 0;
    auto* ob = reinterpret_cast<ag_ob*>(r->payload->toAG());
    if (!ob)
        return -1;
    const int status = ag_point_on(ob, point, tol, parameter);
    ag_delete(&ob);
    return status;
}

int compactSurfaceDomain(ag_ob* object, double* bounds)
{
    ag_compact_surface* r = compactOf<compactSurfaceTraits>(object);
    if (!bounds)
        return 0;
    if (!r) {
        bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0.0;
        return 0;
    }
    r->payload->getUDomain(bounds[0], bounds[2]);
    r->payload->getVDomain(bounds[1], bounds[3]);
    return 0;
}

int compactSplineDomain(ag_ob* object, double* bounds)
{
    ag_compact_spline* r = compactOf<compactSplineTraits>(object);
    if (!bounds)
        return 0;
    if (!r) {
        bounds[0] = bounds[1] = 0.0;
        return 0;
    }
    r->payload->getDomain(bounds[0], bounds[1]);
    return 0;
}

int compactSurfaceTInDomain(ag_ob*, double, double) { return 0; }
int compactSplineTInDomain(ag_ob*, double) { return 0; }
int compactSurfaceSpanCount(ag_ob*, int*, int*) { return 0; }
int compactSurfaceSpanVector(ag_ob*, double*, double*) { return 0; }
int compactSplineSpanCount(ag_ob*) { return 0; }
int compactSplineSpanVector(ag_ob*, double*) { return 0; }
ag_ob* compactSplineDivide(ag_ob*, double) { return nullptr; }
ag_ob* compactSurfaceIsoCurve(ag_ob*, double, int) { return nullptr; }

int compactSurfaceEval(double u, double v, ag_ob* object, int quadrant, int n, double** result)
{
    ag_compact_surface* r = compactOf<compactSurfaceTraits>(object);
    if (!r || quadrant < 1 || quadrant > 4)
        return 0;
    const bool sideU = quadrant == 1 || quadrant == 4;
    const bool sideV = quadrant == 1 || quadrant == 2;
    r->payload->eval_n(u, v, sideU, sideV, result, n);
    return 0;
}

int compactSplineEval(double t, ag_ob* object, int side, int n, double** result)
{
    if (ag_compact_spline* r = compactOf<compactSplineTraits>(object))
        r->payload->eval_n(t, side >= 0, result, n);
    return 0;
}

template <class T, class Record>
void compactFill(Record& r, const char* name)
{
    r.name = name;
    r.size = static_cast<int>(sizeof(typename T::Record));
    r.messages = nullptr;
    r.check = &compactZero;
    r.check_print = &compactZeroIndent;
    r.compare = &compactCompare;
    r.copy = &compactCopy<T>;
    r.create = &compactCreate<T>;
    r.del = &compactDelete<T>;
    r.print = &compactPrint<T>;
    r.read = &compactRead<T>;
    r.write = &compactWrite<T>;
    r.next = &compactNone;
    r.prev = &compactNone;
    r.owner = &compactNone;
    r.index = &compactNoIndex;
    r.count = &compactZero;
    r.size_of = &compactSize<T>;
    r.display = &compactDisplay<T>;
    r.box = &compactBox<T>;
    r.boxdel = &compactBoxdel<T>;
    r.box_get = &compactBoxGet<T>;
    r.box_set = &compactBoxSet;
    r.dim = &compactDim<T>;
    r.mirror = &compactMirror;
    r.scale = &compactScale;
    r.transform = &compactTransform;
    r.translate = &compactTranslate;
    r.close_point = &compactClosePoint<T>;
    r.point_on = &compactPointOn<T>;
}

} // namespace

void ag__register_COMPACT_SURFACE_ID(ag_class_record** table)
{
    static ag_class_record_pob2 record = [] {
        ag_class_record_pob2 r{};
        compactFill<compactSurfaceTraits>(r, "AG_COMPACT_SURFACE");
        r.domain = &compactSurfaceDomain;
        r.domain_dim = 2;
        r.t_in_domain = &compactSurfaceTInDomain;
        r.eval = &compactSurfaceEval;
        r.span_count = &compactSurfaceSpanCount;
        r.span_vector = &compactSurfaceSpanVector;
        r.divide = nullptr;
        r.iso_curve = &compactSurfaceIsoCurve;
        return r;
    }();
    record.parent = AG_POB2_ID;
    table[AG_COMPACT_SURFACE_ID] = &record;
}

void ag__register_COMPACT_SPLINE_ID(ag_class_record** table)
{
    static ag_class_record_pob1 record = [] {
        ag_class_record_pob1 r{};
        compactFill<compactSplineTraits>(r, "AG_COMPACT_SPLINE");
        r.domain = &compactSplineDomain;
        r.domain_dim = 1;
        r.t_in_domain = &compactSplineTInDomain;
        r.eval = &compactSplineEval;
        r.span_count = &compactSplineSpanCount;
        r.span_vector = &compactSplineSpanVector;
        r.divide = &compactSplineDivide;
        r.iso_curve = nullptr;
        return r;
    }();
    record.parent = AG_POB1_ID;
    table[AG_COMPACT_SPLINE_ID] = &record;
}
