// The class records of AG_LIST, AG_PART and AG_ASSEMBLY with the list functions.

#include "agList.h"

#include "agBox.h"
#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agStream.h"

#include <algorithm>
#include <cstdint>

namespace {

// The cast neither checks the class nor adjusts the pointer. The caller must already know that the
// object is of the named class, and each of these structs must begin with the same members as
// ag_ob.
ag_list* asList(ag_ob* object) { return reinterpret_cast<ag_list*>(object); }
ag_part* asPart(ag_ob* object) { return reinterpret_cast<ag_part*>(object); }
ag_assembly* asAssembly(ag_ob* object) { return reinterpret_cast<ag_assembly*>(object); }
// Parts and shells are both viewed through this one type, so the ring functions below serve
// either. That holds as long as next, prev and owner sit at the same place in both structs.
ag_ring_ob* asRing(ag_ob* object) { return reinterpret_cast<ag_ring_ob*>(object); }



// Writes the count as exactly 32 bits, the width readCount takes back. A negative count is refused
// before anything reaches the stream.
bool writeCount(int count, void* stream)
{
    const std::int32_t value = count;
    return count >= 0 && ag_fwrite_ints(&value, 1, stream) == 1;
}
// The sign is tested only after a full integer has arrived, so a short stream and a negative count
// fail alike. On failure *count must not be used.
bool readCount(std::int32_t* count, void* stream) { return ag_fread_ints(count, 1, stream) == 1 && *count >= 0; }

// ---- Lists.

const char* const kListCheckMessages[] = {
    "0: 12 (number of valid AG_LIST ag_check() messages)",
    "1: The AG_LIST object class record is corrupt.",
    "2: List has length < 0",
    "3: List has length == 0 and ->link0 is not NULL",
    "4: List has length == 0 and ->link is not NULL",
    "5: List has length > 0 and ->link0 is NULL",
    "6: List contains a bad object",
    "7: A link has NULL ->next",
    "8: A link has NULL ->prev",
    "9: link->next->prev != link",
    "10: link->prev->next != link",
    "11: list->length != number of links",
    "12: list->link not in loop beginning with list->link0",
};
// listCompare returns the index of the matching text here, 0 meaning equal, so its return values
// and this order must change together.
const char* const kListCompareMessages[] = {
    "0: 2 (number of valid AG_LIST ag_compare() messages)",
    "1: Lists have different lengths",
    "2: Lists have different objects",
};
const ag_message_tables kListMessages = {kListCheckMessages, kListCompareMessages};

// Visits the links from link0 in order, at most `length` of them and never past a null next.
template <class Visit>
void forEachLink(const ag_list* list, Visit visit)
{
    // A null link0 gives no visits, whatever length says. The length bound ends the walk on a
    // circle that does not lead back to link0.
    ag_lnk* link = list->link0;
    for (int i = 0; link && i < list->length; ++i) {
        // Read before the visit, so the step to the next link does not depend on what the visitor
        // does to this one.
        ag_lnk* next = link->next;
        visit(link, i);
        // Coming back to link0 ends the walk even when length is larger than the circle: with 2
        // links and length 5 the visitor runs twice.
        if (next == list->link0)
            break;
        link = next;
    }
}

// Each number given to report.fail is an index into kListCheckMessages. A true answer from fail
// ends the checks at once; a false one lets them go on and gather further messages, so the code
// after each test must cope with the damage just reported.
void runListChecks(ag_ob* object, ag_check_report& report)
{
    ag_list* list = asList(object);
    if (ag_check_class_rec(ag_id_object(object), AG_GOB_ID, "AG_LIST", static_cast<int>(sizeof(ag_list))) != 0 &&
        report.fail(1))
        return;
    if (list->length < 0 && report.fail(2))
        return;
    // Without links there is nothing to walk, so the three contradictions are told apart here: a
    // length without links (5), a first link without length (3), and a cursor without length (4).
    if (list->length == 0 || !list->link0) {
        if (list->length > 0)
            report.fail(5);
        else if (list->link0)
            report.fail(3);
        else if (list->link)
            report.fail(4);
        return;
    }
    // A circle that does not come back to link0 is walked no further than length + 1 links.
    int links = 0;
    // Records whether the walk passed the cursor list->link. A cursor pointing at a link outside
    // this circle is found only by not having met it, which is message 12 at the end.
    bool cursorMet = false;
    ag_lnk* link = list->link0;
    while (link) {
        ++links;
        cursorMet = cursorMet || link == list->link;
        // A link without an object is accepted here, although listWrite refuses one.
        if (link->ob && ag_check(link->ob) != 0 && report.fail(6))
            return;
        if (!link->next && report.fail(7))
            return;
        if (!link->prev && report.fail(8))
            return;
        // Both neighbours are tested for pointing back, because a circle may be sound along next
        // and broken along prev. The null tests matter since fail(7) or fail(8) may have let the
        // check continue.
        if (link->next && link->next->prev != link && report.fail(9))
            return;
        if (link->prev && link->prev->next != link && report.fail(10))
            return;
        link = link->next;
        // With length 3 and a chain that misses link0, the walk stops after the fourth link. links
        // is then 4, which differs from 3 and gives message 11.
        if (link == list->link0 || links > list->length)
            break;
    }
    if (links != list->length && report.fail(11))
        return;
    if (list->link && !cursorMet)
        report.fail(12);
}


// Compares position by position from link0 and stops at the first difference. The same objects in
// another order, or in a circle started at another link, therefore count as different. The cursor
// and the ownership flags play no part.
int listCompare(ag_ob* objectA, ag_ob* objectB)
{
    ag_list* a = asList(objectA);
    ag_list* b = asList(objectB);
    if (a->length != b->length)
        return 1;
    ag_lnk* la = a->link0;
    ag_lnk* lb = b->link0;
    for (int i = 0; i < a->length && la && lb; ++i, la = la->next, lb = lb->next)
        if (ag_compare(la->ob, lb->ob) != 0)
            return 2;
    return 0;
}


// Empties the list through ag_del_link, so owned objects are deleted and objects merely referred
// to survive. The record goes last, since the links and the box are reached through it.
int listDelete(ag_ob** object)
{
    ag_list* list = asList(*object);
    // ag_del_link removes the link under the cursor and refuses a null cursor, so the cursor is
    // set to the first link. After each removal it moves to the following one by itself.
    list->link = list->link0;
    // A damaged length does not keep links alive: they go until the circle is empty.
    while (list->link0 && ag_del_link(list) == 0) {
    }
    const int result = list->link0 ? -1 : 0;
    // The box is given back with list->dim, the dimension it was built for; ag_add_link keeps the
    // two in step when it raises dim.
    ag_db_mmbox(&list->box, list->dim);
    ag_dal(*object, sizeof(ag_list));
    return result;
}

// Builds a new list of copied objects in the same order. The copy owns all of them, including
// those the source only refers to, and links without an object are left out. Its cursor ends on
// the last link, wherever the source's cursor stands.
ag_ob* listCopy(ag_ob* object)
{
    ag_list* source = asList(object);
    ag_ob* copy = ag_create_record<ag_list, AG_LIST_ID>();
    if (!copy)
        return nullptr;
    bool failed = false;
    // The visitor cannot break off the walk, so after a failure the remaining visits return at
    // once.
    forEachLink(source, [&](ag_lnk* link, int) {
        if (failed || !link->ob)
            return;
        ag_ob* element = ag_copy(link->ob);
        // ag_add_link returns nothing. An unchanged length is the sign that it could not allocate
        // the link, and in that case the new object still belongs to this function and is deleted
        // below.
        const int before = asList(copy)->length;
        if (element)
            ag_add_link(asList(copy), element, 1);
        if (!element || asList(copy)->length == before) {
            ag_delete(&element);
            failed = true;
        }
    });
    // Deletes the half-built list with the objects it already owns and clears copy, so the caller
    // gets either a complete list or null.
    if (failed)
        listDelete(&copy);
    return copy;
}

// Level 0 prints nothing, level 1 the heading, and higher levels the objects too, each with one
// level less. A failing object is remembered in the result while the others are still printed.
int listPrint(ag_ob* object, int level)
{
    ag_list* list = asList(object);
    if (level == 0)
        return 0;
    ag_printf("The list has %d links and dimension %d.\n", list->length, list->dim);
    if (level <= 1)
        return 0;
    int result = 0;
    forEachLink(list, [&](ag_lnk* link, int i) {
        ag_printf("List %d ", i);
        if (ag_print(link->ob, level - 1) != 0)
            result = -1;
    });
    return result;
}

// Fills a list that the caller has created. On failure the objects added so far stay in it, owned
// by it, and go when the list is deleted.
int listRead(void* stream, ag_ob* object)
{
    ag_list* list = asList(object);
    std::int32_t count = 0;
    if (!readCount(&count, stream))
        return -1;
    // The objects are added as they arrive: a damaged count fails on the short stream.
    for (std::int32_t i = 0; i < count; ++i) {
        ag_ob* element = ag_read(stream);
        if (!element)
            return -1;
        const int before = list->length;
        // Each add leaves the cursor on the new link and the next add inserts after it, so the
        // objects keep the order of the stream.
        ag_add_link(list, element, 1);
        if (list->length == before) {
            ag_delete(&element);
            return -1;
        }
    }
    return 0;
}

// Writes the count and then exactly that many objects, the form listRead expects. A missing link
// or object fails the write, because skipping it would leave fewer objects than the count
// announces.
int listWrite(ag_ob* object, void* stream)
{
    ag_list* list = asList(object);
    if (!writeCount(list->length, stream))
        return -1;
    ag_lnk* link = list->link0;
    for (int i = 0; i < list->length; ++i, link = link->next)
        if (!link || !link->ob || ag_write(link->ob, stream) != 0)
            return -1;
    return 0;
}

// Serves as next, prev and owner for lists and assemblies, which stand in no ring of their own.
ag_ob* listNone(ag_ob*) { return nullptr; }

// Counts from link0, not from the cursor, and leaves the cursor alone. Indices wrap around:
// negative ones count backwards, so -1 is the last object.
ag_ob* listIndex(ag_ob* object, int n)
{
    ag_list* list = asList(object);
    const int length = list->length;
    if (length <= 0 || !list->link0)
        return nullptr;
    // Only indices of a full turn or more are reduced, to spare the walk. With length 3, n = 5
    // becomes 2, and n = -4 gives remainder -1 and then 2, both the third object. A small negative
    // such as -1 stays and is walked along prev.
    if (n >= length || n <= -length) {
        n %= length;
        if (n < 0)
            n += length;
    }
    ag_lnk* link = list->link0;
    for (; n > 0 && link; --n)
        link = link->next;
    for (; n < 0 && link; ++n)
        link = link->prev;
    return link ? link->ob : nullptr;
}

int listCount(ag_ob* object) { return asList(object)->length; }

// Sums in 64 bits and limits the result to INT32_MAX, so a very large list reports the largest int
// instead of a wrapped, possibly negative size.
int listSize(ag_ob* object)
{
    ag_list* list = asList(object);
    std::int64_t bytes = sizeof(ag_list);
    forEachLink(list, [&](ag_lnk* link, int) { bytes += sizeof(ag_lnk) + ag_size(link->ob); });
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}

int listDisplay(ag_ob* object)
{
    int result = 0;
    forEachLink(asList(object), [&](ag_lnk* link, int) {
        if (ag_display(link->ob) != 0)
            result = -1;
    });
    return result;
}

// The dimension of the first object, which can be smaller than list->dim, the largest dimension
// added so far.
int listDim(ag_ob* object) { return ag_dim(listIndex(object, 0)); }

// The box is allocated with the list's dim (the largest of its objects'), which also frees it.
ag_mmbox* listBox(ag_ob* object)
{
    ag_list* list = asList(object);
    const int dim = listDim(object);
    if (dim <= 0)
        return nullptr;
    // dim only grows: the box may already have been allocated for the larger value and has to be
    // freed with it.
    list->dim = std::max(list->dim, dim);
    if (!list->box && !(list->box = ag_bld_mmbox(list->dim)))
        return nullptr;
    // A valid box is returned as it stands. Joining happens only after the box has been
    // invalidated or when it is new, so an operation that moves the objects has to invalidate it,
    // as listApply does.
    if (ag_q_box_valid(list->box))
        return list->box;
    bool joined = false;
    forEachLink(list, [&](ag_lnk* link, int) {
        // Joins only the coordinates that both the list and this object have. If the first object
        // has dimension 2 and the second 3, dim is 2 and d is 2 for both, although the box has
        // room for 3.
        const int d = std::min(dim, ag_dim(link->ob));
        const ag_mmbox* box = d > 0 ? ag_box(link->ob) : nullptr;
        if (!box)
            return;
        // The first box found is copied and the later ones are joined to it, so whatever the box
        // held before does not enter the result.
        if (joined)
            ag_box_box_join(list->box, box, list->box, d);
        else
            ag_box_copy(box, list->box, d);
        joined = true;
    });
    // When no object supplied a box the stored one stays empty and null is returned, and the next
    // call tries again.
    return joined ? list->box : nullptr;
}

int listBoxdel(ag_ob* object) { return ag_box_invalidate(asList(object)->box); }
int listBoxGet(ag_ob* object, double* min, double* max)
{
    return ag_box_get_corners(listBox(object), listDim(object), min, max);
}
// Stores the corners given by the caller instead of joining the objects' boxes, building the box
// first when there is none. A list without a usable dimension is refused, since it gives no number
// of coordinates to store.
int listBoxSet(ag_ob* object, double* min, double* max)
{
    ag_list* list = asList(object);
    const int dim = listDim(object);
    if (dim <= 0)
        return -1;
    list->dim = std::max(list->dim, dim);
    if (!list->box && !(list->box = ag_bld_mmbox(list->dim)))
        return -1;
    return ag_box_set_corners(list->box, dim, min, max);
}

// Applies the operation to every object; an object the list only refers to is first replaced by
// its copy, which the list then owns, so the caller's object is untouched.
template <class Operation>
int listApply(ag_ob* object, Operation operation)
{
    ag_list* list = asList(object);
    int result = 0;
    // An object that cannot be copied, or whose operation fails, sets the result to -1, but the
    // walk goes on. After -1 some objects may have been changed and others not.
    forEachLink(list, [&](ag_lnk* link, int) {
        if (!link->ob)
            return;
        if (!link->owned) {
            ag_ob* copy = ag_copy(link->ob);
            if (!copy) {
                result = -1;
                return;
            }
            // The pointer and the flag change together: with owned left at 0, deleting the link
            // would not delete the copy.
            link->ob = copy;
            link->owned = 1;
        }
        if (operation(link->ob) != 0)
            result = -1;
    });
    // Done even after a failure, because some objects may already have moved. The next listBox
    // joins the box again.
    ag_box_invalidate(list->box);
    return result;
}
int listMirror(ag_ob* object, double* point, double* normal)
{
    return listApply(object, [&](ag_ob* element) { return ag_mirror(element, point, normal); });
}
int listScale(ag_ob* object, double* centre, double factor)
{
    return listApply(object, [&](ag_ob* element) { return ag_scale(element, centre, factor); });
}
int listTransform(ag_ob* object, double** matrix)
{
    return listApply(object, [&](ag_ob* element) { return ag_transform(element, matrix); });
}
int listTranslate(ag_ob* object, double* vector)
{
    return listApply(object, [&](ag_ob* element) { return ag_translate(element, vector); });
}

// ---- Rings of parts and shells.

// Visits the elements of the ring from first, stopping at a null next or back at first.
template <class Visit>
void forEachInRing(ag_ob* first, Visit visit)
{
    ag_ob* element = first;
    int i = 0;
    while (element) {
        // Taken before the visit, so the walk does not read the element again afterwards.
        ag_ob* next = asRing(element)->next;
        visit(element, i++);
        if (next == first)
            break;
        element = next;
    }
}

// Rings store no count, so each call walks the whole ring. An empty ring gives 0.
int ringCount(ag_ob* first)
{
    int count = 0;
    forEachInRing(first, [&](ag_ob*, int) { ++count; });
    return count;
}

// Appends the element at the end of the ring whose first element is *first, owned by owner.
void ringAppend(ag_ob** first, ag_ob* element, ag_ob* owner)
{
    ag_ring_ob* e = asRing(element);
    e->owner = owner;
    // The first element becomes a ring of one that points at itself both ways, which is the form
    // the walks and later appends rely on.
    if (!*first) {
        *first = e->next = e->prev = element;
        return;
    }
    ag_ring_ob* head = asRing(*first);
    // The last element is the one before the first. Appending C to the ring A, B finds B through
    // A's prev, then sets B's next to C, C's next to A and A's prev to C; *first stays A. A head
    // without prev counts as its own last element.
    ag_ob* last = head->prev ? head->prev : *first;
    e->prev = last;
    e->next = *first;
    asRing(last)->next = element;
    head->prev = element;
}

// Steps around the ring without reducing n. In a ring of 3, n = 4 gives the second element and n =
// -1 the last. An empty ring gives null.
ag_ob* ringIndex(ag_ob* first, int n)
{
    ag_ob* element = first;
    for (; n > 0 && element; --n)
        element = asRing(element)->next;
    for (; n < 0 && element; ++n)
        element = asRing(element)->prev;
    return element;
}

// Deletes every element of the ring, each cut loose first so that it does not unlink itself
// from its owner; clears *first. -1 when any deletion failed.
int ringDelete(ag_ob** first)
{
    int result = 0;
    ag_ob* element = *first;
    // Opens the ring by ending it after its last element. The walk below then reaches null instead
    // of coming round to the first element, which has been freed by then.
    if (element && asRing(element)->prev)
        asRing(asRing(element)->prev)->next = nullptr;
    while (element) {
        // Must be read first: the next step clears the link and the deletion frees the element.
        ag_ob* next = asRing(element)->next;
        ag_ring_ob* e = asRing(element);
        e->next = e->prev = e->owner = nullptr;
        // Goes straight to the del function of the element's class. An element whose class has no
        // record counts as a failed deletion, and the rest of the ring is still worked through.
        const ag_class_record* record = ag_get_class_record(ag_id_object(element));
        if (!record || record->del(&element) != 0)
            result = -1;
        element = next == *first ? nullptr : next;
    }
    *first = nullptr;
    return result;
}

// Reads count elements of class id and appends them to the ring; an element of another class
// would not carry the ring head. -1 for a short stream or a wrong class.
int ringRead(void* stream, ag_ob** first, ag_ob* owner, int id)
{
    std::int32_t count = 0;
    if (!readCount(&count, stream))
        return -1;
    for (std::int32_t i = 0; i < count; ++i) {
        ag_ob* element = ag_read(stream);
        if (!element)
            return -1;
        // The refused element is deleted here, as it is not yet in the ring. Elements appended
        // earlier stay there and belong to owner.
        if (ag_id_object(element) != id) {
            ag_delete(&element);
            return -1;
        }
        ringAppend(first, element, owner);
    }
    return 0;
}

int ringWrite(ag_ob* first, void* stream)
{
    if (!writeCount(ringCount(first), stream))
        return -1;
    int result = 0;
    forEachInRing(first, [&](ag_ob* element, int) {
        // Once an element has failed nothing more is written, as a reader could not make sense of
        // the elements after it.
        if (result == 0 && ag_write(element, stream) != 0)
            result = -1;
    });
    return result;
}

// The counts are compared first, so both walks have the same number of steps. Elements are then
// paired from the first on, which makes the starting element matter. The results 1 and 2 are
// indices into the compare messages of parts and of assemblies.
int ringCompare(ag_ob* a, ag_ob* b)
{
    if (ringCount(a) != ringCount(b))
        return 1;
    ag_ob* eb = b;
    int result = 0;
    forEachInRing(a, [&](ag_ob* ea, int) {
        if (result == 0 && ag_compare(ea, eb) != 0)
            result = 2;
        eb = eb ? asRing(eb)->next : nullptr;
    });
    return result;
}

// Copies every element of the ring into a new ring owned by owner; false when one fails.
bool ringCopy(ag_ob* first, ag_ob** copyFirst, ag_ob* owner)
{
    bool ok = true;
    forEachInRing(first, [&](ag_ob* element, int) {
        if (!ok)
            return;
        ag_ob* copy = ag_copy(element);
        // ringAppend writes through asRing, so a copy of another class must not get that far.
        if (!copy || ag_id_object(copy) != ag_id_object(element)) {
            ag_delete(&copy);
            ok = false;
            return;
        }
        // The copies gather in *copyFirst even when a later one fails. The caller deletes its new
        // owner, and the finished copies go with it.
        ringAppend(copyFirst, copy, owner);
    });
    return ok;
}

// The operation on every element; -1 for an empty ring or when any failed.
template <class Operation>
int ringApply(ag_ob* first, Operation operation)
{
    // An empty ring is reported as a failure, so moving a part without shells, or an assembly
    // without parts, returns -1. listApply differs here: it returns 0 for an empty list.
    if (!first)
        return -1;
    int result = 0;
    forEachInRing(first, [&](ag_ob* element, int) {
        if (operation(element) != 0)
            result = -1;
    });
    return result;
}

int ringDisplay(ag_ob* first)
{
    return ringApply(first, [](ag_ob* element) { return ag_display(element); });
}

// ---- Parts.

const char* const kPartCheckMessages[] = {
    "0: 3 (number of valid AG_PART ag_check() messages)",
    "1: The AG_PART class record is corrupt",
    "2: The AG_PART has a bad shell",
    "3: The AG_PART has a shell with shell->owner != part",
};
const char* const kPartCompareMessages[] = {
    "0: 2 (number of valid AG_PART ag_compare() messages)",
    "1: Parts have different numbers of shells",
    "2: Parts have different shells",
};
const ag_message_tables kPartMessages = {kPartCheckMessages, kPartCompareMessages};

// Checks the class record, then each shell and its way back to the part. The stop flag takes the
// place of a break, which the visitor cannot do.
void runPartChecks(ag_ob* object, ag_check_report& report)
{
    ag_part* part = asPart(object);
    if (ag_check_class_rec(ag_id_object(object), AG_GOB_ID, "AG_PART", static_cast<int>(sizeof(ag_part))) != 0 &&
        report.fail(1))
        return;
    bool stop = false;
    forEachInRing(part->oshell, [&](ag_ob* shell, int) {
        if (stop)
            return;
        if (ag_check(shell) != 0 && report.fail(2))
            stop = true;
        else if (asRing(shell)->owner != object && report.fail(3))
            stop = true;
    });
}

int partCompare(ag_ob* a, ag_ob* b) { return ringCompare(asPart(a)->oshell, asPart(b)->oshell); }


// Takes the part out of its assembly and its ring before freeing it. When ringDelete calls this,
// next, prev and owner are already null and all the unlinking is passed over.
int partDelete(ag_ob** object)
{
    ag_part* part = asPart(*object);
    if (part->owner && ag_id_object(part->owner) == AG_ASSEMBLY_ID) {
        ag_assembly* owner = asAssembly(part->owner);
        // If the assembly starts at this part, it is made to start at the next one, or becomes
        // empty when the part is alone in its ring.
        if (owner->part0 == *object)
            owner->part0 = part->next != *object ? part->next : nullptr;
    }
    // The neighbours are joined to each other. For a ring A, B with A deleted, both B's prev and
    // B's next become B, again a valid ring of one.
    if (part->next && part->next != *object)
        asRing(part->next)->prev = part->prev;
    if (part->prev && part->prev != *object)
        asRing(part->prev)->next = part->next;
    const int result = ringDelete(&part->oshell);
    ag_dal(*object, sizeof(ag_part));
    return result;
}

ag_ob* partCopy(ag_ob* object)
{
    ag_ob* copy = ag_create_record<ag_part, AG_PART_ID>();
    if (!copy)
        return nullptr;
    // The copy starts as a ring of one outside any assembly, without the neighbours of the source.
    // If it is a copy for an assembly, ringAppend sets these links again.
    asPart(copy)->next = asPart(copy)->prev = copy;
    if (!ringCopy(asPart(object)->oshell, &asPart(copy)->oshell, copy))
        partDelete(&copy);
    return copy;
}

// Level 1 prints the pointers and the number of shells. The shells follow above level 1 with two
// levels less, so at level 2 they are called with level 0.
int partPrint(ag_ob* object, int level)
{
    ag_part* part = asPart(object);
    if (level == 0)
        return 0;
    ag_printf("part pointer: %p\n", static_cast<void*>(part));
    ag_printf("->next        %p\n", static_cast<void*>(part->next));
    ag_printf("->prev        %p\n", static_cast<void*>(part->prev));
    ag_printf("->owner       %p\n", static_cast<void*>(part->owner));
    ag_printf("->oshell      %p\n", static_cast<void*>(part->oshell));
    const int shells = ringCount(part->oshell);
    ag_printf("Part has %d shell(s)\n", shells);
    int result = 0;
    if (level > 1)
        forEachInRing(part->oshell, [&](ag_ob* shell, int) {
            if (ag_print(shell, level - 2) != 0)
                result = -1;
        });
    return result;
}

int partRead(void* stream, ag_ob* object)
{
    ag_part* part = asPart(object);
    // Neighbours are not part of the stream, so the part becomes a ring of one before its shells
    // are read. assemblyRead links it to the other parts afterwards through ringAppend.
    part->next = part->prev = object;
    return ringRead(stream, &part->oshell, object, AG_SHELL_ID);
}
int partWrite(ag_ob* object, void* stream) { return ringWrite(asPart(object)->oshell, stream); }
ag_ob* partNext(ag_ob* object) { return asPart(object)->next; }
ag_ob* partPrev(ag_ob* object) { return asPart(object)->prev; }
ag_ob* partOwner(ag_ob* object) { return asPart(object)->owner; }
ag_ob* partIndex(ag_ob* object, int n) { return ringIndex(asPart(object)->oshell, n); }
int partCount(ag_ob* object) { return ringCount(asPart(object)->oshell); }
int partSize(ag_ob* object)
{
    std::int64_t bytes = sizeof(ag_part);
    forEachInRing(asPart(object)->oshell, [&](ag_ob* shell, int) { bytes += ag_size(shell); });
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}
int partDisplay(ag_ob* object) { return ringDisplay(asPart(object)->oshell); }
// A part has no box to hand out, invalidate or set. Its extent comes from partBoxGet, which works
// it out from the shells on each call.
ag_mmbox* partBox(ag_ob*) { return nullptr; }
int partNoBox(ag_ob*) { return -1; }
int partNoBoxSet(ag_ob*, double*, double*) { return -1; }

// The shells' boxes joined into the outputs (three dimensions); 0 without shells, -1 when the first
// shell has no box.
int partBoxGet(ag_ob* object, double* min, double* max)
{
    ag_ob* first = asPart(object)->oshell;
    // The outputs are left untouched here although the result is 0, so a caller has to make sure
    // that there are shells before using them; ag_set_box_assy does so with ag_count.
    if (!first)
        return 0;
    const ag_mmbox* box = ag_box(first);
    if (!box)
        return -1;
    // joined has no storage of its own: it points at the caller's arrays, so the joining writes
    // the result directly into them. A null output is replaced by a local array so that the other
    // corner can still be worked out.
    ag_mmbox joined{min, max};
    double localMin[3], localMax[3];
    if (!min)
        joined.min = localMin;
    if (!max)
        joined.max = localMax;
    ag_box_copy(box, &joined, 3);
    forEachInRing(first, [&](ag_ob* shell, int i) {
        // The first shell's box is already in joined. A later shell without a box is passed over
        // and does not fail the call.
        if (i == 0)
            return;
        if (const ag_mmbox* b = ag_box(shell))
            ag_box_box_join(&joined, b, &joined, 3);
    });
    return 0;
}
// Taken from the first shell alone; -1 for a part without shells.
int partDim(ag_ob* object)
{
    ag_ob* first = asPart(object)->oshell;
    return first ? ag_dim(first) : -1;
}
int partMirror(ag_ob* object, double* point, double* normal)
{
    return ringApply(asPart(object)->oshell, [&](ag_ob* shell) { return ag_mirror(shell, point, normal); });
}
int partScale(ag_ob* object, double* centre, double factor)
{
    return ringApply(asPart(object)->oshell, [&](ag_ob* shell) { return ag_scale(shell, centre, factor); });
}
int partTransform(ag_ob* object, double** matrix)
{
    return ringApply(asPart(object)->oshell, [&](ag_ob* shell) { return ag_transform(shell, matrix); });
}
int partTranslate(ag_ob* object, double* vector)
{
    return ringApply(asPart(object)->oshell, [&](ag_ob* shell) { return ag_translate(shell, vector); });
}

// ---- Assemblies.

const char* const kAssemblyCheckMessages[] = {
    "0: 3 (number of valid AG_ASSEMBLY ag_check() messages)",
    "1: The AG_ASSEMBLY object class record is corrupt.",
    "2: The AG_ASSEMBLY contains a bad part.",
    "3: The AG_ASSEMBLY has a bad bounding box.",
};
const char* const kAssemblyCompareMessages[] = {
    "0: 3 (number of valid AG_ASSEMBLY ag_compare() messages)",
    "1: The AG_ASSEMBLYs have different numbers of parts",
    "2: The AG_ASSEMBLYs have different parts",
    "3: The AG_ASSEMBLYs have different bounding boxes.",
};
const ag_message_tables kAssemblyMessages = {kAssemblyCheckMessages, kAssemblyCompareMessages};

// Declared ahead because the checks below need the box before its function is defined.
ag_mmbox* assemblyBox(ag_ob* object);

void runAssemblyChecks(ag_ob* object, ag_check_report& report)
{
    ag_assembly* assembly = asAssembly(object);
    if (ag_check_class_rec(ag_id_object(object), AG_GOB_ID, "AG_ASSEMBLY", static_cast<int>(sizeof(ag_assembly))) !=
            0 &&
        report.fail(1))
        return;
    const int parts = ag_count(object);
    ag_ob* part = assembly->part0;
    // The first bad part ends the walk, so message 2 is given once at most; the box is still
    // checked if the report wants to go on.
    for (int i = 0; i < parts && part; ++i, part = asRing(part)->next)
        if (ag_check(part) != 0) {
            if (report.fail(2))
                return;
            break;
        }
    // Asking through assemblyBox means that a check may allocate the box and join it from the
    // parts, so checking can change the assembly's cached state.
    if (ag_box_check(assemblyBox(object), 3) != 0)
        report.fail(3);
}

// Boxes are not compared (message 3 is never answered).
int assemblyCompare(ag_ob* a, ag_ob* b) { return ringCompare(asAssembly(a)->part0, asAssembly(b)->part0); }


// The parts are cut loose by ringDelete before they are deleted, so they do not write to the part0
// of the assembly that is going away. The record is freed last, as both parts and box are reached
// through it.
int assemblyDelete(ag_ob** object)
{
    ag_assembly* assembly = asAssembly(*object);
    const int result = ringDelete(&assembly->part0);
    ag_db_mmbox(&assembly->box, 3);
    ag_dal(*object, sizeof(ag_assembly));
    return result;
}

ag_ob* assemblyCopy(ag_ob* object)
{
    ag_assembly* source = asAssembly(object);
    ag_ob* copy = ag_create_record<ag_assembly, AG_ASSEMBLY_ID>();
    if (!copy)
        return nullptr;
    if ((source->box && ag_box_set_corners(asAssembly(copy)->box, 3, source->box->min, source->box->max) != 0) ||
        !ringCopy(source->part0, &asAssembly(copy)->part0, copy))
        assemblyDelete(&copy);
    return copy;
}

// Level 1 prints the pointers, higher levels also the box, the number of parts and the parts
// themselves with two levels less: level 3 prints each part at level 1.
int assemblyPrint(ag_ob* object, int level)
{
    ag_assembly* assembly = asAssembly(object);
    if (level == 0)
        return 0;
    ag_printf("assembly pointer: %p\n", static_cast<void*>(assembly));
    ag_printf("->part0           %p\n", static_cast<void*>(assembly->part0));
    ag_printf("->box             %p\n", static_cast<void*>(assembly->box));
    if (level <= 1)
        return 0;
    if (assembly->box)
        ag_box_print(assembly->box, 3);
    ag_printf("Assembly has %d parts.\n", ringCount(assembly->part0));
    int result = 0;
    forEachInRing(assembly->part0, [&](ag_ob* part, int) {
        if (ag_print(part, level - 2) != 0)
            result = -1;
    });
    return result;
}

// The box is read in its owner form: count 0 (no box) or 3.
int assemblyRead(void* stream, ag_ob* object)
{
    ag_assembly* assembly = asAssembly(object);
    // Parts come first and the box second, the order in which assemblyWrite puts them out.
    if (ringRead(stream, &assembly->part0, object, AG_PART_ID) != 0)
        return -1;
    return ag_box_read_dim(stream, 3, &assembly->box);
}
int assemblyWrite(ag_ob* object, void* stream)
{
    ag_assembly* assembly = asAssembly(object);
    if (ringWrite(assembly->part0, stream) != 0)
        return -1;
    return ag_box_write(assembly->box, 3, stream);
}
ag_ob* assemblyIndex(ag_ob* object, int n) { return ringIndex(asAssembly(object)->part0, n); }
int assemblyCount(ag_ob* object) { return ringCount(asAssembly(object)->part0); }
int assemblySize(ag_ob* object)
{
    ag_assembly* assembly = asAssembly(object);
    std::int64_t bytes = sizeof(ag_assembly) + ag_box_size(assembly->box, 3);
    forEachInRing(assembly->part0, [&](ag_ob* part, int) { bytes += ag_size(part); });
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}
int assemblyDisplay(ag_ob* object) { return ringDisplay(asAssembly(object)->part0); }

// A valid cached box is kept; otherwise it is joined again from the parts. Null while no part
// has a box (an empty box would fail the assembly's own check).
ag_mmbox* assemblyBox(ag_ob* object)
{
    ag_assembly* assembly = asAssembly(object);
    // The box is built on first use. It can then exist and still be empty, which is why callers
    // are given null instead of an invalid box.
    if (!assembly->box && !(assembly->box = ag_bld_mmbox(3)))
        return nullptr;
    if (ag_q_box_valid(assembly->box))
        return assembly->box;
    ag_set_box_assy(assembly);
    return ag_q_box_valid(assembly->box) ? assembly->box : nullptr;
}
int assemblyBoxdel(ag_ob* object) { return ag_box_invalidate(asAssembly(object)->box); }
int assemblyBoxGet(ag_ob* object, double* min, double* max)
{
    return ag_box_get_corners(assemblyBox(object), 3, min, max);
}
int assemblyBoxSet(ag_ob* object, double* min, double* max)
{
    return ag_box_set_corners(asAssembly(object)->box, 3, min, max);
}
int assemblyDim(ag_ob*) { return 3; }

// The box is dropped rather than moved with the parts, since mirroring can exchange its lower and
// upper corners. assemblyBox joins it again when it is next asked for.
int assemblyMirror(ag_ob* object, double* point, double* normal)
{
    const int result =
        ringApply(asAssembly(object)->part0, [&](ag_ob* part) { return ag_mirror(part, point, normal); });
    ag_box_invalidate(asAssembly(object)->box);
    return result;
}
int assemblyTransform(ag_ob* object, double** matrix)
{
    const int result = ringApply(asAssembly(object)->part0, [&](ag_ob* part) { return ag_transform(part, matrix); });
    // A general matrix may turn the parts, and the turned box would no longer lie along the axes,
    // so it too is joined again on demand.
    ag_box_invalidate(asAssembly(object)->box);
    return result;
}
int assemblyScale(ag_ob* object, double* centre, double factor)
{
    ag_assembly* assembly = asAssembly(object);
    const int result = ringApply(assembly->part0, [&](ag_ob* part) { return ag_scale(part, centre, factor); });
    // Scaling a valid box saves joining it again. With centre 0 and factor -1 a range of 1 to 3
    // would become -1 to -3, with its minimum above its maximum, hence the different treatment of
    // negative factors.
    if (ag_q_box_valid(assembly->box)) {
        // A negative factor would turn the box inside out: it is computed again instead.
        if (factor >= 0.0)
            ag_tr_box_scl(assembly->box, centre, factor, 3);
        else
            ag_box_invalidate(assembly->box);
    }
    return result;
}
int assemblyTranslate(ag_ob* object, double* vector)
{
    ag_assembly* assembly = asAssembly(object);
    const int result = ringApply(assembly->part0, [&](ag_ob* part) { return ag_translate(part, vector); });
    // A translation keeps the box's size and orientation, so shifting its corners is enough. An
    // invalid box is left for assemblyBox to rebuild.
    if (ag_q_box_valid(assembly->box))
        ag_tr_box_trn(assembly->box, vector, 3);
    return result;
}

} // namespace

