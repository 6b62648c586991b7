#pragma once
// Joining faces along their common edges: two faces, a face into a shell (its orientation chosen
// first), two shells. Twinless tedges running along each other are cut at the ends of their
// common stretch and the matching pieces become twins sharing one 3-D edge.

#include "Projection/agTeOverlap.h"

// Called with the user word and a tedge just before that tedge is cut into several pieces.
using rma_split_hook = void (*)(int* user, AG_TEDGE* te);

// Joins every twinless tedge owning its edge of face A with those of face B (boundaries with a
// negative btype take no part). tolA: overlap, tolB: end-snapping tolerance (each at least
// AG_tol_dist). test: count the pairs and change nothing. gap (may be null): raised to the largest
// gap of a step. The number of twin pairs made (found), 0 for missing, equal or unjoinable faces.
int rma_join_face_face(AG_FACE* a, AG_FACE* b, double tolA, double tolB, int check, int sample, int test,
                       double* gap, rma_overlap_hook overlap, rma_report_hook report, rma_split_hook split,
                       int* user);
// Joins the face into the shell, choosing its flipnorm first by trying both orientations: the
// number of twin pairs (the face then at the end of the shell's list), 0 nothing joined (the face
// stays outside), -1 the shell had no face and the face became its only one. *status 0.
int ag_sh_join_face_e(AG_SHELL* shell, AG_FACE* face, double tolA, double tolB, int check, int sample, int* status);
// Joins the open faces of shell B to those of shell A within tol: the number of twin pairs; when
// positive every face of B has moved into A (B is left empty for the caller to destroy). Open faces
// move to the front of each shell's face list. *status 0.
int ag_sh_join_sh(AG_SHELL* a, AG_SHELL* b, double tol, int* status);
