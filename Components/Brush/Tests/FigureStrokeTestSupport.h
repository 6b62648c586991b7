#pragma once
// A pressure stroke along a figure that crosses many page borders, painted through the stroke
// machinery with a stamp of one colour; shared by the tests that paint it two ways and compare.

#include "BlendDither.h"
#include "FltInterpolate2D.h"
#include "ILStampImpl.h"
#include "PaintOps.h"
#include "Poly1D.h"
#include "SolidProfile.h"
#include "Stamp.h"
#include "StampStrokeImpl.h"
#include "Stroke.h"
#include "ilImage.h"

#include "awReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

struct FigureStroke {
    int side;          // the figure lies in side x side pixels
    double amplitude;  // its half-extent, as a fraction of side, about the middle
    int samples;
    float radius;
    bool softEdge;     // 1 - x^2 instead of a hard disc
    double spacing;    // the stroke's dab spacing factor
};

inline void paintFigureStroke(PaintOps* painter, const FigureStroke& f)
{
    aw::Reference<Stamp> stamp(new Stamp);
    stamp->set_color(0.2f, 0.6f, 0.9f, 1.0f);
    stamp->set_radius(f.radius);
    stamp->setMaxRadius(f.radius);
    if (f.softEdge)
        stamp->set_profile(new Poly1D(1.0f, 0.0f, -1.0f));
    else
        stamp->set_profile(new SolidProfile(1.0f));
    Stroke stroke;
    stroke.setOmitted(false, false, false, false);
    aw::Reference<Interpolate2D> path(new FltInterpolate2D(true));
    StampStrokeImpl impl(&stroke, painter, stamp.get(), path.get(), f.spacing);
    painter->BeginStroke();
    stroke.BeginStroke();
    for (int i = 0; i < f.samples; ++i) {
        const double t = 2.0 * std::numbers::pi * i / f.samples;
        const float x = static_cast<float>(f.side * (0.5 + f.amplitude * std::cos(3 * t)));
        const float y = static_cast<float>(f.side * (0.5 + f.amplitude * std::sin(2 * t)));
        const float pressure = static_cast<float>(0.65 - 0.35 * std::cos(3 * t));
        (void)stroke.add_point(Stroke::Point(x, y), f.radius, pressure, 1.0f, 0.0f);
        if (i == f.samples - 1)
            stroke.EndStroke();
        EXPECT_EQ(impl.update(), 0);
    }
    painter->EndStroke();
}

// The pixels of a figure stroke's side x side layer and the dither counter after it.
struct FigureStrokeResult {
    std::vector<std::uint32_t> pixels;
    std::uint32_t ditherCounter = 0;
};

// Every figure stroke starts alike: no cached stamps, the default stroke parameters, the dither
// counter at 1.
inline void resetFigureStrokeState()
{
    ILStampImpl::reset_cache();
    SetStrokeImplParms(0, 0, 0, 0, false);
    BlendDitherCounter = 1;
    BlendDitherUsed = false;
}

inline FigureStrokeResult figureStrokeResult(ilImage* layer, int side)
{
    FigureStrokeResult result;
    result.pixels.resize(std::size_t(side) * std::size_t(side));
    EXPECT_EQ(layer->getTile3D(0, 0, 0, side, side, 1, result.pixels.data()), 0);
    result.ditherCounter = BlendDitherCounter;
    return result;
}
