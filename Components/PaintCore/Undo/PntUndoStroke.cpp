#include "PntUndoStroke.h"

#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "PaintOps.h"
#include "PntUndoDatabase.h"
#include "ilSmartImage.h"

#include <cstdio>
#include <iterator>

namespace {

// A fresh paged image over seed (which reads through until a page is written), with the
// record's counts on both.
ilSmartImage* seededImage(ilImage* seed, ilImage*& seedHeld)
{
    if (!smartAsPaged(seed))
        return nullptr;
    auto* image = new ilSmartImage(seed, 0, 0, 0, -1);
    image->ref();
    seed->ref();
    seedHeld = seed;
    return image;
}

void releaseImage(ilImage*& image)
{
    if (image)
        ilImage::sRelease(image);
    image = nullptr;
}

// The messages of one image pair of the fold.
struct FoldMessages {
    const char* missing;
    const char* noSeed;
    const char* broken;
    const char* collapseFailed;
};

constexpr FoldMessages kColourFold{"PaintCore:Undo:Invalid ilImage (1)", "Invalid ilImage (missing seed image)",
                                   "PaintCore:Undo:Broken ilImage Chain", "PaintCore:Undo:Can't collapse seed image!"};
constexpr FoldMessages kStencilFold{"Invalid ilImage (stencil)", "PaintCore:Undo: Invalid ilImage",
                                    "Broken ilImage Chain", "PaintCore:Undo:Can't collapse seed image"};

void say(const char* text) { std::printf("%s\n", text); }

// The image of successor's seed chain that archived seeds, or null when the chain never reaches
// archived. It is successor itself unless a whole-canvas record (a flip, a turn) came between the
// two records: that record's canvas keeps the archived image, and the layer it left to the later
// edits reads through it from an image of its own.
ilSmartImage* chainLinkSeededBy(ilSmartImage* successor, ilSmartImage* archived)
{
    for (ilSmartImage* link = successor; link; link = smartAsPaged(link->GetSeedImage()))
        if (link->GetSeedImage() == archived)
            return link;
    return nullptr;
}

// Folds archived (this record's image) into its seed through the image that archived seeds in
// the successor's chain (successor's own image, or one in between); successorSeedHeld follows the
// successor's seed when it is the successor's own image that moves.
void foldImage(ilSmartImage* archived, ilSmartImage* successor, ilImage*& successorSeedHeld, const FoldMessages& m)
{
    if (!archived || !successor) {
        say(m.missing);
        return;
    }
    ilImage* seed = archived->GetSeedImage();
    if (!seed || !smartAsPaged(seed))
        say(m.noSeed);
    if (!successor->GetSeedImage()) {
        // Every record seeds its image from the layer's: this one could put nothing back.
        say(m.broken);
        archived->ReferenceSeedPages(nullptr);
        return;
    }
    ilSmartImage* link = chainLinkSeededBy(successor, archived);
    if (!link) {
        // The layer took an image of its own between the two records (a whole-layer proxy moves
        // its content into a fresh image, as the scale does): nothing after reads through this
        // record's images, so there is nothing to fold.
        return;
    }
    if (!link->CollapseSeed()) {
        say(m.collapseFailed);
        return;
    }
    if (link != successor)
        return;
    // The successor's count on its seed moves with it.
    ilImage* newSeed = successor->GetSeedImage();
    if (newSeed)
        newSeed->ref();
    releaseImage(successorSeedHeld);
    successorSeedHeld = newSeed;
}

} // namespace

PntUndoStroke::PntUndoStroke(PaintManager* manager, int stackSlot, int layerIndex, LayerStack* stack, Layer* layer,
                             ilImage* colour, ilImage* stencil, const char* name)
    : PntUndoLayer(manager, stackSlot, layerIndex, stack, layer, name)
{
    SetID("SidStroke");
    m_colour = seededImage(colour, m_colourSeedHeld);
    m_stencil = seededImage(stencil, m_stencilSeedHeld);
    if (m_layer)
        m_layer->GetOffset(m_offsetBefore[0], m_offsetBefore[1]);
    (void)UpdatePaintCoreToNewData(m_colour, m_stencil, static_cast<int>(m_offsetBefore[0]),
                                   static_cast<int>(m_offsetBefore[1]), true);
    m_undone = false;
}

