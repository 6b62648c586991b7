#include "TpColorPad.h"

#include "ImageBlender.h"
#include "TpChangeColorAction.h"
#include "TpLSVBase.h"
#include "TpPanelLinkRouter.h"
#include "TpServiceLink.h"
#include "TpSketchToolManager.h"

#include "awPlaybackManager.h"
#include "awUserPreference.h"

namespace {

TpColorPad* s_colorPad = nullptr;

constexpr const wchar_t* kPadPositionKey = L"Color Pad Position";
constexpr const wchar_t* kPadVisibilityKey = L"Color Pad Visibility";
constexpr unsigned kEyeDropperTool = 9;

// The pad as the panel link sees it.
class ColorPadPart final : public TpPanelLink {
public:
    bool isVisible(Panel panel) override
    {
        TpColorPad* pad = TpColorPad::existing();
        return panel == eColorPad && pad != nullptr && pad->visible();
    }
    void show(Panel panel) override
    {
        if (panel == eColorPad && !made()->visible())
            made()->toggle();
    }
    void hide(Panel panel) override
    {
        TpColorPad* pad = TpColorPad::existing();
        if (panel == eColorPad && pad != nullptr && pad->visible())
            pad->toggle();
    }
    bool offerPen(PenTarget target, PenPhase phase, const TpPenEvent& event) override
    {
        TpColorPad* pad = TpColorPad::existing();
        if (target != eColorPadTarget || pad == nullptr)
            return false;
        switch (phase) {
        case eHitTest:
            return pad->enabled() && pad->HandleEvent(event);
        case ePenDown:
            return pad->OnPenDown(event);
        case ePenDrag:
            return pad->OnPenDrag(event);
        case ePenMoveInAir:
            return pad->OnPenMoveInAir(event);
        case ePenUp:
            return pad->OnPenUp(event);
        }
        return false;
    }
    void setPadsEnabled(bool enabled) override { made()->enable(enabled); }
    void setColorPadEnabled(bool enabled) override { made()->enable(enabled); }
    void onCanvasViewResized() override
    {
        if (TpColorPad* pad = TpColorPad::existing(); pad != nullptr && pad->visible())
            (void)pad->polishPadPosition();
    }
    void notifyColorChanged(const PaintColor& colour, void* source) override
    {
        TpColorPadController::theOne()->notifyColorChanged(colour, source);
    }
    void notifyEyedropperSample(const PaintColor& colour, void* source) override
    {
        TpColorPadController::theOne()->notifyColorChanged(colour, source);
    }

private:
    // The first call makes the pad, shown as its preference says.
    static TpColorPad* made()
    {
        const bool first = TpColorPad::existing() == nullptr;
        TpColorPad* pad = TpColorPad::instance();
        if (first)
            pad->init();
        return pad;
    }
};
ColorPadPart s_colorPadPart;

// The Window menu's colour-puck item.
class ColorPadToggle final : public TpServiceLink::Toggle {
public:
    bool available() override { return true; }
    bool isShown() override { return s_colorPadPart.isVisible(TpPanelLink::eColorPad); }
    void toggle() override
    {
        if (isShown())
            s_colorPadPart.hide(TpPanelLink::eColorPad);
        else
            s_colorPadPart.show(TpPanelLink::eColorPad);
    }
};
ColorPadToggle s_colorPadToggle;

} // namespace

void TpColorPad::sInstallPanelPart(bool install)
{
    TpPanelLinkRouter& router = TpPanelLinkRouter::sRouter();
    if (install) {
        router.setPanelPart(TpPanelLink::eColorPad, &s_colorPadPart);
        TpServiceLink::sInstallToggle(TpServiceLink::eColorPad, &s_colorPadToggle);
    } else if (router.panelPart(TpPanelLink::eColorPad) == &s_colorPadPart) {
        router.setPanelPart(TpPanelLink::eColorPad, nullptr);
        TpServiceLink::sInstallToggle(TpServiceLink::eColorPad, nullptr);
    }
}

TpColorPad::TpColorPad()
    : TpPadView(Position(192, 192), ~0u),
      m_position(awUserPreferencePoint::sCreate(kPadPositionKey, kDefaultPosition)),
      m_visible(awUserPreferenceBool::sCreate(kPadVisibilityKey, true))
{
    setPos(Position(m_position->x, m_position->y));
    m_puck = new TpColorIndicator(getPos(), 1);
    m_puck->setOnClickListener(this);
    m_puck->setOnColorChangedListener(this);
    addChildView(m_puck);
    m_palette = new TpColorPalette(getPos(), 2);
    addChildView(m_palette);
    m_palette->setColorPaletteListener(this);
    m_palette->setOnColorPickClickListener(TpColorPadController::theOne());
    awPersistentData::registerResetHandler(this);
}

TpColorPad::~TpColorPad()
{
    awPersistentData::revokeResetHandler(this);
    if (TpLSVBase* viewer = canvasViewer(); viewer && visible())
        viewer->SetColorPadImage(nullptr);
    m_overlay = m_hoverOverlay = nullptr;
    if (s_colorPad == this)
        s_colorPad = nullptr;
}

TpColorPad* TpColorPad::instance()
{
    if (s_colorPad == nullptr) {
        s_colorPad = new TpColorPad();
        // A colour committed on the pad is recorded and becomes the paint colour.
        s_colorPad->setColorPadListener(TpColorPadController::theOne());
    }
    return s_colorPad;
}

TpColorPad* TpColorPad::existing() { return s_colorPad; }

void TpColorPad::sDestroyInstance() { delete s_colorPad; }

void TpColorPad::init()
{
    TpPadView::init();
    if (*m_visible != visible())
        toggle();
}

