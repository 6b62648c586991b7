#include "TpCommandPictures.h"

#include "TpLagoonTestSupport.h"
#include "TpLineArt.h"

#include "awTestTempFolder.h"
#include "awTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace {

TEST(TpCommandPictures, EveryImageTheTableNamesAtBothScales)
{
    CommandTableTestBase table;
    table.useSandbox();  // the pictures do not depend on what the sandbox answers
    std::set<std::string> names;
    for (const TpPicture& picture : TpCommandPictures::all(1)) {
        EXPECT_EQ(picture.width, 32);
        names.insert(picture.name);
    }
    for (const TpPicture& picture : TpCommandPictures::all(2)) {
        EXPECT_EQ(picture.width, 64);
        names.insert(picture.name);
    }
    for (const char* name : {"new.png", "new_over.png", "new@2x.png", "cut_disabled@2x.png", "prev.png",
                             "Smudge_Soft_round_brush2_MM_over.png", "blend_normal_over.png",
                             "layer_transparency_update_disabled.png", "pencil_MM.png"})
        EXPECT_EQ(names.count(name), 1u) << name;
    EXPECT_EQ(names.count(".png"), 0u);  // section rows have no pictures

    awTest::TempFolder tmp;
    ASSERT_FALSE(TpCommandPictures::writeAll(awString::IString(tmp.path().c_str(), awString::eUTF8)).failed());
    EXPECT_EQ(tmp.entries().size(), names.size());
}

std::uint32_t centre(const TpPicture& p)
{
    return p.pixels[static_cast<std::size_t>(p.height / 2 * p.width + p.width / 2)];
}

std::uint32_t opaque(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 | 0xFF000000u;
}

// A hash of the picture's shape: each pixel clear, the plate's face (its most common opaque
// colour) or something drawn on it, whatever its colour.
std::uint64_t shapeHash(const TpPicture& p)
{
    std::map<std::uint32_t, int> counts;
    for (std::uint32_t px : p.pixels)
        if (px >> 24 != 0)
            ++counts[px];
    std::uint32_t face = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most)
            face = colour, most = count;
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t px : p.pixels)
        h = (h ^ (px >> 24 == 0 ? 0u : px == face ? 1u : 2u)) * 1099511628211ull;
    return h;
}

// The pictures of both scales by name.
std::map<std::string, TpPicture> byName()
{
    std::map<std::string, TpPicture> out;
    for (int scale : {1, 2})
        for (TpPicture& picture : TpCommandPictures::all(scale))
            out[picture.name] = std::move(picture);
    return out;
}

TEST(TpCommandPictures, EachCommandLooksUnlikeEveryOther)
{
    CommandTableTestBase table;
    std::set<std::uint32_t> colourCommands;
    PaintColor ignored;
    for (std::uint32_t k = 500; k <= 691; ++k)
        if (TpMMControls::sCommandColour(k, ignored) || (k >= 639 && k <= 654))
            colourCommands.insert(k);
    std::set<std::string> colourItems;
    for (const TpMMControls::ImageName& image : TpMMControls::sImageNames())
        if (colourCommands.count(image.command))
            colourItems.insert(image.name.asUTF8());  // two colour items of one colour look alike, as they should
    // Compared within each look: a command's roll-over picture has its normal picture's shape.
    std::map<std::pair<int, std::uint64_t>, std::string> seen;
    int compared = 0;
    for (const TpPicture& picture : TpCommandPictures::all(1)) {
        if (colourItems.count(picture.name))
            continue;
        ++compared;
        const auto [where, fresh] =
            seen.emplace(std::pair{static_cast<int>(TpLineArt::lookOf(picture.name)), shapeHash(picture)}, picture.name);
        EXPECT_TRUE(fresh) << picture.name << " has the shape of " << where->second;
    }
    EXPECT_GT(compared, 150);
}

