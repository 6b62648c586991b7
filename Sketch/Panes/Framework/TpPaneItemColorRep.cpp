/*
 * Shows an item in one colour: the constructor converts it once and the four states share that
 * object, so update only hands the current state's entry to the base class.
 */
#include "TpPaneItemColorRep.h"

#include "TpPaneItemImageRep.h"

namespace {

int toByte(float c)
{
    // Components must lie within 0 to 1: 0.5 gives 128, while 1.2 gives 306, which the mask wraps
    // to 50.
    return static_cast<int>(c * 255.0f + 0.5f) & 255;
}

} // namespace

TpPaneItemColorRep::TpPaneItemColorRep(unsigned int id, PaintColor const& colour)
    : WindowLayoutItemRep(TpPaneItemImageRep::sRepName(id)), m_id(id)
{
    const aw::Reference<awUI::Color> c =
        awUI::Color::fromRGBA(toByte(colour.r), toByte(colour.g), toByte(colour.b), toByte(colour.a));
    for (auto& slot : m_colors)
        slot = c;
}

TpPaneItemColorRep::~TpPaneItemColorRep() = default;

void TpPaneItemColorRep::update(awUI::WindowLayoutItem const* item)
{
    if (!dirty())
        return;
    setColor(m_colors[state()].get());
    WindowLayoutItemRep::update(item);
}
