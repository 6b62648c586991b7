#pragma once
// Meshes with full adjacency: AG_MESH (id 15) owns three rings of elements, the vertices
// (AG_MESHVERTEX, 16), the edges (AG_MESHEDGE, 17, one-parameter objects on [0, 1]) and the
// triangular faces (AG_MESHFACE, 18, two-parameter objects in barycentric parameters). Each element
// record starts with its class id and its ring links; a lone element links to itself. A vertex
// lists its edges in an array of room rounded up to 8, an edge its faces in one rounded up to 2
// (entries past the count null); the arrays belong to their element, the elements to the mesh.
// A mesh is never streamed; its elements are, without adjacency.

#include "agTypes.h"

#include <cstddef>
#include <cstdint>

struct ag_class_record;
struct AG_MESHEDGE;
struct AG_MESHFACE;

// A vertex. The short record (type 0, a free point) ends after x; the long one (types 1 and 2) goes
// on with the object it lies on (referred to, not owned) and its parameters: (u, v) on a surface,
// on a curve t and then t again, or for a tedge the matching pedge parameter. Only a long record
// may have its object and t read.
struct AG_MESHVERTEX {
    std::int32_t type;
    AG_MESHVERTEX* next;
    AG_MESHVERTEX* prev;
    std::int32_t label;
    std::uint32_t flags;
    AG_MESHEDGE** edge;
    double x[3];
    ag_ob* object;
    double t[2];
};
constexpr std::size_t AG_MESHVERTEX_SHORT_SIZE = offsetof(AG_MESHVERTEX, object);
constexpr std::size_t AG_MESHVERTEX_LONG_SIZE = sizeof(AG_MESHVERTEX);

// Vertex flags, low bits first: edgecnt 16 bits, type 2, singular 3 (1 bottom, 2 right, 3 top,
// 4 left), on_seam 2 (1 possible, 2 resolved double point), flag 1 (coordinates moved while the
// vertex lies on an object).
constexpr std::uint32_t AG_MV_EDGECNT_MASK = 0xffffu;
constexpr std::uint32_t AG_MV_TYPE_SHIFT = 16, AG_MV_TYPE_MASK = 0x3u << AG_MV_TYPE_SHIFT;
constexpr std::uint32_t AG_MV_SINGULAR_SHIFT = 18, AG_MV_SINGULAR_MASK = 0x7u << AG_MV_SINGULAR_SHIFT;
constexpr std::uint32_t AG_MV_ON_SEAM_SHIFT = 21, AG_MV_ON_SEAM_MASK = 0x3u << AG_MV_ON_SEAM_SHIFT;
constexpr std::uint32_t AG_MV_FLAG_SHIFT = 23, AG_MV_FLAG_MASK = 0x1u << AG_MV_FLAG_SHIFT;

struct AG_MESHEDGE {
    std::int32_t type;
    AG_MESHEDGE* next;
    AG_MESHEDGE* prev;
    std::int32_t label;
    std::uint32_t flags;
    AG_MESHVERTEX* vertex[2];
    AG_MESHFACE** face;
    double tangent0[3]; // at vertex[0], into the edge
    double tangent1[3]; // at vertex[1], back into the edge
};

