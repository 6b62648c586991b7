#pragma once
// The kernel's container classes: AG_LIST, a circle of links to objects of any class with a
// cursor, owning its objects or only referring to them; AG_PART, the owner of a ring of shells;
// AG_ASSEMBLY, the owner of a ring of parts with a cached three-dimensional box.

#include "agTypes.h"

#include <cstdint>

// One link of a list's circle. owned: 1 when the list deletes the object with the link.
struct ag_lnk {
    ag_lnk* next;
    ag_lnk* prev;
    ag_ob* ob;
    int owned;
};

// dim: the largest dimension of the objects added (0 for a new list). link: the cursor, or null.
struct ag_list {
    std::int32_t type;
    int dim;
    ag_mmbox* box;
    ag_lnk* link0;
    ag_lnk* link;
    int length;
};

// The head every element of a topology ring starts with (shells, faces, boundaries, tedges and
// parts): its class id, the ring links and the object holding the ring.
struct ag_ring_ob {
    std::int32_t type;
    ag_ob* next;
    ag_ob* prev;
    ag_ob* owner;
};

// A part: its ring of parts (next and prev, itself when alone), its assembly, its first shell.
struct ag_part {
    std::int32_t type;
    ag_ob* next;
    ag_ob* prev;
    ag_ob* owner;
    ag_ob* oshell;
};

// An assembly: its first part and its cached box (three dimensions). It lies in no list.
struct ag_assembly {
    std::int32_t type;
    ag_ob* part0;
    ag_mmbox* box;
};

// Adds a link to the object after the cursor (at the end without cursor) and moves the cursor to
// it; the list's dim rises to the object's. owned & 1: the list deletes the object. Nothing for a
// null list or a failed allocation.
void ag_add_link(ag_list* list, ag_ob* object, int owned);
// Removes the cursor's link (deleting an owned object); the cursor moves to the next link. 0; -1
// for a null list, a non-empty list without cursor or an empty list with one.
int ag_del_link(ag_list* list);
// The cursor's object, the cursor moving on; null for a null or empty list or a null cursor.
ag_ob* ag_ob_list(ag_list* list);
// The assembly's box: the parts' boxes joined (the boxes of their shells). Nothing without parts.
void ag_set_box_assy(ag_assembly* assembly);
