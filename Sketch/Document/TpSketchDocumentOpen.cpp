// The document's entry points and the set-up of its layer stack.
#include "TpSketchDocument.h"

#include "PaintManager.h"
#include "TpBrushLink.h"
#include "TpCanvasLink.h"
#include "TpSketchSnapshotImage.h"
#include "TpThreadedTaskOpenFile.h"
#include "awBrushPreset.h"
#include "awFileMetadata.h"
#include "awAlertMessage.h"
#include "awImageFileManager.h"
#include "awPlaybackManager.h"
#include "awResourceManager.h"
#include "awUndoManager.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Four interleaved channels of one byte each, one slice deep. Callers use the image for its size;
// the picture itself sits in the layers.
aw::Reference<ilSPMemoryImg> openBlankCanvas(int width, int height)
{
    return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
}

// Every layer of the set-up is added alike; image null makes an empty one.
void* openAddLayer(ilImage* image, int stack)
{
    return PaintCore.AddLayer(image, nullptr, false, true, true, stack, false, 0, 0, -2, true, false, true);
}

// What an open left out of the file, said once: one line on standard error always (what a run
// without a window shows), and a box in the window unless a recording is playing. key is the
// text with %S for the file; cause (when not empty) follows it.
void openReport(const wchar_t* key, const awString::IString& file, const awString::IString& cause)
{
    // The English text serves as both lookup key and fallback, so a report still reads properly
    // when no resource manager exists.
    const awString::IString keyText(key);
    const awString::IString format =
        awResourceManager::_theOne ? awResourceManager::_theOne->localizedString(keyText) : keyText;
    awString::IString text;
    // A failed format falls back to the raw text, with %S still in it, so that something is
    // reported either way.
    if (text.format(&format, file.asWChar()) < 0)
        text = format;
    if (cause.isEmpty())
        std::fprintf(stderr, "%s\n", text.asUTF8());
    else
        std::fprintf(stderr, "%s %s\n", text.asUTF8(), cause.asUTF8());
    std::fflush(stderr);
    awPlaybackManager* playback = awPlaybackManager::sExisting();
    if (!playback || !playback->isPlaying())
        (void)awAlertMessage::showMessageDialog(text, cause, awAlertMessage::eWarning, awAlertMessage::eButtonsOK,
                                                awAlertMessage::eOK, awString::IString());
}

// The file's layers could not be read and its flattened picture stands in their place: the
// user must know before saving over the layers, and why where the format said (a limit passed
// names it).
void openReportFlattened(const awString::IString& file, const awUtil::Error& why)
{
    openReport(L"The layers of %S could not be read; it was opened flattened.", file,
               why.hasMessage() ? *why.messageString() : awString::IString());
}

} // namespace

// Only records the path, so true says nothing about whether the file can be read; that shows in
// populateLayerStack. The emptied format tag makes that method guess the type from the path.
bool TpSketchDocument::open(const awString::IString& path)
{
    m_path = path;
    m_formatTag = awString::CString();
    m_newPath = false;
    m_cancelled = false;
    return true;
}

// Leaves m_path empty and puts the file in m_sourcePath. That pair, with m_template, tells
// populateLayerStack to read the source yet treat the drawing as one without a path.
bool TpSketchDocument::openTemplate(const awString::IString& path)
{
    m_path = awString::IString();
    m_sourcePath = path;
    m_formatTag = awString::CString();
    m_newPath = false;
    m_cancelled = false;
    m_template = true;
    return true;
}

// Records the file just as a template is recorded; m_tarvex then steers populateLayerStack to the
// pen stroke import, which it tests before the ordinary file branch.
bool TpSketchDocument::openTarvexFile(const awString::IString& path)
{
    openTemplate(path);
    m_tarvex = true;
    return true;
}

bool TpSketchDocument::open(TpSketchSnapshotImage& image)
{
    m_path = awString::IString();
    m_formatTag = awString::CString();
    m_newPath = false;
    m_cancelled = false;
    m_sourceImage = image.copyToMemoryImage();
    if (m_sourceImage)
        m_fromSnapshot = true;
    return m_sourceImage ? true : m_fromSnapshot;
}

// Takes ownership. The open task borrows the data through a plain pointer, and populateLayerStack
// frees it once the task has returned, whatever the outcome.
void TpSketchDocument::takeReadAhead(std::unique_ptr<awImageFileRead> read)
{
    m_readAhead = std::move(read);
}

bool TpSketchDocument::isTarvexFile(const awString::IString& path)
{
    awImageFileManager* registry = awImageFileManager::makeMeTheOne();
    return registry->abilities(registry->guessImageFileType(path)).penStrokes;
}

