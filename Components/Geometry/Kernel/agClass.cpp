// The class table, the class lookups and messages, the five abstract classes, and the records of
// the classes whose own code has not landed yet: those refuse every method (create, copy and box
// answer null, int methods -1), so nothing half-built can be made or read.

#include "agClass.h"

#include "agGeneric.h"
#include "agKernel.h"

#include <cstdio>
#include <cstring>

namespace {

// Maps a class id to a record of function pointers, so code holding a bare ag_ob can find its
// class from the id word at its start. ag__init_object clears this table and registers the five
// abstract classes, so it must run before anything else is registered. The fill functions work
// level by level, each calling the one for the level below before setting its own entries.
// Lookups, the descent test and the message functions then read the table and take no lock.
// Records are function-local statics, so their addresses stay valid until the program ends.
ag_class_record* sClassTable[AG_CLASS_TABLE_SIZE] = {};

// ---- The abstract classes: an object is its class id alone.

template <int Id>
struct Abstract;
template <>
struct Abstract<AG_OB_ID> {
    static constexpr int parent = 0;
    static constexpr const char* name = "AG_OB";
    static constexpr const char* checkMessage = "1: The AG_OB object class record is corrupt.";
};
template <>
struct Abstract<AG_GOB_ID> {
    static constexpr int parent = AG_OB_ID;
    static constexpr const char* name = "AG_GOB";
    static constexpr const char* checkMessage = "1: The AG_GOB object class record is corrupt.";
};
template <>
struct Abstract<AG_POB_ID> {
    static constexpr int parent = AG_GOB_ID;
    static constexpr const char* name = "AG_POB";
    static constexpr const char* checkMessage = "1: The AG_POB object class record is corrupt.";
};
template <>
struct Abstract<AG_POB1_ID> {
    static constexpr int parent = AG_POB_ID;
    static constexpr const char* name = "AG_POB1";
    static constexpr const char* checkMessage = "1: The AG_POB1 class record has been corrupted.";
};
template <>
struct Abstract<AG_POB2_ID> {
    static constexpr int parent = AG_POB_ID;
    static constexpr const char* name = "AG_POB2";
    static constexpr const char* checkMessage = "1: The AG_POB2 class record has been corrupted.";
};

// Every class id gets its own static buffers and tables, because each instantiation has separate
// statics. The count line in entry 0 is what ag_message parses to learn how many messages follow:
// "0: 1 (" allows message 1, while the compare table's 0 allows none. Changing the number of
// messages means changing that line too.
template <int Id>
const ag_message_tables* abstractMessages()
{
    static char checkCount[100];
    static char compareCount[100];
    static const char* check[] = {checkCount, Abstract<Id>::checkMessage};
    static const char* compare[] = {compareCount};
    static const ag_message_tables tables = {check, compare};
    std::snprintf(checkCount, sizeof checkCount, "0: 1 (number of valid %s ag_check() messages)", Abstract<Id>::name);
    std::snprintf(compareCount, sizeof compareCount, "0: 0 (number of valid %s ag_compare() messages)",
                  Abstract<Id>::name);
    return &tables;
}

// Looks up the record by the id stored in the object and compares it with what class Id should
// have. The codes 1 to 4 of ag_check_class_rec all become 1, because the check table holds a
// single message.
template <int Id>
int abstractCheck(ag_ob* object)
{
    return ag_check_class_rec(ag_id_object(object), Abstract<Id>::parent, Abstract<Id>::name,
                              static_cast<int>(sizeof(ag_ob))) == 0
               ? 0
               : 1;
}
template <int Id>
int abstractCheckPrint(ag_ob* object, int indent)
{
    if (abstractCheck<Id>(object) == 0)
        return 0;
    ag_print_message(object, 1, indent);
    return 100;
}
// Writes only the class id, as an abstract object has no other content. Null passes through when
// the allocation fails.
template <int Id>
ag_ob* abstractCreate()
{
    auto* object = static_cast<ag_ob*>(ag_al_mem(sizeof(ag_ob)));
    if (object)
        object->type = Id;
    return object;
}
// The source is not read: with nothing but a class id to carry over, a new object of the same
// class is a full copy.
template <int Id>
ag_ob* abstractCopy(ag_ob*) { return ag_create(Id); }
// ag_compare calls this only after both ids were found equal, and the id is all there is to
// compare.
int abstractCompare(ag_ob*, ag_ob*) { return 0; }
// The size must match the one abstractCreate allocated. ag_delete sets the caller's pointer to
// null afterwards.
int abstractDelete(ag_ob** object)
{
    ag_dal(*object, sizeof(ag_ob));
    return 0;
}
int abstractPrint(ag_ob*, int) { return 0; }
int abstractRead(void*, ag_ob*) { return 0; }
int abstractWrite(ag_ob*, void*) { return 0; }
ag_ob* abstractNoObject(ag_ob*) { return nullptr; }
ag_ob* abstractNoElement(ag_ob*, int) { return nullptr; }
int abstractNone(ag_ob*) { return 0; }
int abstractSize(ag_ob*) { return static_cast<int>(sizeof(ag_ob)); }
ag_mmbox* abstractBox(ag_ob*) { return nullptr; }
int abstractCorners(ag_ob*, double*, double*) { return 0; }
int abstractScale(ag_ob*, double*, double) { return 0; }
int abstractTransform(ag_ob*, double**) { return 0; }
int abstractVector(ag_ob*, double*) { return 0; }
int abstractClosePoint(ag_ob*, double*, double*) { return -1; }
// A negative answer makes domainOf and ag_onetwo give up early, so bounds that were never written
// are not used.
int abstractDomain(ag_ob*, double*) { return -1; }
int abstractPointOn(ag_ob*, double*, double, double*) { return -1; }
int abstractTInDomain1(ag_ob*, double) { return 0; }
int abstractEval1(double, ag_ob*, int, int, double**) { return -1; }
ag_ob* abstractDivide(ag_ob*, double) { return nullptr; }
int abstractTInDomain2(ag_ob*, double, double) { return 0; }
int abstractEval2(double, double, ag_ob*, int, int, double**) { return 0; }
// Zero counts, rather than an error, let ag_display_pob2 finish with 0 for an abstract object.
// Either pointer may be null.
int abstractSpanCount2(ag_ob*, int* countU, int* countV)
{
    if (countU)
        *countU = 0;
    if (countV)
        *countV = 0;
    return 0;
}
int abstractSpanVector2(ag_ob*, double*, double*) { return -1; }
ag_ob* abstractIsoCurve(ag_ob*, double, int) { return nullptr; }

template <int Id>
void fillAbstractOb(ag_class_record& r)
{
    r.parent = Abstract<Id>::parent;
    r.name = Abstract<Id>::name;
    r.size = static_cast<int>(sizeof(ag_ob));
    r.messages = abstractMessages<Id>();
    r.check = &abstractCheck<Id>;
    r.check_print = &abstractCheckPrint<Id>;
    r.compare = &abstractCompare;
    r.copy = &abstractCopy<Id>;
    r.create = &abstractCreate<Id>;
    r.del = &abstractDelete;
    r.print = &abstractPrint;
    r.read = &abstractRead;
    r.write = &abstractWrite;
    r.next = r.prev = r.owner = &abstractNoObject;
    r.index = &abstractNoElement;
    r.count = &abstractNone;
    r.size_of = &abstractSize;
    r.display = &abstractNone;
}
template <int Id>
void fillAbstractGob(ag_class_record_gob& r)
{
    fillAbstractOb<Id>(r);
    r.box = &abstractBox;
    // A dimension of 0 makes ag_mirror, ag_scale, ag_translate and ag_transform answer -1 before
    // they reach the entries set here, as does ag_rotate for a non-zero angle.
    r.boxdel = r.dim = &abstractNone;
    r.box_get = r.box_set = r.mirror = &abstractCorners;
    r.scale = &abstractScale;
    r.transform = &abstractTransform;
    r.translate = &abstractVector;
}
template <int Id>
void fillAbstractPob(ag_class_record_pob& r, int domainDim)
{
    fillAbstractGob<Id>(r);
    r.close_point = &abstractClosePoint;
    r.domain = &abstractDomain;
    r.domain_dim = domainDim;
    r.point_on = &abstractPointOn;
}

// ---- Classes whose code has not landed: every method refuses.

int pendingInt(ag_ob*) { return -1; }
int pendingIntInt(ag_ob*, int) { return -1; }
int pendingCompare(ag_ob*, ag_ob*) { return -1; }
ag_ob* pendingCreate() { return nullptr; }
int pendingDelete(ag_ob**) { return -1; }
int pendingRead(void*, ag_ob*) { return -1; }
int pendingWrite(ag_ob*, void*) { return -1; }
int pendingCorners(ag_ob*, double*, double*) { return -1; }
int pendingScale(ag_ob*, double*, double) { return -1; }
int pendingTransform(ag_ob*, double**) { return -1; }
int pendingVector(ag_ob*, double*) { return -1; }
int pendingPointOn(ag_ob*, double*, double, double*) { return -1; }
int pendingTInDomain1(ag_ob*, double) { return -1; }
int pendingEval1(double, ag_ob*, int, int, double**) { return -1; }
int pendingTInDomain2(ag_ob*, double, double) { return -1; }
int pendingEval2(double, double, ag_ob*, int, int, double**) { return -1; }
int pendingSpanCount2(ag_ob*, int*, int*) { return -1; }

void fillPendingOb(ag_class_record& r, int parent, const char* name)
{
    r.parent = parent;
    r.name = name;
    // A size of 0 also makes ag_check_class_rec answer 3 for a caller that expects a real object
    // size.
    r.size = 0; // no object record exists yet
    // ag_message tests for null tables and then answers that there is no such message.
    r.messages = nullptr;
    r.check = r.count = r.size_of = r.display = &pendingInt;
    r.check_print = r.print = &pendingIntInt;
    r.compare = &pendingCompare;
    // The abstract null-returning function is shared here, since refusing to give an object looks
    // the same for both kinds of record.
    r.copy = r.next = r.prev = r.owner = &abstractNoObject;
    r.create = &pendingCreate;
    r.del = &pendingDelete;
    r.read = &pendingRead;
    r.write = &pendingWrite;
    r.index = &abstractNoElement;
}
void fillPendingGob(ag_class_record_gob& r, int parent, const char* name)
{
    fillPendingOb(r, parent, name);
    r.box = &abstractBox;
    // The dimension comes out as -1, so the dispatchers that require a positive one refuse before
    // calling the transforming entries.
    r.boxdel = r.dim = &pendingInt;
    r.box_get = r.box_set = r.mirror = &pendingCorners;
    r.scale = &pendingScale;
    r.transform = &pendingTransform;
    r.translate = &pendingVector;
}
void fillPendingPob(ag_class_record_pob& r, int parent, const char* name, int domainDim)
{
    fillPendingGob(r, parent, name);
    r.close_point = &pendingCorners;
    r.domain = &pendingVector;
    // This entry is a plain value, not a method, so ag_domain_dim answers 1 or 2 even for a class
    // whose methods all refuse.
    r.domain_dim = domainDim;
    r.point_on = &pendingPointOn;
}

} // namespace

