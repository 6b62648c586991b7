// Saving the document: the composite, the format, the white ground of formats without
// transparency, the device-sized save of QVX files and the write through a temporary file.
#include "TpSketchDocument.h"

#include "ImageBlender.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintCoreHost.h"
#include "PaintManager.h"
#include "TpCanvasLink.h"
#include "TpToolLink.h"
#include "awOSFileReplacement.h"
#include "awOSQuitSignals.h"
#include "TpThreadedTaskSaveFile.h"
#include "ViewerParms.h"
#include "awBusyCursor.h"
#include "awFileMetadata.h"
#include "awImageFileManager.h"
#include "awUndoManager.h"
#include "awUserPreference.h"
#include "ilSPMemoryImg.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

struct SaveDeviceSize {
    int shortSide;
    int longSide;
    int layersKept;
};

// Indexed by "Save for iOS Resolution"; 4 and any other value: no device save.
SaveDeviceSize saveDeviceSize(int setting)
{
    switch (setting) {
    case 0:
        return {400, 600, 6};
    case 1:
        return {682, 1024, 6};
    case 2:
        return {768, 1024, 6};
    case 3:
        return {1536, 2048, 4};
    default:
        return {0, 0, 6};
    }
}

aw::Reference<ilSPMemoryImg> saveNewImage(int width, int height)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    std::memset(image->getDataPtr(), 0, static_cast<std::size_t>(width) * height * 4);
    return image;
}

// image read scaled by factor into a new width by height picture.
aw::Reference<ilSPMemoryImg> saveScaled(ilSPMemoryImg& image, float factor, int width, int height)
{
    aw::Reference<ilSPMemoryImg> scaled = saveNewImage(width, height);
    image.SetScaleAndRotation(factor, factor, 0.0f, 0.0f, 0.0f);
    (void)image.getScaleTile(0.0f, 0.0f, static_cast<float>(image.getWidth()), static_cast<float>(image.getHeight()),
                             scaled->getDataPtr(), width, height);
    return scaled;
}

// picture copied into device at (x, y).
void saveCopyInto(ilSPMemoryImg& device, ilSPMemoryImg& picture, int x, int y)
{
    (void)device.copyTile3D(x, y, 0, picture.getWidth(), picture.getHeight(), 1, &picture, 0, 0, 0);
}

// The canvas-sized picture (a scratch copy, turned in place) for the device: upright when wider
// than high, then scaled.
aw::Reference<ilSPMemoryImg> saveFitted(ilSPMemoryImg& canvas, bool turn, float factor, int width, int height)
{
    if (turn)
        canvas.SimpleRotateLeft();
    return saveScaled(canvas, factor, width, height);
}

// The layer's pixels (raw, at the layer offset lx, ly) on a new width by height picture at their
// canvas place, cut to the canvas.
aw::Reference<ilSPMemoryImg> layerOnCanvas(ilSmartImage* raw, int lx, int ly, int stackX, int stackY, int width,
                                           int height)
{
    aw::Reference<ilSPMemoryImg> canvasLayer = saveNewImage(width, height);
    if (raw == nullptr)
        return canvasLayer;
    const ilTile bounds = raw->getBounds();
    const int dx = bounds.x + lx + stackX, dy = bounds.y + ly + stackY;
    int sx = bounds.x, sy = bounds.y, nx = bounds.nx, ny = bounds.ny, tx = dx, ty = dy;
    if (tx < 0) {
        sx -= tx;
        nx += tx;
        tx = 0;
    }
    if (ty < 0) {
        sy -= ty;
        ny += ty;
        ty = 0;
    }
    if (tx + nx > width)
        nx = width - tx;
    if (ty + ny > height)
        ny = height - ty;
    if (nx > 0 && ny > 0)
        (void)canvasLayer->copyTile3D(tx, ty, 0, nx, ny, 1, raw, sx, sy, 0);
    return canvasLayer;
}