void TpColorPad::setColor(const PaintColor& colour)
{
    if (m_puck)
        m_puck->setColor(colour);
    if (m_palette)
        m_palette->setColor(colour);
    updatePadImage(state());
    update();
}

void TpColorPad::layout(const Position& position)
{
    m_puck->layout(position);
    m_palette->layout(Position(position.x + (getWidth() - m_palette->getWidth()) / 2,
                               position.y + (getHeight() - m_palette->getHeight()) / 2));
    setPos(position);
    *m_position = awPoint{position.x, position.y};
    TpViewGroup::update();
}

void TpColorPad::notifyVisibilityChanged(int visible)
{
    *m_visible = visible != 0;
    m_puck->setVisible(visible != 0);
    if (visible == 0)
        m_palette->setVisible(false);
}

void TpColorPad::notifyStateImageChanged(ilSPMemoryImg* image)
{
    if (TpLSVBase* viewer = canvasViewer())
        viewer->SetColorPadImage(image);
}

std::vector<awString::IString> TpColorPad::outerRingImageName()
{
    return {awString::IString(L"color_puck_base.png"), awString::IString(L"color_puck_base.png")};
}

namespace {
// The tooltip area of a part of the palette.
constexpr int paletteArea(TpColorPalette::Part part) { return TpPadView::eChildArea + static_cast<int>(part); }
} // namespace

awString::IString TpColorPad::areaTooltip(int area) const
{
    switch (area) {
    case eCentre:
        return padText(L"Paint color: click for the palette");
    case paletteArea(TpColorPalette::eHueRing):
        return padText(L"Hue: drag around the ring");
    case paletteArea(TpColorPalette::eDiamond):
        return padText(L"Saturation and lightness: drag");
    case paletteArea(TpColorPalette::eSwatch):
        return padText(L"Color before (left) and new (right)");
    case paletteArea(TpColorPalette::ePickButton):
        return padText(L"Pick a color from the canvas");
    default:
        return TpPadView::areaTooltip(area);
    }
}

int TpColorPad::childArea(const TpPenEvent& event) const
{
    if (m_palette == nullptr || !m_palette->visible())
        return eOutside;
    const TpColorPalette::Part part = m_palette->partAt(event);
    return part == TpColorPalette::eNoPart ? static_cast<int>(eOutside) : paletteArea(part);
}

void TpColorPad::updatePadImage(int state)
{
    (void)loadImage();
    if (!m_overlay || !m_hoverOverlay) {
        m_overlay = loadViewImage(L"color_puck.png");
        m_hoverOverlay = loadViewImage(L"color_puck_over.png");
    }
    // The disc is needed before the pad is first drawn.
    (void)m_puck->loadImage();
    aw::Reference<ilSPMemoryImg> disc = m_puck->getImage();
    ilSPMemoryImg* target = state == eHovered ? ringHoverImage() : ringImage();
    if (!disc || target == nullptr)
        return;
    TpColorImages::fill(target, 0u);
    aw::Reference<ImageBlender> blender(new ImageBlender(target));
    blender->SetBlendFunc(ImageBlender::eOver);
    (void)blender->copyTile(0, 0, disc->getWidth(), disc->getHeight(), disc.get(), 0, 0, nullptr);
    // An overlay that did not load is skipped.
    if (ilSPMemoryImg* overlay = state == eHovered ? m_hoverOverlay.get() : m_overlay.get())
        (void)blender->copyTile(0, 0, disc->getWidth(), disc->getHeight(), overlay, 0, 0, nullptr);
}

void TpColorPad::OnResolutionChanged()
{
    m_overlay = m_hoverOverlay = nullptr;
    TpPadView::OnResolutionChanged();
}

bool TpColorPad::OnPenDown(const TpPenEvent& event)
{
    const bool handled = TpPadView::OnPenDown(event);
    if (m_palette && !m_palette->onHitTest(event))
        m_palette->onLoseFocus();
    return handled;
}

void TpColorPad::OnToResetData(awPersistentData::PrefResetType kind)
{
    if ((kind & 0x12) == 0)
        return;
    awUserPreference::reset(awString::IString(kPadPositionKey));
    awUserPreference::reset(awString::IString(kPadVisibilityKey));
}

void TpColorPad::onClick(TpView* view)
{
    if (view != m_puck)
        return;
    m_puck->setVisible(false);
    m_palette->setColor(m_puck->currentColor());
    m_palette->setVisible(true);
    update();
}

void TpColorPad::onColorChanging(const PaintColor&)
{
    updatePadImage(state());
    update();
}

void TpColorPad::onColorChanged(const PaintColor& colour)
{
    m_puck->setColor(colour);
    updatePadImage(state());
    update();
    if (m_listener)
        m_listener->onColorChanged(colour);
}

void TpColorPad::onClose()
{
    m_puck->setVisible(true);
    if (visible())
        m_palette->setVisible(false);
}

// --- The controller

TpColorPadController* TpColorPadController::sm_theOne = nullptr;

TpColorPadController* TpColorPadController::theOne()
{
    if (sm_theOne == nullptr)
        sm_theOne = new TpColorPadController();
    return sm_theOne;
}

void TpColorPadController::notifyColorChanged(const PaintColor& colour, void* source)
{
    if (source == this)
        return;
    TpColorPad::instance()->setColor(colour);
}

void TpColorPadController::onColorChanged(const PaintColor& colour)
{
    awPlaybackManager::instance()->addAction(new TpChangeColorAction(colour, this), true);
}

void TpColorPadController::onClick(TpView*)
{
    TpColorPad::instance()->onClose();
    if (TpSketchToolManager::inited())
        TpSketchToolManager::instance()->activateTool(kEyeDropperTool);
}
