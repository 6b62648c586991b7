#include "TpFerloLibraryViews.h"

#include "TpFerloLibraryController.h"
#include "TpFerloPresets.h"

#include "ImageBlender.h"
#include "TpBrushIconOverlay.h"
#include "TpColor.h"
#include "TpPaletteImage.h"
#include "awResourceManager.h"

#include <algorithm>
#include <cstring>

using awString::IString;

namespace {

std::uint32_t* viewPixels(ilSPMemoryImg* image) { return static_cast<std::uint32_t*>(image->getDataPtr()); }

// A copy of base, or null.
aw::Reference<ilSPMemoryImg> viewCopy(ilSPMemoryImg* base)
{
    if (base == nullptr || base->getWidth() <= 0 || base->getHeight() <= 0)
        return {};
    aw::Reference<ilSPMemoryImg> copy = TpBrushTablet::newImage(base->getWidth(), base->getHeight());
    std::memcpy(copy->getDataPtr(), base->getDataPtr(),
                static_cast<std::size_t>(base->getWidth()) * static_cast<std::size_t>(base->getHeight()) * 4u);
    return copy;
}

IString viewPresetNumber(const TpFerloPreset& preset)
{
    const IString base = preset.GetBaseName();
    return base.length() > 0 ? base : preset.GetName();
}

const PaintColor kViewBlack{0.0f, 0.0f, 0.0f, 1.0f};

} // namespace

IString TpFerloText::localized(const wchar_t* key)
{
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne ? awResourceManager::_theOne->localizedString(IString(key)) : IString(key);
}

// --- TpFerloImageIconGenerator

TpFerloImageIconGenerator::TpFerloImageIconGenerator(const IString& mask, const IString& normal, const IString& rolledOver,
                                                     const IString& pressed, int viewScale)
    : m_viewScale(viewScale), m_maskName(mask), m_normalName(normal), m_rolledOverName(rolledOver), m_pressedName(pressed)
{
}

TpFerloImageIconGenerator::TpFerloImageIconGenerator(ilSPMemoryImg* mask, ilSPMemoryImg* normal, ilSPMemoryImg* rolledOver,
                                                     ilSPMemoryImg* pressed, int viewScale)
    : m_mask(mask), m_normal(normal), m_rolledOver(rolledOver), m_pressed(pressed), m_viewScale(viewScale)
{
}

TpFerloImageIconGenerator::~TpFerloImageIconGenerator() = default;

void TpFerloImageIconGenerator::loadImages()
{
    if (m_mask || m_maskName.length() == 0)
        return;
    m_mask = TpPaletteImage::loadImage(m_maskName, m_viewScale);
    m_normal = TpPaletteImage::loadImage(m_normalName, m_viewScale);
    m_rolledOver = TpPaletteImage::loadImage(m_rolledOverName, m_viewScale);
    m_pressed = TpPaletteImage::loadImage(m_pressedName, m_viewScale);
}

aw::Reference<ilSPMemoryImg> TpFerloImageIconGenerator::getNormalImage(std::uint32_t packedColor)
{
    loadImages();
    return getImage(m_normal.get(), packedColor);
}

aw::Reference<ilSPMemoryImg> TpFerloImageIconGenerator::getRolledOverImage(std::uint32_t packedColor)
{
    loadImages();
    return getImage(m_rolledOver.get(), packedColor);
}

aw::Reference<ilSPMemoryImg> TpFerloImageIconGenerator::getPressedImage(std::uint32_t packedColor)
{
    loadImages();
    return getImage(m_pressed.get(), packedColor);
}

aw::Reference<ilSPMemoryImg> TpFerloImageIconGenerator::getImage(ilSPMemoryImg* base, std::uint32_t packedColor)
{
    aw::Reference<ilSPMemoryImg> copy = viewCopy(base);
    if (copy)
        blendSolidColor(packedColor, copy.get());
    return copy;
}

