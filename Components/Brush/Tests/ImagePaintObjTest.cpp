/*
 * Checks the set of reduced copies an ImagePaintObj makes from its image, the choice of a copy for
 * a wanted size, and the notifications sent when the image is replaced. Images are handed over
 * without a reference, and the object's own reference keeps them alive, so reference counts show
 * when it lets go.
 */
#include "ImagePaintObj.h"

#include "ilSPMemoryImg.h"

#include "awReference.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

ilSPMemoryImg* grey(int w, int h) { return new ilSPMemoryImg(ilSize(w, h, 1, 1), ilUChar, ilInterleaved); }

std::vector<std::pair<int, int>> levelSizes(const ImagePaintObj& obj)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < obj.getLevelCount(); ++i)
        out.emplace_back(obj.getLevel(i)->getWidth(), obj.getLevel(i)->getHeight());
    return out;
}

struct UpdateCounter : Observer {
    int updates = 0;
    void update(Observable*) override { ++updates; }
};

} // namespace

TEST(ImagePaintObj, LevelCountsFollowTheSmallerSide)
{
    // The limit is on the smaller side: 513 x 600 is above 512 and keeps just the image, while 600
    // x 512 still gets 128 levels.
    const struct {
        int w, h, levels;
    } cases[] = {{1, 1, 1}, {1, 5, 2}, {4, 4, 2}, {7, 30, 2}, {8, 8, 8}, {10, 20, 8}, {16, 16, 18},
                 {513, 600, 1}, {600, 512, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        aw::Reference<ImagePaintObj> obj(new ImagePaintObj(grey(c.w, c.h)));
        EXPECT_EQ(obj->getLevelCount(), c.levels);
        EXPECT_EQ(obj->getLevel(0)->getWidth(), c.w);
    }
}

TEST(ImagePaintObj, LevelsComeOctaveByOctaveWithTheirHeightChains)
{
    ilSPMemoryImg* image = grey(10, 20);
    aw::Reference<ImagePaintObj> obj(new ImagePaintObj(image));
    // The image, its heights 0.7071 and 0.5, the 0.7071 diagonal with its two heights, then the
    // half-size image and its diagonal.
    const std::vector<std::pair<int, int>> expected = {{10, 20}, {10, 15}, {10, 10}, {8, 15},
                                                       {8, 11},  {8, 8},   {5, 10},  {4, 8}};
    // Sizes round up: 10 * 0.7071 = 7.07 becomes 8 and 20 * 0.7071 = 14.14 becomes 15. The order
    // matters because levels are addressed by index.
    EXPECT_EQ(levelSizes(*obj), expected);
    EXPECT_EQ(obj->getLevel(0), image);
    for (int i = 0; i < obj->getLevelCount(); ++i)
        EXPECT_EQ(obj->getLevel(i)->getRefCount(), 1) << i; // the object's own reference
}

TEST(ImagePaintObj, ImagePicksTheSmallestLevelThatCovers)
{
    ilSPMemoryImg* image = grey(4, 4);
    aw::Reference<ImagePaintObj> obj(new ImagePaintObj(image));
    ASSERT_EQ(obj->getLevelCount(), 2);
    ilImage* diagonal = obj->getLevel(1);
    EXPECT_EQ(diagonal->getWidth(), 3);
    // Both sides must be covered, so 2 x 2 takes the 3 x 3 level, whereas 4 x 4 below needs the
    // full image.
    EXPECT_EQ(obj->image(2, 2), diagonal);
    EXPECT_EQ(obj->image(3, 1), diagonal);
    EXPECT_EQ(obj->image(4, 4), image);
    // A wanted size of 0 x 0 gets the full image, although 0 x 1 gets the reduced one.
    EXPECT_EQ(obj->image(0, 0), image);
    EXPECT_EQ(obj->image(0, 1), diagonal);
    EXPECT_EQ(obj->image(100, 2), image); // nothing is that large: level 0

    aw::Reference<ImagePaintObj> big(new ImagePaintObj(grey(600, 700)));
    EXPECT_EQ(big->image(1, 1), big->getLevel(0));
    aw::Reference<ImagePaintObj> empty(new ImagePaintObj(nullptr));
    EXPECT_EQ(empty->getLevelCount(), 0);
    EXPECT_EQ(empty->image(1, 1), nullptr);
}

TEST(ImagePaintObj, SetImageNotifiesOnceAndOnlyForANewImage)
{
    ilSPMemoryImg* first = grey(10, 20);
    first->ref(); // watched beyond the object's life
    aw::Reference<ImagePaintObj> obj(new ImagePaintObj(first));
    EXPECT_EQ(first->getRefCount(), 2);
    UpdateCounter a, b;
    obj->attach(&a);
    obj->attach(&b);

    // Setting the image already held changes nothing: no notification, and the eight levels stay.
    obj->set_image(first);
    EXPECT_EQ(a.updates, 0);
    EXPECT_EQ(obj->getLevelCount(), 8);

    obj->set_image(grey(2, 2));
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(obj->getLevelCount(), 2);
    EXPECT_EQ(first->getRefCount(), 1); // the object let go of it and its reductions

    obj->set_image(grey(1, 1));
    EXPECT_EQ(a.updates, 2);
    obj->set_image(nullptr); // emptied without a notification
    EXPECT_EQ(a.updates, 2);
    EXPECT_EQ(obj->getLevelCount(), 0);
    // The object was emptied in between, so the same pointer counts as new and observers are told.
    obj->set_image(first); // a new image again
    EXPECT_EQ(a.updates, 3);
    EXPECT_EQ(first->getRefCount(), 2);
    // The counters are locals, so they are detached while both they and the object still exist.
    obj->detach(&a);
    obj->detach(&b);
    obj = nullptr;
    EXPECT_EQ(first->getRefCount(), 1);
    // Gives back the reference taken at the start of the test, the last one left.
    ilImage::sRelease(first);
}