// Layer n's look (opacity, visibility, lock, blend mode and name) on layer index of the stack to.
void copyLayerLook(int n, int stack, int index, int to)
{
    const char* name = PaintCore.GetLayerName(n, stack);
    PaintCore.SetLayerOpacity(PaintCore.GetLayerOpacity(n, stack), index, to);
    PaintCore.SetLayerActive(PaintCore.isLayerActive(n, stack), index, to, 0);
    PaintCore.SetLayerLocked(PaintCore.isLayerLocked(n, stack), index, to);
    PaintCore.SetLayerBlendMode(PaintCore.GetLayerBlendMode(PaintCore.GetLayerHandle(n, stack), stack),
                                PaintCore.GetLayerHandle(index, to), to);
    PaintCore.SetLayerName(name ? name : "", index, to);
}

// The stack a layered save writes while a selection floats over the shown stack: a copy, made
// without an undo record, whose layers are the stack's at canvas size with the floating pixels
// put down as shown into the layer below them; the temporary layer is not among them. The stack
// itself, the selection and the history stay as they are. stack when nothing floats (or no copy
// could be made); the caller deletes a copy.
int stackWithFloatingPutDown(int stack, const TpSelectRole::FloatingPixels& floating, int width, int height)
{
    if (stack != PaintCore.GetCurrentLayerStack())
        return stack;
    const int count = PaintCore.GetLayerCount(stack);
    if (floating.layer < 2 || floating.layer > count)
        return stack;
    const PaintUndoSuspended noUndo;  // what the save adds and takes away stays out of the history
    const int copy = PaintCore.AddLayerStack(ViewerParms());
    if (copy < 0)
        return stack;
    int stackX = 0, stackY = 0;
    PaintCore.GetLayerStackOffset(stackX, stackY, stack);
    for (int n = 1; n <= count; ++n) {
        if (n == floating.layer)
            continue;
        int lx = 0, ly = 0;
        ilSmartImage* raw = PaintCore.GetRawLayerImage(lx, ly, PaintCore.GetLayerHandle(n, stack));
        const bool below = n == floating.layer - 1;
        if (below && floating.below)
            raw = floating.below.get();
        aw::Reference<ilSPMemoryImg> pixels = layerOnCanvas(raw, lx, ly, stackX, stackY, width, height);
        if (below && floating.shown) {
            aw::Reference<ImageBlender> blender(new ImageBlender(pixels.get()));
            blender->SetBlendFunc(ImageBlender::eOver);
            blender->copyTile(floating.x, floating.y, floating.shown->getWidth(), floating.shown->getHeight(),
                              floating.shown.get(), 0, 0, nullptr);
        }
        PaintCore.AddLayer(pixels.get(), nullptr, false, true, false, copy, false, 0, 0, -2, true, false, true);
        copyLayerLook(n, stack, PaintCore.GetCurrentLayer(copy), copy);
        // Its flags (the background's among them) go into the file with it; the select tool puts
        // the selection down instead where a layer's text or shape payload would be needed.
        const unsigned flags = PaintCore.GetLayerFlags(PaintCore.GetLayerHandle(n, stack), stack);
        PaintCore.SetLayerFlags(flags & ~unsigned(eLayerText | eLayerShape),
                                PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(copy), copy), copy);
    }
    PaintCore.SetCurrentLayerStack(stack);
    return copy;
}

// What a save puts down before it writes (a pending layer transform, a floating selection that
// cannot be written as shown) goes into a history of the save's own, installed in place of the
// drawing's while the scope lives; takeBack undoes it, newest first, and puts the drawing's
// history back untouched. So a save changes neither the history nor what the next undo or redo
// does, and the drawing is shown as before. Without a history the put-down simply stays.
class SaveOwnHistory {
public:
    SaveOwnHistory()
    {
        if (awUndo::getInstalledManager() == nullptr)
            return;
        m_own.reset(awUndo::newManager());
        // Every step stays until it is taken back, however large.
        m_own->setUndoMemoryLimit(0);
        m_drawing = awUndo::exchangeInstalledManager(m_own.get());
        m_swapped = true;
    }
    ~SaveOwnHistory() { takeBack(); }
    SaveOwnHistory(const SaveOwnHistory&) = delete;
    SaveOwnHistory& operator=(const SaveOwnHistory&) = delete;

