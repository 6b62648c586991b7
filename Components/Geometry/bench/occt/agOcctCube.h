#pragma once
// The unit cube's six sides each cut into k x k plane squares of side 1 / k, normals outward, as
// separate OpenCascade faces (side by side, bottom to right, each side's squares row by row). For
// the comparison programs of this folder only (built apart).

#include <BRepBuilderAPI_MakeFace.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>
#include <gp_Dir.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>

#include <vector>

inline std::vector<TopoDS_Face> agOcctCubeFaces(int k)
{
    struct Side {
        double o[3], a[3], b[3];
    };
    const Side sides[6] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    const double h = 1.0 / k;
    std::vector<TopoDS_Face> faces;
    for (const Side& s : sides) {
        const gp_Dir a(s.a[0], s.a[1], s.a[2]), b(s.b[0], s.b[1], s.b[2]);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) {
                const gp_Pnt o(s.o[0] + (i * s.a[0] + j * s.b[0]) * h, s.o[1] + (i * s.a[1] + j * s.b[1]) * h,
                               s.o[2] + (i * s.a[2] + j * s.b[2]) * h);
                faces.push_back(BRepBuilderAPI_MakeFace(gp_Pln(gp_Ax3(o, a.Crossed(b), a)), 0.0, h, 0.0, h).Face());
            }
    }
    return faces;
}
