/*
 * Runs the canvas rotation as a progress task and keeps its outcome for the caller.
 */
#include "TpThreadedTaskRotateCanvas.h"

#include "TpRotateCommand.h"
#include "TpThreadedTaskScaleCanvas.h"

void TpThreadedTaskRotateCanvas::run(awUtil::AsyncTaskProgress* progress)
{
    // run returns nothing, so the result is stored for succeeded(), which reads false until this
    // call has returned.
    m_succeeded = TpRotateCommand::perform(m_rotateRight, progress);
}

awString::IString TpThreadedTaskRotateCanvas::getTitle() const { return awString::IString("Rotating...", awString::eUTF8); }

bool TpThreadedTaskRotateCanvas::showUI(const awUtil::AsyncTaskProgress::TaskInfo& info) const
{
    return TpThreadedTaskScaleCanvas::sShowUI(info);
}
