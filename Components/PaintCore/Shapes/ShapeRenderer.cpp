/*
 * Drives the two steps of drawing a shape and supplies the mask and compositing work that concrete
 * renderers share. Render rebuilds a dirty mask through the virtual RenderShapeMask, crops it if
 * asked, and then calls RenderShape, whose override can paint with ApplyMaskToImage. The mask's
 * bounds tie the steps together: they decide where the texture is anchored and how much of it is
 * painted. That is why the code shrinks or restores them around operations that change them.
 */
#include "ShapeRenderer.h"

#include "ColorConversion.h"
#include "LayerImagesImpl.h"
#include "PaintOps.h"
#include "PntHostCallbacks.h"
#include "Shape.h"
#include "ShapeImageParms.h"
#include "ilConfig.h"
#include "ilSPMemoryImg.h"

#include <cstdio>
#include <cstring>
#include <vector>

std::int32_t ShapeRenderer::Count = 0;

ShapeRenderer::ShapeRenderer()
{
    ++Count;
    if (PntHost::cellDebug() == kDebugSelector)
        std::printf("Creating shape Renderer - count = %d\n", Count);
}

ShapeRenderer::~ShapeRenderer()
{
    m_parmsDirty = false;
    m_maskDirty = false;
    m_mask = nullptr;
    --Count;
    if (PntHost::cellDebug() == kDebugSelector)
        std::printf("Destroying shape Renderer - count = %d\n", Count);
}

void ShapeRenderer::RenderShapeMask(Shape*) {}

void ShapeRenderer::RenderShape(PaintOps*, Shape*) {}

void ShapeRenderer::Render(PaintOps* painter, Shape* shape)
{
    if (!shape || !painter)
        return;
    if (PntHost::cellDebug() == kDebugSelector)
        std::printf("Rendering Shape %p -- MaskDirty=%d\n", static_cast<void*>(this), m_maskDirty ? 1 : 0);
    // Clearing the flag is left to the RenderShapeMask override. Cropping happens only after a
    // rebuild, since a reused mask has already been through it, and before painting, which covers
    // the mask's whole bounds.
    if (m_maskDirty) {
        RenderShapeMask(shape);
        ShapeImageParms* parms = shape->GetShapeParms();
        if (parms && parms->GetUseImageBnd())
            CropMaskToBound(parms->GetImageBnd());
    }
    RenderShape(painter, shape);
}

ShapeRenderer* ShapeRenderer::Init(ShapeRenderer* other)
{
    if (other) {
        m_parmsDirty = other->m_parmsDirty;
        m_maskDirty = other->m_maskDirty;
        m_mask = other->m_mask;
    } else {
        m_parmsDirty = false;
        m_maskDirty = false;
        m_mask = nullptr;
    }
    return this;
}

void ShapeRenderer::SetShapeMask(ilSmartImage* mask)
{
    if (mask)
        m_mask = mask;
}

void ShapeRenderer::startEmptyMask()
{
    const std::uint8_t zero[4] = {0, 0, 0, 0};
    // A new image is installed instead of clearing the old one, so a renderer that shares the old
    // mask through Init keeps its pixels.
    m_mask = aw::Reference<ilSmartImage>(new ilSmartImage(ilPixel(ilUChar, 1, zero)));
}

void ShapeRenderer::CropMaskToBound(ilTile bound)
{
    if (!m_mask)
        return;
    m_mask->ForceShrinkAttempt(false);
    const ilTile all = m_mask->getBounds();
    // The overlap of mask and bound is the part to keep. If the mask spans x 0 to 199 and the
    // bound 50 to 149, columns 0 to 49 and 150 to 199 are set to 0.
    ilTile keep(all, bound);
    // Depth is taken from the mask, so the bound's own z range plays no part in the crop.
    keep.z = all.z;
    keep.nz = 1;
    // Uncovered rather than the fill value: an inverse mask's fill is 255, and its texture is
    // painted over the whole of the bounds.
    const std::uint8_t none = 0;
    if (keep.empty()) {
        LayerImagesImpl::fill(m_mask.get(), all, &none);
    } else if (!all.empty()) {
        (void)m_mask->fillTile3D(all.x, all.y, 0, all.nx, all.ny, 1, &none, nullptr, &keep);
    }
    // Shrinking again lets the bounds drop the strips just cleared, so the texture is laid from
    // the corner of what remains.
    m_mask->ForceShrinkAttempt(false);
}

