/*
 * Builds a layer's colour image from a geometry image and a doubly linked list of shapes. AddShape
 * appends at the top and takes the count that the destructor later drops. RenderLayer and
 * InvertMask both lead to RenderShapes, which looks for a dirty active shape, clears the image,
 * copies the geometry in and draws the shapes from the bottom up. The overrides that would move or
 * transform the layer have empty bodies, so the placement given at construction stays in force.
 */
#include "ShapeLayer.h"

#include "LayerImagesImpl.h"
#include "PntHostCallbacks.h"
#include "ShapeImageParms.h"
#include "ilTileUnion.h"

#include <cstdio>

ShapeLayer::ShapeLayer(ilImage* colour, ilImage* stencil, ilImage* geometry, bool isMask, bool isStencil,
                       Shape::ShapeType type, int x, int y)
    : Layer(colour, stencil, isMask, isStencil, 0, 0, 0), m_geometryImage(ilSIDImage::sAsSIDImage(geometry)),
      m_geometryX(x), m_geometryY(y)
{
    SetLayerFlags(eLayerShape);
    const int number = LayerNameCounter - 2;
    char name[kNameBytes];
    // The tests run in order, so a mask layer of warp type is named as a mask, and a stencil flag
    // also wins over the type.
    std::snprintf(name, sizeof name,
                  isMask                      ? "MaskShapeLayer-%d"
                  : isStencil                 ? "StencilShapeLayer-%d"
                  : type == Shape::eWarpShape ? "WarpShapeLayer-%d"
                                              : "PaintShapeLayer-%d",
                  number);
    SetLayerName(name);
}

ShapeLayer::ShapeLayer(Layer* source) : Layer(source)
{
    if (ShapeLayer* from = As_ShapeLayer(source)) {
        m_geometryImage = from->m_geometryImage;
        m_geometryX = from->m_geometryX;
        m_geometryY = from->m_geometryY;
        m_geometryChanged = from->m_geometryChanged;
        // Walking from the bottom while AddShape appends at the top keeps the drawing order. Each
        // copy gets its owning count from AddShape.
        for (Shape* s = from->m_bottomShape; s; s = s->GetNext())
            AddShape(new Shape(s));
    }
    // Only this bit is added to what the Layer copy set up. A source that is not a shape layer
    // thus yields a shape layer with an empty list and no geometry image.
    SetLayerFlag(eLayerShape, true);
}

ShapeLayer::~ShapeLayer()
{
    m_geometryImage = nullptr;
    Shape* s = m_bottomShape;
    m_bottomShape = m_topShape = nullptr;
    while (s) {
        // The link is read before unref, which may destroy the shape. Clearing the layer pointer
        // matters for a shape that someone else still holds, since it would otherwise point at a
        // destroyed layer.
        Shape* next = s->GetNext();
        s->SetLayer(nullptr);
        s->unref();
        s = next;
    }
}

ShapeLayer* ShapeLayer::As_ShapeLayer(Layer* layer)
{
    // The downcast rests on the flag alone, so eLayerShape must be set only on objects that really
    // are ShapeLayers.
    return layer && (layer->GetLayerFlags() & eLayerShape) ? static_cast<ShapeLayer*>(layer) : nullptr;
}

// The shape must not already be in a list, because both its links are overwritten. Adding A and
// then B leaves A at the bottom, B at the top, each linked to the other, and a count of 2.
void ShapeLayer::AddShape(Shape* shape)
{
    if (!shape)
        return;
    shape->ref();
    shape->SetLayer(this);
    shape->SetPrevious(m_topShape);
    shape->SetNext(nullptr);
    if (m_topShape)
        m_topShape->SetNext(shape);
    else
        m_bottomShape = shape;
    m_topShape = shape;
    ++m_shapeCount;
}

void ShapeLayer::ShrinkAndNormalizeLayerImages() { ShrinkBounds(false, false); }