// Overrides must be assigned after this call, which overwrites every method entry of the levels up
// to POB1. The iso_curve and reserved entries are not touched, so the record should arrive
// zero-initialised.
void ag__fill_pending_pob1(ag_class_record_pob1& r, int parent, const char* name)
{
    fillPendingPob(r, parent, name, 1);
    r.t_in_domain = &pendingTInDomain1;
    r.eval = &pendingEval1;
    r.span_count = &pendingInt;
    r.span_vector = &pendingVector;
    r.divide = &abstractDivide;
}

// As with the one-parameter version, overrides come after the call. The divide entry and the
// reserved ones keep whatever value the record arrived with.
void ag__fill_pending_pob2(ag_class_record_pob2& r, int parent, const char* name)
{
    fillPendingPob(r, parent, name, 2);
    r.t_in_domain = &pendingTInDomain2;
    r.eval = &pendingEval2;
    r.span_count = &pendingSpanCount2;
    r.span_vector = &pendingCorners;
    r.iso_curve = &abstractIsoCurve;
}

namespace {

// One buffer serves all formatted answers of ag_message, so the next such answer overwrites the
// text of the one before. A caller that needs two at once has to copy the first.
char sMessageBuffer[1024];

} // namespace

ag_class_record** ag__class_table() { return sClassTable; }

