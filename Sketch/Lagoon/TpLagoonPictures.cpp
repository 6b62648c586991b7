#include "TpLagoonPictures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

struct Rgba {
    float r, g, b, a;
};

std::uint32_t packStraight(const Rgba& c)
{
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

// A picture of w x h points at the scale; shade gives the colour at a point (x right, y up from
// the lower-left corner, in points), sampled once at each pixel centre.
TpPicture paint(const std::string& base, int scale, int w, int h, const std::function<Rgba(float, float)>& shade)
{
    TpPicture picture;
    picture.name = base;
    if (scale == 2) {
        const std::size_t dot = picture.name.rfind('.');
        picture.name.insert(dot == std::string::npos ? picture.name.size() : dot, "@2x");
    }
    picture.width = w * scale;
    picture.height = h * scale;
    picture.pixels.assign(static_cast<std::size_t>(picture.width * picture.height), 0u);
    for (int row = 0; row < picture.height; ++row)
        for (int col = 0; col < picture.width; ++col) {
            const float x = (static_cast<float>(col) + 0.5f) / static_cast<float>(scale);
            // Pixels are stored top row first; y counts up from the bottom.
            const float y = static_cast<float>(h) - (static_cast<float>(row) + 0.5f) / static_cast<float>(scale);
            picture.pixels[static_cast<std::size_t>(row * picture.width + col)] = packStraight(shade(x, y));
        }
    return picture;
}

struct Spot {
    float x, y, r;
};

// The layouts' spots (x, y, r in points): right-handed lagoon; the left one mirrors the buttons.
const Spot kRightSpots[] = {{55, 131, 26}, {96, 111, 35}, {131, 87, 25}, {159, 56, 25}, {179, 18, 25}, {6, 141, 20},
                            {17, 60, 15},  {16, 87, 15},  {16, 16, 15},  {94, 16, 15},  {128, 16, 13}};
const Spot kLeftSpots[] = {{196, 131, 26}, {154, 111, 35}, {120, 87, 25}, {92, 56, 25},  {73, 18, 25}, {245, 141, 20},
                           {235, 60, 15},  {234, 87, 15},  {234, 16, 15}, {120, 16, 15}, {154, 16, 13}};

const Rgba kClear{0, 0, 0, 0};
const Rgba kPanel{0.20f, 0.23f, 0.27f, 0.92f};
const Rgba kRim{0.35f, 0.40f, 0.46f, 0.95f};

float distance(float x, float y, float cx, float cy) { return std::hypot(x - cx, y - cy); }

// The lagoon: a quarter ellipse from its corner with a disc under every spot (3 points wider),
// so every spot lies on opaque pixels and some of the panel lies outside every spot.
TpPicture lagoon(int scale, bool left)
{
    const Spot* spots = left ? kLeftSpots : kRightSpots;
    const float w = TpLagoonPictures::kPanelWidth;
    return paint(left ? "SketchLagoon_L.png" : "SketchLagoon.png", scale, TpLagoonPictures::kPanelWidth,
                 TpLagoonPictures::kPanelHeight, [=](float x, float y) {
                     const float fx = (left ? w - x : x) / 205.0f, fy = y / 150.0f;
                     const float e = fx * fx + fy * fy;
                     bool on = e <= 1.0f;
                     for (int i = 0; i < 11 && !on; ++i)
                         on = distance(x, y, spots[i].x, spots[i].y) <= spots[i].r + 3.0f;
                     if (!on)
                         return kClear;
                     return e > 0.96f && e <= 1.0f ? kRim : kPanel;
                 });
}

Rgba menuColour(int menu)
{
    static const Rgba colours[12] = {{0.30f, 0.55f, 0.85f, 1}, {0.85f, 0.55f, 0.25f, 1}, {0.80f, 0.30f, 0.45f, 1},
                                     {0.35f, 0.70f, 0.45f, 1}, {0.60f, 0.45f, 0.80f, 1}, {0.55f, 0.60f, 0.65f, 1},
                                     {0.55f, 0.60f, 0.65f, 1}, {0.20f, 0.65f, 0.70f, 1}, {0.75f, 0.70f, 0.25f, 1},
                                     {0.65f, 0.35f, 0.25f, 1}, {0.40f, 0.40f, 0.75f, 1}, {0.50f, 0.75f, 0.30f, 1}};
    return colours[menu];
}

Rgba lighter(Rgba c, float t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a}; }
Rgba darker(Rgba c, float t) { return {c.r * (1 - t), c.g * (1 - t), c.b * (1 - t), c.a}; }

