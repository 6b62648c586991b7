#pragma once
// What the layer transform tool's tests share: a drawing whose undo manager takes the engine's
// records, and a panel link standing in for the text layer editor.

#include "TpDocumentManager.h"
#include "TpPaintCoreCommand.h"
#include "TpPanelLink.h"
#include "TpSketchDocument.h"

#include "LayerTextObj.h"
#include "PaintManager.h"
#include "PntUndoList.h"
#include "awUndoManager.h"

// The engine's undo records go into the undo groups of a new document, as start-up arranges.
class TransformToolDocument {
public:
    TransformToolDocument()
    {
        if (PntUndoDB() == nullptr)
            (void)SetupPntUndoList(&TpPaintCoreCommand::addUndoOperCallback);
        m_document = TpDocumentManager::theOne()->createNewSketchDocument();
    }
    ~TransformToolDocument()
    {
        (void)TpDocumentManager::theOne()->releaseSketchDocument(m_document);
        PaintUndoList()->FlushUndoDatabase();
    }
    awUndo::Manager* manager() const { return m_document->undoManager(); }
    TpSketchDocument* document() const { return m_document; }

private:
    TpSketchDocument* m_document = nullptr;
};

// A panel link that counts the layer list refreshes.
class TransformToolPanels final : public TpPanelLink {
public:
    void refreshLayerPanel() override { ++refreshes; }
    bool isToolPaneInUpperHalf(bool) override { return upperHalf; }
    // The text layer editor gives the current text layer the object.
    void setText(LayerTextObj* text) override
    {
        const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
        PaintCore.SetLayerTextObject(text, PaintCore.GetLayerHandle(layer, PaintManager::kCurrentSlot),
                                     PaintManager::kCurrentSlot);
    }
    int refreshes = 0;
    bool upperHalf = false;
};
