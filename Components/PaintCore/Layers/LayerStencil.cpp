// Where a layer's pixels show: its stencil image, the stencil composite of the stencil layers
// above it, the mask of the mask layers above it, and the stencilled image the compositor blends.
//
// Every combination goes through a painter with the blend factor pairs below; one-channel images
// (stencils, masks, stencil and mask layers) are read into four-channel targets through a channel
// list of four zeros, which multiplies each colour channel by the one-channel value.

#include "Layer.h"

#include "LayerImagesImpl.h"
#include "PaintCoreMath.h"
#include "ilConfig.h"

#include <algorithm>
#include <cstdio>

namespace {

// The painter's blend pairs of this file.
void stencilBlendCopy(PaintOps* p) { (void)p->blend_func(eBlendOne, eBlendZero); }
void stencilBlendMultiply(PaintOps* p) { (void)p->blend_func(eBlendZero, eBlendSrcAlpha); }
void stencilBlendOver(PaintOps* p) { (void)p->blend_func(eBlendOne, eBlendOneMinusSrcAlpha); }
// The source times one minus the destination: a fill of 255 turns every value v into 255 - v.
void stencilBlendInvert(PaintOps* p) { (void)p->blend_func(eBlendOneMinusDstAlpha, eBlendZero); }

// A byte from a 0 to 1 value, rounded (halves away from zero) and kept to 0 to 255.
std::uint32_t stencilByte(float v) { return static_cast<std::uint32_t>(std::clamp(PaintCoreMath::roundHalfAway(v * 255.0f), 0, 255)); }

// A value repeated in all four bytes of a fill word (a one-channel target reads the first byte).
std::uint32_t stencilWord(std::uint32_t byte) { return byte * 0x01010101u; }

// The transfer configuration of a one-channel source read by a painter over target: all four
// channels from channel 0 when the target has four channels, else none (the source's own layout).
const ilConfig* stencilReadConfig(ilImage* source, PaintOps* painter, ilConfig& storage)
{
    return LayerImagesImpl::oneAsFourConfig(source, painter->target_img(), storage);
}

// Blends source's tile `from` into painter's target at (x, y) with the painter's current blend.
void stencilDraw(PaintOps* painter, int x, int y, ilImage* source, const ilTile& from)
{
    if (!source || from.empty())
        return;
    ilConfig storage;
    const ilConfig* cfg = stencilReadConfig(source, painter, storage);
    (void)painter->rect_copy(x, y, from.nx, from.ny, source, from.x, from.y, cfg, 1.0f, 1.0f);
}

void stencilFill(PaintOps* painter, const ilTile& tile, std::uint32_t word)
{
    if (!tile.empty())
        (void)painter->rect_fill(tile.x, tile.y, tile.nx, tile.ny, &word, nullptr);
}

std::uint8_t stencilFillByte(ilImage* image)
{
    return static_cast<std::uint8_t>(*static_cast<const std::uint8_t*>(image->getFill().getData()));
}

void stencilSetFillByte(ilImage* image, std::uint8_t value) { (void)image->setFill(ilPixel(ilUChar, 1, &value)); }

// The over rule on the fill values of a combined one-channel image: f becomes m + (255 - m) f / 255.
void stencilOverFill(ilImage* combined, ilImage* layerImage)
{
    const float m = stencilFillByte(layerImage), f = stencilFillByte(combined);
    const float v = m + (255.0f - m) * (1.0f / 255.0f) * f;
    stencilSetFillByte(combined, static_cast<std::uint8_t>(std::clamp(PaintCoreMath::truncToInt(v), 0, 255)));
}

ilSmartImage* stencilNewOneChannel(std::uint8_t fill) { return new ilSmartImage(ilPixel(ilUChar, 1, &fill)); }

aw::Reference<PaintOps> stencilPainter(ilImage* target) { return aw::Reference<PaintOps>(new PaintOps(target, 1)); }

// The stencilled image under construction: holds it for the build and puts it back as the shared
// one if anything replaced that meanwhile.
class StencilledBuild {
public:
    StencilledBuild()
    {
        const unsigned char transparent[4] = {0, 0, 0, 0};
        m_image = new ilSmartImage(ilPixel(ilUChar, 4, transparent));
        install();
    }
    ~StencilledBuild() { install(); }
    StencilledBuild(const StencilledBuild&) = delete;
    StencilledBuild& operator=(const StencilledBuild&) = delete;
    ilSmartImage* get() const { return m_image.get(); }

private:
    void install()
    {
        if (Layer::StencilledImage == m_image.get())
            return;
        m_image->ref();
        ilSmartImage* old = Layer::StencilledImage;
        Layer::StencilledImage = m_image.get();
        if (old)
            ilImage::sRelease(old);
    }
    aw::Reference<ilSmartImage> m_image;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The stencil image

void Layer::MakeBlankStencil()
{
    const std::uint8_t full = 255;
    const ilPixel fill(ilUChar, 1, &full);
    if (ilImage* stencil = m_stencilImage.get()) {
        (void)stencil->setFill(fill);
        LayerImagesImpl::fillWithFill(stencil, LayerImagesImpl::bounds(stencil));
        // A blank stencil holds nothing: every test for stencil content looks at its bounds.
        LayerImagesImpl::shrinkExactly(stencil);
    } else {
        m_stencilImage = new ilSmartImage(fill);
    }
}

void Layer::StartStencilling()
{
    if (!m_stencilImage)
        MakeBlankStencil();
}

void Layer::SetStencil(ilImage* stencil)
{
    if (!stencil) {
        std::fputs("New Stencil must be smart!\n", stdout);
        MakeBlankStencil();
        return;
    }
    if (stencil->getNumChans() != 1) {
        if (!m_stencilImage)
            MakeBlankStencil();
        return;
    }
    if (!isSmartImage(stencil))
        std::fputs("New Stencil must be smart!\n", stdout);
    m_stencilImage = stencil;
}

void Layer::SetStencilCompositeDirty(bool dirty)
{
    if (!m_isStencil) {
        m_stencilCompositeDirty = dirty;
        return;
    }
    if (Layer* owner = GetOwnerLayer())
        owner->m_stencilCompositeDirty = dirty;
}

// ---------------------------------------------------------------------------------------------
// Stencil composite and mask

void Layer::MakeStencilComposite(ilTile)
{
    // Built for the owner, from the owner up, in the owner's pixels, whichever layer of the run
    // asks: a stencil layer asking must not leave the owner a composite that lacks itself.
    Layer* owner = GetOwnerLayer();
    if (!owner || !owner->m_stencilCompositeDirty)
        return;
    Layer* first = owner->m_above;
    while (first && first->m_isMask)
        first = first->m_above;

    aw::Reference<ilSmartImage> combined;
    if (first && first->m_isStencil) {
        combined = stencilNewOneChannel(0);
        aw::Reference<PaintOps> painter = stencilPainter(combined.get());
        stencilBlendCopy(painter.get());
        for (Layer* m = first; m && (m->m_isMask || m->m_isStencil); m = m->m_above) {
            if (m->m_isMask || !m->m_visible || !m->m_stencilActive || m->m_opacity <= kInvisible)
                continue;
            m->RenderLayer(false, true);
            m->ShrinkBounds(false, false);
            ilImage* colour = m->m_colorImage.get();
            if (!colour)
                continue;
            stencilOverFill(combined.get(), colour);
            const ilTile mb = LayerImagesImpl::bounds(colour);
            // The stencil layer's pixels on the canvas, then in the owner's pixels.
            const int x = mb.x + m->getXOffset() - owner->getXOffset();
            const int y = mb.y + m->getYOffset() - owner->getYOffset();
            if (m->m_opacity < kOpaque) {
                aw::Reference<ilSmartImage> faded(stencilNewOneChannel(0));
                aw::Reference<PaintOps> fader = stencilPainter(faded.get());
                stencilBlendCopy(fader.get());
                stencilDraw(fader.get(), mb.x, mb.y, colour, mb);
                stencilBlendMultiply(fader.get());
                stencilFill(fader.get(), mb, stencilWord(stencilByte(m->m_opacity)));
                stencilDraw(painter.get(), x, y, faded.get(), mb);
            } else {
                stencilDraw(painter.get(), x, y, colour, mb);
            }
            stencilBlendOver(painter.get());
        }

        // 255 minus the union inside the bounds, 255 outside. Pages inside the bounds that were
        // never written still read the union's fill while they are inverted, so they come out as
        // its inverse rather than as 0.
        LayerImagesImpl::shrinkExactly(combined.get());
        if (LayerImagesImpl::bounds(combined.get()).empty()) {
            combined = nullptr; // nothing covers the owner
        } else {
            combined->ExpandBounds(1);
            stencilBlendInvert(painter.get());
            stencilFill(painter.get(), LayerImagesImpl::bounds(combined.get()), stencilWord(255));
            stencilSetFillByte(combined.get(), 255);
            LayerImagesImpl::shrinkExactly(combined.get());
            if (LayerImagesImpl::bounds(combined.get()).empty())
                combined = nullptr;
        }
    }
    owner->m_stencilComposite = combined;
    owner->m_stencilCompositeDirty = false;
}

ilSmartImage* Layer::MakeMaskImage(ilTile tile, bool startHere)
{
    if (m_isMask && !startHere)
        return nullptr;
    Layer* start = this;
    if (!startHere) {
        start = m_above;
        while (start && start->m_isStencil)
            start = start->m_above;
    }
    if (!start || !start->m_isMask)
        return nullptr;

    aw::Reference<ilSmartImage> mask(stencilNewOneChannel(0));
    aw::Reference<PaintOps> painter = stencilPainter(mask.get());
    stencilBlendCopy(painter.get());
    bool contributed = false;
    for (Layer* m = start; m && (m->m_isMask || m->m_isStencil); m = m->m_above) {
        if (m->m_isStencil || !m->m_maskActive || m->m_opacity <= kInvisible)
            continue;
        m->RenderLayer(false, true);
        m->ShrinkBounds(false, false);
        ilImage* colour = m->m_colorImage.get();
        ilImage* stencil = m->m_stencilImage.get();
        if (colour) {
            stencilOverFill(mask.get(), colour);
            // The requested tile in the mask layer's pixels, drawn at its canvas place.
            const ilTile mb(tile.x - m->getXOffset(), tile.y - m->getYOffset(), 0, tile.nx, tile.ny, 1);
            const int x = mb.x + m->getXOffset(), y = mb.y + m->getYOffset();
            const bool stencilled = stencil && !LayerImagesImpl::bounds(stencil).empty();
            if (m->m_opacity >= kOpaque && !stencilled) {
                stencilDraw(painter.get(), x, y, colour, mb);
            } else {
                aw::Reference<ilSmartImage> part(stencilNewOneChannel(0));
                aw::Reference<PaintOps> partPainter = stencilPainter(part.get());
                stencilBlendCopy(partPainter.get());
                stencilDraw(partPainter.get(), mb.x, mb.y, colour, mb);
                if (stencilled) {
                    stencilBlendMultiply(partPainter.get());
                    const ilTile s(LayerImagesImpl::bounds(stencil), mb);
                    stencilDraw(partPainter.get(), s.x, s.y, stencil, s);
                }
                if (m->m_opacity < kOpaque) {
                    stencilBlendMultiply(partPainter.get());
                    stencilFill(partPainter.get(), mb, stencilWord(stencilByte(m->m_opacity)));
                }
                stencilDraw(painter.get(), x, y, part.get(), mb);
            }
        }
        stencilBlendOver(painter.get());
        contributed = true;
    }
    // A mask whose fill is set (an inverted one) covers everything outside its bounds, so only a
    // trying shrink, which leaves such masks as they are.
    LayerImagesImpl::tryShrink(mask.get(), false);
    if (!contributed || LayerImagesImpl::bounds(mask.get()).empty())
        return nullptr;
    mask->ref();
    return mask.get();
}

// ---------------------------------------------------------------------------------------------
// The stencilled image

void Layer::renderStencilled(PaintOps* painter, const ilTile* tile, float opacity, float displayOpacity,
                             ilImage* colour, ilImage* stencil, bool asMask, bool asStencil)
{
    const ilTile t = tile ? *tile : LayerImagesImpl::bounds(colour);
    stencilBlendCopy(painter);
    if (asMask) {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
            word |= stencilByte(m_maskDisplayColor[i]) << (8 * i);
        stencilFill(painter, t, word);
        stencilBlendMultiply(painter);
    } else if (asStencil) {
        stencilFill(painter, t, 0xFF00FFFFu); // opaque yellow
        stencilBlendMultiply(painter);
        opacity = 0.5f; // a stencil layer always shows at half strength
    }
    stencilDraw(painter, t.x, t.y, colour, t);
    if (opacity < kOpaque) {
        stencilBlendMultiply(painter);
        stencilFill(painter, t, stencilWord(stencilByte(opacity)));
    }
    if (displayOpacity < kOpaque) {
        stencilBlendMultiply(painter);
        stencilFill(painter, t, stencilWord(stencilByte(displayOpacity)));
    }
    if (stencil) {
        const ilTile before = LayerImagesImpl::bounds(stencil);
        const ilTile s(before, t);
        if (!s.empty()) {
            stencilBlendMultiply(painter);
            stencilDraw(painter, s.x, s.y, stencil, s);
            LayerImagesImpl::keepBounds(stencil, before); // as for the stencil composite below
        }
    }
}

void Layer::applyStencilComposite(PaintOps* painter, const ilTile* tile)
{
    ilSmartImage* composite = m_stencilComposite.get();
    if (!composite)
        return;
    const ilTile area = tile ? *tile : getLayerBounds(true);
    const ilTile before = LayerImagesImpl::bounds(composite);
    const ilTile c(before, area);
    if (c.empty())
        return;
    stencilBlendMultiply(painter);
    stencilDraw(painter, c.x, c.y, composite, c);
    // Read through the painter, the composite's bounds grow to whole pages; the next stencilled
    // image would then multiply by the 255s around the content, which is not exact, and show the
    // layer a shade darker than this one.
    LayerImagesImpl::keepBounds(composite, before);
}

void Layer::MakeStencilledImage(ilTile* tile)
{
    StencilledBuild build;
    aw::Reference<PaintOps> painter = stencilPainter(build.get());
    RenderLayer(false, true);
    const float display = m_isMask || m_isStencil ? m_maskDisplayOpacity : 1.0f;
    renderStencilled(painter.get(), tile, m_opacity, display, m_colorImage.get(), m_stencilImage.get(), m_isMask,
                     m_isStencil);
    applyStencilComposite(painter.get(), tile);
}

ilImage* Layer::GetStencilledImage(ilTile* tile, bool a, bool b)
{
    if (!m_isMask && !m_isStencil)
        MakeStencilComposite(tile ? *tile : getLayerBounds(true));
    const bool stencilled = m_stencilImage && !LayerImagesImpl::bounds(m_stencilImage.get()).empty();
    const bool composite = m_stencilComposite && !LayerImagesImpl::bounds(m_stencilComposite.get()).empty();
    if (m_opacity < kOpaque || m_isMask || m_isStencil || stencilled || composite) {
        MakeStencilledImage(tile);
        return StencilledImage;
    }
    if (ilSmartImage* old = StencilledImage) {
        StencilledImage = nullptr;
        ilImage::sRelease(old);
    }
    RenderLayer(a, b);
    return m_colorImage.get();
}

ilImage* Layer::GetStencilledImage(ilTile* tile, ilImage* stencil)
{
    StencilledBuild build;
    aw::Reference<PaintOps> painter = stencilPainter(build.get());
    RenderLayer(false, true);
    const float display = m_isMask || m_isStencil ? m_maskDisplayOpacity : 1.0f;
    renderStencilled(painter.get(), tile, m_opacity, display, m_colorImage.get(), stencil, m_isMask, m_isStencil);
    MakeStencilComposite(tile ? *tile : getLayerBounds(true));
    applyStencilComposite(painter.get(), tile);
    return build.get();
}

void Layer::DoStencil(ilTile* tile, PaintOps* painter)
{
    ilImage* target = painter ? painter->target_img() : nullptr;
    if (!target)
        return;
    BlendFactor source = eBlendOne, destination = eBlendZero;
    const bool hadBlend = painter->get_blend_func(source, destination) == 0;
    aw::Reference<ilSmartImage> snapshot(LayerImagesImpl::seededCopy(target));
    MakeStencilComposite(tile ? *tile : getLayerBounds(true));
    const float display = m_isMask || m_isStencil ? m_maskDisplayOpacity : 1.0f;
    renderStencilled(painter, tile, m_opacity, display, snapshot.get(), m_stencilImage.get(), false, false);
    applyStencilComposite(painter, tile);
    if (hadBlend)
        (void)painter->blend_func(source, destination);
}

// ---------------------------------------------------------------------------------------------
// Collapses and inversion

void Layer::CollapseStencil()
{
    ilImage* stencil = m_stencilImage.get();
    const ilTile s = LayerImagesImpl::bounds(stencil);
    if (m_colorImage && !s.empty()) {
        const ilTile b = LayerImagesImpl::bounds(m_colorImage.get());
        aw::Reference<PaintOps> painter = stencilPainter(m_colorImage.get());
        stencilBlendMultiply(painter.get());
        stencilDraw(painter.get(), s.x, s.y, stencil, s);
        LayerImagesImpl::keepBounds(m_colorImage.get(), b); // a multiply adds no content
    }
    m_thumbDirty = true;
    MakeBlankStencil();
}

void Layer::CollapseOpacity()
{
    ilImage* colour = m_colorImage.get();
    const ilTile b = LayerImagesImpl::bounds(colour);
    if (colour && m_opacity < kOpaque && !b.empty()) {
        // Truncated, unlike every other opacity byte: files saved with collapsed opacities hold
        // these values.
        const auto byte = static_cast<std::uint32_t>(std::clamp(PaintCoreMath::truncToInt(m_opacity * 255.0f), 0, 255));
        aw::Reference<PaintOps> painter = stencilPainter(colour);
        stencilBlendMultiply(painter.get());
        stencilFill(painter.get(), b, stencilWord(byte));
        LayerImagesImpl::keepBounds(colour, b);
    }
    m_thumbDirty = true;
    SetOpacity(1.0f);
}

void Layer::InvertMask()
{
    if (!m_isMask)
        return;
    ilImage* colour = m_colorImage.get();
    ShrinkBounds(false, false);
    if (!colour)
        return;
    const ilTile b = LayerImagesImpl::bounds(colour);
    if (!b.empty()) {
        aw::Reference<PaintOps> painter = stencilPainter(colour);
        stencilBlendInvert(painter.get());
        stencilFill(painter.get(), b, stencilWord(255));
        LayerImagesImpl::keepBounds(colour, b);
    }
    stencilSetFillByte(colour, static_cast<std::uint8_t>(~stencilFillByte(colour)));
    m_thumbDirty = true;
    ShrinkBounds(false, false);
}

bool Layer::isMaskInverted()
{
    if (!m_isMask || !m_colorImage)
        return false;
    const std::uint8_t full = 255;
    return m_colorImage->getFill() == ilPixel(ilUChar, 1, &full);
}