void TpFerloImageIconGenerator::blendSolidColor(std::uint32_t packedColor, ilSPMemoryImg* image)
{
    loadImages();
    ilSPMemoryImg* mask = m_mask.get();
    if (image == nullptr || mask == nullptr)
        return;
    const int width = std::min(image->getWidth(), mask->getWidth());
    const int height = std::min(image->getHeight(), mask->getHeight());
    const int imageWidth = image->getWidth(), maskWidth = mask->getWidth();
    std::uint32_t* pixels = viewPixels(image);
    const std::uint32_t* coverage = viewPixels(mask);
    const float colour[3] = {static_cast<float>(packedColor & 0xFFu), static_cast<float>((packedColor >> 8) & 0xFFu),
                             static_cast<float>((packedColor >> 16) & 0xFFu)};
    const std::uint32_t opaqueColour = (packedColor & 0x00FFFFFFu) | 0xFF000000u;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(imageWidth);
        const std::uint32_t* maskRow = coverage + static_cast<std::size_t>(y) * static_cast<std::size_t>(maskWidth);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t m = maskRow[x] >> 24;
            if (m == 0)
                continue;
            const std::uint32_t p = row[x];
            // The common pixels, exactly as the general rule gives them: an opaque picture pixel
            // stays; a clear one under a full mask becomes the colour.
            if ((p >> 24) == 255u)
                continue;
            if (p == 0u && m == 255u) {
                row[x] = opaqueColour;
                continue;
            }
            const float a = static_cast<float>(p >> 24);
            const float c = static_cast<float>(m) * (1.0f - a / 255.0f);
            const float w = c / 255.0f;
            std::uint32_t out = std::min(static_cast<std::uint32_t>(a + c), 255u) << 24;
            for (int k = 0; k < 3; ++k) {
                const float byte = static_cast<float>((p >> (8 * k)) & 0xFFu);
                out |= std::min(static_cast<std::uint32_t>(byte + colour[k] * w), 255u) << (8 * k);
            }
            row[x] = out;
        }
    }
}

void TpFerloImageIconGenerator::setViewScale(int scale)
{
    if (scale == m_viewScale)
        return;
    m_viewScale = scale;
    if (m_maskName.length() == 0)
        return; // made from pictures: nothing to load again
    m_mask = m_normal = m_rolledOver = m_pressed = nullptr;
}

// --- TpFerloColorBar

TpFerloColorBar::TpFerloColorBar(int width, int height, const std::vector<PaintColor>& colours, TpBrushTablet* owner,
                                 int selected, bool complementary, int viewScale)
    : selectedSegment(selected), m_width(width), m_height(height), m_colours(colours), m_owner(owner),
      m_complementary(complementary), m_viewScale(viewScale)
{
    initialColorBarImage();
    initialColorBarPointer();
}

TpFerloColorBar::~TpFerloColorBar() = default;

int TpFerloColorBar::id() const
{
    return static_cast<int>(kIdBase + 2u * static_cast<std::uint32_t>(m_owner ? m_owner->getIndex() : 0));
}

void TpFerloColorBar::initialColorBarImage()
{
    m_barImage = TpBrushTablet::newImage(m_width * m_viewScale, m_height * m_viewScale);
    refreshColorBarImage();
    const int x = m_overlay ? m_overlay->x() : 0, y = m_overlay ? m_overlay->y() : 0;
    ilSPMemoryImg* bar = m_barImage.get();
    m_overlay = std::make_unique<TpBrushIconOverlay>(static_cast<unsigned>(id()), x, y, bar, bar, bar, bar, m_viewScale);
}

void TpFerloColorBar::refreshColorBarImage()
{
    ilSPMemoryImg* bar = m_barImage.get();
    const int n = colorCount();
    if (bar == nullptr || n == 0)
        return;
    const int full = m_width * m_viewScale, height = m_height * m_viewScale;
    const double step = static_cast<double>(full) / n;
    aw::Reference<ImageBlender> blender(new ImageBlender(bar));
    blender->SetBlendFunc(ImageBlender::eOver);
    for (int k = 1; k <= n; ++k) {
        const int from = static_cast<int>((k - 1) * step);
        const int to = k == n ? full : static_cast<int>(k * step);
        TpBrushTablet::fillPixels(blender.get(), bar, from, 0, to - from, height, m_colours[static_cast<std::size_t>(k - 1)]);
    }
}