// Sources are tried in a fixed order: a snapshot image, a pen stroke file, an ordinary file. When
// none is recorded, or reading one gives no image, result stays null and the blank canvas part at
// the end takes over. A null return therefore means that no canvas size was given, not that the
// set-up was skipped.
aw::Reference<ilSPMemoryImg> TpSketchDocument::populateLayerStack(int stack, int, int)
{
    m_cancelled = false;
    aw::Reference<ilSPMemoryImg> result;

    // The previous suspend state and both brush modes are kept, because the set-up changes them
    // and must hand them back as they were. A return added in the middle would leave undo
    // suspended and the modes off.
    const bool undoWasSuspended = PaintCore.SuspendUndo(true);
    const bool blur = PaintCore.m_blurBrush;
    const bool sharpen = PaintCore.m_sharpenBrush;
    PaintCore.SetBlurBrush(false, true);
    PaintCore.SetSharpenBrush(false, true);
    PaintCore.ClearSelectionMask(PaintManager::kCurrentSlot);

    if (m_sourceImage) {
        PaintCore.DeleteAllLayers(stack);
        openAddLayer(m_sourceImage.get(), stack);
        if (m_fromSnapshot) {
            // The index is read back from the stack, which relies on AddLayer having made the new
            // layer the current one.
            const int index = PaintCore.GetCurrentLayer(stack);
            PaintCore.SetLayerName(TpSketchSnapshotImage::getSnapshotLayerName(), index, stack);
            PaintCore.SetLayerLocked(true, index, stack);
            openAddLayer(nullptr, PaintManager::kCurrentSlot);
            PaintCore.SetLayerName(TpSketchSnapshotImage::getAnnotationLayerName(),
                                   PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), PaintManager::kCurrentSlot);
            setDirty(true);
        }
        result = openBlankCanvas(m_sourceImage->getWidth(), m_sourceImage->getHeight());
        // Dropping the image makes the snapshot a one-time source: a later call does not load it
        // again.
        m_sourceImage = nullptr;
    } else if (m_tarvex) {
        const awString::IString file = m_path.isEmpty() && m_template ? m_sourcePath : m_path;
        m_newPath = m_path.isEmpty();
        if (!file.isEmpty()) {
            PaintCore.DeleteAllLayers(stack);
            openAddLayer(nullptr, stack);
            TpBrushLink* brush = TpBrushLink::sInstalled();
            // Without an installed brush link, the 2B pencil preset supplies the squish and angle
            // for the strokes.
            const awBrushPreset& preset = brush ? brush->GetBrushPreset() : awBrushPreset::pencil2B;
            result = awImageFileManager::makeMeTheOne()->openTarvexIntoLayerStack(awOS::Filename(file), stack,
                                                                                  m_formatTag, preset.squish,
                                                                                  preset.angle);
            settleOpen(static_cast<bool>(result), true);
            // Also a failed import counts: the window shows what the user asked for as edited.
            setDirty(true);
        }
    } else {
        const awString::IString file = m_path.isEmpty() && m_template ? m_sourcePath : m_path;
        m_newPath = m_path.isEmpty();
        if (!file.isEmpty()) {
            // The record must exist before the task is made, since the task receives the pointer
            // to it.
            ensureMetadata();
            // A missing file counts as not writable too. The answer goes to the task at once but
            // reaches m_readOnly only when the open succeeds.
            const bool writable = ::access(file.asUTF8(), W_OK) == 0;
            if (m_formatTag.isEmpty())
                m_formatTag = awImageFileManager::makeMeTheOne()->guessImageFileType(file);
            if (!awImageFileManager::makeMeTheOne()->abilities(m_formatTag).penStrokes)
                if (TpCanvasLink* canvas = TpCanvasLink::sInstalled())
                    canvas->ShrinkCanvasImage();
            TpThreadedTaskOpenFile task(file, stack, m_formatTag, !writable, m_metadata, m_readAhead.get());
            const int status = task.start();
            // Must stay after start(), because the task holds a plain pointer into this data.
            m_readAhead.reset();
            m_fileError = awImageFileManager::makeMeTheOne()->lastError();
            if (status == awUtil::AsyncTaskProgress::eCancelled) {
                m_cancelled = true;
                // A cancelled open is the user's choice, so the error just copied is dropped and
                // no failure message remains.
                m_fileError = awUtil::Error();
            } else if (status == awUtil::AsyncTaskProgress::eSucceeded) {
                m_readOnly = !writable;
                result = task.getCanvasImage();
                // Without an image nothing was opened, flattened or otherwise, so the flag stays
                // false and no report appears.
                m_openedFlattened = result && task.openedFlattened();
                if (m_openedFlattened)
                    openReportFlattened(file, awImageFileManager::makeMeTheOne()->flattenedReason());
                // Layer groups do not come along; the person is told when that changes the picture.
                const std::string& leftOut = awImageFileManager::makeMeTheOne()->openLeftOut();
                if (result && !leftOut.empty())
                    openReport(L"The layer groups of %S are not carried over, so it looks different here.", file,
                               awString::IString(leftOut.c_str(), awString::eUTF8));
            }
            settleOpen(static_cast<bool>(result), false);
        }
    }

    // The resolution is stored before the size is worked out, because newCanvasSize converts with
    // what the metadata holds. With no request the value is 0 and the unit is none, which
    // storeResolution refuses, so the preference is used.
    if (!result) {
        // A new document, or a failed or cancelled open: a blank canvas.
        if (!storeResolution(m_requestedResolution, m_requestedResolutionUnit))
            storeResolution(*m_newResolution, TpUnits::resolutionUnitFromString(*m_newResolutionUnit));
        int width = 0, height = 0;
        newCanvasSize(width, height);
        if (width != 0 && height != 0) {
            if (!PaintCore.isValidSize(width, height)) {
                // Sides are clamped only when the engine refuses the size, each on its own: a
                // refused 10000 by 8 becomes 6400 by 16, which does not keep the proportions.
                width = std::clamp(width, 16, 6400);
                height = std::clamp(height, 16, 6400);
            }
            result = openBlankCanvas(width, height);
        }
        // Also clears whatever a failed or cancelled read left in the stack, so the blank canvas
        // starts with one empty layer.
        PaintCore.DeleteAllLayers(stack);
        openAddLayer(nullptr, stack);
        PaintCore.ReplaceLayerAuxImage(nullptr, reinterpret_cast<void*>(static_cast<std::intptr_t>(-2)), -2);
    }

    PaintCore.SetBlurBrush(blur, true);
    PaintCore.SetSharpenBrush(sharpen, true);
    PaintCore.SuspendUndo(undoWasSuspended);
    // Both histories are emptied at the end, so the first undo cannot reach back into the set-up.
    if (awUndo::Manager* manager = undoManager())
        manager->clearAllGroups();
    PaintCore.FlushUndoQueue();
    return result;
}

