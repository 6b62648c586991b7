#pragma once
// Composites of bottom runs of a layer stack's layers, so that rebuilding the composite below a
// newly selected layer can start from the longest run composited already instead of from the
// bottom. One per layer stack. Layers are named by their resource ids (Resource::ResourceID),
// which are unique in the process. Runs are kept only from 3 layers on and at lengths at least 3
// apart, and at most 32 of them (a new run takes the place of the shortest), so a stack of any
// number of layers holds few images; otherwise entries leave only through the notifications and
// Clear. Main thread only.

#include "awReference.h"
#include "awVector.h"
#include "ilSmartImage.h"

class LayersBlendCache {
public:
    // One stored run: the ids of the layers from the bottom of the stack upward (skipped layers
    // included) and their composite over the background colour, in canvas coordinates. Copying
    // an entry copies the ids and shares the image.
    struct LayerGroupCache {
        aw::vector<unsigned int> layerIds;
        aw::Reference<ilSmartImage> image;
    };

    LayersBlendCache() = default;
    LayersBlendCache(const LayersBlendCache&) = delete;
    // A deep copy: each entry's ids, and a new image holding a copy of its image's bounds.
    LayersBlendCache& operator=(LayersBlendCache& other);

    // The longest stored run that is a prefix of ids (the first stored among equally long ones):
    // copies its image's bounds into `into` at the same place and sets lastId to the run's last
    // id. False when no run matches (nothing is written).
    bool GetCacheImage(const aw::vector<unsigned int>& ids, unsigned int& lastId, ilSmartImage* into);
    // Offers the composite of the run ids. Stored (a copy of image's bounds in a new image) only
    // for runs of 3 layers or more whose length is not 1 or 2 away from a stored run's.
    void NotifyCacheImage(const aw::vector<unsigned int>& ids, ilSmartImage* image);
    // Drops every run that holds any of ids / id.
    void NotifyLayersChanged(const aw::vector<unsigned int>& ids);
    void NotifyLayerChanged(const unsigned int& id);
    void Clear();
    // In every run, each id equal to oldIds[k] (the first such k) becomes newIds[k].
    void RemapLayerIds(const aw::vector<unsigned int>& oldIds, const aw::vector<unsigned int>& newIds);

    int entryCount() const { return m_entries.size(); }
    const LayerGroupCache& entry(int i) const { return m_entries[i]; }

private:
    // A new paged image holding a copy of source's bounds, at the same place.
    static aw::Reference<ilSmartImage> sCopyOf(ilSmartImage* source);
    // Drops the entries for which drop(entry) is true.
    template <class Pred>
    void eraseIf(Pred drop);

    aw::vector<LayerGroupCache> m_entries;
};
