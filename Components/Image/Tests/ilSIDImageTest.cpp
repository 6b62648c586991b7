#include "ilSIDImage.h"
#include "ilTestBufferImg.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(ilSIDImage, SerialNumbersAndMagic)
{
    ilTestBufferImg a(1, 1, 1), b(1, 1, 1);
    EXPECT_EQ(b.getSerialNumber(), a.getSerialNumber() + 1);
    EXPECT_EQ(b.getSerialNumber(), ilSIDImage::SidImgCounter_.load());
    EXPECT_TRUE(a.isAlive());
    EXPECT_EQ(a.getMagic(), ilSIDImage::kLiveMagic);
    EXPECT_EQ(a.getBounds(), ilTile(0, 0, 0, 1, 1, 1));
}

TEST(ilSIDImage, SeedHoldsOneReference)
{
    const int before = ilTestBufferImg::sLive;
    auto* first = new ilTestBufferImg(2, 2, 1);
    auto* second = new ilTestBufferImg(2, 2, 1);
    {
        ilTestBufferImg img(2, 2, 1);
        img.SetSeedImage(first);
        EXPECT_EQ(img.GetSeedImage(), first);
        EXPECT_EQ(first->getRefCount(), 1);
        img.SetSeedImage(first); // the same seed again: no second count
        EXPECT_EQ(first->getRefCount(), 1);
        img.SetSeedImage(nullptr); // ignored
        EXPECT_EQ(img.GetSeedImage(), first);

        img.SetSeedImage(second); // the old seed had no other holder
        EXPECT_EQ(ilTestBufferImg::sLive, before + 2);
        EXPECT_EQ(second->getRefCount(), 1);
    }
    // The image released its seed when it went.
    EXPECT_EQ(ilTestBufferImg::sLive, before);
}

// Image C is derived from B, which is derived from A. Collapsing C's seed merges B's pixels into
// A and makes A C's seed. An undo record still holding B keeps it alive; each image is
// destroyed exactly when its last holder lets go.
TEST(ilSIDImage, CollapseSeedMovesOneHoldDownTheChain)
{
    const int before = ilTestBufferImg::sLive;
    auto* a = new ilTestBufferImg(3, 3, 1);
    auto* b = new ilTestBufferImg(3, 3, 1);
    auto* c = new ilTestBufferImg(3, 3, 1);
    b->SetSeedImage(a);
    c->SetSeedImage(b);
    b->ref(); // the undo record's hold on B
    c->ref(); // the layer's hold on C
    std::uint8_t v = 42;
    ASSERT_EQ(b->setTile3D(1, 1, 0, 1, 1, 1, &v), ilStatusOK);
    ASSERT_EQ(a->getRefCount(), 1);
    ASSERT_EQ(b->getRefCount(), 2);

    EXPECT_EQ(c->CollapseSeed(), 1);
    EXPECT_EQ(c->GetSeedImage(), a);
    EXPECT_EQ(a->at<std::uint8_t>(1, 1, 0), 42);
    EXPECT_EQ(a->getRefCount(), 2); // held by B and by C
    EXPECT_EQ(b->getRefCount(), 1); // only the undo record
    EXPECT_EQ(ilTestBufferImg::sLive, before + 3);

    ilImage::sRelease(b); // the undo record lets go: B goes, and with it B's hold on A
    EXPECT_EQ(ilTestBufferImg::sLive, before + 2);
    EXPECT_EQ(a->getRefCount(), 1);
    ilImage::sRelease(c);
    EXPECT_EQ(ilTestBufferImg::sLive, before);
}

TEST(ilSIDImage, CollapseSeedNeedsTwoLevels)
{
    ilTestBufferImg alone(2, 2, 1);
    EXPECT_EQ(alone.CollapseSeed(), 0);

    auto* s = new ilTestBufferImg(2, 2, 1);
    ilTestBufferImg img(2, 2, 1);
    img.SetSeedImage(s);
    EXPECT_EQ(img.CollapseSeed(), 0); // the seed has no seed
    EXPECT_EQ(img.GetSeedImage(), s);
    EXPECT_EQ(s->getRefCount(), 1);
}

TEST(ilSIDImage, FailedMergeChangesNothing)
{
    class NoMerge : public ilTestBufferImg {
    public:
        NoMerge() : ilTestBufferImg(2, 2, 1) {}
        ilStatus MergeChangesIntoSeed() override { return ilStatusNotSupported; }
    };
    auto* t = new ilTestBufferImg(2, 2, 1);
    auto* s = new NoMerge;
    s->SetSeedImage(t);
    ilTestBufferImg img(2, 2, 1);
    img.SetSeedImage(s);
    EXPECT_EQ(img.CollapseSeed(), 0);
    EXPECT_EQ(img.GetSeedImage(), s);
    EXPECT_EQ(t->getRefCount(), 1);
}
