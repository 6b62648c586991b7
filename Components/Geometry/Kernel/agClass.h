#pragma once
// The class records of the geometry kernel and their table of 64, indexed by class id. Each
// record is a typed struct whose fields follow the entry order of its level (OB 23 entries, GOB
// 36, POB 43, POB1 and POB2 52); a dispatcher reads a level's entries only after ag_child has
// shown that the object's class descends from that level's abstract class. The table is filled
// by ag_init and only read afterwards; lookups take no lock.

#include "agKernel.h"
#include "agTypes.h"

enum : int {
    AG_OB_ID = 1, AG_GOB_ID, AG_POB_ID, AG_POB1_ID, AG_POB2_ID, AG_LIST_ID, AG_POINT_ID, AG_CP_LIST_ID,
    AG_CPL_LIST_ID, AG_SP_ARRAY_ID, AG_SPLINE_ID, AG_CURVE_ID, AG_CRVS_LIST_ID, AG_XCC_HEADER_ID, AG_MESH_ID,
    AG_MESHVERTEX_ID, AG_MESHEDGE_ID, AG_MESHFACE_ID, AG_TRIBEZIER_ID, AG_SURFACE_ID, AG_SRFS_LIST_ID,
    AG_XCS_HEADER_ID, AG_XSS_3D_HEADER_ID, AG_XSS_HEADER_ID, AG_TEDGE_ID, AG_BOUNDARY_ID, AG_FACE_ID,
    AG_SHELL_ID, AG_PART_ID, AG_ASSEMBLY_ID, AG_XFF_HEADER_ID, AG_PLATE_ID, AG_TSS_MESH_ID,
    AG_COMPACT_SURFACE_ID, AG_COMPACT_SPLINE_ID,
    AG_CLASS_TABLE_SIZE = 64
};

// Entry 4: the check messages, then the compare messages; entry 0 of each is its count line
// ("0: N (...)"), entry k message k ("k: ...").
struct ag_message_tables {
    const char* const* check;
    const char* const* compare;
};

// OB level: entries 0 to 22.
struct ag_class_record {
    int parent;                        // 0: parent class id, 0 for AG_OB
    const char* name;                  // 1
    const void* reserved2;             // 2
    int size;                          // 3: sizeof the class's object record
    const ag_message_tables* messages; // 4: null for a class without tables
    int (*check)(ag_ob* object);                      // 5: 0 or the first failing message number
    int (*check_print)(ag_ob* object, int indent);    // 6: 100 when a check failed, else 0
    int (*compare)(ag_ob* a, ag_ob* b);               // 7
    ag_ob* (*copy)(ag_ob* object);                    // 8
    ag_ob* (*create)();                               // 9
    int (*del)(ag_ob** object);                       // 10: clears the caller's pointer
    int (*print)(ag_ob* object, int level);           // 11
    int (*read)(void* stream, ag_ob* object);         // 12: 0 or non-zero on failure
    int (*write)(ag_ob* object, void* stream);        // 13
    ag_ob* (*next)(ag_ob* object);                    // 14
    ag_ob* (*prev)(ag_ob* object);                    // 15
    ag_ob* (*owner)(ag_ob* object);                   // 16
    ag_ob* (*index)(ag_ob* object, int index);        // 17
    int (*count)(ag_ob* object);                      // 18
    int (*size_of)(ag_ob* object);                    // 19: bytes with all it owns
    int (*display)(ag_ob* object);                    // 20
    const void* reserved21;
    const void* reserved22;
};

// GOB level: entries 23 to 35.
struct ag_class_record_gob : ag_class_record {
    ag_mmbox* (*box)(ag_ob* object);                               // 23
    int (*boxdel)(ag_ob* object);                                  // 24
    int (*box_get)(ag_ob* object, double* min, double* max);       // 25
    int (*box_set)(ag_ob* object, double* min, double* max);       // 26
    int (*dim)(ag_ob* object);                                     // 27
    int (*mirror)(ag_ob* object, double* point, double* normal);   // 28
    int (*scale)(ag_ob* object, double* centre, double factor);    // 29
    int (*transform)(ag_ob* object, double** matrix);              // 30: dim+1 rows of dim+1
    int (*translate)(ag_ob* object, double* vector);               // 31
    const void* reserved32[4];
};

// POB level: entries 36 to 42.
struct ag_class_record_pob : ag_class_record_gob {
    int (*close_point)(ag_ob* object, double* point, double* parameter);        // 36
    int (*domain)(ag_ob* object, double* bounds);                                // 37
    int domain_dim;                                                              // 38: a value
    int (*point_on)(ag_ob* object, double* point, double tol, double* parameter); // 39
    const void* reserved40[3];
};

// POB1 level (one-parameter objects): entries 43 to 51.
struct ag_class_record_pob1 : ag_class_record_pob {
    int (*t_in_domain)(ag_ob* object, double t);                                  // 43
    int (*eval)(double t, ag_ob* object, int side, int n, double** result);       // 44
    int (*span_count)(ag_ob* object);                                             // 45
    int (*span_vector)(ag_ob* object, double* breaks);                            // 46
    const void* reserved47;
    ag_ob* (*divide)(ag_ob* object, double t);                                    // 48
    const void* iso_curve;                                                        // 49: 0 here
    const void* reserved50[2];
};

