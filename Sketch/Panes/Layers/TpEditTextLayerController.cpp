/*
 * Runs the modal text dialog and holds the text preferences' live values. An installed maker
 * supplies the dialog; showDialog() runs it on the caller's text and swaps in the result, and
 * setText() is the separate step that puts a text on the current layer. The one controller is
 * built on the first theOne() call.
 */
#include "TpEditTextLayerController.h"

#include "LayerTextObj.h"
#include "PaintColor.h"
#include "PaintManager.h"
#include "awUserPreference.h"

#include <memory>

namespace {

TpEditTextLayerController::Maker s_editTextMaker = nullptr;

// The constructor picks these by position, so their order must match its initialisers; the reset
// loop walks the whole table.
const wchar_t* const kEditTextPreferenceKeys[] = {
    L"Text Layer Font Family",
    L"Text Layer Font Size",
    L"Text Layer Color",
    L"Text Layer Font Is Bold",
    L"Text Layer Font Is Italic",
    L"Text Layer Font Is Underlined",
    L"Text Layer Font Is Struck Out",
};

} // namespace

TpEditTextLayerController::Dialog::~Dialog() = default;

void TpEditTextLayerController::sInstallMaker(Maker maker) { s_editTextMaker = maker; }

bool TpEditTextLayerController::sHasDialog() { return s_editTextMaker != nullptr; }

TpEditTextLayerController& TpEditTextLayerController::theOne()
{
    static TpEditTextLayerController controller;
    return controller;
}

TpEditTextLayerController::TpEditTextLayerController()
    : m_fontFamily(awUserPreferenceString::sCreate(kEditTextPreferenceKeys[0], GetSystemDefaultFontFamily())),
      m_fontSize(awUserPreferenceFloat::sCreate(kEditTextPreferenceKeys[1], 36.0f)),
      m_color(awUserPreferenceColor::sCreate(kEditTextPreferenceKeys[2], PaintColor{0.0f, 0.0f, 0.0f, 1.0f})),
      m_bold(awUserPreferenceBool::sCreate(kEditTextPreferenceKeys[3], false)),
      m_italic(awUserPreferenceBool::sCreate(kEditTextPreferenceKeys[4], false)),
      m_underlined(awUserPreferenceBool::sCreate(kEditTextPreferenceKeys[5], false)),
      m_struckOut(awUserPreferenceBool::sCreate(kEditTextPreferenceKeys[6], false))
{
    awPersistentData::registerResetHandler(this);
}

TpEditTextLayerController::~TpEditTextLayerController() { awPersistentData::revokeResetHandler(this); }

void TpEditTextLayerController::setText(LayerTextObj* text)
{
    const int slot = PaintManager::kCurrentSlot;
    PaintCore.SetLayerTextObject(text, PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(slot), slot), slot);
}

bool TpEditTextLayerController::showDialog(TpLayersEditorController*, aw::Reference<LayerTextObj>& text)
{
    if (s_editTextMaker == nullptr)
        return false;
    // Lasts until the function returns, so it also covers building the new text object below.
    PaintUndoSuspended suspended;
    std::unique_ptr<Dialog> dialog(s_editTextMaker());
    if (!dialog)
        return false;
    const bool ok = dialog->doModal(text.get());
    // Read before the OK test, so a cancelled run updates the remembered place too.
    dialog->getDialogPosition(m_dialogX, m_dialogY);
    if (!ok)
        return false;
    // Saved before text is replaced, because the dialog's object comes back with neutral values: a
    // text scaled by 2 returns at 1 and is set to 2 again. A new text keeps these defaults.
    float scaleX = 1.0f, scaleY = 1.0f, rotation = 0.0f;
    LayerTextObj::Point pivot{0.0f, 0.0f};
    if (text) {
        text->getScales(scaleX, scaleY);
        rotation = text->getRotation();
        pivot = text->getPivot();
    }
    text = dialog->getText();
    if (text) {
        text->setScales(scaleX, scaleY);
        text->setRotation(rotation);
        text->setPivot(pivot);
    }
    return true;
}

void TpEditTextLayerController::getDialogPosition(float& x, float& y) const
{
    x = m_dialogX;
    y = m_dialogY;
}

void TpEditTextLayerController::OnToResetData(awPersistentData::PrefResetType resetType)
{
    // A bit test, not an equality: type 12 (8 + 4) resets the text preferences, type 4 does not.
    if ((resetType & kTextPreferencesReset) == 0)
        return;
    for (const wchar_t* key : kEditTextPreferenceKeys)
        awUserPreference::reset(key);
}
