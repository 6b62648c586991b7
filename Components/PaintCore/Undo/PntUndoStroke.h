#pragma once
// The record of a brush stroke (and of the other edits of one layer's pixels). At construction
// the layer gets fresh paged images seeded by its own colour and stencil images: the edit writes
// only into the fresh images, the seeds keep the state before it, and undo and redo exchange the
// two. Successive strokes on one layer form a chain of images, each seeded by the one before;
// archiving the oldest record folds its changes into its seed so that the next record on the
// layer stays complete.
//
// Offsets are restored in whole pixels (truncated toward zero).

#include "PntUndoLayer.h"

class ilImage;
class ilSmartImage;

class PntUndoStroke : public PntUndoLayer {
public:
    // colour and stencil are the layer's own images; both must be paged images. A missing or
    // non-paged image leaves the record without that image (it then restores nothing of it).
    PntUndoStroke(PaintManager* manager, int stackSlot, int layerIndex, LayerStack* stack, Layer* layer,
                  ilImage* colour, ilImage* stencil, const char* name);
    ~PntUndoStroke() override;

    void UndoOper(bool* redraw) override;
    void RedoOper(bool* redraw) override;
    std::size_t GetBytesUsed() override;
    void Archive(PntUndoDatabase* list) override;

    // Installs the images and the offset into the record's layer and retargets the current
    // painter when the layer is current. False, and nothing changed, when the record's slot no
    // longer holds the record's stack.
    bool UpdatePaintCoreToNewData(ilImage* colour, ilImage* stencil, int x, int y, bool keep);
    // Folds the chain for list: finds the next record on the same layer (from the list's second
    // record on) and collapses its images' seeds into this record's seeds. forRecord, when
    // given, is the record on whose behalf the search is made.
    void ArchiveImage(PntUndoDatabase* list, ilSmartImage* colour, ilSmartImage* stencil, PntUndoStroke* forRecord);
    // Releases the two images and their seeds.
    void InitImage();

    ilSmartImage* GetColorImage() const { return m_colour; }
    ilSmartImage* GetStencilImage() const { return m_stencil; }
    bool IsUndone() const { return m_undone; }

private:
    // Undo and redo after the images were installed.
    void afterSwap(bool installed, bool* redraw);

    ilSmartImage* m_colour = nullptr;    // one count held, and one on its seed
    ilSmartImage* m_stencil = nullptr;   // likewise
    ilImage* m_colourSeedHeld = nullptr; // the seed the record holds its count on
    ilImage* m_stencilSeedHeld = nullptr;
    float m_offsetBefore[2] = {0.0f, 0.0f};
    float m_offsetAfter[2] = {0.0f, 0.0f};
    bool m_undone = false;
};
