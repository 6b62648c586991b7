// The class records of AG_FACE and AG_SHELL, with the twin tables of their streams.

#include "agTopology.h"

#include "Projection/agFaceIso.h"
#include "Projection/agFaceShell.h"
#include "Projection/agTedge.h"
#include "agBox.h"
#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agList.h"
#include "agRing.h"
#include "agStream.h"
#include "agSubStr.h"
#include "agTopologyClass.h"

#include <algorithm>
#include <cstdint>

namespace {

// The casts test nothing: the object's class must already be known, either because the call came
// through that class's record or because ag_id_object was asked first, as shellRead does before it
// takes an element as a face.
AG_FACE* faceOf(ag_ob* object) { return reinterpret_cast<AG_FACE*>(object); }
AG_SHELL* shellOf(ag_ob* object) { return reinterpret_cast<AG_SHELL*>(object); }
ag_ob* fcOb(void* p) { return static_cast<ag_ob*>(p); }

// Appends element at the end of the ring held in *first, owned by owner.
template <class Record, class Owner>
void fcAppend(Record** first, Record* element, Owner* owner)
{
    element->owner = owner;
    if (!*first) {
        // A lone element is its own next and prev, so the ring is closed from its first element
        // on.
        element->next = element->prev = element;
        *first = element;
        return;
    }
    // The last element is found as the first one's prev. Where that prev is null the first counts
    // as last too, and the links set below turn the pair into a closed ring of two.
    Record* last = (*first)->prev ? (*first)->prev : *first;
    element->next = *first;
    element->prev = last;
    last->next = element;
    (*first)->prev = element;
}

// Takes the element out of its ring, joining its neighbours; *first moves on (null when alone).
template <class Record, class Holder>
void fcUnlink(Record* element, Holder** first)
{
    // A link to itself counts as no neighbour. In a ring of two, next and prev are the same other
    // record, and the two tests below leave that record linked to itself, a proper ring of one.
    Record* next = element->next != element ? element->next : nullptr;
    Record* prev = element->prev != element ? element->prev : nullptr;
    if (next && prev) {
        // A neighbour's link is changed only when it really points here, so taking out a
        // half-linked element does not tear a ring that has already closed over it.
        if (prev->next == element)
            prev->next = next;
        if (next->prev == element)
            next->prev = prev;
    } else {
        // With one neighbour missing this is an open chain, and the remaining neighbour becomes
        // its end with a null link.
        if (next && next->prev == element)
            next->prev = nullptr;
        if (prev && prev->next == element)
            prev->next = nullptr;
    }
    // The head can be declared with another type than the element: a part's oshell is an ag_ob*
    // while the element is an AG_SHELL. That is why Holder is a parameter of its own and the
    // pointers are cast.
    if (first && *first == reinterpret_cast<Holder*>(element))
        *first = reinterpret_cast<Holder*>(next ? next : prev);
    // The element leaves with null links, so a second unlink would find no neighbours to change.
    element->next = element->prev = nullptr;
}

// Deletes every element of the ring from *first, each cut loose first; -1 when one failed.
template <class Record>
int fcDeleteRing(Record** first)
{
    int result = 0;
    Record* r = *first;
    *first = nullptr;
    // Cutting the ring behind its last element turns it into a chain ending in null, which is what
    // stops the loop below. A single element is its own prev, so its own next becomes null.
    if (r && r->prev)
        r->prev->next = nullptr;
    while (r) {
        // The successor is taken before the links are cleared and the record is deleted.
        Record* next = r->next;
        r->next = r->prev = nullptr;
        // With owner and links null, the element's own delete has nothing to unlink: faceDelete,
        // for one, then passes no head to fcUnlink and leaves the owner's face0 alone.
        r->owner = nullptr;
        ag_ob* object = fcOb(r);
        // A failure is remembered but does not end the loop, so the elements after it are deleted
        // too.
        if (ag_delete(&object) != 0)
            result = -1;
        r = next;
    }
    return result;
}

// Each tedge of the face in nesting order.
template <class Visit>
void fcFaceTedges(AG_FACE* face, Visit visit)
{
    ag_ring_for_each(face->ob, [&](AG_BOUNDARY* bnd) { ag__boundary_for_each(bnd, visit); });
}

// The faces are taken in ring order and each face's tedges in nesting order. Entry numbers in the
// shell's twin table depend on this order, so writing and reading must both go through here.
template <class Visit>
void fcShellTedges(AG_SHELL* shell, Visit visit)
{
    ag_ring_for_each(shell->face0, [&](AG_FACE* face) { fcFaceTedges(face, visit); });
}

// A table of tedges or entries, in local storage up to 128 entries and allocated beyond.
template <class T>
class fcTable {
public:
    // For n = 128 the local array still serves; n = 129 takes an allocated block. The allocation
    // can yield null, so users test data() before touching the entries, which start out unset
    // either way.
    explicit fcTable(std::int64_t n)
        : m_n(n)
    {
        if (n > 128)
            m_data = static_cast<T*>(ag_al_mem(sizeof(T) * static_cast<std::size_t>(n)));
        else
            m_data = m_local;
    }
    ~fcTable()
    {
        // The block is given back with the same byte count it was asked for; local storage needs
        // no release.
        if (m_data && m_data != m_local)
            ag_dal(m_data, sizeof(T) * static_cast<std::size_t>(m_n));
    }
    // Copying is barred because m_data may point into the object's own m_local, and because two
    // copies would release the same allocated block.
    fcTable(const fcTable&) = delete;
    fcTable& operator=(const fcTable&) = delete;
    T* data() const { return m_data; }

private:
    std::int64_t m_n;
    T m_local[128];
    T* m_data = nullptr;
};

// Reads n twin entries over the tedges visited by each (n their number, already compared), gives
// each tedge with entry k the twin tedge k. False for a short stream, an entry outside 0..n or a
// tedge named its own twin.
template <class Each>
bool fcReadTwinTable(void* stream, std::int32_t n, Each each)
{
    // Both tables are released on each return path by their destructors.
    fcTable<std::int32_t> entries(n);
    fcTable<AG_TEDGE*> tedges(n);
    if (!entries.data() || !tedges.data())
        return false;
    if (ag_fread_ints(entries.data(), n, stream) != n)
        return false;
    int i = 0;
    each([&](AG_TEDGE* te) {
        // Counting goes on past n without storing, so a walk that yields more tedges than
        // announced cannot write beyond the table and is caught by the comparison after it.
        if (i < n)
            tedges.data()[i] = te;
        ++i;
    });
    if (i != n)
        return false;
    for (int k = 0; k < n; ++k) {
        // Entries count from 1, with 0 for no twin. For tedge k = 2 the entry 3 would name the
        // tedge itself and is refused. The whole table is checked before the first link is set.
        const std::int32_t e = entries.data()[k];
        if (e < 0 || e > n || e == k + 1)
            return false;
    }
    // With entries 2, 1, 0 the first two tedges become each other's twins. A zero entry leaves the
    // tedge's twin as it was, so a link set earlier by a face's own table is not cleared here.
    for (int k = 0; k < n; ++k)
        if (const std::int32_t e = entries.data()[k])
            tedges.data()[k]->twin = tedges.data()[e - 1];
    return true;
}

// True when every twin link among the tedges is mutual.
template <class Each>
bool fcTwinsMutual(Each each)
{
    bool mutual = true;
    each([&](AG_TEDGE* te) {
        // The link is followed from both ends: entries 2, 3, 1 pass the range test but form a
        // cycle of three, and are found out here because the first tedge's twin does not point
        // back to it.
        if (te->twin && (te->twin == te || te->twin->twin != te))
            mutual = false;
    });
    return mutual;
}

// Drops every twin link among the tedges (a refused stream leaves nothing dangling).
template <class Each>
void fcClearTwins(Each each)
{
    each([](AG_TEDGE* te) { te->twin = nullptr; });
}

// Both helpers move a single 32-bit integer and answer true only when exactly one was transferred.
bool fcWriteInt(std::int32_t value, void* stream) { return ag_fwrite_ints(&value, 1, stream) == 1; }
bool fcReadInt(std::int32_t* value, void* stream) { return ag_fread_ints(value, 1, stream) == 1; }

// A face's surface as streams and boxes take it: a kernel surface of three dimensions.
bool fcSurfaceSound(ag_ob* srf) { return ag_id_object(srf) == AG_SURFACE_ID && ag_dim(srf) == 3; }

// ---- Faces.

const char* const kFaceCheck[] = {
    "0: 14 (number of valid AG_FACE ag_check() messages)",
    "1: The AG_FACE class record is corrupt",
    "2: The face has a bad boundary component",
    "3: The face has a boundary with a NULL ->prev.",
    "4: The face has a boundary with a NULL ->next.",
    "5: The face has a boundary with bnd->prev->next != bndt",
    "6: The face has a boundary with bnd->next->prev != bnd.",
    "7: The face has a boundary with boundary->owner != face.",
    "8: face->ob->btype != 0 (first boundary is not outer).",
    "9: Tne face has an inner boundary with ->btype != 1.",
    "10: The face has a NULL boundary component.",
    "11: The face has a bad ->srf",
    "12: ->flipnorm < 0 or ->flipnorm > 1",
    "13: ->ftype < 0",
    "14: face is not G1",
};
const char* const kFaceCompare[] = {
    "0: 6 (number of valid AG_FACE ag_compare() messages)",
    "1: different ->srf objects",
    "2: different numbers of boundary components",
    "3: different boundaries",
    "4: different ->flipnorm values",
    "5: different ->ftype values",
    "6: different ->box values",
};
const ag_message_tables kFaceMessages = {kFaceCheck, kFaceCompare};

// Each test is paired with report.fail, which is called only when the test finds something. A true
// answer ends the checks, a false one lets them go on, so one routine serves both the plain check
// and the printing one.
void runFaceChecks(ag_ob* object, ag_check_report& report)
{
    AG_FACE* face = faceOf(object);
    if (ag_check_class_rec(ag_id_object(object), AG_POB2_ID, "AG_FACE", static_cast<int>(sizeof(AG_FACE))) != 0 &&
        report.fail(1))
        return;
    // Without a first boundary there is no ring to walk; message 10 is reported and, if the report
    // allows, the surface and the flags are still examined.
    if (!face->ob) {
        if (report.fail(10))
            return;
    } else {
        // The visitor cannot end the walk from inside, so stop makes the remaining visits do
        // nothing. The flag broken remembers a null next until the walk is over, when it is
        // reported as message 10.
        bool stop = false, broken = false;
        ag_ring_for_each(face->ob, [&](AG_BOUNDARY* bnd) {
            if (stop)
                return;
            // The null tests on prev and next come before the links are followed, so a missing
            // neighbour gives message 3 or 4 and is not dereferenced by the tests for 5 and 6.
            if ((ag_check(fcOb(bnd)) != 0 && report.fail(2)) || (!bnd->prev && report.fail(3)) ||
                (!bnd->next && report.fail(4)) || (bnd->prev && bnd->prev->next != bnd && report.fail(5)) ||
                (bnd->next && bnd->next->prev != bnd && report.fail(6)) || (bnd->owner != face && report.fail(7)))
                stop = true;
            else if (bnd == face->ob && bnd->btype != 0 && report.fail(8))
                stop = true;
            else if (bnd != face->ob && bnd->btype != 1 && report.fail(9))
                stop = true;
            if (!bnd->next)
                broken = true;
        });
        if (stop || (broken && report.fail(10)))
            return;
    }
    if (ag_check(fcOb(face->srf)) != 0 && report.fail(11))
        return;
    // Continuity is tested ahead of flipnorm and ftype, so a face failing all of these meets
    // message 14 before 12 and 13.
    if (!ag_q_G1(object) && report.fail(14))
        return;
    if ((face->flipnorm < 0 || face->flipnorm > 1) && report.fail(12))
        return;
    if (face->ftype < 0)
        (void)report.fail(13);
}

// The answer is the number of the first difference in kFaceCompare, or 0. The order is fixed:
// surface, number of boundaries, boundaries, flipnorm, ftype.
int faceCompare(ag_ob* objectA, ag_ob* objectB)
{
    AG_FACE* a = faceOf(objectA);
    AG_FACE* b = faceOf(objectB);
    if (ag_compare(fcOb(a->srf), fcOb(b->srf)) != 0)
        return 1;
    if (ag_ring_length(a->ob) != ag_ring_length(b->ob))
        return 2;
    // The second ring is stepped along with the first, so boundaries are compared by position. Two
    // faces whose equal boundaries start at a different place in the ring therefore count as
    // different.
    AG_BOUNDARY* bb = b->ob;
    int result = 0;
    ag_ring_for_each(a->ob, [&](AG_BOUNDARY* ba) {
        if (!result && ag_compare(fcOb(ba), fcOb(bb)) != 0)
            result = 3;
        // The step is made on each visit, also after a difference was found; only the comparison
        // is skipped then.
        bb = bb ? bb->next : nullptr;
    });
    if (result)
        return result;
    if (a->flipnorm != b->flipnorm)
        return 4;
    if (a->ftype != b->ftype)
        return 5;
    return 0;
}

ag_ob* faceCreate() { return ag_create_record<AG_FACE, AG_FACE_ID>(); }

int faceDim(ag_ob* object) { return ag_dim(fcOb(faceOf(object)->srf)); }

// The face leaves its ring first, while owner and links are still intact, then its parts go and
// the record last. A part that fails to delete makes the answer -1 but does not keep the rest, or
// the record, from being released.
int faceDelete(ag_ob** object)
{
    AG_FACE* face = faceOf(*object);
    // When this is the owner's first face, the owner's face0 moves on to a neighbour, or to null
    // if the face was alone. A face without an owner passes no head.
    fcUnlink(face, face->owner ? &face->owner->face0 : static_cast<AG_FACE**>(nullptr));
    ag_db_mmbox(&face->box, 3);
    if (face->sub_str)
        ag_sub_str_clr(&face->sub_str);
    int result = 0;
    if (face->srf) {
        ag_ob* srf = fcOb(face->srf);
        if (ag_delete(&srf) != 0)
            result = -1;
        face->srf = nullptr;
    }
    if (fcDeleteRing(&face->ob) != 0)
        result = -1;
    ag_dal(*object, sizeof(AG_FACE));
    return result;
}

// A copy with every edge it reaches; its tedges whose twins stayed behind have no continuity class.
ag_ob* faceCopy(ag_ob* object)
{
    AG_FACE* copy = ag_face_copy(reinterpret_cast<AG_FACE*>(object), 1);
    ag_reset_face_gcon(copy, 1);
    return fcOb(copy);
}

// Level 0 prints nothing, level 1 the links, flags and boundary count. Higher levels add the box,
// boundaries and surface, each part printed at level - 2, so 3 here means 1 for the parts.
int facePrint(ag_ob* object, int level)
{
    if (level == 0)
        return 0;
    AG_FACE* face = faceOf(object);
    ag_printf("->owner %p  ->prev %p  ->next %p\n", static_cast<void*>(face->owner), static_cast<void*>(face->prev),
              static_cast<void*>(face->next));
    ag_printf("->flipnorm %d\n", face->flipnorm);
    ag_printf("->ftype %d\n", face->ftype);
    const int n = ag_ring_length(face->ob);
    ag_printf("Face has %d boundary component%s", n, n == 1 ? ".\n" : "s.\n");
    if (level == 1)
        return 0;
    if (face->box)
        (void)ag_box_print(face->box, faceDim(object));
    int result = 0, i = 0;
    ag_ring_for_each(face->ob, [&](AG_BOUNDARY* bnd) {
        ag_printf("\nFace Boundary %d of %d %s", i + 1, n, i == 0 ? "(outer): " : "(inner): ");
        ++i;
        if (ag_print(fcOb(bnd), level - 2) != 0)
            result = -1;
    });
    ag_printf("\nFace Surface: ");
    if (ag_print(fcOb(face->srf), level - 2) != 0)
        result = -1;
    return result;
}

// The stream holds a surface flag with the surface if set, boundaries each led by a 1 and closed
// by a 0, the twin count and table, flipnorm and ftype, then the box. faceWrite must keep to the
// same order.
int faceRead(void* stream, ag_ob* object)
{
    AG_FACE* face = faceOf(object);
    face->next = face->prev = face;
    std::int32_t flag = 0;
    if (!fcReadInt(&flag, stream))
        return -1;
    if (flag) {
        ag_ob* srf = ag_read(stream);
        if (!srf)
            return -1;
        // The surface is hung on the face before it is tested, so even a refused one is released
        // when the face is deleted.
        face->srf = reinterpret_cast<ag_surface*>(srf);
        if (!fcSurfaceSound(srf))
            return -1;
    }
    for (;;) {
        std::int32_t marker = 0;
        if (!fcReadInt(&marker, stream))
            return -1;
        if (marker == 0)
            break;
        if (marker != 1)
            return -1;
        ag_ob* element = ag_read(stream);
        if (!element)
            return -1;
        // An object of another class is not yet attached to anything, so it has to be deleted here
        // before the read is refused.
        if (ag_id_object(element) != AG_BOUNDARY_ID) {
            (void)ag_delete(&element);
            return -1;
        }
        fcAppend(&face->ob, reinterpret_cast<AG_BOUNDARY*>(element), face);
    }
    // At least one boundary is required; faceWrite in turn refuses a face without any.
    if (!face->ob)
        return -1;
    // A count of 0 means that no tedge has its twin within the face, and no table follows.
    // Otherwise the count must equal the number of tedges just read.
    std::int32_t n = 0;
    if (!fcReadInt(&n, stream) || n < 0)
        return -1;
    // The generic visitor hides whether tedges come from one face or a whole shell, which lets the
    // twin functions serve both readers.
    auto each = [&](auto visit) { fcFaceTedges(face, visit); };
    if (n > 0) {
        // The count is kept in 64 bits and compared before a table of n entries is set up, so a
        // wrong n is refused without asking for its memory.
        std::int64_t count = 0;
        each([&](AG_TEDGE*) { ++count; });
        if (count != n)
            return -1;
        if (!fcReadTwinTable(stream, n, each) || !fcTwinsMutual(each)) {
            fcClearTwins(each);
            return -1;
        }
    }
    std::int32_t ints[2];
    if (ag_fread_ints(ints, 2, stream) != 2)
        return -1;
    face->flipnorm = ints[0];
    face->ftype = ints[1];
    // A box that cannot be read does not refuse the face: the pointer is left null and faceBox
    // builds a new box when asked.
    if (ag_box_read_dim(stream, 3, &face->box) != 0)
        face->box = nullptr;
    return 0;
}

// Boundaries are written while revedge holds plain 0 or 1; only then is the field borrowed for
// numbering, and it is put back before the outcome is looked at. A failure part-way leaves what
// was already written in the stream.
int faceWrite(ag_ob* object, void* stream)
{
    AG_FACE* face = faceOf(object);
    // The same test as in faceRead is made before anything is written, so a surface the reader
    // would refuse is not put in the stream.
    if (face->srf && !fcSurfaceSound(fcOb(face->srf)))
        return -1;
    if (!fcWriteInt(face->srf ? 1 : 0, stream))
        return -1;
    if (face->srf && ag_write(fcOb(face->srf), stream) != 0)
        return -1;
    if (!face->ob)
        return -1;
    auto each = [&](auto visit) { fcFaceTedges(face, visit); };
    // Writing leaves every revedge 0 or 1; the tedges are written so, and read back as they are.
    each([](AG_TEDGE* te) { te->revedge = te->revedge != 0 ? 1 : 0; });
    bool failed = false;
    ag_ring_for_each(face->ob, [&](AG_BOUNDARY* bnd) {
        if (!failed && (!fcWriteInt(1, stream) || ag_write(fcOb(bnd), stream) != 0))
            failed = true;
    });
    if (failed)
        return -1;
    // The tedges are numbered in their revedge fields while the table is written.
    std::int32_t number = 0;
    bool twinned = false;
    each([&](AG_TEDGE* te) {
        ++number;
        const int bit = te->revedge != 0 ? 1 : 0;
        const bool inFace = te->twin && ag_face_of_te(te->twin) == face;
        // The number goes above the lowest bit, which keeps the flag. The third tedge with flag 1
        // becomes 2 * 3 + 1 = 7; later 7 / 2 gives back 3 and 7 % 2 gives back 1. A tedge whose
        // twin lies outside the face keeps its bare flag.
        te->revedge = inFace ? 2 * number + bit : bit;
        twinned = twinned || inFace;
    });
    // If no twin lies in this face the count is written as 0 and the table is left out, although
    // the face does have tedges.
    const std::int32_t n = twinned ? number : 0;
    // The first 0 closes the list of boundaries, the second integer is the size of the table.
    bool ok = fcWriteInt(0, stream) && fcWriteInt(n, stream);
    if (ok && n) {
        std::int32_t written = 0;
        each([&](AG_TEDGE* te) {
            const bool inFace = te->twin && ag_face_of_te(te->twin) == face;
            // The twin's number is read out of its revedge field, so all tedges have to be
            // numbered before the first entry is written. A twin in another face is written as 0.
            const std::int32_t entry = inFace ? te->twin->revedge / 2 : 0;
            if (ok && !fcWriteInt(entry, stream))
                ok = false;
            ++written;
        });
        ok = ok && written == n;
    }
    // The flags are restored before the return on failure, otherwise a failed write would leave
    // numbers in the face's revedge fields.
    each([](AG_TEDGE* te) { te->revedge = te->revedge % 2 != 0 ? 1 : 0; });
    if (!ok)
        return -1;
    const std::int32_t ints[2] = {face->flipnorm, face->ftype};
    if (ag_fwrite_ints(ints, 2, stream) != 2)
        return -1;
    (void)ag_box_write(face->box && ag_q_box_valid(face->box) ? face->box : nullptr, 3, stream);
    return 0;
}

ag_ob* faceNext(ag_ob* object) { return fcOb(faceOf(object)->next); }
ag_ob* facePrev(ag_ob* object) { return fcOb(faceOf(object)->prev); }
ag_ob* faceOwner(ag_ob* object) { return fcOb(faceOf(object)->owner); }
// For index and count, a face's elements are its boundaries, starting from the first one, which
// the checks require to be the outer one.
ag_ob* faceIndex(ag_ob* object, int n) { return fcOb(ag_ring_step(faceOf(object)->ob, n)); }
int faceCount(ag_ob* object) { return ag_ring_length(faceOf(object)->ob); }

// A valid box is handed back as it is; otherwise the face's box is made if missing and filled from
// the surface. It encloses the surface as ag_box_get reports it, without regard to the boundaries.
// The box stays the face's own and is released in faceDelete.
ag_mmbox* faceBox(ag_ob* object)
{
    AG_FACE* face = faceOf(object);
    const int dim = faceDim(object);
    if (dim <= 1)
        return nullptr;
    if (face->box && ag_q_box_valid(face->box))
        return face->box;
    if (!face->box && !(face->box = ag_bld_mmbox(dim)))
        return nullptr;
    // On failure the allocated box stays with the face, and the next call fills it again if it is
    // not valid.
    if (ag_box_get(fcOb(face->srf), face->box->min, face->box->max) != 0)
        return nullptr;
    return face->box;
}

int faceSize(ag_ob* object)
{
    AG_FACE* face = faceOf(object);
    // The sum is kept in 64 bits and capped on return: 3,000,000,000 bytes would be reported as
    // 2,147,483,647 and not as a negative number.
    std::int64_t bytes = sizeof(AG_FACE);
    ag_ring_for_each(face->ob, [&](AG_BOUNDARY* bnd) { bytes += ag_size(fcOb(bnd)); });
    bytes += ag_size(fcOb(face->srf));
    bytes += ag_box_size(face->box, faceDim(object));
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}

int faceDisplay(ag_ob* object)
{
    int result = 0;
    ag_ring_for_each(faceOf(object)->ob, [&](AG_BOUNDARY* bnd) {
        if (ag_display(fcOb(bnd)) != 0)
            result = -1;
    });
    if (ag_display_pob2(object) != 0)
        result = -1;
    return result;
}

// Marks the boxes of every face of the ring and of their surfaces empty; a face in no ring marks
// its own.
int faceBoxdel(ag_ob* object)
{
    AG_FACE* face = faceOf(object);
    // The start is also the end of a closed ring, so the comparison with face comes after the step
    // and not in the loop condition. A null next ends the walk as well.
    for (AG_FACE* f = face; f;) {
        (void)ag_box_invalidate(f->box);
        if (f->srf)
            (void)ag_boxdel(fcOb(f->srf));
        f = f->next;
        if (f == face)
            break;
    }
    return 0;
}

// Reading the corners goes through faceBox and so may build or refill the box first; a face that
// can have none answers -1.
int faceBoxGet(ag_ob* object, double* min, double* max)
{
    ag_mmbox* box = faceBox(object);
    return box ? ag_box_get_corners(box, faceDim(object), min, max) : -1;
}
int faceBoxSet(ag_ob* object, double* min, double* max)
{
    // The stored box is passed on as it stands; unlike faceBoxGet, this does not build one first.
    return ag_box_set_corners(faceOf(object)->box, faceDim(object), min, max);
}

// The surface, then each boundary, stopping at the first failure.
template <class Operation>
int faceApply(ag_ob* object, Operation operation)
{
    AG_FACE* face = faceOf(object);
    // A failure on the surface leaves the boundaries untouched, while one at a later boundary
    // leaves the parts before it changed; nothing is undone.
    if (operation(fcOb(face->srf)) != 0)
        return -1;
    int result = 0;
    ag_ring_for_each(face->ob, [&](AG_BOUNDARY* bnd) {
        if (result == 0 && operation(fcOb(bnd)) != 0)
            result = -1;
    });
    return result;
}
// The old box is marked empty even when the operation failed, since some parts may already have
// moved. faceBox refills it from the surface at the next request.
int faceMirror(ag_ob* object, double* point, double* normal)
{
    const int result = faceApply(object, [&](ag_ob* o) { return ag_mirror(o, point, normal); });
    (void)faceBoxdel(object);
    return result;
}
int faceTransform(ag_ob* object, double** matrix)
{
    const int result = faceApply(object, [&](ag_ob* o) { return ag_transform(o, matrix); });
    (void)faceBoxdel(object);
    return result;
}
// The box is scaled along with the geometry and so stays usable, where faceMirror and
// faceTransform have to drop it.
int faceScale(ag_ob* object, double* centre, double factor)
{
    const int result = faceApply(object, [&](ag_ob* o) { return ag_scale(o, centre, factor); });
    AG_FACE* face = faceOf(object);
    if (face->box)
        (void)ag_tr_box_scl(face->box, centre, factor, faceDim(object));
    return result;
}
int faceTranslate(ag_ob* object, double* vector)
{
    const int result = faceApply(object, [&](ag_ob* o) { return ag_translate(o, vector); });
    AG_FACE* face = faceOf(object);
    if (face->box)
        (void)ag_tr_box_trn(face->box, vector, faceDim(object));
    return result;
}

int faceClosePoint(ag_ob*, double*, double*) { return -1; }
// The bounds are the corners of the first boundary's box, both minima before both maxima: corners
// (0, 1) and (2, 5) give 0, 1, 2, 5. When the boundary yields no box, the domain of the whole
// surface is given.
int faceDomain(ag_ob* object, double* bounds)
{
    AG_FACE* face = faceOf(object);
    if (ag_mmbox* box = ag_box(fcOb(face->ob))) {
        bounds[0] = box->min[0];
        bounds[1] = box->min[1];
        bounds[2] = box->max[0];
        bounds[3] = box->max[1];
        return 0;
    }
    return ag_domain(fcOb(face->srf), bounds);
}
// The surface alone decides. The boundaries are not consulted, so a point on the surface but
// outside the face's boundaries is treated like one inside; faceEval likewise evaluates without
// them.
int facePointOn(ag_ob* object, double* point, double tol, double* uv)
{
    return ag_point_on(fcOb(faceOf(object)->srf), point, tol, uv);
}
int faceTInDomain(ag_ob*, double, double) { return -1; }
int faceEval(double u, double v, ag_ob* object, int quadrant, int n, double** result)
{
    return ag_eval2_n(u, v, fcOb(faceOf(object)->srf), quadrant, n, result);
}
int faceSpanCount(ag_ob* object, int* nu, int* nv) { return ag_span2_count(fcOb(faceOf(object)->srf), nu, nv); }
int faceSpanVector(ag_ob* object, double* bu, double* bv)
{
    return ag_span2_vector(fcOb(faceOf(object)->srf), bu, bv);
}
// The iso-curve's pieces inside the face (direction 1: u fixed); null on a reported error.
ag_ob* faceIsoCurve(ag_ob* object, double value, int direction)
{
    AG_FACE* face = faceOf(object);
    int status = 0;
    // Any direction other than 1 fixes v. The boundaries are passed along with the surface so that
    // the curve can be cut to the face.
    ag_curve* curve = direction == 1 ? ag_crv_uface(value, face->srf, face->ob, &status)
                                     : ag_crv_vface(value, face->srf, face->ob, &status);
    if (status != 0)
        ag_db_crv(&curve);
    return reinterpret_cast<ag_ob*>(curve);
}

// ---- Shells.

const char* const kShellCheck[] = {
    "0: 17 (number of valid AG_SHELL ag_check() messages)",
    "1: The AG_SHELL object class record is corrupt.",
    "2: The shell has a bad face.",
    "3: The shell has a face with a NULL ->prev.",
    "4: The shell has a face with a NULL ->next.",
    "5: The shell has a face with face->prev->next != face.",
    "6: The shell has a face with face->next->prev != face.",
    "7: The shell has a face with face->owner != shell.",
    "8: The shell's ->outer flag is < -1.",
    "9: The shell's ->outer flag is > 1",
    "10: The ->outer flag is > 0 and there are unpaired tedges.",
    "11: The ->outer flag is < 0 and there are unpaired tedges.",
    "12: The ->outer flag is 0 but there are no unpaired tedges.",
    "13: The shell's bounding box may be incorrectly set.",
    "14: The shell's faces have inconsistant normals.",
    "15: The shell has a face with a bad boundary.",
    "16: The shell has a boundary with a bad tedge.",
    "17: The shell has a bad face, but the problem is subtle.",
};
const char* const kShellCompare[] = {
    "0: 4 (number of valid AG_SHELL ag_compare() messages)",
    "1: Shells have different ->outer flags",
    "2: Shells have different numbers of faces",
    "3: Shells have different faces",
    "4: Shells have different bounding boxes",
};
const ag_message_tables kShellMessages = {kShellCheck, kShellCompare};

// Why a face answering 2 is bad: 14, 15, 16 or 17 (every culprit when printing).
bool shellFaceCulprits(AG_FACE* face, ag_check_report& report)
{
    bool found = false;
    bool stop = false;
    ag_ring_for_each(face->ob, [&](AG_BOUNDARY* bnd) {
        if (stop)
            return;
        // Answer 2 sends the search on to the boundary's tedges; any other nonzero answer is
        // blamed on the boundary itself with message 15.
        const int answer = ag_check(fcOb(bnd));
        if (answer == 0)
            return;
        if (answer != 2) {
            found = true;
            stop = report.fail(15);
            return;
        }
        // The flag is per boundary: unless everything is to be printed, the first bad tedge
        // settles the matter for its boundary.
        bool decided = false;
        ag__boundary_for_each(bnd, [&](AG_TEDGE* te) {
            if (decided || stop)
                return;
            const int t = ag_check(fcOb(te));
            if (t == 0)
                return;
            found = true;
            if (!report.printAll)
                decided = true;
            // A tedge answering 9 is reported as inconsistent normals, message 14, and counts as a
            // bad tedge too when all messages are printed. Any other nonzero answer gives 16
            // alone.
            if (t == 9) {
                stop = report.fail(14);
                if (report.printAll)
                    (void)report.fail(16);
            } else {
                stop = report.fail(16);
            }
        });
    });
    // False means that no boundary or tedge could be blamed, upon which the caller falls back on
    // message 17.
    return found || stop;
}

void runShellChecks(ag_ob* object, ag_check_report& report)
{
    AG_SHELL* shell = shellOf(object);
    if (ag_check_class_rec(ag_id_object(object), AG_GOB_ID, "AG_SHELL", static_cast<int>(sizeof(AG_SHELL))) != 0 &&
        report.fail(1))
        return;
    bool unpaired = false;
    const int count = ag_ring_length(shell->face0);
    AG_FACE* face = shell->face0;
    // The walk is limited by the ring length as well as by a null next, so it ends whether the
    // ring is closed or broken.
    for (int i = 0; i < count && face; ++i) {
        const int answer = ag_check(fcOb(face));
        if (answer == 2) {
            if (!shellFaceCulprits(face, report) && report.fail(17))
                return;
            // Once a face answered 2, a plain check is finished; only the printing one goes on to
            // the links and the other faces.
            if (!report.printAll)
                return;
        } else if (answer != 0 && report.fail(2)) {
            return;
        }
        ag_ob* prev = ag_prev(fcOb(face));
        ag_ob* next = ag_next(fcOb(face));
        if (!prev && report.fail(3))
            return;
        if (!next && report.fail(4))
            return;
        if (prev && ag_next(prev) != fcOb(face) && report.fail(5))
            return;
        if (next && ag_prev(next) != fcOb(face) && report.fail(6))
            return;
        if (ag_owner(fcOb(face)) != object && report.fail(7))
            return;
        // A tedge counts as unpaired when it has an edge but no twin; one without an edge is
        // passed over. After the first find the remaining faces are not searched.
        if (!unpaired)
            fcFaceTedges(face, [&](AG_TEDGE* te) { unpaired = unpaired || (te->edge && !te->twin); });
        face = face->next;
    }
    if (shell->outer < -1 && report.fail(8))
        return;
    if (shell->outer > 1 && report.fail(9))
        return;
    // An outer flag of 1 or -1 requires all tedges with an edge to be paired, and 0 requires at
    // least one that is not. A shell without faces has no unpaired tedge, so with outer 0 it meets
    // message 12.
    if (unpaired) {
        if (shell->outer > 0 && report.fail(10))
            return;
        if (shell->outer < 0 && report.fail(11))
            return;
    } else if (shell->outer == 0 && report.fail(12)) {
        return;
    }
    if (ag_box_check(shell->box, 3) != 0)
        (void)report.fail(13);
}

// The first difference decides, in the order outer flag, number of faces, faces. As with
// boundaries in faceCompare, faces are matched by their place in the ring.
int shellCompare(ag_ob* objectA, ag_ob* objectB)
{
    AG_SHELL* a = shellOf(objectA);
    AG_SHELL* b = shellOf(objectB);
    if (a->outer != b->outer)
        return 1;
    if (ag_ring_length(a->face0) != ag_ring_length(b->face0))
        return 2;
    AG_FACE* fb = b->face0;
    int result = 0;
    ag_ring_for_each(a->face0, [&](AG_FACE* fa) {
        if (!result && ag_compare(fcOb(fa), fcOb(fb)) != 0)
            result = 3;
        fb = fb ? fb->next : nullptr;
    });
    return result;
}

ag_ob* shellCreate() { return ag_create_record<AG_SHELL, AG_SHELL_ID>(); }

int shellDelete(ag_ob** object)
{
    AG_SHELL* shell = shellOf(*object);
    ag_db_mmbox(&shell->box, 3);
    // Only a part keeps a list head that has to move on, its oshell. With another owner or none,
    // the neighbours are still joined but no head is changed.
    ag_ob** first = nullptr;
    if (shell->owner && ag_id_object(shell->owner) == AG_PART_ID)
        first = &reinterpret_cast<ag_part*>(shell->owner)->oshell;
    fcUnlink(shell, first);
    // The faces are cut loose before each is deleted, so their own delete does not reach back into
    // this shell's face0.
    const int result = fcDeleteRing(&shell->face0);
    ag_dal(*object, sizeof(AG_SHELL));
    return result;
}

ag_ob* shellCopy(ag_ob* object) { return fcOb(ag_sh_copy(reinterpret_cast<AG_SHELL*>(object))); }

int shellPrint(ag_ob* object, int level)
{
    if (level == 0)
        return 0;
    AG_SHELL* shell = shellOf(object);
    ag_printf("->owner %p  ->prev %p  ->next %p\n", static_cast<void*>(shell->owner), static_cast<void*>(shell->prev),
              static_cast<void*>(shell->next));
    ag_printf("->outer %d\n", shell->outer);
    const int n = ag_ring_length(shell->face0);
    ag_printf("Shell has %d face%s", n, n == 1 ? ".\n" : "s.\n");
    if (level == 1)
        return 0;
    if (shell->box)
        (void)ag_box_print(shell->box, 3);
    int result = 0, i = 0;
    ag_ring_for_each(shell->face0, [&](AG_FACE* face) {
        ag_printf("\nShell Face %d of %d: ", ++i, n);
        if (ag_print(fcOb(face), level - 2) != 0)
            result = -1;
    });
    return result;
}

// The stream holds faces each led by a 1 and closed by a 0, the twin count and table over all
// tedges, the outer flag and the box. Faces already read hang on the shell when a later step
// fails, so deleting the shell releases them.
int shellRead(void* stream, ag_ob* object)
{
    AG_SHELL* shell = shellOf(object);
    shell->next = shell->prev = shell;
    std::int32_t marker = 0;
    // The first marker has to be 1, so a shell has at least one face.
    if (!fcReadInt(&marker, stream) || marker != 1)
        return -1;
    while (marker == 1) {
        ag_ob* element = ag_read(stream);
        if (!element)
            return -1;
        if (ag_id_object(element) != AG_FACE_ID) {
            (void)ag_delete(&element);
            return -1;
        }
        fcAppend(&shell->face0, faceOf(element), shell);
        if (!fcReadInt(&marker, stream))
            return -1;
    }
    if (marker != 0)
        return -1;
    std::int32_t n = 0;
    // Unlike a face's table, this one is never left out: the count must be at least 1 and match
    // the tedges of all the faces together.
    if (!fcReadInt(&n, stream) || n < 1)
        return -1;
    auto each = [&](auto visit) { fcShellTedges(shell, visit); };
    std::int64_t count = 0;
    each([&](AG_TEDGE*) { ++count; });
    if (count != n)
        return -1;
    // This table also links tedges of different faces, which the faces' own tables cannot do. It
    // runs after all faces are read because an entry may name a tedge of a later face.
    if (!fcReadTwinTable(stream, n, each) || !fcTwinsMutual(each)) {
        fcClearTwins(each);
        return -1;
    }
    std::int32_t outer = 0;
    // The flag is tested before it is stored, so the shell does not take on a value outside -1 to
    // 1.
    if (!fcReadInt(&outer, stream) || outer < -1 || outer > 1)
        return -1;
    shell->outer = outer;
    if (ag_box_read_dim(stream, 3, &shell->box) != 0)
        shell->box = nullptr;
    return 0;
}

int shellWrite(ag_ob* object, void* stream)
{
    AG_SHELL* shell = shellOf(object);
    // A shell without faces has no stream its read would take.
    if (!shell->face0)
        return -1;
    bool failed = false;
    // The faces go first because faceWrite uses the revedge fields for its own numbering and
    // clears it away; the shell's numbers are put in only afterwards.
    ag_ring_for_each(shell->face0, [&](AG_FACE* face) {
        if (!failed && (!fcWriteInt(1, stream) || ag_write(fcOb(face), stream) != 0))
            failed = true;
    });
    if (failed)
        return -1;
    auto each = [&](auto visit) { fcShellTedges(shell, visit); };
    std::int32_t number = 0;
    // Here every tedge gets a number, twinned or not, counted across all faces. The fifth one with
    // flag 1 holds 2 * 5 + 1 = 11, from which 11 / 2 gives 5 again.
    each([&](AG_TEDGE* te) { te->revedge = 2 * ++number + (te->revedge != 0 ? 1 : 0); });
    bool ok = fcWriteInt(0, stream) && fcWriteInt(number, stream);
    each([&](AG_TEDGE* te) {
        const AG_FACE* twinFace = te->twin ? ag_face_of_te(te->twin) : nullptr;
        // A twin counts only when its face belongs to this shell; links to other shells or to
        // loose faces are written as 0, since the table has no number for them.
        const std::int32_t entry = twinFace && twinFace->owner == shell ? te->twin->revedge / 2 : 0;
        if (ok && !fcWriteInt(entry, stream))
            ok = false;
    });
    // The flags are restored before the test of ok, so a failed write also leaves them at 0 or 1.
    each([](AG_TEDGE* te) { te->revedge = te->revedge % 2 != 0 ? 1 : 0; });
    // The range test matches the one in shellRead, so an outer flag it would refuse is not
    // written.
    if (!ok || shell->outer < -1 || shell->outer > 1 || !fcWriteInt(shell->outer, stream))
        return -1;
    (void)ag_box_write(shell->box && ag_q_box_valid(shell->box) ? shell->box : nullptr, 3, stream);
    return 0;
}

ag_ob* shellNext(ag_ob* object) { return fcOb(shellOf(object)->next); }
ag_ob* shellPrev(ag_ob* object) { return fcOb(shellOf(object)->prev); }
ag_ob* shellOwner(ag_ob* object) { return shellOf(object)->owner; }
ag_ob* shellIndex(ag_ob* object, int n) { return fcOb(ag_ring_step(shellOf(object)->face0, n)); }
int shellCount(ag_ob* object) { return ag_ring_length(shellOf(object)->face0); }
// The first face speaks for the whole shell.
int shellDim(ag_ob* object) { return ag_dim(fcOb(shellOf(object)->face0)); }

// A valid box is returned unchanged. Otherwise the shell's box, created if missing, is built up as
// the union of its faces' boxes and stays owned by the shell.
ag_mmbox* shellBox(ag_ob* object)
{
    AG_SHELL* shell = shellOf(object);
    if (shell->box && ag_q_box_valid(shell->box))
        return shell->box;
    if (!shell->box && !(shell->box = ag_bld_mmbox(3)))
        return nullptr;
    bool any = false;
    ag_ring_for_each(shell->face0, [&](AG_FACE* face) {
        // Only a face of three dimensions has a box the shell's fits.
        if (faceDim(fcOb(face)) != 3)
            return;
        ag_mmbox* box = ag_box(fcOb(face));
        if (!box || !ag_q_box_valid(box))
            return;
        // The first usable box is copied, because the shell's box still holds no valid corners to
        // join with; the later ones widen it.
        if (!any)
            ag_box_copy(box, shell->box, 3);
        else
            ag_box_box_join(shell->box, box, shell->box, 3);
        any = true;
    });
    // If no face had a usable box the answer is null, though the box record itself is kept for the
    // next attempt.
    return any ? shell->box : nullptr;
}

int shellSize(ag_ob* object)
{
    AG_SHELL* shell = shellOf(object);
    std::int64_t bytes = sizeof(AG_SHELL);
    ag_ring_for_each(shell->face0, [&](AG_FACE* face) { bytes += ag_size(fcOb(face)); });
    bytes += ag_box_size(shell->box, 3);
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}

int shellDisplay(ag_ob* object)
{
    AG_SHELL* shell = shellOf(object);
    if (!shell->face0)
        return -1;
    int result = 0;
    // All faces reached are displayed, but a null next shows that the ring is not closed, and the
    // answer is then -1 even if each display succeeded.
    bool broken = false;
    ag_ring_for_each(shell->face0, [&](AG_FACE* face) {
        if (ag_display(fcOb(face)) != 0)
            result = -1;
        if (!face->next)
            broken = true;
    });
    return broken ? -1 : result;
}

int shellBoxdel(ag_ob* object) { return ag_box_invalidate(shellOf(object)->box); }
int shellBoxGet(ag_ob* object, double* min, double* max)
{
    ag_mmbox* box = shellBox(object);
    return box ? ag_box_get_corners(box, 3, min, max) : -1;
}
int shellBoxSet(ag_ob* object, double* min, double* max)
{
    return ag_box_set_corners(shellOf(object)->box, 3, min, max);
}

// Unlike faceApply, this goes on after a failure, so one face that cannot be changed does not hold
// back those after it; the answer is still -1.
template <class Operation>
int shellApply(ag_ob* object, Operation operation)
{
    int result = 0;
    ag_ring_for_each(shellOf(object)->face0, [&](AG_FACE* face) {
        if (operation(fcOb(face)) != 0)
            result = -1;
    });
    return result;
}
// The faces deal with their own boxes in faceMirror; the shell's box is separate and has to be
// marked empty here, to be joined anew by shellBox.
int shellMirror(ag_ob* object, double* point, double* normal)
{
    const int result = shellApply(object, [&](ag_ob* f) { return ag_mirror(f, point, normal); });
    (void)shellBoxdel(object);
    return result;
}
int shellTransform(ag_ob* object, double** matrix)
{
    const int result = shellApply(object, [&](ag_ob* f) { return ag_transform(f, matrix); });
    (void)shellBoxdel(object);
    return result;
}
// The shell's box is scaled directly and need not be joined again from the faces. shellTranslate
// shifts it in the same way.
int shellScale(ag_ob* object, double* centre, double factor)
{
    const int result = shellApply(object, [&](ag_ob* f) { return ag_scale(f, centre, factor); });
    if (AG_SHELL* shell = shellOf(object); shell->box)
        (void)ag_tr_box_scl(shell->box, centre, factor, 3);
    return result;
}
int shellTranslate(ag_ob* object, double* vector)
{
    const int result = shellApply(object, [&](ag_ob* f) { return ag_translate(f, vector); });
    if (AG_SHELL* shell = shellOf(object); shell->box)
        (void)ag_tr_box_trn(shell->box, vector, 3);
    return result;
}

} // namespace

