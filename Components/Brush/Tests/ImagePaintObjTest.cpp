#include "ImagePaintObj.h"

#include "ilSPMemoryImg.h"

#include "awReference.h"

#include <gtest/gtest.h>

namespace {

ilSPMemoryImg* grey(int w, int h) { return new ilSPMemoryImg(ilSize(w, h, 1, 1), ilUChar, ilInterleaved); }

struct UpdateCounter : Observer {
    int updates = 0;
    void update(Observable*) override { ++updates; }
};

} // namespace

TEST(ImagePaintObj, LevelZeroIsTheImage)
{
    ilSPMemoryImg* image = grey(600, 700);
    aw::Reference<ImagePaintObj> obj(new ImagePaintObj(image));
    EXPECT_EQ(obj->getLevel(0), image);
    EXPECT_EQ(obj->image(0, 0), image);
    EXPECT_EQ(obj->image(1, 1), image);
    EXPECT_EQ(obj->image(1000, 2), image); // nothing is that large: level 0
    EXPECT_EQ(image->getRefCount(), 1);     // the object's own reference

    aw::Reference<ImagePaintObj> empty(new ImagePaintObj(nullptr));
    EXPECT_EQ(empty->getLevelCount(), 0);
    EXPECT_EQ(empty->image(1, 1), nullptr);
    EXPECT_EQ(empty->image(0, 0), nullptr);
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

    obj->set_image(first);
    EXPECT_EQ(a.updates, 0);

    obj->set_image(grey(2, 2));
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(first->getRefCount(), 1); // the object let go of it and of what it made from it

    obj->set_image(grey(1, 1));
    EXPECT_EQ(a.updates, 2);
    obj->set_image(nullptr); // emptied without a notification
    EXPECT_EQ(a.updates, 2);
    EXPECT_EQ(obj->getLevelCount(), 0);
    obj->set_image(first); // a new image again
    EXPECT_EQ(a.updates, 3);
    EXPECT_EQ(first->getRefCount(), 2);
    obj->detach(&a);
    obj->detach(&b);
    obj = nullptr;
    EXPECT_EQ(first->getRefCount(), 1);
    ilImage::sRelease(first);
}
