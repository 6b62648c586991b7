/*
 * Looks up the trace switch once, then forwards marks while it is on.
 */
#include "TpPenTrace.h"

#include "awUtilStartupTrace.h"

#include <cstdlib>

namespace TpPenTrace {

bool enabled()
{
    // Presence alone counts, so an empty value also enables the trace.
    static const bool on = std::getenv("VQ_PEN_TRACE") != nullptr;
    return on;
}

void mark(const char* what)
{
    if (enabled())
        awUtil::StartupTrace::markAs("pen-trace", what);
}

} // namespace TpPenTrace
