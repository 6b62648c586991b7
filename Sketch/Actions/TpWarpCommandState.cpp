/*
 * Copies the warp engine's state into this object and later puts it back, so a warp can be shown
 * again.
 */
#include "TpWarpCommandState.h"

#include "PaintManager.h"
#include "TpToolLink.h"
#include "ilSIDImage.h"

bool TpWarpCommandState::cache(TpWarpEngineRole* engine)
{
    m_layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    m_sampleImage = aw::Reference<ilSIDImage>(engine->getSampleImage());
    m_sampleTile = engine->getSampleTile();
    // Both queries run before the results are combined, so the bias is still asked for when the
    // points fail.
    const bool points = engine->getBoundaryPoints(m_points[0], m_points[1], m_points[2], m_points[3]);
    const bool bias = engine->getBiasPosition(m_bias);
    return points && bias;
}

bool TpWarpCommandState::restore(TpWarpEngineRole* engine)
{
    (void)PaintCore.SetCurrentLayer(m_layer, PaintManager::kCurrentSlot, true, false);
    engine->setSampleTile(m_sampleTile);
    engine->setSampleImage(m_sampleImage.get());
    engine->setBoundaryPoints(m_points[0], m_points[1], m_points[2], m_points[3]);
    // setBias needs these two arguments; their values are not used afterwards.
    float u = 0.0f, v = 0.0f;
    engine->setBias(m_bias, u, v, false);
    return true;
}
