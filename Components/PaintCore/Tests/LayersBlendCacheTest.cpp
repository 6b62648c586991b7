/*
 * Checks that LayersBlendCache keeps composited images under ordered lists of layer ids and
 * answers a lookup with the longest stored list that begins the requested one. Each test fills its
 * own cache through NotifyCacheImage, then inspects the entries directly or asks GetCacheImage.
 * Images are filled with one flat value, so reading a single pixel tells which entry answered.
 * Checks by entry index rely on entries staying in the order they were offered.
 */
#include "LayersBlendCache.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A four-channel paged image holding value over tile (count held by the reference).
aw::Reference<ilSmartImage> cacheImage(std::uint32_t value, const ilTile& tile)
{
    aw::Reference<ilSmartImage> image(new ilSmartImage(ilPixel(ilUChar, 4)));
    // One 32-bit word supplies all four 8-bit channels of a pixel. The check is EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(image->fillTile3D(tile.x, tile.y, 0, tile.nx, tile.ny, 1, &value), ilStatusOK);
    return image;
}

std::uint32_t cachePixel(ilImage* image, int x, int y)
{
    // The read writes four bytes here, so the image must have four 8-bit channels.
    std::uint32_t v = 0;
    EXPECT_EQ(image->getTile3D(x, y, 0, 1, 1, 1, &v), ilStatusOK);
    return v;
}

// Consecutive ids starting at first: run(3, 100) gives 100, 101, 102. Runs with the same first are
// prefixes of one another.
aw::vector<unsigned int> run(int n, unsigned int first = 1)
{
    aw::vector<unsigned int> ids;
    for (int i = 0; i < n; ++i)
        ids.push_back(first + static_cast<unsigned int>(i));
    return ids;
}

} // namespace

TEST(LayersBlendCache, StoresRunsOfThreeOrMoreAtLeastThreeApart)
{
    LayersBlendCache cache;
    aw::Reference<ilSmartImage> image = cacheImage(0xFF0000FFu, ilTile(0, 0, 0, 10, 10, 1));
    cache.NotifyCacheImage(run(2), image.get());
    EXPECT_EQ(cache.entryCount(), 0);
    // With 3 stored, lengths 4 and 5 are too close to it and are refused; 6 is exactly three
    // longer and is kept.
    for (int n : {3, 4, 5, 6})
        cache.NotifyCacheImage(run(n), image.get());
    ASSERT_EQ(cache.entryCount(), 2);
    EXPECT_EQ(cache.entry(0).layerIds.size(), 3);
    EXPECT_EQ(cache.entry(1).layerIds.size(), 6);
    // Another run of a stored length is welcome.
    cache.NotifyCacheImage(run(3, 100), image.get());
    EXPECT_EQ(cache.entryCount(), 3);
    // The stored image is a copy: later paint in the offered image is not cached.
    const std::uint32_t green = 0xFF00FF00u;
    ASSERT_EQ(image->fillTile3D(0, 0, 0, 1, 1, 1, &green), ilStatusOK);
    EXPECT_EQ(cachePixel(cache.entry(0).image.get(), 0, 0), 0xFF0000FFu);
}

TEST(LayersBlendCache, HitsTheLongestStoredPrefixAndDropsRunsOfAChangedLayer)
{
    LayersBlendCache cache;
    aw::Reference<ilSmartImage> abc = cacheImage(0x11111111u, ilTile(5, 5, 0, 4, 4, 1));
    aw::Reference<ilSmartImage> abcdef = cacheImage(0x22222222u, ilTile(5, 5, 0, 4, 4, 1));
    const unsigned a = 10, b = 11, c = 12, d = 13, e = 14, f = 15;
    cache.NotifyCacheImage({a, b, c}, abc.get());
    cache.NotifyCacheImage({a, b, c, d, e, f}, abcdef.get());

    aw::Reference<ilSmartImage> into(new ilSmartImage(ilPixel(ilUChar, 4)));
    unsigned lastId = 0;
    // The six-layer run is longer than the request, so only a, b, c can match; lastId names the
    // top layer already contained in the image.
    ASSERT_TRUE(cache.GetCacheImage({a, b, c, d, e}, lastId, into.get()));
    EXPECT_EQ(lastId, c);
    EXPECT_EQ(cachePixel(into.get(), 6, 6), 0x11111111u);
    EXPECT_EQ(into->getBounds(), ilTile(5, 5, 0, 4, 4, 1));

    lastId = 0;
    ASSERT_TRUE(cache.GetCacheImage({a, b, c, d, e, f, 99}, lastId, into.get()));
    EXPECT_EQ(lastId, f);
    EXPECT_FALSE(cache.GetCacheImage({a, c}, lastId, into.get()));
    // These ids sit inside the longer run but not at its start, so they do not match.
    EXPECT_FALSE(cache.GetCacheImage({b, c, d}, lastId, into.get()));

    // Both runs contain b, so both go.
    cache.NotifyLayerChanged(b);
    EXPECT_EQ(cache.entryCount(), 0);
    EXPECT_FALSE(cache.GetCacheImage({a, b, c, d, e}, lastId, into.get()));
}

