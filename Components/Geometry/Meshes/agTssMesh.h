#pragma once
// AG_TSS_MESH: the polygons, edges and vertices of a tessellated surface or face. The items are
// plain records handed out in array order from blocks the mesh's pool owns, linked into the
// mesh's three rings, and freed all at once with the mesh; nothing frees one item.

#include "agTypes.h"

#include <cstdint>

struct AG_TSS_EDGE;
struct AG_TSS_VERT;

struct AG_TSS_POLY {
    AG_TSS_POLY* next;
    AG_TSS_POLY* prev;
    int level; // subdivision level
    int number;
    int edge_count;
    AG_TSS_EDGE* first_edge;
};

// One end of an edge: the surface or face uv refers to, uv, the parameter s on the edge's
// parameter-space curve and t on its 3-D curve.
struct AG_TSS_EDGE_END {
    ag_ob* object;
    double uv[2];
    double s;
    double t;
};

struct AG_TSS_EDGE {
    AG_TSS_EDGE* next;
    AG_TSS_EDGE* prev;
    AG_TSS_EDGE* next_in_poly;
    AG_TSS_EDGE* prev_in_poly;
    int number;
    int along_boundary;
    AG_TSS_POLY* owner;
    AG_TSS_EDGE* twin; // the neighbour polygon's edge along the same segment, the other way
    AG_TSS_VERT* start;
    AG_TSS_VERT* end;
    AG_TSS_EDGE_END start_data;
    AG_TSS_EDGE_END end_data;
};

struct AG_TSS_VERT {
    AG_TSS_VERT* next;
    AG_TSS_VERT* prev;
    int number;
    AG_TSS_EDGE* first_edge; // an edge that starts or ends here
    double position[3];
    double work[7]; // fetch sets them to 0, the fourth to -1e7
};

// A block of items of one kind; blocks of a kind form a ring in order of creation.
struct AG_TSS_BLOCK {
    AG_TSS_BLOCK* next;
    AG_TSS_BLOCK* prev;
    void* items;
    int capacity;
    int free;        // items not handed out yet
    void* next_free; // the next item to hand out
};

struct AG_TSS_POOL {
    int poly_block; // items per block of each kind
    int edge_block;
    int vert_block;
    AG_TSS_BLOCK* polys;
    AG_TSS_BLOCK* edges;
    AG_TSS_BLOCK* verts;
};

struct AG_TSS_MESH {
    std::int32_t type; // AG_TSS_MESH_ID
    int poly_count;
    int edge_count;
    int vert_count;
    int max_level;
    AG_TSS_POLY* polys;
    AG_TSS_EDGE* edges;
    AG_TSS_VERT* verts;
    AG_TSS_POOL* pool;
    ag_mmbox* box; // of the vertex positions, null until first asked
};

// A new empty mesh with those block sizes; null when allocation fails.
AG_TSS_MESH* ag_tss_fetch_mesh(int poly_block, int edge_block, int vert_block);
// A fresh item of the mesh's pool, a ring of one not yet in the mesh; null when the block size is
// below 1 or allocation fails.
AG_TSS_POLY* ag_tss_fetch_poly(AG_TSS_MESH* mesh);
AG_TSS_EDGE* ag_tss_fetch_edge(AG_TSS_MESH* mesh);
AG_TSS_VERT* ag_tss_fetch_vert(AG_TSS_MESH* mesh);
// Count the item and append it at the end of its ring.
void ag_tss_mesh_add_poly(AG_TSS_MESH* mesh, AG_TSS_POLY* poly);
void ag_tss_mesh_add_edge(AG_TSS_MESH* mesh, AG_TSS_EDGE* edge);
void ag_tss_mesh_add_vert(AG_TSS_MESH* mesh, AG_TSS_VERT* vert);
// Numbers each ring's items 0, 1, 2 ... for the counted number of items (stopping at a broken link).
void ag_tss_mesh_number_parts(AG_TSS_MESH* mesh);
// Frees the box, every block, the pool and the mesh; clears the caller's pointer.
void ag_tss_return_mesh(AG_TSS_MESH** mesh);