void TpFerloColorBar::initialColorBarPointer()
{
    m_pointerImage = nullptr;
    const int n = colorCount();
    if (n == 0)
        return;
    const int s = m_viewScale;
    aw::Reference<ilSPMemoryImg> left =
        TpPaletteImage::loadImage(m_complementary ? L"comp_pointer_left.png" : L"Pointer_left.png", s);
    aw::Reference<ilSPMemoryImg> right =
        TpPaletteImage::loadImage(m_complementary ? L"comp_pointer_right.png" : L"Pointer_right.png", s);
    aw::Reference<ilSPMemoryImg> centre =
        TpPaletteImage::loadImage(m_complementary ? L"comp_pointer_center.png" : L"Pointer_center.png", s);
    if (!left || !right || !centre)
        return;
    const int sw = m_width / n;
    const int lw = left->getWidth() / s, rw = right->getWidth() / s, cw = centre->getWidth() / s, h = left->getHeight() / s;
    m_pointerImage = TpBrushTablet::newImage((lw + rw + cw * sw) * s, h * s);
    if (!m_pointerImage)
        return;
    aw::Reference<ImageBlender> blender(new ImageBlender(m_pointerImage.get()));
    ilSPMemoryImg* target = m_pointerImage.get();
    TpBrushTablet::drawPixels(blender.get(), target, left.get(), 0, 0);
    for (int i = 0; i < sw; ++i)
        TpBrushTablet::drawPixels(blender.get(), target, centre.get(), left->getWidth() + i * s, 0);
    TpBrushTablet::drawPixels(blender.get(), target, right.get(), left->getWidth() + sw * s, 0);
}

void TpFerloColorBar::setPosition(int x, int y)
{
    if (m_overlay)
        m_overlay->SetPosition(x + 4, y);
}

IString ferloColorTooltip(int id)
{
    const TpFerloPreset* preset = id < 0 ? nullptr : TpFerloPresets::theOne().GetPreset(static_cast<std::uint32_t>(id), true);
    if (preset == nullptr)
        return {};
    IString text = preset->GetBaseName();
    if (text.length() == 0)
        text = preset->GetName();
    text.append(L"\n");
    text.append(preset->GetDisplayName());
    return text;
}

void TpFerloColorBar::resetHotSpots(TpToolTipController* controller)
{
    if (!m_owner || !m_overlay || colorCount() == 0)
        return;
    const int x = m_overlay->x() - 3, y = m_overlay->y() - 1, w = m_width + 6, h = m_height + 2;
    m_owner->addHotSpot(static_cast<unsigned>(id()), x, y, w, h);
    if (controller)
        controller->addToolTip(x, y, w, h,
                               TpFerloText::localized(m_complementary ? L"Complementary colors: click one to paint with it"
                                                                      : L"Color groups: click one to show its colors"));
}

bool TpFerloColorBar::isColorBarSelected(int candidate) const
{
    return candidate > 0 && m_owner != nullptr &&
           static_cast<std::int64_t>(candidate) - 2 * static_cast<std::int64_t>(m_owner->getIndex()) ==
               static_cast<std::int64_t>(kIdBase);
}

int TpFerloColorBar::getSelectColorBarIndex(int x) const
{
    const int n = colorCount();
    if (n == 0)
        return -1;
    return static_cast<int>(static_cast<double>(x - 4) / (static_cast<double>(m_width) / n));
}

void TpFerloColorBar::render(int x, int y, ImageBlender* blender, ilSPMemoryImg* target)
{
    const int s = m_viewScale;
    if (m_overlay)
        TpBrushTablet::drawPixels(blender, target, m_overlay->GetImage(m_overlay->GetState()), x * s, y * s);
    const int n = colorCount();
    if (selectedSegment >= 0 && n > 0 && m_pointerImage) {
        // The frame stands 2 units round the bar, clear of the tab labels above it.
        const int d = 2;
        const int px = s * (x - d) + static_cast<int>(static_cast<double>(m_width * s) / n * selectedSegment);
        TpBrushTablet::drawPixels(blender, target, m_pointerImage.get(), px, s * (y - d));
    }
}

void TpFerloColorBar::setViewScale(int scale)
{
    if (scale == m_viewScale)
        return;
    m_viewScale = scale;
    initialColorBarImage();
    initialColorBarPointer();
}

