/*
 * Gives the paint engine its table of host functions and implements the ones the application
 * answers. PntCallBackInitialize starts the geometry kernel, has the table built on first use and
 * installs it. The viewer functions turn the engine's untyped pointer back into a TpLSVBase and
 * forward the call, doing nothing or answering null or 0 when it is null. Others return fixed
 * answers or query memory, display size, busy state and a swap file name. The display size is
 * shared state that sNoteViewSize raises and the engine reads back.
 */
#include "TpHostCallbacks.h"

#include "TpEngineTimers.h"
#include "TpLSVBase.h"
#include "TpPanelLink.h"
#include "TpToolLink.h"
#include "TpZazevaDeroController.h"

#include "PaintManager.h"
#include "PntKernelSlots.h"
#include "ViewerParms.h"
#include "agKernel.h"
#include "awFileSystemManager.h"
#include "awOSSysInfo.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Width and height answered for a null image.
constexpr int kNoImageSide = 2048;
int s_displayWidth = 1920;
int s_displayHeight = 1280;

// The cast checks nothing: the pointer must have become void* from a TpLSVBase*, since a pointer
// to another base of the same object could hold a different address.
TpLSVBase* asViewer(void* viewer) { return static_cast<TpLSVBase*>(viewer); }
ilSPMemoryImg* asImage(void* image) { return static_cast<ilSPMemoryImg*>(image); }

awOS::SysInfo& sysInfo()
{
    static awOS::SysInfo s_info;
    return s_info;
}

// These empty functions, and the fixed answers after them, give a slot something callable where
// the application has nothing to do.
void nothing() {}
void nothingImage(void*) {}
void nothingBool(bool) {}
void nothingImageBool(void*, bool) {}
void nothingLayerStack(bool) {}
void nothingText(const char*) {}
void nothingStrokePoints(int, StrokeFeedbackPoint*) {}
int zero() { return 0; }
const AgCurveBox* noBox(ag_curve*) { return nullptr; }
// Neutral values: a channel value v becomes v * 1 + 0, which is v again.
void scalesAndOffsets(void*, float& rs, float& gs, float& bs, float& as, float& ro, float& go, float& bo, float& ao)
{
    rs = gs = bs = as = 1.0f;
    ro = go = bo = ao = 0.0f;
}
void noPivot(void*, float& x, float& y) { x = y = 0.0f; }

void notifyCurrentLayerChanged() { TpToolLink::sOnCurrentLayerChanged(); }

void delayedNotifyImagePlaneChanged()
{
    // A proxy (a transform in progress) keeps the layer panel as it is.
    if (PaintCore.InProxy(PaintManager::kCurrentSlot))
        return;
    TpPanelLink::sRefreshLayerPanel();
}

// Built in a local and returned whole, so sHostTable never hands out a half-filled table. The
// kernel fill runs in the middle; a slot assigned after it keeps the value given here, whatever
// the fill wrote.
PntHostCallbacks makeTable()
{
    PntHostCallbacks t;
    t.GetBackgroundColor = &SID_TP_GetBackgroundColor;
    t.RedrawAll = &SID_TP_RedrawAll;
    t.GetImageOrigin = &SID_TP_GetImageOrigin;
    t.GetImageSize = &SID_TP_GetImageSize;
    t.IsImageAboveGeometry = &SID_TP_IsImageAboveGeometry;
    t.GetImageData = &SID_TP_GetImageData;
    t.IsImageBlank = &SID_TP_IsImageBlank;
    t.SetImageBlank = &SID_TP_SetImageBlank;
    t.StartTimer = &SID_TP_StartTimer;
    t.StopTimer = &SID_TP_StopTimer;
    t.TotalPhysicalMemory = &SID_TP_TotalPhysicalMemory;
    t.AvailablePhysicalMemory = &SID_TP_AvailablePhysicalMemory;
    t.GetDisplaySize = &SID_TP_GetDisplaySize;
    t.MouseButtonPressed = &SID_TP_MouseButtonPressed;
    t.ForceUpdate = &SID_TP_ForceUpdate;
    t.ForceSelMaskUpdate = &SID_TP_ForceSelMaskUpdate;
    t.SendTimerRefreshMsg = &SID_TP_SendTimerRefreshMsg;
    t.SetupTimerRefreshEventHandler = &SID_TP_SetupTimerRefreshEventHandler;
    t.BeginTimerBasedUpdate = &SID_TP_BeginTimerBasedUpdate;
    t.EndTimerBasedUpdate = &SID_TP_EndTimerBasedUpdate;
    t.TimeToUpdate = &SID_TP_TimeToUpdate;
    t.GetViewerParms = &SID_TP_GetViewerParms;
    t.AllocateViewer = &SID_TP_AllocateViewer;
    t.ReferenceViewer = &SID_TP_ReferenceViewer;
    t.UnReferenceViewer = &SID_TP_UnReferenceViewer;
    t.SetViewerParms = &SID_TP_SetViewerParms;
    t.GetViewerImage = &SID_TP_GetViewerImage;
    t.VerifyLSH = &SID_TP_VerifyLSH;
    t.CellDebug = &SID_TP_CellDebug;
    t.OutputILimageDebug = &nothingImage;
    t.ConfirmBox = &SID_TP_ConfirmBox;
    t.ReservedQuery31 = &zero;
    t.BusyCursor = &nothingBool;
    t.GetImageRGBScaleAndOffset = &scalesAndOffsets;
    t.GetImagePivotpoint = &noPivot;
    t.SetImageDepth = &nothingImageBool;
    t.NotifyLayerStackChanged = &nothingLayerStack;
    t.NotifyCurrentLayerChanged = &notifyCurrentLayerChanged;
    t.NotifyImagePlaneChanged = &TpLSVBase::sImagePlaneChanged;
    t.DelayedNotifyImagePlaneChanged = &delayedNotifyImagePlaneChanged;
    t.PrintStatus = &nothingText;
    t.CustomizeImageGenerator = &nothing;
    // The geometry kernel's own functions (46 and 55 to 57 stay empty).
    PntFillKernelSlots(t);
    t.SID_AG_Box = &noBox;
    t.Reserved58 = &nothing;
    t.Reserved59 = &nothing;
    t.BeginStroke = &nothing;
    t.EndStroke = &nothing;
    t.StrokePoints = &nothingStrokePoints;
    t.GetSwapFileName = &SID_GetSwapFileName;
    t.IsBusy = &SID_TP_IsBusy;
    return t;
}
} // namespace

