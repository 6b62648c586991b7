/*
 * These tests cover the key that identifies a stamp image by the settings that shape it. A key is
 * built from a Stamp, two sub-pixel offsets and a flag, where 0 keeps the stamp's source in the
 * key and 1 leaves it out. It rounds radius, angle and opacity, so nearly equal dabs compare
 * equal, and it holds references to the profile, mask and source. The last test checks
 * MakeStampXform, the matrix step, by itself.
 */
#include "BrushProfile.h"
#include "GenericFunction.h"
#include "ILStampImgKey.h"
#include "ImagePaintObj.h"
#include "Stamp.h"

#include "ilConstImg.h"

#include "awReference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

aw::Reference<Stamp> keyStamp(float radius)
{
    aw::Reference<Stamp> s(new Stamp);
    s->set_radius(radius);
    return s;
}

// Radius, squish and angle go through a Stamp, so the matrix is built from the values the stamp
// gives back, not directly from the arguments.
Matrix2D xformOf(float radius, float squish, float angle, Matrix2D t = Matrix2D())
{
    aw::Reference<Stamp> s = keyStamp(radius);
    s->set_squish(squish);
    s->set_angle(angle);
    s->set_xform(t);
    Matrix2D m;
    ILStampImgKey::MakeStampXform(m, s.get());
    return m;
}

} // namespace

TEST(ILStampImgKey, FieldsOfAStampKey)
{
    const ILStampImgKey empty;
    EXPECT_EQ(empty.getOpacityLevel(), -1);
    EXPECT_EQ(empty.getTableSize(), -1);
    EXPECT_TRUE(empty.getTransform().isIdentity());
    EXPECT_FALSE(empty.getProfile());

    aw::Reference<Stamp> s = keyStamp(10.0f);
    s->set_opacity(0.5f);
    const ILStampImgKey key(s.get(), 0.25f, 0.75f, 0);
    EXPECT_EQ(key.getProfile(), s->get_profile());
    EXPECT_EQ(key.getSource(), s->get_source());
    // The numbers are quantised: the table size is trunc(10 * 16.0588245) = 160, and the offsets
    // are trunc(0.25 * 255) = 63 and trunc(0.75 * 255) = 191.
    EXPECT_EQ(key.getOpacityLevel(), 18);
    EXPECT_EQ(key.getTableSize(), 160);
    EXPECT_EQ(key.getCenterOffsetX(), 63);
    EXPECT_EQ(key.getCenterOffsetY(), 191);
    EXPECT_EQ(key.getSourceChannels(), 4);
    EXPECT_TRUE(key.getTransform() == (Matrix2D{10, 0, 0, 10}));
    // One reference is the stamp's and the other the key's.
    EXPECT_EQ(s->get_profile()->getRefCount(), 2);
    EXPECT_EQ(s->get_source()->getRefCount(), 2);
    // hash: ((0 * 217 + 10) + 0 * 81) + 10 * 3 = 40, plus 4 * 160 + 18.
    EXPECT_EQ(key.hash(8191), 40u + 640u + 18u);
    // The argument is a bit mask, not a divisor: 698 & 255 is 186.
    EXPECT_EQ(key.hash(255), (40u + 640u + 18u) & 255u);

    // Large radii: no sub-pixel offset, whole-pixel sizes and the table of the next whole radius.
    aw::Reference<Stamp> big = keyStamp(100.25f);
    const ILStampImgKey bigKey(big.get(), 0.25f, 0.75f, 1);
    EXPECT_EQ(bigKey.getCenterOffsetX(), 0);
    EXPECT_EQ(bigKey.getTableSize(), 1621); // trunc(101 * 16.0588245)
    EXPECT_FALSE(bigKey.getSource());
    // The matrix rounds 100.25 to the nearest pixel, 100, while the table size above rounds up to
    // 101.
    EXPECT_TRUE(bigKey.getTransform() == (Matrix2D{100, 0, 0, 100}));
}

