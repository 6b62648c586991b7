// The selection's edit commands: copy, copy merged, cut, clear, paste, select all and crop.

#include "TpSelect.h"

#include "TpSelectState.h"

#include "TpLSVBase.h"
#include "TpPanelLink.h"
#include "TpZazevaDeroController.h"

#include "TpBlockLayerEditorUpdateCommand.h"
#include "TpBlockRedrawCommand.h"
#include "TpClipboard.h"
#include "TpCropCommand.h"
#include "TpEnterProxyCommand.h"
#include "TpSelectActionBase.h"
#include "TpXFormSelectionCommand.h"

#include "PaintManager.h"
#include "ProxyParameters.h"
#include "awAlertMessage.h"
#include "awBusyCursor.h"
#include "awPlaybackManager.h"
#include "awResourceManager.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {
constexpr int kEditSlot = PaintManager::kCurrentSlot;
constexpr const char* kEmptyMessage = "The current selection is empty, so cannot be copied.";
constexpr const char* kMemoryMessage = "The current selection cannot be copied. Check the amount of available memory.";
constexpr const char* kFormatMessage = "The image you are pasting from the clipboard does not have a compatible format.";

TpZazevaDeroController* editController() { return TpZazevaDeroController::currentZazevaDeroController(); }

// With no playback manager the answer is false, so paste, select all and crop go ahead.
bool editPlayingBack()
{
    awPlaybackManager* playback = awPlaybackManager::sExisting();
    return playback != nullptr && playback->isPlaying();
}

int editTrunc(double v)
{
    // Only NaN differs from itself. It becomes 0 here because casting NaN to int is undefined.
    if (!(v == v))
        return 0;
    // The clamp to plus or minus 2.0e9 stays inside a 32-bit int, so the cast is defined even for
    // an infinite value.
    return static_cast<int>(std::fmax(std::fmin(v, 2.0e9), -2.0e9));
}

// The redraw of the view held off while the scope lives.
class EditRedrawBlock {
public:
    // The value blockRedraw returns is kept as the earlier state and handed back to the same
    // controller on destruction. A scope opened inside another block therefore leaves the outer
    // block in force. Without a controller both ends do nothing.
    EditRedrawBlock() : m_controller(editController())
    {
        if (m_controller)
            m_previous = m_controller->blockRedraw(true);
    }
    ~EditRedrawBlock()
    {
        if (m_controller)
            (void)m_controller->blockRedraw(m_previous);
    }
    // A copy would restore the earlier state a second time, possibly while the first scope still
    // needs the block.
    EditRedrawBlock(const EditRedrawBlock&) = delete;
    EditRedrawBlock& operator=(const EditRedrawBlock&) = delete;

private:
    TpZazevaDeroController* m_controller;
    bool m_previous = false;
};
} // namespace

awString::IString TpSelect::sLocalized(const char* text)
{
    // The English text is itself the lookup key, so rewording a message constant also changes the
    // key its translations are found by. Without a resource manager the English text is shown.
    const awString::IString key(text, awString::eUTF8);
    return awResourceManager::_theOne != nullptr ? awResourceManager::_theOne->localizedString(key) : key;
}

void TpSelect::sShowMessage(const awString::IString& text)
{
    (void)awAlertMessage::showMessageDialog(text, awString::IString(), 0, 0, static_cast<awAlertMessage::Button>(0),
                                            awString::IString());
}

// ---------------------------------------------------------------------------------------------
// Copy