ag_class_record* ag_get_class_record(int id)
{
    // The unsigned cast rejects negative ids with the same test: -1 becomes a huge number, far
    // above 64. An id in range whose entry is empty also gives null.
    if (static_cast<unsigned>(id) >= AG_CLASS_TABLE_SIZE)
        return nullptr;
    return sClassTable[id];
}

ag_class_record** ag__init_object()
{
    for (ag_class_record*& entry : sClassTable)
        entry = nullptr;
    ag__register_OB_ID(sClassTable);
    ag__register_GOB_ID(sClassTable);
    ag__register_POB_ID(sClassTable);
    ag__register_POB1_ID(sClassTable);
    ag__register_POB2_ID(sClassTable);
    return sClassTable;
}

// The record is built once, on the first call, while the parent and the table entry are written on
// every call. Registering again after ag__init_object has cleared the table therefore restores the
// same record. The other four functions follow the same pattern.
void ag__register_OB_ID(ag_class_record** table)
{
    static ag_class_record record = [] {
        ag_class_record r{};
        fillAbstractOb<AG_OB_ID>(r);
        return r;
    }();
    record.parent = 0;
    table[AG_OB_ID] = &record;
}
void ag__register_GOB_ID(ag_class_record** table)
{
    // The record has the type of its level although the table holds base pointers. levelOf casts
    // back to that type, so a smaller record registered under a descending class would be read
    // past its end.
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        fillAbstractGob<AG_GOB_ID>(r);
        return r;
    }();
    record.parent = AG_OB_ID;
    table[AG_GOB_ID] = &record;
}
void ag__register_POB_ID(ag_class_record** table)
{
    static ag_class_record_pob record = [] {
        ag_class_record_pob r{};
        fillAbstractPob<AG_POB_ID>(r, 0);
        return r;
    }();
    record.parent = AG_GOB_ID;
    table[AG_POB_ID] = &record;
}
void ag__register_POB1_ID(ag_class_record** table)
{
    static ag_class_record_pob1 record = [] {
        ag_class_record_pob1 r{};
        fillAbstractPob<AG_POB1_ID>(r, 1);
        r.t_in_domain = &abstractTInDomain1;
        r.eval = &abstractEval1;
        r.span_count = &abstractNone;
        r.span_vector = &abstractVector;
        r.divide = &abstractDivide;
        return r;
    }();
    record.parent = AG_POB_ID;
    table[AG_POB1_ID] = &record;
}
void ag__register_POB2_ID(ag_class_record** table)
{
    static ag_class_record_pob2 record = [] {
        ag_class_record_pob2 r{};
        fillAbstractPob<AG_POB2_ID>(r, 2);
        // Must follow fillAbstractPob, which sets display to the function that does nothing.
        r.display = &ag_display_pob2;
        r.t_in_domain = &abstractTInDomain2;
        r.eval = &abstractEval2;
        r.span_count = &abstractSpanCount2;
        r.span_vector = &abstractSpanVector2;
        r.iso_curve = &abstractIsoCurve;
        return r;
    }();
    record.parent = AG_POB_ID;
    table[AG_POB2_ID] = &record;
}