// A round button of radius r (points) in a square of 2r + 2: a disc with a light ring.
Rgba button(float x, float y, float r, Rgba colour)
{
    const float c = r + 1.0f;
    const float d = distance(x, y, c, c);
    if (d > r)
        return kClear;
    if (d > r - 2.0f)
        return lighter(colour, 0.5f);
    return colour;
}

// An arrow across a button: pointing left (undo) or right (redo).
bool arrow(float x, float y, float r, bool right)
{
    const float c = r + 1.0f;
    float dx = x - c;
    const float dy = y - c;
    if (!right)
        dx = -dx;
    const float half = r * 0.55f;
    const bool shaft = dx > -half && dx < half * 0.2f && std::fabs(dy) < r * 0.12f;
    const bool head = dx >= half * 0.2f && dx < half && std::fabs(dy) < (half - dx) * 0.9f;
    return shaft || head;
}

// The seven lagoon menus' buttons, then the five plain ones the preferences' lagoon editor offers
// besides them.
constexpr int kMenuButtonCount = 12;
const char* const kMenuBases[kMenuButtonCount] = {"ToolsMM",    "BrushesMM",  "ColoursMM",  "EditMM",
                                                  "FileMM",     "NubMM",      "NubMMRight", "Generic1MM",
                                                  "Generic2MM", "Generic3MM", "Generic4MM", "Generic5MM"};
const float kMenuRadii[kMenuButtonCount] = {26, 35, 25, 25, 25, 20, 20, 25, 25, 25, 25, 25};

void menuButtons(std::vector<TpPicture>& out, int scale)
{
    for (int m = 0; m < kMenuButtonCount; ++m) {
        const float r = kMenuRadii[m];
        const int side = static_cast<int>(2 * r + 2);
        const Rgba colour = menuColour(m);
        const struct {
            const char* suffix;
            Rgba colour;
        } states[] = {{".png", colour}, {"_over.png", lighter(colour, 0.35f)}, {"_pressed.png", darker(colour, 0.3f)}};
        for (const auto& state : states)
            out.push_back(paint(std::string(kMenuBases[m]) + state.suffix, scale, side, side, [=](float x, float y) {
                Rgba c = button(x, y, r, state.colour);
                // A dot in the middle tells the menus apart from the plain buttons.
                if (c.a > 0 && distance(x, y, r + 1, r + 1) < r * 0.25f)
                    c = lighter(c, 0.8f);
                return c;
            }));
    }
}

void undoRedo(std::vector<TpPicture>& out, int scale)
{
    const struct {
        const char* base;
        float r;
        bool right;
    } kinds[] = {{"undo_button", 15, false}, {"redo_button", 13, true}};
    const Rgba face{0.85f, 0.86f, 0.88f, 1};
    for (const auto& k : kinds) {
        const int side = static_cast<int>(2 * k.r + 2);
        const struct {
            const char* suffix;
            Rgba colour;
            Rgba mark;
        } states[] = {{".png", face, {0.15f, 0.15f, 0.18f, 1}},
                      {"_dim.png", {0.5f, 0.5f, 0.52f, 0.5f}, {0.3f, 0.3f, 0.3f, 0.5f}},
                      {"_over.png", {1, 1, 1, 1}, {0.1f, 0.3f, 0.7f, 1}},
                      {"_press.png", {0.6f, 0.62f, 0.66f, 1}, {0.05f, 0.05f, 0.08f, 1}}};
        for (const auto& s : states)
            out.push_back(paint(std::string(k.base) + s.suffix, scale, side, side, [=](float x, float y) {
                const Rgba c = button(x, y, k.r, s.colour);
                return c.a > 0 && arrow(x, y, k.r, k.right) ? s.mark : c;
            }));
    }
}