// The record is static and built once, by the first call; later calls store the same address. The
// table keeps a bare pointer, so the record has to outlive this function.
void ag__register_FACE_ID(ag_class_record** table)
{
    static ag_class_record_pob2 record = [] {
        ag_class_record_pob2 r{};
        // The general fill comes first, so that the assignments below replace what it put in those
        // fields.
        ag__fill_pending_pob2(r, AG_POB2_ID, "AG_FACE");
        r.size = static_cast<int>(sizeof(AG_FACE));
        r.messages = &kFaceMessages;
        // The plain and the printing check are two wrappers around the same routine, so a new test
        // in runFaceChecks reaches both.
        r.check = &ag_check_method<runFaceChecks>;
        r.check_print = &ag_check_print_method<runFaceChecks>;
        r.compare = &faceCompare;
        r.copy = &faceCopy;
        r.create = &faceCreate;
        r.del = &faceDelete;
        r.print = &facePrint;
        r.read = &faceRead;
        r.write = &faceWrite;
        r.next = &faceNext;
        r.prev = &facePrev;
        r.owner = &faceOwner;
        r.index = &faceIndex;
        r.count = &faceCount;
        r.size_of = &faceSize;
        r.display = &faceDisplay;
        r.box = &faceBox;
        r.boxdel = &faceBoxdel;
        r.box_get = &faceBoxGet;
        r.box_set = &faceBoxSet;
        r.dim = &faceDim;
        r.mirror = &faceMirror;
        r.scale = &faceScale;
        r.transform = &faceTransform;
        r.translate = &faceTranslate;
        r.close_point = &faceClosePoint;
        r.domain = &faceDomain;
        // Two parameters, u and v; faceDomain accordingly fills four bounds.
        r.domain_dim = 2;
        r.point_on = &facePointOn;
        r.t_in_domain = &faceTInDomain;
        r.eval = &faceEval;
        r.span_count = &faceSpanCount;
        r.span_vector = &faceSpanVector;
        r.iso_curve = &faceIsoCurve;
        return r;
    }();
    table[AG_FACE_ID] = &record;
}