int ag_id(const char* name)
{
    if (!name)
        return 0;
    // Starts at 1 because 0 means no class. If two classes shared a name, the lower id would win,
    // and ag_check would answer -3 for objects of the higher one.
    for (int id = 1; id < AG_CLASS_TABLE_SIZE; ++id) {
        const ag_class_record* record = sClassTable[id];
        if (record && record->name && std::strcmp(record->name, name) == 0)
            return id;
    }
    return 0;
}

const char* ag_name(int id)
{
    if (id < 1 || id >= AG_CLASS_TABLE_SIZE || !sClassTable[id])
        return nullptr;
    return sClassTable[id]->name;
}

int ag_child(int id, int ancestor)
{
    if (ancestor == 0 || static_cast<unsigned>(id) >= AG_CLASS_TABLE_SIZE)
        return 0;
    // A table can hold at most 63 classes, so a longer walk is a loop in the parent entries.
    for (int steps = 0; steps < AG_CLASS_TABLE_SIZE; ++steps) {
        // Tested before the record is looked up, so an id counts as its own descendant even when
        // its entry is empty. From AG_POB2_ID (5) to AG_GOB_ID (2) the walk goes 5, 3, 2 and
        // answers 1 on the third step.
        if (id == ancestor)
            return 1;
        const ag_class_record* record = ag_get_class_record(id);
        if (!record || record->parent == 0)
            return 0;
        id = record->parent;
    }
    return 0;
}

