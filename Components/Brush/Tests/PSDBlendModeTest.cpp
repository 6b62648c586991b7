// The layer blend modes' table: labels and file keys both ways.

#include "PSDBlendMode.h"

#include <gtest/gtest.h>

#include <cstring>

// Each case is checked in both directions, and Overlay shows that a known mode may have a key but
// no label.
TEST(PSDBlendMode, KeysAndLabelsRoundTrip)
{
    const struct {
        PSDBlendMode mode;
        const char* label;
        const char* key;
    } cases[] = {
        {kPSDNormal, "Normal", "norm"},
        {kPSDMultiply, "Multiply", "mul "},
        {kPSDAdd, "Add", "lddg"},
        {kPSDScreen, "Screen", "scrn"},
        {kPSDOverlay, nullptr, "over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The table is indexed by the mode's own value, so reordering its entries without the
        // enumerators breaks this.
        EXPECT_EQ(kPSDBlendModes[c.mode].mode, c.mode);
        if (c.label)
            EXPECT_STREQ(PSDBlendModeLabel(c.mode), c.label);
        else
            EXPECT_EQ(PSDBlendModeLabel(c.mode), nullptr);
        // Five bytes take in the terminating zero, so the key is exactly four characters, with
        // "mul " padded by a space.
        EXPECT_EQ(std::memcmp(PSDBlendModeKey(c.mode), c.key, 5), 0);
        EXPECT_EQ(PSDBlendModeFromKey(c.key), c.mode);
        EXPECT_TRUE(PSDBlendModeIsKnown(c.mode));
    }
}

TEST(PSDBlendMode, UnknownValuesAndKeysFallBackToNormal)
{
    // The first key differs from "mul " in its last byte alone, a zero in place of the space.
    for (const char* key : {"mul\0", "MUL ", "diss", "norX", "lddG"})
        EXPECT_EQ(PSDBlendModeFromKey(key), kPSDNormal) << key;
    EXPECT_EQ(PSDBlendModeFromKey(nullptr), kPSDNormal);
    // Only the first four bytes are read: a key in a longer record still matches.
    EXPECT_EQ(PSDBlendModeFromKey("scrnXYZ"), kPSDScreen);
    for (std::int32_t mode : {-1, 5, 1000}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(PSDBlendModeIsKnown(mode));
        EXPECT_EQ(PSDBlendModeLabel(mode), nullptr);
        // An unknown mode has no label but still yields a writable key.
        EXPECT_STREQ(PSDBlendModeKey(mode), "norm");
    }
}