// Inserts after the cursor and moves the cursor to the new link, so repeated calls append in
// order. Nothing is returned: a caller learns of a failed allocation from the unchanged length,
// and the object then remains the caller's.
void ag_add_link(ag_list* list, ag_ob* object, int owned)
{
    if (!list)
        return;
    auto* link = static_cast<ag_lnk*>(ag_al_mem(sizeof(ag_lnk)));
    if (!link)
        return;
    const int dim = ag_dim(object);
    // The order matters: the box has to be freed with the old dimension before dim is raised.
    // listBox builds a new one when it is needed.
    if (dim > list->dim) {
        // The cached box was allocated for the smaller dimension.
        ag_db_mmbox(&list->box, list->dim);
        list->dim = dim;
    }
    link->ob = object;
    // Only the lowest bit counts, so 2 means not owned and 3 means owned.
    link->owned = owned & 1;
    // Without a cursor the new link goes after the last one, link0's prev. With links A, B and the
    // cursor on A, adding C gives A, C, B with the cursor on C.
    ag_lnk* after = list->link ? list->link : (list->link0 ? list->link0->prev : nullptr);
    if (!list->link0 || !after) {
        link->next = link->prev = link;
        list->link0 = link;
    } else {
        link->prev = after;
        // The old follower is still reached through after->next in the next step, so after->next
        // may be overwritten only at the end.
        link->next = after->next;
        after->next->prev = link;
        after->next = link;
    }
    list->link = link;
    ++list->length;
}

