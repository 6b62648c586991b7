/*
 * Draws the layer pane's title bar and builds its footer, turning footer clicks into calls on
 * TpLayerPaneController. The title picture is composed lazily, on the first update after a reset,
 * and then kept. In the footer, an arrow click moves the blend strip to another word, the strip
 * emits that word's number, and the footer maps it to a blend operation for the controller. In the
 * other direction, onUpdate reads the current layer's blend mode and sets the word without
 * emitting, so following the layer never issues a blend request. Both directions depend on the
 * order in which the footer adds its four words.
 */
#include "TpLayerPaneFooter.h"

#include "TpApplication.h"
#include "TpLayerPaneController.h"
#include "TpLayersEditorController.h"
#include "TpPanItems.h"
#include "TpPane.h"
#include "TpPaneGenericItemRep.h"
#include "TpPaneLoadImageUtil.h"
#include "TpSketchMenuManager.h"
#include "awResourceManager.h"
#include "awUIImageUtil.h"

#include <string>

namespace {

// The key is the English text itself, so without a resource manager the English wording is shown.
awString::IString footerLocalized(const wchar_t* key)
{
    const awString::IString text(key);
    return awResourceManager::_theOne ? awResourceManager::_theOne->localizedString(text) : text;
}

// Joins base, suffix and extension: "layer_control_addbutton" with "_over" gives
// "layer_control_addbutton_over.png". An empty suffix names the normal picture.
awString::IString footerImage(const wchar_t* base, const wchar_t* suffix)
{
    return awString::IString((std::wstring(base) + suffix + L".png").c_str());
}

} // namespace

// --- title

LayerPaneTileRep::LayerPaneTileRep(awUI::WindowLayoutItem const* title)
    : awUI::GenericLayoutItemRep("qvx.layerPane.titleRep"), m_title(title)
{
}

LayerPaneTileRep::~LayerPaneTileRep() = default;

// Only marks the picture as stale; the next update composes it again, picking up the title size
// and pane scale of that moment.
void LayerPaneTileRep::reset()
{
    m_built = false;
    awUI::GenericLayoutItemRep::reset();
}

void LayerPaneTileRep::update(awUI::WindowLayoutItem const* item)
{
    if (!m_built)
        compose();
    awUI::GenericLayoutItemRep::update(item);
}

void LayerPaneTileRep::compose()
{
    // Set before the work, so a compose that returns early below is not repeated on each update;
    // it is tried again only after a reset.
    m_built = true;
    static const char* const kLeft[] = {"LayerEditorTitleLeft.png", "LayerEditorTitleLeftOver.png",
                                        "LayerEditorTitleLeft.png", "LayerEditorTitleLeft.png"};
    static const char* const kMid[] = {"LayerEditorTitleMid.png", "LayerEditorTitleMidOver.png",
                                       "LayerEditorTitleMid.png", "LayerEditorTitleMid.png"};
    static const char* const kRight[] = {"LayerEditorTitleRight.png", "LayerEditorTitleRightOver.png",
                                         "LayerEditorTitleRight.png", "LayerEditorTitleRight.png"};
    aw::Reference<awUI::Image> left[4], mid[4], right[4];
    TpPaneLoadImageUtil::loadImages(kLeft, left);
    TpPaneLoadImageUtil::loadImages(kMid, mid);
    TpPaneLoadImageUtil::loadImages(kRight, right);
    TpPane* pane = TpLayerPaneController::instance()->pane();
    // Rounds the pane's scale to a whole number, with 1 when there is no pane: 1.25 gives 1, 1.5
    // gives 2. The size and the cap offsets below are all multiplied by this same factor, so the
    // pieces stay aligned.
    const int s = static_cast<int>((pane != nullptr ? pane->scaleFactor() : 1.0f) + 0.5f);
    double tw = 0, th = 0;
    if (m_title == nullptr || !m_title->getSize(tw, th))
        return;
    const int w = static_cast<int>(tw) * s, h = static_cast<int>(th) * s;
    aw::Reference<awUI::Image> pictures[2];
    // Only the first two states are composed, normal at 0 and over at 1, although four of each
    // piece are loaded.
    for (int i = 0; i < 2; ++i) {
        pictures[i] = awUI::awUIImageUtil::create(w, h, nullptr);
        if (!pictures[i])
            return;
        awUI::awUIImageUtil::drawImage(pictures[i].get(), left[i].get(), 0, 0);
        // The caps take 6 units at each end and the middle fills the rest. For a title 150 wide at
        // scale 2, w is 300: the middle starts at 12 and is 276 wide, and the right cap starts at
        // 288.
        awUI::awUIImageUtil::fillImage(pictures[i].get(), mid[i].get(), awUI::Rectangle(6 * s, 0, w - 12 * s, h));
        awUI::awUIImageUtil::drawImage(pictures[i].get(), right[i].get(), w - 6 * s, 0);
    }
    // The lit picture serves the second and third states; the fourth gets none.
    setImages(pictures[0].get(), pictures[1].get(), pictures[1].get(), nullptr);
}

