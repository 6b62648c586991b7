#pragma once
// "LayersEditorOperation": one layer operation (add, delete, merge, lock, hide, duplicate,
// transparency lock, blend mode, colour label, text layer) as the layer editor records it. The
// layer pane controller's performLayerOperation does the work, live and in a replay.

#include "awAction.h"
#include "awStringIString.h"

#include <cstdint>

class awActionEvent;
class awDictionary;

class TpLayersEditorOperationAction : public awAction {
public:
    // The load defaults: operation -1, layerIndex -1, no text.
    TpLayersEditorOperationAction() = default;
    TpLayersEditorOperationAction(int operation, int layerIndex, const awString::IString& textRtf);
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "LayersEditorOperation"; }

    // "operation", "layerIndex" (int) and "textRtf" (string), in that order.
    awDictionary* properties() override;
    // A missing number leaves its field; the text is always taken (empty when missing).
    void setProperties(awDictionary* properties) override;
    // False for operation -1. With the pane interface the pane controller performs it (true);
    // with only the palette interface there is no layers editor (false); with neither, true.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    int operation() const { return m_operation; }
    int layerIndex() const { return m_layerIndex; }
    const awString::IString& textRtf() const { return m_textRtf; }

private:
    std::int32_t m_operation = -1;
    std::int32_t m_layerIndex = -1;
    awString::IString m_textRtf;
};