    void takeBack()
    {
        if (!m_swapped)
            return;
        m_swapped = false;
        while (m_own->undoAvailable() && m_own->undoIt()) {
        }
        (void)awUndo::exchangeInstalledManager(m_drawing);
        m_own.reset();
    }

private:
    std::unique_ptr<awUndo::Manager> m_own;
    awUndo::Manager* m_drawing = nullptr;
    bool m_swapped = false;
};

} // namespace

bool TpSketchDocument::save()
{
    if (m_path.isEmpty())
        return false;
    // Every save of the drawing (Save, Save As, Save a Copy, the device-sized copy) from its first
    // step until its file is in place or given up: a quit waits for it, whatever it waits on.
    const awOS::QuitSignals::SaveInFlight inFlight;
    // A change under way (a drag held) is settled first, in the drawing's own history, so what
    // is put down and written is the drawing as shown.
    if (awUndo::Manager* manager = undoManager())
        manager->settleLiveStepForSave();
    // What is shown but not in the layers' pixels is put down for the write and taken back after
    // it; a floating selection that can be written as shown stays as it is.
    // While the save's own history is installed the drawing's is not, so what the put-down and
    // its undo report would count as changes outside the history: they count nothing.
    const bool changedWithoutHistory = m_changedWithoutHistory;
    const bool pendingChange = m_pendingChange.load();
    SaveOwnHistory ownHistory;
    TpToolLink::sPutDownForSave();
    TpCanvasLink* canvas = TpCanvasLink::sInstalled();
    TpSelectRole::FloatingPixels floating;
    const bool floats = TpToolLink::sGetFloatingPixels(floating);
    // A brush preview's dab leaves the picture. A floating selection's proxy is no preview: ended,
    // it would show the floating pixels back where they were lifted.
    if (!floats)
        PaintCore.ClearBrushPreview();
    int stack = canvas ? canvas->GetLayerStackHandle() : PaintCore.GetCurrentLayerStack();
    // The canvas brings its composites up to date itself as it hands the composite over: made
    // here as well they would cost another draw of every layer.
    if (!canvas)
        PaintCore.UpdateImagePlaneBits(true, true);
    int cx = 0, cy = 0, canvasWidth = 0, canvasHeight = 0;
    PaintCore.GetCanvasBounds(cx, cy, canvasWidth, canvasHeight, stack);

    aw::Reference<ilSPMemoryImg> cached = canvas ? canvas->CacheCanvasImage() : PaintCore.GetCompositeImage(stack);
    aw::Reference<ilSPMemoryImg> composite;
    if (cached) {
        composite = saveNewImage(cached->getWidth(), cached->getHeight());
        (void)composite->copyTile3D(0, 0, 0, cached->getWidth(), cached->getHeight(), 1, cached.get(), 0, 0, 0);
        // The viewer's picture may carry colour above alpha; the file gets valid premultiplied
        // pixels.
        composite->ForceAlphaValid();
    }

    bool registerFile = false;
    if (m_formatTag.isEmpty()) {
        m_formatTag = awImageFileManager::makeMeTheOne()->guessImageFileType(awOS::Filename(m_path));
        if (m_formatTag.isEmpty())
            m_formatTag = "TIFF";
        registerFile = true;
    }
    const awImageFileAbilities abilities = awImageFileManager::makeMeTheOne()->abilities(m_formatTag);
    // A guessed type is handed to the desktop unless another program owns it; the application's
    // own format always is.
    registerFile = (registerFile && abilities.ownedByApplication) || abilities.lossless;

    // A floating selection is written as shown, without being put down.
    const int written = composite && floats ? stackWithFloatingPutDown(stack, floating, canvasWidth, canvasHeight)
                                            : stack;
    bool saved = false;
    if (composite) {
        const PaintColor* ground = PaintCore.GetBackgroundColor(stack);
        auto byte = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
        const bool transparent =
            ground && byte(ground->r) == 0 && byte(ground->g) == 0 && byte(ground->b) == 0 && byte(ground->a) == 0;
        if (transparent && !abilities.alpha) {
            const int w = composite->getWidth(), h = composite->getHeight();
            aw::Reference<ilSPMemoryImg> white = saveNewImage(w, h);
            std::memset(white->getDataPtr(), 0xFF, static_cast<std::size_t>(w) * h * 4);
            {
                aw::Reference<ImageBlender> blender(new ImageBlender(white.get()));
                blender->SetBlendFunc(ImageBlender::eOver);
                blender->copyTile(0, 0, w, h, composite.get(), 0, 0, nullptr);
            }
            saved = saveLayeredImageToFile(*this, *white, written, m_metadata, awOS::Filename(m_path), m_formatTag,
                                           m_newPath);
        } else if (abilities.deviceSized && readSaveForiOSType() != 4) {
            int from = written;
            saved = saveiOSCompatibleFile(*composite, from, canvasWidth, canvasHeight);
        } else {
            saved = saveLayeredImageToFile(*this, *composite, written, m_metadata, awOS::Filename(m_path), m_formatTag,
                                           m_newPath);
        }
    }
    if (written != stack) {
        PaintCore.SetCurrentLayerStack(stack);
        // The stack holds the only count on its viewer: deleting it ends the viewer too.
        PaintCore.DeleteLayerStack(written);
    }
    if (saved) {
        if (registerFile) {
            awImageFileManager::makeMeTheOne()->associateFileWithApplicationIfApplicable(m_path);
            awImageFileManager::makeMeTheOne()->setFileTypeIfApplicable(m_path, m_formatTag);
        }
        if (!TpCanvasLink::sLayerStackBusy())
            updateUndoRedoStatus();
        m_readOnly = false;
        m_openedFlattened = false;
    }

    composite = nullptr;
    cached = nullptr;
    {
        awBusyCursor busy;
        if (canvas)
            canvas->RestoreCanvasImage();
    }
    // Only once the view has its picture back: a proxy begun again over the parked stand-in
    // would lose the floating pixels outside it. Its undo counts no change either, and the undo
    // buttons follow the drawing's own history again.
    ownHistory.takeBack();
    m_changedWithoutHistory = changedWithoutHistory;
    m_pendingChange.store(pendingChange);
    // The saved position is set in the drawing's own history, back in place now.
    if (saved && !m_savingCopy)
        setDirty(false);
    syncDirtyMark();
    if (!TpCanvasLink::sLayerStackBusy())
        updateUndoRedoStatus();
    return saved;
}