void ShapeRenderer::ApplyMaskToImage(ilSmartImage* mask, ilSIDImage* texture, PaintOps* painter)
{
    if (!mask || !texture || !painter)
        return;
    const ilTile b = mask->getBounds();
    if (b.empty())
        return;
    // The texture is laid from the mask's corner, so a texture moves with its shape.
    aw::Reference<ilSPMemoryImg> laid(
        new ilSPMemoryImg(ilSize(b.nx, b.ny, 1, texture->getNumChans()), ilUChar, ilInterleaved));
    (void)laid->copyTile3D(0, 0, 0, b.nx, b.ny, 1, texture, 0, 0, 0);
    {
        // The inner scope gives up this painter's reference before laid is converted or
        // composited.
        aw::Reference<PaintOps> multiply(new PaintOps(laid.get(), 1));
        // Every channel of the texture, alpha included, is scaled by the coverage: 200 under a
        // coverage of 128 becomes about 100. The compositing below relies on colour already
        // multiplied this way.
        multiply->blend_func(eBlendZero, eBlendSrcAlpha);
        ilConfig storage;
        const ilConfig* cfg = LayerImagesImpl::oneAsFourConfig(mask, laid.get(), storage);
        multiply->rect_copy(0, 0, b.nx, b.ny, mask, b.x, b.y, cfg, 1.0f, 1.0f);
    }
    // The blend reads the mask page by page, which widens its bounds to whole pages; the next
    // render must lay the texture from the same corner.
    LayerImagesImpl::keepBounds(mask, b);
    ilImage* target = painter->target_img();
    if (target && target->getNumChans() == 1 && laid->getNumChans() == 4) {
        // The conversion returns an image with one count. Assigning it to laid takes a second, and
        // sRelease gives back the first, leaving laid the sole owner.
        ilSPMemoryImg* luminance = ConvertRGBToLuminance(laid.get());
        laid = luminance;
        ilImage::sRelease(luminance);
    }
    // The source is added in full because it is already multiplied: 100 with alpha 128 over 50
    // gives about 125.
    painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    painter->rect_copy(b.x, b.y, b.nx, b.ny, laid.get(), 0, 0, nullptr, 1.0f, 1.0f);
    painter->blend_func(eBlendOne, eBlendZero);
}

ilSPMemoryImg* ShapeRenderer::ConvertRGBToLuminance(ilSPMemoryImg* image)
{
    if (!image)
        return nullptr;
    const int width = image->getWidth();
    const int height = image->getHeight();
    const bool rgba = image->getNumChans() == 4;
    std::uint8_t fill = 0;
    if (rgba) {
        std::uint32_t word = 0;
        const ilPixel& f = image->getFill();
        // Copying into a word avoids reading the pixel's bytes through a misaligned pointer.
        // Without data the word stays 0.
        if (f.getData())
            std::memcpy(&word, f.getData(), sizeof word);
        ConvertRGBAtoLuminance(&word, &fill, 1);
    }
    auto* out = new ilSPMemoryImg(ilSize(width, height, 1, 1), ilUChar, ilInterleaved);
    out->ref();
    (void)out->setFill(ilPixel(ilUChar, 1, &fill));
    // An image without four channels gets an output of the same size with fill 0 and no pixels
    // copied.
    if (!rgba || width <= 0 || height <= 0)
        return out;
    const std::size_t w = static_cast<std::size_t>(width);
    std::vector<std::uint32_t> row(w);
    std::vector<std::uint8_t> luminance(w);
    for (int y = 0; y < height; ++y) {
        // A row that cannot be read is skipped, and the remaining rows are still converted.
        if (image->getTile3D(0, y, 0, width, 1, 1, row.data()) != ilStatusOK)
            continue;
        ConvertRGBAtoLuminance(row.data(), luminance.data(), width);
        (void)out->setTile3D(0, y, 0, width, 1, 1, luminance.data());
    }
    return out;
}
