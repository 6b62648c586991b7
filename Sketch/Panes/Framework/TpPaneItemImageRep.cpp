/*
 * Keeps four picture names and loads a picture only when its state is asked for. setImages and
 * reset merely raise pending flags per state. When dirty, update asks stateImage for the current
 * state, which loads the picture if it is pending and lowers the flag.
 */
#include "TpPaneItemImageRep.h"

#include "TpPaneUtil.h"
#include "awStringCString.h"
#include "ilSPMemoryImg.h"

#include <cstdio>

awString::CString TpPaneItemImageRep::sRepName(unsigned int id)
{
    char name[48];
    // The prefix takes 19 characters and a signed 32-bit id at most 11, so with the terminator at
    // most 31 of the 48 bytes are used.
    std::snprintf(name, sizeof name, "TpPaneItemImageRep.%d", static_cast<int>(id));
    return awString::CString(name);
}

TpPaneItemImageRep::TpPaneItemImageRep(unsigned int id, awString::IString const& normal, awString::IString const& over,
                                       awString::IString const& pressed, awString::IString const& disabled)
    : WindowLayoutItemRep(sRepName(id)), m_id(id)
{
    setImages(normal, over, pressed, disabled);
}

TpPaneItemImageRep::~TpPaneItemImageRep() = default;

void TpPaneItemImageRep::setImages(awString::IString const& normal, awString::IString const& over,
                                   awString::IString const& pressed, awString::IString const& disabled)
{
    awString::IString const* names[4] = {&normal, &over, &pressed, &disabled};
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
        // An unchanged name keeps its loaded picture, and four unchanged names leave the
        // representation as clean as it was.
        if (*names[i] == m_names[i])
            continue;
        m_names[i] = *names[i];
        m_pending[i] = true;
        changed = true;
    }
    if (changed)
        markDirty();
}

awUI::Image* TpPaneItemImageRep::stateImage(EState state)
{
    if (m_pending[state]) {
        aw::Reference<ilSPMemoryImg> picture = TpPaneUtil::resources().loadImage(m_names[state]);
        m_images[state] = aw::Reference<awUI::Image>(new awUI::Image(picture.get(), 1.0f));
        m_pending[state] = false;
    }
    return m_images[state].get();
}

void TpPaneItemImageRep::reset()
{
    // The old pictures stay referenced until stateImage next loads their state and replaces them.
    WindowLayoutItemRep::reset();
    for (bool& pending : m_pending)
        pending = true;
}

void TpPaneItemImageRep::update(awUI::WindowLayoutItem const* item)
{
    if (!dirty())
        return;
    setImage(stateImage(state()));
    WindowLayoutItemRep::update(item);
}
