#pragma once
// Two topology questions: the open tedges of a face and the orientation flag of a shell.

#include "agTopology.h"

// The number of tedges of all the face's boundaries that own a 3-D edge and have no twin; with
// firstOnly set 1 at the first such tedge, else 0. A boundary without tedges ends the count with
// 0; 0 for null.
int ag_n_face_null_twin(AG_FACE* face, int firstOnly);

// Sets the shell's outer flag: 0 for a shell without faces or with a face holding a tedge that owns
// its edge and has no twin (open); a closed shell keeps a value it has. A closed shell whose outer
// is 0 casts a ray (1.2 times its box diagonal) along the face normal from an inside point of the
// face nearest its box's max corner and counts the clean crossings of every face: 1 for none or an
// odd count, -1 for an even one. A ray touching a boundary or the faces is cast again from the face
// it met, at most 20 times; then outer is 2 (agShellOuter.cpp). Null is ignored.
void ag_sh_set_outer(AG_SHELL* shell);
