#pragma once
// The application's side of the paint engine's host table: PntCallBackInitialize fills the 65
// slots once with the SID_TP_* functions below and installs the table in the engine (which
// copies it, and hands slots 10, 11, 28 and 63 on to image storage). Slots 42 to 49 and 51 to 54
// (the geometry kernel) and 46, 55, 56, 57 stay empty. Viewers are TpLSVBase objects made by the
// viewer factory; the timers are TpEngineTimers'. Main thread only.

#include "BrushParameters.h"
#include "PntHostCallbacks.h"
#include "StrokeParameters.h"

extern "C" void PntCallBackInitialize();

namespace TpHostCallbacks {
// The table PntCallBackInitialize installed (filled on first use).
const PntHostCallbacks& sHostTable();
// A view of that many pixels exists: slot 12 answers the largest seen, at least 1920 x 1280.
void sNoteViewSize(int width, int height);
// The engine brush a new canvas opens with.
void sOpeningStroke(StrokeParameters& stroke);
void sOpeningBrush(BrushParameters& brush);
} // namespace TpHostCallbacks

// The installed functions, by slot.
int SID_TP_GetBackgroundColor();                                                       // 0
void SID_TP_RedrawAll();                                                               // 1
void SID_TP_GetImageOrigin(void* image, int& x, int& y, float& scaleX, float& scaleY); // 2
void SID_TP_GetImageSize(void* image, int& width, int& height);                        // 3
int SID_TP_IsImageAboveGeometry(void* image);                                          // 4
unsigned int* SID_TP_GetImageData(void* image);                                        // 5
int SID_TP_IsImageBlank(void* image);                                                  // 6
void SID_TP_SetImageBlank(void* image, bool blank);                                    // 7
std::uint64_t SID_TP_TotalPhysicalMemory();                                            // 10
std::uint64_t SID_TP_AvailablePhysicalMemory();                                        // 11
void SID_TP_GetDisplaySize(int& width, int& height);                                   // 12
int SID_TP_MouseButtonPressed();                                                       // 13
void SID_TP_ForceUpdate(void* viewer);                                                 // 14
void SID_TP_ForceSelMaskUpdate(void* viewer, bool flag);                               // 15
void SID_TP_SendTimerRefreshMsg(void* viewer);                                         // 16
void SID_TP_SetupTimerRefreshEventHandler();                                           // 17
void SID_TP_BeginTimerBasedUpdate(void* viewer, int milliseconds);                     // 18
void SID_TP_EndTimerBasedUpdate(void* viewer);                                         // 19
int SID_TP_TimeToUpdate(void* viewer);                                                 // 20
ViewerParms* SID_TP_GetViewerParms(void* viewer);                                      // 21
void* SID_TP_AllocateViewer(int layerStackHandle, const ViewerParms& parms);           // 22
void SID_TP_ReferenceViewer(void* viewer);                                             // 23
void SID_TP_UnReferenceViewer(void* viewer);                                           // 24
void SID_TP_SetViewerParms(void* viewer, const ViewerParms& parms);                    // 25
void* SID_TP_GetViewerImage(void* viewer);                                             // 26
int SID_TP_VerifyLSH(int layerStackHandle);                                            // 27
int SID_TP_CellDebug();                                                                // 28
int SID_TP_ConfirmBox(int, int, int, int* answer, char* text);                         // 30
char* SID_GetSwapFileName();                                                           // 63
int SID_TP_IsBusy();                                                                   // 64