// Removes the link under the cursor and moves the cursor to the following link. An empty list
// without a cursor answers 0 with nothing done; a list that has links but no cursor answers -1.
int ag_del_link(ag_list* list)
{
    if (!list)
        return -1;
    if (!list->link0)
        return list->link ? -1 : 0;
    ag_lnk* link = list->link;
    if (!link)
        return -1;
    // An object the list only refers to is left to its owner; just the link goes.
    if (link->owned)
        ag_delete(&link->ob);
    if (link->next == link || !link->next || !link->prev) {
        // Clearing both pointers gives the empty state that ag_add_link starts from and that
        // runListChecks demands of a list of length 0.
        list->link0 = list->link = nullptr;
    } else {
        link->prev->next = link->next;
        link->next->prev = link->prev;
        // Removing the first link makes the next one the first, so link0 does not point at freed
        // memory.
        if (list->link0 == link)
            list->link0 = link->next;
        list->link = link->next;
    }
    ag_dal(link, sizeof(ag_lnk));
    --list->length;
    // Brings a length that did not match the links back to 0 once the circle is empty.
    if (!list->link0)
        list->length = 0;
    return 0;
}

// Hands out the object under the cursor, which the list keeps, and steps on. As the links form a
// circle the calls do not end by themselves: a caller visiting all objects counts to length, and
// sets link to link0 first to start at the beginning, since ag_add_link leaves the cursor on the
// newest link.
ag_ob* ag_ob_list(ag_list* list)
{
    if (!list || !list->link0 || !list->link)
        return nullptr;
    ag_ob* object = list->link->ob;
    list->link = list->link->next;
    return object;
}

