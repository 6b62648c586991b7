#pragma once
// The joining side of the conversion interface: objects as faces and shells, curves joined end to
// end, faces joined into shells, shells joined, whole lists joined. Every result is a new object
// the caller owns (ag_delete) and passes ag_check while the check status is on; one that fails is
// destroyed and -99 answered. The caller's objects are not changed unless a function says so.

#include "agTypes.h"

struct ag_spline;

// A new face: a surface bounded by its natural boundary, a copy of a face, the face of a shell of
// exactly one face, or a list of one element's conversion. 0; -1 no out-parameter, -2 no object,
// -3 not convertible, -4 a surface giving no face, -5 a face not copied, -6 a one-face shell
// holding no face, -7 a shell not of exactly one face, -8 a list not giving a face, -99.
int Ag_convert_to_face(ag_ob* object, ag_ob** face);
// A new shell: a copy of a shell, a shell around the face of a surface or face, or a list of one
// element's conversion. 0; -1, -2, -3 not convertible (or a list not of one element, or no shell
// built around the face), -4 the face conversion failed, -6 a shell not copied, -99.
int Ag_convert_to_sh(ag_ob* object, ag_ob** shell);

// Joins two objects by their classes: curve-like with curve-like (Ag_join_crv_crv), a surface or
// face with a face or shell (Ag_join_face_sh, the face-like one first), a shell with a surface,
// face or shell (Ag_join_sh_sh). -1 no out-parameter, -2 an object missing, -3 no such pair, -5
// two surfaces, else the called function's answer.
int Ag_join(ag_ob* a, ag_ob* b, ag_ob** result);
// One curve from two open curve-like objects meeting end to end within the object tolerance,
// running from the first's free end to the second's (the second reversed where needed; the first
// too when only its start meets the second's end); the gap at each joint is closed at the middle
// of the two ends, so two curves meeting at both ends give a closed curve. 0; -1, -2, -3 the same
// object twice, -4 A, -5 B not convertible, -6 a curve not open or no ends within the tolerance,
// -99.
int Ag_join_crv_crv(ag_ob* a, ag_ob* b, ag_ob** curve);
// The face of the first object joined into a copy of the shell of the second (the face's
// parameters transposed for a second try when nothing joins). *shell in: when it holds the second
// object, that object is destroyed on success; out: the joined shell. 0; -1 no out-parameter, -2
// an object missing, -3 first not a face, -4 second not a shell, -5 nothing joined, -99.
int Ag_join_face_sh(ag_ob* faceLike, ag_ob* shellLike, ag_ob** shell);
// A copy of shell A with the faces of a copy of B joined into it (B's normals flipped for a second
// try). 0; -1, -2, -3 A, -4 B not a shell, -5 nothing joined, -99.
int Ag_join_sh_sh(ag_ob* a, ag_ob* b, ag_ob** shell);
// Joins the objects of a LIST (in place) or of a curve list (gathered as copies into a new LIST)
// pairwise in one pass, joined results appended at the end and taking part later. 0 one object
// left, which replaces *list (the list or curve list destroyed); 1 several left, *list the LIST
// holding them (a curve list destroyed); -1 null, -2 not a list, -3 fewer than two elements, -4
// none left (*list null); -99 the check failed (*list destroyed and null).
int Ag_join_list(ag_ob** list);

// The end (atEnd) or start control point of bs set to the real point P (dim doubles), stored times
// the end weight for a homogeneous spline; the end is clamped first so that the point is the
// spline's end point. Box, form and cached data are cleared. 0, or -1 when the end cannot be
// clamped.
int ag_bs_set_end_point(ag_spline* bs, int atEnd, const double* P);
