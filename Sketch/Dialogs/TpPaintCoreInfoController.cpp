/*
 * Reads the paint engine's counters into one Statistics value and passes them to the panel's
 * setters. update() gets them through the virtual readStatistics, so a subclass can replace the
 * source without touching the display rules.
 */
#include "TpPaintCoreInfoController.h"

#include "PCoreMemMgr.h"
#include "SmartImageCache.h"
#include "ilSPMemoryImg.h"

TpPaintCoreInfoController::~TpPaintCoreInfoController() = default;

float TpPaintCoreInfoController::sHitRatio(std::uint64_t hits, std::uint64_t misses)
{
    // Also covers a cache not used yet: 0 hits and 0 misses give 100 instead of dividing zero by
    // zero.
    if (misses == 0)
        return 100.0f;
    // Converted before adding, so the sum can't wrap: 300 hits and 100 misses give 300 / 400 * 100
    // = 75.
    return static_cast<float>(hits) / (static_cast<float>(hits) + static_cast<float>(misses)) * 100.0f;
}

TpPaintCoreInfoController::Statistics TpPaintCoreInfoController::sEngineStatistics()
{
    Statistics figures;
    SmartImageCache* cache = SmartImageCache::GetInstance();
    if (cache == nullptr)
        return figures;
    figures.haveCache = true;
    // A hit is a page found in memory; a miss one read back from a swap file.
    figures.cacheHits = static_cast<std::uint64_t>(cache->GetRealizeHits());
    figures.cacheMisses = static_cast<std::uint64_t>(cache->GetPageIns());
    figures.imageCacheBytes = PCoreMemMgr::pageMemory();
    figures.maxImageCacheBytes = cache->GetBudget();
    figures.memoryImageCount = static_cast<std::uint64_t>(ilSPMemoryImg::sGetLiveCount());
    figures.smartImageCount = static_cast<std::uint64_t>(cache->GetInMemPageCount()) +
                              static_cast<std::uint64_t>(cache->GetSmallInMemPageCount()) +
                              static_cast<std::uint64_t>(cache->GetSwapListCount());
    return figures;
}

void TpPaintCoreInfoController::update()
{
    // Counted and shown before the cache check, so the panel shows a refresh even when the other
    // fields stay as they were.
    setUpdateCount(++m_updateCount);
    const Statistics figures = readStatistics();
    if (!figures.haveCache)
        return;
    setCacheHitRatio(sHitRatio(figures.cacheHits, figures.cacheMisses));
    setCacheHits(figures.cacheHits);
    setCacheMisses(figures.cacheMisses);
    // Whole kilobytes, rounded down: 1535 bytes show as 1.
    setImageCacheSize(figures.imageCacheBytes / 1024);
    setMaxImageCacheSize(figures.maxImageCacheBytes / 1024);
    setMemoryImageCount(figures.memoryImageCount);
    setSmartImageCount(figures.smartImageCount);
}