void ag_set_box_assy(ag_assembly* assembly)
{
    // Without parts the function returns before the box is touched, so corners that were set by
    // hand stay.
    if (!assembly || !assembly->part0)
        return;
    if (!assembly->box && !(assembly->box = ag_bld_mmbox(3)))
        return;
    // Invalidated before the joining, so that if no part supplies a box the result stays invalid
    // and assemblyBox answers null.
    ag_box_invalidate(assembly->box);
    // A part keeps no box of its own: its box is that of its shells (its box_get).
    double min[3], max[3];
    bool joined = false;
    forEachInRing(assembly->part0, [&](ag_ob* part, int) {
        // The count is tested first because partBoxGet returns 0 for a part without shells and
        // leaves min and max unset. Such a part adds nothing to the box.
        if (ag_count(part) < 1 || ag_box_get(part, min, max) != 0)
            return;
        ag_mmbox box{min, max};
        if (joined)
            ag_box_box_join(assembly->box, &box, assembly->box, 3);
        else
            ag_box_copy(&box, assembly->box, 3);
        joined = true;
    });
}

namespace {

// Sets the entries that differ in value but not in kind between the three records. Name and size
// must stay equal to those the run...Checks functions pass to ag_check_class_rec, or each object
// of the class would be reported with message 1.
void fillContainer(ag_class_record_gob& r, const char* name, int size, const ag_message_tables* messages)
{
    r.parent = AG_GOB_ID;
    r.name = name;
    r.size = size;
    r.messages = messages;
}

} // namespace