TpLayerPaneTitleLayout::TpLayerPaneTitleLayout(awString::CString const& name, int width, int height)
    : awUI::WindowLayout(name, eHorizontal)
{
    setSize(width, height);
    setHitable(true);
}

TpLayerPaneTitleLayout::~TpLayerPaneTitleLayout() = default;

// Repeated calls do nothing, so the title keeps its one representation. The reset leaves the
// picture unbuilt, to be composed at the first update.
void TpLayerPaneTitleLayout::initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    auto* rep = new LayerPaneTileRep(this);
    setItemRep(rep);
    rep->reset();
}

// --- blend strip

TpLayerBlendControl::TpLayerBlendControl(awString::CString const& name) : awUI::WindowLayout(name, eHorizontal)
{
    setSize(kWidth, kHeight);
    initialize();
}

TpLayerBlendControl::~TpLayerBlendControl() = default;

// Lays out arrow, word area and arrow as 31 + 86 + 31 = 148, which is kWidth; a change to one
// width must be matched in the others.
void TpLayerBlendControl::initialize()
{
    m_previous = new TpPanImageItem("previous");
    addItem(m_previous);
    m_previous->setSize(31, kHeight);
    m_previous->setHitable(true);
    m_previous->setImages(awString::IString(L"layer_blending_previous.png"),
                          awString::IString(L"layer_blending_previous_over.png"),
                          awString::IString(L"layer_blending_previous_over.png"),
                          awString::IString(L"layer_blending_previous.png"));
    m_textArea = new awUI::WindowLayout("BlendContainer", eHorizontal);
    addItem(m_textArea);
    m_textArea->setSize(86, kHeight);
    m_centre = new TpPanImageItem("centre");
    m_textArea->addItem(m_centre);
    m_centre->setSize(86, kHeight);
    const awString::IString centre(L"layer_blending_center.png");
    m_centre->setImages(centre, centre, centre, centre);
    m_centre->setTip(footerLocalized(L"Layer blend mode"));
    m_next = new TpPanImageItem("next");
    addItem(m_next);
    m_next->setSize(31, kHeight);
    m_next->setHitable(true);
    m_next->setImages(awString::IString(L"layer_blending_next.png"), awString::IString(L"layer_blending_next_over.png"),
                      awString::IString(L"layer_blending_next_over.png"), awString::IString(L"layer_blending_next.png"));
    m_previous->setTip(footerLocalized(L"Previous blend mode"));
    m_next->setTip(footerLocalized(L"Next blend mode"));
    // Both arrows share one handler, which tells them apart by the item passed to it.
    m_previous->mouseSignal.connect(this, &TpLayerBlendControl::handleChangeBlendMode);
    m_next->mouseSignal.connect(this, &TpLayerBlendControl::handleChangeBlendMode);
}

// Takes a word number counted from 1, while m_texts is indexed from 0. It changes neither
// m_current nor the signal, so callers set m_current themselves.
void TpLayerBlendControl::showOnly(int n)
{
    for (int i = 0; i < m_texts.size(); ++i)
        m_texts[i]->setVisible(i + 1 == n);
    m_textArea->calcAndUpdateLayoutItemPosition();
}

