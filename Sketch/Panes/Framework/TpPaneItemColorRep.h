#pragma once
// A plain representation that fills its item with one colour in every state. Named
// "TpPaneItemImageRep.<id>" like the image representation. Counted; main thread only.

#include "PaintColor.h"
#include "awUIColor.h"
#include "awUIWindowLayout.h"

class TpPaneItemColorRep : public awUI::WindowLayoutItemRep {
public:
    // colour: components 0 to 1, each stored as int(c * 255 + 0.5) & 255.
    TpPaneItemColorRep(unsigned int id, PaintColor const& colour);
    ~TpPaneItemColorRep() override;

    awUI::Color* stateColor(EState state) const { return m_colors[state].get(); }
    unsigned int id() const { return m_id; }
    // When dirty: shows the current state's colour.
    void update(awUI::WindowLayoutItem const* item) override;

private:
    unsigned int m_id;
    aw::Reference<awUI::Color> m_colors[4];
};
