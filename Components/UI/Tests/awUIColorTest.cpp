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
    settable.set(1, 5.5);
    settable.set(2, 5.49);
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
    EXPECT_EQ(out[2], 0);
    fixed.eval(out, 0.05);
    EXPECT_EQ(out[2], 2);

    // A colour over a plain ValueArray<int> is not an integer colour: its values scale by 255.
    aw::Reference<awUI::Color> unit(new awUI::Color(new awUI::ValueArray<int>(values, 3)));
    EXPECT_FALSE(unit->holdsIntValues());
}