extern "C" void PntCallBackInitialize()
{
    // The kernel behind slots 42 to 54 is set up before the engine can call it.
    ag_init();
    PntHostCallbacks::sInstall(TpHostCallbacks::sHostTable());
}

const PntHostCallbacks& TpHostCallbacks::sHostTable()
{
    // Built on the first call and constant from then on, so the returned reference stays valid and
    // a change to a slot has to be made in makeTable.
    static const PntHostCallbacks s_table = makeTable();
    return s_table;
}

void TpHostCallbacks::sNoteViewSize(int width, int height)
{
    // Each side grows on its own and never shrinks. Views of 2500 x 1000 and then 1000 x 1600
    // leave 2500 x 1600, a size neither view had.
    s_displayWidth = std::max(s_displayWidth, width);
    s_displayHeight = std::max(s_displayHeight, height);
}

// Sets only the fields below; the others keep what the caller put in them, so the structure should
// be initialised beforehand.
void TpHostCallbacks::sOpeningStroke(StrokeParameters& stroke)
{
    stroke.spacingBias = 1.25f;
    stroke.spacingNoise = 0.0f;
    stroke.rotationJitter = 0.0f;
    stroke.useMarkerBlend = false;
    stroke.useStrokeTimer = false;
    stroke.rotateToStroke = false;
    stroke.scaleSaturation = false;
    stroke.stampBlendStyle = StrokeParameters::ePaint;
}

// As with the stroke, fields not named here are left as they came. Colour components are floats
// from 0 to 1, here black with a fourth component of 1.
void TpHostCallbacks::sOpeningBrush(BrushParameters& brush)
{
    brush.color[0] = brush.color[1] = brush.color[2] = 0.0f;
    brush.color[3] = 1.0f;
    brush.minRadius = 1.1f;
    brush.maxRadius = 2.25f;
    brush.minOpacity = 0.07f;
    brush.maxOpacity = 0.55f;
    brush.smear = false;
}

int SID_TP_GetBackgroundColor() { return -1; }

void SID_TP_RedrawAll() {}

void SID_TP_GetImageOrigin(void*, int& x, int& y, float& scaleX, float& scaleY)
{
    x = y = 0;
    scaleX = scaleY = 1.0f;
}

void SID_TP_GetImageSize(void* image, int& width, int& height)
{
    // Both outputs are written on this path too, so the caller never reads an unset size.
    if (!image) {
        width = height = kNoImageSide;
        return;
    }
    width = asImage(image)->getWidth();
    height = asImage(image)->getHeight();
}

int SID_TP_IsImageAboveGeometry(void*) { return 0; }

unsigned int* SID_TP_GetImageData(void* image)
{
    return image ? static_cast<unsigned int*>(asImage(image)->getDataPtr()) : nullptr;
}

int SID_TP_IsImageBlank(void*) { return 1; }

void SID_TP_SetImageBlank(void*, bool) {}

std::uint64_t SID_TP_TotalPhysicalMemory() { return sysInfo().totalPhysicalMemory(); }

std::uint64_t SID_TP_AvailablePhysicalMemory() { return sysInfo().availPhysicalMemory(); }