bool TpSelect::copySelectionShallow(awString::IString& message)
{
    awBusyCursor busy;
    int lx = 0, ly = 0;
    void* handle = PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(kEditSlot), kEditSlot);
    aw::Reference<ilSmartImage> layer = PaintCore.GetLayerImage(lx, ly, handle, false, true, true);
    // The tile starts with zero size, so a layer without an image ends in the same empty-selection
    // branch as one without pixels.
    ilTile b(0, 0, 0, 0, 0, 0);
    if (layer) {
        // The bounds of the pixels themselves: transparent pages hold nothing to copy.
        layer->ForceShrinkAttempt(false);
        b = layer->getBounds();
    }
    if (b.nx <= 0 || b.ny <= 0 || b.nz <= 0) {
        message = sLocalized(kEmptyMessage);
        return false;
    }
    // The target is only as large as the pixel bounds, and the copy reads from (b.x, b.y) into (0,
    // 0). Pixels starting at (120, 80) in the layer thus land in the corner of the clipboard
    // picture.
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(b.nx, b.ny, 1, 4), ilUChar, ilInterleaved));
    if (image->getDataPtr() == nullptr ||
        image->copyTile3D(0, 0, 0, b.nx, b.ny, 1, layer.get(), b.x, b.y, 0) != ilStatusOK) {
        message = sLocalized(kMemoryMessage);
        return false;
    }
    // The layer's pixels do not yet carry the pending transform, so it is applied to the copy and
    // the clipboard gets the selection as it looks on screen.
    if (!m_xform.isIdentity()) {
        const LayerStackTransform t = m_xform.asLayerStackTransform();
        // The filter follows the amount of resampling. A pure translation takes point sampling and
        // keeps pixels exact; scale 1.5, or scale 1 with a 30 degree rotation, takes bilinear;
        // scale 3 or 0.4 takes bicubic. Exactly 2.0 and 0.5 still count as bilinear.
        FilterMethod filter = eFilterBilinear;
        if (t.scaleX == 1.0f && t.scaleY == 1.0f && t.rotation == 0.0f)
            filter = eFilterPoint;
        else if (t.scaleX > 2.0f || t.scaleY > 2.0f || t.scaleX < 0.5f || t.scaleY < 0.5f)
            filter = eFilterBicubic;
        image = getXformedImage(image.get(), t, filter, filter);
    }
    // A clipboard that does not take the picture is reported with the memory message as well.
    if (!TpClipboard::sCopyImage(image.get())) {
        message = sLocalized(kMemoryMessage);
        return false;
    }
    return true;
}

bool TpSelect::copySelection()
{
    if (!isRegionSelected())
        return false;
    bool ok = false;
    awString::IString message;
    {
        // This inner scope ends before the message is shown, so the dialog opens with proxy mode
        // entered again and the redraw state restored.
        EditRedrawBlock block;
        const bool proxy = PaintCore.InProxy(kEditSlot);
        // copySelectionShallow reads the current layer itself, so proxy mode is left for the
        // length of the copy.
        if (proxy)
            PaintCore.EndProxy(kEditSlot);
        ok = copySelectionShallow(message);
        // Only a floating selection was in proxy mode: it is entered again.
        if (proxy) {
            // Proxy mode is entered for the one current layer, and the preview is then rebuilt
            // from m_xform, which the copy did not change. This happens whether or not the copy
            // succeeded.
            ProxyParameters parameters;
            int layer = PaintCore.GetCurrentLayer(kEditSlot);
            PaintCore.BeginProxy(parameters, 1, &layer, kEditSlot);
            updateProxyImage(m_xform);
        }
    }
    if (!ok)
        sShowMessage(message);
    return ok;
}

void TpSelect::onCopy() { (void)copySelection(); }

// Copies from the viewer's canvas image instead of a layer, which is what makes the result merged.
// The region is in layer stack coordinates, so the stack offset is added when reading: a region at
// (10, 20) with an offset of (100, 50) is read from (110, 70).
bool TpSelect::copySelectionDeep(const ilTile& region)
{
    awBusyCursor busy;
    TpLSVBase* viewer = nullptr;
    if (TpZazevaDeroController* controller = editController())
        viewer = controller->getLayerStackViewer();
    ilSPMemoryImg* canvas = viewer ? viewer->GetCanvasImage() : nullptr;
    bool ok = false;
    // Negative sizes become 0 before they turn unsigned; cast directly, -1 would become a huge
    // width. The zero tests also come before the division by height below, and dividing the
    // maximum avoids a product that could itself overflow.
    const std::size_t width = region.nx > 0 ? static_cast<std::size_t>(region.nx) : 0;
    const std::size_t height = region.ny > 0 ? static_cast<std::size_t>(region.ny) : 0;
    // w x h x 4 bytes, refused when the size does not fit.
    const bool fits = width > 0 && height > 0 && width <= std::numeric_limits<std::size_t>::max() / 4 / height &&
                      PaintCore.isValidSize(region.nx, region.ny);
    if (canvas != nullptr && fits) {
        int ox = 0, oy = 0;
        PaintCore.GetLayerStackOffset(ox, oy, viewer->GetLayerStackHandle());
        aw::Reference<ilSPMemoryImg> image(
            new ilSPMemoryImg(ilSize(region.nx, region.ny, 1, 4), ilUChar, ilInterleaved));
        // The chain stops at the first failure, so the clipboard is offered only a picture that
        // was allocated and fully copied.
        ok = image->getDataPtr() != nullptr &&
             image->copyTile3D(0, 0, 0, region.nx, region.ny, 1, canvas, region.x + ox, region.y + oy, 0) ==
                 ilStatusOK &&
             TpClipboard::sCopyImage(image.get());
    }
    // A missing controller, viewer or canvas and an unusable size all end here too, with the same
    // message.
    if (!ok)
        sShowMessage(sLocalized(kMemoryMessage));
    return ok;
}

