#pragma once
// An image adjustment of the current layer (brightness and contrast, hue, saturation and
// lightness, colour balance, grayscale, invert), one undo step "AdjustColor" whose pixels come
// back through the paint record it receives; the command itself does nothing on undo and redo.

#include "awUndoCommand.h"

class ColorAdjustParm;

class TpAdjustColorCommand : public awUndo::Command {
public:
    enum AdjustType { eBrightnessContrast = 0,
                      eHueSaturationLightness = 1,
                      eColorBalance = 2,
                      eGrayscale = 3,
                      eInvert = 4 };

    explicit TpAdjustColorCommand(awUndo::Group* group) : awUndo::Command(group, nullptr) {}

    // values holds p1 to p4 (as many as the type reads). False without an undo manager.
    static bool performCommand(int type, const float* values);
    // The engine's adjustment record for a type and its values; any unknown type inverts.
    static void sFillParm(int type, const float* values, ColorAdjustParm& parm);

    bool commandDoIt() override { return true; }
    bool commandUndoIt() override { return true; }
};
