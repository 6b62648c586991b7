/*
 * Decides at start-up whether to warn about software rendering: run filters by the kind of start,
 * asks for the renderer's name, classifies it and shows one message box.
 */
#include "TpGraphicsCheck.h"

#include "awAlertMessage.h"
#include "awResourceManager.h"

bool TpGraphicsCheck::isSoftwareRenderer(const std::string& renderer)
{
    if (renderer.empty())
        return true;
    // Matched as a substring because the driver's string carries more than the bare name, such as
    // compiler details after "llvmpipe".
    for (const char* software : {"llvmpipe", "softpipe", "swrast"})
        if (renderer.find(software) != std::string::npos)
            return true;
    return false;
}

bool TpGraphicsCheck::run(bool firstStart, bool headless, bool testRun, RendererQuery query)
{
    // The order matters: query is called only once the start qualifies and the pointer is not
    // null, so other starts never pay for an OpenGL context.
    if (!shouldAsk(firstStart, headless, testRun) || !query || !isSoftwareRenderer(query()))
        return false;
    // The check may run before a resource manager exists, and the texts below are looked up
    // through it.
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    awResourceManager* resources = awResourceManager::_theOne;
    const awString::IString title = resources->localizedString(awString::IString(
        L"Your computer's graphics card does not meet the minimum requirements for Varnholt Velloquine Pro. You need a "
        L"hardware-accelerated video card with at least 32 Mb of video memory."));
    const awString::IString message =
        resources->localizedString(awString::IString(L"Velloquine Pro will not function correctly and will be unacceptably slow."));
    (void)awAlertMessage::showMessageDialog(title, message, awAlertMessage::eWarning, awAlertMessage::eButtonsOK,
                                            awAlertMessage::eOK, awString::IString());
    return true;
}