void TpSelect::onDeepCopy()
{
    if (isRegionSelected())
        (void)copySelectionDeep(m_region);
}

// ---------------------------------------------------------------------------------------------
// Clear and cut

void TpSelect::onClear()
{
    // The test comes before newUndoOp, so a refused layer opens no undo operation.
    if (!layerAccepts())
        return;
    newUndoOp("Clear");
    // The group may be null. Each step of the floating case therefore exists twice: as a command
    // in the group when there is one, and as a direct call otherwise. Both ways must keep the same
    // order of steps.
    awUndo::Group* group = m_undoGroup;
    // With no selection, the whole current layer is cleared.
    if (!isRegionSelected()) {
        PaintCore.ClearCurrentLayer(kEditSlot);
    } else if (m_mode == eModeFloating) {
        TpZazevaDeroController* controller = editController();
        bool blocked = false;
        if (group != nullptr) {
            // The old and new pairs are identical, so this records the transform without changing
            // it. Unlike the redraw commands beside it, it is not run here.
            new TpXFormSelectionCommand(group, "XFormSelectionCommit", m_xform, m_inverse, m_xform, m_inverse, this,
                                        true);
            (void)(new TpBlockRedrawCommand(group, "blockRedrawOnRedo", true, false))->commandDoIt();
            TpEnterProxyCommand::performCommand(group, false);
        } else {
            // Without a group the earlier redraw state is kept in a local and given back once the
            // layer has been deleted.
            blocked = controller ? controller->blockRedraw(true) : false;
            TpEnterProxyCommand::sSetInProxy(false);
        }
        // Floating pixels sit on a layer of their own, so the whole layer goes. Proxy mode has
        // been left in both branches above before this happens.
        PaintCore.DeleteCurrentLayer(kEditSlot);
        if (group != nullptr)
            (void)(new TpBlockRedrawCommand(group, "blockRedrawOnUndo", false, false))->commandDoIt();
        else if (controller)
            (void)controller->blockRedraw(blocked);
        // The qualified name runs this class's own version, even where a derived class overrides
        // it.
        TpSelect::performBakeDown();
        // While m_preserving is set, the outline and its ants outlive the clear.
        if (!m_preserving) {
            stopAntsTimer();
            clearSelection();
        }
        // Releases the hold on panel updates that performPaste puts on when it makes a floating
        // selection.
        if (group != nullptr)
            TpBlockLayerEditorUpdateCommand::performCommand(group, false);
        else
            TpPanelLink::sSetUpdatesHeld(false);
    } else {
        // A selected outline that does not float: the pixels under it are cleared from the
        // current layer (deleting the layer would lose the rest of it); the outline stays.
        initSelMaskImg();
        PaintCore.ClearCurrentLayer(kEditSlot);
        // The mask limits the clear above to the outline, so it may be emptied and switched off
        // only afterwards.
        PaintCore.ClearSelectionMask(kEditSlot);
        PaintCore.SetSelectionMaskActive(kEditSlot, false);
    }
    if (m_transformPuck->isActive())
        m_transformPuck->deactivate();
    if (TpZazevaDeroController* controller = editController())
        controller->redrawAllNoDamage();
    finishUndoOp();
}

