#pragma once
// One vector shape of a shape layer (ShapeLayer): up to three curves of the geometry kernel (a
// fill outline, a path to stroke, and the curve a warp moves the path onto), the parameters that
// say how it is drawn (ShapeImageParms, one count held) and its two renderers, a fill renderer and
// a stroke renderer, which keep its masks. A warp shape (type eWarpShape) is drawn by a warp
// renderer made for each render instead.
//
// The shapes of a layer form a doubly linked list through next and previous, which the layer
// sets. The curves belong to the shape and go back to the host's kernel when it dies (slot 42);
// copies copy them through the host (slot 51). Reference-counted as a Resource; main thread only.

#include "Resource.h"
#include "ilTile.h"

#include <cstdint>
#include <memory>

class PaintOps;
class ShapeFillRenderer;
class ShapeImageParms;
class ShapeLayer;
class ShapeStrokeRenderer;
struct ag_curve;

class Shape : public Resource {
public:
    // 3 is a warp; every other value is a paint shape (the engine makes shape layers with 0).
    enum ShapeType : std::int32_t {
        ePaintShape = 0,
        eWarpShape = 3,
    };
    static constexpr int kNameBytes = 64; // at most 63 characters and the terminating NUL
    static constexpr int kDebugSelector = 8214;

    // A shape that takes the three curves (any may be null; the shape deletes them through the
    // host) and one count on parms (null: the defaults for a paint shape). Active, no layer.
    Shape(ag_curve* fill, ag_curve* path, ag_curve* warp, ShapeImageParms* parms, const char* name);
    // A deep copy: the host copies each curve, the parameters are copied, the fill renderer's
    // and stroke renderer's flags and masks are shared. Next, previous, handle, active, layer
    // and name are copied; the copying layer then relinks the copy into its own list.
    explicit Shape(Shape* other);
    // Deletes the renderers, the curves (through the host) and releases the parameters.
    ~Shape() override;

    // Draws the shape with painter: returns false, drawing nothing, when the shape is inactive.
    // The renderers' flags are raised from the parameters (rebuild forces new masks); clip crops
    // the masks to the canvas in the layer's pixels. The parameters' dirty flags and texture
    // change marks are cleared.
    bool Render(PaintOps* painter, bool rebuild, bool clip);
    // The same with the painter of the shape's layer (false without a layer).
    bool Render(bool rebuild, bool clip);
    // The parameters exist and report a change.
    bool IsParmsDirty() const;
    // The box the shape covers in its layer's pixels: the union of the fill's and the stroke's
    // boxes (of those that are on), grown over the canvas for an inverse fill. False when neither
    // is on.
    bool GetShapeBound(ilTile& bound);
    // With the host's debug selector at 8214, one line: name, handle, active, links.
    void debug();

    ShapeImageParms* GetShapeParms() const { return m_parms; }
    ag_curve* GetFillCurve() const { return m_fillCurve; }
    ag_curve* GetPathCurve() const { return m_pathCurve; }
    ag_curve* GetWarpCurve() const { return m_warpCurve; }
    ShapeFillRenderer* GetFillRenderer() const { return m_fillRenderer.get(); }
    ShapeStrokeRenderer* GetStrokeRenderer() const { return m_strokeRenderer.get(); }
    bool IsActive() const { return m_active; }
    void SetActive(bool on) { m_active = on; }
    ShapeLayer* GetLayer() const { return m_layer; }
    void SetLayer(ShapeLayer* layer) { m_layer = layer; }
    Shape* GetNext() const { return m_next; }
    void SetNext(Shape* shape) { m_next = shape; }
    Shape* GetPrevious() const { return m_previous; }
    void SetPrevious(Shape* shape) { m_previous = shape; }
    void* GetHandle() const { return m_handle; }
    void SetHandle(void* handle) { m_handle = handle; }
    const char* GetName() const { return m_name; }
    // At most 63 characters are kept; null clears the name.
    void SetName(const char* name);
    bool IsWarp() const;

private:
    Shape* m_next = nullptr;
    Shape* m_previous = nullptr;
    void* m_handle = nullptr;
    ag_curve* m_fillCurve = nullptr;
    ag_curve* m_pathCurve = nullptr;
    ag_curve* m_warpCurve = nullptr;
    ShapeImageParms* m_parms = nullptr;
    bool m_active = true;
    ShapeLayer* m_layer = nullptr;
    std::unique_ptr<ShapeFillRenderer> m_fillRenderer;
    std::unique_ptr<ShapeStrokeRenderer> m_strokeRenderer;
    char m_name[kNameBytes] = {};
};
