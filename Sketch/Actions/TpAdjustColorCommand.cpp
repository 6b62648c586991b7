/*
 * Turns an adjustment type and its float values into the engine's parameter object and applies it
 * to the current layer as one undoable step. The undo group is put in force before the engine runs
 * and taken out straight after, then the canvas is redrawn.
 */
#include "TpAdjustColorCommand.h"

#include "ColorAdjustParm.h"
#include "ImageAnalysisData.h"
#include "Layer.h"
#include "PaintManager.h"
#include "TpCommandSupport.h"
#include "TpPaintCoreCommand.h"
#include "awBusyCursor.h"
#include "awUndoManager.h"

#include <cmath>

// The type decides how many floats are read from p: two for brightness and contrast, three for
// hue, saturation and lightness, four for colour balance, none for the others.
void TpAdjustColorCommand::sFillParm(int type, const float* p, ColorAdjustParm& parm)
{
    switch (type) {
    case eBrightnessContrast:
        parm.AccumulateBrightnessAndContrastParm(ColorAdjustParm::eAllRanges, p[0], p[1]);
        parm.SetAdjustType(ColorAdjustParm::eBrightnessContrast);
        break;
    case eHueSaturationLightness: {
        parm.SetAdjustHueType(ColorAdjustParm::eHueShift);
        // The amount goes in the second element and the hue changes sign: p = {30, 0.2, 0} gives
        // hue {0, -30}, saturation {0, 0.2} and lightness {0, 0.01}.
        const float hue[2] = {0.0f, -p[0]};
        const float saturation[2] = {0.0f, p[1]};
        // A lightness of exactly 0 goes to the engine as 0.01.
        const float lightness[2] = {0.0f, p[2] == 0.0f ? 0.01f : p[2]};
        parm.AccumulateAllColorParm(false, hue, saturation, lightness);
        parm.SetAdjustType(ColorAdjustParm::eHSLAllColor);
        break;
    }
    case eColorBalance:
        // The sign picks one end of each colour pair and the size gives the strength: p[0] = -0.3
        // adds 0.3 of cyan. Zero falls to the second colour with strength 0.
        parm.AccumulateColorBalanceParm(ColorAdjustParm::eAllRanges,
                                        p[0] > 0.0f ? ColorAdjustParm::eRed : ColorAdjustParm::eCyan, std::fabs(p[0]));
        parm.AccumulateColorBalanceParm(ColorAdjustParm::eAllRanges,
                                        p[1] > 0.0f ? ColorAdjustParm::eGreen : ColorAdjustParm::eMagenta,
                                        std::fabs(p[1]));
        parm.AccumulateColorBalanceParm(ColorAdjustParm::eAllRanges,
                                        p[2] > 0.0f ? ColorAdjustParm::eBlue : ColorAdjustParm::eYellow,
                                        std::fabs(p[2]));
        parm.SetColorBalanceAddHueToGray(p[3] > 0.0f);
        parm.SetAdjustType(ColorAdjustParm::eColorBalance);
        break;
    case eGrayscale: {
        parm.SetAdjustHueType(ColorAdjustParm::eHueShift);
        const float hue[2] = {0.0f, 0.0f};
        const float saturation[2] = {0.0f, -1.0f};
        const float lightness[2] = {0.0f, 0.1f};
        parm.AccumulateAllColorParm(false, hue, saturation, lightness);
        parm.SetAdjustType(ColorAdjustParm::eHSLAllColor);
        break;
    }
    // Any type without a case of its own inverts the colours, so a new type needs its case above.
    default:
        parm.SetAdjustType(ColorAdjustParm::eInvert);
        break;
    }
}

bool TpAdjustColorCommand::performCommand(int type, const float* values)
{
    // Tested before anything is touched, so a call without an undo manager leaves the brush
    // preview alone.
    if (awUndo::getInstalledManager() == nullptr)
        return false;
    PaintCore.ClearBrushPreview();
    awUndo::Group* group = TpCommandSupport::newGroup("AdjustColor");
    if (group == nullptr)
        return false;
    TpPaintCoreCommand::setUndoGroup(group);
    auto* command = new TpAdjustColorCommand(group);
    {
        awBusyCursor busy;
        ColorAdjustParm parm;
        sFillParm(type, values, parm);
        aw::Reference<ImageAnalysisData> analysis;
        PaintCore.ColorAdjust(Layer::sHandleFromId(Layer::kCurrentLayer), PaintManager::kCurrentSlot, &parm,
                              analysis);
    }
    // Ends the group's hold, so that later engine work is not filed under this adjustment.
    TpPaintCoreCommand::setUndoGroup(nullptr);
    const int slot = PaintCore.GetCurrentLayerStack();
    PaintCore.DamageScreenRegion(PaintCore.GetCanvasScrnBounds(slot), true, slot);
    PaintCore.ForceUpdate();
    // The result is that of the command; what ColorAdjust() did is not checked.
    return command->commandDoIt();
}