// With nothing selected, copySelection returns false and cut does nothing, whereas onClear alone
// would clear the whole layer.
void TpSelect::onCut()
{
    // Only pixels that reached the clipboard are cleared.
    if (copySelection())
        onClear();
}

// ---------------------------------------------------------------------------------------------
// Paste, select all, crop

void TpSelect::onPaste()
{
    if (!editPlayingBack() && m_action != nullptr)
        m_action->paste();
}

void TpSelect::onSelectAll()
{
    if (!editPlayingBack() && m_action != nullptr)
        m_action->selectAll();
}

void TpSelect::onCrop()
{
    if (!editPlayingBack() && m_action != nullptr)
        m_action->crop();
}

// The mode decides how a selection ends: floating or transforming pixels are baked down, while a
// plain outline only has its update ended.
void TpSelect::putDownSelection()
{
    if (m_mode == eModeFloating || m_mode == eModeTransforming)
        performBakeDown();
    else
        performEndUpdation();
}

// Finds the top left position, in layer stack coordinates, for an image to be inserted. Each axis
// is decided separately, so a wide, low picture can be centred on the canvas across and on the
// view down. A null image gives (0, 0).
void TpSelect::getInsertedImageOffsets(ilImage* image, int& x, int& y, bool viewRelative)
{
    x = y = 0;
    if (image == nullptr)
        return;
    const int w = image->getWidth(), h = image->getHeight();
    int cx = 0, cy = 0, cw = 0, ch = 0, ox = 0, oy = 0;
    PaintCore.GetCanvasBounds(cx, cy, cw, ch, kEditSlot);
    PaintCore.GetLayerStackOffset(ox, oy, kEditSlot);
    const LayerStackTransform* view = PaintCore.GetLayerStackTransform(kEditSlot);
    // Without a view transform the scale counts as 1, and without a controller the canvas size
    // stands in for the view size.
    const double sx = view ? view->scaleX : 1.0, sy = view ? view->scaleY : 1.0;
    TpZazevaDeroController* controller = editController();
    const int viewWidth = controller ? controller->width() : cw, viewHeight = controller ? controller->height() : ch;
    // The image is centred in the view by its size on screen: 200 pixels at scale 2 in a view 800
    // wide start at screen position (800 - 400) / 2 = 200, which is then mapped to the stack. The
    // result is kept on the canvas: with cw 1000, w 200 and ox 50, x lies between -50 and 750.
    if (w < cw && viewRelative) {
        float vx = static_cast<float>((viewWidth - editTrunc(std::ceil(w * sx))) * 0.5), vy = 0.0f;
        PaintCore.ScreenToLayerStackCoords(vx, vy, kEditSlot);
        x = editTrunc(std::floor(vx));
        if (x < -ox)
            x = -ox;
        else if (x + w + ox > cw)
            x = cw - w - ox;
    } else {
        // An image at least as wide as the canvas overhangs both sides equally: 1400 on 1000 with
        // no offset gives x = -200.
        x = (cw - w) / 2 - ox;
    }
    if (h < ch && viewRelative) {
        float vx = 0.0f, vy = static_cast<float>((viewHeight - editTrunc(std::ceil(h * sy))) * 0.5);
        PaintCore.ScreenToLayerStackCoords(vx, vy, kEditSlot);
        y = editTrunc(std::floor(vy));
        if (y < -oy)
            y = -oy;
        else if (y + h + oy > ch)
            y = ch - h - oy;
    } else {
        y = (ch - h) / 2 - oy;
    }
}

