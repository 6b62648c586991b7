#pragma once
// The layer properties dialog's edit: a layer's name, its text-visible and thumbnail-visible
// flags (layer-flags bits 0x80 and 0x20) and its auxiliary image, one undo step "RenameLayer".

#include "awReference.h"
#include "awStringIString.h"
#include "awUndoCommand.h"

class ilSIDImage;

class TpRenameLayerCommand : public awUndo::Command {
public:
    struct State {
        bool textVisible = false;
        bool thumbnailVisible = false;
        awString::IString name;
        aw::Reference<ilSIDImage> image;
    };
    static constexpr unsigned kTextVisibleBit = 0x80u;
    static constexpr unsigned kThumbnailVisibleBit = 0x20u;

    TpRenameLayerCommand(awUndo::Group* group, State newState, State oldState, int layer);
    // Keeps a reference to each image and applies the new state. False, changing nothing,
    // without an undo manager.
    static bool performCommand(bool newTextVisible, bool oldTextVisible, bool newThumbnailVisible,
                               bool oldThumbnailVisible, const awString::IString& newName,
                               const awString::IString& oldName, ilSIDImage* newImage, ilSIDImage* oldImage,
                               int layer);
    bool commandDoIt() override;
    bool commandUndoIt() override;

private:
    void apply(const State& state);
    State m_new;
    State m_old;
    int m_layer;
};
