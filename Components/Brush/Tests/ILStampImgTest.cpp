/*
 * Checks the dab image of a brush: a Stamp carries radius, opacity, profile, squish, angle, mask
 * and source, an ILStampImg wraps it, and pixels come out through the image library. The image
 * follows its stamp, so a test may change the stamp and read again without telling the image.
 * redStamp supplies the usual starting stamp, and Dab reads the whole image at its present size
 * into bytes that stay comparable after later changes. The opacity and distance tables and the
 * latest profile table are shared by the whole process, so some checks concern what two images
 * have in common.
 */
#include "BrushProfile.h"
#include "GenericFunction.h"
#include "ILStampImg.h"
#include "ImagePaintObj.h"
#include "Poly1D.h"
#include "ProfileLut.h"
#include "Stamp.h"

#include "ilConstImg.h"
#include "ilSPMemoryImg.h"

#include "awReference.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<int, 4>;

// A stamp painting opaque red (premultiplied 255, 0, 0, 255) with a stock profile.
aw::Reference<Stamp> redStamp(float radius, BrushProfile::BrushProfileType profile = BrushProfile::eAirbrush)
{
    aw::Reference<Stamp> s(new Stamp);
    s->set_color(1.0f, 0.0f, 0.0f, 1.0f);
    s->set_radius(radius);
    // MakeProfile takes the radius as well as the kind, so a test that changes the radius and
    // wants a matching profile has to set both.
    s->set_profile(MakeProfile(profile, radius));
    return s;
}

// The whole dab, read through the image library.
struct Dab {
    int w = 0, h = 0, c = 0;
    ilStatus status = 0;
    std::vector<std::uint8_t> bytes;

    explicit Dab(ILStampImg& img)
    {
        // The size comes first because the buffer and the tile request depend on it, and it
        // changes with the radius, squish and angle. A Dab therefore describes the stamp as it was
        // when the Dab was made.
        w = img.getWidth();
        h = img.getHeight();
        c = img.getNumChans();
        // The filler 0xEE is not zero, so bytes the read leaves untouched cannot pass for
        // transparent pixels.
        bytes.assign(static_cast<std::size_t>(w * h * c), 0xEE);
        // The status is stored because an ASSERT cannot be used in a constructor; the tests check
        // it afterwards.
        status = img.getTile3D(0, 0, 0, w, h, 1, bytes.data());
    }
    Pixel at(int x, int y) const
    {
        // Starts at zero, so an image with fewer than four channels reads as 0 in the rest.
        Pixel p{};
        for (int k = 0; k < c && k < 4; ++k)
            p[static_cast<std::size_t>(k)] = bytes[static_cast<std::size_t>((y * w + x) * c + k)];
        return p;
    }
    // The pixel at an offset from the centre pixel.
    Pixel off(int dx, int dy) const { return at(w / 2 + dx, h / 2 + dy); }
};

// A 4-channel image of one value everywhere (packed words, model ABGR).
ilSPMemoryImg* rgbaImage(int w, int h, Pixel v)
{
    // Returned without a reference; the ImagePaintObj it is handed to takes the one that keeps it
    // alive.
    auto* img = new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
    // Channels are interleaved, so the byte index modulo 4 picks the channel: byte 5 is channel 1
    // of the second pixel.
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<std::uint8_t>(v[i % 4]);
    // EXPECT rather than ASSERT, since ASSERT cannot leave a function that returns a value.
    EXPECT_EQ(img->setTile3D(0, 0, 0, w, h, 1, px.data()), 0);
    return img;
}

ilSPMemoryImg* greyImage(int w, int h, int value)
{
    auto* img = new ilSPMemoryImg(ilSize(w, h, 1, 1), ilUChar, ilInterleaved);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), static_cast<std::uint8_t>(value));
    EXPECT_EQ(img->setTile3D(0, 0, 0, w, h, 1, px.data()), 0);
    return img;
}

} // namespace

