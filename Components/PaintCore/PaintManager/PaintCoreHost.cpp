/*
 * Forwards the engine's requests to function pointers in the host's callback table and supplies a
 * fixed answer when a pointer is null. Each function copies its slot, tests the copy and calls
 * through it, so callers need no test of their own. Nothing is remembered between calls: the table
 * is looked up each time, and a slot filled later takes effect at the next call. Results that come
 * back through reference or array arguments are set to their defaults before the host is asked.
 */
#include "PaintCoreHost.h"

#include "PntHostCallbacks.h"

namespace {

// Fetched anew by each function instead of being kept in a static, so this code does not depend on
// when the host fills the table.
PntHostCallbacks& hostTable() { return PntHostCallbacks::sGet(); }

// The answers of an empty display-size slot: the size the host gives.
constexpr int kDefaultDisplayWidth = 1920;
constexpr int kDefaultDisplayHeight = 1280;
// Used for both sides, width and height alike.
constexpr int kNullImageSide = 2048;

} // namespace

namespace PaintCoreHost {

unsigned backgroundColor()
{
    // The pointer is copied once, so the value tested is the value called.
    auto slot = hostTable().GetBackgroundColor;
    return slot ? static_cast<unsigned>(slot()) : 0xFFFFFFFFu;
}

void redrawAll()
{
    if (auto slot = hostTable().RedrawAll)
        slot();
}

void imageSize(void* image, int& width, int& height)
{
    // Set before the call, so the caller gets defined numbers even when the slot is empty.
    width = height = kNullImageSide;
    if (auto slot = hostTable().GetImageSize)
        slot(image, width, height);
}

unsigned* imageData(void* image)
{
    auto slot = hostTable().GetImageData;
    return slot ? slot(image) : nullptr;
}

void displaySize(int& width, int& height)
{
    width = kDefaultDisplayWidth;
    height = kDefaultDisplayHeight;
    if (auto slot = hostTable().GetDisplaySize)
        slot(width, height);
}

bool mouseButtonPressed()
{
    auto slot = hostTable().MouseButtonPressed;
    // The null test comes first and short-circuits the call; any nonzero answer counts as pressed.
    return slot && slot() != 0;
}

void forceUpdate(void* viewer)
{
    if (auto slot = hostTable().ForceUpdate)
        slot(viewer);
}

void sendTimerRefreshMsg(void* viewer)
{
    if (auto slot = hostTable().SendTimerRefreshMsg)
        slot(viewer);
}

void beginTimerBasedUpdate(void* viewer, int milliseconds)
{
    if (auto slot = hostTable().BeginTimerBasedUpdate)
        slot(viewer, milliseconds);
}

void endTimerBasedUpdate(void* viewer)
{
    if (auto slot = hostTable().EndTimerBasedUpdate)
        slot(viewer);
}

int timeToUpdate(void* viewer)
{
    auto slot = hostTable().TimeToUpdate;
    return slot ? slot(viewer) : 0;
}

ViewerParms* getViewerParms(void* viewer)
{
    auto slot = hostTable().GetViewerParms;
    return slot ? slot(viewer) : nullptr;
}

void* allocateViewer(int stackSlot, const ViewerParms& parms)
{
    auto slot = hostTable().AllocateViewer;
    return slot ? slot(stackSlot, parms) : nullptr;
}

void referenceViewer(void* viewer)
{
    // A null viewer is dropped here and in unReferenceViewer, whereas calls such as forceUpdate
    // hand it on to the host unchanged.
    if (auto slot = hostTable().ReferenceViewer; slot && viewer)
        slot(viewer);
}

void unReferenceViewer(void* viewer)
{
    if (auto slot = hostTable().UnReferenceViewer; slot && viewer)
        slot(viewer);
}

void setViewerParms(void* viewer, const ViewerParms& parms)
{
    if (auto slot = hostTable().SetViewerParms)
        slot(viewer, parms);
}

void* getViewerImage(void* viewer)
{
    auto slot = hostTable().GetViewerImage;
    return slot ? slot(viewer) : nullptr;
}

bool verifyLSH(int stackSlot)
{
    auto slot = hostTable().VerifyLSH;
    // The empty slot counts as yes here, the reverse of isBusy and mouseButtonPressed; with a
    // slot, 0 means no.
    return !slot || slot(stackSlot) != 0;
}

void busyCursor(bool on)
{
    if (auto slot = hostTable().BusyCursor)
        slot(on);
}

void imageRGBScaleAndOffset(void* image, float values[8])
{
    // Indices 0 to 3 become 1 and 4 to 7 become 0, which leaves a colour unchanged when scaled and
    // offset.
    for (int i = 0; i < 8; ++i)
        values[i] = i < 4 ? 1.0f : 0.0f;
    if (auto slot = hostTable().GetImageRGBScaleAndOffset)
        slot(image, values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]);
}

void notifyLayerStackChanged(bool structureChanged)
{
    if (auto slot = hostTable().NotifyLayerStackChanged)
        slot(structureChanged);
}

void notifyCurrentLayerChanged()
{
    if (auto slot = hostTable().NotifyCurrentLayerChanged)
        slot();
}

void notifyImagePlaneChanged(void* image)
{
    if (auto slot = hostTable().NotifyImagePlaneChanged)
        slot(image);
}

void printStatus(const char* text)
{
    if (auto slot = hostTable().PrintStatus)
        slot(text);
}

void delayedNotifyImagePlaneChanged()
{
    if (auto slot = hostTable().DelayedNotifyImagePlaneChanged)
        slot();
}

bool isBusy()
{
    auto slot = hostTable().IsBusy;
    // An empty slot reads as not busy, so a host without it does not hold callers back.
    return slot && slot() != 0;
}

} // namespace PaintCoreHost
