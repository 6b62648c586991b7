/*
 * Keeps the table of canvases and tracks which one is current, along with start-up, the size
 * limits, the undo gate and the brackets around the blur and sharpen brushes. Lookups go through
 * stackAt, which turns a slot number into a stack or null, and callers answer an empty value for
 * null. m_currentSlot, m_currentStack and m_stacks describe the same state and must change
 * together. Work that swaps or removes the current canvas runs between
 * SuspendProcessedImageBrushes and RestoreProcessedImageBrushes, because the processed image
 * belongs to whichever slot is current at that moment.
 */
#include "PaintManager.h"

#include "ILStampImpl.h"
#include "ImagePaintObj.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintCoreHost.h"
#include "PaintOps.h"
#include "PntHostCallbacks.h"
#include "PntUndoDatabase.h"
#include "PntUndoLayerStack.h"
#include "awPictureStackAdapter.h"
#include "PntUndoStroke.h"
#include "SidHostCallbacks.h"
#include "Smooth2D.h"
#include "SmoothInterpolate2D.h"
#include "Stamp.h"
#include "StampDrawContext.h"
#include "StampStrokeImpl.h"
#include "Stroke.h"
#include "ViewerParms.h"
#include "ilSmartImage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// A global, so its constructor can run before the host has filled the callback table; work that
// needs the host waits for InitPaintManager.
PaintManager PaintCore;

int PaintManager::sm_thumbnailTimer = -1;

namespace {

// The engine's answers to the software painter: the current canvas, the symmetry settings and
// their range tests, and the dabs-drawn flag, all read from PaintCore.
class PaintCoreDrawContext final : public StampDrawContext {
public:
    Geometry geometry() const override
    {
        Geometry g;
        g.xSymmetry = PaintCore.m_xSymmetry;
        g.ySymmetry = PaintCore.m_ySymmetry;
        int w = 0, h = 0, x = 0, y = 0;
        // Just the size is passed on; the canvas origin in x and y is dropped.
        PaintCore.GetCanvasBounds(x, y, w, h, PaintManager::kCurrentSlot);
        g.width = w;
        g.height = h;
        // Without a current stack the offsets keep the values Geometry starts with, and the size
        // is 0 by 0.
        if (LayerStack* stack = PaintCore.GetCurrentLayerStackPtr_Private_()) {
            stack->GetLayerStackOffset(g.stackX, g.stackY);
            if (Layer* layer = stack->GetCurrentLayerPtr())
                layer->GetOffset(g.layerX, g.layerY);
        }
        return g;
    }
    bool isValidPointForXSymmetry(float x, float y) const override
    {
        return PaintCore.isValidPointForXSymmetry(x, y);
    }
    bool isValidPointForYSymmetry(float x, float y) const override
    {
        return PaintCore.isValidPointForYSymmetry(x, y);
    }
    void setDabsDrawn() override { PaintCore.m_dabsDrawn = true; }
};

PaintCoreDrawContext& drawContext()
{
    // Built at the first call and kept until the process ends, so the address given to sInstall
    // stays valid.
    static PaintCoreDrawContext context;
    return context;
}

// Image storage's scaled and rotated reads show the canvas background around the canvas.
const float* stackBackgroundColor(int slot)
{
    // Static because the caller receives a pointer into it; the next call, for whatever slot,
    // overwrites the colour.
    static PaintColor colour;
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    if (!stack)
        return nullptr;
    colour = stack->GetBackgroundColor();
    return &colour.r;
}

// The process's decision on SID_UNDO_DISABLE: -1 not read yet, 1 disabled, 0 enabled.
int undoDisabledByEnvironment = -1;

} // namespace

PaintManager::PaintManager()
{
    m_stamp = new Stamp();
    m_stamp->ref();
    // File formats reach the layer stacks through the picture-stack port: a process with an
    // engine has it from the start.
    awPictureStackAdapter::install();
}

