#pragma once
// Shared by the shape tests: the fake host with its polyline and circle kernel, curves made from
// it, a solid-colour texture generator, and pixel reads.

#include "FakePaintHost.h"
#include "ImageGntrController.h"
#include "LayerTestSupport.h"
#include "Shape.h"
#include "ShapeHost.h"
#include "ShapeImageParms.h"
#include "ShapeRenderer.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace ShapeTestSupport {

// A texture of one colour (a packed word, or its low byte for one channel) of any size.
class SolidGenerator : public ImageGenerator {
public:
    explicit SolidGenerator(std::uint32_t colour, int channels = 4) : m_colour(colour), m_channels(channels) {}
    const char* TypeName() const override { return ShapeImageParms::kSolidGenerator; }
    ilSIDImage* MakeImage(int width, int height) override
    {
        auto* image = new ilSPMemoryImg(ilSize(width, height, 1, m_channels), ilUChar, ilInterleaved);
        image->ref();
        (void)image->fillTile3D_(0, 0, width, height, &m_colour);
        ++made;
        return image;
    }
    std::unique_ptr<ImageGenerator> Duplicate(ImageGntrController*) const override
    {
        return std::make_unique<SolidGenerator>(m_colour, m_channels);
    }
    bool IsDifferent(const ImageGenerator& other) const override
    {
        return static_cast<const SolidGenerator&>(other).m_colour != m_colour;
    }
    std::size_t GetAllocatedBytes() const override { return 100; }

    int made = 0;

private:
    std::uint32_t m_colour;
    int m_channels;
};

// The fake host installed fresh; curves made through it are deleted with the test's shapes.
class ShapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = &FakePaintHost::sInstall();
        curvesBefore = host->liveCurves();
    }
    void TearDown() override
    {
        for (ag_spline* s : splines)
            host->freeSpline(s);
        EXPECT_EQ(host->liveCurves(), curvesBefore) << "every curve goes back to the kernel";
    }

    ag_curve* curve(ag_spline* piece)
    {
        splines.push_back(piece);
        return host->makeCurve({piece});
    }
    ag_curve* polygon(const std::vector<std::pair<double, double>>& points)
    {
        return curve(host->makePolyline(points, true));
    }
    ag_curve* circle(double cx, double cy, double r) { return curve(host->makeCircle(cx, cy, r)); }

    // A shape of the curves with fresh parameters whose textures are solid fill and stroke colours.
    aw::Reference<Shape> shape(ag_curve* fill, ag_curve* path, std::uint32_t fillColour = 0xFF0000FFu,
                               std::uint32_t strokeColour = 0xFFFF0000u, int channels = 4)
    {
        aw::Reference<ShapeImageParms> parms(new ShapeImageParms());
        parms->FillTexture().SetGenerator(std::make_unique<SolidGenerator>(fillColour, channels));
        parms->StrokeTexture().SetGenerator(std::make_unique<SolidGenerator>(strokeColour, channels));
        return aw::Reference<Shape>(new Shape(fill, path, nullptr, parms.get(), "shape"));
    }

    FakePaintHost* host = nullptr;
    int curvesBefore = 0;
    std::vector<ag_spline*> splines;
};

// Paged images and pixel reads as the layer tests have them.
using LayerTestSupport::pixel;
inline aw::Reference<ilSmartImage> paged(int channels) { return LayerTestSupport::image(channels); }

} // namespace ShapeTestSupport