TEST(ILStampImg, ClassWideTables)
{
    // The static tables are read below without any image having been made, so they have to be
    // built first.
    ILStampImg::make_maps();
    const float* level = ILStampImg::opacity_level_;
    EXPECT_EQ(level[0], 0.0f);
    EXPECT_NEAR(level[1], 0.01119, 1e-5);
    EXPECT_NEAR(level[2], 0.0235, 1e-4);
    EXPECT_NEAR(level[18], 0.51371, 1e-5);
    EXPECT_NEAR(level[22], 0.806, 1e-3);
    EXPECT_NEAR(level[23], 0.89835, 1e-5);
    EXPECT_EQ(level[24], 1.0f);
    EXPECT_EQ(ILStampImg::opacity_map_[0], 0);
    // The map is indexed by whole percent, 0 to 100, and gives a level from 0 to 24. Level 18
    // stands for 0.51371, so an opacity of 50 percent is not met exactly.
    EXPECT_EQ(ILStampImg::opacity_map_[100], 24);
    EXPECT_EQ(ILStampImg::opacity_map_[50], 18);
    EXPECT_EQ(ILStampImg::sOpacityLevel(0.5f), 18);
    // 0.004 is less than half a percent and falls to level 0, which paints nothing.
    EXPECT_EQ(ILStampImg::sOpacityLevel(0.004f), 0);
    for (int p = 1; p <= 100; ++p)
        EXPECT_GE(ILStampImg::opacity_map_[p], ILStampImg::opacity_map_[p - 1]) << p;

    // Entry [255][255] is the centre. Distances are cut, not rounded: 255 * 4095 / 255.5 is
    // 4086.99 and is stored as 4086.
    EXPECT_EQ(ILStampImg::dist_map_[255][255], 0);
    EXPECT_EQ(ILStampImg::dist_map_[255][256], 16);   // one pixel: 4095 / 255.5
    EXPECT_EQ(ILStampImg::dist_map_[255][0], 4086);   // 255 pixels
    // The corner lies 255 * 1.414 = 360.6 pixels out, so it gets 4096, one more than the largest
    // scaled distance.
    EXPECT_EQ(ILStampImg::dist_map_[0][0], 4096);     // beyond the largest dab
    EXPECT_EQ(ILStampImg::dist_map_[511][511], 4096);
    EXPECT_EQ(ILStampImg::dist_map_[258][259], ILStampImg::dist_map_[259][258]);
}