void ShapeLayer::GetOffset(int& x, int& y) { x = y = 0; }

void ShapeLayer::GetOffset(float& x, float& y) { x = y = 0.0f; }

void ShapeLayer::SetOffset(LayerStackTransform, int, int) {}

void ShapeLayer::SetOffset(LayerStackTransform, float, float) {}

void ShapeLayer::SetOffset(float, float) {}

void ShapeLayer::BeginProxy(ProxyParameters::ScopeHint, ProxyParameters::Images, bool) {}

void ShapeLayer::XForm(LayerStackTransform, FilterMethod, FilterMethod) {}

void ShapeLayer::ProxyXForm(LayerStackTransform, FilterMethod, FilterMethod, bool) {}

ilTile ShapeLayer::getLayerBounds(bool exact)
{
    if (!exact)
        return Layer::getLayerBounds(false);
    ilTile bounds(0, 0, 0, 0, 0, 0);
    if (m_geometryImage) {
        bounds = m_geometryImage->getBounds();
        // Moves the box into layer coordinates: an image starting at x = 5 with m_geometryX = 20
        // starts at 25.
        bounds.x += m_geometryX;
        bounds.y += m_geometryY;
    }
    for (Shape* s = m_bottomShape; s; s = s->GetNext()) {
        ilTile b;
        if (s->IsActive() && s->GetShapeBound(b))
            bounds = ilTileUnion(bounds, b);
    }
    return bounds;
}

void ShapeLayer::InvertMask()
{
    if (!IsMaskLayer())
        return;
    // The parameters are flipped rather than the pixels, so later renders keep the inversion. Each
    // shape flips its own value, so a mix of inverted and plain shapes stays a mix.
    for (Shape* s = m_bottomShape; s; s = s->GetNext())
        if (s->IsActive() && s->GetShapeParms())
            s->GetShapeParms()->SetInverse(!s->GetShapeParms()->GetInverse());
    RenderShapes(false, true);
    ShrinkBounds(false, false);
}

void ShapeLayer::RenderLayer(bool force, bool clip) { RenderShapes(force, clip); }

Layer* ShapeLayer::Clone() { return new ShapeLayer(this); }

void ShapeLayer::RenderShapes(bool force, bool clip)
{
    bool changed = false;
    // Inactive shapes are not looked at, so switching a shape off does not trigger a render by
    // itself; that needs force or another dirty shape.
    for (Shape* s = m_bottomShape; s && !changed; s = s->GetNext())
        changed = s->IsActive() && s->IsParmsDirty();
    if (!changed && !force)
        return;
    ilImage* colour = GetImage();
    if (colour) {
        // Shapes are composited over what is already there, so without this clear their soft edges
        // would grow denser with each render.
        const std::uint8_t zero[4] = {0, 0, 0, 0};
        LayerImagesImpl::fill(colour, LayerImagesImpl::bounds(colour), zero);
        if (m_geometryImage) {
            const ilTile b = m_geometryImage->getBounds();
            LayerImagesImpl::copy(colour, b.x + m_geometryX, b.y + m_geometryY, m_geometryImage.get(), b);
        }
    }
    // Unchanged shapes are drawn again too, because the clear has removed them along with the
    // changed ones.
    for (Shape* s = m_bottomShape; s; s = s->GetNext())
        if (s->IsActive())
            (void)s->Render(force, clip);
    m_geometryChanged = true;
    ShrinkBounds(false, false);
    SetStencilCompositeDirty(true);
}

void ShapeLayer::debug()
{
    if (PntHost::cellDebug() != Shape::kDebugSelector)
        return;
    Layer::debug();
    std::printf("\t ShapeLayer-> numShape[%d] topShape[%p] bottomShape[%p]\n", m_shapeCount,
                static_cast<void*>(m_topShape), static_cast<void*>(m_bottomShape));
    for (Shape* s = m_bottomShape; s; s = s->GetNext())
        s->debug();
    std::printf("\n");
}
