/*
 * Draws one vector shape, made of fill, path and warp curves plus shared parameters, into its
 * layer and works out its bounds. Render passes the parameters' dirty marks to the fill and stroke
 * renderers, sets the clip rectangle, draws, and only then clears the marks. A warp shape goes
 * through a temporary warp renderer instead, for drawing and bounds alike.
 */
#include "Shape.h"

#include "LayerStack.h"
#include "PaintManager.h"
#include "PntHostCallbacks.h"
#include "ShapeFillRenderer.h"
#include "ShapeHost.h"
#include "ShapeImageParms.h"
#include "ShapeLayer.h"
#include "ShapeStrokeRenderer.h"
#include "ilTileUnion.h"

#include "ShapeWarpRenderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The canvas rectangle in the pixels of layer, when the current canvas holds the layer.
bool canvasInLayer(ShapeLayer* layer, ilTile& out)
{
    LayerStack* stack = PaintCore.m_currentStack;
    // Layer indices start at 1, so a lower one means the layer is not in the current stack.
    if (!layer || !stack || stack->GetIndexFromLayer(layer) < 1)
        return false;
    const ilTile* canvas = stack->GetCanvasBounds();
    if (!canvas)
        return false;
    out = *canvas;
    // Moves the canvas into the layer's own coordinates: with the canvas at x 0 and a layer offset
    // of 30, it starts at -30 in the layer.
    out.x -= layer->getXOffset();
    out.y -= layer->getYOffset();
    return true;
}

} // namespace

// The shape takes over the three curves, which its destructor deletes. The parameters are counted
// instead, so several holders can share them.
Shape::Shape(ag_curve* fill, ag_curve* path, ag_curve* warp, ShapeImageParms* parms, const char* name)
    : m_fillCurve(fill), m_pathCurve(path), m_warpCurve(warp), m_parms(parms ? parms : new ShapeImageParms()),
      m_fillRenderer(std::make_unique<ShapeFillRenderer>()),
      m_strokeRenderer(std::make_unique<ShapeStrokeRenderer>())
{
    m_parms->ref();
    SetName(name);
}

// Curves and parameters are duplicated, but the links, handle and layer are taken over as they
// are. The neighbours still point to the other shape, so whoever puts the copy in its place has to
// relink them.
Shape::Shape(Shape* other)
    : m_next(other->m_next), m_previous(other->m_previous), m_handle(other->m_handle),
      m_fillCurve(ShapeHost::copyCurve(other->m_fillCurve)), m_pathCurve(ShapeHost::copyCurve(other->m_pathCurve)),
      m_warpCurve(ShapeHost::copyCurve(other->m_warpCurve)), m_active(other->m_active), m_layer(other->m_layer),
      m_fillRenderer(std::make_unique<ShapeFillRenderer>(other->m_fillRenderer.get())),
      m_strokeRenderer(std::make_unique<ShapeStrokeRenderer>())
{
    if (other->m_parms)
        other->m_parms->CopyTo(&m_parms);
    else
        m_parms = new ShapeImageParms();
    m_parms->ref();
    m_strokeRenderer->Init(other->m_strokeRenderer.get());
    SetName(other->m_name);
}

Shape::~Shape()
{
    m_fillRenderer.reset();
    m_strokeRenderer.reset();
    m_next = m_previous = nullptr;
    m_handle = nullptr;
    ShapeHost::deleteCurve(m_fillCurve);
    ShapeHost::deleteCurve(m_pathCurve);
    ShapeHost::deleteCurve(m_warpCurve);
    m_layer = nullptr;
    Resource::unref(m_parms);
    m_parms = nullptr;
}

void Shape::SetName(const char* name)
{
    std::memset(m_name, 0, sizeof m_name);
    // The cleared buffer and the limit of kNameBytes - 1 leave a zero at the end, so a longer name
    // is cut but stays terminated.
    if (name)
        std::memcpy(m_name, name, std::min<std::size_t>(std::strlen(name), kNameBytes - 1));
}

bool Shape::IsWarp() const { return m_parms && m_parms->GetShapeType() == eWarpShape; }

bool Shape::IsParmsDirty() const { return m_parms && m_parms->IsParmsDirty(); }

bool Shape::Render(PaintOps* painter, bool rebuild, bool clip)
{
    // An inactive shape leaves before the marks are cleared, so its pending changes are picked up
    // once it is active again.
    if (!m_active)
        return false;
    // A rebuild forces new masks even when the parameters have not changed.
    if (m_parms->IsMaskDirty() || rebuild) {
        m_fillRenderer->SetMaskDirty(true);
        m_strokeRenderer->SetMaskDirty(true);
    }
    if (m_parms->IsParmsDirty()) {
        m_fillRenderer->SetParmsDirty(true);
        m_strokeRenderer->SetParmsDirty(true);
    }
    ilTile canvas;
    if (clip && canvasInLayer(m_layer, canvas)) {
        m_parms->SetUseImageBnd(true);
        m_parms->SetImageBnd(canvas);
    } else {
        // Without the canvas the layer lies in there is nothing to clip to.
        m_parms->SetUseImageBnd(false);
    }
    if (IsWarp()) {
        ShapeWarpRenderer warp;
        warp.Render(painter, this);
    } else if (m_parms->GetFillOverStroke()) {
        m_strokeRenderer->Render(painter, this);
        m_fillRenderer->Render(painter, this);
    } else {
        m_fillRenderer->Render(painter, this);
        m_strokeRenderer->Render(painter, this);
    }
    m_parms->ClearDirty();
    return true;
}

bool Shape::Render(bool rebuild, bool clip)
{
    if (!m_layer)
        return false;
    return Render(m_layer->GetPainter(), rebuild, clip);
}

// With neither fill nor stroke on, it returns false and leaves bound untouched.
bool Shape::GetShapeBound(ilTile& bound)
{
    if (IsWarp()) {
        ShapeWarpRenderer warp;
        bound = warp.GetCrvBounds(this);
        return true;
    }
    const bool fill = m_parms->GetFillOn();
    const bool stroke = m_parms->GetStrokeOn();
    if (!fill && !stroke)
        return false;
    if (fill && stroke)
        bound = ilTileUnion(m_fillRenderer->GetCrvBounds(this), m_strokeRenderer->GetCrvBounds(this));
    else
        bound = fill ? m_fillRenderer->GetCrvBounds(this) : m_strokeRenderer->GetCrvBounds(this);
    ilTile canvas;
    // An inverse fill reaches outside its curve, so the canvas is added to the bounds; a shape
    // with only a stroke keeps the stroke's own.
    if (fill && m_parms->GetInverse() && canvasInLayer(m_layer, canvas))
        bound = ilTileUnion(bound, canvas);
    return true;
}

void Shape::debug()
{
    // Prints only while the host's debug cell holds this selector.
    if (PntHost::cellDebug() != kDebugSelector)
        return;
    std::printf("\tShape[%p][%s] handle[%p] active[%d] next[%p] prev[%p]\n", static_cast<void*>(this), m_name,
                m_handle, m_active ? 1 : 0, static_cast<void*>(m_next), static_cast<void*>(m_previous));
}
