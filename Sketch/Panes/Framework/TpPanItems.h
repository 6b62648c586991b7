#pragma once
// The clickable items of pane layouts: TpPanLayoutItem reports presses through a signal and can
// be disabled; TpPanImageItem draws four named state pictures; TpPanTextItem shows one line of
// text rendered into a picture of the item's size, cut with "..." when it does not fit. Their
// representations load or render their pictures on first need and again after a reset (a
// change of scale). Main thread only.

#include "TpPaneGenericItemRep.h"
#include "awRTBSignal.h"
#include "awUIWindowLayout.h"

#include <functional>

class TpPanLayoutItem : public awUI::WindowLayoutItem {
public:
    explicit TpPanLayoutItem(awString::CString const& name);
    ~TpPanLayoutItem() override;

    // The name with "Rep" appended.
    static awString::CString createRepName(awString::CString const& name);
    // Not hitable while disabled; the representation shows its disabled state.
    void setDisabled(bool disabled);
    bool disabled() const;
    // Emits the mouse signal for an event with a button down; consumes every event.
    bool onMouseEvent(awUI::MouseEvent& event) override;

    awRTB::Signal2Args<TpPanLayoutItem*, awUI::MouseEvent&> mouseSignal;
};

class TpPanImageItem : public TpPanLayoutItem {
public:
    explicit TpPanImageItem(awString::CString const& name);
    ~TpPanImageItem() override;
    void setImages(awString::IString const& normal, awString::IString const& over, awString::IString const& pressed,
                   awString::IString const& disabled);
};

class TpPanTextItem : public TpPanLayoutItem {
public:
    enum TextAlignment { eLeft = 0,
                         eCenter = 1,
                         eRight = 2 };
    explicit TpPanTextItem(awString::CString const& name);
    ~TpPanTextItem() override;
    void setText(awString::IString const& text, float size, TextAlignment alignment);
    void setText(awString::IString const& text, float size, awString::IString const& font, awUI::Color* colour,
                 TextAlignment alignment);
};

// The pane's generic representation under the name the pane items use.
class TpPanImageItemRep : public TpPaneGenericItemRep {
public:
    explicit TpPanImageItemRep(awString::CString const& name);
    ~TpPanImageItemRep() override;
    static TpPanImageItemRep* asMe(awUI::WindowLayoutItemRep* rep);
};

// The names of the four states hold the text of each state.
class TpPanTextItemRep : public TpPanImageItemRep {
public:
    // A measure of a text at a size: its width and height in pixels.
    using Measure = std::function<void(awString::IString const& text, double& width, double& height)>;

    TpPanTextItemRep(awString::CString const& name, awUI::WindowLayoutItem* item);
    ~TpPanTextItemRep() override;

    void setText(awString::IString const& text, float size, int alignment);
    void setText(awString::IString const& text, float size, awString::IString const& font, awUI::Color* colour,
                 int alignment);
    // Renders the state's text when it has none cached.
    awUI::Image* stateImage(EState state) override;
    // The state's text at the item's size (twice that in high-resolution mode); null without an
    // item.
    aw::Reference<awUI::Image> getImage(EState state);
    // One line of text in a new transparent picture of width by height pixels.
    aw::Reference<awUI::Image> getTextNameImage(char const* utf8Text, int width, int height, float size,
                                                awString::IString const& font);
    // The text cut to fit width: the first int(length * width / measured) - 1 characters and
    // "...", then one character fewer a step while too wide; it ends as "..." or empty when
    // nothing else fits.
    static awString::IString shortenToFit(awString::IString const& text, double width, Measure const& measure);
    static awUI::Rectangle getTextRect(awString::IString const& text, float size, awString::IString const& font);
    static int getTextHeight(awString::IString const& text, float size, awString::IString const& font);
    static TpPanTextItemRep* asMe(awUI::WindowLayoutItemRep* rep);

    awString::IString const& fontName() const { return m_font; }
    float fontSize() const { return m_size; }
    int alignment() const { return m_alignment; }

private:
    awUI::WindowLayoutItem* m_item;
    awString::IString m_font{L"Microsoft Sans Serif"};
    float m_size = 10.0f;
    int m_alignment = 0;
    aw::Reference<awUI::Color> m_colour;
};
