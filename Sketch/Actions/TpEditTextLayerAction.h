#pragma once
// "EditTextLayer": the current text layer's text replaced, with the text it had, for undo.
// Recordings keep both texts as RTF, which the layer logic's converter writes and reads
// (TpPanelLink::textToRTF, textFromRTF). Without a converter the texts are recorded empty and the
// action refuses to perform, so that no edit happens that a replay could not repeat.

#include "awAction.h"
#include "awReference.h"

class LayerTextObj;
class awActionEvent;
class awDictionary;

class TpEditTextLayerAction : public awAction {
public:
    // The load defaults: no texts.
    TpEditTextLayerAction();
    // Takes a reference to each text (either may be null).
    TpEditTextLayerAction(LayerTextObj* oldText, LayerTextObj* newText);
    ~TpEditTextLayerAction() override;
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "EditTextLayer"; }

    // "oldText", "newText": RTF strings.
    awDictionary* properties() override;
    // Both keys read, each into a new text object (none when absent or unreadable).
    void setProperties(awDictionary* properties) override;
    // False without a converter or without either text; else the edit command's answer.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    LayerTextObj* oldText() const { return m_oldText.get(); }
    LayerTextObj* newText() const { return m_newText.get(); }

private:
    aw::Reference<LayerTextObj> m_oldText;
    aw::Reference<LayerTextObj> m_newText;
};
