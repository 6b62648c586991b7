/*
 * These tests check the falloff functions behind a brush profile and the records they are made
 * from. A record carries a kind, a count and a flat value array; MakeProfile turns it, or a stock
 * type plus a brush size, into a reference-counted function of x. The tests evaluate those
 * functions against independently computed values, feed in damaged or oversized records, and then
 * compare and copy the results. Kinds 0 to 3 are polynomial, solid, spline and linear; the last
 * two store x, y pairs, so they use twice as many values as their count.
 */
#include "BrushProfile.h"
#include "GenericFunction.h"
#include "LinearProfile.h"
#include "Poly1D.h"
#include "SolidProfile.h"
#include "SplineProfile.h"

#include "awReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using FuncRef = aw::Reference<GenericFunction>;

// The reference takes hold of the raw pointer at once, so temporaries in the comparisons below
// free themselves.
FuncRef stock(BrushProfile::BrushProfileType type, float size = 10.0f) { return FuncRef(MakeProfile(type, size)); }

// Values that are not listed stay 0, and count is stored as given, so a test can make the two
// disagree. The list must fit the record's array, since the copy loop does not check.
BrushProfile::ProfFunc record(int kind, int count, std::vector<float> values = {})
{
    BrushProfile::ProfFunc f{};
    f.kind = kind;
    f.count = count;
    for (std::size_t i = 0; i < values.size(); ++i)
        f.values[i] = values[i];
    return f;
}

// The value of a Bernstein polynomial with the control values ys and an implicit last 0, in
// double: what the spline profile approximates in single precision.
double bernstein(const std::vector<double>& ys, double x)
{
    // The degree equals the number of listed values because the implicit 0 is the control value at
    // index n. Its term adds nothing, so the loop stops before it.
    const int n = static_cast<int>(ys.size());
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        double binom = 1.0;
        // This builds n over i as a running product: for n = 6 and i = 2 it goes 1, 5, 15.
        for (int j = 1; j <= i; ++j)
            binom = binom * (n - i + j) / j;
        // At x = 0 the first term relies on pow(0, 0) being 1, which makes the sum ys[0]. At x = 1
        // each term has a factor of 0, matching the implicit last value.
        sum += binom * std::pow(x, i) * std::pow(1.0 - x, n - i) * ys[static_cast<std::size_t>(i)];
    }
    return sum;
}

} // namespace

TEST(GenericFunction, KindsHaveDistinctIdsAndDestroyedFunctionsCountDownFromMinusOne)
{
    const int ids[] = {Poly1D::sKindId().id, SolidProfile::sKindId().id, SplineProfile::sKindId().id,
                       LinearProfile::sKindId().id};
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(ids[i], 0);
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(ids[i], ids[j]);
    }
    EXPECT_EQ(Poly1D(1.0f).getKindId(), Poly1D::sKindId().id);

    // The counter is read after the temporary Poly1D above has died, so only the two objects below
    // can move it, by one each.
    const int before = GenericFunctionID::last_invalid_id_;
    EXPECT_LE(before, 0);
    { SolidProfile dying(0.5f); }
    { GenericFunctionID dyingId; }
    EXPECT_EQ(GenericFunctionID::last_invalid_id_, before - 2);
}

