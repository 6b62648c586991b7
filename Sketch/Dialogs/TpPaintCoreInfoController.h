#pragma once
// The paint-core information panel: a debugging panel of the engine's memory and page-cache
// statistics. Each refresh counts itself and shows the cache's hit ratio, hits and misses, the
// paged memory in use and the cache's limit (in KB), and the counts of live in-memory images and
// of pages the cache holds. No command opens it; whoever offers it makes the platform's panel and
// calls update() when the figures are to be read again. Main thread.

#include <cstdint>

class TpPaintCoreInfoController {
public:
    // The figures of one refresh; all 64 bits so that no count wraps on a long session.
    struct Statistics {
        bool haveCache = false; // without a page cache only the refresh count is shown
        std::uint64_t cacheHits = 0;
        std::uint64_t cacheMisses = 0;
        std::uint64_t imageCacheBytes = 0;    // paged memory in use
        std::uint64_t maxImageCacheBytes = 0; // the cache's byte limit
        std::uint64_t memoryImageCount = 0;
        std::uint64_t smartImageCount = 0;
    };

    virtual ~TpPaintCoreInfoController();

    // One refresh of the panel.
    void update();
    std::uint64_t updateCount() const { return m_updateCount; }
    // Hits / (hits + misses) × 100; 100 when there has been no miss.
    static float sHitRatio(std::uint64_t hits, std::uint64_t misses);
    // The engine's figures now.
    static Statistics sEngineStatistics();

    // The panel's fields.
    virtual void setCacheHitRatio(float percent) = 0;
    virtual void setCacheHits(std::uint64_t hits) = 0;
    virtual void setCacheMisses(std::uint64_t misses) = 0;
    virtual void setImageCacheSize(std::uint64_t kilobytes) = 0;
    virtual void setMaxImageCacheSize(std::uint64_t kilobytes) = 0;
    virtual void setMemoryImageCount(std::uint64_t count) = 0;
    virtual void setSmartImageCount(std::uint64_t count) = 0;
    virtual void setUpdateCount(std::uint64_t count) = 0;

protected:
    TpPaintCoreInfoController() = default;
    // The figures a refresh shows: the engine's (tests hand in their own).
    virtual Statistics readStatistics() const { return sEngineStatistics(); }

private:
    std::uint64_t m_updateCount = 0;
};