awUtil::Error TpSketchDocument::sWhyNoTemporary(const std::string& target)
{
    const std::string refusal = awOS::FileReplacement::sRefusal(target);
    if (!refusal.empty())
        return awUtil::Error(1, "Cannot save \"%s\": %s", target.c_str(), refusal.c_str());
    // The file is written beside the target first: its folder must take a new file.
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/")
                                                                                           : target.substr(0, slash);
    // A file of our own made there tells the system's reason (a permission bit, a read-only
    // disk, a full one), as the process's own rights and limits have it.
    std::string probe = folder + "/.vqsaveXXXXXX";
    const int fd = ::mkstemp(probe.data());
    const int denied = fd < 0 ? errno : 0;
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
    }
    return awUtil::Error(1, "Cannot save \"%s\": no file can be made in its folder \"%s\" (%s)", target.c_str(),
                         folder.c_str(), denied ? std::strerror(denied) : "the folder refused a new file");
}

bool TpSketchDocument::saveLayeredImageToFile(TpSketchDocument& doc, ilSPMemoryImg& image, int stack,
                                              awFileMetadata* metadata, const awOS::Filename& target,
                                              const awString::CString& tag, bool newPath)
{
    doc.m_cancelled = false;
    doc.m_fileError = awUtil::Error();
    awImageFileManager::makeMeTheOne();
    // Never beside the user's own files: a unique name in the target's folder, renamed over the
    // (resolved) target once complete.
    const std::string resolved = awOS::FileReplacement::sResolveTarget(target.path().asUTF8());
    const std::string temporary = awOS::FileReplacement::sMakeTemporary(resolved);
    if (temporary.empty()) {
        doc.m_fileError = sWhyNoTemporary(resolved);
        return false;
    }
    const awString::IString resolvedTarget(resolved.c_str(), awString::eUTF8);
    TpThreadedTaskSaveFile task(aw::Reference<ilSPMemoryImg>(&image), stack, metadata,
                                awOS::Filename(awString::IString(temporary.c_str(), awString::eUTF8)), resolvedTarget,
                                tag, newPath);
    const int status = task.start();
    const bool saved = status == awUtil::AsyncTaskProgress::eSucceeded && task.isSucceeded();
    // The temporary file's name is ours alone: whatever stopped the save (a cancel, a job that
    // never ran), it goes.
    if (!saved)
        awOS::FileReplacement::sDiscardTemporary(temporary);
    doc.m_cancelled = status == awUtil::AsyncTaskProgress::eCancelled;
    if (!saved && !doc.m_cancelled)
        doc.m_fileError = task.error();
    return saved;
}

