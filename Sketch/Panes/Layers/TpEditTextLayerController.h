#pragma once
// The text of a text layer, typed and styled in a modal dialog: adding a text layer runs it on
// no text, editing the current text layer on a copy of the layer's text. The dialog edits its own
// copy; nothing reaches the layer before OK, and the engine keeps no undo records while it is
// open. The controller also keeps the text dialog's place (the text area's top-left corner on
// the screen, y up, when it last closed) and declares the text layers' seven preferences, which
// a preference reset with bit 8 restores. The dialog is the Qt library's (sInstallMaker); without
// one the dialog answers Cancel. Main thread only.

#include "awPreferenceResetEventHandler.h"
#include "awReference.h"
#include "awStringIString.h"

struct PaintColor;
class LayerTextObj;
class TpLayersEditorController;

class TpEditTextLayerController final : public awPreferenceResetEventHandler {
public:
    // The platform's dialog, made for one run.
    class Dialog {
    public:
        virtual ~Dialog();
        // Runs the dialog on text (null: a new text layer); true for OK.
        virtual bool doModal(const LayerTextObj* text) = 0;
        // The edited text as a new object with scales 1, rotation 0 and pivot (0, 0); null when
        // it cannot be converted.
        virtual aw::Reference<LayerTextObj> getText() = 0;
        // The text area's top-left corner on the screen (y up) when the run ended.
        virtual void getDialogPosition(float& x, float& y) = 0;
    };
    using Maker = Dialog* (*)();
    // The dialog maker; null withdraws it.
    static void sInstallMaker(Maker maker);
    static bool sHasDialog();

    // The one controller, made on first use; it declares the preferences and registers for
    // preference resets.
    static TpEditTextLayerController& theOne();
    ~TpEditTextLayerController() override;

    // Puts text on the current layer of the current stack.
    void setText(LayerTextObj* text);
    // Runs the dialog on the object in text (null for a new text layer). On OK text holds the
    // edited object (null when the dialog's text could not be converted), with the old object's
    // scales, rotation and pivot; on Cancel text is untouched. The editor is not used.
    bool showDialog(TpLayersEditorController* editor, aw::Reference<LayerTextObj>& text);
    // The text dialog's place when it last closed; (0, 0) before any.
    void getDialogPosition(float& x, float& y) const;

    // Bit 8 of the reset type: the seven preferences go back to their defaults.
    void OnToResetData(awPersistentData::PrefResetType resetType) override;
    void OnToUpdateUI(awPersistentData::PrefResetType) override {}

    // The family the text preferences name when none is chosen: empty (the platform's own).
    static awString::IString GetSystemDefaultFontFamily() { return {}; }
    static constexpr unsigned kTextPreferencesReset = 8;

    // The preferences' live values.
    awString::IString& fontFamily() { return *m_fontFamily; }
    float& fontSize() { return *m_fontSize; }
    PaintColor& color() { return *m_color; }
    bool& bold() { return *m_bold; }
    bool& italic() { return *m_italic; }
    bool& underlined() { return *m_underlined; }
    bool& struckOut() { return *m_struckOut; }

private:
    TpEditTextLayerController();

    float m_dialogX = 0.0f;
    float m_dialogY = 0.0f;
    awString::IString* m_fontFamily = nullptr;
    float* m_fontSize = nullptr;
    PaintColor* m_color = nullptr;
    bool* m_bold = nullptr;
    bool* m_italic = nullptr;
    bool* m_underlined = nullptr;
    bool* m_struckOut = nullptr;
};