PntUndoStroke::~PntUndoStroke() { InitImage(); }

void PntUndoStroke::InitImage()
{
    ilImage* colour = m_colour;
    ilImage* stencil = m_stencil;
    m_colour = m_stencil = nullptr;
    releaseImage(colour);
    releaseImage(stencil);
    releaseImage(m_colourSeedHeld);
    releaseImage(m_stencilSeedHeld);
}

bool PntUndoStroke::UpdatePaintCoreToNewData(ilImage* colour, ilImage* stencil, int x, int y, bool keep)
{
    if (!m_manager || !m_layer)
        return false;
    int slot = m_stackSlot;
    LayerStack* stack = m_manager->LayerStackFromHandle(slot);
    if (!stack || stack != m_stack)
        return false;
    const int current = stack->GetCurrentLayer();
    // The stack's painter knows the layer's images only by address, and the layer may be their
    // only holder (as after a whole-layer proxy): they are kept until the painter has moved off.
    const aw::Reference<ilImage> oldColour(m_layer->GetImage());
    const aw::Reference<ilImage> oldStencil(m_layer->GetStencilImage());
    if (colour)
        m_layer->SetImage(colour);
    if (stencil)
        m_layer->SetStencil(stencil);
    if (m_layerIndex == current)
        if (PaintOps* painter = stack->GetCurrentLayerPainter()) {
            ilImage* target = PaintManager::sPaintsStencil(m_manager->GetPaintApplication()) ? stencil : colour;
            if (target)
                painter->retarget(target, keep, true);
        }
    m_layer->SetOffset(static_cast<float>(x), static_cast<float>(y));
    m_manager->StartThumbnailUpdateTimer();
    stack->NotifyLayerChanged(m_layer);
    return true;
}

void PntUndoStroke::afterSwap(bool installed, bool* redraw)
{
    if (!installed)
        return;
    m_manager->m_processedImageStale = true;
    if (redraw) {
        *redraw = true;
        return;
    }
    const int previous = m_manager->GetCurrentLayerStack();
    m_manager->SetCurrentLayerStack(m_stackSlot);
    m_stack->RedrawEntireCanvas(true, true);
    m_manager->SetCurrentLayerStack(previous);
}

void PntUndoStroke::UndoOper(bool* redraw)
{
    if (m_layer)
        m_layer->GetOffset(m_offsetAfter[0], m_offsetAfter[1]);
    const bool installed = UpdatePaintCoreToNewData(
        m_colour ? m_colour->GetSeedImage() : nullptr, m_stencil ? m_stencil->GetSeedImage() : nullptr,
        static_cast<int>(m_offsetBefore[0]), static_cast<int>(m_offsetBefore[1]), false);
    afterSwap(installed, redraw);
    m_undone = true;
}

void PntUndoStroke::RedoOper(bool* redraw)
{
    const bool installed = UpdatePaintCoreToNewData(m_colour, m_stencil, static_cast<int>(m_offsetAfter[0]),
                                                    static_cast<int>(m_offsetAfter[1]), false);
    afterSwap(installed, redraw);
    m_undone = false;
}

std::size_t PntUndoStroke::GetBytesUsed() { return sizeof(PntUndoStroke) + GetAllocatedBytes(); }

void PntUndoStroke::Archive(PntUndoDatabase* list)
{
    if (!m_undone)
        ArchiveImage(list, m_colour, m_stencil, nullptr);
}

void PntUndoStroke::ArchiveImage(PntUndoDatabase* list, ilSmartImage* colour, ilSmartImage* stencil,
                                 PntUndoStroke* forRecord)
{
    if (!list)
        return;
    PntUndoStroke* self = forRecord ? forRecord : this;
    const auto& records = list->GetRecords();
    aw::Reference<PntUndoOper> match;
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (it == records.begin())
            continue;
        if ((match = self->CompareOperFromIDList(*it)))
            break;
    }
    auto* successor = dynamic_cast<PntUndoStroke*>(match.get());
    if (!successor)
        return;
    foldImage(colour, successor->m_colour, successor->m_colourSeedHeld, kColourFold);
    foldImage(stencil, successor->m_stencil, successor->m_stencilSeedHeld, kStencilFold);
}