// Edge flags, low bits first: facecnt 16 bits, radial 1, on_tedge 1, at_end0 2, at_end1 2,
// tangent0 1, tangent1 1, flag 1, two spare bits that copy keeps.
constexpr std::uint32_t AG_ME_FACECNT_MASK = 0xffffu;
constexpr std::uint32_t AG_ME_RADIAL_SHIFT = 16, AG_ME_RADIAL_MASK = 0x1u << AG_ME_RADIAL_SHIFT;
constexpr std::uint32_t AG_ME_ON_TEDGE_SHIFT = 17, AG_ME_ON_TEDGE_MASK = 0x1u << AG_ME_ON_TEDGE_SHIFT;
constexpr std::uint32_t AG_ME_AT_END0_SHIFT = 18, AG_ME_AT_END0_MASK = 0x3u << AG_ME_AT_END0_SHIFT;
constexpr std::uint32_t AG_ME_AT_END1_SHIFT = 20, AG_ME_AT_END1_MASK = 0x3u << AG_ME_AT_END1_SHIFT;
constexpr std::uint32_t AG_ME_TANGENT0_SHIFT = 22, AG_ME_TANGENT0_MASK = 0x1u << AG_ME_TANGENT0_SHIFT;
constexpr std::uint32_t AG_ME_TANGENT1_SHIFT = 23, AG_ME_TANGENT1_MASK = 0x1u << AG_ME_TANGENT1_SHIFT;
constexpr std::uint32_t AG_ME_FLAG_SHIFT = 24, AG_ME_FLAG_MASK = 0x1u << AG_ME_FLAG_SHIFT;
constexpr std::uint32_t AG_ME_SPARE_MASK = 0x3u << 25;

struct AG_MESHFACE {
    std::int32_t type;
    AG_MESHFACE* next;
    AG_MESHFACE* prev;
    std::int32_t label;
    std::uint32_t flags;
    AG_MESHEDGE* edge[3];
};

// Face flags: reverse0..2 (bit i: the face runs edge[i] from its vertex[1] to its vertex[0]), flag,
// two spare bits cleared on creation.
constexpr std::uint32_t AG_MF_REVERSE_MASK = 0x7u;
constexpr std::uint32_t AG_MF_FLAG_SHIFT = 3, AG_MF_FLAG_MASK = 0x1u << AG_MF_FLAG_SHIFT;
constexpr std::uint32_t AG_MF_SPARE_MASK = 0x3u << 4;

struct AG_MESH {
    std::int32_t type;
    AG_MESHVERTEX* vertex; // first of the ring, or null
    AG_MESHEDGE* edge;
    AG_MESHFACE* face;
    ag_mmbox* box; // dimension 3, null until first asked for
};

// Field access.
inline unsigned ag_mv_edgecnt(const AG_MESHVERTEX* v) { return v->flags & AG_MV_EDGECNT_MASK; }
inline int ag_mv_type(const AG_MESHVERTEX* v) { return static_cast<int>((v->flags & AG_MV_TYPE_MASK) >> AG_MV_TYPE_SHIFT); }
inline int ag_mv_singular(const AG_MESHVERTEX* v) { return static_cast<int>((v->flags & AG_MV_SINGULAR_MASK) >> AG_MV_SINGULAR_SHIFT); }
inline int ag_mv_on_seam(const AG_MESHVERTEX* v) { return static_cast<int>((v->flags & AG_MV_ON_SEAM_MASK) >> AG_MV_ON_SEAM_SHIFT); }
inline int ag_mv_flag(const AG_MESHVERTEX* v) { return static_cast<int>((v->flags & AG_MV_FLAG_MASK) >> AG_MV_FLAG_SHIFT); }
// A long record: the vertex lies on an object (type 1 or 2).
inline bool ag_mv_is_long(const AG_MESHVERTEX* v) { return ag_mv_type(v) == 1 || ag_mv_type(v) == 2; }
inline unsigned ag_me_facecnt(const AG_MESHEDGE* e) { return e->flags & AG_ME_FACECNT_MASK; }
inline int ag_me_bit(const AG_MESHEDGE* e, std::uint32_t shift, std::uint32_t mask)
{
    return static_cast<int>((e->flags & mask) >> shift);
}
inline int ag_mf_reverse(const AG_MESHFACE* f, int i) { return static_cast<int>((f->flags >> i) & 1u); }
inline int ag_mf_flag(const AG_MESHFACE* f) { return static_cast<int>((f->flags & AG_MF_FLAG_MASK) >> AG_MF_FLAG_SHIFT); }
// Replaces the bits of mask in a flag word by value (shifted to the mask's place).
inline void ag_mesh_set_bits(std::uint32_t& flags, std::uint32_t mask, std::uint32_t shift, std::uint32_t value)
{
    flags = (flags & ~mask) | ((value << shift) & mask);
}