// The nub: its one menu button and the undo and redo buttons drawn into the background.
TpPicture nub(int scale, bool left)
{
    const Spot menu = left ? Spot{245, 141, 20} : Spot{6, 141, 20};
    const Spot undo = left ? Spot{120, 16, 15} : Spot{94, 16, 15};
    const Spot redo = left ? Spot{154, 16, 13} : Spot{128, 16, 13};
    const Rgba menuFace = menuColour(left ? 6 : 5);
    const Rgba face{0.85f, 0.86f, 0.88f, 1};
    return paint(left ? "Nub_L.png" : "Nub.png", scale, TpLagoonPictures::kPanelWidth, TpLagoonPictures::kPanelHeight,
                 [=](float x, float y) {
                     if (distance(x, y, menu.x, menu.y) <= menu.r)
                         return button(x - menu.x + menu.r + 1, y - menu.y + menu.r + 1, menu.r, menuFace);
                     for (const auto& b : {std::pair{undo, false}, std::pair{redo, true}}) {
                         const Spot& s = b.first;
                         if (distance(x, y, s.x, s.y) <= s.r) {
                             const float bx = x - s.x + s.r + 1, by = y - s.y + s.r + 1;
                             return arrow(bx, by, s.r, b.second) ? Rgba{0.15f, 0.15f, 0.18f, 1} : button(bx, by, s.r, face);
                         }
                     }
                     // A dark rim under each button, so its whole spot is opaque.
                     for (const Spot& s : {menu, undo, redo})
                         if (distance(x, y, s.x, s.y) <= s.r + 2.0f)
                             return kPanel;
                     // A strip joins the two buttons, so the nub reads as one shape.
                     const float lo = std::min(undo.x, redo.x), hi = std::max(undo.x, redo.x);
                     if (x >= lo && x <= hi && y >= 8 && y <= 24)
                         return kPanel;
                     return kClear;
                 });
}

void indicators(std::vector<TpPicture>& out, int scale)
{
    // The colour indicator: a 30-point ring as frame, a disc of radius 11 as mask, and a checker
    // disc for a transparent colour.
    const float c = 15.0f;
    auto frame = [c](Rgba ring) {
        return [=](float x, float y) {
            const float d = distance(x, y, c, c);
            return d <= 14.0f && d > 11.0f ? ring : kClear;
        };
    };
    out.push_back(paint("CurrentColour.png", scale, 30, 30, frame({0.9f, 0.9f, 0.92f, 1})));
    out.push_back(paint("CurrentColour_over.png", scale, 30, 30, frame({1.0f, 0.85f, 0.3f, 1})));
    out.push_back(paint("CurrentColourMask.png", scale, 30, 30, [c](float x, float y) {
        return distance(x, y, c, c) <= 11.5f ? Rgba{1, 1, 1, 1} : kClear;
    }));
    auto checker = [c](Rgba ring) {
        return [=](float x, float y) {
            const float d = distance(x, y, c, c);
            if (d > 14.0f)
                return kClear;
            if (d > 11.0f)
                return ring;
            const bool light = (static_cast<int>(x / 4) + static_cast<int>(y / 4)) % 2 == 0;
            return light ? Rgba{1, 1, 1, 1} : Rgba{0.75f, 0.75f, 0.75f, 1};
        };
    };
    out.push_back(paint("CurrentColourTransparency.png", scale, 30, 30, checker({0.9f, 0.9f, 0.92f, 1})));
    out.push_back(paint("CurrentColourTransparency_over.png", scale, 30, 30, checker({1.0f, 0.85f, 0.3f, 1})));
    // The tool indicator's roll-over background and the notification button.
    out.push_back(paint("currentTool_over.png", scale, 32, 32, [](float x, float y) {
        return distance(x, y, 16, 16) <= 15.5f ? Rgba{1.0f, 0.85f, 0.3f, 0.8f} : kClear;
    }));
    out.push_back(paint("Notification_over.png", scale, 30, 30, [](float x, float y) {
        return distance(x, y, 15, 15) <= 14.5f ? Rgba{1.0f, 0.85f, 0.3f, 0.8f} : kClear;
    }));
    out.push_back(paint("Notification.png", scale, 24, 24, [](float x, float y) {
        return distance(x, y, 12, 12) <= 9.0f ? Rgba{0.9f, 0.25f, 0.2f, 1} : kClear;
    }));
}

} // namespace

std::vector<TpPicture> TpLagoonPictures::all(int scale)
{
    std::vector<TpPicture> pictures;
    pictures.push_back(lagoon(scale, false));
    pictures.push_back(lagoon(scale, true));
    pictures.push_back(nub(scale, false));
    pictures.push_back(nub(scale, true));
    undoRedo(pictures, scale);
    indicators(pictures, scale);
    menuButtons(pictures, scale);
    return pictures;
}

awUtil::Error TpLagoonPictures::writeAll(const awString::IString& folder)
{
    std::vector<TpPicture> pictures = all(1);
    for (TpPicture& picture : all(2))
        pictures.push_back(std::move(picture));
    return TpInterfacePictures::writeInto(folder, pictures);
}
