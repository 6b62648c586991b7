/*
 * Supplies the drawing used while no painter is installed, and the slot that holds an installed
 * one. Callers fetch the current drawing through sInstalled(), which falls back to the built-in
 * object. That object keeps no state between calls and writes straight into the image's 32-bit
 * pixels, so the installed pointer is the only thing shared here.
 */
#include "TpOverlayDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
class BuiltInOverlayDrawing final : public TpOverlayDrawing {
public:
    void textSize(const char* utf8, int& width, int& height) override
    {
        // A fixed cell per character of the usual overlay font size.
        width = 7 * static_cast<int>(std::strlen(utf8)) + 4;
        height = 15;
    }
    void drawText(ilSPMemoryImg* image, const char*) override
    {
        if (image && image->getDataPtr())
            std::memset(image->getDataPtr(), 0,
                        static_cast<std::size_t>(image->getWidth()) * image->getHeight() * 4u);
    }
    // Undoes the turn and the squish for each pixel centre, which makes the ellipse a plain circle
    // of the given radius and its distance a single subtraction. Pixels the line does not reach
    // keep their value.
    void strokeEllipse(ilSPMemoryImg* image, float cx, float cy, float radius, float squish, float angle,
                       const float rgba[4], float width) override
    {
        if (!image || !image->getDataPtr() || radius <= 0.0f)
            return;
        const int w = image->getWidth(), h = image->getHeight();
        auto* pixels = static_cast<std::uint32_t*>(image->getDataPtr());
        const double turn = -angle * 3.14159265358979323846 / 180.0;
        const double cs = std::cos(turn), sn = std::sin(turn);
        // Keeps the division by ry defined when squish is 0.
        const double ry = std::max(1e-3, static_cast<double>(radius) * squish);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const double px = i + 0.5 - cx, py = j + 0.5 - cy;
                const double u = px * cs - py * sn, v = (px * sn + py * cs) * radius / ry;
                const double distance = std::fabs(std::hypot(u, v) - radius);
                // Cover falls from 1 to 0 over one pixel at the line's edge: at width 2, a
                // distance of 0.5 gives 1, 1.0 gives 0.5 and 1.5 gives 0.
                const double cover = std::clamp(width * 0.5 + 0.5 - distance, 0.0, 1.0);
                if (cover <= 0.0)
                    continue;
                const double a = cover * rgba[3];
                std::uint32_t& d = pixels[static_cast<std::size_t>(j) * w + i];
                std::uint32_t out = 0;
                for (int c = 0; c < 4; ++c) {
                    // The colour is premultiplied here, and channel 3 takes 1 so that it adds the
                    // alpha itself. White at a = 0.5 over a transparent pixel gives 128 in all
                    // four bytes.
                    const double s = (c == 3 ? 1.0 : rgba[c]) * a;
                    const double dst = ((d >> (8 * c)) & 0xFFu) / 255.0;
                    const double v8 = std::round((s + dst * (1.0 - a)) * 255.0);
                    out |= static_cast<std::uint32_t>(std::clamp(v8, 0.0, 255.0)) << (8 * c);
                }
                d = out;
            }
    }
};

BuiltInOverlayDrawing s_builtInDrawing;
TpOverlayDrawing* s_installedDrawing = nullptr;
} // namespace

TpOverlayDrawing::~TpOverlayDrawing() = default;

// The drawing must stay alive while it is installed, since sInstalled() dereferences the stored
// pointer.
void TpOverlayDrawing::sInstall(TpOverlayDrawing* drawing) { s_installedDrawing = drawing; }

TpOverlayDrawing& TpOverlayDrawing::sInstalled()
{
    return s_installedDrawing ? *s_installedDrawing : static_cast<TpOverlayDrawing&>(s_builtInDrawing);
}
