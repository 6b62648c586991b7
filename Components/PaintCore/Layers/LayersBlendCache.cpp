#include "LayersBlendCache.h"

#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace {

// Composites are at least this many layers long, and stored lengths differ by at least this.
constexpr int kMinCachedRun = 3;
// Each run holds its ids and a composite: without a bound, a stack of thousands of layers kept
// a run every third layer, memory and time growing with the square of its layers.
constexpr int kMaxCachedRuns = 32;

bool cacheIsPrefix(const aw::vector<unsigned int>& run, const aw::vector<unsigned int>& ids)
{
    if (run.empty() || run.size() > ids.size())
        return false;
    for (int i = 0; i < run.size(); ++i)
        if (run[i] != ids[i])
            return false;
    return true;
}

bool cacheContains(const aw::vector<unsigned int>& run, unsigned int id)
{
    for (unsigned int v : run)
        if (v == id)
            return true;
    return false;
}

// Copies source's bounds into target at the same place.
void cacheCopyBounds(ilSmartImage* target, ilSmartImage* source)
{
    const ilTile b = source->getBounds();
    if (b.empty())
        return;
    // A failed copy leaves a partial composite, which the stack treats like any other: the
    // layers blended over it afterwards still land, only pixels of the cached run may be missing.
    (void)target->copyTile3D(b.x, b.y, 0, b.nx, b.ny, 1, source, b.x, b.y, 0);
}

} // namespace

aw::Reference<ilSmartImage> LayersBlendCache::sCopyOf(ilSmartImage* source)
{
    aw::Reference<ilSmartImage> copy(new ilSmartImage(source->getFill()));
    cacheCopyBounds(copy.get(), source);
    return copy;
}

template <class Pred>
void LayersBlendCache::eraseIf(Pred drop)
{
    for (int i = 0; i < m_entries.size();) {
        if (drop(m_entries[i]))
            m_entries.erase(m_entries.begin() + i);
        else
            ++i;
    }
}

LayersBlendCache& LayersBlendCache::operator=(LayersBlendCache& other)
{
    if (this == &other)
        return *this;
    Clear();
    for (const LayerGroupCache& e : other.m_entries) {
        LayerGroupCache copy;
        copy.layerIds = e.layerIds;
        if (e.image)
            copy.image = sCopyOf(e.image.get());
        m_entries.push_back(std::move(copy));
    }
    return *this;
}

bool LayersBlendCache::GetCacheImage(const aw::vector<unsigned int>& ids, unsigned int& lastId, ilSmartImage* into)
{
    const LayerGroupCache* best = nullptr;
    for (const LayerGroupCache& e : m_entries)
        if (cacheIsPrefix(e.layerIds, ids) && (!best || e.layerIds.size() > best->layerIds.size()))
            best = &e;
    if (!best)
        return false;
    lastId = best->layerIds[best->layerIds.size() - 1];
    if (into && best->image)
        cacheCopyBounds(into, best->image.get());
    return true;
}

void LayersBlendCache::NotifyCacheImage(const aw::vector<unsigned int>& ids, ilSmartImage* image)
{
    if (ids.size() < kMinCachedRun || !image)
        return;
    for (const LayerGroupCache& e : m_entries) {
        const int apart = std::abs(e.layerIds.size() - ids.size());
        if (apart > 0 && apart < kMinCachedRun)
            return;
    }
    if (m_entries.size() >= kMaxCachedRuns) {
        // The shortest run saves the least compositing: it makes room.
        int shortest = 0;
        for (int i = 1; i < m_entries.size(); ++i)
            if (m_entries[i].layerIds.size() < m_entries[shortest].layerIds.size())
                shortest = i;
        m_entries.erase(m_entries.begin() + shortest);
    }
    LayerGroupCache entry;
    entry.layerIds = ids;
    entry.image = sCopyOf(image);
    m_entries.push_back(std::move(entry));
}

void LayersBlendCache::NotifyLayersChanged(const aw::vector<unsigned int>& ids)
{
    if (m_entries.empty() || ids.empty())
        return;
    // A layer added low in a long stack changes every layer above it: a set keeps this linear.
    const std::unordered_set<unsigned int> changed(ids.begin(), ids.end());
    eraseIf([&](const LayerGroupCache& e) {
        for (unsigned int v : e.layerIds)
            if (changed.count(v) != 0)
                return true;
        return false;
    });
}

void LayersBlendCache::NotifyLayerChanged(const unsigned int& id)
{
    const unsigned int changed = id; // id may refer into an entry that goes
    eraseIf([&](const LayerGroupCache& e) { return cacheContains(e.layerIds, changed); });
}

void LayersBlendCache::Clear() { m_entries.clear(); }

void LayersBlendCache::RemapLayerIds(const aw::vector<unsigned int>& oldIds, const aw::vector<unsigned int>& newIds)
{
    if (m_entries.empty())
        return;
    // Every layer of a copied stack is remapped: a map keeps the copy linear in its layers.
    const int n = oldIds.size() < newIds.size() ? oldIds.size() : newIds.size();
    std::unordered_map<unsigned int, unsigned int> to;
    to.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        (void)to.emplace(oldIds[k], newIds[k]); // the first k wins
    for (LayerGroupCache& e : m_entries)
        for (unsigned int& v : e.layerIds)
            if (const auto it = to.find(v); it != to.end())
                v = it->second;
}
