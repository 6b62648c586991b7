#pragma once
// What the guide tests share: handle pictures that remember their names (a square of a chosen
// side, doubled for an "@2x" name; a name can be made missing or make the load throw), a
// handler that records every call of the three handler interfaces, pen samples in window
// pixels, and a memory canvas with its window rectangle set.

#include "../../../Canvas/Tests/PictureResources.h"
#include "../../Framework/Tests/ToolsTestSupport.h"

#include "HDImageUtil.h"
#include "TpGuidePen.h"
#include "IGuideManipulators.h"
#include "TpLSVBase.h"

#include "PaintManager.h"
#include "awResourceManager.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class GuidePictures final : public PictureResources {
public:
    GuidePictures()
    {
        awResourceManager::installPlatformManager(this);
        awResourceManager::makeMeTheOne();
    }
    ~GuidePictures() override
    {
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
    }
    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString& name) override
    {
        const std::string plain = name.asUTF8();
        if (throwing.count(plain))
            throw std::runtime_error("unreadable picture");
        if (missing.count(plain))
            return nullptr;
        const std::string asked = mode() == eHighResolution ? HDImageUtil::name2x(name).asUTF8() : plain;
        const int base = sides.count(plain) ? sides[plain] : 42;
        const int side = mode() == eHighResolution ? 2 * base : base;
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(side, side, 1, 4), ilUChar, ilInterleaved));
        auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
        for (int i = 0; i < side * side; ++i)
            p[i] = 0xFF204080u;
        names[image.get()] = asked;
        return image;
    }
    // The name an image was loaded under; empty for another image.
    std::string nameOf(ilSPMemoryImg* image) const
    {
        auto it = names.find(image);
        return it == names.end() ? std::string() : it->second;
    }

    std::map<std::string, int> sides;
    std::set<std::string> missing;
    std::set<std::string> throwing;
    std::map<ilSPMemoryImg*, std::string> names;
};

// One recorder for the ruler's and the ellipse's handler interfaces (RecordingCurveHandler
// forwards the French curve's to it); every call appends its name (and value).
class RecordingGuideHandler final : public IRulerManipulatorHandler, public IEllipseManipulatorHandler {
public:
    using FloatPoint = ilXYobj<ilXYstruct<float>, float>;
    // The guide's centre for the ruler and ellipse (the French curve's truncated).
    FloatPoint centre{500.0f, 400.0f};
    float scale = 1.0f;
    std::vector<std::string> calls;
    std::vector<TpManipPoint> points;
    std::vector<float> values;

    FloatPoint getCenter() const override { return centre; }
    void onManipulateBegin() override { calls.push_back("begin"); }
    void onManipulateEnd() override { calls.push_back("end"); }
    void onMove(const TpManipPoint& p) override { record("move", p); }
    void onRotate(const TpManipPoint& p) override { record("rotatePoint", p); }
    void onClose() override { calls.push_back("close"); }
    void onResetRotate() override { calls.push_back("resetRotate"); }
    void onResetPosition() override { calls.push_back("resetPosition"); }
    void onMoveBegin() override { calls.push_back("moveBegin"); }
    void onMoveEnd() override { calls.push_back("moveEnd"); }
    float getRotate() const override { return 0.0f; }
    float getScale() const override { return scale; }
    void onRotate(float a) override { record("rotate", a); }
    void onScale(float r) override { record("scale", r); }
    void onNonProportionChange(float r) override { record("proportion", r); }
    void onResetNonProportion() override { calls.push_back("resetProportion"); }
    void onResetScale() override { calls.push_back("resetScale"); }
    void onSwitchCurve() { calls.push_back("switch"); }
    void onFlip() { calls.push_back("flip"); }

    IRulerManipulatorHandler* ruler() { return this; }
    IEllipseManipulatorHandler* ellipse() { return this; }

private:
    void record(const char* name, const TpManipPoint& p)
    {
        calls.push_back(name);
        points.push_back(p);
    }
    void record(const char* name, float v)
    {
        calls.push_back(name);
        values.push_back(v);
    }
};