// Puts the address of the list record into its slot of the class table. The record is static: it
// is filled in on the first call, later calls store the same address, and the table's pointer
// stays good after the function returns.
void ag__register_LIST_ID(ag_class_record** table)
{
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        fillContainer(r, "AG_LIST", static_cast<int>(sizeof(ag_list)), &kListMessages);
        // Both check entries are made from the same function, so the checks and their message
        // numbers cannot drift apart.
        r.check = &ag_check_method<&runListChecks>;
        r.check_print = &ag_check_print_method<&runListChecks>;
        r.compare = &listCompare;
        r.copy = &listCopy;
        // The same creation function that listCopy uses.
        r.create = &ag_create_record<ag_list, AG_LIST_ID>;
        r.del = &listDelete;
        r.print = &listPrint;
        r.read = &listRead;
        r.write = &listWrite;
        r.next = r.prev = r.owner = &listNone;
        r.index = &listIndex;
        r.count = &listCount;
        r.size_of = &listSize;
        r.display = &listDisplay;
        r.box = &listBox;
        r.boxdel = &listBoxdel;
        r.box_get = &listBoxGet;
        r.box_set = &listBoxSet;
        r.dim = &listDim;
        r.mirror = &listMirror;
        r.scale = &listScale;
        r.transform = &listTransform;
        r.translate = &listTranslate;
        return r;
    }();
    table[AG_LIST_ID] = &record;
}