bool TpSketchDocument::saveAs(const awString::IString& path)
{
    m_newPath = m_path.isEmpty() || m_path.compareNoCase(path) != 0;
    const awString::IString oldPath = m_path;
    const awString::CString oldTag = m_formatTag;
    m_path = path;
    m_formatTag = awString::CString();
    m_deviceComposite = nullptr;
    const bool saved = save();
    if (!saved) {
        m_path = oldPath;
        m_formatTag = oldTag;
    }
    return saved;
}

bool TpSketchDocument::saveCopyTo(const awString::IString& path)
{
    m_newPath = m_path.isEmpty() || m_path.compareNoCase(path) != 0;
    const awString::IString oldPath = m_path;
    const awString::CString oldTag = m_formatTag;
    const bool oldReadOnly = m_readOnly;
    const bool oldFlattened = m_openedFlattened;
    m_path = path;
    m_formatTag = awString::CString();
    m_deviceComposite = nullptr;
    m_savingCopy = true;
    const bool saved = save();
    m_savingCopy = false;
    m_path = oldPath;
    m_formatTag = oldTag;
    m_readOnly = oldReadOnly;
    m_openedFlattened = oldFlattened;
    return saved;
}

bool TpSketchDocument::saveiOSCompatibleFile(ilSPMemoryImg& composite, int& stack, int width, int height)
{
    const SaveDeviceSize device = saveDeviceSize(readSaveForiOSType());
    if (device.shortSide <= 0 || width <= 0 || height <= 0)
        return false;
    const int S = device.shortSide, L = device.longSide, K = device.layersKept;
    const int longSide = width > height ? width : height;
    const int shortSide = width > height ? height : width;
    const float fs = static_cast<float>(S) / static_cast<float>(shortSide);
    const float fl = static_cast<float>(L) / static_cast<float>(longSide);
    const float f = fs < fl ? fs : fl;
    int fittedW = S, fittedH = L;
    if (fl <= fs)
        fittedW = static_cast<int>(static_cast<float>(shortSide) * f);
    if (fs <= fl)
        fittedH = static_cast<int>(static_cast<float>(longSide) * f);
    const bool turn = width > height;

    const PaintUndoSuspended noUndo;  // what the save adds and takes away stays out of the history
    const int temporaryStack = PaintCore.AddLayerStack(ViewerParms());
    if (temporaryStack < 0)
        return false;
    const int x0 = (S - fittedW) / 2, y0 = (L - fittedH) / 2;
    int stackX = 0, stackY = 0;
    PaintCore.GetLayerStackOffset(stackX, stackY, stack);
    const int count = PaintCore.GetLayerCount(stack);
    aw::Reference<ilSPMemoryImg> merge;
    aw::Reference<ImageBlender> mergeBlender;
    for (int n = 1; n <= count; ++n) {
        void* handle = PaintCore.GetLayerHandle(n, stack);
        int lx = 0, ly = 0;
        ilSmartImage* raw = PaintCore.GetRawLayerImage(lx, ly, handle);
        aw::Reference<ilSPMemoryImg> canvasLayer = layerOnCanvas(raw, lx, ly, stackX, stackY, width, height);
        aw::Reference<ilSPMemoryImg> scaled = saveFitted(*canvasLayer, turn, f, fittedW, fittedH);
        const bool visible = PaintCore.isLayerActive(n, stack);
        bool addNow = false;
        aw::Reference<ilSPMemoryImg> layerPicture;
        if (n < K) {
            layerPicture = scaled;
            addNow = true;
        } else {
            if (n == K) {
                merge = saveNewImage(fittedW, fittedH);
                mergeBlender = new ImageBlender(merge.get());
                mergeBlender->SetBlendFunc(ImageBlender::eOver);
            }
            if (visible)
                mergeBlender->copyTile(0, 0, fittedW, fittedH, scaled.get(), 0, 0, nullptr);
            if (n == count) {
                layerPicture = merge;
                addNow = true;
            }
        }
        if (addNow) {
            aw::Reference<ilSPMemoryImg> deviceImage = saveNewImage(S, L);
            saveCopyInto(*deviceImage, *layerPicture, x0, y0);
            PaintCore.AddLayer(deviceImage.get(), nullptr, false, true, false, temporaryStack, false, 0, 0, -2, true,
                               false, true);
            copyLayerLook(n, stack, PaintCore.GetCurrentLayer(temporaryStack), temporaryStack);
        }
    }
    mergeBlender = nullptr;
    merge = nullptr;

    aw::Reference<ilSPMemoryImg> canvasComposite = saveNewImage(width, height);
    (void)canvasComposite->copyTile3D(0, 0, 0, composite.getWidth() < width ? composite.getWidth() : width,
                                      composite.getHeight() < height ? composite.getHeight() : height, 1, &composite,
                                      0, 0, 0);
    aw::Reference<ilSPMemoryImg> fittedComposite = saveFitted(*canvasComposite, turn, f, fittedW, fittedH);
    m_deviceComposite = saveNewImage(S, L);
    saveCopyInto(*m_deviceComposite, *fittedComposite, x0, y0);
    m_deviceComposite->ForceAlphaValid();

    const bool saved = saveLayeredImageToFile(*this, *m_deviceComposite, temporaryStack, m_metadata,
                                              awOS::Filename(m_path), m_formatTag, m_newPath);
    PaintCore.SetCurrentLayerStack(stack);
    // The stack holds the only count on its viewer: deleting it ends the viewer too.
    PaintCore.DeleteLayerStack(temporaryStack);
    return saved;
}

void TpSketchDocument::setSizeOptionForiOSCompatibleFile(int width, int height)
{
    const awString::CString type = awImageFileManager::makeMeTheOne()->guessImageFileType(awOS::Filename(m_path));
    if (!awImageFileManager::makeMeTheOne()->abilities(type).deviceSized)
        return;
    int setting = 4;
    if (width == 400 && height == 600)
        setting = 0;
    else if (width == 682 && height == 1024)
        setting = 1;
    else if (width == 768 && height == 1024)
        setting = 2;
    else if (width == 1536 && height == 2048)
        setting = 3;
    *awUserPreferenceInt::sCreate(L"Save for iOS Resolution", 4) = setting;
}
