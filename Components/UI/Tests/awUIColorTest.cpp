// Colours over value arrays, and the packed pixel the image fills take from them.

#include "awUIColor.h"
#include "awUIImageUtil.h"

#include <gtest/gtest.h>

#include <memory>

TEST(awUIColor, FromRGBAReadsBackAsIntsAndScaledDoubles)
{
    aw::Reference<awUI::Color> c = awUI::Color::fromRGBA(255, 128, 0, 255);
    int ints[4];
    EXPECT_EQ(c->eval(ints, 1.0), 4);
    EXPECT_EQ(ints[0], 255);
    EXPECT_EQ(ints[1], 128);
    EXPECT_EQ(ints[2], 0);
    EXPECT_EQ(ints[3], 255);
    double doubles[4];
    EXPECT_EQ(c->eval(doubles, 1.0 / 255.0), 4);
    EXPECT_DOUBLE_EQ(doubles[0], 1.0);
    EXPECT_NEAR(doubles[1], 0.50196, 1e-5);
    EXPECT_DOUBLE_EQ(doubles[2], 0.0);
    EXPECT_DOUBLE_EQ(doubles[3], 1.0);
    EXPECT_TRUE(c->holdsIntValues());
    // Red takes the lowest byte and alpha the highest: 255, 128, 0, 255 packs as FF, 00, 80, FF
    // from the top down.
    EXPECT_EQ(awUI::awUIImageUtil::packedPixel(*c), 0xFF0080FFu);
}

TEST(awUIValueArray, SettersAndClones)
{
    const int values[3] = {10, 20, 30};
    awUI::ValueArray<int> fixed(values, 3);
    fixed.set(0, 99);
    fixed.set(1, 5.7);
    int out[3];
    fixed.eval(out, 1.0);
    EXPECT_EQ(out[0], 10); // read-only
    EXPECT_EQ(out[1], 20);

    awUI::IntValueArray settable(values, 3);
    settable.set(0, 99);
    // Doubles are rounded to the nearest int on the way in, the half upwards: 5.5 is kept as 6 and
    // 5.49 as 5.
    settable.set(1, 5.5);
    settable.set(2, 5.49);
    // The caller owns the clone. The 99 it holds must survive the later set(0, 1) on the original,
    // which shows that they share no storage.
    std::unique_ptr<awUI::IValueArray> copy(settable.clone());
    settable.set(0, 1);
    EXPECT_EQ(copy->eval(out, 1.0), 3);
    EXPECT_EQ(out[0], 99);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[2], 5);
    // The clone stays settable and independent.
    copy->set(0, 7);
    copy->eval(out, 2.0);
    EXPECT_EQ(out[0], 14);
    // Scaled ints round half up: 30 * 0.05 = 1.5 gives 2.
    settable.eval(out, 0.05);
    // This array kept 5 for the 5.49 it was given: 5 * 0.05 = 0.25 rounds to 0.
    EXPECT_EQ(out[2], 0);
    fixed.eval(out, 0.05);
    EXPECT_EQ(out[2], 2);

    // A colour over a plain ValueArray<int> is not an integer colour: its values scale by 255.
    aw::Reference<awUI::Color> unit(new awUI::Color(new awUI::ValueArray<int>(values, 3)));
    EXPECT_FALSE(unit->holdsIntValues());
}

namespace {

// Values 0 to 1 as doubles: the float colours the comparison scales by 255.
class UnitValueArray final : public awUI::IValueArray {
public:
    UnitValueArray(double r, double g, double b, double a) : m_values{r, g, b, a} {}
    int eval(double* out, double factor) const override
    {
        for (int i = 0; i < 4; ++i)
            out[i] = m_values[i] * factor;
        return 4;
    }
    // Adding 0.5 before the cut rounds to nearest, which holds for values not below zero: 0.5
    // scaled by 255 is 127.5 and gives 128.
    int eval(int* out, double factor) const override
    {
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<int>(m_values[i] * factor + 0.5);
        return 4;
    }
    // The index is not checked and must be 0 to 3.
    void set(int index, double value) override { m_values[index] = value; }
    void set(int index, int value) override { m_values[index] = value; }
    IValueArray* clone() const override { return new UnitValueArray(m_values[0], m_values[1], m_values[2], m_values[3]); }
    int count() const override { return 4; }

private:
    double m_values[4];
};

aw::Reference<awUI::Color> unitColor(double r, double g, double b, double a)
{
    return aw::Reference<awUI::Color>(new awUI::Color(new UnitValueArray(r, g, b, a)));
}

} // namespace

TEST(awUIColor, SameComparesTheFourValuesWhateverTheirScale)
{
    aw::Reference<awUI::Color> black = awUI::Color::fromRGBA(0, 0, 0, 255);
    const struct {
        // Printed with a failure, as the loop's line number would not tell the cases apart.
        const char* name;
        aw::Reference<awUI::Color> other;
        bool same;
    } cases[] = {
        {"another integer black", awUI::Color::fromRGBA(0, 0, 0, 255), true},
        {"float black", unitColor(0, 0, 0, 1), true},
        {"float grey rounds to 128", unitColor(0.5, 0.5, 0.5, 1), false},
        {"alpha differs", awUI::Color::fromRGBA(0, 0, 0, 254), false},
        {"blue differs", awUI::Color::fromRGBA(0, 0, 1, 255), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked in both directions, because an integer colour and a float one reach the comparison
        // by different scales: 255 as it is, 1 times 255.
        EXPECT_EQ(black->same(c.other.get()), c.same);
        EXPECT_EQ(c.other->same(black.get()), c.same);
    }
    // 0.5 * 255 = 127.5 rounds to 128, so the two greys are equal although 128 / 255 is not
    // exactly 0.5.
    EXPECT_TRUE(unitColor(0.5, 0.5, 0.5, 1)->same(awUI::Color::fromRGBA(128, 128, 128, 255).get()));
    EXPECT_TRUE(black->same(black.get()));
    EXPECT_FALSE(black->same(nullptr));
}
