#ifndef AW_OS_SYSTEMERRORIMPL_H
#define AW_OS_SYSTEMERRORIMPL_H

namespace awOS {

// The system's text for an error number, or "unknown error" when it has none. Thread-safe and
// not translated (the texts are those of the C library's English table).
const char* systemMessageImpl(int errorNumber);

} // namespace awOS

#endif