TEST(ILStampImgKey, EqualityIgnoresTheCentreOffsetAndTheLeftOutSource)
{
    aw::Reference<Stamp> a = keyStamp(10.0f), b = keyStamp(10.0f);
    b->set_color(1, 0, 0, 1);
    const ILStampImgKey ka(a.get(), 0.1f, 0.2f, 1), kb(b.get(), 0.9f, 0.0f, 1);
    EXPECT_TRUE(ka == kb); // separate, equal profiles; sources left out
    const ILStampImgKey withSource(a.get(), 0.0f, 0.0f, 0), otherSource(b.get(), 0.0f, 0.0f, 0);
    EXPECT_TRUE(ka == withSource); // a key without a source matches any
    // Equality is not symmetric: only a left-hand key without a source ignores the other's.
    // Swapping the operands in a comparison can therefore change its result.
    EXPECT_FALSE(withSource == ka);
    EXPECT_FALSE(withSource == otherSource);
    EXPECT_TRUE(withSource == ILStampImgKey(a.get(), 0.5f, 0.5f, 0));

    const struct {
        const char* name;
        void (*change)(Stamp&);
    } changes[] = {
        {"radius", [](Stamp& s) { s.set_radius(10.0625f); }},
        {"opacity level", [](Stamp& s) { s.set_opacity(0.9f); }},
        {"profile", [](Stamp& s) { s.set_profile(MakeProfile(BrushProfile::eHardBuzz, 10.0f)); }},
        {"squish", [](Stamp& s) { s.set_squish(0.5f); }},
        {"angle", [](Stamp& s) { s.set_angle(10.0f); }},
        {"mask", [](Stamp& s) { s.set_stamp_mask(new ImagePaintObj(new ilConstImg())); }},
        {"source channels", [](Stamp& s) { s.set_source(new ImagePaintObj(new ilConstImg())); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        aw::Reference<Stamp> changed = keyStamp(10.0f);
        c.change(*changed);
        // The flag 1 keeps the source itself out of both keys, so the source row can differ only
        // through its channel count.
        EXPECT_FALSE(ka == ILStampImgKey(changed.get(), 0.1f, 0.2f, 1));
        EXPECT_TRUE(ka != ILStampImgKey(changed.get(), 0.1f, 0.2f, 1));
    }
    // The opacity counts by level only.
    aw::Reference<Stamp> near = keyStamp(10.0f);
    near->set_opacity(0.99f);
    EXPECT_TRUE(ka == ILStampImgKey(near.get(), 0.0f, 0.0f, 1));
}

TEST(ILStampImgKey, CopiesKeepTheirReferences)
{
    aw::Reference<Stamp> s = keyStamp(10.0f);
    aw::Reference<ImagePaintObj> mask(new ImagePaintObj(new ilConstImg()));
    s->set_stamp_mask(mask.get());
    {
        ILStampImgKey key(s.get(), 0.0f, 0.0f, 0);
        // The holders are the local reference, the stamp and the key; the copy and the assigned
        // key each add one more.
        EXPECT_EQ(mask->getRefCount(), 3);
        ILStampImgKey copy(key);
        EXPECT_EQ(mask->getRefCount(), 4);
        ILStampImgKey assigned;
        assigned = copy;
        assigned = assigned;
        EXPECT_EQ(mask->getRefCount(), 5);
        EXPECT_TRUE(assigned == key);
        // Assigning an empty key must release what the target held, or the mask would outlive its
        // users.
        assigned = ILStampImgKey();
        EXPECT_EQ(mask->getRefCount(), 4);
    }
    EXPECT_EQ(mask->getRefCount(), 2);
    EXPECT_EQ(s->get_profile()->getRefCount(), 1);
}

// For half-sizes a and b and angle t, an untransformed dab has the entries a cos t, -b sin t, a
// sin t, b cos t. A quarter turn with squish 0.5 thus gives 0, -5, 10, 0. Angles snap to multiples
// of 3 degrees, so 1 becomes 0 and -2 becomes -3, which is 0.05235988 radians.
TEST(ILStampImgKey, DabMatrix)
{
    const struct {
        const char* name;
        Matrix2D m, expected;
        // A tolerance of 0 demands the exact float; the cases with a turn or a shear need some
        // slack.
        float tolerance;
    } cases[] = {
        {"round", xformOf(10, 1, 0), {10, 0, 0, 10}, 0},
        {"small sizes in sixteenths", xformOf(9.9375f, 1, 0), {9.9375f, 0, 0, 9.9375f}, 0},
        {"large sizes in whole pixels", xformOf(100.5f, 1, 0), {101, 0, 0, 101}, 0},
        {"squish", xformOf(10, 0.5f, 0), {10, 0, 0, 5}, 0},
        {"quarter turn", xformOf(10, 0.5f, 90), {0, -5, 10, 0}, 1e-5f},
        {"angle rounds to 3 degrees (down)", xformOf(10, 1, 1), {10, 0, 0, 10}, 0},
        {"angle rounds to 3 degrees (up)", xformOf(10, 1, -2),
         {10 * std::cos(0.05235988f), 10 * std::sin(0.05235988f), -10 * std::sin(0.05235988f),
          10 * std::cos(0.05235988f)},
         1e-5f},
        {"scaled transform", xformOf(10, 1, 0, {2, 0, 0, 2}), {20, 0, 0, 20}, 0},
        {"sheared transform", xformOf(10, 1, 0, {1, 0.5f, 0, 1}), {10, 5, 0, 10}, 0.3f},
        {"flat transform", xformOf(10, 0, 0, {1, 0, 0, 2}), {10, 0, 0, 0}, 0},
        {"transform without area", xformOf(10, 1, 0, {1, 1, 1, 1}),
         {0, 14 * 0.70710678f, 0, 14 * 0.70710678f}, 1e-5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float got[] = {c.m.m0, c.m.m1, c.m.m2, c.m.m3};
        const float want[] = {c.expected.m0, c.expected.m1, c.expected.m2, c.expected.m3};
        for (int i = 0; i < 4; ++i) {
            // The flat and area-less transforms could lead to a division by zero, so finiteness is
            // checked separately from closeness.
            EXPECT_TRUE(std::isfinite(got[i])) << i;
            EXPECT_NEAR(got[i], want[i], c.tolerance) << i;
        }
    }
}
