/*
 * Holds one picture for each of a button's four looks and loads a named picture only when it is
 * first asked for. SetImages records names and marks the changed ones pending; GetImage turns a
 * pending name into a picture and clears the mark. State, position and enabled changes are stored
 * here and passed on through the owner's MarkDirty, so an overlay without an owner changes
 * silently.
 */
#include "TpBrushIconOverlay.h"

#include "TpBrushPresetIconManager.h"
#include "TpIconImage.h"
#include "awResourceManager.h"

TpBrushIconOverlay::TpBrushIconOverlay(unsigned id, int x, int y, const awString::IString& normal,
                                       const awString::IString& rollOver, const awString::IString& pressed,
                                       const awString::IString& disabled, int scale)
    : m_x(x), m_y(y), m_id(id), m_scale(scale)
{
    SetImages(normal, rollOver, pressed, disabled, scale);
}

TpBrushIconOverlay::TpBrushIconOverlay(unsigned id, int x, int y, ilSPMemoryImg* normal, ilSPMemoryImg* rollOver,
                                       ilSPMemoryImg* pressed, ilSPMemoryImg* disabled, int scale)
    : m_x(x), m_y(y), m_id(id), m_scale(scale)
{
    m_images[eNormal] = normal;
    m_images[eRollOver] = rollOver;
    m_images[ePressed] = pressed;
    m_images[eDisabled] = disabled;
}

TpBrushIconOverlay::~TpBrushIconOverlay() = default;

void TpBrushIconOverlay::SetImages(const awString::IString& normal, const awString::IString& rollOver,
                                   const awString::IString& pressed, const awString::IString& disabled, int scale)
{
    m_scale = scale;
    const awString::IString* names[4] = {&normal, &rollOver, &pressed, &disabled};
    for (int i = 0; i < 4; ++i) {
        if (*names[i] == m_names[i])
            continue;
        m_names[i] = *names[i];
        m_pending[i] = names[i]->length() > 0;
    }
}

ilSPMemoryImg* TpBrushIconOverlay::GetImage(OOState state)
{
    if (state < eNormal || state > eDisabled)
        return nullptr;
    // The resolution mode belongs to the shared resource manager, so it is switched just for this
    // load and then put back. The mark is cleared even when nothing loads, so a missing picture is
    // not looked up again at each redraw.
    if (m_pending[state]) {
        awResourceManager::makeMeTheOne();
        awResourceManager* resources = awResourceManager::_theOne;
        const EHDMode previous = resources ? resources->mode() : eNormalResolution;
        if (resources)
            resources->setHDMode(m_scale > 1 ? eHighResolution : eNormalResolution);
        m_images[state] = TpBrushPresetIconManager::sInstance().loadImage(m_names[state]);
        m_pending[state] = false;
        if (resources)
            resources->setHDMode(previous);
    }
    return m_images[state].get();
}

bool TpBrushIconOverlay::LoadAllImages()
{
    // A null picture counts as a failure only when its state has a name. The loop goes on after a
    // failure, so the remaining states are still loaded.
    bool all = true;
    for (int i = 0; i < 4; ++i)
        if (!GetImage(static_cast<OOState>(i)) && m_names[i].length() > 0)
            all = false;
    return all;
}

void TpBrushIconOverlay::SetImage(OOState state, ilSPMemoryImg* image)
{
    if (state >= eNormal && state <= eDisabled)
        m_images[state] = image;
}

void TpBrushIconOverlay::SetState(OOState state)
{
    m_state = state;
    markOwnerDirty();
}

void TpBrushIconOverlay::SetPosition(int x, int y)
{
    m_x = x;
    m_y = y;
    markOwnerDirty();
}

void TpBrushIconOverlay::SetDisabled(bool disabled)
{
    m_disabled = disabled;
    // Enabling goes back to the normal look, whatever look was shown before disabling.
    m_state = disabled ? eDisabled : eNormal;
    markOwnerDirty();
}

void TpBrushIconOverlay::markOwnerDirty()
{
    if (m_owner)
        m_owner->MarkDirty();
}
