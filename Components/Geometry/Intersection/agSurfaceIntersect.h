#pragma once
// The surface intersection records of the kernel: the face-face header AG_XFF_HEADER with its
// rings of new tedges, the surface-surface header AG_XSS_HEADER with its psegs, csegs and
// reference points, the 3-D result header AG_XSS_3D_HEADER, and the branch records at a singular
// point (ag_xss_sing_pt). A header refers to its faces or surfaces and owns everything else; no
// header is streamed (read and write answer -2).

#include "agTopology.h"

#include <cstdint>

// A new tedge of one face of a face-face intersection, in a ring; owns te.
struct AG_TEDL {
    AG_TEDL* next;
    AG_TEDL* prev;
    int V_id0;
    int V_id1;
    int eonf0;
    int eonf1;
    AG_TEDGE* te;
    int ff_tan0;
    int ff_tan1;
    int lhs;
    int rhs;
    ag_ob* ote0;
    double t0;
    ag_ob* ote1;
    double t1;
};

struct AG_XFF_HEADER {
    std::int32_t type;
    AG_FACE* fA;
    AG_FACE* fB;
    double ftol;
    AG_TEDL* nteAdp;
    AG_TEDL* nteBdp;
};

// A curve segment: the 3-D curve and its images in both parameter planes, all owned.
struct ag_xss_cseg {
    ag_xss_cseg* next;
    ag_xss_cseg* prev;
    int V_id0;
    int V_id1;
    ag_curve* crv;
    ag_curve* pcrvA;
    ag_curve* pcrvB;
    int tan0;
    int tan1;
    int lhsA;
    int rhsA;
    int lhsB;
    int rhsB;
};

struct ag_xss_refpt {
    ag_xss_refpt* next;
    ag_xss_refpt* prev;
    int V_id;
    double Va[3];
    double Vb[3];
    double pVa[2];
    double pVb[2];
    double dist;
    int ptype;
};

// A point of a parameter-space segment: the parameters on both surfaces and the 3-D point.
struct ag_xss_ppt {
    ag_xss_ppt* next;
    ag_xss_ppt* prev;
    double uvA[2];
    double uvB[2];
    double P[3];
};

// A parameter-space segment owning a ring of points.
struct ag_xss_pseg {
    ag_xss_pseg* next;
    ag_xss_pseg* prev;
    ag_xss_ppt* ppt0;
};

struct AG_XSS_HEADER {
    std::int32_t type;
    ag_surface* srfA;
    ag_surface* srfB;
    double eps;
    double ftol;
    ag_xss_pseg* pseg0;
    ag_xss_cseg* cseg0;
    ag_xss_refpt* refpt0;
};

struct AG_XSS_3D_HEADER {
    std::int32_t type;
    ag_surface* srfA;
    ag_surface* srfB;
    double ftol;
    ag_ob* x_crvs;    // an AG_LIST of curves, owned
    ag_ob* x_pts;     // an AG_LIST of points, owned
    ag_ob* x_crvs_ov; // an AG_LIST of curves, owned
};

// One branch of a surface-surface intersection at a singular point; a list linked both ways, not
// circular (the first has a null prev, the last a null next). The builder zeroes every field.
struct ag_xss_sing_pt {
    double T[3];
    double uvA[2];
    double uvB[2];
    double duvA[2];
    double duvB[2];
    double NA[3];
    double NB[3];
    ag_xss_sing_pt* next;
    ag_xss_sing_pt* prev;
    int cross;
    int kind;
    int degen;
    int mult;
    int mark1;
    int sgn_after;
    int sgn_before;
    int mark2;
    int mark3;
    int Au;
    int Av;
    int Bu;
    int Bv;
};

// A zeroed record linked between prev and next (either may be null); null, nothing made, when they
// are not neighbours or the allocation fails.
ag_xss_sing_pt* ag_bld_xss_sing_pt(ag_xss_sing_pt* prev, ag_xss_sing_pt* next);
// Unlinks and frees the record, clearing the pointer; 1 for a null record, else 0.
int ag_db_xss_sing_pt(ag_xss_sing_pt** record);
// Frees the whole list the record lies in (from its first record; a ring once round); 1 for null.
int ag_db_xss_sing_pt_lst(ag_xss_sing_pt** record);
// Frees the header's psegs (with their points), csegs (with their three curves) and refpts and
// clears the three fields; the surfaces stay. The header, or null for null.
AG_XSS_HEADER* ag_db_Hsegs_contents(AG_XSS_HEADER* header);