// --- TpFerloBrandView

TpFerloBrandView::TpFerloBrandView(int index, int x, int y, int width, int height, const IString& imageName)
    : TpBrushTablet(index, x, y, width, height, 1, 1, 0, eArrowRight), m_imageName(imageName)
{
    m_editable = false;
}

void TpFerloBrandView::render(int, int y, ImageBlender* blender, ilSPMemoryImg* target, ilSPMemoryImg*)
{
    if (target == nullptr)
        return;
    const int s = m_viewScale;
    if (!m_image)
        m_image = TpPaletteImage::loadImage(m_imageName, s);
    drawPixels(blender, target, m_image.get(), 0, (y - m_cellHeight) * s);
    fillPixels(blender, target, 0, (y - contentHeight()) * s, target->getWidth(), 1,
               PaintColor{110 / 255.0f, 110 / 255.0f, 110 / 255.0f, 1.0f});
}

// --- TpCurrentColorInfoView

TpCurrentColorInfoView::TpCurrentColorInfoView(int index, int x, int y, int width, int height,
                                               TpFerloLibraryController* controller)
    : TpBrushTablet(index, x, y, width, height, 1, 1, 0, eArrowRight), m_controller(controller),
      m_previewedId(controller ? controller->getSelectedColorId() : -1), m_width(width)
{
    m_editable = false;
}

TpCurrentColorInfoView::~TpCurrentColorInfoView() = default;

void TpCurrentColorInfoView::loadImages()
{
    TpBrushTablet::loadImages();
    if (m_viewLoadedScale == m_viewScale && m_backgroundImage)
        return;
    const int s = m_viewScale;
    const IString sans(L"Microsoft Sans Serif");
    m_complementaryLabel = createStringImage(TpFerloText::localized(L"Complementary"), (m_width - 6) * s,
                                             PaintColor{10 / 255.0f, 10 / 255.0f, 10 / 255.0f, 1.0f}, 8.0f * s, 18.0f * s,
                                             sans, false, false, false, false, 0.0f, false);
    m_noColorLabel = createStringImage(TpFerloText::localized(L"No Ferlo Color Selected"), (m_width - 6) * s,
                                       PaintColor{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1.0f}, 8.0f * s, 18.0f * s, sans,
                                       false, false, false, false, 0.0f, false);
    m_largeMask = TpPaletteImage::loadImage(L"Ferlo_mask_large.png", s);
    m_previewFrame = TpPaletteImage::loadImage(L"Current_color_preview.png", s);
    m_previewArrow = TpPaletteImage::loadImage(L"preview_arrow.png", s);
    m_preview = nullptr;
    m_backgroundImage = TpPaletteImage::loadImage(L"Color_info_background.png", s);
    m_viewLoadedScale = m_viewScale;
}

void TpCurrentColorInfoView::setViewScale(int scale)
{
    if (scale == m_viewScale)
        return;
    TpBrushTablet::setViewScale(scale);
    if (m_complementaryBar)
        m_complementaryBar->setViewScale(scale);
    loadImages();
    m_colorlessIcon = m_colorlessNumber = m_colorlessName = nullptr;
}

void TpCurrentColorInfoView::setPosition(int x, int y)
{
    if (m_complementaryBar && m_preview) {
        const int s = std::max(m_viewScale, 1);
        const int arrowHeight = m_previewArrow ? m_previewArrow->getHeight() / s : 0;
        m_complementaryBar->setPosition(x, y - m_preview->getHeight() / s - arrowHeight - 20);
    }
    m_x = x;
    m_y = y;
}

int TpCurrentColorInfoView::getHotSpotId(int x, int y) const
{
    if (m_controller && m_controller->getColorlessMode())
        return -1;
    if (TpFerloPresets::theOne().selectedPreset() != nullptr && m_preview) {
        const int s = std::max(m_viewScale, 1);
        const int pw = m_preview->getWidth() / s, ph = m_preview->getHeight() / s;
        if (x > m_x + 2 && x < m_x + 2 + pw && y > m_y - ph - 2 && y < m_y - 2)
            return m_previewedId;
    }
    return TpBrushTablet::getHotSpotId(x, y);
}