// The French curve's handler asks for an integer centre: the recorder's, truncated.
class RecordingCurveHandler final : public IFrenchCurveManipulatorHandler {
public:
    explicit RecordingCurveHandler(RecordingGuideHandler& to) : m_to(to) {}
    TpManipPoint getCenter() const override
    {
        return TpManipPoint(static_cast<int>(m_to.centre.x), static_cast<int>(m_to.centre.y));
    }
    void onManipulateBegin() override { m_to.onManipulateBegin(); }
    void onManipulateEnd() override { m_to.onManipulateEnd(); }
    void onMove(const TpManipPoint& p) override { m_to.onMove(p); }
    void onMoveBegin() override { m_to.onMoveBegin(); }
    void onMoveEnd() override { m_to.onMoveEnd(); }
    float getRotate() const override { return 0.0f; }
    float getScale() const override { return m_to.scale; }
    void onRotate(float a) override { m_to.onRotate(a); }
    void onResetRotate() override { m_to.onResetRotate(); }
    void onScale(float s) override { m_to.onScale(s); }
    void onResetScale() override { m_to.onResetScale(); }
    void onSwitchCurve() override { m_to.onSwitchCurve(); }
    void onFlip() override { m_to.onFlip(); }
    void onClose() override { m_to.onClose(); }

private:
    RecordingGuideHandler& m_to;
};

// A pen sample at window pixel (x, y) for a view scale.
inline TpPenEvent guidePen(float x, float y, float scale = 1.0f)
{
    return TpPenEvent(x / scale, y / scale, 0.5f, 0u, TpPenEvent::eDeviceMouse, scale);
}

// Every painted pixel of the current layer (alpha above 0), as its centre in window pixels.
inline std::vector<TpGuidePoint> paintedWindowPixels()
{
    std::vector<TpGuidePoint> out;
    ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
    if (image == nullptr)
        return out;
    const int w = image->getWidth(), h = image->getHeight();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    if (image->getTile3D(0, 0, 0, w, h, 1, pixels.data()) != ilStatusOK)
        return out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] >> 24) !=
                0) {
                float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                PaintCore.LayerStackToScreenCoords(px, py, PaintManager::kCurrentSlot);
                out.emplace_back(px, py);
            }
    return out;
}

// The ellipse about centre with semi-axes a and b, turned by turn radians (counter-clockwise on
// the y-up window), sampled densely enough (4000 points) to measure distances to a tenth of a pixel.
inline std::vector<TpGuidePoint> sampledEllipse(const TpGuidePoint& centre, float a, float b, float turn = 0.0f)
{
    std::vector<TpGuidePoint> curve;
    const float ct = std::cos(turn), st = std::sin(turn);
    for (int i = 0; i < 4000; ++i) {
        const float t = static_cast<float>(i) * 2.0f * 3.14159265f / 4000.0f;
        const float u = a * std::cos(t), v = b * std::sin(t);
        curve.emplace_back(centre.x + u * ct - v * st, centre.y + u * st + v * ct);
    }
    return curve;
}

// The greatest distance of any of points from the nearest of samples.
inline float farthestFrom(const std::vector<TpGuidePoint>& points, const std::vector<TpGuidePoint>& samples)
{
    float worst = 0.0f;
    for (const TpGuidePoint& p : points) {
        float nearest = 1e9f;
        for (const TpGuidePoint& q : samples)
            nearest = std::min(nearest, std::hypot(q.x - p.x, q.y - p.y));
        worst = std::max(worst, nearest);
    }
    return worst;
}

class GuideCanvasFixture : public ToolCanvasFixture {
protected:
    void makeGuideCanvas(int width, int height, float scale = 1.0f)
    {
        makeCanvas(width, height, scale);
        controller->setWindowRectangle(0, 0, width, height);
    }
    TpLSVBase* viewer() { return controller->getLayerStackViewer(); }
    // The overlay showing image: its corner and opacity; false when it is not shown.
    bool overlayOf(ilSPMemoryImg* image, int& x, int& y, float& opacity)
    {
        ilTile bounds;
        int z = 0;
        return image != nullptr && viewer()->getManipOverlayInformation(image, x, y, bounds, opacity, z);
    }
    // The name of the picture the overlay with id shows.
    std::string shownName(unsigned id)
    {
        ilSPMemoryImg* image = nullptr;
        int x = 0, y = 0, z = 0;
        float opacity = 0;
        ilTile bounds;
        if (!viewer()->getManipOverlayInformation(id, &image, x, y, bounds, opacity, z))
            return {};
        return pictures.nameOf(image);
    }

    GuidePictures pictures;
};
