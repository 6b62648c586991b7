/*
 * Records a layer's new label and performs the change. properties and setProperties carry the
 * wanted label, while performAction reads the present one from PaintCore. It hands both to
 * TpRenameLayerCommand, which applies the new label and keeps the old one for undo.
 */
#include "TpRenameLayerAction.h"

#include "Layer.h"
#include "PaintManager.h"
#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpRenameLayerCommand.h"
#include "awImageValue.h"
#include "awStringValue.h"
#include "ilSPMemoryImg.h"

TpRenameLayerAction::TpRenameLayerAction() = default;

TpRenameLayerAction::TpRenameLayerAction(bool textVisible, bool thumbnailVisible, const awString::IString& text,
                                         ilSIDImage* image, std::int32_t layer)
    : m_textVisible(textVisible), m_thumbnailVisible(thumbnailVisible), m_text(text), m_image(image), m_layer(layer)
{
}

TpRenameLayerAction::~TpRenameLayerAction() = default;

awAction* TpRenameLayerAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpRenameLayerAction>(properties, events);
}

awDictionary* TpRenameLayerAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setBool(properties, L"textVisible", m_textVisible);
    TpActionSupport::setBool(properties, L"thumbnailVisible", m_thumbnailVisible);
    properties->setValueForKey(L"layerText", new awStringValue(m_text));
    // A copy: the recording keeps the picture as it is now, whatever later happens to the
    // layer's own image.
    if (m_image)
        properties->setValueForKey(L"layerImage", new awImageValue(new ilSPMemoryImg(m_image.get())));
    TpActionSupport::setInt(properties, L"layerIndex", m_layer);
    return properties;
}

void TpRenameLayerAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpActionSupport::readBool(properties, L"textVisible", m_textVisible);
    TpActionSupport::readBool(properties, L"thumbnailVisible", m_thumbnailVisible);
    m_text = properties->stringValueForKey(L"layerText");
    // A missing value or one of another kind fails the cast and leaves m_image alone; in a newly
    // made action it stays null, and performAction then refuses.
    if (auto* image = dynamic_cast<awImageValue*>(properties->valueForKey(L"layerImage")))
        m_image = image->image();
    TpActionSupport::readInt(properties, L"layerIndex", m_layer);
}

bool TpRenameLayerAction::performAction()
{
    if (!m_image)
        return false;
    void* handle = PaintCore.GetLayerHandle(m_layer, PaintManager::kCurrentSlot);
    // TpRenameLayerCommand::apply looks the handle up again without testing it, so an index that
    // names no layer has to be stopped here.
    if (handle == Layer::sHandleFromId(Layer::kNoLayer))
        return false;
    const unsigned flags = PaintCore.GetLayerFlags(handle, PaintManager::kCurrentSlot);
    const char* name = PaintCore.GetLayerName(m_layer, PaintManager::kCurrentSlot);
    // A layer without a name counts as having an empty one, which undo then sets.
    const awString::IString oldName(name != nullptr ? name : "", awString::eUTF8);
    aw::Reference<ilSIDImage> oldImage;
    // The old picture is copied because the command replaces the layer's auxiliary image. Without
    // one, oldImage stays null and undo passes that null on.
    if (ilImage* aux = PaintCore.GetLayerAuxImage(handle, PaintManager::kCurrentSlot))
        oldImage = new ilSPMemoryImg(aux);
    // New and old values alternate in this call, and swapped flags would still compile. Flags of
    // 0xA0 give true for both old flags, 0x80 only for the text.
    return TpRenameLayerCommand::performCommand(
        m_textVisible, (flags & TpRenameLayerCommand::kTextVisibleBit) != 0, m_thumbnailVisible,
        (flags & TpRenameLayerCommand::kThumbnailVisibleBit) != 0, m_text, oldName, m_image.get(), oldImage.get(),
        m_layer);
}
