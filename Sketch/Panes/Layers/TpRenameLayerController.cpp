/*
 * Runs the modal dialog that edits a layer's name as text or as a small handwritten picture.
 * showDialog makes a dialog through the installed maker, init copies the caller's values into it,
 * doModalAt prepares the thumbnail and unlocks the current layer's channels, and the results go
 * back only when the dialog is accepted. Pen events draw dabs into a private picture, whose rows
 * are stored from the bottom while pen positions count from the top.
 */
#include "TpRenameLayerController.h"

#include "PaintManager.h"
#include "TpLayersEditorController.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

TpRenameLayerController::Maker s_renameMaker = nullptr;

// The name card's size when the layer gives no picture.
constexpr int kRenameDefaultWidth = 150;
constexpr int kRenameDefaultHeight = 66;

// The handwriting pen: radius and opacity by pressure.
constexpr float kRenameMinRadius = 1.1f;
constexpr float kRenameMaxRadius = 1.4f;
constexpr float kRenameMinOpacity = 0.05f;
constexpr float kRenameMaxOpacity = 0.4f;

// All bytes are zero, so the picture starts fully transparent. The size passed to memset takes
// four bytes a pixel and no padding between rows.
aw::Reference<ilSPMemoryImg> renameBlankImage(int width, int height)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    std::memset(image->getDataPtr(), 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return image;
}

// Whether image is a picture of four channels of bytes this controller can draw in.
bool renameDrawable(ilSPMemoryImg* image)
{
    // Everything below computes addresses from four interleaved byte channels, so any other
    // picture is turned away here.
    return image != nullptr && image->getWidth() > 0 && image->getHeight() > 0 && image->getNumChans() == 4 && image->getOrder() == ilInterleaved &&
           image->getDataType() == ilUChar && image->getDataPtr() != nullptr;
}

// Copies the overlap of src into dst, both from their bottom rows (src's top-left corner at
// dst's top-left corner when top is set).
void renameCopy(ilSPMemoryImg* dst, ilSPMemoryImg* src, bool top)
{
    const int w = std::min(dst->getWidth(), src->getWidth());
    const int h = std::min(dst->getHeight(), src->getHeight());
    // With a destination 66 high and a source 40 high, top starts writing at row 26, which leaves
    // the 26 rows at the bottom untouched.
    const int dstRow0 = top ? dst->getHeight() - h : 0;
    const int srcRow0 = top ? src->getHeight() - h : 0;
    auto* d = static_cast<std::uint8_t*>(dst->getDataPtr());
    const auto* s = static_cast<const std::uint8_t*>(src->getDataPtr());
    // Each picture is stepped by its own width, as the two may differ; pixels outside the overlap
    // keep what they held.
    for (int row = 0; row < h; ++row)
        std::memcpy(d + (static_cast<std::size_t>(dstRow0 + row) * dst->getWidth()) * 4,
                    s + (static_cast<std::size_t>(srcRow0 + row) * src->getWidth()) * 4, static_cast<std::size_t>(w) * 4);
}

} // namespace

void TpRenameLayerController::sInstallMaker(Maker maker) { s_renameMaker = maker; }

bool TpRenameLayerController::sHasDialog() { return s_renameMaker != nullptr; }

bool TpRenameLayerController::showDialog(TpLayersEditorController* editor, bool& showTextName, bool& showThumbnail,
                                         awString::IString& textName, ilSPMemoryImg* nameImage, int x, int y)
{
    if (s_renameMaker == nullptr || editor == nullptr)
        return false;
    // The former state is kept so that it can be put back after the dialog, even if undo was
    // already suspended.
    const bool undoWasSuspended = PaintCore.SuspendUndo(true);
    bool ok = false;
    {
        // The inner block destroys the dialog, and so restores the channel lock, while undo is
        // still suspended.
        std::unique_ptr<TpRenameLayerController> dialog(s_renameMaker());
        if (dialog) {
            dialog->init(showTextName, showThumbnail, textName, nameImage, editor->layerStack());
            ok = dialog->doModalAt(x, y);
            // Without acceptance the caller's flags, text and picture stay as they were.
            if (ok) {
                showTextName = dialog->isTextNameVisible();
                showThumbnail = dialog->isThumbnailVisible();
                textName = dialog->textName();
                // The drawing goes back only when the layer is to show its handwritten card and
                // not its thumbnail. init gave it the size of nameImage, so the copy covers the
                // whole picture.
                if (!showThumbnail && renameDrawable(nameImage))
                    renameCopy(nameImage, dialog->drawing(), false);
            }
        }
    }
    (void)PaintCore.SuspendUndo(undoWasSuspended);
    return ok;
}

