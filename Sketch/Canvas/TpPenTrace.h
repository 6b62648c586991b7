#pragma once
// The pen trace: with VQ_PEN_TRACE set in the environment, each mark writes one line to stderr,
// "pen-trace <CLOCK_MONOTONIC ms> <process cpu ms> <what>", at the steps a pen sample takes from
// its event to the swapped frame (event, stroke, paint, upload, drawn, swapped). The pen-to-screen
// benchmark writes its own steps and the ink it saw on the same clock (VQ_PEN_BENCH_LOG), so the
// two line up. Without the variable a mark costs one test of a flag read once. Main thread.
namespace TpPenTrace {

bool enabled();
// `what` is a short label without a newline.
void mark(const char* what);

} // namespace TpPenTrace