// Brings the file fields in line with the outcome. An ordinary file that opened keeps them all; a
// failed one also stops being a template, so an ordinary source path kept here is not read again
// by itself.
void TpSketchDocument::settleOpen(bool opened, bool forgetSource)
{
    if (!opened) {
        // An empty document: nothing of the file stays.
        m_path = awString::IString();
        if (forgetSource)
            m_sourcePath = awString::IString();
        m_formatTag = awString::CString();
        m_readOnly = false;
        m_template = false;
    } else if (m_template) {
        // A template is shown without a file of its own: the first save asks for a name.
        m_formatTag = awString::CString();
        m_readOnly = false;
    }
}

// A size from the new-file command wins, then the window preference, then the stored width and
// height. Both outputs are set on every path, with 0 by 0 leaving the size to the window.
void TpSketchDocument::newCanvasSize(int& width, int& height)
{
    width = height = 0;
    // Both sides are needed: a request of 800 by 0 is ignored as a whole.
    if (m_requestedWidth != 0 && m_requestedHeight != 0) {
        width = m_requestedWidth;
        height = m_requestedHeight;
        return;
    }
    if (*m_sizeFromWindow)
        return;
    float resolution = 0.0f;
    TpUnits::ResolutionUnit unit = TpUnits::eNoResolutionUnit;
    if (m_metadata) {
        resolution = static_cast<float>(m_metadata->xResolution);
        unit = m_metadata->resolutionUnit == 2   ? TpUnits::ePixelsPerInch
               : m_metadata->resolutionUnit == 3 ? TpUnits::ePixelsPerCentimeter
                                                 : TpUnits::eNoResolutionUnit;
    }
    // The range test is written in the negative so that a NaN, which fails every comparison, also
    // falls back to 100 pixels/inch.
    if (unit == TpUnits::eNoResolutionUnit || !(resolution >= 0.001f && resolution <= 100000.0f)) {
        resolution = 100.0f;
        unit = TpUnits::ePixelsPerInch;
    }
    // Adding 0.5 before the cast rounds to the nearest pixel: 29.7 cm at 300 pixels/inch is
    // 3507.87, which becomes 3508 where the cast alone would give 3507.
    width = static_cast<int>(TpUnits::convertLength(*m_newWidth, TpUnits::lengthUnitFromString(*m_newWidthUnit),
                                                    TpUnits::ePixel, resolution, unit) +
                             0.5f);
    // An unknown unit name converts to 0, and a single zero side is enough for populateLayerStack
    // to make no canvas image.
    height = static_cast<int>(TpUnits::convertLength(*m_newHeight, TpUnits::lengthUnitFromString(*m_newHeightUnit),
                                                     TpUnits::ePixel, resolution, unit) +
                              0.5f);
}