TpRenameLayerController::~TpRenameLayerController()
{
    // Set only when doModalAt saved a lock; otherwise m_channelLock holds nothing to put back.
    if (!m_opened)
        return;
    const int layer = PaintCore.GetCurrentLayer(m_layerStack);
    if (layer > 0)
        PaintCore.SetChannelLock(m_channelLock, layer, m_layerStack);
}

void TpRenameLayerController::init(bool showTextName, bool showThumbnail, const awString::IString& textName,
                                   ilSPMemoryImg* image, int layerStack)
{
    m_textNameVisible = showTextName;
    m_thumbnailVisible = showThumbnail;
    m_textName = textName;
    m_layerStack = layerStack;
    if (renameDrawable(image)) {
        // Drawing happens in a copy, so cancelling leaves the caller's picture as it was.
        m_drawing = renameBlankImage(image->getWidth(), image->getHeight());
        renameCopy(m_drawing.get(), image, false);
    } else {
        m_drawing = renameBlankImage(kRenameDefaultWidth, kRenameDefaultHeight);
    }
    m_thumbnail = nullptr;
}

bool TpRenameLayerController::doModalAt(int x, int y)
{
    if (!m_thumbnail)
        m_thumbnail = renameBlankImage(m_drawing->getWidth(), m_drawing->getHeight());
    // Cleared first, because the engine's thumbnail may be smaller and would leave old pixels
    // around it.
    std::memset(m_thumbnail->getDataPtr(), 0,
                static_cast<std::size_t>(m_thumbnail->getWidth()) * static_cast<std::size_t>(m_thumbnail->getHeight()) * 4);
    const int layer = PaintCore.GetCurrentLayer(m_layerStack);
    if (layer > 0) {
        void* handle = PaintCore.GetLayerHandle(layer, m_layerStack);
        aw::Reference<ilSPMemoryImg> engineThumbnail = PaintCore.getLayerThumbnailImage(handle, m_layerStack, 1.0f);
        if (renameDrawable(engineThumbnail.get()))
            renameCopy(m_thumbnail.get(), engineThumbnail.get(), true);
        // The lock must be read before it is set to 0, since the destructor puts this value back.
        m_channelLock = PaintCore.GetChannelLock(layer, m_layerStack);
        PaintCore.SetChannelLock(0, layer, m_layerStack);
        m_opened = true;
    }
    updateControls();
    return runModal(x, y);
}

// Only stores the text; showDialog collects it once the modal run has ended with acceptance.
void TpRenameLayerController::onOk(const awString::IString& fieldText) { m_textName = fieldText; }

void TpRenameLayerController::onClear()
{
    // Ends the stroke, so that further drags leave no ink on the cleared picture until the pen
    // goes down again.
    penUp();
    std::memset(m_drawing->getDataPtr(), 0,
                static_cast<std::size_t>(m_drawing->getWidth()) * static_cast<std::size_t>(m_drawing->getHeight()) * 4);
    drawingChanged();
}

void TpRenameLayerController::onShowTextName()
{
    m_textNameVisible = !m_textNameVisible;
    updateControls();
}

void TpRenameLayerController::onShowThumbnail(bool shown)
{
    // A stroke in progress must not go on once the thumbnail takes the drawing's place.
    if (shown)
        penUp();
    m_thumbnailVisible = shown;
    updateControls();
}

void TpRenameLayerController::penDown(float x, float y, float pressure, bool eraser)
{
    // A second pen-down during a stroke is ignored, so the stroke keeps its start and its pen or
    // eraser mode.
    if (m_stroking || isLocked())
        return;
    m_stroking = true;
    m_erasing = eraser;
    m_lastX = x;
    m_lastY = y;
    dab(x, y, pressure);
    drawingChanged();
}

