#pragma once
// The hand-over of screen captures needs no restarting here: its folder and the application's
// socket serve as long as the application runs.

class TpSketchSnapshotManager {
public:
    static bool restart() { return true; }
};
