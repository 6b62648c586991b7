#include "TpCommandPictures.h"

#include "TpMMControls.h"

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
    float r, g, b;
};

// A hue spread over the commands, so that neighbours in a menu differ.
Colour commandColour(std::uint32_t command)
{
    const float hue = std::fmod(static_cast<float>(command) * 0.618034f, 1.0f) * 6.0f;
    const float f = hue - std::floor(hue);
    const float v = 0.85f, s = 0.55f;
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (static_cast<int>(hue) % 6) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

std::uint32_t pack(float r, float g, float b, float a)
{
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
}

// A disc of the command's colour with a white ring inside it; pixel centres are sampled once.
TpPicture draw(const TpMMControls::ImageName& image, int scale)
{
    TpPicture picture;
    std::string name = image.name.asUTF8();
    if (scale == 2) {
        const std::size_t dot = name.rfind('.');
        name.insert(dot == std::string::npos ? name.size() : dot, "@2x");
    }
    picture.name = name;
    picture.width = picture.height = TpCommandPictures::kSide * scale;
    picture.pixels.assign(static_cast<std::size_t>(picture.width * picture.height), 0u);
    Colour colour = commandColour(image.command);
    float alpha = 1.0f;
    if (image.state == TpMMControls::eRollOverImage)
        colour = {colour.r + (1 - colour.r) * 0.4f, colour.g + (1 - colour.g) * 0.4f, colour.b + (1 - colour.b) * 0.4f};
    if (image.state == TpMMControls::eDisabledImage) {
        const float grey = (colour.r + colour.g + colour.b) / 3.0f;
        colour = {grey, grey, grey};
        alpha = 0.45f;
    }
    const float centre = TpCommandPictures::kSide / 2.0f;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(scale) - centre;
            const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(scale) - centre;
            const float r = std::hypot(dx, dy);
            if (r > 15.0f)
                continue;
            const bool ring = r > 6.0f && r < 8.5f;
            picture.pixels[static_cast<std::size_t>(y * picture.width + x)] =
                ring ? pack(1, 1, 1, alpha) : pack(colour.r, colour.g, colour.b, alpha);
        }
    return picture;
}

} // namespace

std::vector<TpPicture> TpCommandPictures::all(int scale)
{
    std::vector<TpPicture> pictures;
    for (const TpMMControls::ImageName& image : TpMMControls::sImageNames())
        pictures.push_back(draw(image, scale));
    return pictures;
}

awUtil::Error TpCommandPictures::writeAll(const awString::IString& folder)
{
    std::vector<TpPicture> pictures = all(1);
    for (TpPicture& picture : all(2))
        pictures.push_back(std::move(picture));
    return TpInterfacePictures::writeInto(folder, pictures);
}
