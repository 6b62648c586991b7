/*
 * Renders the small preview of a colour adjustment without touching the drawing. Construction
 * copies the current layer at canvas size and flattens its neighbours into one image above and one
 * below. generatePreview then scales the current layer's copy, adjusts it by the controller's
 * values and, if asked, composites it between the neighbours. The scaled neighbours are cached
 * until the preview's size or the copies change. The copies don't follow the layer stack by
 * themselves: after a layer changes, its copy has to be made again.
 */
#include "TpImageColorPreviewGenerator.h"

#include "TpAdjustColorCommand.h"
#include "TpImageColorController.h"

#include "ColorAdjustParm.h"
#include "ImageAnalysisData.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "PaintOps.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr std::uint8_t kClear[4] = {0, 0, 0, 0};

// With over set, source pixels are laid on the target by their alpha, the colour being taken as
// already multiplied by it (factors one and one minus source alpha). Without it they replace the
// target, alpha included.
aw::Reference<PaintOps> painterOn(ilImage* target, bool over)
{
    aw::Reference<PaintOps> painter(new PaintOps(target, 1));
    (void)painter->blend_func(eBlendOne, over ? eBlendOneMinusSrcAlpha : eBlendZero);
    return painter;
}

void clear(ilSPMemoryImg* image)
{
    // Counts four bytes a pixel with no padding between rows, which is the layout newPreviewImage
    // asks for.
    if (image && image->getDataPtr())
        std::memset(image->getDataPtr(), 0,
                    static_cast<std::size_t>(image->getWidth()) * static_cast<std::size_t>(image->getHeight()) * 4u);
}

} // namespace

TpImageColorPreviewGenerator::TpImageColorPreviewGenerator(int width, int height, const TpImageColorController* controller)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)), m_controller(controller)
{
    // The preview comes first: makeCurrent calls onResize, which then finds an image of the right
    // size and merely works out the fit.
    m_preview = newPreviewImage();
    makeCurrent();
    makeAbove();
    makeBelow();
}

TpImageColorPreviewGenerator::~TpImageColorPreviewGenerator() = default;

// Fetched anew on each call, not kept; callers allow for null.
LayerStack* TpImageColorPreviewGenerator::stack() const { return PaintCore.GetLayerStack(-2); }

bool TpImageColorPreviewGenerator::shows(const Layer* layer)
{
    return layer->IsVisible() && layer->GetOpacity() > Layer::kInvisible;
}

aw::Reference<ilSPMemoryImg> TpImageColorPreviewGenerator::newPreviewImage() const
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(m_width, m_height, 1, 4), ilUChar, ilInterleaved));
    clear(image.get());
    return image;
}

// --- The copies

void TpImageColorPreviewGenerator::makeCurrent()
{
    LayerStack* s = stack();
    Layer* current = s ? s->GetCurrentLayerPtr() : nullptr;
    // The analysis goes with the old layer's pixels, so it is dropped before the new copy is made,
    // even when there is no current layer.
    m_analysis = nullptr;
    if (!current)
        return;
    const ilTile& canvas = *s->GetCanvasBounds();
    m_canvasWidth = canvas.nx;
    m_canvasHeight = canvas.ny;
    m_current = new ilSmartImage(ilPixel(ilUChar, 4, kClear));
    s->drawLayerInto(current, painterOn(m_current.get(), false).get());
    // The canvas size may have changed with the layer, so the fit is worked out again for the same
    // preview size.
    onResize(m_width, m_height);
}

void TpImageColorPreviewGenerator::makeAbove()
{
    LayerStack* s = stack();
    Layer* current = s ? s->GetCurrentLayerPtr() : nullptr;
    if (!current || !current->GetLayerAbove())
        return;
    m_above = nullptr;
    m_scaledAbove = nullptr;
    // A layer of another mode must be blended onto what lies under it at each refresh.
    m_allNormalAbove = true;
    // The whole run is checked before anything is drawn. One layer of another mode, even a hidden
    // one, rules out a shared image, and compositeAll then draws the layers above one by one.
    for (Layer* l = current->GetLayerAbove(); l; l = l->GetLayerAbove())
        if (l->GetLayerBlendMode() != kPSDNormal) {
            m_allNormalAbove = false;
            return;
        }
    m_above = new ilSmartImage(ilPixel(ilUChar, 4, kClear));
    aw::Reference<PaintOps> painter = painterOn(m_above.get(), true);
    const bool currentIsMaskOrStencil = current->IsMaskLayer() || current->IsStencilLayer();
    for (Layer* l = current->GetLayerAbove(); l; l = l->GetLayerAbove()) {
        // Stencils are left out of the flattened image, and so are masks when the current layer is
        // itself a mask or stencil.
        if (!shows(l) || l->IsStencilLayer() || (l->IsMaskLayer() && currentIsMaskOrStencil))
            continue;
        s->drawLayerInto(l, painter.get());
    }
}

