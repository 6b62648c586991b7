#pragma once
// "RenameLayer": a layer's label: its name, its name image (the layer's auxiliary image) and
// whether each is shown. The label the layer has is read when the action performs, not when it
// was made, so that undo restores what the layer showed just before, in a replay too.

#include "awAction.h"
#include "awReference.h"
#include "awStringIString.h"

#include <cstdint>

class awActionEvent;
class awDictionary;
class ilSIDImage;

class TpRenameLayerAction : public awAction {
public:
    // The load defaults: nothing shown, no name, no image, layer -1.
    TpRenameLayerAction();
    // Takes a reference to image (may be null). layer is a 1-based index in the current stack.
    TpRenameLayerAction(bool textVisible, bool thumbnailVisible, const awString::IString& text, ilSIDImage* image,
                        std::int32_t layer);
    ~TpRenameLayerAction() override;
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "RenameLayer"; }

    // "textVisible", "thumbnailVisible", "layerText", "layerIndex" and, with an image,
    // "layerImage": an image value holding a copy of it.
    awDictionary* properties() override;
    // Numbers present set their fields; "layerText" is always read (empty when absent); the
    // image is taken only from an image value.
    void setProperties(awDictionary* properties) override;
    // False without a name image or for an index naming no layer of the current stack; else
    // the rename command's answer.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    bool textVisible() const { return m_textVisible; }
    bool thumbnailVisible() const { return m_thumbnailVisible; }
    const awString::IString& layerText() const { return m_text; }
    ilSIDImage* layerImage() const { return m_image.get(); }
    std::int32_t layerIndex() const { return m_layer; }

private:
    bool m_textVisible = false;
    bool m_thumbnailVisible = false;
    awString::IString m_text;
    aw::Reference<ilSIDImage> m_image;
    std::int32_t m_layer = -1;
};