// POB2 level (two-parameter objects): entries 43 to 51.
struct ag_class_record_pob2 : ag_class_record_pob {
    int (*t_in_domain)(ag_ob* object, double u, double v);                              // 43
    int (*eval)(double u, double v, ag_ob* object, int quadrant, int n, double** result); // 44
    int (*span_count)(ag_ob* object, int* count_u, int* count_v);                      // 45
    int (*span_vector)(ag_ob* object, double* breaks_u, double* breaks_v);             // 46
    const void* reserved47;
    const void* divide;                                                                 // 48: 0 here
    ag_ob* (*iso_curve)(ag_ob* object, double value, int direction);                   // 49
    const void* reserved50[2];
};

// The table of 64 (entry 0 unused). Written only while classes register.
ag_class_record** ag__class_table();
ag_class_record* ag_get_class_record(int id);
// Clears the table and registers the five abstract classes; returns the table.
ag_class_record** ag__init_object();

// A one-parameter record whose every method refuses (create and copy null, int methods -1), for a
// class to override the methods whose code has landed.
void ag__fill_pending_pob1(ag_class_record_pob1& record, int parent, const char* name);
void ag__fill_pending_pob2(ag_class_record_pob2& record, int parent, const char* name);

void ag__register_OB_ID(ag_class_record** table);
void ag__register_GOB_ID(ag_class_record** table);
void ag__register_POB_ID(ag_class_record** table);
void ag__register_POB1_ID(ag_class_record** table);
void ag__register_POB2_ID(ag_class_record** table);
void ag__register_LIST_ID(ag_class_record** table);
void ag__register_POINT_ID(ag_class_record** table);
void ag__register_CP_LIST_ID(ag_class_record** table);
void ag__register_CPL_LIST_ID(ag_class_record** table);
void ag__register_SP_ARRAY_ID(ag_class_record** table);
void ag__register_SPLINE_ID(ag_class_record** table);
void ag__register_CURVE_ID(ag_class_record** table);
void ag__register_CRVS_LIST_ID(ag_class_record** table);
void ag__register_XCC_HEADER_ID(ag_class_record** table);
void ag__register_MESH_ID(ag_class_record** table);
void ag__register_MESHVERTEX_ID(ag_class_record** table);
void ag__register_MESHEDGE_ID(ag_class_record** table);
void ag__register_MESHFACE_ID(ag_class_record** table);
void ag__register_TRIANGLE_ID(ag_class_record** table);
void ag__register_SURFACE_ID(ag_class_record** table);
void ag__register_COMPACT_SURFACE_ID(ag_class_record** table);
void ag__register_COMPACT_SPLINE_ID(ag_class_record** table);
void ag__register_SRFS_LIST_ID(ag_class_record** table);
void ag__register_XCS_HEADER_ID(ag_class_record** table);
void ag__register_XSS_3D_HEADER_ID(ag_class_record** table);
void ag__register_XSS_HEADER_ID(ag_class_record** table);
void ag__register_TEDGE_ID(ag_class_record** table);
void ag__register_BOUNDARY_ID(ag_class_record** table);
void ag__register_FACE_ID(ag_class_record** table);
void ag__register_SHELL_ID(ag_class_record** table);
void ag__register_PART_ID(ag_class_record** table);
void ag__register_ASSEMBLY_ID(ag_class_record** table);
void ag__register_XFF_HEADER_ID(ag_class_record** table);
void ag__register_PLATE_ID(ag_class_record** table);
void ag__register_TSS_MESH_ID(ag_class_record** table);

// Lookups. ag_id: exact, case-sensitive name to id (0 when none); ag_name: null outside 1..63.
int ag_id(const char* name);
const char* ag_name(int id);
// 1 when id is ancestor or descends from it; 0 for ancestor 0 or an id of 64 or more.
int ag_child(int id, int ancestor);
int ag_id_object(const ag_ob* object);
// 0 on a match; else 4 no record, 1 parent differs, 3 size differs, 2 name missing or differs.
int ag_check_class_rec(int id, int parent, const char* name, int size);
// A message of the object's class; formatted answers live in one static buffer.
const char* ag_message(const ag_ob* object, int number);
// Indent as "  " units, a tab, the message, a newline unless it has one; to standard output.
void ag_print_message(const ag_ob* object, int number, int indent);

// The failures of a class's check methods: the check keeps the first one, the check-and-print
// prints every one with ag_print_message. fail answers true when the checking stops there.
struct ag_check_report {
    ag_ob* object;
    bool printAll;
    int indent;
    int first = 0;

    bool fail(int number)
    {
        if (first == 0)
            first = number;
        if (printAll)
            ag_print_message(object, number, indent);
        return !printAll;
    }
};

// A class's check and check-and-print methods from the one function that runs its tests in order.
template <void (*Run)(ag_ob*, ag_check_report&)>
int ag_check_method(ag_ob* object)
{
    ag_check_report report{object, false, 0};
    Run(object, report);
    return report.first;
}
template <void (*Run)(ag_ob*, ag_check_report&)>
int ag_check_print_method(ag_ob* object, int indent)
{
    ag_check_report report{object, true, indent};
    Run(object, report);
    return report.first ? 100 : 0;
}

// A zeroed record of class Id from the allocation hook; null when it fails.
template <class Record, int Id>
ag_ob* ag_create_record()
{
    auto* record = static_cast<Record*>(ag_al_mem(sizeof(Record)));
    if (!record)
        return nullptr;
    *record = Record{};
    record->type = Id;
    return reinterpret_cast<ag_ob*>(record);
}

int ag_o_check_srf_kinks_allowed();
int ag_o_check_edge_kinks_allowed();
int ag_o_check_edge_srf_tolerance_allowed();
int ag_o_check_empty_face_boundaries_allowed();
int ag_o_check_bad_normals_allowed();
int ag_o_check_bad_boundary_orientation_allowed();
int ag_o_check_pedge_outside_test();
