#pragma once
// One icon button of a palette or strip: a picture per visual state (normal, rolled over,
// pressed, disabled), either given or named and loaded on first use through the brush icon
// manager at the button's display scale. It tells its owner when it must be redrawn. Owned by
// its strip; main thread only.

#include "awReference.h"
#include "awStringIString.h"
#include "ilSPMemoryImg.h"

class TpIconImage;

class TpBrushIconOverlay {
public:
    enum OOState { eNormal = 0,
                   eRollOver = 1,
                   ePressed = 2,
                   eDisabled = 3 };

    // Names form: nothing is loaded yet. scale above 1 loads the high-resolution pictures.
    TpBrushIconOverlay(unsigned id, int x, int y, const awString::IString& normal, const awString::IString& rollOver,
                       const awString::IString& pressed, const awString::IString& disabled, int scale);
    // Images form: a reference to each (null stays null), nothing pending.
    TpBrushIconOverlay(unsigned id, int x, int y, ilSPMemoryImg* normal, ilSPMemoryImg* rollOver,
                       ilSPMemoryImg* pressed, ilSPMemoryImg* disabled, int scale);
    ~TpBrushIconOverlay();
    TpBrushIconOverlay(const TpBrushIconOverlay&) = delete;
    TpBrushIconOverlay& operator=(const TpBrushIconOverlay&) = delete;

    // Each state whose name changed (and is not empty) is loaded again at its next use.
    void SetImages(const awString::IString& normal, const awString::IString& rollOver,
                   const awString::IString& pressed, const awString::IString& disabled, int scale);
    // The state's picture, loaded now when pending; null for a state past 3 or a name that
    // loads nothing.
    ilSPMemoryImg* GetImage(OOState state);
    // Loads every state; false when a named state has no picture.
    bool LoadAllImages();
    void SetImage(OOState state, ilSPMemoryImg* image);

    OOState GetState() const { return m_state; }
    void SetState(OOState state);
    unsigned GetId() const { return m_id; }
    int x() const { return m_x; }
    int y() const { return m_y; }
    void SetPosition(int x, int y);
    bool IsDisabled() const { return m_disabled; }
    // Disabled shows state 3, enabled state 0.
    void SetDisabled(bool disabled);
    // Not owned; may be null.
    void SetOwner__(TpIconImage* owner) { m_owner = owner; }

private:
    void markOwnerDirty();

    aw::Reference<ilSPMemoryImg> m_images[4];
    awString::IString m_names[4];
    bool m_pending[4] = {false, false, false, false};
    bool m_disabled = false;
    TpIconImage* m_owner = nullptr;
    OOState m_state = eNormal;
    int m_x, m_y;
    unsigned m_id;
    int m_scale;
};
