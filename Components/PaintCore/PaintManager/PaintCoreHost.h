#pragma once
// The layer stack's and the paint manager's calls into the host (the engine's host table,
// PntHostCallbacks), each with the answer it takes when the host left the slot empty, so that
// callers never test slots themselves. Timers and the debug selector are Brush's (PntHost).
// Main thread only.

struct ViewerParms;

namespace PaintCoreHost {

// Slot 0 as packed bytes R, G, B, A (red in the low byte); opaque white when empty.
unsigned backgroundColor();
// Slot 1.
void redrawAll();
// Slot 3; 2048 by 2048 when empty (the host's answer for a null image).
void imageSize(void* image, int& width, int& height);
// Slot 5; null when empty.
unsigned* imageData(void* image);
// Slot 12; 1920 by 1280 when empty.
void displaySize(int& width, int& height);
// Slot 13; false when empty.
bool mouseButtonPressed();
// Slots 14, 16, 18, 19 and 20 (TimeToUpdate answers 0 when empty).
void forceUpdate(void* viewer);
void sendTimerRefreshMsg(void* viewer);
void beginTimerBasedUpdate(void* viewer, int milliseconds);
void endTimerBasedUpdate(void* viewer);
int timeToUpdate(void* viewer);
// Slots 21 to 26; null viewers and images when empty.
ViewerParms* getViewerParms(void* viewer);
void* allocateViewer(int stackSlot, const ViewerParms& parms);
void referenceViewer(void* viewer);
void unReferenceViewer(void* viewer);
void setViewerParms(void* viewer, const ViewerParms& parms);
void* getViewerImage(void* viewer);
// Slot 27: whether the host's current viewer shows the stack of that slot; true when empty
// (a host without the slot shows one canvas).
bool verifyLSH(int stackSlot);
// Slot 32.
void busyCursor(bool on);
// Slot 33: scales 0..3 then offsets 0..3; scales 1 and offsets 0 when empty.
void imageRGBScaleAndOffset(void* image, float values[8]);
// Slots 36 to 38.
void notifyLayerStackChanged(bool structureChanged);
void notifyCurrentLayerChanged();
void notifyImagePlaneChanged(void* image);
// Slot 40: a message for the user's status line.
void printStatus(const char* text);
// Slot 39.
void delayedNotifyImagePlaneChanged();
// Slot 64; false when empty.
bool isBusy();

} // namespace PaintCoreHost
