// The geometry kernel's object reader over any bytes, seen from the topology classes: read one
// framed object, walk every tedge of it (a tedge, a boundary, a face, a shell or a part's shells)
// and trap on a broken owner or a one-sided twin, check it, write it, read the written bytes back
// and take the copy through the same steps, compare the bytes and the two objects, walk a deep
// copy of it, then delete them. Shares its seeds with geometry_object_reader.

#include "agClass.h"
#include "agGeneric.h"
#include "agList.h"
#include "agStream.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agTopology.h"

#include <cstddef>
#include <cstdint>

namespace {

// Each element of a ring once; a read object's rings are whole.
template <class Record, class Visit>
void topologyFuzzRing(Record* first, Visit visit)
{
    for (Record* r = first; r;) {
        if (!r->next || r->next->prev != r)
            __builtin_trap();
        visit(r);
        r = r->next == first ? nullptr : r->next;
    }
}

void topologyFuzzTedge(AG_TEDGE* te, AG_BOUNDARY* owner)
{
    if (te->owner != owner)
        __builtin_trap();
    if (te->twin && (te->twin == te || te->twin->twin != te))
        __builtin_trap();
    if (te->pedge && ag_dim(reinterpret_cast<ag_ob*>(te->pedge)) != 2)
        __builtin_trap();
}

void topologyFuzzBoundary(AG_BOUNDARY* bnd, AG_FACE* owner)
{
    if (bnd->owner != owner || !bnd->te0)
        __builtin_trap();
    topologyFuzzRing(bnd->te0, [&](AG_TEDGE* te) { topologyFuzzTedge(te, bnd); });
}

void topologyFuzzFace(AG_FACE* face, AG_SHELL* owner)
{
    if (face->owner != owner || !face->ob)
        __builtin_trap();
    if (face->srf && ag_dim(reinterpret_cast<ag_ob*>(face->srf)) != 3)
        __builtin_trap();
    topologyFuzzRing(face->ob, [&](AG_BOUNDARY* bnd) { topologyFuzzBoundary(bnd, face); });
}

void topologyFuzzShell(AG_SHELL* shell, ag_ob* owner)
{
    if (shell->owner != owner || !shell->face0)
        __builtin_trap();
    topologyFuzzRing(shell->face0, [&](AG_FACE* face) { topologyFuzzFace(face, shell); });
}

void topologyFuzzWalk(ag_ob* object)
{
    switch (ag_id_object(object)) {
    case AG_TEDGE_ID:
        topologyFuzzTedge(reinterpret_cast<AG_TEDGE*>(object), nullptr);
        break;
    case AG_BOUNDARY_ID:
        topologyFuzzBoundary(reinterpret_cast<AG_BOUNDARY*>(object), nullptr);
        break;
    case AG_FACE_ID:
        topologyFuzzFace(reinterpret_cast<AG_FACE*>(object), nullptr);
        break;
    case AG_SHELL_ID:
        topologyFuzzShell(reinterpret_cast<AG_SHELL*>(object), nullptr);
        break;
    case AG_PART_ID:
        for (ag_ob* shell = reinterpret_cast<ag_part*>(object)->oshell; shell;) {
            topologyFuzzShell(reinterpret_cast<AG_SHELL*>(shell), object);
            ag_ob* next = ag_next(shell);
            shell = next == reinterpret_cast<ag_part*>(object)->oshell ? nullptr : next;
        }
        break;
    default:
        break;
    }
}

} // namespace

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
    topologyFuzzWalk(object);
    // The copy read back goes through the same steps (a check and a write may build cached boxes
    // and forms, and a face's write leaves its revedges 0 or 1, as the stream carries them).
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
    topologyFuzzWalk(again);
    (void)ag_check(again);
    agTestMemoryStream rewritten;
    // A damaged curve may not survive its own write byte for byte (its forms are worked out
    // anew); a sound object must.
    if (ag_write(again, &rewritten) != 0 || (sound && rewritten.bytes != written.bytes))
        __builtin_trap();
    if (ag_compare(object, object) == 0 && ag_compare(object, again) != 0)
        __builtin_trap();
    // A deep copy of what was read (faces and shells copy their boundaries and twins) walks whole.
    if (ag_ob* copy = ag_copy(again)) {
        topologyFuzzWalk(copy);
        (void)ag_check(copy);
        ag_delete(&copy);
    }
    ag_delete(&again);
    ag_delete(&object);
    return 0;
}
