// Convolution kernels: identities, unsharp masks whose weights sum to 1, and fixed weights that
// sum to exactly 2048 so that flat areas pass unchanged.

#include "ConvolutionKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

TEST(ConvolutionKernel, AmountOrRadiusZeroGivesTheIdentity)
{
    const struct {
        float amount, radius;
        int side;
    } cases[] = {{0.0f, 3.0f, 7}, {1.0f, 0.0f, 1}, {2.0f, -4.0f, 1}, {0.0f, 1.99f, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << ", " << c.radius);
        ConvolutionKernel k(c.amount, c.radius, 1.0f);
        EXPECT_TRUE(k.IsReady());
        ASSERT_EQ(k.GetSide(), c.side);
        const int centre = (c.side / 2) * c.side + c.side / 2;
        for (int i = 0; i < c.side * c.side; ++i) {
            EXPECT_EQ(k.GetWeights()[i], i == centre ? 1.0f : 0.0f) << i;
            ASSERT_NE(k.GetFixedWeights(), nullptr);
            EXPECT_EQ(k.GetFixedWeights()[i], i == centre ? 2048 : 0) << i;
        }
    }
    ConvolutionKernel clamped(1.0f, -1.0f, 0.0f);
    EXPECT_EQ(clamped.GetRadius(), 0.0f);
    EXPECT_EQ(clamped.GetSigma(), 0.00001f);
}

// Unsharp masks of several sizes: the weights sum to 1 around a centre above 1, the fixed
// weights to exactly 2048, each within one unit of its weight (the centre takes the rest).
TEST(ConvolutionKernel, UnsharpMasksSumToOneInBothForms)
{
    const struct {
        float amount, radius, sigma;
    } cases[] = {{1.0f, 1.0f, 1.0f}, {0.5f, 3.0f, 0.5f}, {3.0f, 7.5f, 0.4f}, {1.0f, 15.0f, 0.3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << ", " << c.radius << ", " << c.sigma);
        ConvolutionKernel k(c.amount, c.radius, c.sigma);
        const int side = k.GetSide();
        EXPECT_EQ(side, 2 * int(c.radius) + 1);
        const int n = side * side, centre = n / 2;
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            sum += k.GetWeights()[i];
            if (i != centre) {
                EXPECT_LE(k.GetWeights()[i], 0.0f) << i;
            }
        }
        EXPECT_NEAR(sum, 1.0, 1e-5);
        EXPECT_GT(k.GetWeights()[centre], 1.0f);
        ASSERT_NE(k.GetFixedWeights(), nullptr);
        int fixedSum = 0;
        for (int i = 0; i < n; ++i) {
            fixedSum += k.GetFixedWeights()[i];
            if (i != centre) {
                EXPECT_LE(std::abs(k.GetFixedWeights()[i] - k.GetWeights()[i] * 2048.0), 0.5) << i;
            }
        }
        EXPECT_EQ(fixedSum, 2048);
    }
}

TEST(ConvolutionKernel, WeightsBeyondTheFixedRangeHaveNoFixedForm)
{
    ConvolutionKernel strong(20.0f, 1.0f, 1.0f);
    EXPECT_GE(strong.GetWeights()[4], 16.0f);
    EXPECT_EQ(strong.GetFixedWeights(), nullptr);

    ConvolutionKernel blur(-1.0f, 10.0f, 1.0f);
    EXPECT_TRUE(blur.IsFastBlur());
    EXPECT_EQ(blur.GetSide(), 21);
    EXPECT_FALSE(ConvolutionKernel(1.0f, 1.0f, 1.0f).IsFastBlur());
}