void TpSelect::performPaste(ilSPMemoryImg* given)
{
    awBusyCursor busy;
    aw::Reference<ilSPMemoryImg> image(given);
    if (!image)
        image = TpClipboard::sGetImage();
    if (!image) {
        // What the clipboard said of its picture (no answer, too large) rather than a guess.
        const awString::IString& why = TpClipboard::sRefusal();
        // The clipboard's own reason is used only if it was asked and gave one; otherwise the
        // format message is shown.
        sShowMessage(given == nullptr && !why.isEmpty() ? why : sLocalized(kFormatMessage));
        return;
    }
    const int w = image->getWidth(), h = image->getHeight();
    {
        EditRedrawBlock block;
        newUndoOp("Paste");
        awUndo::Group* group = m_undoGroup;
        int x = 0, y = 0;
        getInsertedImageOffsets(image.get(), x, y, true);
        // The earlier selection is put down inside the new undo operation, and before the anchor,
        // region and points are overwritten with those of the pasted picture.
        if (isRegionSelected())
            putDownSelection();
        PaintCore.ResetPointSmoother();
        m_anchorX = static_cast<float>(x);
        m_anchorY = static_cast<float>(y);
        m_region = ilTile(x, y, 0, w, h, 1);
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        const LassoPt corners[4] = {{fx, fy + fh}, {fx + fw, fy + fh}, {fx + fw, fy}, {fx, fy}};
        setPoints(corners, 4);
        // Pasted pixels start without a transform, so identity serves as both the matrix and its
        // inverse. With a group, the command also keeps the old pair for undo.
        const TpXFormMatrix identity;
        if (group != nullptr)
            (void)(new TpXFormSelectionCommand(group, "SelectionClearMatrix", m_xform, m_inverse, identity, identity,
                                               this, false))
                ->commandDoIt();
        else
            identityMatrices();
        aw::Reference<ilSmartImage> copy(new ilSmartImage(ilPixel()));
        (void)copy->copyTile3D(0, 0, 0, w, h, 1, image.get(), 0, 0, 0);
        if (group != nullptr)
            TpBlockLayerEditorUpdateCommand::performCommand(group, true);
        else
            TpPanelLink::sSetUpdatesHeld(true);
        insertImage(copy.get(), x, y);
        // The mask before the proxy: a redo replays the mask's records in this order, and they
        // would end a proxy begun before them.
        m_mode = eModeFloating;
        initSelMaskImg();
        if (group != nullptr)
            TpEnterProxyCommand::performCommand(group, true);
        else
            TpEnterProxyCommand::sSetInProxy(true);
        TpXFormMatrix shown;
        updateProxyImage(shown);
        finishUndoOp();
    }
    // The ants and the full redraw wait until the scope above has given back the redraw state.
    startAntsTimer();
    if (TpZazevaDeroController* controller = editController())
        controller->redrawAllNoDamage();
}

void TpSelect::performSelectAll()
{
    awBusyCursor busy;
    newUndoOp("SelectAll");
    if (isRegionSelected())
        putDownSelection();
    PaintCore.ResetPointSmoother();
    int x = 0, y = 0, w = 0, h = 0;
    PaintCore.GetCanvasBounds(x, y, w, h, kEditSlot);
    m_anchorX = static_cast<float>(x);
    m_anchorY = static_cast<float>(y);
    m_region = ilTile(x, y, 0, w, h, 1);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const LassoPt corners[4] = {{fx, fy + fh}, {fx + fw, fy + fh}, {fx + fw, fy}, {fx, fy}};
    setPoints(corners, 4);
    // The first point is the canvas centre with halves rounded down, the second lies 100 units
    // outside the canvas origin on both axes. A canvas of 1001 by 701 at (0, 0) gives (500, 350)
    // and (-100, -100).
    readyXFormSelection(static_cast<float>(x + (w >> 1)), static_cast<float>(y + (h >> 1)),
                        static_cast<float>(x - 100), static_cast<float>(y - 100), true);
    finishUndoOp();
    generateRedraw(false);
}

void TpSelect::performCrop()
{
    if (!isRegionSelected())
        return;
    // The bounds are copied first, so clearState and the putting down of the selection cannot
    // alter the crop through m_region.
    const ilTile crop(m_region.x, m_region.y, 0, m_region.nx, m_region.ny, 1);
    clearState();
    newUndoOp("Crop");
    if (m_floatAfterSelect)
        putDownSelection();
    else
        performEndUpdation();
    // The canvas bounds are read before the crop runs, as the command is given both the old and
    // the new rectangle.
    int cx = 0, cy = 0, cw = 0, ch = 0;
    PaintCore.GetCanvasBounds(cx, cy, cw, ch, kEditSlot);
    (void)TpCropCommand::performCommand(ilTile(cx, cy, 0, cw, ch, 1), crop, false, m_undoGroup);
    finishUndoOp();
}
