/*
 * Holds one picture per overlay state, loaded from names or taken ready made, and hands out the
 * one for the current state. Both constructors fill the four slots and then raise the floor of
 * three of them, so GetImage has only to look one up.
 */
#include "TpMMLagoonOverlay.h"

#include "ImageBlender.h"

TpMMLagoonOverlay::TpMMLagoonOverlay(int x, int y, const awString::IString& normal, const awString::IString& disabled,
                                     const awString::IString& rolledOver, const awString::IString& pressed)
    : TpLagoonOverlay(x, y)
{
    // The order must match the state values, since GetImage and GetImageFilenameForState index by
    // state.
    const awString::IString* names[4] = {&normal, &disabled, &rolledOver, &pressed};
    for (int i = 0; i < 4; ++i) {
        m_images[i] = sLoad(*names[i]);
        m_names.push_back(*names[i]);
    }
    raiseFloor();
}

TpMMLagoonOverlay::TpMMLagoonOverlay(int x, int y, ilSPMemoryImg* normal, ilSPMemoryImg* disabled,
                                     ilSPMemoryImg* rolledOver, ilSPMemoryImg* pressed)
    : TpLagoonOverlay(x, y)
{
    m_images[0] = normal;
    m_images[1] = disabled;
    m_images[2] = rolledOver;
    m_images[3] = pressed;
    raiseFloor();
}

TpMMLagoonOverlay::~TpMMLagoonOverlay() = default;

void TpMMLagoonOverlay::raiseFloor()
{
    // In place: an image given by reference is changed for its other holders too, as the
    // pictures are meant to be the overlay's own.
    for (int i : {0, 2, 3}) {
        ilSPMemoryImg* image = m_images[i].get();
        if (!image)
            continue;
        std::uint32_t floor = 0x01010101u;
        aw::Reference<ImageBlender> blender(new ImageBlender(image));
        blender->SetBlendFunc(ImageBlender::eOver);
        (void)blender->fillTile(0, 0, image->getWidth(), image->getHeight(), &floor);
    }
}

aw::Reference<ilSPMemoryImg> TpMMLagoonOverlay::GetImage()
{
    // The state indexes the four slots directly, so a state outside this range has no slot and
    // gives a null reference.
    if (m_state < eNormal || m_state > ePressed)
        return {};
    return m_images[m_state];
}

awString::IString TpMMLagoonOverlay::GetImageFilenameForState(OOState state) const
{
    if (state < 0 || state >= m_names.size())
        return {};
    return m_names[state];
}
