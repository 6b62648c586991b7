// Faults made on purpose, one per mode, that a sanitizer build must report: CTest runs each mode
// and passes only when the sanitizer's report appears, so a configuration that lost a sanitizer
// (or a suppression that hides too much) fails the run instead of passing quietly.
//
//   leak        one object from new that nothing points to at exit (LeakSanitizer)
//   float-cast  a double far outside the range of int converted to int (UndefinedBehaviorSanitizer)
//   race        two threads writing one int without a lock (ThreadSanitizer)

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

int* volatile gLost = nullptr;
int gShared = 0;

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "leak") == 0) {
        gLost = new int[4];
        gLost = nullptr;
        return 0;
    }
    if (std::strcmp(mode, "float-cast") == 0) {
        volatile double big = 1e20;
        volatile int cut = static_cast<int>(big);
        return cut == 0 ? 0 : 1;
    }
    if (std::strcmp(mode, "race") == 0) {
        std::thread other([] { ++gShared; });
        ++gShared;
        other.join();
        return 0;
    }
    std::fprintf(stderr, "usage: %s leak|float-cast|race\n", argv[0]);
    return 2;
}