TEST(TpCommandPictures, AColourItemShowsItsOwnColourAtItsCentre)
{
    CommandTableTestBase table;
    const std::map<std::string, TpPicture> pictures = byName();
    const struct {
        const char* name;
        std::uint32_t colour;
    } wanted[] = {
        {"black.png", opaque(0, 0, 0)},           {"white.png", opaque(255, 255, 255)},
        {"purple.png", opaque(255, 0, 255)},      {"orange.png", opaque(255, 160, 0)},
        {"gray20.png", opaque(204, 204, 204)},    {"celadonGreen.png", opaque(166, 188, 64)},
        {"specialBlack.png", opaque(0, 0, 0)},    {"darkGrey@2x.png", opaque(98, 102, 104)},
        {"layer_label_red.png", opaque(226, 80, 72)}, {"layer_label_blue_over@2x.png", opaque(80, 140, 220)},
    };
    for (const auto& w : wanted) {
        SCOPED_TRACE(w.name);
        ASSERT_EQ(pictures.count(w.name), 1u);
        EXPECT_EQ(centre(pictures.at(w.name)), w.colour);
    }
    // Every colour command, from the colour it sets, at both scales.
    int checked = 0;
    for (const TpMMControls::ImageName& image : TpMMControls::sImageNames()) {
        PaintColor colour;
        if (!TpMMControls::sCommandColour(image.command, colour) || colour.a < 1.0f)
            continue;
        std::string name = image.name.asUTF8();
        SCOPED_TRACE(name);
        const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
        for (const std::string& scaled : {name, name.substr(0, name.size() - 4) + "@2x.png"}) {
            ASSERT_EQ(pictures.count(scaled), 1u) << scaled;
            // Within the 8-bit rounding of a grey halfway between two steps (Gray 10%: 229.5).
            const std::uint32_t got = centre(pictures.at(scaled));
            EXPECT_EQ(got >> 24, 255u) << scaled;
            for (int shift = 0; shift < 24; shift += 8)
                EXPECT_LE(std::abs(static_cast<int>(got >> shift & 0xFF) -
                                   static_cast<int>(opaque(byte(colour.r), byte(colour.g), byte(colour.b)) >> shift & 0xFF)),
                          1)
                    << scaled;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 25 * 2 * 2);  // 25 colours, plain and under the pointer, at two scales
    // Transparent is not drawn as any solid colour: its centre is crossed out in red.
    const std::uint32_t erase = centre(pictures.at("erase.png"));
    EXPECT_GT(erase & 0xFF, 150u);
    EXPECT_LT(erase >> 8 & 0xFF, 100u);
}

TEST(TpCommandPictures, ScaleTwoDrawsTheSamePictureTwiceAsFine)
{
    CommandTableTestBase table;
    const std::map<std::string, TpPicture> pictures = byName();
    int pairs = 0;
    for (const auto& [name, one] : pictures) {
        if (name.find("@2x") != std::string::npos)
            continue;
        const TpPicture& two = pictures.at(name.substr(0, name.size() - 4) + "@2x.png");
        ASSERT_EQ(two.width, 2 * one.width);
        long total = 0;
        for (int y = 0; y < one.height; ++y)
            for (int x = 0; x < one.width; ++x)
                for (int shift = 0; shift < 32; shift += 8) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            sum += static_cast<int>(two.pixels[static_cast<std::size_t>((2 * y + dy) * two.width + 2 * x + dx)] >> shift & 0xFF);
                    total += std::abs(sum / 4 - static_cast<int>(one.pixels[static_cast<std::size_t>(y * one.width + x)] >> shift & 0xFF));
                }
        // Fine strokes differ by the sampling's error along their edges; a picture drawn at
        // another size or place differs by tens.
        EXPECT_LT(static_cast<double>(total) / (one.width * one.height * 4), 8.0) << name;
        ++pairs;
    }
    EXPECT_GT(pairs, 150);
}

} // namespace