// This works as for faces, but on a record without the domain, evaluation and span methods, which
// a shell does not offer. Parent and name are set by hand here, and fields not assigned keep the
// value the empty braces gave them.
void ag__register_SHELL_ID(ag_class_record** table)
{
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        r.parent = AG_GOB_ID;
        r.name = "AG_SHELL";
        r.size = static_cast<int>(sizeof(AG_SHELL));
        r.messages = &kShellMessages;
        r.check = &ag_check_method<runShellChecks>;
        r.check_print = &ag_check_print_method<runShellChecks>;
        r.compare = &shellCompare;
        r.copy = &shellCopy;
        r.create = &shellCreate;
        r.del = &shellDelete;
        r.print = &shellPrint;
        r.read = &shellRead;
        r.write = &shellWrite;
        r.next = &shellNext;
        r.prev = &shellPrev;
        r.owner = &shellOwner;
        r.index = &shellIndex;
        r.count = &shellCount;
        r.size_of = &shellSize;
        r.display = &shellDisplay;
        r.box = &shellBox;
        r.boxdel = &shellBoxdel;
        r.box_get = &shellBoxGet;
        r.box_set = &shellBoxSet;
        r.dim = &shellDim;
        r.mirror = &shellMirror;
        r.scale = &shellScale;
        r.transform = &shellTransform;
        r.translate = &shellTranslate;
        return r;
    }();
    table[AG_SHELL_ID] = &record;
}
