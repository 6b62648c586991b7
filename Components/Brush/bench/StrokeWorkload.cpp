/*
 * Strokes one fixed figure into a layer and boils the result down to a pixel count and a hash that
 * can be compared between runs. paintStroke can record the dabs it places; paintDabs replays such
 * a list one dab at a time, and dabArea sums it. Recording goes through one file-level pointer, so
 * two recorded strokes must not run at once.
 */
#include "StrokeWorkload.h"

#include "BlendDither.h"
#include "FltInterpolate2D.h"
#include "PaintOps.h"
#include "Poly1D.h"
#include "SolidProfile.h"
#include "StampStrokeImpl.h"
#include "Stroke.h"
#include "XYStream.h"

#include "ilSmartImage.h"

#include <cmath>
#include <numbers>

namespace strokebench {

namespace {

// The stroke's feedback is a plain function: it fills the vector the current paintStroke gave.
std::vector<Dab>* recordedDabs = nullptr;
void recordDabs(int count, StrokeFeedbackPoint* points)
{
    for (int i = 0; i < count; ++i)
        recordedDabs->push_back({points[i].x, points[i].y, points[i].radius, points[i].opacity});
}

// The spacing bias that puts a dab every r / 4 (the stroke spacing is P(r) percent of r).
double quarterRadiusBias(float r)
{
    // The pieces meet at r = 4 (factor 0.5) and at r = 20 (percent 30). For r = 10 the percent is
    // 53.75 * 0.6875 = 36.95, so the bias is 25 / 36.95 = 0.677.
    const double percent = r < 4.0f    ? (75.0 - 2.37467 * (r - 1.05)) * 0.5
                           : r < 20.0f ? (75.0 - 2.37467 * (r - 1.05)) * ((r - 4.0) * 0.03125 + 0.5)
                                       : 30.0;
    return 25.0 / percent;
}

} // namespace

Sample sampleAt(int i)
{
    // i = 0 gives x = 3891.2, y = 2048 and pressure 0.3. Pressure is lowest at the right end of
    // the figure and reaches 1.0 at the left.
    const double t = 2.0 * std::numbers::pi * i / kSamples;
    return {static_cast<float>(kCanvas * (0.5 + 0.45 * std::cos(3 * t))),
            static_cast<float>(kCanvas * (0.5 + 0.45 * std::sin(2 * t))),
            static_cast<float>(0.65 - 0.35 * std::cos(3 * t))};
}

aw::Reference<Stamp> makeStamp(float radius, int edgeHardness)
{
    aw::Reference<Stamp> s(new Stamp);
    s->set_color(0.8f, 0.1f, 0.1f, 1.0f);
    s->set_radius(radius);
    s->setMaxRadius(radius);
    // Every hardness below 100 gets the same quadratic profile; the value itself is not used
    // further.
    if (edgeHardness >= 100)
        s->set_profile(new SolidProfile(1.0f));
    else
        s->set_profile(new Poly1D(1.0f, 0.0f, -1.0f));
    return s;
}

aw::Reference<ilSmartImage> newLayer()
{
    std::uint32_t zero = 0;
    return aw::Reference<ilSmartImage>(new ilSmartImage(ilPixel(ilUChar, 4, &zero)));
}

aw::Reference<PaintOps> newPainter(ilSmartImage* layer)
{
    aw::Reference<PaintOps> painter(new PaintOps(layer, 1));
    painter->set_application_mode(0, nullptr);
    painter->SetStampBlendStyle(StrokeParameters::ePaint);
    painter->SetBrushClippingRect(ilTile(0, 0, 0, kCanvas, kCanvas, 1));
    return painter;
}

void paintStroke(PaintOps* painter, Stamp* stamp, float radius, std::vector<Dab>* dabs)
{
    Stroke stroke;
    stroke.setOmitted(false, false, false, false);
    aw::Reference<Interpolate2D> path(new FltInterpolate2D(true));
    recordedDabs = dabs;
    {
        // The last feedback records are handed over when the implementation goes.
        StampStrokeImpl impl(&stroke, painter, stamp, path.get(), quarterRadiusBias(radius));
        // Without a list no callback is set, so recordDabs never meets a null pointer.
        if (dabs)
            impl.setFeedback(&recordDabs);
        painter->BeginStroke();
        stroke.BeginStroke();
        for (int i = 0; i < kSamples; ++i) {
            const Sample s = sampleAt(i);
            (void)stroke.add_point(Stroke::Point(s.x, s.y), radius, s.pressure, 1.0f, 0.0f);
            // The stroke ends before the last update, so that update already sees it as finished.
            if (i == kSamples - 1)
                stroke.EndStroke();
            (void)impl.update();
        }
        painter->EndStroke();
    }
    // Cleared only after the inner block has destroyed impl, because its last records still land
    // in this list.
    recordedDabs = nullptr;
}

void paintDabs(PaintOps* painter, Stamp* stamp, const std::vector<Dab>& dabs)
{
    painter->BeginStroke();
    (void)painter->set_stamp(stamp, nullptr);
    painter->BeginOperation();
    for (const Dab& d : dabs) {
        // The caller's stamp is changed and keeps the last dab's radius and opacity afterwards.
        stamp->set_radius(d.radius);
        stamp->set_opacity(d.opacity);
        const PaintOps::Point p(d.x, d.y);
        (void)painter->draw_stamps(&p, 1, nullptr);
    }
    painter->EndOperation();
    (void)painter->set_stamp(nullptr, nullptr);
    painter->EndStroke();
}

double dabArea(const std::vector<Dab>& dabs)
{
    double area = 0.0;
    for (const Dab& d : dabs)
        area += std::numbers::pi * double(d.radius) * double(d.radius);
    return area;
}

Picture takePicture(ilImage* layer)
{
    Picture picture;
    std::uint64_t h = 1469598103934665603ull;
    constexpr int kBand = 256;
    std::vector<std::uint32_t> band(std::size_t(kCanvas) * kBand);
    for (int y = 0; y < kCanvas; y += kBand) {
        // The 16 bands of 256 rows cover the canvas exactly, so kBand must divide kCanvas. A
        // failed read returns painted 0 and checksum 0.
        if (layer->getTile3D(0, y, 0, kCanvas, kBand, 1, band.data()) != 0)
            return {};
        for (std::uint32_t w : band) {
            picture.painted += (w >> 24) != 0;
            for (int k = 0; k < 4; ++k) {
                // Bytes enter the hash from the lowest to the highest, so the same pixel words
                // give the same hash.
                h ^= (w >> (8 * k)) & 0xFFu;
                h *= 1099511628211ull;
            }
        }
    }
    picture.checksum = h;
    return picture;
}

void resetDither()
{
    BlendDitherCounter = 1;
    BlendDitherUsed = false;
}

} // namespace strokebench
