#pragma once
// The pen signals of the canvas tools. The canvas controller emits them for the samples no
// earlier receiver took; the tools connect while they are switched on. They live beside the
// tool link (TpToolLink::sPenSignals) so that the controller can emit them whether or not a
// tool manager exists. Emitted synchronously on the main thread.

#include "TpPenEvent.h"
#include "TpScrollBarMessage.h"

#include "awRTBSignal.h"

struct TpPenSignals {
    awRTB::SignalArg<const TpPenEvent&> penDragSignal;
    awRTB::SignalArg<const TpPenEvent&> penMoveInAirSignal;
    // Before or after the view transform changes.
    awRTB::SignalVoid canvasViewChangedSignal;
    awRTB::SignalArg<const TpPenEvent&> penDownSignal;
    awRTB::SignalArg<const TpPenEvent&> penUpSignal;
    // Not emitted by the canvas; the brush tool listens.
    awRTB::SignalVoid penExitSignal;
    awRTB::SignalVoid penHoverSignal;
    // The pen's eraser end came into use, or went out of use.
    awRTB::SignalVoid penFlipSignal;
    awRTB::SignalVoid penUnflipSignal;
    awRTB::SignalArg<const TpScrollBarMessage&> scrollBarSignal;
    awRTB::SignalVoid updateScrollBarSignal;
    // The lagoon's own: the pen over the lagoon.
    awRTB::SignalArg<const TpPenEvent&> penMoveOverLagoonSignal;
    awRTB::SignalArg<const TpPenEvent&> penDownOverLagoonSignal;
    awRTB::SignalArg<const TpPenEvent&> penUpOverLagoonSignal;
    awRTB::SignalVoid resizedSignal;
    // Simulated pen samples of the keyboard-driven strokes; the canvas controller listens.
    awRTB::SignalArg<const TpPenEvent&> fakePenDownSignal;
    awRTB::SignalArg<const TpPenEvent&> fakePenUpSignal;
};
