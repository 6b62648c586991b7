#pragma once

namespace awOS {

// Blocks the calling thread for ms milliseconds (nothing for 0 or less). A signal delivered to
// the thread ends the sleep early.
void sleep(int ms);

}  // namespace awOS
