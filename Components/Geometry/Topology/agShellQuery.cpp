// The open tedges of a face and the orientation flag of a shell.

#include "agShellQuery.h"

int ag_n_face_null_twin(AG_FACE* face, int firstOnly)
{
    if (!face || !face->ob)
        return 0;
    int count = 0;
    AG_BOUNDARY* bnd = face->ob;
    do {
        AG_TEDGE* te = bnd->te0;
        if (!te)
            return 0;
        do {
            if (te->edge && !te->twin) {
                if (firstOnly)
                    return 1;
                ++count;
            }
            te = te->next;
        } while (te && te != bnd->te0);
        bnd = bnd->next;
    } while (bnd && bnd != face->ob);
    return count;
}