PaintManager::~PaintManager()
{
    delete m_pointSmoother;
    m_pointSmoother = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Start-up and limits

void PaintManager::InitPaintManager()
{
    if (m_initialised)
        return;
    // Installed ahead of the warm-up stroke, so the context is already in place when the painter
    // runs.
    StampDrawContext::sInstall(&drawContext());
    SidHostCallbacks::sGet().GetBackgroundColor = &stackBackgroundColor;
    m_dabsDrawn = false;
    m_previewProxyPending = false;
    m_previewProxySlot = kCurrentSlot;

    // One stroke through the whole machinery into a scratch image, so that the first stroke the
    // user paints finds its tables and caches built.
    {
        // Four 8-bit channels take exactly the bytes of this one 32-bit word.
        std::uint32_t zero = 0;
        aw::Reference<ilSmartImage> scratch(new ilSmartImage(ilPixel(ilUChar, 4, &zero)));
        aw::Reference<PaintOps> painter(new PaintOps(scratch.get(), 1));
        painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
        // The stroke is set up by hand and not through BeginBrushStroke, so m_inBrushStroke stays
        // false during the warm-up.
        m_stroke = new Stroke();
        m_stroke->setOmitted(false, false, false, false);
        auto* impl = new StampStrokeImpl(m_stroke, painter.get(), m_stamp, new SmoothInterpolate2D(SmoothInterpolate2D::kSteadyResponse, SmoothInterpolate2D::kSteadyDamping, SmoothInterpolate2D::kSteadySteps), 1.0);
        m_strokeImpl = impl;
        painter->keep_read_valid(1);
        (void)impl->update();
        m_stroke->BeginStroke();
        painter->BeginStroke();
        const float points[3][3] = {{5.0f, 5.0f, 2.0f}, {10.0f, 20.0f, 5.0f}, {15.0f, 15.0f, 3.0f}};
        for (const auto& p : points) {
            (void)m_stroke->add_point(Stroke::Point(p[0], p[1]), p[2], 1.0f, 1.0f, 0.0f);
            (void)impl->update();
        }
        // The implementation was given the stroke and the painter, so it goes first, while both
        // still exist.
        delete impl;
        m_stroke->EndStroke();
        painter->EndStroke();
        painter->keep_read_valid(0);
        painter->blend_func(eBlendOne, eBlendZero);
        delete m_stroke;
        // Both pointers are null outside a stroke; leaving them set would expose freed objects.
        m_stroke = nullptr;
        m_strokeImpl = nullptr;
    }

    m_displayFilterOverride = false;
    m_navigating = false;
    m_displayFilters[0] = m_displayFilters[1] = 1;
    m_symmetryStopsAtCentre = false;
    // Set near the end, after the warm-up, so IsInitialised stays false while that stroke runs.
    m_initialised = true;
    m_processedImageStale = true;
}

void PaintManager::SetCanvasLimits(int side, int area)
{
    m_largestSide = side;
    m_largestArea = area;
}

namespace {

bool withinLimits(std::int64_t w, std::int64_t h, std::int64_t side, std::int64_t area)
{
    // 64-bit products: two sides within the limit can overflow 32 bits.
    return w > 0 && h > 0 && w <= side && h <= side && w * h <= area;
}

// x truncated toward zero, limited to the 32-bit range first (NaN counts as 0).
std::int64_t clampedTrunc(float x)
{
    // NaN is the one value that differs from itself.
    if (!(x == x))
        return 0;
    // The limits are applied in double because a float cannot hold 2147483647 exactly and would
    // round it up to 2147483648.
    const double limited = std::fmax(-2147483648.0, std::fmin(2147483647.0, static_cast<double>(x)));
    return static_cast<std::int64_t>(limited);
}

} // namespace

// With the default limits 8000 by 5000 passes (40,000,000 pixels), while 8000 by 5200 fails on
// area (41,600,000) although both sides are short enough.
bool PaintManager::isValidSize(int w, int h) const { return withinLimits(w, h, m_largestSide, m_largestArea); }

bool PaintManager::isValidPoint(float x, float y)
{
    int bx = 0, by = 0, w = 0, h = 0;
    GetCanvasBounds(bx, by, w, h, m_currentSlot);
    const std::int64_t xi = clampedTrunc(x), yi = clampedTrunc(y);
    // A negative coordinate extends the canvas on the near side, a large one on the far side. For
    // a width of 1000, x = -200 gives 1200, x = 1500 gives 1500 and x = 300 leaves 1000. Without a
    // current stack the size starts at 0, so a coordinate that truncates to 0 makes the test fail.
    const std::int64_t grownW = xi < 0 ? w - xi : std::max<std::int64_t>(w, xi);
    const std::int64_t grownH = yi < 0 ? h - yi : std::max<std::int64_t>(h, yi);
    return withinLimits(grownW, grownH, m_largestSide, m_largestArea);
}

// ---------------------------------------------------------------------------------------------
// Stacks and addressing

LayerStack* PaintManager::stackAt(int slot) const
{
    // When no canvas is current, m_currentSlot is -1, so -2 turns into -1 and the range test below
    // answers null.
    if (slot == kCurrentSlot)
        slot = m_currentSlot;
    if (slot < 0 || slot >= kStackSlots)
        return nullptr;
    return m_stacks[slot];
}

LayerStack* PaintManager::GetLayerStack(int slot) const { return stackAt(slot); }

LayerStack* PaintManager::LayerStackFromHandle(int& slot) const
{
    // Resolved here as well because stackAt works on its own copy, and the caller needs the real
    // number back.
    if (slot == kCurrentSlot)
        slot = m_currentSlot;
    return stackAt(slot);
}

LayerStack* PaintManager::stackHoldingHandle(void* handle, int& slot) const
{
    // The caller's slot is the loop counter itself, so on success it already names the stack
    // found.
    for (slot = 0; slot < kStackSlots; ++slot) {
        LayerStack* stack = m_stacks[slot];
        if (stack && stack->GetLayerIndex(handle) != -1)
            return stack;
    }
    // The loop leaves 512 behind, which is past the table; 511 keeps slot a usable index.
    slot = kStackSlots - 1;
    return nullptr;
}

void PaintManager::GetLayerFromHandle(void* handle, int& layerIndex, int& slot)
{
    layerIndex = -1;
    // The handle for "current layer" is not searched for: it belongs to the current stack, and
    // whatever slot the caller passed in is overwritten.
    if (Layer::sIdFromHandle(handle) == -2) {
        slot = m_currentSlot;
        if (LayerStack* stack = stackAt(slot))
            layerIndex = stack->GetCurrentLayer();
        return;
    }
    // The search writes slot even when it fails, so callers must test layerIndex, not slot.
    if (LayerStack* stack = stackHoldingHandle(handle, slot))
        layerIndex = stack->GetLayerIndex(handle);
}

void* PaintManager::GetLayerHandle(int layerIndex, int slot)
{
    LayerStack* stack = stackAt(slot);
    return stack ? stack->GetLayerHandle(layerIndex) : Layer::sHandleFromId(-1);
}

int PaintManager::GetCurrentLayer(int slot) const
{
    LayerStack* stack = stackAt(slot);
    return stack ? stack->GetCurrentLayer() : -1;
}

int PaintManager::GetLayerCount(int slot) const
{
    LayerStack* stack = stackAt(slot);
    return stack ? stack->GetLayerCount() : 0;
}

void PaintManager::GetCanvasBounds(int& x, int& y, int& w, int& h, int slot)
{
    x = y = w = h = 0;
    if (LayerStack* stack = stackAt(slot)) {
        const ilTile* bounds = stack->GetCanvasBounds();
        x = bounds->x;
        y = bounds->y;
        w = bounds->nx;
        h = bounds->ny;
    }
}

void* PaintManager::GetViewer(int slot) const
{
    LayerStack* stack = stackAt(slot);
    return stack ? stack->GetViewer() : nullptr;
}

ViewerParms* PaintManager::GetViewerParms(int slot)
{
    if (slot < 0 || slot >= kStackSlots || !m_stacks[slot])
        return nullptr;
    return m_stacks[slot]->GetViewerParms();
}

void PaintManager::SetViewerParms(const ViewerParms& parms, int slot)
{
    if (LayerStack* stack = stackAt(slot))
        stack->SetViewerParms(parms);
}

int PaintManager::AddLayerStack(const ViewerParms& parms)
{
    // The lowest free number is taken, so numbers of deleted stacks are reused: with 0 and 2
    // occupied, the new stack gets 1.
    int slot = 0;
    while (slot < kStackSlots && m_stacks[slot])
        ++slot;
    if (slot == kStackSlots)
        return -1;
    // Must come before m_currentSlot changes, since the release inside acts on the current slot
    // and would otherwise miss the old canvas.
    const std::uint16_t brushes = SuspendProcessedImageBrushes();
    m_currentSlot = slot;
    // While the constructor runs, m_currentSlot already names this slot but the table entry is
    // still null, so a lookup of it finds nothing.
    auto* stack = new LayerStack(parms, slot);
    stack->ref();
    m_currentStack = stack;
    m_stacks[slot] = stack;
    ++m_stackCount;
    RestoreProcessedImageBrushes(brushes);
    return slot;
}

void PaintManager::DeleteLayerStack(int slot)
{
    // This branch works on m_currentSlot throughout, whichever way the caller named it.
    if (slot == kCurrentSlot || slot == m_currentSlot) {
        const std::uint16_t brushes = SuspendProcessedImageBrushes();
        if (m_currentSlot >= 0 && m_currentSlot < kStackSlots && m_currentStack) {
            if (IsUndoAllowed())
                (void)AddUndoLayerStack(m_currentSlot, true);
            // The record may have put a copy into the slot: the slot's stack is the one to go.
            LayerStack* stack = m_stacks[m_currentSlot];
            // Sent while the stack still sits in its slot. The slot and the current pointers are
            // then cleared before the count is released, so a lookup made during destruction
            // cannot reach the dying stack.
            stack->Notify(true);
            m_stacks[m_currentSlot] = nullptr;
            m_currentSlot = -1;
            m_currentStack = nullptr;
            --m_stackCount;
            Resource::unref(stack);
        }
        RestoreProcessedImageBrushes(brushes);
        return;
    }
    if (slot < 0 || slot >= kStackSlots || !m_stacks[slot])
        return;
    LayerStack* stack = m_stacks[slot];
    // The slot is emptied before the release for the same reason; the current canvas is untouched,
    // so the brushes need no bracket.
    m_stacks[slot] = nullptr;
    --m_stackCount;
    Resource::unref(stack);
}

void PaintManager::ReplaceLayerStack(LayerStack* stack, int slot)
{
    if (slot < 0 || slot >= kStackSlots || !stack)
        return;
    const std::uint16_t brushes = SuspendProcessedImageBrushes();
    // Counted before the old stack is released: when both are the same object, releasing first
    // could destroy it.
    stack->ref();
    if (LayerStack* old = m_stacks[slot]) {
        // Putting a stack back into its own slot skips the copying and leaves its count and
        // m_stackCount as they were.
        if (old != stack) {
            if (ViewerParms* parms = old->GetViewerParms())
                stack->SetViewerParms(*parms);
            stack->SetTransform(old->GetTransform());
        }
        Resource::unref(old);
    } else {
        ++m_stackCount;
    }
    m_stacks[slot] = stack;
    // The cached pointer has to follow the table, or it would keep naming the stack just released.
    if (slot == m_currentSlot)
        m_currentStack = stack;
    stack->Notify(true);
    RestoreProcessedImageBrushes(brushes);
}

void PaintManager::SetCurrentLayerStack(int slot)
{
    if (slot < 0 || slot >= kStackSlots || !m_stacks[slot])
        return;
    // Both must match: if the cached pointer has fallen behind the table, the switch is carried
    // out even for the same slot number.
    if (slot == m_currentSlot && m_currentStack == m_stacks[slot])
        return;
    // Taken while the old canvas is still current, so that its processed image is the one
    // released; the restore further down then works on the new canvas.
    const std::uint16_t brushes = SuspendProcessedImageBrushes();
    m_currentSlot = slot;
    m_currentStack = m_stacks[slot];
    m_currentStack->Notify(true);
    RestoreProcessedImageBrushes(brushes);
    PaintCoreHost::redrawAll();
}

// ---------------------------------------------------------------------------------------------
// Paint undo

bool PaintManager::IsUndoAllowed()
{
    // The environment is read once, and changing the variable later has no effect. Just the exact
    // text "1" disables undo; "true" or "01" leaves it enabled.
    if (undoDisabledByEnvironment < 0) {
        const char* value = std::getenv("SID_UNDO_DISABLE");
        undoDisabledByEnvironment = value && std::strcmp(value, "1") == 0 ? 1 : 0;
    }
    // The suspension is tested afresh at each call, unlike the environment setting.
    return undoDisabledByEnvironment == 0 && !m_undoSuspended;
}

bool PaintManager::SuspendUndo(bool suspend)
{
    // The previous value lets nested suspensions unwind properly: an inner one that found undo
    // suspended puts back true, not false.
    const bool previous = m_undoSuspended;
    m_undoSuspended = suspend;
    return previous;
}

void PaintManager::FlushUndoQueue()
{
    if (PntUndoDatabase* list = PntUndoDB())
        list->FlushUndoDatabase();
    ILStampImpl::reset_cache();
}

aw::Reference<PntUndoLayerStack> PaintManager::AddUndoLayerStack(int slot, bool add)
{
    // The record stores this number, and -2 would mean a different canvas once another becomes
    // current.
    if (slot == kCurrentSlot)
        slot = m_currentSlot;
    LayerStack* stack = stackAt(slot);
    if (!stack)
        return nullptr;
    aw::Reference<PntUndoLayerStack> record(new PntUndoLayerStack(
        this, slot, stack->GetCurrentLayer(), stack, stack->GetCurrentLayerPtr(), "SidLayerStack"));
    // The gate governs the undo list alone. The record is built and returned even when undo is off
    // or add is false, so a caller can keep it itself.
    if (add && IsUndoAllowed())
        if (PntUndoDatabase* list = PntUndoDB())
            (void)list->AddUndoOperation(record);
    return record;
}

// ---------------------------------------------------------------------------------------------
// Brackets

void PaintManager::releaseProcessedImage()
{
    if (LayerStack* stack = stackAt(m_currentSlot)) {
        // The dab material is dropped just when it was made over this stack's processed image. The
        // comparison has to come before the image is set to null below, or there would be nothing
        // left to match.
        if (m_processedSource && m_processedSource->getLevel(0) == stack->GetProcessedImage()) {
            Resource::unref(m_processedSource);
            m_processedSource = nullptr;
        }
        stack->SetProcessedImage(nullptr);
    }
}

std::uint16_t PaintManager::SuspendProcessedImageBrushes()
{
    // Remembered before the flags are cleared, because the packed result is what the matching
    // restore works from.
    const bool blur = m_blurBrush;
    if (blur) {
        m_blurBrush = m_sharpenBrush = false;
        releaseProcessedImage();
        CreateProcessedLayerImage();
    }
    const bool sharpen = m_sharpenBrush;
    if (sharpen) {
        m_blurBrush = m_sharpenBrush = false;
        releaseProcessedImage();
        CreateProcessedLayerImage();
    }
    // Blur alone packs to 0x0001 and sharpen alone to 0x0100.
    return sPackBrushFlags(blur, sharpen);
}

void PaintManager::RestoreProcessedImageBrushes(std::uint16_t packed)
{
    // Each half is tested for nonzero, so 0x0100 switches sharpen on and then passes false for
    // blur.
    SetSharpenBrush((packed & 0xFF00u) != 0, true);
    SetBlurBrush((packed & 0x00FFu) != 0, true);
}

void PaintManager::EndCurrentProxy()
{
    LayerStack* stack = stackAt(m_currentSlot);
    if (!stack || !stack->InProxy())
        return;
    // Cleared along with the proxy, so a later EndScreenUpdate does not take the preview as still
    // pending.
    m_previewProxyPending = false;
    (void)stack->GetCurrentLayerPainter();
    stack->EndProxy();
}
