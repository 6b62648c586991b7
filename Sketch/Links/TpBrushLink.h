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
    // The pen was turned to its eraser end (DoFlip) or back (DoUnflip): the tool changes to the
    // eraser preset or back to the brush it had.
    virtual void DoFlip() = 0;
    virtual void DoUnflip() = 0;

    // Not owned; null removes the link.
    static void sInstall(TpBrushLink* link);
    static TpBrushLink* sInstalled();
};
