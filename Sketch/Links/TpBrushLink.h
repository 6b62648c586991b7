#pragma once
// What the application's actions and events need of the brush tool. The brush tool installs its
// link at start-up; until then (and in tests that install none) callers fall back to the stock
// 2B pencil, which is also what the brush tool answers before any preset was made effective.

class awBrushPreset;

class TpBrushLink {
public:
    virtual ~TpBrushLink();

    // The preset in force: the effective preset of the brush tool.
    virtual const awBrushPreset& GetBrushPreset() = 0;
    // The eraser end of the pen came into use, or went out of use; false (nothing changed) when
    // the brush it would make effective is not in the brush library.
    virtual bool DoFlip() { return false; }
    virtual bool DoUnflip() { return false; }
    // The id of the brush chosen last (0 before any).
    virtual unsigned getQueueHead() { return 0; }

    // Not owned; null removes the link.
    static void sInstall(TpBrushLink* link);
    static TpBrushLink* sInstalled();
};
