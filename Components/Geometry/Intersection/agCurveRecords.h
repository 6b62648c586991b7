#pragma once
// The ordered store of curve-curve intersection records: the order of two records, the insertion
// of a lone record into a header's loop (equal records merged), the derived flags of every record
// of a header and the move of a separate ring into a header. The loop runs in ascending s from the
// header's ccxd0; records within AG_tol_knot of each other in s are told apart by their knot side,
// then by t and its knot side.

#include "agIntersect.h"

// -1 when lhs comes before rhs, 1 after, 0 when they are the same point. An answer decided inside
// the s band (by a knot side or by t) moves lhs->s onto rhs->s when it lies on the wrong side of
// it, so a loop kept by this order never steps back in s; rhs is never changed.
int ag_ccxd_cmp_eps(ag_ccxd* lhs, const ag_ccxd* rhs);

// Inserts the lone record *record into the header's ordered loop, the search starting at *cursor
// (a record of the loop, or null when the loop is empty), and leaves *cursor on the record placed
// or merged into. The predecessor is the last record met comparing 0 or -1; a record that goes
// before every other becomes ccxd0. A record equal to one of the loop is merged into it (from and
// to: 0 wins over 1, 1 over -1; the md flags are taken where the kept record has 0; everything
// else of the kept record stays), freed, and *record cleared. 1 linked, 0 merged, -1 for a null
// argument or a record that is not lone (nothing changed).
int ag_ccxd_ins_eps(AG_XCC_HEADER* header, ag_ccxd** cursor, ag_ccxd** record);

// Fills at_s_knot, at_t_knot, parallel, md_A_to_B and md_B_to_A of every record from the current
// splines (bs) of crvA and crvB, whose span cursors it leaves as it found them. *err = 1 when a
// curve's first and second derivatives both vanish at a record (that record keeps its flags), and
// for a missing curve or spline or splines of different dimensions (nothing filled); else 0.
void ag_ccxd_prop(AG_XCC_HEADER* header, int* err);

// Moves every record of the ring *ring into the header's ordered loop (ag_ccxd_ins_eps, one cursor
// from the header's ccxd0); *ring is null afterwards.
void ag_Hcc_merge(AG_XCC_HEADER* header, ag_ccxd** ring);
