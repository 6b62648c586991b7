#pragma once
// The stroke that the brush benchmarks and the peer benchmark paint: 1000 pen samples on a
// 4096 x 4096 canvas along x = 4096 (0.5 + 0.45 cos 3t), y = 4096 (0.5 + 0.45 sin 2t), pressure
// 0.65 - 0.35 cos 3t as the dab opacity, a dab every quarter of the radius, the whole canvas in
// the brush clip. Edge hardness 1 is a hard disc; 0.5 the profile 1 - x^2 (x: distance / radius).
//
// The figure stays 0.05 * 4096 = 204.8 pixels inside every edge, so no dab of radius up to 200
// reaches past the canvas: every dab's area is pi r^2.

#include "Stamp.h"

#include "awReference.h"

#include <cstdint>
#include <vector>

class PaintOps;
class ilImage;
class ilSmartImage;

namespace strokebench {

constexpr int kCanvas = 4096;
constexpr int kSamples = 1000;

// One pen sample of the figure.
struct Sample {
    float x, y, pressure;
};
Sample sampleAt(int i);

// One dab as the stroke painted it (pen position, radius, opacity).
struct Dab {
    float x, y, radius, opacity;
};

// A stamp of colour (0.8, 0.1, 0.1) at radius with edge hardness 100 (hard disc) or 50 (1 - x^2).
aw::Reference<Stamp> makeStamp(float radius, int edgeHardness);
// An empty paged layer of the canvas's pixels (premultiplied RGBA, fill 0).
aw::Reference<ilSmartImage> newLayer();
// A painter on layer that paints over (paint style) with the whole canvas as the brush clip.
aw::Reference<PaintOps> newPainter(ilSmartImage* layer);

// The figure stroked with stamp through the stroke machinery (a dab every radius / 4). dabs,
// when given, receives every dab the stroke placed.
void paintStroke(PaintOps* painter, Stamp* stamp, float radius, std::vector<Dab>* dabs = nullptr);
// The same dabs put one at a time through the list form of the painter, each with its own
// radius and opacity: the picture the stroke must leave, reached without the stroke's spacing,
// clip or stream.
void paintDabs(PaintOps* painter, Stamp* stamp, const std::vector<Dab>& dabs);

// Sum of pi r^2 over the dabs (none reaches past the canvas).
double dabArea(const std::vector<Dab>& dabs);

// What a picture holds: the pixels with alpha above 0 and an FNV-1a hash of every byte of the
// canvas.
struct Picture {
    std::int64_t painted = 0;
    std::uint64_t checksum = 0;
    bool operator==(const Picture&) const = default;
};
Picture takePicture(ilImage* layer);

// Puts the process-wide blend dither back where a stroke's checksum was taken.
void resetDither();

} // namespace strokebench