int ag_id_object(const ag_ob* object)
{
    if (!object)
        return 0;
    // Read the id word as bytes: the concrete records only share their first field with ag_ob.
    std::int32_t id;
    std::memcpy(&id, object, sizeof id);
    return id;
}

int ag_check_class_rec(int id, int parent, const char* name, int size)
{
    const ag_class_record* record = ag_get_class_record(id);
    if (!record)
        return 4;
    // Parent, size and name are tested in this order, so a record that differs in several ways
    // reports only the first: a wrong parent hides a wrong size.
    if (record->parent != parent)
        return 1;
    if (record->size != size)
        return 3;
    if (!record->name || !name || std::strcmp(record->name, name) != 0)
        return 2;
    return 0;
}

const char* ag_message(const ag_ob* object, int number)
{
    const int id = ag_id_object(object);
    const ag_class_record* record = id >= 1 ? ag_get_class_record(id) : nullptr;
    if (!record)
        return "Unknown object ID.\n";
    // Numbers from 500 up select the compare table, matching the 500 that ag_compare adds: 503 is
    // compare message 3, while 3 is check message 3.
    const bool compare = number >= 500;
    const int index = compare ? number - 500 : number;
    const char* name = record->name ? record->name : "";
    if (index == 0) {
        std::snprintf(sMessageBuffer, sizeof sMessageBuffer, "No errors or differences detected in %s object.\n", name);
        return sMessageBuffer;
    }
    const char* const* table = nullptr;
    if (record->messages)
        table = compare ? record->messages->compare : record->messages->check;
    int count = 0;
    // Reads the count out of entry 0; a line that does not have the expected form counts as no
    // messages, so the table is not indexed beyond its known length.
    if (table && table[0] && std::sscanf(table[0], "0: %d ", &count) != 1)
        count = 0;
    if (index > 0 && index <= count)
        return table[index];
    // Negative numbers end up here too. The text shows the reduced index, so an unknown 503 is
    // reported as 3.
    std::snprintf(sMessageBuffer, sizeof sMessageBuffer, "No %s message for number %d.\n", name, index);
    return sMessageBuffer;
}

void ag_print_message(const ag_ob* object, int number, int indent)
{
    for (int i = 0; i < indent; ++i)
        std::fputs("  ", stdout);
    const char* text = ag_message(object, number);
    std::printf("\t%s", text);
    const std::size_t length = std::strlen(text);
    // Formatted answers already end in a newline and the table texts above do not. The length test
    // comes first because an empty text has no last character to read.
    if (length == 0 || text[length - 1] != '\n')
        std::fputc('\n', stdout);
}

// This answer and the six below are constants without any setter, so a different policy means
// editing them here.
int ag_o_check_srf_kinks_allowed() { return 0; }
int ag_o_check_edge_kinks_allowed() { return 0; }
int ag_o_check_edge_srf_tolerance_allowed() { return 1; }
int ag_o_check_empty_face_boundaries_allowed() { return 0; }
int ag_o_check_bad_normals_allowed() { return 0; }
int ag_o_check_bad_boundary_orientation_allowed() { return 0; }
int ag_o_check_pedge_outside_test() { return 1; }
