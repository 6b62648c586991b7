#pragma once
// Makes the mask of a shape's outline by running the brush engine along its path curve: a stamp
// from the shape's stroke settings (radius from the brush record's largest radius, its profile
// type, opacity, squish, angle; white) and one dab stroke per B-spline piece of the path, laid
// into the mask with the same strokes, interpolation and dab spacing that paint brush strokes.
// The host turns each piece into points (slot 56); without them there is no stroke.

#include "ShapeRenderer.h"

class ShapeStrokeRenderer : public ShapeRenderer {
public:
    ShapeStrokeRenderer() = default;

    // When the mask is dirty and the shape has a path: a new mask, stroked when the stroke is on,
    // post-processed as a stroke mask and shrunk; the mask-dirty flag is cleared.
    void RenderShapeMask(Shape* shape) override;
    // Paints the stroke texture through the mask; clears the parameters-dirty flag. Nothing
    // without a shape.
    void RenderShape(PaintOps* painter, Shape* shape) override;
    // The path's box from the host (slot 50) grown by two pixels and the brush radius on each
    // side; empty without a shape or a box.
    ilTile GetCrvBounds(Shape* shape) override;
};
