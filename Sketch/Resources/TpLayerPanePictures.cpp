#include "TpLayerPanePictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

// A paint gives, at a point (points, y down, origin top left), the straight RGBA colour there.
using LayerRgba = TpPictureRgba;
using LayerPaint = std::function<LayerRgba(float x, float y)>;

constexpr LayerRgba kLayerClear{0, 0, 0, 0};

LayerRgba layerGrey(float v, float a = 1.0f)
{
    return {v, v, v, a};
}

LayerRgba layerRgb(int r, int g, int b, float a = 1.0f)
{
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
}

TpPicture layerPicture(const std::string& base, int width, int height, int scale, const LayerPaint& paint)
{
    return TpInterfacePictures::sampled(base, width, height, scale, paint);
}

bool layerInRoundRect(float x, float y, float x0, float y0, float x1, float y1, float rad)
{
    if (x < x0 || x > x1 || y < y0 || y > y1)
        return false;
    const float cx = std::clamp(x, x0 + rad, x1 - rad), cy = std::clamp(y, y0 + rad, y1 - rad);
    return std::hypot(x - cx, y - cy) <= rad;
}

float layerToSegment(float px, float py, float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0, dy = y1 - y0, l2 = dx * dx + dy * dy;
    const float t = l2 > 0.0f ? std::clamp(((px - x0) * dx + (py - y0) * dy) / l2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

// The eye, open or closed, dark or (over) darker, in a 25 x 25 box.
LayerPaint eyePaint(bool open, bool over)
{
    return [open, over](float x, float y) -> LayerRgba {
        const float ink = over ? 0.15f : 0.35f;
        const float u = (x - 12.5f) / 9.0f, v = (y - 12.5f) / 5.0f;
        // The lids: two arcs meeting at the corners.
        const float lid = 1.0f - u * u;
        const float dTop = std::fabs(v + lid), dBottom = std::fabs(v - lid);
        if (std::fabs(u) <= 1.0f) {
            if (dTop * 5.0f < 0.9f)
                return layerGrey(ink);
            if (open && dBottom * 5.0f < 0.9f)
                return layerGrey(ink);
            if (open && std::hypot(x - 12.5f, y - 12.5f) < 2.8f)
                return layerGrey(ink);
            if (!open && std::fabs(v - 0.0f) < 0.2f && std::fabs(std::fmod(x, 4.0f) - 2.0f) < 0.5f && v < lid)
                return layerGrey(ink);
        }
        return kLayerClear;
    };
}

// The colour labels in the order of the layers' label numbers; "nocolor" has no colour.
const char* const kLabelNames[8] = {"nocolor", "red", "orange", "yellow", "green", "blue", "violet", "gray"};

// A colour label: a rounded tag filled with the label's colour (no colour: an empty outline).
LayerPaint labelPaint(LayerRgba colour, bool none)
{
    return [colour, none](float x, float y) -> LayerRgba {
        if (!layerInRoundRect(x, y, 6.0f, 6.0f, 19.0f, 19.0f, 3.0f))
            return kLayerClear;
        const bool edge = !layerInRoundRect(x, y, 7.0f, 7.0f, 18.0f, 18.0f, 2.0f);
        if (edge)
            return layerGrey(0.45f);
        return none ? layerGrey(0.96f) : colour;
    };
}

// The marker of the layer marking menu: a blue disc with a white ring.
LayerPaint menuMarkerPaint()
{
    return [](float x, float y) -> LayerRgba {
        const float d = std::hypot(x - 12.5f, y - 12.5f);
        if (d > 9.0f)
            return kLayerClear;
        if (d > 7.5f)
            return layerRgb(60, 110, 170);
        if (d < 2.0f)
            return layerGrey(1.0f);
        return layerRgb(118, 166, 202);
    };
}

// The slider's track (15 x 64): a groove, grey; disabled paler.
LayerPaint sliderTrackPaint(bool disabled)
{
    return [disabled](float x, float) -> LayerRgba {
        if (x < 4.0f || x > 11.0f)
            return kLayerClear;
        const bool edge = x < 5.0f || x > 10.0f;
        return layerGrey(edge ? 0.55f : (disabled ? 0.88f : 0.78f), disabled ? 0.6f : 1.0f);
    };
}

// The slider's fill (tiled): the blue of the opacity below the marker.
LayerPaint sliderFillPaint()
{
    return [](float x, float) -> LayerRgba {
        if (x < 5.0f || x > 10.0f)
            return kLayerClear;
        return layerRgb(118, 166, 202);
    };
}

// The marker (15 x 5): a dark blue bar across the slider.
LayerPaint sliderMarkerPaint()
{
    return [](float x, float y) -> LayerRgba {
        if (!layerInRoundRect(x, y, 1.0f, 0.5f, 14.0f, 4.5f, 1.5f))
            return kLayerClear;
        return layerRgb(40, 90, 150);
    };
}

// The move handle: four arrows up and down around a bar.
LayerPaint moveHandlePaint(bool over)
{
    return [over](float x, float y) -> LayerRgba {
        const float ink = over ? 0.15f : 0.4f;
        const float cx = x - 12.5f;
        const bool up = y > 4.0f && y < 10.0f && std::fabs(cx) < (y - 4.0f) * 0.9f;
        const bool down = y > 15.0f && y < 21.0f && std::fabs(cx) < (21.0f - y) * 0.9f;
        const bool bar = std::fabs(y - 12.5f) < 1.0f && std::fabs(cx) < 6.0f;
        return up || down || bar ? layerGrey(ink) : kLayerClear;
    };
}

// The transparency lock: a padlock, its shackle open when unlocked.
LayerPaint lockPaint(bool locked, bool over)
{
    return [locked, over](float x, float y) -> LayerRgba {
        const float ink = over ? 0.15f : 0.4f;
        if (layerInRoundRect(x, y, 7.0f, 12.0f, 18.0f, 20.0f, 1.5f))
            return layerGrey(ink);
        // The shackle: an arc over the body, shifted up and right when open.
        const float sx = locked ? 12.5f : 15.5f, sy = locked ? 12.0f : 10.0f;
        const float d = std::hypot(x - sx, y - sy);
        if (y < sy && std::fabs(d - 3.8f) < 0.9f)
            return layerGrey(ink);
        if (y >= sy && y < 12.5f && (std::fabs(x - (sx - 3.8f)) < 0.9f || (locked && std::fabs(x - (sx + 3.8f)) < 0.9f)))
            return layerGrey(ink);
        return kLayerClear;
    };
}

// Title bar pieces (18 high): a light gradient with a dark line below; over a little darker.
LayerPaint titlePaint(bool over, int piece, float width)
{
    return [over, piece, width](float x, float y) -> LayerRgba {
        // Rounded upper corners on the caps.
        if (piece == 0 && layerInRoundRect(x, y, 0.0f, 0.0f, 12.0f, 18.0f, 5.0f) == false && x < 5.0f && y < 5.0f)
            return kLayerClear;
        if (piece == 2 && layerInRoundRect(x, y, width - 12.0f, 0.0f, width, 18.0f, 5.0f) == false && x > width - 5.0f &&
            y < 5.0f)
            return kLayerClear;
        if (y > 17.0f)
            return layerGrey(0.55f);
        return layerGrey((over ? 0.80f : 0.86f) - 0.06f * (y / 18.0f));
    };
}

// The footer's background: the pane's light grey with a line along its top.
LayerPaint footerPaint()
{
    return [](float, float y) -> LayerRgba { return y < 1.0f ? layerGrey(0.65f) : layerRgb(226, 225, 225); };
}

// A footer button (18 x 18): a glyph in a rounded square; over lighter, down darker.
enum class FooterGlyph { eAdd,
                         eText,
                         eImport,
                         eClear };
LayerPaint footerButtonPaint(FooterGlyph glyph, int state)
{
    return [glyph, state](float x, float y) -> LayerRgba {
        if (!layerInRoundRect(x, y, 0.5f, 0.5f, 17.5f, 17.5f, 3.0f))
            return kLayerClear;
        const float face = state == 0 ? 0.93f : state == 1 ? 0.98f
                                                           : 0.80f;
        bool ink = false;
        switch (glyph) {
        case FooterGlyph::eAdd: ink = (std::fabs(x - 9.0f) < 1.0f && std::fabs(y - 9.0f) < 5.5f) ||
                                      (std::fabs(y - 9.0f) < 1.0f && std::fabs(x - 9.0f) < 5.5f);
            break;
        case FooterGlyph::eText: ink = (std::fabs(y - 4.5f) < 1.0f && std::fabs(x - 9.0f) < 5.0f) ||
                                       (std::fabs(x - 9.0f) < 1.0f && y > 4.0f && y < 14.5f);
            break;
        case FooterGlyph::eImport: ink = layerToSegment(x, y, 9.0f, 3.0f, 9.0f, 12.0f) < 1.0f ||
                                         layerToSegment(x, y, 5.5f, 8.5f, 9.0f, 12.0f) < 1.0f ||
                                         layerToSegment(x, y, 12.5f, 8.5f, 9.0f, 12.0f) < 1.0f ||
                                         (std::fabs(y - 14.5f) < 0.9f && std::fabs(x - 9.0f) < 6.0f);
            break;
        case FooterGlyph::eClear: ink = layerToSegment(x, y, 5.0f, 5.0f, 13.0f, 13.0f) < 1.0f ||
                                        layerToSegment(x, y, 13.0f, 5.0f, 5.0f, 13.0f) < 1.0f;
            break;
        }
        return ink ? layerGrey(0.25f) : layerGrey(face);
    };
}

// The blend strip: arrows either side of a light field.
LayerPaint blendArrowPaint(bool next, bool over)
{
    return [next, over](float x, float y) -> LayerRgba {
        if (!layerInRoundRect(x, y, next ? -4.0f : 0.5f, 1.0f, next ? 30.5f : 35.0f, 23.0f, 4.0f))
            return kLayerClear;
        const float u = next ? x - 13.0f : 18.0f - x; // from the base towards the tip
        const bool head = u > 0.0f && u < 6.0f && std::fabs(y - 12.0f) < (6.0f - u) * 0.9f;
        return head ? layerGrey(over ? 0.1f : 0.3f) : layerGrey(over ? 0.97f : 0.92f);
    };
}

LayerPaint blendCentrePaint()
{
    return [](float, float y) -> LayerRgba { return y < 1.0f || y > 23.0f ? kLayerClear : layerGrey(0.92f); };
}

// The bottom resize bar: the pane's grey with a grip of three short lines in the middle.
LayerPaint resizeBarPaint(float width, bool over)
{
    return [width, over](float x, float y) -> LayerRgba {
        const float mid = width * 0.5f;
        if (std::fabs(x - mid) < 8.0f && (std::fabs(y - 4.5f) < 0.5f || std::fabs(y - 6.5f) < 0.5f ||
                                          std::fabs(y - 8.5f) < 0.5f))
            return layerGrey(over ? 0.3f : 0.5f);
        return layerGrey(over ? 0.78f : 0.84f);
    };
}

// The row background (150 x 66): near white, a thin line along its bottom.
LayerPaint rowBackgroundPaint()
{
    return [](float, float y) -> LayerRgba { return y > 65.0f ? layerRgb(186, 183, 176) : layerRgb(240, 240, 240); };
}

// The name dialog's text-name button (25 x 25): a letter A, struck through while hidden.
LayerPaint textNamePaint(bool shown)
{
    return [shown](float x, float y) -> LayerRgba {
        const LayerRgba ink = shown ? layerGrey(0.2f) : layerGrey(0.55f);
        const bool letter = layerToSegment(x, y, 7.0f, 20.0f, 12.5f, 5.0f) < 1.1f ||
                            layerToSegment(x, y, 12.5f, 5.0f, 18.0f, 20.0f) < 1.1f ||
                            layerToSegment(x, y, 9.2f, 14.5f, 15.8f, 14.5f) < 0.9f;
        if (!shown && layerToSegment(x, y, 4.0f, 21.0f, 21.0f, 4.0f) < 1.2f)
            return layerRgb(200, 60, 50);
        return letter ? ink : kLayerClear;
    };
}

// The layers introduction's picture (340 x 200): a layer pane of three rows, the current one
// framed in blue with its slider and handle, pointers to the eye, the handle and the slider.
LayerPaint layersIntroPaint()
{
    return [](float x, float y) -> LayerRgba {
        const LayerRgba frame = layerRgb(118, 166, 202);
        const LayerRgba pointer = layerRgb(226, 120, 60);
        // Pointers from the notes' side to the parts.
        if (layerToSegment(x, y, 300.0f, 40.0f, 150.0f, 100.0f) < 1.2f ||   // the slider
            layerToSegment(x, y, 300.0f, 100.0f, 176.0f, 108.0f) < 1.2f ||  // the handle
            layerToSegment(x, y, 300.0f, 160.0f, 47.0f, 163.0f) < 1.2f)     // an eye
            return pointer;
        if (std::hypot(x - 300.0f, y - 40.0f) < 4.0f || std::hypot(x - 300.0f, y - 100.0f) < 4.0f ||
            std::hypot(x - 300.0f, y - 160.0f) < 4.0f)
            return pointer;
        // The pane.
        if (!layerInRoundRect(x, y, 10.0f, 10.0f, 200.0f, 190.0f, 8.0f))
            return kLayerClear;
        if (y < 28.0f)
            return layerGrey(0.78f); // the title
        const int row = static_cast<int>((y - 28.0f) / 54.0f);
        const float top = 28.0f + row * 54.0f;
        if (row > 2)
            return layerGrey(0.8f);
        const bool current = row == 1;
        if (current && (x < 13.0f || x > 197.0f || y < top + 2.0f || y > top + 52.0f))
            return frame;
        // The eye, the thumbnail with a stroke, and on the current row the slider and handle.
        if (std::fabs(std::hypot((x - 36.0f) / 9.0f, (y - top - 27.0f) / 5.0f) - 1.0f) < 0.12f ||
            std::hypot(x - 36.0f, y - top - 27.0f) < 2.5f)
            return layerGrey(0.3f);
        if (x > 56.0f && x < 126.0f && y > top + 8.0f && y < top + 46.0f) {
            if (layerToSegment(x, y, 64.0f, top + 38.0f, 118.0f, top + 16.0f) < 2.0f + row)
                return row == 0 ? layerRgb(80, 140, 220) : row == 1 ? layerRgb(226, 80, 72) : layerRgb(110, 190, 90);
            return layerGrey(1.0f);
        }
        if (current && x > 144.0f && x < 156.0f && y > top + 6.0f && y < top + 48.0f)
            return y > top + 24.0f ? frame : layerGrey(0.9f);
        if (current && layerInRoundRect(x, y, 168.0f, top + 16.0f, 186.0f, top + 38.0f, 3.0f) &&
            std::fmod(y - top - 16.0f, 6.0f) < 2.0f)
            return layerGrey(0.35f);
        return current ? layerRgb(232, 238, 244) : layerGrey(0.94f);
    };
}

// A small overlay badge (16 x 16) with a letter-like glyph.
LayerPaint badgePaint(LayerRgba colour, int kind)
{
    return [colour, kind](float x, float y) -> LayerRgba {
        if (!layerInRoundRect(x, y, 0.5f, 0.5f, 15.5f, 15.5f, 3.0f))
            return kLayerClear;
        bool ink = false;
        if (kind == 0) // 3D: a cube's corner
            ink = layerToSegment(x, y, 8.0f, 3.0f, 8.0f, 8.5f) < 0.8f || layerToSegment(x, y, 8.0f, 8.5f, 3.5f, 12.0f) < 0.8f ||
                  layerToSegment(x, y, 8.0f, 8.5f, 12.5f, 12.0f) < 0.8f;
        else if (kind == 1) // text: a T
            ink = (std::fabs(y - 4.0f) < 0.9f && std::fabs(x - 8.0f) < 4.5f) || (std::fabs(x - 8.0f) < 0.9f && y > 4.0f && y < 13.0f);
        else // lock
            ink = layerInRoundRect(x, y, 4.0f, 7.5f, 12.0f, 13.0f, 1.0f) ||
                  (y < 7.5f && std::fabs(std::hypot(x - 8.0f, y - 7.5f) - 2.8f) < 0.8f);
        return ink ? layerGrey(1.0f) : colour;
    };
}

// A move mark (a small arrow pair) in a colour.
LayerPaint moveMarkPaint(LayerRgba colour)
{
    return [colour](float x, float y) -> LayerRgba {
        const float cx = x - 12.5f;
        const bool up = y > 4.0f && y < 10.0f && std::fabs(cx) < (y - 4.0f) * 0.9f;
        const bool down = y > 15.0f && y < 21.0f && std::fabs(cx) < (21.0f - y) * 0.9f;
        return up || down ? colour : kLayerClear;
    };
}

// A name card part: a rounded plate with a label bar.
LayerPaint cardPaint(LayerRgba colour, float width, float height)
{
    return [colour, width, height](float x, float y) -> LayerRgba {
        if (!layerInRoundRect(x, y, 0.5f, 0.5f, width - 0.5f, height - 0.5f, 3.0f))
            return kLayerClear;
        return colour;
    };
}

// The camera: a body and a lens.
LayerPaint cameraPaint()
{
    return [](float x, float y) -> LayerRgba {
        if (std::fabs(std::hypot(x - 32.0f, y - 34.0f) - 10.0f) < 2.0f)
            return layerGrey(0.3f);
        if (layerInRoundRect(x, y, 8.0f, 18.0f, 56.0f, 52.0f, 4.0f))
            return layerGrey(0.6f);
        if (layerInRoundRect(x, y, 22.0f, 12.0f, 42.0f, 20.0f, 2.0f))
            return layerGrey(0.6f);
        return kLayerClear;
    };
}

// A digit in seven segments, 32 x 64, dark grey.
LayerPaint digitPaint(int digit)
{
    static const std::array<int, 10> kSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const int on = kSegments[static_cast<std::size_t>(digit)];
    return [on](float x, float y) -> LayerRgba {
        // Segments a (top), b, c (right), d (bottom), e, f (left), g (middle).
        const float l = 8.0f, r = 24.0f, t = 14.0f, m = 32.0f, b = 50.0f, w = 2.0f;
        const bool seg[7] = {layerToSegment(x, y, l, t, r, t) < w, layerToSegment(x, y, r, t, r, m) < w,
                             layerToSegment(x, y, r, m, r, b) < w, layerToSegment(x, y, l, b, r, b) < w,
                             layerToSegment(x, y, l, m, l, b) < w, layerToSegment(x, y, l, t, l, m) < w,
                             layerToSegment(x, y, l, m, r, m) < w};
        for (int i = 0; i < 7; ++i)
            if (seg[i] && (on & (1 << i)) != 0)
                return layerGrey(0.35f);
        return kLayerClear;
    };
}

} // namespace

std::vector<TpPicture> TpLayerPanePictures::all(int scale)
{
    std::vector<TpPicture> out;
    auto add = [&out, scale](const std::string& base, int w, int h, const LayerPaint& paint) {
        out.push_back(layerPicture(base, w, h, scale, paint));
    };
    // Rows.
    add("LayerEye", 25, 25, eyePaint(true, false));
    add("LayerEyeOver", 25, 25, eyePaint(true, true));
    add("LayerEyeClose", 25, 25, eyePaint(false, false));
    add("LayerEyeCloseOver", 25, 25, eyePaint(false, true));
    for (int i = 0; i < 8; ++i) {
        TpPictureRgba colour{};
        const bool none = !TpLayerPanePictures::labelColour(i, colour);
        add(std::string("layer_mm_label_") + kLabelNames[i], 25, 25, labelPaint(none ? layerGrey(0.96f) : colour, none));
    }
    add("PrimeMMBlue", 25, 25, menuMarkerPaint());
    add("SliderBkg", 15, 64, sliderTrackPaint(false));
    add("SliderBkg_disabled", 15, 64, sliderTrackPaint(true));
    add("SliderMid", 15, 64, sliderFillPaint());
    add("PosBlue", 15, 5, sliderMarkerPaint());
    add("LayerMove", 25, 25, moveHandlePaint(false));
    add("LayerMoveOver", 25, 25, moveHandlePaint(true));
    add("LayerUnlockTrans", 25, 25, lockPaint(false, false));
    add("LayerUnlockTransOver", 25, 25, lockPaint(false, true));
    add("LayerLockTrans", 25, 25, lockPaint(true, false));
    add("LayerLockTransOver", 25, 25, lockPaint(true, true));
    // Title, footer, blend strip, resize bar.
    for (bool over : {false, true}) {
        const std::string suffix = over ? "Over" : "";
        add("LayerEditorTitleLeft" + suffix, 6, 18, titlePaint(over, 0, 6));
        add("LayerEditorTitleMid" + suffix, 6, 18, titlePaint(over, 1, 6));
        add("LayerEditorTitleRight" + suffix, 6, 18, titlePaint(over, 2, 6));
    }
    add("LayerEditor_icon_bar", 167, 68, footerPaint());
    const struct {
        const char* base;
        FooterGlyph glyph;
    } buttons[4] = {{"layer_control_addbutton", FooterGlyph::eAdd},
                    {"layer_control_textbutton", FooterGlyph::eText},
                    {"layer_control_importbutton", FooterGlyph::eImport},
                    {"layer_control_clearbutton", FooterGlyph::eClear}};
    for (const auto& b : buttons) {
        add(b.base, 18, 18, footerButtonPaint(b.glyph, 0));
        add(std::string(b.base) + "_over", 18, 18, footerButtonPaint(b.glyph, 1));
        add(std::string(b.base) + "_down", 18, 18, footerButtonPaint(b.glyph, 2));
    }
    add("layer_blending_previous", 31, 24, blendArrowPaint(false, false));
    add("layer_blending_previous_over", 31, 24, blendArrowPaint(false, true));
    add("layer_blending_next", 31, 24, blendArrowPaint(true, false));
    add("layer_blending_next_over", 31, 24, blendArrowPaint(true, true));
    add("layer_blending_center", 86, 24, blendCentrePaint());
    add("layer_bottom_resize_bar", 169, 13, resizeBarPaint(169, false));
    add("layer_bottom_resize_bar_over", 169, 13, resizeBarPaint(169, true));
    // What row pictures are composed of.
    add("LayerEditorBackground", 150, 66, rowBackgroundPaint());
    add("3DOverlayImage", 16, 16, badgePaint(layerRgb(150, 100, 170), 0));
    add("TextOverlayImage", 16, 16, badgePaint(layerRgb(90, 120, 160), 1));
    add("LockOverlayImage", 16, 16, badgePaint(layerGrey(0.35f), 2));
    add("LockTransparencyOverlayImage", 16, 16, badgePaint(layerRgb(118, 166, 202), 2));
    add("MoveLayerBlue", 25, 25, moveMarkPaint(layerRgb(118, 166, 202)));
    add("MoveLayerGray", 25, 25, moveMarkPaint(layerGrey(0.5f)));
    add("MoveLayerYellow", 25, 25, moveMarkPaint(layerRgb(230, 200, 60)));
    add("TextLayerImage", 78, 20, cardPaint(layerGrey(0.55f), 78, 20));
    add("TextTextImage", 78, 20, cardPaint(layerRgb(90, 120, 160), 78, 20));
    add("Text3DLayerImage", 120, 54, cardPaint(layerRgb(150, 100, 170), 120, 54));
    add("TextBackgroundImage", 140, 64, cardPaint(layerGrey(0.75f), 140, 64));
    add("CameraImage", 64, 64, cameraPaint());
    for (int d = 0; d <= 9; ++d)
        add("Number" + std::to_string(d) + "Image", 32, 64, digitPaint(d));
    // The layer name dialog's button and the layers introduction.
    add("TextNameShow", 25, 25, textNamePaint(true));
    add("TextNameHide", 25, 25, textNamePaint(false));
    add("Layers_Intro", 340, 200, layersIntroPaint());
    return out;
}

awUtil::Error TpLayerPanePictures::writeAll(const awString::IString& folder)
{
    std::vector<TpPicture> pictures = all(1);
    for (TpPicture& picture : all(2))
        pictures.push_back(std::move(picture));
    return TpInterfacePictures::writeInto(folder, pictures);
}

bool TpLayerPanePictures::labelColour(int label, TpPictureRgba& colour)
{
    static const LayerRgba colours[8] = {{},
                                         layerRgb(226, 80, 72),
                                         layerRgb(240, 150, 60),
                                         layerRgb(236, 210, 70),
                                         layerRgb(110, 190, 90),
                                         layerRgb(80, 140, 220),
                                         layerRgb(160, 110, 200),
                                         layerGrey(0.6f)};
    if (label < 1 || label > 7)
        return false;
    colour = colours[label];
    return true;
}
