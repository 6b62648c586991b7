// The geometry kernel's object reader over any bytes: read one framed object, check it, write it,
// read the written bytes back and compare both the objects and the bytes, then delete both. The
// test classes of Geometry_testsupport (a segment and a patch with boxes, a nesting container)
// stand in for the kernel classes not yet readable, so box counts and nesting depth are reached;
// splines, curves, curve lists, lists, parts, assemblies, surfaces, triangles and the compact
// surfaces and splines are read as themselves.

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
    // A damaged object may refuse to be written, and one holding a NaN does not compare equal even
    // to itself; a sound one must survive the round trip.
    const bool sound = ag_check(object) == 0;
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
    // A compare may build the boxes it compares around (a surface's): both compares run, and the
    // first object is written again to match the copy's bytes.
    const int itself = ag_compare(object, object);
    const int across = ag_compare(object, again);
    if (itself == 0 && across != 0)
        __builtin_trap();
    agTestMemoryStream rewritten, current;
    if (ag_write(again, &rewritten) != 0 || ag_write(object, &current) != 0 || rewritten.bytes != current.bytes)
        __builtin_trap();
    ag_delete(&again);
    ag_delete(&object);
    return 0;
}
