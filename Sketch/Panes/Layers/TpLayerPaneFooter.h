#pragma once
// The two fixed bands of the layer pane above its rows. The title bar (TpLayerPaneTitleLayout)
// is the pane's move grip and holds its close button. The footer (TpLayerPaneFooterLayout)
// holds the four layer buttons (add layer, add text layer, add image, clear) and the blend-mode
// strip (TpLayerBlendControl): a cyclic chooser over the words it is given, numbered from 1 in
// the order added, stepped by a previous and a next arrow. Main thread only.

#include "awRTBSignal.h"
#include "awUIWindowLayout.h"
#include "awVector.h"

class TpPanImageItem;
class TpPanLayoutItem;
class TpPanTextItem;

// The title's look: the bar composed of its left cap, tiled middle and right cap at the pane's
// whole scale, normal and lit up; composed again after a reset.
class LayerPaneTileRep : public awUI::GenericLayoutItemRep {
public:
    explicit LayerPaneTileRep(awUI::WindowLayoutItem const* title);
    ~LayerPaneTileRep() override;
    void reset() override;
    void update(awUI::WindowLayoutItem const* item) override;

private:
    void compose();

    awUI::WindowLayoutItem const* m_title;
    bool m_built = false;
};

class TpLayerPaneTitleLayout : public awUI::WindowLayout {
public:
    TpLayerPaneTitleLayout(awString::CString const& name, int width, int height);
    ~TpLayerPaneTitleLayout() override;
    bool initialized() const { return m_initialized; }
    // Once: the title's representation composes the bar from its three pieces at the pane's
    // scale.
    void initialize();

private:
    bool m_initialized = false;
};

class TpLayerBlendControl : public awUI::WindowLayout, public awRTB::SignalClient {
public:
    static constexpr int kWidth = 148;
    static constexpr int kHeight = 24;

    explicit TpLayerBlendControl(awString::CString const& name);
    ~TpLayerBlendControl() override;

    // Appends a word and shows it.
    void addText(awString::IString const& text);
    // Shows word n (1 to the number of words).
    void setTextVisible(int n);
    int current() const { return m_current; }
    int numTexts() const { return m_texts.size(); }
    TpPanTextItem* text(int n) const { return m_texts[n - 1]; }
    TpPanImageItem* previousButton() const { return m_previous; }
    TpPanImageItem* nextButton() const { return m_next; }
    // An arrow's press: the neighbouring word, wrapping at both ends, reported on the signal.
    void handleChangeBlendMode(TpPanLayoutItem* item, awUI::MouseEvent& event);

    awRTB::SignalArg<int> changeSignal;

private:
    void initialize();
    void showOnly(int n);

    TpPanImageItem* m_previous = nullptr;
    TpPanImageItem* m_next = nullptr;
    TpPanImageItem* m_centre = nullptr;
    awUI::WindowLayout* m_textArea = nullptr;
    aw::vector<TpPanTextItem*> m_texts;
    int m_current = 0;
};

class TpLayerPaneFooterLayout : public awUI::WindowLayout, public awRTB::SignalClient {
public:
    TpLayerPaneFooterLayout(awString::CString const& name, int width, int height, EPlacementKind kind);
    ~TpLayerPaneFooterLayout() override;

    // The strip follows the current layer's blend mode and the buttons the menus' answers.
    bool onUpdate(awUI::WindowUpdateContext* ctx) override;
    void handleItemUpdate();
    // The strip's word n as the blend operation: 1 add, 2 multiply, 3 screen, 4 normal.
    void handleBlendModeChanged(int text);
    void handleAddLayer(TpPanLayoutItem* item, awUI::MouseEvent& event);
    void handleAddTextLayer(TpPanLayoutItem* item, awUI::MouseEvent& event);
    void handleImportLayer(TpPanLayoutItem* item, awUI::MouseEvent& event);
    void handleClearLayer(TpPanLayoutItem* item, awUI::MouseEvent& event);
    // The strip's word for the engine's blend mode; 0 for a mode it has none for.
    static int textForBlendMode(int mode);

    TpLayerBlendControl* blendControl() const { return m_blend; }
    TpPanImageItem* addLayerButton() const { return m_addLayer; }
    TpPanImageItem* addTextButton() const { return m_addText; }
    TpPanImageItem* addImageButton() const { return m_addImage; }
    TpPanImageItem* clearButton() const { return m_clear; }

private:
    void initialize();
    TpPanImageItem* addButton(awUI::WindowLayout* row, const char* name, const wchar_t* image, const wchar_t* tip,
                              int margin, void (TpLayerPaneFooterLayout::*handler)(TpPanLayoutItem*, awUI::MouseEvent&));

    TpLayerBlendControl* m_blend = nullptr;
    TpPanImageItem* m_addLayer = nullptr;
    TpPanImageItem* m_addText = nullptr;
    TpPanImageItem* m_addImage = nullptr;
    TpPanImageItem* m_clear = nullptr;
};