void SID_TP_GetDisplaySize(int& width, int& height)
{
    width = s_displayWidth;
    height = s_displayHeight;
}

int SID_TP_MouseButtonPressed() { return 0; }

void SID_TP_ForceUpdate(void* viewer)
{
    if (viewer)
        asViewer(viewer)->ForceUpdate();
}

void SID_TP_ForceSelMaskUpdate(void* viewer, bool flag)
{
    if (viewer)
        asViewer(viewer)->ForceSelMaskUpdate(flag);
}

void SID_TP_SendTimerRefreshMsg(void* viewer)
{
    // A timer refresh takes the same route as ForceSelMaskUpdate, with its flag fixed at false.
    if (viewer)
        asViewer(viewer)->ForceSelMaskUpdate(false);
}

void SID_TP_SetupTimerRefreshEventHandler() {}

void SID_TP_BeginTimerBasedUpdate(void* viewer, int milliseconds)
{
    if (viewer)
        asViewer(viewer)->BeginTimerBasedUpdate(milliseconds);
}

void SID_TP_EndTimerBasedUpdate(void* viewer)
{
    if (viewer)
        asViewer(viewer)->EndTimerBasedUpdate();
}

int SID_TP_TimeToUpdate(void* viewer) { return viewer && asViewer(viewer)->TimeToUpdate() ? 1 : 0; }

// Hands out the address of the object parms() refers to, not a copy, so the caller must not free
// it.
ViewerParms* SID_TP_GetViewerParms(void* viewer) { return viewer ? &asViewer(viewer)->parms() : nullptr; }

void* SID_TP_AllocateViewer(int layerStackHandle, const ViewerParms& parms)
{
    return TpLSVBase::sCreate(layerStackHandle, parms);
}

void SID_TP_ReferenceViewer(void* viewer)
{
    if (viewer)
        asViewer(viewer)->ref();
}

// This may drop the last reference, so the caller must not use the pointer afterwards unless it
// holds another one.
void SID_TP_UnReferenceViewer(void* viewer)
{
    if (viewer)
        asViewer(viewer)->unref();
}

void SID_TP_SetViewerParms(void* viewer, const ViewerParms& parms)
{
    if (viewer)
        asViewer(viewer)->setParms(parms);
}

void* SID_TP_GetViewerImage(void* viewer) { return viewer ? asViewer(viewer)->GetCanvasImage() : nullptr; }

int SID_TP_VerifyLSH(int layerStackHandle)
{
    // Compares with the viewer in the current slot only: the handle of a layer stack shown by some
    // other viewer answers 0, as does having no current viewer.
    auto* viewer = static_cast<TpLSVBase*>(PaintCore.GetViewer(PaintManager::kCurrentSlot));
    return viewer && viewer->GetLayerStackHandle() == layerStackHandle ? 1 : 0;
}

int SID_TP_CellDebug() { return 0; }

// Shows nothing and leaves both pointers untouched; the returned 1 is the whole answer.
int SID_TP_ConfirmBox(int, int, int, int*, char*) { return 1; }

// Picks a name that is not in use and returns it in malloc memory, which the receiver releases
// with free. No file is created here. Null means no usable folder, no memory, or 100 names in a
// row already taken.
char* SID_GetSwapFileName()
{
    // A name of our own in the user's caches folder, never in a shared temporary folder: a file
    // there could be made first by another user. Null when there is no caches folder.
    const std::string folder = awFileSystemManager::makeMeTheOne()->defaultUserCachesDirectory().asUTF8();
    // The size counts UTF-8 bytes, not characters, so accented folder names reach the limit
    // sooner.
    if (folder.empty() || folder.size() > 1000)
        return nullptr;
    // The process id separates running processes and the serial separates calls within one; the
    // serial also advances on each retry, so no attempt repeats a name until the counter wraps.
    static std::atomic<unsigned> s_serial{0};
    static std::mt19937_64 s_random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        // The mask keeps 32 bits, so the last part is exactly eight hex digits, as in
        // /SID4321-0-0a1b2c3d. The longest result is 35 characters, well inside the 64-byte
        // buffer.
        std::snprintf(name, sizeof name, "/SID%d-%u-%08llx", static_cast<int>(getpid()), s_serial.fetch_add(1),
                      static_cast<unsigned long long>(s_random() & 0xFFFFFFFFull));
        const std::string path = folder + name;
        struct stat st;
        // lstat looks at a symbolic link itself, so even a link whose target is gone counts as a
        // taken name.
        if (lstat(path.c_str(), &st) == 0)
            continue;
        char* out = static_cast<char*>(std::malloc(path.size() + 1));
        if (!out)
            return nullptr;
        // The extra byte copies the terminating zero.
        std::memcpy(out, path.c_str(), path.size() + 1);
        return out;
    }
    return nullptr;
}

int SID_TP_IsBusy()
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    return controller && controller->isLayerStackBusy() ? 1 : 0;
}
