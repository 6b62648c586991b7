#include "TpPaneImage.h"

#include "ImageBlender.h"
#include "TpPaneUtil.h"
#include "awUIColor.h"
#include "awUIImage.h"
#include "awUIImageUtil.h"
#include "awUIWindow.h"
#include "awUIWindowLayout.h"
#include "ilSPMemoryImg.h"

namespace {

int roundedPoints(double v)
{
    return static_cast<int>(v + 0.5);
}

} // namespace

TpPaneImage::TpPaneImage(awUI::Window* pane, awUI::Image* target) : m_pane(pane)
{
    setTargetImage(target);
}

TpPaneImage::~TpPaneImage() = default;

float TpPaneImage::scale() const
{
    return m_pane ? m_pane->scaleFactor() : 1.0f;
}

int TpPaneImage::wholeScale() const
{
    return static_cast<int>(scale() + 0.5f);
}

void TpPaneImage::setTargetImage(awUI::Image* target)
{
    ilSPMemoryImg* memory = target ? target->memImg() : nullptr;
    if (!memory) {
        m_blender = nullptr;
        m_target = nullptr;
        return;
    }
    if (m_target && m_target.get() == memory)
        return;
    m_target = memory;
    m_blender = aw::Reference<ImageBlender>(new ImageBlender(memory));
    m_blender->SetBlendFunc(ImageBlender::eOver);
}

bool TpPaneImage::sameTargetImage(awUI::Image* image) const
{
    if (!image)
        return !m_target;
    return m_target && image->memImg() == m_target.get();
}

void TpPaneImage::drawBk(awString::IString const& imageName, awUI::Rectangle const& rect)
{
    awResourceManager& resources = TpPaneUtil::resources();
    if (!m_background || m_backgroundMode != resources.mode() || !(m_backgroundName == imageName)) {
        m_background = resources.loadImage(imageName);
        m_backgroundName = imageName;
        m_backgroundMode = resources.mode();
    }
    if (!m_target || !m_background)
        return;
    const float f = scale();
    const awUI::Rectangle area = rect.isEmpty()
                                     ? awUI::Rectangle(0, 0, m_target->getWidth(), m_target->getHeight())
                                     : awUI::Rectangle(rect.x() * f, rect.y() * f, rect.width() * f, rect.height() * f);
    awUI::awUIImageUtil::fillImage(m_target.get(), m_background.get(), area, true);
}

void TpPaneImage::drawItem(awUI::WindowLayoutItem const* item, int x, int y)
{
    awUI::WindowLayoutItemRep* rep = item ? item->itemRep() : nullptr;
    if (!rep || !item->isVisible())
        return;
    if (awUI::Image* image = rep->image()) {
        awUI::GenericLayoutItemRep* generic = awUI::GenericLayoutItemRep::asGenericLayoutItemRep(rep);
        const awUI::Rectangle frame = item->getFrame();
        if (generic && generic->isTiledImage())
            fillImage(image, awUI::Rectangle(x, y, frame.width(), frame.height()));
        else
            drawImage(item, image, x, y);
    }
    drawColor(item, rep->color(), x, y);
}

void TpPaneImage::drawItem(awUI::WindowLayoutItem const* item, int x, int y, awUI::Rectangle const& clip)
{
    awUI::WindowLayoutItemRep* rep = item ? item->itemRep() : nullptr;
    if (!rep || !item->isVisible())
        return;
    if (awUI::Image* image = rep->image()) {
        awUI::GenericLayoutItemRep* generic = awUI::GenericLayoutItemRep::asGenericLayoutItemRep(rep);
        if (generic && generic->isTiledImage())
            fillImage(image, awUI::Rectangle(x + clip.x(), y + clip.y(), clip.width(), clip.height()));
        else
            drawImage(item, image, x, y, clip);
    }
    drawColor(item, rep->color(), x, y, clip);
}

void TpPaneImage::drawImage(awUI::WindowLayoutItem const*, awUI::Image* image, int x, int y)
{
    if (!m_blender || !image || !image->memImg())
        return;
    const int s = wholeScale();
    awUI::awUIImageUtil::drawImage(m_blender.get(), image->memImg(), x * s, y * s);
}

void TpPaneImage::drawImage(awUI::WindowLayoutItem const*, awUI::Image* image, int x, int y, awUI::Rectangle const& clip)
{
    if (!m_blender || !image || !image->memImg())
        return;
    const int s = wholeScale();
    awUI::awUIImageUtil::drawImage(m_blender.get(), image->memImg(), x * s, y * s,
                                   awUI::Rectangle(clip.x() * s, clip.y() * s, clip.width() * s, clip.height() * s));
}

void TpPaneImage::drawColor(awUI::WindowLayoutItem const* item, awUI::Color* color, int x, int y)
{
    if (!m_blender || !color || !item)
        return;
    const float f = scale();
    const awUI::Rectangle frame = item->getFrame();
    awUI::awUIImageUtil::fillColor(m_blender.get(), color,
                                   awUI::Rectangle(x * f, y * f, roundedPoints(frame.width()) * f,
                                                   roundedPoints(frame.height()) * f));
}

void TpPaneImage::drawColor(awUI::WindowLayoutItem const*, awUI::Color* color, int x, int y, awUI::Rectangle const& clip)
{
    if (!m_blender || !color)
        return;
    const float f = scale();
    awUI::awUIImageUtil::fillColor(m_blender.get(), color,
                                   awUI::Rectangle(roundedPoints(x + clip.x()) * f, roundedPoints(y + clip.y()) * f,
                                                   roundedPoints(clip.width()) * f, roundedPoints(clip.height()) * f));
}

void TpPaneImage::fillImage(awUI::Image* image, awUI::Rectangle const& rect)
{
    if (!m_blender || !image || !image->memImg())
        return;
    const float f = scale();
    awUI::awUIImageUtil::fillImage(m_blender.get(), awUI::Rectangle(rect.x() * f, rect.y() * f, rect.width() * f, rect.height() * f),
                                   image->memImg());
}
