#pragma once
// Surfaces the tests, benchmarks and fuzz seeds share.

#include "agSurface.h"

#include <vector>

// A surface of degrees mu, mv from full knot vectors (nu + 2mu - 1 and nv + 2mv - 1 values; equal
// neighbours share one double) and points row by row from node0's row upward, each row from
// node0's column rightward, w = dim (+1 when rational) doubles each. Null when building fails.
ag_surface* agTestMakeSurface(int dim, int mu, int mv, const std::vector<double>& uKnots,
                              const std::vector<double>& vKnots, const std::vector<double>& points, int ratu = 0,
                              int ratv = 0, int formu = 0, int formv = 0);
// The bicubic of the tests: knots 0,0,0,1,2,2,2 both ways, P(i, j) = (i, j, z(i, j)).
ag_surface* agTestBicubicS1();
// A bicubic of spans by spans patches on [0, spans]^2 with a wavy height, clamped.
ag_surface* agTestWavyBicubic(int spans);