// n rounded up to the next multiple of block (n itself when it is one; 0 stays 0).
unsigned ag_dynamic_array_length(unsigned n, unsigned block);

// The vertex's coordinates into out: 0, or -1 (nothing written) for a null vertex or out.
int ag_get_meshvertex_coord(AG_MESHVERTEX* vertex, double* out);
// The edge's end tangents (either output may be null): a stored one when its bit is set, else a
// third of the chord, pointing into the edge. -1 for a null edge or one without both vertices.
int ag_get_meshedge_tangent(AG_MESHEDGE* edge, double* t0, double* t1);
// The face's unnormalised corner normals from its edges' tangents: N0 at c2, N1 at c0, N2 at c1.
// -1 for a null face or when an edge or its tangents cannot be had.
int ag_get_meshface_normal(AG_MESHFACE* face, double* N0, double* N1, double* N2);
// A new long vertex (type 1) on a one-parameter object at t, or null when it cannot be evaluated
// there. A tedge's second parameter is its pedge parameter for the edge parameter.
AG_MESHVERTEX* ag_bld_meshvertex_one(ag_ob* curve, double t);

// Building a mesh (nothing else in the kernel makes one). Each keeps the rings and arrays sound:
// an element is appended at the end of its mesh ring; an edge joins the edge arrays of its two
// vertices (a loop edge is listed twice) and a face the face arrays of its three edges. -1 for a
// null argument, an element already in a ring of more than one, a missing vertex or edge, or a
// failed allocation (nothing changed).
int ag_mesh_add_vertex(AG_MESH* mesh, AG_MESHVERTEX* vertex);
int ag_mesh_add_edge(AG_MESH* mesh, AG_MESHEDGE* edge, AG_MESHVERTEX* v0, AG_MESHVERTEX* v1);
int ag_mesh_add_face(AG_MESH* mesh, AG_MESHFACE* face, AG_MESHEDGE* e0, int reverse0, AG_MESHEDGE* e1,
                     int reverse1, AG_MESHEDGE* e2, int reverse2);
// The number of elements in a ring from its first element (0 for null).
int ag_mesh_ring_length(const AG_MESHVERTEX* first);
int ag_mesh_ring_length(const AG_MESHEDGE* first);
int ag_mesh_ring_length(const AG_MESHFACE* first);

// The corners of a face (c0, c1 from edge[0], c2 from edge[2]) and an edge's start and end in the
// face's direction; null when missing.
AG_MESHVERTEX* ag_meshface_edge_start(const AG_MESHFACE* face, int i);
AG_MESHVERTEX* ag_meshface_edge_end(const AG_MESHFACE* face, int i);

// The diagnostic methods (check, compare, print) of the four classes and their message tables,
// which the registrations take.
struct ag_message_tables;
namespace agMeshMethods {
extern const ag_message_tables meshMessages, vertexMessages, edgeMessages, faceMessages;
int meshCheck(ag_ob* object);
int meshCheckPrint(ag_ob* object, int indent);
int meshCompare(ag_ob* a, ag_ob* b);
int meshPrint(ag_ob* object, int level);
int vertexCheck(ag_ob* object);
int vertexCheckPrint(ag_ob* object, int indent);
int vertexCompare(ag_ob* a, ag_ob* b);
int vertexPrint(ag_ob* object, int level);
int edgeCheck(ag_ob* object);
int edgeCheckPrint(ag_ob* object, int indent);
int edgeCompare(ag_ob* a, ag_ob* b);
int edgePrint(ag_ob* object, int level);
int faceCheck(ag_ob* object);
int faceCheckPrint(ag_ob* object, int indent);
int faceCompare(ag_ob* a, ag_ob* b);
int facePrint(ag_ob* object, int level);
} // namespace agMeshMethods
