// The scaled, rotated and triangle-mapped reads of the paged image (declared in ilSmartImage.h).
// They are defined here, in the resampler's library, rather than beside the rest of ilSmartImage:
// every one of them draws through the triangle resampler and the tiled images, which sit above
// the paged image, and a library may only link the layers below it.
//
// A read copies the needed part of the layer's pages into a source tiled image (solid pages stay
// solid), draws two triangles (or the caller's) into a destination tiled image, and copies the
// result into a paged image or a caller's buffer.

#include "NullPixel.h"
#include "PolygonShader.h"
#include "ResampleFilter.h"
#include "ilAWTiledImage.h"
#include "ilCoverageReduce.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Degrees to radians as the transforms have always turned them (the single-precision value of
// pi / 180, widened).
constexpr double kScaleDegreesToRadians = 0.017453292942065223;

// Angles beyond this many degrees lose their fraction in single precision; they are reduced in one
// step instead of one turn at a time.
constexpr float kScaleLargeAngle = 36000.0f;

// float to int for sizes and positions: truncation toward zero, not-a-number as 0 and values kept
// to the int range instead of being undefined.
int scaleTrunc(float f)
{
    if (!(f == f))
        return 0;
    return static_cast<int>(std::clamp(f, -2147483520.0f, 2147483520.0f));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Scale and rotation state

void ilSmartImage::SetScaleFactors(float sx, float sy)
{
    ScaleRotateInfo& info = GetScaleRotateInfo();
    info.scaleX = sx;
    info.scaleY = sy;
}

unsigned ilSmartImage::SetMinifyScaleMode(unsigned mode)
{
    GetScaleRotateInfo().minifyFilter = static_cast<std::int32_t>(mode);
    return mode;
}

unsigned ilSmartImage::SetMagnifyScaleMode(unsigned mode)
{
    GetScaleRotateInfo().magnifyFilter = static_cast<std::int32_t>(mode);
    return mode;
}

void ilSmartImage::SetScaleAndRotation(float sx, float sy, float angle, float pivotX, float pivotY)
{
    if (!std::isfinite(angle)) {
        angle = 0.0f; // would turn forever
    } else if (std::fabs(angle) > kScaleLargeAngle) {
        angle = std::fmod(angle, 360.0f);
        if (angle < 0.0f)
            angle += 360.0f;
    }
    while (angle > 360.0f)
        angle -= 360.0f;
    while (angle < 0.0f)
        angle += 360.0f;
    SetScaleFactors(sx, sy);
    ScaleRotateInfo& info = GetScaleRotateInfo();
    info.pivotX = pivotX;
    info.pivotY = pivotY;
    info.angle = angle < 0.001f ? 0.0f : angle;
}

ilXYstruct<float> ilSmartImage::transformPoint(const ilXYstruct<float>& p)
{
    const ScaleRotateInfo& info = GetScaleRotateInfo();
    const float dx = p.x - info.pivotX, dy = p.y - info.pivotY;
    const double a = double(info.angle) * kScaleDegreesToRadians;
    const double c = std::cos(a), s = std::sin(a);
    const double sxdx = double(info.scaleX) * dx, sydy = double(info.scaleY) * dy;
    ilXYstruct<float> out;
    out.x = static_cast<float>(sxdx * c - sydy * s) + info.scaleX * info.pivotX;
    out.y = static_cast<float>(sxdx * s + sydy * c) + info.scaleY * info.pivotY;
    return out;
}

void ilSmartImage::getTargetSizeAndOffset(int x, int y, int w, int h, float& outW, float& outH, float& outX,
                                          float& outY)
{
    const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const float x1 = static_cast<float>(std::int64_t(x) + w), y1 = static_cast<float>(std::int64_t(y) + h);
    const ilXYstruct<float> corners[4] = {transformPoint({x0, y0}), transformPoint({x1, y0}), transformPoint({x0, y1}),
                                          transformPoint({x1, y1})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const auto& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    outX = minX;
    outY = minY;
    outW = maxX - minX;
    outH = maxY - minY;
}

void ilSmartImage::getTargetSizeAndOffset(int x, int y, int w, int h, int& outW, int& outH, int& outX, int& outY)
{
    float fw = 0, fh = 0, fx = 0, fy = 0;
    getTargetSizeAndOffset(x, y, w, h, fw, fh, fx, fy);
    outX = scaleTrunc(fx);
    outY = scaleTrunc(fy);
    outW = scaleTrunc(fx + fw) - outX;
    outH = scaleTrunc(fy + fh) - outY;
}

aw::vector<ResampleTriangle> ilSmartImage::getTransformTriangles(float x, float y, float w, float h, int, int)
{
    float fw = 0, fh = 0, fx = 0, fy = 0;
    getTargetSizeAndOffset(scaleTrunc(x), scaleTrunc(y), scaleTrunc(w), scaleTrunc(h), fw, fh, fx, fy);
    // The source rectangle widened by one pixel on its low sides.
    const float left = x - 1.0f, low = y - 1.0f, right = x + w, high = y + h;
    const auto corner = [&](float u, float v) {
        const ilXYstruct<float> p = transformPoint({u, v});
        ResampleVertex vertex;
        vertex.x = p.x - fx;
        vertex.y = p.y - fy;
        vertex.w = 1.0;
        vertex.u = u;
        vertex.v = v;
        return vertex;
    };
    aw::vector<ResampleTriangle> triangles;
    triangles.push_back(ResampleTriangle{{corner(left, low), corner(right, low), corner(right, high)}});
    triangles.push_back(ResampleTriangle{{corner(right, high), corner(left, high), corner(left, low)}});
    return triangles;
}

aw::Reference<ResampleFilter> ilSmartImage::createResampleFilter()
{
    const ScaleRotateInfo& info = GetScaleRotateInfo();
    const std::int32_t mode = info.scaleX > 1.0f || info.scaleY > 1.0f ? info.magnifyFilter : info.minifyFilter;
    const EResampleFilterType type = mode == eFilterBicubic ? eBicubic : mode == eFilterBilinear ? eBilinear : eNearest;
    return ::createResampleFilter(type, ResampleFilter::eClampToEdge);
}

// ---------------------------------------------------------------------------------------------
// Reads

namespace {

// Holds an image made here for the length of a read.
template <class T>
aw::Reference<T> scaleHold(T* image)
{
    return aw::Reference<T>(image);
}

// The paged image's pixels of part (inside its bounds) as a source tiled image. Only part is
// copied and given tiles: the filter never reads outside it.
ilStatus scaleSourceImage(ilSmartImage* image, const ilTile& part, aw::Reference<ilAWTiledImage>& source)
{
    source = scaleHold(new ilAWTiledImage(part, NullPixel));
    return source->copyFromSmartImage(image, part);
}

// Draws the triangles from source's srcRect into destination's dstRect with filter.
ilStatus scaleDraw(const aw::Reference<ilAWTiledImage>& source, const ilTile& srcRect,
                   const aw::Reference<ilAWTiledImage>& destination, const ilTile& dstRect,
                   const aw::Reference<ResampleFilter>& filter, const aw::vector<ResampleTriangle>& triangles)
{
    aw::Reference<PolygonShader> shader(new PolygonShader());
    if (!shader->init(aw::Reference<ilImage>(source.get()), srcRect, aw::Reference<ilImage>(destination.get()), dstRect))
        return ilStatusBadInput;
    const ilStatus st = shader->beginDraw(0, 0, false, filter);
    if (st == ilStatusBadInput)
        return st;
    shader->drawCoordTriangles(triangles);
    shader->endDraw();
    return st;
}

} // namespace

ilStatus ilSmartImage::resampleTriangles(const aw::vector<ResampleTriangle>& triangles, ilSmartImage* target)
{
    if (!target || triangles.empty())
        return ilStatusOK;
    aw::Reference<ResampleFilter> filter = createResampleFilter();
    filter->setWrapMode(ResampleFilter::eClampToEdge);

    const ResampleVertex& first = triangles[0].v[0];
    float minU = float(first.u), maxU = minU, minV = float(first.v), maxV = minV;
    float minX = float(first.x), maxX = minX, minY = float(first.y), maxY = minY;
    for (const ResampleTriangle& t : triangles)
        for (const ResampleVertex& p : t.v) {
            minU = std::min(minU, float(p.u));
            maxU = std::max(maxU, float(p.u));
            minV = std::min(minV, float(p.v));
            maxV = std::max(maxV, float(p.v));
            minX = std::min(minX, float(p.x));
            maxX = std::max(maxX, float(p.x));
            minY = std::min(minY, float(p.y));
            maxY = std::max(maxY, float(p.y));
        }
    // The source rectangle the triangles reach, cut to the bounds: beyond them the layer holds
    // nothing to read (the filter counts those texels as 0).
    const ilTile bounds = getBounds();
    const int u0 = scaleTrunc(minU), v0 = scaleTrunc(minV);
    const ilTile reach(u0, v0, 0, scaleTrunc(maxU + 0.5f) + 1 - u0, scaleTrunc(maxV + 0.5f) + 1 - v0, 1);
    const ilTile srcRect(reach, bounds);
    if (srcRect.nx <= 0 || srcRect.ny <= 0)
        return ilStatusOK;
    const int x0 = scaleTrunc(minX), y0 = scaleTrunc(minY);
    const ilTile dstRect(x0, y0, 0, scaleTrunc(maxX + 0.5f) + 1 - x0, scaleTrunc(maxY + 0.5f) + 1 - y0, 1);

    // Pixel centres at whole numbers for the callers, at halves for the resampler.
    const aw::vector<ResampleTriangle> shifted = PolygonShader::sCentredOnHalves(triangles);

    auto destination = scaleHold(new ilAWTiledImage(dstRect, NullPixel));
    aw::Reference<ilAWTiledImage> source;
    ilStatus st = scaleSourceImage(this, srcRect, source);
    const ilStatus drawn = scaleDraw(source, srcRect, destination, dstRect, filter, shifted);
    if (!st)
        st = drawn;
    const ilStatus copied = destination->copyToSmartImage(target, dstRect);
    return st ? st : copied;
}

ilStatus ilSmartImage::getScaleImage(float x, float y, float w, float h, ilSmartImage* target, int, int)
{
    if (!target)
        return ilStatusNoTarget;
    if (!(w >= 1.0f) || !(h >= 1.0f))
        return ilStatusOK;
    return resampleTriangles(getTransformTriangles(x, y, w, h), target);
}

ilStatus ilSmartImage::getScaleTile(float x, float y, float w, float h, unsigned char* buffer, int bufW, int bufH)
{
    if (!buffer)
        return ilStatusNoTarget;
    if (!(w >= 1.0f) || !(h >= 1.0f) || bufW <= 0 || bufH <= 0)
        return ilStatusOK;
    const ilTile srcRect(ilTile(scaleTrunc(x), scaleTrunc(y), 0, scaleTrunc(w), scaleTrunc(h), 1), getBounds());
    if (srcRect.nx <= 0 || srcRect.ny <= 0)
        return ilStatusOK;
    const ilTile dstRect(0, 0, 0, bufW, bufH, 1);
    aw::Reference<ResampleFilter> filter = createResampleFilter();

    // The buffer's pixels stay where no triangle reaches.
    auto destination = scaleHold(new ilAWTiledImage(ilSize(bufW, bufH, 1, 4), static_cast<const void*>(buffer)));
    ilStatus st = destination->getStatus();
    aw::Reference<ilAWTiledImage> source;
    if (const ilStatus copied = scaleSourceImage(this, srcRect, source); !st)
        st = copied;
    const ilStatus drawn = scaleDraw(source, srcRect, destination, dstRect, filter, getTransformTriangles(x, y, w, h));
    if (!st)
        st = drawn;
    (void)destination->getSubTile3D(0, 0, 0, bufW, bufH, 1, buffer, 0, 0, 0, bufW, bufH, 1, nullptr); // cannot fail
    return st;
}

void ilSmartImage::CalculateThumbnail(ilSPMemoryImg* thumbnail)
{
    if (!thumbnail)
        return;
    const int tw = thumbnail->getXsize(), th = thumbnail->getYsize();
    if (tw <= 0 || th <= 0 || thumbnail->getNumChans() != 4 || thumbnail->getDataType() != ilUChar)
        return;
    auto* pixels = static_cast<unsigned char*>(thumbnail->getDataPtr());
    const int w = getXsize(), h = getYsize();
    if (!pixels || w <= 0 || h <= 0)
        return;
    const float s = std::min(float(tw) / float(w), float(th) / float(h));
    if (s < 1.0f && getNumChans() == 4 && getDataType() == ilUChar) {
        // Reduced: every pixel counts, so that a stroke a pixel wide still shows.
        const int dw = std::min(tw, std::max(1, scaleTrunc(std::ceil(float(w) * s))));
        const int dh = std::min(th, std::max(1, scaleTrunc(std::ceil(float(h) * s))));
        ilCoverageReducer reducer(w, h, 4, s, s, dw, dh);
        constexpr int kBandRows = 64;
        std::vector<unsigned char> band(std::size_t(w) * kBandRows * 4);
        for (int y = 0; y < h; y += kBandRows) {
            const int n = std::min(kBandRows, h - y);
            (void)getSubTile3D(0, y, 0, w, n, 1, band.data(), 0, y, 0, w, n, 1, nullptr);
            for (int j = 0; j < n; ++j)
                reducer.addRow(y + j, band.data() + std::size_t(j) * w * 4);
        }
        reducer.write(pixels, std::ptrdiff_t(tw) * 4);
        return;
    }
    SetMinifyScaleMode(eFilterBilinear);
    SetMagnifyScaleMode(eFilterBilinear);
    SetScaleFactors(s, s);
    (void)getScaleTile(0.0f, 0.0f, float(w), float(h), pixels, tw, th);
}