TpBrushIconOverlay* TpCurrentColorInfoView::getHotSpot(int id) const
{
    return m_complementaryBar && m_complementaryBar->isColorBarSelected(id) ? m_complementaryBar->overlay() : nullptr;
}

void TpCurrentColorInfoView::resetHotSpots(TpToolTipController* controller)
{
    TpBrushTablet::resetHotSpots(controller);
    // The chosen colour's picture answers a click (getHotSpotId) and names the colour as its
    // swatch does.
    if (controller && m_preview && TpFerloPresets::theOne().selectedPreset() != nullptr) {
        const int s = std::max(m_viewScale, 1);
        const int pw = m_preview->getWidth() / s, ph = m_preview->getHeight() / s;
        controller->addToolTip(m_x + 2, m_y - ph - 2, pw, ph, ferloColorTooltip(m_previewedId));
    }
    if (m_complementaryBar)
        m_complementaryBar->resetHotSpots(controller);
}

TpFerloPreset* TpCurrentColorInfoView::complementaryUnderPointer() const
{
    TpFerloPresets& store = TpFerloPresets::theOne();
    const TpFerloPreset* selected = store.selectedPreset();
    if (selected == nullptr || !m_complementaryBar || m_controller == nullptr)
        return nullptr;
    const std::vector<TpFerloPreset*>* list = store.getComplementaryColors(selected);
    const int segment = m_complementaryBar->getSelectColorBarIndex(m_controller->complementaryBarPointerX);
    if (list == nullptr || segment < 0 || segment >= static_cast<int>(list->size()))
        return nullptr;
    return (*list)[static_cast<std::size_t>(segment)];
}

bool TpCurrentColorInfoView::isNeedUpdateAfterClick(int id) const
{
    if (!m_complementaryBar || !m_complementaryBar->isColorBarSelected(id))
        return false;
    if (m_controller)
        m_controller->complementaryBarPressed = true;
    return complementaryUnderPointer() != nullptr;
}

void TpCurrentColorInfoView::updateTabletData(int id)
{
    if (!m_complementaryBar || !m_complementaryBar->isColorBarSelected(id))
        return;
    TpFerloPreset* entry = complementaryUnderPointer();
    if (entry == nullptr)
        return;
    TpFerloPresets::theOne().selectPreset(entry, false);
    m_previewedId = static_cast<int>(entry->GetCommandID());
    resetPreview(TpColor::GetPacked(entry->GetColor()), viewPresetNumber(*entry), entry->GetDisplayName());
}

void TpCurrentColorInfoView::resetPreview(std::uint32_t packedColor, const IString& numberText, const IString& nameText)
{
    m_numberText = numberText;
    m_nameText = nameText;
    {
        TpFerloImageIconGenerator tinter(m_largeMask.get(), m_previewFrame.get(), nullptr, nullptr, m_viewScale);
        m_preview = tinter.getNormalImage(packedColor);
    }
    resetCurrentColorInfo();
    m_complementaryBar.reset();
    TpFerloPresets& store = TpFerloPresets::theOne();
    if (const TpFerloPreset* selected = store.selectedPreset()) {
        const std::vector<TpFerloPreset*>* list = store.getComplementaryColors(selected);
        if (list != nullptr && !list->empty()) {
            std::vector<PaintColor> colours;
            for (const TpFerloPreset* entry : *list)
                colours.push_back(entry->GetColor());
            m_complementaryBar = std::make_unique<TpFerloColorBar>(138, 11, colours, this, -1, true, m_viewScale);
            setPosition(m_x, m_y);
            resetHotSpots(m_controller);
        }
    }
}

void TpCurrentColorInfoView::resetCurrentColorInfo()
{
    const int s = m_viewScale;
    const int content = TpBrushTablet::contentWidth();
    const int width = (m_preview ? content - 64 : content - 6) * s;
    m_numberImage = createStringImage(m_numberText, width, kViewBlack, 10.0f * s, 18.0f * s, IString(L"Impact"), true, false,
                                      false, false, 0.0f, false);
    m_nameImage = createStringImage(m_nameText, width, kViewBlack, 8.0f * s, 18.0f * s, IString(L"Microsoft Sans Serif"),
                                    true, false, false, false, 0.0f, false);
}

