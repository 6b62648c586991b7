// The geometry kernel's object reader over any bytes, seen from the mesh classes: read one framed
// object, then check-and-print it, print it at level 3, ask its box, evaluate it, find a closest
// point, copy and compare it, write it, read the written bytes back, compare, and delete both. A
// mesh element read from a stream has no adjacency, so every query must answer without it.
// Shares its seeds with geometry_object_reader.

#include "agClass.h"
#include "agGeneric.h"
#include "agStream.h"
#include "agTestClasses.h"
#include "agTestStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        agTestRegisterClasses();
        static agTestMemoryHooks hooks; // for the life of the process
        return true;
    }();
    (void)registered;
    const agTestPrintedDropper dropPrinted;

    agTestMemoryStream input{{data, data + size}, 0};
    ag_ob* object = ag_read(&input);
    if (!object)
        return 0;
    const ag_class_record* record = ag_get_class_record(ag_id_object(object));
    (void)record->check_print(object, 0);
    (void)ag_print(object, 3);
    double min[3], max[3], p[3] = {0.5, 0.25, 0.0}, t[2];
    (void)ag_box_get(object, min, max);
    if (ag_domain_dim(object) == 1) {
        (void)ag_eval1_0(0.5, object, p);
        (void)ag_close_point(object, p, t);
    } else if (ag_domain_dim(object) == 2) {
        (void)ag_eval2_0(0.25, 0.25, object, p);
    }
    ag_ob* copy = ag_copy(object);
    if (copy && ag_compare(object, object) == 0 && ag_compare(object, copy) != 0)
        __builtin_trap();
    agTestMemoryStream written;
    if (ag_write(object, &written) == 0) {
        ag_ob* again = ag_read(&written);
        if (!again)
            __builtin_trap();
        (void)ag_compare(object, again);
        ag_delete(&again);
    }
    ag_delete(&copy);
    ag_delete(&object);
    return 0;
}
