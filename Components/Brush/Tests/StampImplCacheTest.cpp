// The dab cache and the plain stamp implementation: sharing, recency, eviction, placement and
// the private dab image of sampled stamps.

#include "StampImplCache.h"
#include "ComplexTable.h"
#include "ILStampImg.h"
#include "ILStampImpl.h"
#include "ImagePaintObj.h"
#include "PainterTestSupport.h"
#include "SoftPaintOps.h"
#include "StrokeTestSupport.h"

#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Makes the paged target the fixture paints on. It starts at zero in all four channels, so a pixel
// that still reads 0 after a put shows that the dab did not reach it.
ilSmartImage* cachePaged()
{
    std::uint32_t zero = 0;
    return new ilSmartImage(ilPixel(ilUChar, 4, &zero));
}

// The hash keeps the low bits of the value, which lets a test choose collisions: under a mask of 7
// the keys 3, 11 and 19 all give 3. Equality compares the whole value, so colliding keys remain
// distinct.
struct IntKey {
    int v;
    std::uint32_t hash(std::uint32_t mask) const { return static_cast<std::uint32_t>(v) & mask; }
    bool operator==(const IntKey&) const = default;
};

} // namespace

// Every test starts from an empty cache at the stock limit.
class StampImplCacheTest : public ::testing::Test {
protected:
    // The cache is reached through a static function and shared by all implementations, so state
    // would otherwise carry over from test to test. The counters are reset last, after the cache
    // has been emptied.
    void SetUp() override
    {
        cache().setLimit(StampImplCache::kDefaultLimit);
        ILStampImpl::reset_cache();
        cache().resetCounters();
    }
    // Some tests lower the limit to as little as 1 byte; without this, later users of the shared
    // cache in the same process would inherit that limit.
    void TearDown() override
    {
        cache().setLimit(StampImplCache::kDefaultLimit);
        ILStampImpl::reset_cache();
    }
    static StampImplCache& cache() { return ILStampImpl::cache_(); }

    // Must stay declared before the painter, which is built from it. Members are destroyed in
    // reverse order, so the painter also goes before this holder lets the image go.
    PainterHeld<ilSmartImage> image{cachePaged()};
    SoftPaintOps painter{image.get()};
};

TEST(ComplexTable, NewestFirstInItsBucketAndRemovedByKey)
{
    ComplexTable<IntKey, int> table(8);
    EXPECT_EQ(table.bucketCount(), 8);
    table.add({3}, 30);
    table.add({11}, 110); // the same bucket as 3
    table.add({4}, 40);
    ASSERT_NE(table.find({11}), nullptr);
    EXPECT_EQ(*table.find({11}), 110);
    // Key 19 falls in the occupied bucket but equals neither entry there, so a match on the bucket
    // alone would wrongly find something.
    EXPECT_EQ(table.find({19}), nullptr);
    int value = 0;
    // Takes out the older of two entries that share a bucket and hands its value back through the
    // first argument. Key 11 must remain reachable afterwards, and a second removal reports 0.
    EXPECT_EQ(table.find_and_remove(value, IntKey{3}), 1);
    EXPECT_EQ(value, 30);
    EXPECT_EQ(table.find({3}), nullptr);
    EXPECT_EQ(*table.find({11}), 110);
    EXPECT_EQ(table.find_and_remove(value, IntKey{3}), 0);
    EXPECT_EQ(table.size(), 2);
    table.clear();
    EXPECT_EQ(table.size(), 0);
    EXPECT_EQ(table.find({4}), nullptr);
}