void ag__register_PART_ID(ag_class_record** table)
{
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        fillContainer(r, "AG_PART", static_cast<int>(sizeof(ag_part)), &kPartMessages);
        r.check = &ag_check_method<&runPartChecks>;
        r.check_print = &ag_check_print_method<&runPartChecks>;
        r.compare = &partCompare;
        r.copy = &partCopy;
        r.create = &ag_create_record<ag_part, AG_PART_ID>;
        r.del = &partDelete;
        r.print = &partPrint;
        r.read = &partRead;
        r.write = &partWrite;
        // Unlike lists and assemblies, parts stand in a ring with an owner and answer these three
        // from their own links.
        r.next = &partNext;
        r.prev = &partPrev;
        r.owner = &partOwner;
        r.index = &partIndex;
        r.count = &partCount;
        r.size_of = &partSize;
        r.display = &partDisplay;
        // box and boxdel decline because a part caches no box, while box_get still answers from
        // the shells; ag_set_box_assy therefore uses ag_box_get for parts.
        r.box = &partBox;
        r.boxdel = &partNoBox;
        r.box_get = &partBoxGet;
        r.box_set = &partNoBoxSet;
        r.dim = &partDim;
        r.mirror = &partMirror;
        r.scale = &partScale;
        r.transform = &partTransform;
        r.translate = &partTranslate;
        return r;
    }();
    table[AG_PART_ID] = &record;
}