TEST(GenericFunction, StockProfilesEvaluate)
{
    FuncRef airbrush = stock(BrushProfile::eAirbrush);
    ASSERT_TRUE(airbrush);
    EXPECT_NEAR((*airbrush)(0.0f), 1.0f, 1e-6);
    // At x = 1 the coefficients simply add up: 1 + 1.42525 - 7.01 + 4.587 = 0.00225. The paint
    // therefore does not quite reach zero at the rim.
    EXPECT_NEAR((*airbrush)(1.0f), 0.00225f, 1e-6);
    EXPECT_NEAR((*airbrush)(0.5), 1 + 0.25 * 1.42525 - 0.125 * 7.01 + 0.0625 * 4.587, 1e-6); // double form

    // The gaussian is a degree-6 Bernstein curve of 1, 0.786628, 0.382893, 0, 0, 0 and 0.
    FuncRef gauss = stock(BrushProfile::eGaussAirbrush);
    ASSERT_TRUE(gauss);
    const std::vector<double> ys = {1, 0.786628, 0.382893, 0, 0, 0};
    for (double x : {0.0, 0.1, 0.25, 0.5, 0.9, 1.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR((*gauss)(static_cast<float>(x)), bernstein(ys, x), 1e-6);
    }

    // The buzz rings: soft and medium end at 0.498026; hard alternates 0 and 1 every 0.05.
    FuncRef soft = stock(BrushProfile::eSoftBuzz), medium = stock(BrushProfile::eMediumBuzz);
    EXPECT_FLOAT_EQ((*soft)(0.0f), 1.0f);
    EXPECT_FLOAT_EQ((*soft)(0.3f), 1.0f);
    EXPECT_FLOAT_EQ((*medium)(0.0f), 0.0416f);
    for (float x : {0.5f, 0.7f, 1.0f}) {
        EXPECT_EQ((*soft)(x), 0.0f);
        EXPECT_EQ((*medium)(x), 0.0f);
    }
    FuncRef hard = stock(BrushProfile::eHardBuzz);
    // The 21 points bound 20 segments, so odd i land on peaks and even i on zeros. Halfway along a
    // segment linear interpolation gives 0.5; i = 20 is skipped there because no segment starts at
    // x = 1.
    for (int i = 0; i <= 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR((*hard)(0.05f * static_cast<float>(i)), i % 2 ? 1.0f : 0.0f, 1e-5);
        if (i < 20) {
            EXPECT_NEAR((*hard)(0.05f * (static_cast<float>(i) + 0.5f)), 0.5f, 1e-4);
        }
    }
}

// With c the profile's nominal cut-off, the expected value is c * (size / (255 * b) + 1 - 1 / b).
// The 0.9 profile matches b = 2: size 0 gives 0.9 * 0.5 = 0.45 and size 255 gives the full 0.9.
// The 0.95 profile uses b = 5, so size 127.5 gives 0.95 * (0.1 + 0.8) = 0.855.
TEST(GenericFunction, SolidCutOffFollowsTheBrushSize)
{
    // A hard profile (above 0.98) keeps b = 8 at every size; softer ones widen the rim of small
    // brushes, down to half the cut-off at radius 0.
    const struct {
        BrushProfile::BrushProfileType type;
        float size;
        double cutOff;
    } cases[] = {
        {BrushProfile::eHardSolid, 0.0f, 0.99 * (0.0 / 2040 + 0.875)},
        {BrushProfile::eHardSolid, 64.0f, 0.99 * (64.0 / 2040 + 0.875)},
        {BrushProfile::eHardSolid, 255.0f, 0.99 * (255.0 / 2040 + 0.875)},
        {BrushProfile::eRegularSolid, 0.0f, 0.45},
        {BrushProfile::eRegularSolid, 255.0f, 0.9},
        {BrushProfile::eMediumSolid, 127.5f, 0.95 * (127.5 / (255.0 * 5.0) + 1.0 - 1.0 / 5.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        FuncRef f = stock(c.type, c.size);
        // The assertion leaves the test on failure, so the static_cast below is reached only for a
        // function that reports itself solid.
        ASSERT_TRUE(f && f->is_solid());
        const auto& solid = static_cast<const SolidProfile&>(*f);
        EXPECT_NEAR(solid.cut_off(), c.cutOff, 1e-6);
        // The factor 0.999 keeps the sample inside the flat part despite float rounding, so the
        // value must be exactly 1.
        EXPECT_EQ(solid(static_cast<float>(c.cutOff) * 0.999f), 1.0f);
        EXPECT_NEAR(solid(1.0f), 0.0f, 1e-5);
    }

    // A cut-off of 1 has no rim: k = 0 and the value is 1 across [0, 1].
    const SolidProfile full(1.0f);
    for (float x : {0.0f, 0.5f, 0.999f, 1.0f})
        EXPECT_EQ(full(x), 1.0f);
    // Past the cut-off c the value is 1 - k * (x - c)^2. It has to reach 0 at x = 1, so k is 1 /
    // (1 - c)^2, which is 4 here; the same division for c = 1 would be by zero.
    const SolidProfile half(0.5f);
    EXPECT_FLOAT_EQ(half(0.75f), 0.75f); // 1 - 4 * 0.25^2
}

TEST(GenericFunction, PolynomialDegreeAndSetCoeff)
{
    // Coefficients run from the constant upwards, so this is 2 + 3x^2, or 14 at x = 2. The degree
    // is the index of the highest nonzero coefficient.
    Poly1D p(2.0f, 0.0f, 3.0f);
    EXPECT_EQ(p.getDegree(), 2);
    EXPECT_FLOAT_EQ(p(2.0f), 14.0f);
    p.set_coeff(0, 0, 0, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(p.getDegree(), 7);
    EXPECT_FLOAT_EQ(p(0.5f), 1.0f / 128.0f);
    // Degree -1 marks the zero polynomial and keeps it apart from a nonzero constant, whose degree
    // is 0.
    p.set_coeff(0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(p.getDegree(), -1);
    EXPECT_EQ(p(0.3f), 0.0f);
}

TEST(GenericFunction, DamagedLinearRecordsGiveFiniteValues)
{
    // A custom record without points would read the point before the first.
    const LinearProfile none(0, nullptr);
    const float one[] = {0.0f, 0.25f};
    const float negativeCount[] = {0.0f, 1.0f};
    // The array holds a real point with y = 1, so a result of 0 shows that the negative count
    // alone decides.
    const LinearProfile negative(-3, negativeCount);
    for (float x : {0.0f, 0.5f, 1.0f}) {
        EXPECT_EQ(none(x), 0.0f);
        EXPECT_EQ(negative(x), 0.0f);
        EXPECT_EQ(LinearProfile(1, one)(x), 0.25f);
    }
    // Repeated points make a segment of zero width: its end value, not 0 / 0.
    const float repeated[] = {0.0f, 1.0f, 0.5f, 0.8f, 0.5f, 0.2f, 1.0f, 0.0f};
    const LinearProfile steps(4, repeated);
    // Halfway between (0, 1) and (0.5, 0.8) lies 0.9. Likewise 0.75 is halfway between (0.5, 0.2)
    // and (1, 0), giving 0.1, so the zero-width segment disturbs neither neighbour.
    EXPECT_FLOAT_EQ(steps(0.25f), 0.9f);
    EXPECT_FLOAT_EQ(steps(0.5f), 0.8f); // the first segment holding 0.5 is [0, 0.5]
    EXPECT_FLOAT_EQ(steps(0.75f), 0.1f);
    const float flat[] = {0.3f, 0.9f, 0.3f, 0.4f};
    EXPECT_FLOAT_EQ(LinearProfile(2, flat)(0.3f), 0.4f);
    EXPECT_FLOAT_EQ(LinearProfile(2, flat)(0.6f), 0.4f); // no segment holds 0.6: the last y
}

// The accepted counts are at most 8 coefficients, exactly 1 solid value in the cases tried, and at
// most 31 points, which fill 62 values. A refused record yields a null function, so callers have
// to test the result.
TEST(BrushProfile, MakeProfileRefusesOversizedAndUnknownRecords)
{
    const struct {
        const char* name;
        BrushProfile::ProfFunc rec;
        bool made;
    } cases[] = {
        {"polynomial of 8", record(0, 8), true},
        {"polynomial of 9", record(0, 9), false},
        {"solid of 1", record(1, 1, {0.9f}), true},
        {"solid of 2", record(1, 2, {0.9f}), false},
        {"spline of 31", record(2, 31), true},
        {"spline of 32", record(2, 32), false},
        {"linear of 31", record(3, 31), true},
        {"linear of 32", record(3, 32), false},
        {"kind 4", record(4, 1), false},
        {"kind -1", record(-1, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FuncRef f(MakeProfile(&c.rec, 10.0f));
        EXPECT_EQ(static_cast<bool>(f), c.made);
        if (f) {
            EXPECT_EQ(f->getRefCount(), 1); // made with 0: the reference is ours
        }
    }
    // The cast selects the overload that takes a record pointer, which must accept null.
    EXPECT_FALSE(MakeProfile(static_cast<const BrushProfile::ProfFunc*>(nullptr), 1.0f));
    EXPECT_FALSE(MakeProfile(BrushProfile::eCustom, 1.0f));
    EXPECT_FALSE(ProfileFunctions(BrushProfile::eCustom));
    EXPECT_FALSE(ProfileFunctions(static_cast<BrushProfile::BrushProfileType>(-1)));
}

TEST(BrushProfile, StockRecordsAndTheCustomType)
{
    const struct {
        BrushProfile::BrushProfileType type;
        int kind, count;
    } stockRecords[] = {{BrushProfile::eAirbrush, 0, 5},   {BrushProfile::eGaussAirbrush, 2, 6},
                        {BrushProfile::eRegularSolid, 1, 1}, {BrushProfile::eMediumSolid, 1, 1},
                        {BrushProfile::eHardSolid, 1, 1},    {BrushProfile::eSoftBuzz, 3, 11},
                        {BrushProfile::eMediumBuzz, 3, 11},  {BrushProfile::eHardBuzz, 3, 21}};
    for (const auto& s : stockRecords) {
        SCOPED_TRACE(s.type);
        const BrushProfile::ProfFunc* f = ProfileFunctions(s.type);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->kind, s.kind);
        EXPECT_EQ(f->count, s.count);
        // The unused tail must be zero because SameCoeffs compares values beyond the count too.
        // Only kinds 2 and 3 are checked, as their used part is 2 * count values long; for 11
        // points the tail starts at index 22.
        for (int i = 2 * s.count; i < BrushProfile::ProfFunc::kValues && s.kind >= 2; ++i)
            EXPECT_EQ(f->values[i], 0.0f) << i;
        EXPECT_EQ(ProfileFunctions(s.type), f); // one table, built once
    }
    EXPECT_FLOAT_EQ(ProfileFunctions(BrushProfile::eHardBuzz)->values[40], 1.0f); // (1, 0) closes it
    EXPECT_FLOAT_EQ(ProfileFunctions(BrushProfile::eHardBuzz)->values[41], 0.0f);

    // A custom type whose record was never filled is a polynomial that lays no paint.
    BrushProfile custom;
    custom.type = BrushProfile::eCustom;
    FuncRef empty(MakeProfile(custom, 20.0f));
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, Poly1D());
    EXPECT_EQ((*empty)(0.0f), 0.0f);
    // Its own record wins over the stock one; any other type takes the stock record.
    custom.func = record(1, 1, {0.99f});
    FuncRef own(MakeProfile(custom, 255.0f));
    EXPECT_TRUE(own && own->is_solid());
    custom.type = BrushProfile::eAirbrush;
    EXPECT_EQ(*FuncRef(MakeProfile(custom, 255.0f)), *stock(BrushProfile::eAirbrush));
}

TEST(BrushProfile, SameCoeffsComparesTheValuesOnly)
{
    BrushProfile::ProfFunc a = record(2, 3, {1, 2, 3}), b = record(3, 5, {1, 2, 3});
    EXPECT_TRUE(a.SameCoeffs(b)); // count and kind are the paint manager's to compare
    // Index 61 lies beyond both counts and the difference is tiny, so this shows that the
    // comparison covers the tail and has no tolerance.
    b.values[61] = 1e-30f;
    EXPECT_FALSE(a.SameCoeffs(b));
    b = a;
    b.values[4] = std::numeric_limits<float>::quiet_NaN();
    a.values[4] = b.values[4];
    EXPECT_FALSE(a.SameCoeffs(b)); // unordered values count as different
}

TEST(GenericFunction, EqualityAndCopies)
{
    // Equal stock records make equal functions; kinds never equal each other.
    EXPECT_TRUE(*stock(BrushProfile::eGaussAirbrush) == *stock(BrushProfile::eGaussAirbrush));
    // Size does not enter a linear profile, so 10 and 200 give equal functions. It does shift a
    // solid's cut-off: sizes 1 and 2 differ by about 0.0005, enough to make them unequal.
    EXPECT_TRUE(*stock(BrushProfile::eHardBuzz) == *stock(BrushProfile::eHardBuzz, 200.0f));
    EXPECT_FALSE(*stock(BrushProfile::eHardSolid, 1.0f) == *stock(BrushProfile::eHardSolid, 2.0f));
    const Poly1D constant(0.5f);
    const SolidProfile solid(0.5f);
    const GenericFunction& p = constant;
    const GenericFunction& s = solid;
    // Both orders go through base references, so each class has to reject the other's kind before
    // looking at its own data.
    EXPECT_FALSE(p == s);
    EXPECT_FALSE(s == p);
    EXPECT_TRUE(p != s);
    const float pts[] = {0.0f, 1.0f, 1.0f, 0.0f};
    const SplineProfile spline(2, pts);
    const LinearProfile linear(2, pts);
    EXPECT_FALSE(static_cast<const GenericFunction&>(spline) == linear);
    const float other[] = {0.5f, 1.0f, 1.0f, 0.0f};
    EXPECT_FALSE(spline == SplineProfile(2, other)); // x takes part in equality only
    EXPECT_EQ(spline(0.3f), SplineProfile(2, other)(0.3f));
    // The first point is the same in both, so the differing count must make them unequal.
    EXPECT_FALSE(linear == LinearProfile(1, pts));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN coefficient makes a function unequal even to itself, so equality cannot take a
    // shortcut by comparing addresses.
    const Poly1D broken(nan);
    EXPECT_FALSE(broken == broken);

    const GenericFunction* const all[] = {&constant, &s, &spline, &linear};
    for (const GenericFunction* f : all) {
        FuncRef c(f->copy());
        EXPECT_EQ(c->getRefCount(), 1);
        EXPECT_TRUE(*c == *f);
        // A copy is equal in value but has a ResourceID of its own, so the ID cannot stand in for
        // equality.
        EXPECT_NE(c->ResourceID(), f->ResourceID());
        EXPECT_EQ((*c)(0.25f), (*f)(0.25f));
    }
}
