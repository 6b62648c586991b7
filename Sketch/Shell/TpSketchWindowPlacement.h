#pragma once
// Where the drawing window opens: the frame kept from the last run when it still lies on a
// screen, else the whole work area of the first screen (its menu bar and the tool strip then have
// room). Rectangles are screen pixels, y counted down from the top of the virtual desktop (the
// window system's own), and stand for the window's inside, below its title bar. Pure rules;
// the Qt window controller reads and keeps the values. Any thread.

#include "awRect.h"

#include <vector>

class TpSketchWindowPlacement {
public:
    // Smaller than this a kept frame is taken for none (the preference's default is empty).
    static constexpr int kSmallestSide = 200;
    // How much of a kept frame's top band must lie on a work area for the window to be reached
    // by its title bar there.
    static constexpr int kReachableBand = 40;

    // The frame to open with. workAreas: each screen's area free of panels and docks, the first
    // one the primary screen's; kept: the frame the last run left (empty when none). A kept frame
    // larger than the work area it lies on is reduced to it and moved inside it; one whose top
    // band lies on no work area (a screen removed since) is not used. Without work areas the
    // kept frame, or else an empty one, is answered.
    static awRect sFrameAtStart(const std::vector<awRect>& workAreas, const awRect& kept);
    // Whether the kept frame is used as it stands or adjusted (false: the first start's frame).
    static bool sUsable(const std::vector<awRect>& workAreas, const awRect& kept);
};