void TpLayerBlendControl::addText(awString::IString const& text)
{
    auto* item = new TpPanTextItem(awString::CString(text.asUTF8()));
    item->setSize(86, kHeight);
    // The area is a horizontal row already filled by the 86-wide centre picture. The negative
    // margin pulls the word back over that picture, and since it cancels the word's own width,
    // further words land in the same place.
    item->setMargin(-86, 0, 0, 0);
    item->setText(text, 12.0f, TpPanTextItem::eCenter);
    m_textArea->addItem(item);
    m_texts.push_back(item);
    // The word added last becomes the current one; no signal is emitted.
    m_current = m_texts.size();
    showOnly(m_current);
}

// A number out of range leaves the shown word as it is. changeSignal is not emitted, which lets
// onUpdate call this on each pass without causing a blend request.
void TpLayerBlendControl::setTextVisible(int n)
{
    if (n < 1 || n > m_texts.size())
        return;
    m_current = n;
    showOnly(n);
}

void TpLayerBlendControl::handleChangeBlendMode(TpPanLayoutItem* item, awUI::MouseEvent&)
{
    const int n = m_texts.size();
    if (n == 0)
        return;
    // Steps with wrapping: with four words, previous from 1 goes to 4 and next from 4 goes to 1.
    if (item == m_previous)
        m_current = m_current >= 2 ? m_current - 1 : n;
    else if (item == m_next)
        m_current = m_current >= n ? 1 : m_current + 1;
    if (m_current <= 0)
        return;
    // The new word is shown before the signal goes out, so listeners already find the strip in its
    // new state.
    showOnly(m_current);
    changeSignal(m_current);
}

// --- footer

TpLayerPaneFooterLayout::TpLayerPaneFooterLayout(awString::CString const& name, int width, int height,
                                                 EPlacementKind kind)
    : awUI::WindowLayout(name, kind)
{
    // The size must be set first, because initialize reads it back to compute the row widths and
    // margins.
    setSize(width, height);
    initialize();
}

TpLayerPaneFooterLayout::~TpLayerPaneFooterLayout() = default;

void TpLayerPaneFooterLayout::initialize()
{
    awString::CString repName(name());
    repName += "Rep";
    auto* rep = new TpPaneGenericItemRep(repName);
    const awString::IString bar(L"LayerEditor_icon_bar.png");
    rep->setImages(bar, bar, bar, bar);
    setItemRep(rep);

    int fw = 0, fh = 0;
    getSize(fw, fh);
    auto* blendRow = new awUI::WindowLayout("containerOfrow2", eHorizontal);
    addItem(blendRow);
    blendRow->setSize(fw, 24)->setMargin(0, 4, 0, 8);
    auto* buttonRow = new awUI::WindowLayout("containerOfrow1", eHorizontal);
    addItem(buttonRow);
    buttonRow->setSize(fw, 18)->setMargin(0, 0, 0, 4);

    m_blend = new TpLayerBlendControl("LayerPane.FooterBlend");
    m_blend->setMargin((fw - TpLayerBlendControl::kWidth) / 2, 0, 0, 0);
    // This order fixes the numbers 1 to 4 that textForBlendMode returns and handleBlendModeChanged
    // uses as an index; change all three together. Normal comes last and is therefore the word
    // shown at first.
    for (const wchar_t* word : {L"Add", L"Multiply", L"Screen", L"Normal"})
        m_blend->addText(footerLocalized(word));
    m_blend->changeSignal.connect(this, &TpLayerPaneFooterLayout::handleBlendModeChanged);
    blendRow->addItem(m_blend);

    // Centres each 18-wide button in a quarter of the footer. For a width of 200, a quarter is 50
    // and the margin 16, so each button takes 16 + 18 + 16 = 50.
    const int m = (fw / 4 - 18) / 2;
    m_addLayer = addButton(buttonRow, "LayerPane.FooterAddLayer", L"layer_control_addbutton", L"Add Layer (Ctrl+L)", m,
                           &TpLayerPaneFooterLayout::handleAddLayer);
    m_addText = addButton(buttonRow, "LayerPane.FooterText", L"layer_control_textbutton", L"Add Text Layer", m,
                          &TpLayerPaneFooterLayout::handleAddTextLayer);
    m_addImage = addButton(buttonRow, "LayerPane.FooterImportImage", L"layer_control_importbutton", L"Add Image...", m,
                           &TpLayerPaneFooterLayout::handleImportLayer);
    m_clear = addButton(buttonRow, "LayerPane.FooterClearLayer", L"layer_control_clearbutton", L"Clear (Del)", m,
                        &TpLayerPaneFooterLayout::handleClearLayer);
}

