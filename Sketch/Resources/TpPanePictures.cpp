#include "TpPanePictures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// A shade gives, at a point (points, y down, origin top left), the straight RGBA colour there.
using Rgba = TpPictureRgba;
using Shade = std::function<Rgba(float x, float y)>;

// The look of a state: the body's grey and the picture's opacity.
struct StateLook {
    const char* suffix;
    float grey;
    float alpha;
};
constexpr StateLook kNormal{"", 0.62f, 1.0f};
constexpr StateLook kOver{"_over", 0.50f, 1.0f};
constexpr StateLook kPressed{"_pressed", 0.38f, 1.0f};
constexpr StateLook kDisabled{"_disabled", 0.62f, 0.45f};

TpPicture render(const std::string& base, int width, int height, int scale, const Shade& shade)
{
    return TpInterfacePictures::sampled(base, width, height, scale, shade);
}

// Inside a rectangle with rounded corners of radius rad (0 square).
bool inRoundRect(float x, float y, float x0, float y0, float x1, float y1, float rad)
{
    if (x < x0 || x > x1 || y < y0 || y > y1)
        return false;
    const float cx = std::clamp(x, x0 + rad, x1 - rad), cy = std::clamp(y, y0 + rad, y1 - rad);
    return std::hypot(x - cx, y - cy) <= rad;
}

Rgba grey(float v, float alpha)
{
    return {v, v, v, alpha};
}

// The close button: a grey disc with a white cross.
Shade closeButton(const StateLook& look)
{
    return [look](float x, float y) -> Rgba {
        const float dx = x - 6.5f, dy = y - 6.5f;
        if (std::hypot(dx, dy) > 6.0f)
            return {0, 0, 0, 0};
        const bool cross = std::fabs(std::fabs(dx) - std::fabs(dy)) < 1.1f && std::fabs(dx) < 3.2f;
        return cross ? grey(1.0f, look.alpha) : grey(look.grey, look.alpha);
    };
}

// The track along the bar: light, with darker edges along its length; pressed a little darker.
Shade track(bool vertical, bool pressed)
{
    return [vertical, pressed](float x, float y) -> Rgba {
        const float across = vertical ? x : y;
        const float base = pressed ? 0.80f : 0.88f;
        return grey(across < 1.0f || across > 15.0f ? base - 0.15f : base, 1.0f);
    };
}

// An arrow button: a rounded square with a white triangle pointing along (dx, dy).
Shade arrow(float dx, float dy, const StateLook& look)
{
    return [dx, dy, look](float x, float y) -> Rgba {
        if (!inRoundRect(x, y, 0.5f, 0.5f, 13.5f, 13.5f, 3.0f))
            return {0, 0, 0, 0};
        // Along the arrow (from its base to its tip) and across it.
        const float u = (x - 7.0f) * dx + (y - 7.0f) * dy, v = (x - 7.0f) * -dy + (y - 7.0f) * dx;
        const bool head = u > -2.5f && u < 2.5f && std::fabs(v) < (2.5f - u) * 0.9f;
        return head ? grey(1.0f, look.alpha) : grey(look.grey, look.alpha);
    };
}

// A piece of the thumb, 14 across: its start cap (rounded at the start), the middle or the end cap.
enum class ThumbPiece { eStart,
                        eMiddle,
                        eEnd };
Shade thumb(bool vertical, ThumbPiece piece, const StateLook& look)
{
    return [vertical, piece, look](float x, float y) -> Rgba {
        const float across = vertical ? x : y, along = vertical ? y : x;
        if (across < 1.0f || across > 13.0f)
            return {0, 0, 0, 0};
        const float c = std::fabs(across - 7.0f);
        if (piece == ThumbPiece::eStart && along < 5.0f && std::hypot(c > 1.0f ? c - 1.0f : 0.0f, 5.0f - along) > 5.0f)
            return {0, 0, 0, 0};
        if (piece == ThumbPiece::eEnd && std::hypot(c > 1.0f ? c - 1.0f : 0.0f, along) > 5.0f)
            return {0, 0, 0, 0};
        return grey(look.grey - 0.1f, look.alpha);
    };
}

} // namespace

std::vector<TpPicture> TpPanePictures::all(int scale)
{
    std::vector<TpPicture> out;
    for (const StateLook& look : {kNormal, kOver})
        out.push_back(render(std::string("pane_close") + look.suffix, 13, 13, scale, closeButton(look)));
    for (bool vertical : {true, false}) {
        const std::string bkg = vertical ? "scrollbar_v_bkg" : "scrollbar_h_bkg";
        out.push_back(render(bkg, 16, 16, scale, track(vertical, false)));
        out.push_back(render(bkg + "_pressed", 16, 16, scale, track(vertical, true)));
        struct Arrow {
            const char* name;
            float dx, dy;
        };
        const Arrow arrows[2] = {vertical ? Arrow{"scrollbar_up", 0, -1} : Arrow{"scrollbar_left", -1, 0},
                                 vertical ? Arrow{"scrollbar_down", 0, 1} : Arrow{"scrollbar_right", 1, 0}};
        for (const Arrow& a : arrows)
            for (const StateLook& look : {kNormal, kOver, kPressed, kDisabled})
                out.push_back(render(std::string(a.name) + look.suffix, 14, 14, scale, arrow(a.dx, a.dy, look)));
        const struct {
            const char* name;
            ThumbPiece piece;
            int length;
        } pieces[3] = {{vertical ? "scrollbar_vdrg_top" : "scrollbar_hdrg_left", ThumbPiece::eStart, 5},
                       {vertical ? "scrollbar_vdrg_mid" : "scrollbar_hdrg_mid", ThumbPiece::eMiddle, 4},
                       {vertical ? "scrollbar_vdrg_btm" : "scrollbar_hdrg_right", ThumbPiece::eEnd, 5}};
        for (const auto& piece : pieces)
            for (const StateLook& look : {kNormal, kOver, kPressed}) {
                const int w = vertical ? 14 : piece.length, h = vertical ? piece.length : 14;
                out.push_back(render(std::string(piece.name) + look.suffix, w, h, scale, thumb(vertical, piece.piece, look)));
            }
    }
    return out;
}

awUtil::Error TpPanePictures::writeAll(const awString::IString& folder)
{
    std::vector<TpPicture> pictures = all(1);
    for (TpPicture& picture : all(2))
        pictures.push_back(std::move(picture));
    return TpInterfacePictures::writeInto(folder, pictures);
}
