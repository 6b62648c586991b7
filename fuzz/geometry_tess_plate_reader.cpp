// The geometry kernel's object reader over any bytes, seen from the plates and the tessellation
// meshes: read one framed object; for a plate build every outline curve, take the slab box, print
// it and check it with every failure printed; for a tessellation mesh walk its three rings and
// every polygon's cycle (trapping on a link outside the mesh), print it, check it and take its
// box. Objects of other classes are only read and deleted. Then copy, compare, write, read the written bytes back, compare and delete. Shares its
// seeds with geometry_object_reader.

#include "agClass.h"
#include "agGeneric.h"
#include "agPlate.h"
#include "agSpline.h"
#include "agStream.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agTssMesh.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// Every item of a ring of count items, each one of the mesh's (numbered by position).
template <class Item, class Visit>
void tessFuzzRing(Item* first, int count, Visit visit)
{
    Item* item = first;
    for (int i = 0; i < count; ++i, item = item->next) {
        if (!item || !item->next || item->next->prev != item || item->number != i)
            __builtin_trap();
        visit(item);
    }
    if (count > 0 && item != first)
        __builtin_trap();
}

void tessFuzzMesh(AG_TSS_MESH* m)
{
    ag_tss_mesh_number_parts(m);
    auto edgeOk = [m](const AG_TSS_EDGE* e) { return !e || (e->number >= 0 && e->number < m->edge_count); };
    auto vertOk = [m](const AG_TSS_VERT* v) { return !v || (v->number >= 0 && v->number < m->vert_count); };
    tessFuzzRing(m->polys, m->poly_count, [&](AG_TSS_POLY* p) {
        const AG_TSS_EDGE* e = p->first_edge;
        for (int j = 0; j < p->edge_count; ++j, e = e->next_in_poly)
            if (!e || !edgeOk(e) || !e->owner)
                __builtin_trap();
    });
    tessFuzzRing(m->edges, m->edge_count, [&](AG_TSS_EDGE* e) {
        if (!e->next_in_poly || !edgeOk(e->next_in_poly) || !edgeOk(e->twin) || !vertOk(e->start) ||
            !vertOk(e->end) || e->start_data.object || e->end_data.object)
            __builtin_trap();
    });
    tessFuzzRing(m->verts, m->vert_count, [&](AG_TSS_VERT* v) {
        if (!edgeOk(v->first_edge))
            __builtin_trap();
    });
}

void tessFuzzPlate(AG_PLATE* p)
{
    for (int i = 0; i < p->boundary_count; ++i) {
        ag_curve* curve = ag_get_plate_boundary_curve(p, i);
        if (curve)
            ag_db_crv(&curve);
    }
    double lo[3], hi[3];
    (void)ag_box_get(reinterpret_cast<ag_ob*>(p), lo, hi);
    (void)ag_size(reinterpret_cast<ag_ob*>(p));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        agTestRegisterClasses();
        static agTestMemoryHooks hooks; // for the life of the process
        // The check-and-print and the uv diagnostics write to standard output.
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)registered;
    const agTestPrintedDropper dropPrinted;

    agTestMemoryStream input{{data, data + size}, 0};
    ag_ob* object = ag_read(&input);
    if (!object)
        return 0;
    // The other classes have their own targets over the same seeds.
    const int id = ag_id_object(object);
    if (id == AG_PLATE_ID) {
        tessFuzzPlate(reinterpret_cast<AG_PLATE*>(object));
    } else if (id == AG_TSS_MESH_ID) {
        tessFuzzMesh(reinterpret_cast<AG_TSS_MESH*>(object));
    } else {
        ag_delete(&object);
        return 0;
    }
    (void)ag_print(object, 3);
    const bool sound = ag_check(object) == 0;
    (void)ag_get_class_record(id)->check_print(object, 1);
    double lo[3], hi[3];
    (void)ag_box_get(object, lo, hi);

    ag_ob* copy = ag_copy(object);
    if (copy) {
        (void)ag_compare(object, copy);
        ag_delete(&copy);
    }
    agTestMemoryStream written;
    if (ag_write(object, &written) != 0) {
        if (sound)
            __builtin_trap();
        ag_delete(&object);
        return 0;
    }
    ag_ob* again = ag_read(&written);
    if (!again)
        __builtin_trap();
    const int itself = ag_compare(object, object);
    if (itself == 0 && ag_compare(object, again) != 0)
        __builtin_trap();
    agTestMemoryStream rewritten;
    if (ag_write(again, &rewritten) != 0 || rewritten.bytes != written.bytes)
        __builtin_trap();
    ag_delete(&again);
    ag_delete(&object);
    return 0;
}