// The three positions differ in their fractions, .25 against .75, and still share one entry: the
// first put misses and the other two hit. A new radius is a new shape and adds a second entry.
TEST_F(StampImplCacheTest, DabsOfOneShapeShareOneEntry)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(6.0f, BrushProfile::eHardSolid);
    ILStampImpl impl(stamp.get(), painter);
    // Building the implementation makes no dab; the cache is filled by the first put.
    EXPECT_EQ(cache().bytes(), 0);
    (void)impl.begin_put();
    ilTile t;
    for (auto [x, y] : {std::pair{10.25f, 10.25f}, {20.25f, 30.25f}, {10.75f, 10.25f}})
        ASSERT_EQ(impl.put(x, y, t), 0);
    EXPECT_EQ(cache().count(), 1);
    EXPECT_EQ(cache().misses(), 1);
    EXPECT_EQ(cache().hits(), 2);
    ILStampImg* dab = cache().mostRecent()->image();
    EXPECT_EQ(cache().bytes(), dab->mem_used() + StampImplInst::kOverheadBytes);
    // The size counts 4 bytes for each pixel plus two fixed parts, so a 7 by 7 dab has 196 bytes
    // of pixels on top of them. The cache adds its own overhead for each entry, and eviction works
    // on that sum.
    EXPECT_EQ(dab->getWidth() * dab->getHeight() * 4 + ILStampImg::kTableBytes + 4 * 256, dab->mem_used());

    stamp->set_radius(7.0f); // another shape
    ASSERT_EQ(impl.put(10.25f, 10.25f, t), 0);
    EXPECT_EQ(cache().count(), 2);
}

// Colour is not part of the shape, so the changed stamp hits the old entry. That entry must then
// take over the new source and show its colour, or the stamp would go on painting in the old one.
TEST_F(StampImplCacheTest, AHitFollowsTheStampsNewSource)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(4.0f, BrushProfile::eHardSolid);
    ILStampImpl impl(stamp.get(), painter);
    (void)impl.begin_put();
    ilTile t;
    ASSERT_EQ(impl.put(20.0f, 20.0f, t), 0);
    stamp->set_color(0.0f, 1.0f, 0.0f, 1.0f);
    ASSERT_EQ(impl.put(20.0f, 20.0f, t), 0);
    EXPECT_EQ(cache().count(), 1);
    StampImplInst* inst = cache().mostRecent();
    EXPECT_EQ(inst->stamp()->get_source(), stamp->get_source());
    std::uint8_t centre[4] = {};
    ILStampImg* dab = inst->image();
    ASSERT_EQ(dab->getTile3D(dab->getWidth() / 2, dab->getHeight() / 2, 0, 1, 1, 1, centre), 0);
    EXPECT_EQ(centre[0], 0);
    EXPECT_GT(centre[1], 250);
    // Green equals alpha because the dab's colours are multiplied by alpha: full green at alpha a
    // is stored as a.
    EXPECT_EQ(centre[3], centre[1]);
}

TEST_F(StampImplCacheTest, EvictsTheLeastRecentlyUsedEntry)
{
    aw::Reference<Stamp> a = strokeColorStamp(6.0f, BrushProfile::eHardSolid);
    aw::Reference<Stamp> b = strokeColorStamp(7.0f, BrushProfile::eHardSolid);
    aw::Reference<Stamp> c = strokeColorStamp(5.0f, BrushProfile::eHardSolid);
    ILStampImpl impl(a.get(), painter);
    (void)impl.begin_put();
    ilTile t;
    // The lambda returns nothing because ASSERT_EQ needs a void function; a failure leaves the
    // lambda, not the whole test.
    const auto dab = [&](Stamp* s) {
        (void)impl.implement(s);
        ASSERT_EQ(impl.put(30.0f, 30.0f, t), 0);
    };
    dab(a.get());
    dab(b.get());
    // After this, any further shape exceeds the limit. The radius 5 dab is smaller than the radius
    // 7 one it displaces, so a single eviction is enough and the count stays at 2.
    cache().setLimit(cache().bytes()); // room for exactly these two
    dab(a.get());                      // a, the older one, used again
    dab(c.get());                      // over the limit: b goes, not a
    EXPECT_EQ(cache().count(), 2);
    EXPECT_LE(cache().bytes(), cache().limit());
    // Stamp a has to be tried before b. Bringing b back evicts the least recently used entry,
    // which is c once a has been used, but would be a if b came first, and a's check would then
    // miss.
    const auto missesBefore = cache().misses();
    dab(a.get());
    EXPECT_EQ(cache().misses(), missesBefore);
    dab(b.get());
    EXPECT_EQ(cache().misses(), missesBefore + 1);
}