TEST(ILStampImg, TableSizeAndImageSizeFollowTheRadius)
{
    // The side is twice the radius rounded up, plus the centre pixel: 9.9375 gives 2 * 10 + 1 = 21
    // and 56.5 gives 2 * 57 + 1 = 115. Radii 9.9375 and 10 share a side, so only the table size
    // tells them apart.
    const struct {
        float radius;
        int n, side;
    } cases[] = {{9.9375f, 159, 21}, {10.0f, 160, 21}, {56.0f, 899, 113}, {56.5f, 915, 115}, {255.0f, 4095, 511},
                 {0.0f, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        aw::Reference<Stamp> s = redStamp(c.radius);
        ILStampImg img(s.get());
        EXPECT_EQ(ILStampImg::sTableSize(c.radius), c.n);
        EXPECT_EQ(img.getWidth(), c.side);
        EXPECT_EQ(img.getHeight(), c.side);
        EXPECT_EQ(img.get_table_size(), c.n);
        EXPECT_EQ(img.get_generator_index(), 0);
        const std::uint16_t* scaling = img.get_scaling_table();
        EXPECT_EQ(scaling[0], 0);
        // Entries past n hold 4096, the value for beyond the rim; at radius 10 they begin at entry
        // 161. ASSERT stops at the first bad entry instead of reporting thousands.
        for (int i = std::max(1, c.n + 1); i < ILStampImg::kScalingEntries; ++i)
            ASSERT_EQ(scaling[i], 4096) << i;
    }
    aw::Reference<Stamp> s = redStamp(10.0f);
    s->set_opacity(0.5f);
    ILStampImg img(s.get());
    // Opacity changes the level but not the size.
    EXPECT_EQ(img.getWidth(), 21);
    EXPECT_EQ(img.get_opacity_level(), 18);
}

TEST(ILStampImg, OpaqueRedAirbrushDab)
{
    aw::Reference<Stamp> s = redStamp(10.0f);
    ILStampImg img(s.get());
    const Dab dab(img);
    ASSERT_EQ(dab.status, 0);
    ASSERT_EQ(dab.w, 21);
    ASSERT_EQ(dab.h, 21);
    ASSERT_EQ(dab.c, 4);
    // Coverage 255 of an opaque 255 gives 254: the colour table shifts right by 8.
    EXPECT_EQ(dab.off(0, 0), (Pixel{254, 0, 0, 254}));
    // Offsets (5, 0) and (3, 4) are both 5 pixels from the centre, so they must agree.
    EXPECT_EQ(dab.off(5, 0), (Pixel{194, 0, 0, 194}));
    EXPECT_EQ(dab.off(3, 4), (Pixel{194, 0, 0, 194}));
    // At a distance equal to the radius the coverage has already reached 0.
    EXPECT_EQ(dab.off(10, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(dab.at(0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(dab.at(20, 20), (Pixel{0, 0, 0, 0}));
    // The dab is the same under the eight flips and turns of the square.
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            const Pixel p = dab.at(x, y);
            const Pixel images[] = {dab.at(20 - x, y), dab.at(x, 20 - y), dab.at(20 - x, 20 - y), dab.at(y, x),
                                    dab.at(20 - y, x), dab.at(y, 20 - x), dab.at(20 - y, 20 - x)};
            for (const Pixel& q : images)
                ASSERT_EQ(p, q) << x << ", " << y;
            ASSERT_EQ(p[0], p[3]); // premultiplied red
        }
    }
    // The sum is 1764 bytes of pixels, the fixed tables, and the 1024-byte colour table that a
    // one-colour source needs.
    EXPECT_EQ(img.mem_used(), 21 * 21 * 4 + ILStampImg::kTableBytes + 4 * 256);
}

TEST(ILStampImg, ColourTableScalesTheSourcePixelByTheCoverage)
{
    // A constant profile of coverage 128 (255 * f = 128.5) across the dab.
    aw::Reference<Stamp> s = redStamp(3.0f);
    // The extra half keeps a small float error from cutting the coverage down to 127.
    s->set_profile(new Poly1D(128.5f / 255.0f));
    ILStampImg img(s.get());
    const Dab dab(img);
    ASSERT_EQ(dab.status, 0);
    // 255 * 128 >> 8 is 127.5 cut to 127, for red and alpha alike.
    EXPECT_EQ(dab.off(0, 0), (Pixel{127, 0, 0, 127}));
    EXPECT_EQ(dab.off(2, 1), (Pixel{127, 0, 0, 127}));
}

TEST(ILStampImg, RadiusZeroIsOneSmoothedPixel)
{
    // The scaling table at n = 0 must select the zero entry from entry 1 on, or the smoothing
    // spreads whatever entry 1 held into the pixel.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        aw::Reference<Stamp> s = redStamp(round == 2 ? 10.0f : 0.0f);
        ILStampImg img(s.get());
        // The last round paints a radius 10 dab before shrinking the same stamp, so table entries
        // left from the larger dab would show in the pixel.
        if (round == 2) {
            (void)Dab(img);
            s->set_radius(0.0f);
        }
        const Dab dab(img);
        ASSERT_EQ(dab.status, 0);
        ASSERT_EQ(dab.w, 1);
        ASSERT_EQ(dab.h, 1);
        EXPECT_EQ(dab.at(0, 0), (Pixel{14, 0, 0, 14}));
        // A second read of an unchanged stamp must not smooth the pixel again.
        EXPECT_EQ(Dab(img).at(0, 0), (Pixel{14, 0, 0, 14}));
    }
}

TEST(ILStampImg, ChangesAndBackGiveTheSameBytes)
{
    aw::Reference<Stamp> s = redStamp(10.0f);
    ILStampImg img(s.get());
    const Dab original(img);

    s->set_radius(20.0f);
    const Dab bigger(img);
    EXPECT_EQ(bigger.w, 41); // the dab matrix follows the radius
    // Offset 15 is outside the old radius of 10, so a colour there shows that the contents were
    // made again along with the size.
    EXPECT_NE(bigger.off(15, 0), (Pixel{0, 0, 0, 0}));
    s->set_opacity(0.4f);
    const Dab fainter(img);
    EXPECT_LT(fainter.off(0, 0)[3], bigger.off(0, 0)[3]);
    s->set_profile(MakeProfile(BrushProfile::eHardBuzz, 20.0f));
    (void)Dab(img);
    // The lookup table has to be the one sampled from the profile just set, not the airbrush table
    // used before.
    EXPECT_TRUE(img.get_profile_lut()->samples(s->get_profile()));

    s->set_radius(10.0f);
    s->set_opacity(1.0f);
    s->set_profile(MakeProfile(BrushProfile::eAirbrush, 10.0f)); // a new, equal profile
    const Dab back(img);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.w, 21);
    // The profile is a different object with equal contents, and the radius and opacity went away
    // and came back; any leftover from the steps between would alter a byte.
    EXPECT_EQ(back.bytes, original.bytes);
}

TEST(ILStampImg, EqualProfilesShareOneTable)
{
    // The radii differ but the airbrush profiles compare equal, so one lookup table serves both;
    // the radius enters through the scaling table.
    aw::Reference<Stamp> a = redStamp(10.0f), b = redStamp(30.0f);
    ILStampImg first(a.get()), second(b.get());
    (void)first.getWidth();
    (void)second.getWidth();
    // Asking for the width was enough to make the table: no pixel has been read yet.
    ASSERT_TRUE(first.get_profile_lut());
    EXPECT_EQ(first.get_profile_lut(), second.get_profile_lut());
    EXPECT_EQ(ILStampImg::sSharedProfileLut(), first.get_profile_lut());
    EXPECT_EQ(first.get_profile_lut()->getRefCount(), 3); // the two images and the process

    aw::Reference<Stamp> solid = redStamp(10.0f, BrushProfile::eHardSolid);
    ILStampImg third(solid.get());
    (void)third.getWidth();
    EXPECT_NE(third.get_profile_lut(), first.get_profile_lut());
    EXPECT_EQ(ILStampImg::sSharedProfileLut(), third.get_profile_lut());
    // The process now holds the solid table instead, so the count falls from 3 to 2 while the two
    // images keep the airbrush table alive.
    EXPECT_EQ(first.get_profile_lut()->getRefCount(), 2);
    // The last level holds the profile at opacity 1; past the rim every row is 0.
    const ProfileLut* lut = first.get_profile_lut();
    EXPECT_EQ(lut->row(24)[0], 255);
    EXPECT_EQ(lut->row(0)[0], 0);
    EXPECT_EQ(lut->row(24)[ProfileLut::kEntries - 1], 0);
}

TEST(ILStampImg, WithoutASourceEveryReadFails)
{
    aw::Reference<Stamp> s = redStamp(10.0f);
    s->set_source(nullptr);
    ILStampImg img(s.get());
    std::uint8_t px[4] = {};
    // The second round checks that a failed attempt is not taken for a finished dab: tile read,
    // tile copy and page lock must all fail again.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(img.getTile3D(0, 0, 0, 1, 1, 1, px), ilStatusBadInput);
        aw::Reference<ilSPMemoryImg> target(new ilSPMemoryImg(ilSize(4, 4, 1, 4), ilUChar, ilInterleaved));
        EXPECT_EQ(img.copyTileCfg(0, 0, 0, 1, 1, 1, target.get(), 0, 0, 0, nullptr, 0), ilStatusBadInput);
        ilLockRequest request{};
        EXPECT_EQ(img.lockPageSet(&request, 256, 1), ilStatusBadInput);
    }
    // A stamp change lets the next read try again.
    s->set_color(0.0f, 1.0f, 0.0f, 1.0f);
    const Dab dab(img);
    EXPECT_EQ(dab.status, 0);
    EXPECT_EQ(dab.off(0, 0), (Pixel{0, 254, 0, 254}));
}

