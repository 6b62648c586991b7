/*
 * Keeps a small canvas in a layer stack of the paint engine and turns its composite into the
 * picture of a layout item. init makes the stack and then the generator that paints into it;
 * update and the first onUpdate paint and then copy the result out. The engine calls work on the
 * current stack, so each block opens a guard and makes this stack current before it touches layers
 * or images.
 */
#include "TpBrushPreviewLayout.h"

#include "PaintManager.h"
#include "TpPreviewCalls.h"
#include "TpPreviewEngineGuard.h"
#include "TpPreviewGenerator.h"
#include "ViewerParms.h"
#include "awUIImage.h"
#include "awUIWindow.h"
#include "ilSPMemoryImg.h"

namespace {

constexpr int kCurrentStack = PaintManager::kCurrentSlot;

// Four interleaved channels of one byte each: 254 by 93 pixels hold 94,488 bytes of pixel data.
aw::Reference<ilSPMemoryImg> previewImage(int width, int height)
{
    return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
}

// One empty layer on the current stack, cleared.
void addPreviewLayer()
{
    (void)PaintCore.AddLayer(nullptr, nullptr, false, true, true, kCurrentStack, false, 0, 0, kCurrentStack, true, false,
                             true);
    PaintCore.ClearCurrentLayer(kCurrentStack);
}

} // namespace

TpBrushPreviewLayout::TpBrushPreviewLayout(int width, int height)
    : awUI::WindowLayout(awString::CString(""), awUI::WindowLayout::eHorizontal), m_width(width), m_height(height)
{
    init();
}

TpBrushPreviewLayout::~TpBrushPreviewLayout()
{
    // No slot was obtained, so there is nothing to release.
    if (m_layerStack < 0)
        return;
    // Never the current stack here: its release then records nothing.
    TpPreviewEngineGuard guard(TpPreviewCalls::sCalls(), false);
    if (PaintCore.GetCurrentLayerStack() != m_layerStack)
        PaintCore.DeleteLayerStack(m_layerStack);
}

// The fraction is cut off: a width of 254 at scale 1.25 gives 317.5 and so 317 pixels.
int TpBrushPreviewLayout::pixelWidth() const { return static_cast<int>(static_cast<float>(m_width) * m_scale); }

int TpBrushPreviewLayout::pixelHeight() const { return static_cast<int>(static_cast<float>(m_height) * m_scale); }

void TpBrushPreviewLayout::init()
{
    // Each side falls back by itself: 0 by 50 becomes 254 by 50.
    if (m_width < 1)
        m_width = 254;
    if (m_height < 1)
        m_height = 93;
    setItemRep(new awUI::WindowLayoutItemRep(awString::CString("BrushPreviewRep")));
    ViewerParms parms;
    parms.viewerImage = previewImage(pixelWidth(), pixelHeight());
    {
        TpPreviewEngineGuard guard(TpPreviewCalls::sCalls(), false);
        m_layerStack = PaintCore.AddLayerStack(parms);
        // No free slot: nothing more, or the layer calls would act on the drawing's stack.
        if (m_layerStack >= 0)
            addPreviewLayer();
    }
    // Made even when the stack is -1, so update and onUpdate can use the generator without a null
    // check.
    m_generator = std::make_unique<TpPreviewGenerator>(pixelWidth(), pixelHeight(), m_layerStack);
}

bool TpBrushPreviewLayout::onUpdate(awUI::WindowUpdateContext* context)
{
    const awUI::Window* window = context != nullptr ? context->window() : nullptr;
    // The scale is settled before the first painting below, which therefore already has the
    // window's pixel size.
    if (window != nullptr && window->scaleFactor() != m_scale) {
        m_scale = window->scaleFactor();
        onPreviewSizeChanged();
    }
    if (m_firstDrawingPending) {
        m_firstDrawingPending = false;
        m_generator->generatePreview();
        updateRepImage();
    }
    return false;
}

void TpBrushPreviewLayout::update()
{
    m_generator->generatePreview();
    updateRepImage();
}

void TpBrushPreviewLayout::onPreviewSizeChanged()
{
    if (m_layerStack >= 0) {
        TpPreviewEngineGuard guard(TpPreviewCalls::sCalls(), false);
        PaintCore.SetCurrentLayerStack(m_layerStack);
        ViewerParms parms;
        // Starts from the stack's present parameters, so that only the image is replaced and the
        // other settings survive.
        if (const ViewerParms* old = PaintCore.GetViewerParms(m_layerStack))
            parms = *old;
        parms.viewerImage = previewImage(pixelWidth(), pixelHeight());
        PaintCore.SetViewerParms(parms, kCurrentStack);
        PaintCore.DeleteAllLayers(kCurrentStack);
        addPreviewLayer();
        PaintCore.NotifyImagePlaneResize(kCurrentStack);
    }
    // Outside the block, so the guard has already put the engine back; it also runs when there is
    // no stack.
    m_generator->changePreviewSize(pixelWidth(), pixelHeight());
}

void TpBrushPreviewLayout::updateRepImage()
{
    if (m_layerStack < 0)
        return;
    TpPreviewEngineGuard guard(TpPreviewCalls::sCalls(), false);
    PaintCore.SetCurrentLayerStack(m_layerStack);
    aw::Reference<ilSPMemoryImg> composite = PaintCore.GetCompositeImage(kCurrentStack);
    // A new image each time: later strokes in the canvas cannot alter the picture the item is
    // showing.
    aw::Reference<ilSPMemoryImg> copy = previewImage(pixelWidth(), pixelHeight());
    if (composite)
        (void)copy->copyTile3D(0, 0, 0, pixelWidth(), pixelHeight(), 1, composite.get(), 0, 0, 0);
    if (awUI::WindowLayoutItemRep* rep = itemRep()) {
        rep->setImage(new awUI::Image(copy.get(), 1.0f));
        rep->markDirty();
    }
}