void TpImageColorPreviewGenerator::makeBelow()
{
    LayerStack* s = stack();
    if (!s)
        return;
    // Read before the early return below, because compositeAll fills with it when the current
    // layer is the bottom one and no image below exists.
    m_fill = s->GetPackedBackgroundColor();
    Layer* current = s->GetCurrentLayerPtr();
    Layer* bottom = s->GetLayerFromHandle(s->GetBottomLayerHandle());
    if (!bottom || bottom == current)
        return;
    m_below = nullptr;
    m_scaledBelow = nullptr;
    // Starts from the background colour and not from clear, so the layers below are blended onto
    // what the user sees behind them.
    m_below = new ilSmartImage(ilPixel(ilUChar, 4, &m_fill));
    aw::Reference<PaintOps> painter = painterOn(m_below.get(), true);
    // Walks upward and stops short of the current layer, which compositeAll adds in its adjusted
    // form.
    for (Layer* l = bottom; l && l != current; l = l->GetLayerAbove())
        if (LayerStack::isDrawn(l))
            s->drawLayerInto(l, painter.get());
}

// --- The fit

void TpImageColorPreviewGenerator::sFit(int canvasWidth, int canvasHeight, int width, int height, float& scale,
                                        int& panX, int& panY)
{
    // The smaller ratio makes the whole canvas fit. A canvas of 1600 by 800 in a preview of 400 by
    // 300 gives 0.25 and 0.375, so 0.25 if the limits allow it. The pans are half the unscaled
    // differences: 600 and 250.
    scale = std::min(static_cast<float>(width) / static_cast<float>(canvasWidth),
                     static_cast<float>(height) / static_cast<float>(canvasHeight));
    scale = std::clamp(scale, kSmallestScale, kLargestScale);
    panX = static_cast<int>(static_cast<float>(canvasWidth - width) * 0.5f);
    panY = static_cast<int>(static_cast<float>(canvasHeight - height) * 0.5f);
}

void TpImageColorPreviewGenerator::onResize(int width, int height)
{
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    // The scaled neighbours and the analysis are tied to the preview's size. At an unchanged size
    // they are kept, which saves scaling the neighbours again.
    if (!m_preview || m_preview->getWidth() != m_width || m_preview->getHeight() != m_height) {
        m_analysis = nullptr;
        m_preview = newPreviewImage();
        m_scaledAbove = nullptr;
        m_scaledBelow = nullptr;
    }
    if (m_canvasWidth != 0 && m_canvasHeight != 0)
        sFit(m_canvasWidth, m_canvasHeight, m_width, m_height, m_scale, m_panX, m_panY);
}

void TpImageColorPreviewGenerator::offsets(float& ox, float& oy) const
{
    // Shifts the pan so that scaling happens about the canvas's centre. In the 1600 by 800 example
    // at 0.25, ox is 600 - 800 * 0.75 = 0 and oy is 250 - 400 * 0.75 = -50: the canvas starts 50
    // preview rows in.
    ox = static_cast<float>(m_panX) - static_cast<float>(m_canvasWidth / 2) * (1.0f - m_scale);
    oy = static_cast<float>(m_panY) - static_cast<float>(m_canvasHeight / 2) * (1.0f - m_scale);
}

aw::Reference<ilSPMemoryImg> TpImageColorPreviewGenerator::scaledCopy(ilSmartImage* source, bool clipMargins) const
{
    aw::Reference<ilSPMemoryImg> scaled = newPreviewImage();
    float ox = 0, oy = 0;
    offsets(ox, oy);
    // Dividing by the scale turns the offset from preview pixels into canvas pixels, here -50 /
    // 0.25 = -200.
    const int sx = static_cast<int>(ox / m_scale), sy = static_cast<int>(oy / m_scale);
    (void)painterOn(scaled.get(), false)->rect_copy(0, 0, m_width, m_height, source, sx, sy, nullptr, m_scale, m_scale);
    // Asked for by the image below alone, whose fill is the background colour. The other copies
    // are filled with clear, so their margins need no wiping.
    if (clipMargins) {
        // Beyond the canvas a composite reads as its fill; the preview's margins stay clear.
        const int left = std::clamp(static_cast<int>(std::ceil(-ox)), 0, m_width);
        // Using left as the lower bound keeps right from falling below it, so the two row fills
        // stay within the row even when the canvas lies outside the preview.
        const int right = std::clamp(static_cast<int>(std::floor(static_cast<float>(m_canvasWidth) * m_scale - ox)), left, m_width);
        // With oy at -50 and a scaled height of 200, bottom is 50 and top is 250, so rows 50 to
        // 249 keep their pixels and the rest are cleared.
        const int bottom = std::clamp(static_cast<int>(std::ceil(-oy)), 0, m_height);
        const int top = std::clamp(static_cast<int>(std::floor(static_cast<float>(m_canvasHeight) * m_scale - oy)), bottom, m_height);
        auto* pixels = static_cast<std::uint32_t*>(scaled->getDataPtr());
        const auto width = static_cast<std::size_t>(m_width);
        for (int y = 0; y < m_height; ++y) {
            std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
            if (y < bottom || y >= top) {
                std::fill(row, row + width, 0u);
                continue;
            }
            std::fill(row, row + left, 0u);
            std::fill(row + right, row + width, 0u);
        }
    }
    return scaled;
}