TEST(ILStampImg, UnexpectedChangesAreReportedAndIgnored)
{
    aw::Reference<Stamp> s = redStamp(10.0f);
    ILStampImg img(s.get());
    (void)Dab(img);
    // The read above has brought the image up to date, so a nonzero altered mask below could come
    // only from the changes made here.
    testing::internal::CaptureStdout();
    s->set_method(eSrcToStampCanvas);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SID: Unexpected change in stamp\n");
    EXPECT_EQ(img.getAlteredMask(), 0u);
    s->set_source_offset(5, 5); // not the dab's business
    EXPECT_EQ(img.getAlteredMask(), 0u);
}

TEST(ILStampImg, TransformedDabs)
{
    aw::Reference<Stamp> s = redStamp(10.0f);
    s->set_squish(0.5f);
    ILStampImg img(s.get());
    Dab dab(img);
    ASSERT_EQ(dab.status, 0);
    EXPECT_EQ(img.get_generator_index(), 4); // TransformedOneColorImage
    EXPECT_EQ(dab.w, 21);
    // The squish halves the vertical reach from 10 to 5, giving 2 * 5 + 1 = 11 rows.
    EXPECT_EQ(dab.h, 11);
    EXPECT_EQ(dab.off(0, 0), (Pixel{254, 0, 0, 254}));
    for (int y = 0; y < dab.h; ++y)
        for (int x = 0; x < dab.w; ++x)
            ASSERT_EQ(dab.at(x, y), dab.at(dab.w - 1 - x, dab.h - 1 - y)) << x << ", " << y;

    // Changes held and resumed as one may turn the dab: its matrix is made again.
    s->SuspendNotifies();
    s->set_angle(90.0f);
    s->ResumeNotifies();
    dab = Dab(img);
    // A quarter turn swaps the sides, 21 x 11 becoming 11 x 21.
    EXPECT_EQ(dab.w, 11);
    EXPECT_EQ(dab.h, 21);
    EXPECT_EQ(dab.off(0, 0), (Pixel{254, 0, 0, 254}));

    s->set_squish(1.0f);
    s->set_angle(30.0f);
    dab = Dab(img);
    // The shape is a full circle again, yet the angle alone keeps the transforming generator in
    // use.
    EXPECT_EQ(img.get_generator_index(), 4);
    // A reach of exactly 10 gives 21; anything above it rounds up to 11 and gives 23.
    EXPECT_TRUE(dab.w == 21 || dab.w == 23) << dab.w; // hypot(8.66, 5) may round above 10
    EXPECT_EQ(dab.at(0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(dab.off(0, 0), (Pixel{254, 0, 0, 254}));
}

TEST(ILStampImg, MasksAndTexturesChooseTheirGenerators)
{
    const Pixel texel{100, 50, 25, 255};
    const struct {
        const char* name;
        int mask;    // side of a grey mask of 128, 0 for none
        int texture; // side of a texture of texel, 0 for the one-colour source
        // Mask adds 1, texture adds 2, and a size other than the dab's adds 4: a larger mask with
        // a larger texture is 4 + 2 + 1 = 7.
        int generator;
        // Traced for the mask of 128: full coverage becomes 255 * 128 >> 8 = 127, then red becomes
        // 255 * 127 >> 8 = 126. With the texel as well, 100 * 127 >> 8 gives 49.
        Pixel centre;
        bool rgbaMask = false; // the mask in the first channel of a 4-channel image
    } cases[] = {
        {"one colour", 0, 0, 0, {254, 0, 0, 254}},
        {"mask of the dab's size", 21, 0, 1, {126, 0, 0, 126}},
        {"texture of the dab's size", 0, 21, 2, {99, 49, 24, 255}}, // opaque texel: alpha = coverage
        {"both of the dab's size", 21, 21, 3, {49, 24, 12, 127}},
        {"larger mask", 30, 0, 5, {126, 0, 0, 126}},
        {"larger texture", 0, 40, 6, {99, 49, 24, 254}},
        {"larger mask and texture", 30, 40, 7, {49, 24, 12, 126}},
        {"four-channel mask of the dab's size", 21, 0, 1, {126, 0, 0, 126}, true},
        {"larger four-channel mask", 30, 0, 5, {126, 0, 0, 126}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aw::Reference<Stamp> s = redStamp(10.0f);
        // The 7s in the other channels would make the centre nearly black if one of them were used
        // in place of the first.
        if (c.mask)
            s->set_stamp_mask(new ImagePaintObj(c.rgbaMask ? rgbaImage(c.mask, c.mask, Pixel{128, 7, 7, 255})
                                                           : greyImage(c.mask, c.mask, 128)));
        if (c.texture)
            s->set_source(new ImagePaintObj(rgbaImage(c.texture, c.texture, texel)));
        ILStampImg img(s.get());
        const Dab dab(img);
        ASSERT_EQ(dab.status, 0);
        EXPECT_EQ(img.get_generator_index(), c.generator);
        EXPECT_EQ(dab.w, 21);
        EXPECT_EQ(dab.off(0, 0), c.centre);
        EXPECT_EQ(dab.at(0, 0), (Pixel{0, 0, 0, 0}));
        // A texture supplies its own colours, so the colour table is counted only for the
        // one-colour source.
        EXPECT_EQ(img.mem_used(), 21 * 21 * 4 + ILStampImg::kTableBytes + (c.texture ? 0 : 4 * 256));
    }
}

TEST(ILStampImg, ImageKind)
{
    aw::Reference<Stamp> s = redStamp(2.0f);
    ILStampImg img(s.get());
    EXPECT_STREQ(img.getClassName(), "ILStampImg");
    EXPECT_STREQ(img.getDefaultDescription(), "IL Stamp");
    EXPECT_EQ(img.derivesFrom(&ilSPMemoryImg::classList), 2);
    EXPECT_EQ(img.getDataType(), ilUChar);
    // One reference is the test's and one the image's; new_stamp below must give up both the
    // reference and the observer entry.
    EXPECT_EQ(s->getRefCount(), 2);
    EXPECT_EQ(s->getObserverCount(), 1);
    aw::Reference<Stamp> other = redStamp(2.0f);
    img.new_stamp(other.get());
    EXPECT_EQ(s->getRefCount(), 1);
    EXPECT_EQ(s->getObserverCount(), 0);
    EXPECT_EQ(other->getObserverCount(), 1);
    img.set_center_offset(0.5f, 0.25f);
    // Offsets are scaled by 255 and cut: 127.5 becomes 127 and 63.75 becomes 63.
    EXPECT_EQ(img.getCenterOffsetX(), 127);
    EXPECT_EQ(img.getCenterOffsetY(), 63);
}