TEST(LayersBlendCache, NotifyLayersChangedRemapAssignAndClear)
{
    LayersBlendCache cache;
    aw::Reference<ilSmartImage> image = cacheImage(0x33333333u, ilTile(0, 0, 0, 3, 3, 1));
    cache.NotifyCacheImage({1, 2, 3}, image.get());
    cache.NotifyCacheImage({7, 8, 9}, image.get());

    cache.RemapLayerIds({42}, {43}); // an id no run holds
    EXPECT_EQ(cache.entry(0).layerIds[0], 1u);
    // The two lists pair up by position: 2 becomes 20 in the first run, 9 becomes 90 in the
    // second.
    cache.RemapLayerIds({2, 9}, {20, 90});
    EXPECT_EQ(cache.entry(0).layerIds[1], 20u);
    EXPECT_EQ(cache.entry(1).layerIds[2], 90u);

    LayersBlendCache copy;
    copy = cache;
    ASSERT_EQ(copy.entryCount(), 2);
    EXPECT_NE(copy.entry(0).image.get(), cache.entry(0).image.get());
    EXPECT_EQ(cachePixel(copy.entry(1).image.get(), 2, 2), 0x33333333u);
    LayersBlendCache& same = copy;
    copy = same; // self-assignment keeps the entries
    EXPECT_EQ(copy.entryCount(), 2);

    // No run holds 5, and 90 is found only through the earlier remap, so just the second run is
    // dropped.
    cache.NotifyLayersChanged({5, 90});
    ASSERT_EQ(cache.entryCount(), 1);
    EXPECT_EQ(cache.entry(0).layerIds[0], 1u);
    cache.Clear();
    EXPECT_EQ(cache.entryCount(), 0);
    EXPECT_EQ(copy.entryCount(), 2);
}

TEST(LayersBlendCache, AStackOfManyLayersKeepsABoundedNumberOfTheLongestRuns)
{
    // The composite below a layer high in a stack of thousands offers a run every third layer:
    // the cache keeps a bounded number of them, the longest, so a later composite still starts
    // from the highest one.
    LayersBlendCache cache;
    aw::Reference<ilSmartImage> image = cacheImage(0xFF0000FFu, ilTile(0, 0, 0, 4, 4, 1));
    const int layers = 3000;
    const aw::vector<unsigned int> all = run(layers);
    aw::vector<unsigned int> composited;
    for (unsigned int id : all) {
        composited.push_back(id);
        cache.NotifyCacheImage(composited, image.get());
    }
    // Without this an empty cache would pass the loop below unchecked.
    ASSERT_GT(cache.entryCount(), 0);
    EXPECT_LE(cache.entryCount(), 32);
    // At spacing three, the 32 longest runs are 2907 to 3000 layers long, all above the limit of
    // 3000 - 96 = 2904.
    for (int i = 0; i < cache.entryCount(); ++i)
        EXPECT_GT(cache.entry(i).layerIds.size(), layers - 3 * 32) << i;
    unsigned int lastId = 0;
    aw::Reference<ilSmartImage> into(new ilSmartImage(ilPixel(ilUChar, 4)));
    ASSERT_TRUE(cache.GetCacheImage(all, lastId, into.get()));
    // Holds because 3000 is a multiple of three, so the whole stack is itself a stored run;
    // another layer count could end on a lower id.
    EXPECT_EQ(lastId, all[layers - 1]);
}
