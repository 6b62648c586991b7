/*
 * Presents several sub-representations as one. setRep copies the chosen one's picture names and
 * normal colour into the base class and drops the pictures kept so far; stateImage then fetches
 * pictures on demand from the active sub-representation and keeps them by state. setState and
 * reset reach the sub-representations before the base class, so the inactive ones are already in
 * the current state when setRep picks them.
 */
#include "TpMultiStateGenericItemRep.h"

#include "awUIColor.h"
#include "awUIImage.h"

TpMultiStateGenericItemRep::TpMultiStateGenericItemRep(awString::CString const& name) : TpPaneGenericItemRep(name) {}

TpMultiStateGenericItemRep::~TpMultiStateGenericItemRep() = default;

void TpMultiStateGenericItemRep::addRep(aw::Reference<awUI::GenericLayoutItemRep> rep)
{
    m_reps.push_back(rep);
}

void TpMultiStateGenericItemRep::setRep(int index)
{
    if (index < 0 || index >= m_reps.size())
        return;
    m_active = index;
    awUI::GenericLayoutItemRep* sub = m_reps[index].get();
    if (TpPaneGenericItemRep* named = TpPaneGenericItemRep::asMe(sub)) {
        awString::IString const* names = named->getImagesName();
        setImages(names[eNormal], names[eOver], names[ePressed], names[eDisabled]);
    } else {
        setImages(awString::IString(), awString::IString(), awString::IString(), awString::IString());
    }
    // stateImage prefers a kept picture, so those of the former sub-representation must go for all
    // four states, or the old face would stay on show.
    setImage(nullptr);
    for (EState s : {eNormal, eOver, ePressed, eDisabled})
        setImageOfState(s, nullptr);
    setColor(nullptr);
    awUI::Color* first = sub ? sub->colorOfState(eNormal) : nullptr;
    setColors(first, first, first, first);
    markDirty();
}

void TpMultiStateGenericItemRep::setState(EState state)
{
    for (auto const& rep : m_reps)
        rep->setState(state);
    TpPaneGenericItemRep::setState(state);
}

void TpMultiStateGenericItemRep::reset()
{
    for (auto const& rep : m_reps)
        rep->reset();
    TpPaneGenericItemRep::reset();
}

awUI::Image* TpMultiStateGenericItemRep::stateImage(EState state)
{
    if (awUI::Image* kept = imageOfState(state))
        return kept;
    if (m_active < 0 || m_active >= m_reps.size())
        return nullptr;
    // The sub-representation answers for its own current state, not for the argument; the two
    // agree as long as states are changed through setState.
    awUI::Image* image = m_reps[m_active]->stateImage();
    setImageOfState(state, image);
    return image;
}

TpMultiStateGenericItemRep* TpMultiStateGenericItemRep::asMe(awUI::WindowLayoutItemRep* rep)
{
    return dynamic_cast<TpMultiStateGenericItemRep*>(rep);
}
