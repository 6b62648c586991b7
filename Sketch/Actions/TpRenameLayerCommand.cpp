/*
 * Applies a layer's label and keeps the label before and after for undo and redo. performCommand
 * packs both into State values and runs commandDoIt for the first change, so first use, redo and
 * undo all pass through apply.
 */
#include "TpRenameLayerCommand.h"

#include "PaintManager.h"
#include "TpCommandSupport.h"
#include "TpPanelLink.h"
#include "ilSIDImage.h"

#include <utility>

TpRenameLayerCommand::TpRenameLayerCommand(awUndo::Group* group, State newState, State oldState, int layer)
    : awUndo::Command(group, nullptr), m_new(std::move(newState)), m_old(std::move(oldState)), m_layer(layer)
{
}

bool TpRenameLayerCommand::performCommand(bool newTextVisible, bool oldTextVisible, bool newThumbnailVisible,
                                          bool oldThumbnailVisible, const awString::IString& newName,
                                          const awString::IString& oldName, ilSIDImage* newImage,
                                          ilSIDImage* oldImage, int layer)
{
    awUndo::Group* group = TpCommandSupport::newGroup("RenameLayer");
    if (group == nullptr)
        return false;
    State now{newTextVisible, newThumbnailVisible, newName, aw::Reference<ilSIDImage>(newImage)};
    State before{oldTextVisible, oldThumbnailVisible, oldName, aw::Reference<ilSIDImage>(oldImage)};
    auto* command = new TpRenameLayerCommand(group, std::move(now), std::move(before), layer);
    return command->commandDoIt();
}

void TpRenameLayerCommand::apply(const State& state)
{
    // The handle is looked up from the index each time and not stored; the command relies on the
    // undo order having the same layer at m_layer again.
    void* handle = PaintCore.GetLayerHandle(m_layer, PaintManager::kCurrentSlot);
    unsigned flags = PaintCore.GetLayerFlags(handle, PaintManager::kCurrentSlot);
    // Only the two label bits change and the other flags stay. With flags 0x21, text shown and
    // thumbnail hidden, 0x21 becomes 0xA1 and then 0x81.
    flags = state.textVisible ? flags | kTextVisibleBit : flags & ~kTextVisibleBit;
    flags = state.thumbnailVisible ? flags | kThumbnailVisibleBit : flags & ~kThumbnailVisibleBit;
    PaintCore.SetLayerFlags(flags, handle, PaintManager::kCurrentSlot);
    PaintCore.SetLayerName(state.name.asUTF8(), m_layer, PaintManager::kCurrentSlot);
    PaintCore.ReplaceLayerAuxImage(state.image.get(), handle, PaintManager::kCurrentSlot);
    // The panel is refreshed after flags, name and image are all set, so that it does not show a
    // half-changed label.
    TpPanelLink::sRefreshLayerPanel();
    TpCommandSupport::markDocumentDirty();
}

bool TpRenameLayerCommand::commandDoIt()
{
    apply(m_new);
    return true;
}

bool TpRenameLayerCommand::commandUndoIt()
{
    apply(m_old);
    return true;
}