// --- The refresh

void TpImageColorPreviewGenerator::generatePreview()
{
    if (!m_preview || !m_current || !m_controller)
        return;
    // Each refresh starts again from the untouched copy of the layer. Adjusting the previous
    // result would pile one slider position on top of another. The offsets match those in
    // scaledCopy, so the layer lines up with its neighbours.
    float ox = 0, oy = 0;
    offsets(ox, oy);
    const int sx = static_cast<int>(ox / m_scale), sy = static_cast<int>(oy / m_scale);
    (void)painterOn(m_preview.get(), false)
        ->rect_copy(0, 0, m_width, m_height, m_current.get(), sx, sy, nullptr, m_scale, m_scale);
    if (m_controller->inPreview())
        adjustImageColor(m_preview.get());
    // Dropped first so that result() falls back to the layer alone once showing all layers is
    // switched off.
    m_composite = nullptr;
    if (m_controller->showAllLayers())
        compositeAll(m_preview.get());
}

ilSPMemoryImg* TpImageColorPreviewGenerator::result() const
{
    // The image stays the generator's: the next refresh can replace the composite and a resize the
    // preview, so callers should ask again and not keep the pointer.
    return m_composite ? m_composite.get() : m_preview.get();
}

void TpImageColorPreviewGenerator::adjustImageColor(ilSPMemoryImg* image)
{
    if (!image || !m_controller)
        return;
    float values[4] = {};
    // These are the same live values that Apply issues, so the preview and the recorded adjustment
    // work from the same numbers.
    m_controller->currentValues(values);
    ColorAdjustParm parm;
    TpAdjustColorCommand::sFillParm(m_controller->kind(), values, parm);
    PaintCore.ColorAdjust(image, &parm, m_analysis);
}

void TpImageColorPreviewGenerator::compositeAll(ilSPMemoryImg* adjusted)
{
    LayerStack* s = stack();
    Layer* current = s ? s->GetCurrentLayerPtr() : nullptr;
    m_composite = newPreviewImage();
    if (!current)
        return;

    // Below: the scaled neighbours, or the background where the current layer is the bottom.
    if (m_below) {
        // Scaled on first need and then reused, so moving a slider costs a plain copy here.
        if (!m_scaledBelow)
            m_scaledBelow = scaledCopy(m_below.get(), true);
        std::memcpy(m_composite->getDataPtr(), m_scaledBelow->getDataPtr(),
                    static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4u);
    } else {
        auto* pixels = static_cast<std::uint32_t*>(m_composite->getDataPtr());
        std::fill(pixels, pixels + static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), m_fill);
    }

    aw::Reference<PaintOps> over = painterOn(m_composite.get(), true);
    // The adjusted layer is blended in its own mode. The painter is then put back to normal,
    // because the layers above are drawn with it too.
    over->SetPSDBlendMode(current->GetLayerBlendMode());
    (void)over->rect_copy(0, 0, m_width, m_height, adjusted, 0, 0, nullptr, 1.0f, 1.0f);
    over->SetPSDBlendMode(kPSDNormal);

    if (!m_allNormalAbove) {
        for (Layer* l = current->GetLayerAbove(); l; l = l->GetLayerAbove()) {
            if (!shows(l) || l->IsStencilLayer())
                continue;
            // Each layer gets an image of its own, so that its mode acts on the composite built so
            // far, adjusted pixels included. Nothing is cached on this path, so each refresh draws
            // and scales these layers again.
            aw::Reference<ilSmartImage> alone(new ilSmartImage(ilPixel(ilUChar, 4, kClear)));
            s->drawLayerInto(l, painterOn(alone.get(), false).get());
            aw::Reference<ilSPMemoryImg> scaled = scaledCopy(alone.get(), false);
            over->SetPSDBlendMode(l->GetLayerBlendMode());
            (void)over->rect_copy(0, 0, m_width, m_height, scaled.get(), 0, 0, nullptr, 1.0f, 1.0f);
            over->SetPSDBlendMode(kPSDNormal);
        }
    } else if (m_above) {
        // In normal mode the layers above don't depend on the pixels beneath them, so one scaled
        // image serves until the size or the copy changes.
        if (!m_scaledAbove)
            m_scaledAbove = scaledCopy(m_above.get(), false);
        (void)over->rect_copy(0, 0, m_width, m_height, m_scaledAbove.get(), 0, 0, nullptr, 1.0f, 1.0f);
    }
}