// The normal picture also serves as the fourth state, so a button has three picture files. The
// handler is a member of this footer and is connected to the button's mouse signal.
TpPanImageItem* TpLayerPaneFooterLayout::addButton(awUI::WindowLayout* row, const char* name, const wchar_t* image,
                                                   const wchar_t* tip, int margin,
                                                   void (TpLayerPaneFooterLayout::*handler)(TpPanLayoutItem*,
                                                                                            awUI::MouseEvent&))
{
    auto* button = new TpPanImageItem(name);
    button->setImages(footerImage(image, L""), footerImage(image, L"_over"), footerImage(image, L"_down"),
                      footerImage(image, L""));
    button->setSize(18, 18)->setMargin(margin, 0, margin, 0);
    button->setHitable(true);
    button->mouseSignal.connect(this, handler);
    button->setTip(footerLocalized(tip));
    row->addItem(button);
    return button;
}

// The engine numbers its modes differently from the strip: mode 0 is word 4 (Normal), 1 is word 2
// (Multiply), 2 is word 1 (Add) and 3 is word 3 (Screen).
int TpLayerPaneFooterLayout::textForBlendMode(int mode)
{
    switch (mode) {
    case 0:
        return 4;
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 3;
    default:
        return 0;
    }
}

bool TpLayerPaneFooterLayout::onUpdate(awUI::WindowUpdateContext*)
{
    const int text = textForBlendMode(TpLayerPaneController::instance()->getCurrentLayerBlendMode());
    // For a mode without a word, the strip keeps the word it showed last.
    if (text > 0)
        m_blend->setTextVisible(text);
    handleItemUpdate();
    return false;
}

void TpLayerPaneFooterLayout::handleItemUpdate()
{
    TpSketchMenuManager* menus = TpApplication::theOne()->menuManager();
    if (menus == nullptr)
        return;
    const bool canClear = menus->canEditClear();
    // Disabled equal to allowed means the button is out of date, so the setter runs only on a real
    // change. If clearing is allowed and the button is disabled, both are true and it gets
    // enabled.
    if (m_clear->disabled() == canClear)
        m_clear->setDisabled(!canClear);
    const bool canAddImage = menus->canFileAddImage();
    if (m_addImage->disabled() == canAddImage)
        m_addImage->setDisabled(!canAddImage);
}

void TpLayerPaneFooterLayout::handleBlendModeChanged(int text)
{
    using E = TpLayersEditorController;
    // Indexed by word number minus 1: word 2 picks eMultiplyBlend. Numbers outside 1 to 4 are
    // ignored.
    static const int kOperations[] = {E::eAddBlend, E::eMultiplyBlend, E::eScreenBlend, E::eNormalBlend};
    if (text >= 1 && text <= 4)
        TpLayerPaneController::instance()->setBlendMode(kOperations[text - 1]);
}

void TpLayerPaneFooterLayout::handleAddLayer(TpPanLayoutItem*, awUI::MouseEvent&)
{
    TpLayerPaneController::instance()->addLayer();
}

void TpLayerPaneFooterLayout::handleAddTextLayer(TpPanLayoutItem*, awUI::MouseEvent&)
{
    TpLayerPaneController::instance()->addTextLayer();
}

// Makes no check of its own; handleItemUpdate is what disables the button while the menus refuse
// adding an image.
void TpLayerPaneFooterLayout::handleImportLayer(TpPanLayoutItem*, awUI::MouseEvent&)
{
    TpLayerPaneController::instance()->addImage();
}

void TpLayerPaneFooterLayout::handleClearLayer(TpPanLayoutItem*, awUI::MouseEvent&)
{
    TpLayerPaneController::instance()->clearLayer();
}
