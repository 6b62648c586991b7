#pragma once
// A generic representation (an image and a colour per state) whose state pictures are named
// resources, loaded lazily during the pane's update pass (so under its high-resolution mode)
// and again after a reset. A state without a name shows the normal picture. Counted; main
// thread only.

#include "awStringIString.h"
#include "awUIWindowLayout.h"
#include "awVector.h"

class TpPaneGenericItemRep : public awUI::GenericLayoutItemRep {
public:
    explicit TpPaneGenericItemRep(awString::CString const& name);
    ~TpPaneGenericItemRep() override;

    using awUI::GenericLayoutItemRep::setImages;
    // Only stores the names (empty: no picture for that state).
    virtual void setImages(awString::IString const& normal, awString::IString const& over,
                           awString::IString const& pressed, awString::IString const& disabled);
    // The four names: normal, over, pressed, disabled.
    awString::IString const* getImagesName() const { return m_names; }
    // Appends the four state colours.
    void getColors(aw::vector<aw::Reference<awUI::Color>>& out) const;
    // Loads the state's picture when it has a name and none is loaded (and the normal one, which
    // a state without a picture shows); the picture of the current state, else the normal one.
    virtual awUI::Image* stateImage(EState state);
    // stateImage(current state): a cache fill, hence const.
    awUI::Image* stateImage() const override;

    // The representation as this class, or null (also for null).
    static TpPaneGenericItemRep* asMe(awUI::WindowLayoutItemRep* rep);

protected:
    void loadState(EState state);

private:
    awString::IString m_names[4];
};
