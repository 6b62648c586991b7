/*
 * Runs the layer scaling as a progress task with the factors and slot given at construction, and
 * decides when the progress dialog is worth showing.
 */
#include "TpThreadedTaskScaleCanvas.h"

#include "TpScaleCanvasCommand.h"

void TpThreadedTaskScaleCanvas::run(awUtil::AsyncTaskProgress* progress)
{
    TpScaleCanvasCommand::scaleLayers(m_sx, m_sy, m_slot, progress);
}

awString::IString TpThreadedTaskScaleCanvas::getTitle() const { return awString::IString("Scaling...", awString::eUTF8); }

bool TpThreadedTaskScaleCanvas::sShowUI(const awUtil::AsyncTaskProgress::TaskInfo& info)
{
    // A single layer never shows the dialog, whatever its size.
    return info.layers >= 2 && sAtLeast(info, 4000.0);
}

bool TpThreadedTaskScaleCanvas::showUI(const awUtil::AsyncTaskProgress::TaskInfo& info) const { return sShowUI(info); }