void ag__register_ASSEMBLY_ID(ag_class_record** table)
{
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        fillContainer(r, "AG_ASSEMBLY", static_cast<int>(sizeof(ag_assembly)), &kAssemblyMessages);
        r.check = &ag_check_method<&runAssemblyChecks>;
        r.check_print = &ag_check_print_method<&runAssemblyChecks>;
        r.compare = &assemblyCompare;
        r.copy = &assemblyCopy;
        r.create = &ag_create_record<ag_assembly, AG_ASSEMBLY_ID>;
        r.del = &assemblyDelete;
        r.print = &assemblyPrint;
        r.read = &assemblyRead;
        r.write = &assemblyWrite;
        // An assembly is not an element of a ring here, so these three answer null, as they do for
        // lists.
        r.next = r.prev = r.owner = &listNone;
        r.index = &assemblyIndex;
        r.count = &assemblyCount;
        r.size_of = &assemblySize;
        r.display = &assemblyDisplay;
        r.box = &assemblyBox;
        r.boxdel = &assemblyBoxdel;
        r.box_get = &assemblyBoxGet;
        r.box_set = &assemblyBoxSet;
        r.dim = &assemblyDim;
        r.mirror = &assemblyMirror;
        r.scale = &assemblyScale;
        r.transform = &assemblyTransform;
        r.translate = &assemblyTranslate;
        return r;
    }();
    table[AG_ASSEMBLY_ID] = &record;
}