void TpCurrentColorInfoView::loadColorlessImages()
{
    const int s = m_viewScale;
    if (!m_colorlessIcon)
        m_colorlessIcon = TpPaletteImage::loadImage(L"palette_colorless_blender.png", s);
    if (!m_colorlessNumber)
        m_colorlessNumber = createStringImage(TpFerloText::localized(L"0"), (149 - 64) * s, kViewBlack, 10.0f * s, 18.0f * s,
                                              IString(L"Impact"), true, false, false, false, 0.0f, false);
    if (!m_colorlessName)
        m_colorlessName = createStringImage(TpFerloText::localized(L"Colorless Blender"), (149 - 64) * s, kViewBlack,
                                            8.0f * s, 18.0f * s, IString(L"Microsoft Sans Serif"), true, false, false,
                                            false, 0.0f, false);
}

void TpCurrentColorInfoView::drawColorlessImages(ImageBlender* blender, ilSPMemoryImg* target, int, int y)
{
    const int s = std::max(m_viewScale, 1);
    const int iw = m_colorlessIcon ? m_colorlessIcon->getWidth() / s : 0;
    const int ih = m_colorlessIcon ? m_colorlessIcon->getHeight() / s : 0;
    drawPixels(blender, target, m_colorlessIcon.get(), (m_x + 2) * s, (y - ih - 2) * s);
    drawPixels(blender, target, m_colorlessNumber.get(), (m_x + iw + 2) * s, (y - 24) * s);
    drawPixels(blender, target, m_colorlessName.get(), (m_x + iw + 2) * s, (y - 34) * s);
}

void TpCurrentColorInfoView::render(int x, int y, ImageBlender* blender, ilSPMemoryImg* target, ilSPMemoryImg*)
{
    if (target == nullptr)
        return;
    loadImages();
    const int s = std::max(m_viewScale, 1);
    TpFerloPreset* selected = TpFerloPresets::theOne().selectedPreset();
    if (selected != nullptr && (!m_preview || m_previewedId != static_cast<int>(selected->GetCommandID()))) {
        // The id first: the preview's tooltip, set up with it, names this colour.
        m_previewedId = static_cast<int>(selected->GetCommandID());
        resetPreview(TpColor::GetPacked(selected->GetColor()), viewPresetNumber(*selected), selected->GetDisplayName());
    }
    drawPixels(blender, target, m_backgroundImage.get(), 0, (y - m_cellHeight) * s);
    if (m_controller && m_controller->getColorlessMode()) {
        loadColorlessImages();
        drawColorlessImages(blender, target, 0, y);
    } else if (selected != nullptr) {
        const int pw = m_preview ? m_preview->getWidth() / s : 0, ph = m_preview ? m_preview->getHeight() / s : 0;
        const int aw = m_previewArrow ? m_previewArrow->getWidth() / s : 0;
        const int ah = m_previewArrow ? m_previewArrow->getHeight() / s : 0;
        drawPixels(blender, target, m_preview.get(), (x + 2) * s, (y - ph - 2) * s);
        if (m_complementaryBar) {
            drawPixels(blender, target, m_previewArrow.get(), (x + 4) * s, (y - ph - 2 - ah) * s);
            drawPixels(blender, target, m_complementaryLabel.get(), (x + aw + 4) * s, (y - ph - 2 - ah - 6) * s);
        }
        drawPixels(blender, target, m_numberImage.get(), (x + pw + 2) * s, (y - 24) * s);
        drawPixels(blender, target, m_nameImage.get(), (x + pw + 2) * s, (y - 34) * s);
        if (m_complementaryBar)
            m_complementaryBar->render(4, y - ph - ah - 21, blender, target);
    } else {
        drawPixels(blender, target, m_noColorLabel.get(), x * s, (y - 49) * s);
    }
    fillPixels(blender, target, 0, (y - contentHeight()) * s, target->getWidth(), 1,
               PaintColor{140 / 255.0f, 140 / 255.0f, 140 / 255.0f, 1.0f});
}