// The newest entry is exempt from the limit, because the current dab is still needed for painting.
// With a limit of 1 byte the cache therefore holds one entry, and the radius 9 dab replaces the
// radius 6 one.
TEST_F(StampImplCacheTest, AnEntryAboveTheLimitStaysUntilTheNextShape)
{
    cache().setLimit(1);
    aw::Reference<Stamp> a = strokeColorStamp(6.0f, BrushProfile::eHardSolid);
    ILStampImpl impl(a.get(), painter);
    (void)impl.begin_put();
    ilTile t;
    ASSERT_EQ(impl.put(30.0f, 30.0f, t), 0);
    EXPECT_EQ(cache().count(), 1);
    a->set_radius(9.0f);
    ASSERT_EQ(impl.put(30.0f, 30.0f, t), 0);
    EXPECT_EQ(cache().count(), 1);
    EXPECT_EQ(cache().mostRecent()->stamp()->get_radius(), 9.0f);

    ILStampImpl::reset_cache();
    EXPECT_EQ(cache().count(), 0);
    EXPECT_EQ(cache().bytes(), 0);
    EXPECT_EQ(cache().mostRecent(), nullptr);
    // The implementation drew from an entry that the reset has destroyed, so this put has to make
    // a new one instead of reusing what it remembers.
    ASSERT_EQ(impl.put(30.0f, 30.0f, t), 0);
    EXPECT_EQ(cache().count(), 1);
}

