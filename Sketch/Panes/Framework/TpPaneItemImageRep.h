#pragma once
// A plain representation with four named state pictures (normal, over, pressed, disabled),
// loaded through the resource manager when a state is first shown and again after a reset, so
// the same names give the "@2x" pictures on a scale-2 screen (the pane's pass sets the mode).
// Named "TpPaneItemImageRep.<id>" with the id as a signed number. Counted; main thread only.

#include "awStringCString.h"
#include "awStringIString.h"
#include "awUIImage.h"
#include "awUIWindowLayout.h"

class TpPaneItemImageRep : public awUI::WindowLayoutItemRep {
public:
    TpPaneItemImageRep(unsigned int id, awString::IString const& normal, awString::IString const& over,
                       awString::IString const& pressed, awString::IString const& disabled);
    ~TpPaneItemImageRep() override;

    // Stores the names that changed (those states load again); dirty when any did.
    void setImages(awString::IString const& normal, awString::IString const& over, awString::IString const& pressed,
                   awString::IString const& disabled);
    // The state's picture, loaded when needed; null when never loaded (an image without pixels
    // when the name has no picture).
    awUI::Image* stateImage(EState state);
    awString::IString const& imageName(EState state) const { return m_names[state]; }
    unsigned int id() const { return m_id; }
    // "TpPaneItemImageRep.<id>", the id as a signed number (so -1 for the close button).
    static awString::CString sRepName(unsigned int id);

    // Drops the pictures: every state loads again on next use.
    void reset() override;
    // When dirty: shows the current state's picture.
    void update(awUI::WindowLayoutItem const* item) override;

private:
    unsigned int m_id;
    aw::Reference<awUI::Image> m_images[4];
    awString::IString m_names[4];
    bool m_pending[4] = {false, false, false, false};
};