void TpRenameLayerController::penDrag(float x, float y, float pressure)
{
    if (!m_stroking || isLocked() || !std::isfinite(x) || !std::isfinite(y))
        return;
    // Dabs a quarter of the smallest radius apart along the segment; a segment far longer than
    // the picture (a wild event) gets no more dabs than one across it would.
    const float length = std::hypot(x - m_lastX, y - m_lastY);
    const float limit = 4.0f * static_cast<float>(m_drawing->getWidth() + m_drawing->getHeight()) / kRenameMinRadius;
    // A segment of length 10 gives 10 / 0.275 = 36.4, so 37 dabs. In a 150 by 66 picture the limit
    // is 785.5, so 786 at most. A drag without movement still gives one dab.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::min(length / (kRenameMinRadius * 0.25f), limit))));
    // Starts at 1, because the point at 0 was already dabbed by the event before.
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        dab(m_lastX + (x - m_lastX) * t, m_lastY + (y - m_lastY) * t, pressure);
    }
    m_lastX = x;
    m_lastY = y;
    drawingChanged();
}

void TpRenameLayerController::penUp() { m_stroking = false; }

void TpRenameLayerController::dab(float x, float y, float pressure)
{
    // A pressure that is not finite counts as 0. Half pressure gives a radius of 1.25 and an
    // opacity of 0.225.
    const float p = std::clamp(std::isfinite(pressure) ? pressure : 0.0f, 0.0f, 1.0f);
    const float radius = kRenameMinRadius + (kRenameMaxRadius - kRenameMinRadius) * p;
    const float opacity = kRenameMinOpacity + (kRenameMaxOpacity - kRenameMinOpacity) * p;
    const int width = m_drawing->getWidth();
    const int height = m_drawing->getHeight();
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // The box is cut to the picture; for a dab wholly outside, the first index exceeds the last
    // and the loops draw nothing.
    const int x0 = std::max(0, static_cast<int>(std::floor(x - radius)));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(x + radius)));
    const int y0 = std::max(0, static_cast<int>(std::floor(y - radius)));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(y + radius)));
    auto* pixels = static_cast<std::uint8_t*>(m_drawing->getDataPtr());
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px) {
            // Coverage of the pixel's centre, soft over the last pixel of the radius.
            const float d = std::hypot(px + 0.5f - x, py + 0.5f - y);
            // At full pressure (radius 1.4, opacity 0.4) a pixel centre 0.5 away is covered by
            // 0.4, and one 1.5 away by 0.4 * 0.4 = 0.16.
            const float cover = std::clamp(radius - d + 0.5f, 0.0f, 1.0f) * opacity;
            if (cover <= 0.0f)
                continue;
            // The picture's rows count from the bottom; premultiplied black ink over, or every
            // channel taken down by the eraser.
            std::uint8_t* c = pixels + (static_cast<std::size_t>(height - 1 - py) * width + px) * 4;
            // Rounded down, so that repeated dabs reach 0 (rounding to nearest would leave a
            // value of 1 behind for ever).
            const float keep = 1.0f - cover;
            // Pen and eraser both scale the colours down: black ink adds no colour of its own,
            // only alpha.
            for (int k = 0; k < 3; ++k)
                c[k] = static_cast<std::uint8_t>(std::floor(c[k] * keep));
            // Ink builds up over repeated dabs: with a cover of 0.4, alpha goes from 0 to 102 and
            // then to 163, and is held at 255.
            c[3] = static_cast<std::uint8_t>(m_erasing ? std::floor(c[3] * keep)
                                                       : std::min(255.0f, std::round(c[3] * keep + 255.0f * cover)));
        }
}

void TpRenameLayerController::sWindowOrigin(int x, int y, int windowWidth, int windowHeight, int screenWidth,
                                            int& originX, int& originY)
{
    // A window 300 wide asked for at x 1800 on a screen 1920 wide moves left to 1620, so that its
    // right edge meets the screen's.
    originX = x + windowWidth > screenWidth ? screenWidth - windowWidth : x;
    originY = y - windowHeight;
}