// The implementation takes the last dab's entry again without a look-up while the stamp's shape
// and the cache stay as they were: after each change below its next dab must be the entry a
// look-up of the changed stamp finds, never a stale or destroyed one (ASan sees the latter).
TEST_F(StampImplCacheTest, TheNextDabAfterAnyChangeIsTheEntryALookUpFinds)
{
    struct Case {
        const char* what;
        // Plain function pointers, so the changes can capture nothing; whatever they touch comes
        // in as arguments or through static members.
        void (*change)(Stamp& stamp, Stamp& other, ILStampImpl& otherImpl);
        bool sameEntry; // the change leaves the dab's shape as it was
    };
    const Case cases[] = {
        {"nothing", [](Stamp&, Stamp&, ILStampImpl&) {}, true},
        {"opacity within its level", [](Stamp& s, Stamp&, ILStampImpl&) { s.set_opacity(0.999f); }, true},
        {"opacity to another level", [](Stamp& s, Stamp&, ILStampImpl&) { s.set_opacity(0.4f); }, false},
        {"radius", [](Stamp& s, Stamp&, ILStampImpl&) { s.set_radius(9.0f); }, false},
        {"profile", [](Stamp& s, Stamp&, ILStampImpl&) { s.set_profile(MakeProfile(BrushProfile::eAirbrush, 6.5f)); }, false},
        {"squish", [](Stamp& s, Stamp&, ILStampImpl&) { s.set_squish(0.5f); }, false},
        {"angle", [](Stamp& s, Stamp&, ILStampImpl&) { s.set_angle(30.0f); }, false},
        {"transform", [](Stamp& s, Stamp&, ILStampImpl&) { s.set_xform(Matrix2D{1.0f, 0.5f, 0.0f, 1.0f}); }, false},
        {"small-radius sixteenths off",
         [](Stamp&, Stamp&, ILStampImpl&) { ILStampImg::EnableMaxAARadius = 0; }, false},
        {"cache emptied", [](Stamp&, Stamp&, ILStampImpl&) { ILStampImpl::reset_cache(); }, false},
        {"entry evicted by another shape",
         [](Stamp&, Stamp&, ILStampImpl& otherImpl) {
             // A limit of 1 leaves room for the newest entry alone, so the other stamp's radius 11
             // dab pushes out the entry the implementation under test used last.
             cache().setLimit(1);
             int l = 0, t = 0, w = 0, h = 0;
             (void)otherImpl.impl_img_(40.0f, 40.0f, l, t, w, h);
         },
         false},
        {"another stamp of the same shape, another colour",
         [](Stamp&, Stamp& other, ILStampImpl& otherImpl) {
             // Matches the first stamp's radius, so both stamps share one entry, and the dab that
             // follows turns that entry blue. The next dab of the first stamp has to reclaim it.
             other.set_radius(6.5f);
             other.set_color(0.0f, 0.0f, 1.0f, 1.0f);
             int l = 0, t = 0, w = 0, h = 0;
             (void)otherImpl.impl_img_(40.0f, 40.0f, l, t, w, h);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cache().setLimit(StampImplCache::kDefaultLimit);
        ILStampImpl::reset_cache();
        // A radius the small-dab sixteenths keep and whole pixels do not.
        aw::Reference<Stamp> stamp = strokeColorStamp(6.5f, BrushProfile::eHardSolid);
        aw::Reference<Stamp> other = strokeColorStamp(11.0f, BrushProfile::eHardSolid);
        ILStampImpl impl(stamp.get(), painter);
        ILStampImpl otherImpl(other.get(), painter);
        int l = 0, t = 0, w = 0, h = 0;
        // Fetches the dab image without painting, so no begin_put is needed. The four trailing
        // arguments are outputs, of which the width is compared below.
        ILStampImg* first = impl.impl_img_(10.25f, 10.25f, l, t, w, h);
        ASSERT_NE(first, nullptr);
        c.change(*stamp, *other, otherImpl);
        // Read after the change, because the change may cause a miss of its own through the other
        // implementation.
        const auto misses = cache().misses();
        ILStampImg* next = impl.impl_img_(12.5f, 10.25f, l, t, w, h);
        // A look-up of the stamp as it now is (a hit: the dab above made or found its entry).
        ILStampImg* found = cache().get_instance(stamp.get(), 0.5f, 0.25f)->image();
        // Restored after the look-up, so the dab and the look-up both see the changed setting, and
        // before the checks, so the next case starts from the usual one.
        ILStampImg::EnableMaxAARadius = 1;
        EXPECT_EQ(next, found);
        // The count includes the look-up above, so a changed shape must cost exactly one miss: the
        // dab makes the entry and the look-up finds it.
        EXPECT_EQ(cache().misses(), misses + (c.sameEntry ? 0 : 1));
        if (c.sameEntry) {
            EXPECT_EQ(next, first);
        }
        EXPECT_EQ(next->getWidth(), w);
        // Matters most for the shared-shape case, where the other stamp's blue source was the last
        // one set on this entry.
        EXPECT_EQ(cache().mostRecent()->stamp()->get_source(), stamp->get_source());
    }
}

TEST_F(StampImplCacheTest, PutPlacesTheCentrePixelAndReportsTargetPixels)
{
    aw::Reference<Stamp> seven = strokeColorStamp(3.0f, BrushProfile::eHardSolid);
    ILStampImpl impl(seven.get(), painter);
    (void)impl.begin_put();
    EXPECT_TRUE(impl.unitScale());
    ilTile t;
    ASSERT_EQ(impl.put(20.3f, 20.3f, t), 0);
    // Radius 3 gives a 7 by 7 dab whose centre falls on pixel 20, so left and top are 20 - 3 = 17.
    EXPECT_EQ(t, ilTile(17, 17, 0, 7, 7, 0)); // z left as it was
    // The centre pixel holds the dab's, the copy (factors 1, 0) stops at the dab's edge.
    std::uint32_t row[9] = {}, centre = 0;
    ILStampImg* dab = cache().mostRecent()->image();
    ASSERT_EQ(dab->getTile3D(3, 3, 0, 1, 1, 1, &centre), 0);
    EXPECT_EQ(centre & 0xFFFF00u, 0u); // red
    // Reads x 16 to 24 on the centre row. The dab covers 17 to 23, so row[4] is its centre at x
    // 20, while row[0] and row[8] lie one pixel outside on either side.
    ASSERT_EQ(image->getTile3D(16, 20, 0, 9, 1, 1, row), 0);
    EXPECT_EQ(row[4], centre);
    EXPECT_EQ(row[0], 0u);
    EXPECT_EQ(row[8], 0u);

    aw::Reference<Stamp> nine = strokeColorStamp(4.0f, BrushProfile::eHardSolid);
    (void)impl.implement(nine.get());
    // Followed by another begin_put, after which unitScale is read again; the test does not rely
    // on a new scale taking effect in the middle of a run of puts.
    painter.set_scale(0.5f, 0.5f);
    (void)impl.begin_put();
    EXPECT_FALSE(impl.unitScale());
    ASSERT_EQ(impl.put(15.0f, 15.0f, t), 0); // left and top 11, 9 by 9
    // The dab spans 11 to 20, which halves to 5.5 to 10. Rounding outward gives 5 to 10, hence a
    // start of 5 and a size of 5, so the partly covered first pixel is reported too.
    EXPECT_EQ(t.x, 5);
    EXPECT_EQ(t.y, 5);
    EXPECT_EQ(t.nx, 5);
    EXPECT_EQ(t.ny, 5);

    ILStampImpl none(nullptr, painter);
    EXPECT_FALSE(none.implemented());
    EXPECT_EQ(none.put(1.0f, 1.0f, t), -1);
}

TEST_F(StampImplCacheTest, SampledStampsKeepAPrivateDabOutsideTheCache)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(5.0f, BrushProfile::eHardSolid);
    ILStampImpl impl(stamp.get(), painter);
    EXPECT_EQ(impl.privateInstance(), nullptr);
    // The method change reaches the implementation at once: the private instance exists before any
    // put, and it is dropped just as directly when the method changes back.
    stamp->set_method(eSrcToStampCanvas);
    ASSERT_NE(impl.privateInstance(), nullptr);
    (void)impl.begin_put();
    ilTile t;
    ASSERT_EQ(impl.put(40.5f, 40.5f, t), 0);
    EXPECT_EQ(cache().count(), 0);
    // Changes reach the private stamp copy.
    stamp->set_radius(8.0f);
    // No put comes between the change and this check, so the copy must be updated by the setter
    // call itself, not at the next dab.
    EXPECT_EQ(impl.privateInstance()->stamp()->get_radius(), 8.0f);
    stamp->set_angle(30.0f);
    EXPECT_EQ(impl.privateInstance()->stamp()->get_angle(), 30.0f);
    ASSERT_EQ(impl.put(40.5f, 40.5f, t), 0);
    EXPECT_EQ(t.nx, impl.privateInstance()->image()->getWidth());
    stamp->set_method(eSrcToStampOwn);
    EXPECT_EQ(impl.privateInstance(), nullptr);

    // A stamp going away leaves the implementation without one.
    {
        // The implementation does not keep its stamp alive. When this reference ends with the
        // block the stamp goes, and the implementation must forget it or be left with a dangling
        // pointer.
        aw::Reference<Stamp> brief = strokeColorStamp(5.0f, BrushProfile::eHardSolid);
        (void)impl.implement(brief.get());
        EXPECT_TRUE(impl.implementing(brief.get()));
    }
    EXPECT_FALSE(impl.implemented());
}
