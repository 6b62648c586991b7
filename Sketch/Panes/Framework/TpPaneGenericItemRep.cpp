#include "TpPaneGenericItemRep.h"

#include "TpPaneUtil.h"
#include "awUIColor.h"
#include "awUIImage.h"
#include "ilSPMemoryImg.h"

TpPaneGenericItemRep::TpPaneGenericItemRep(awString::CString const& name) : GenericLayoutItemRep(name) {}

TpPaneGenericItemRep::~TpPaneGenericItemRep() = default;

void TpPaneGenericItemRep::setImages(awString::IString const& normal, awString::IString const& over,
                                     awString::IString const& pressed, awString::IString const& disabled)
{
    m_names[eNormal] = normal;
    m_names[eOver] = over;
    m_names[ePressed] = pressed;
    m_names[eDisabled] = disabled;
}

void TpPaneGenericItemRep::getColors(aw::vector<aw::Reference<awUI::Color>>& out) const
{
    for (EState s : {eNormal, eOver, ePressed, eDisabled})
        out.push_back(aw::Reference<awUI::Color>(colorOfState(s)));
}

void TpPaneGenericItemRep::loadState(EState state)
{
    if (imageOfState(state) || m_names[state].isEmpty())
        return;
    aw::Reference<ilSPMemoryImg> picture = TpPaneUtil::resources().loadImage(m_names[state]);
    aw::Reference<awUI::Image> image(new awUI::Image(picture.get(), 1.0f));
    setImageOfState(state, image.get());
}

awUI::Image* TpPaneGenericItemRep::stateImage(EState state)
{
    loadState(state);
    // A state without a picture of its own falls back to the normal one, which may not have been
    // shown yet.
    if (!imageOfState(this->state()))
        loadState(eNormal);
    return GenericLayoutItemRep::stateImage();
}

awUI::Image* TpPaneGenericItemRep::stateImage() const
{
    return const_cast<TpPaneGenericItemRep*>(this)->stateImage(state());
}

TpPaneGenericItemRep* TpPaneGenericItemRep::asMe(awUI::WindowLayoutItemRep* rep)
{
    return dynamic_cast<TpPaneGenericItemRep*>(rep);
}
