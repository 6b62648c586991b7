/*
 * Keeps one process-wide context pointer and answers with a default context, built on first use,
 * while that pointer is null.
 */
#include "StampDrawContext.h"

namespace {

StampDrawContext* installedContext = nullptr;

} // namespace

StampDrawContext& StampDrawContext::sGet()
{
    static StampDrawContext fallback;
    return installedContext ? *installedContext : fallback;
}

void StampDrawContext::sInstall(StampDrawContext* context) { installedContext = context; }
