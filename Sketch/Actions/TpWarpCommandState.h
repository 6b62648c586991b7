#pragma once
// What the warp engine needs to show one warp again: the layer, the sample image and tile, the
// four boundary points and the bias position. Reference counted: a warp command holds the state
// before and the state after.

#include "awLinearVector.h"
#include "awReference.h"
#include "ilTile.h"

class TpWarpEngineRole;
class ilSIDImage;

class TpWarpCommandState : public aw::ReferenceCount {
public:
    // No layer, no image, an empty tile.
    TpWarpCommandState() = default;

    // Takes the engine's state; true when it gave both the points and the bias position.
    bool cache(TpWarpEngineRole* engine);
    // Makes the stored layer current and gives the engine the stored state; true.
    bool restore(TpWarpEngineRole* engine);

    int layer() const { return m_layer; }
    ilSIDImage* sampleImage() const { return m_sampleImage.get(); }
    const ilTile& sampleTile() const { return m_sampleTile; }
    const awLinear::PointFlt& boundaryPoint(int i) const { return m_points[i]; }
    const awLinear::PointFlt& biasPosition() const { return m_bias; }

private:
    int m_layer = -1;
    aw::Reference<ilSIDImage> m_sampleImage;
    ilTile m_sampleTile;
    awLinear::PointFlt m_points[4];
    awLinear::PointFlt m_bias;
};
