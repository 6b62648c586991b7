/*
 * These tests pin down the brush's parameter record: what a fresh one holds, and how copying,
 * assignment and the two image setters move reference counts. Each image starts with a local
 * reference, so its count is one plus the number of live records holding it. The inner scopes
 * matter, because leaving one destroys its records and must give their references back.
 */
#include "BrushParameters.h"
#include "ImagePaintObj.h"

#include "ilConstImg.h"

#include "awReference.h"

#include <gtest/gtest.h>

namespace {

ImagePaintObj* material() { return new ImagePaintObj(new ilConstImg()); }

} // namespace

TEST(BrushParameters, DefaultsAreTheEmptyRecord)
{
    const BrushParameters b;
    EXPECT_EQ(b.color[0], 0.0f);
    EXPECT_EQ(b.color[3], 0.0f);
    EXPECT_EQ(b.profile.type, BrushProfile::eAirbrush);
    EXPECT_EQ(b.profile.func.count, 0);
    EXPECT_EQ(b.profile.func.kind, 0);
    // Index 61 is the y of the 31st point, so the zeroing has to reach the far end of the array.
    EXPECT_EQ(b.profile.func.values[61], 0.0f);
    EXPECT_FALSE(b.GetBrushShape());
    EXPECT_FALSE(b.GetBrushTexture());
    EXPECT_EQ(b.sourceLayer, -1);
    EXPECT_FALSE(b.cloneFromLayer);
    EXPECT_FALSE(b.smear);
    EXPECT_EQ(b.maxRadius, 0.0f);
    EXPECT_EQ(b.smudgeBlending, 0.0f);
}

TEST(BrushParameters, CopiesKeepTheImageCountsExact)
{
    aw::Reference<ImagePaintObj> shape(material()), texture(material()), other(material());
    {
        BrushParameters b;
        b.SetBrushShape(shape.get());
        b.SetBrushTexture(texture.get());
        b.maxRadius = 40.0f;
        b.profile.type = BrushProfile::eHardBuzz;
        EXPECT_EQ(shape->getRefCount(), 2);
        {
            BrushParameters copy(b);
            EXPECT_EQ(shape->getRefCount(), 3);
            EXPECT_EQ(texture->getRefCount(), 3);
            EXPECT_EQ(copy.maxRadius, 40.0f);
            EXPECT_EQ(copy.profile.type, BrushProfile::eHardBuzz);
        }
        EXPECT_EQ(shape->getRefCount(), 2);

        b = b; // self-assignment
        EXPECT_EQ(shape->getRefCount(), 2);
        BrushParameters same;
        same.SetBrushShape(shape.get());
        EXPECT_EQ(shape->getRefCount(), 3);
        // Releasing before taking could drop a shared image too far, so the overlapping case has
        // its own check.
        same = b; // the same shape: left as it is; the texture is taken
        EXPECT_EQ(shape->getRefCount(), 3);
        EXPECT_EQ(texture->getRefCount(), 3);
        EXPECT_EQ(same.maxRadius, 40.0f);

        BrushParameters swapped;
        swapped.SetBrushShape(other.get());
        swapped = b;
        EXPECT_EQ(other->getRefCount(), 1);
        EXPECT_EQ(swapped.GetBrushShape(), shape.get());
        // The four holders are the local reference, b, same and swapped.
        EXPECT_EQ(shape->getRefCount(), 4);

        b.SetBrushShape(nullptr);
        EXPECT_FALSE(b.GetBrushShape());
        EXPECT_EQ(shape->getRefCount(), 3);
        b.SetBrushShape(nullptr);
        EXPECT_EQ(shape->getRefCount(), 3);
        b.SetBrushTexture(texture.get()); // already held: unchanged
        EXPECT_EQ(texture->getRefCount(), 4);
    }
    // With every record gone, one count too many here means a leak and one too few an early
    // release.
    EXPECT_EQ(shape->getRefCount(), 1);
    EXPECT_EQ(texture->getRefCount(), 1);
    EXPECT_EQ(other->getRefCount(), 1);
}
