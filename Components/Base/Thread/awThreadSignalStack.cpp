#include "awThreadSignalStack.h"

#include <atomic>
#include <csignal>
#include <sys/mman.h>

namespace awThread {

namespace {

std::atomic<std::size_t> s_bytes{0};

// The calling thread's own stack: mapped at entry, given back at thread end with the stack the
// thread had before restored, so that whoever installed that one (a sanitizer's thread start)
// finds it again when it cleans up.
struct ThreadSignalStack {
    void* memory = nullptr;
    std::size_t bytes = 0;
    stack_t previous{};

    ~ThreadSignalStack()
    {
        if (!memory)
            return;
        if (!(previous.ss_flags & SS_DISABLE) && previous.ss_sp) {
            (void)::sigaltstack(&previous, nullptr);
        } else {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            (void)::sigaltstack(&off, nullptr);
        }
        (void)::munmap(memory, bytes);
    }
};

thread_local ThreadSignalStack t_stack;

}  // namespace

void SignalStack::sEnable(std::size_t bytes) { s_bytes.store(bytes); }

std::size_t SignalStack::sBytes() { return s_bytes.load(); }

bool SignalStack::sEnterThread()
{
    const std::size_t bytes = s_bytes.load();
    if (bytes == 0)
        return false;
    if (t_stack.memory)
        return true;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0)
        return false;
    // Already on it (a handler calling in), or one at least as large: kept.
    if (current.ss_flags & SS_ONSTACK)
        return false;
    if (!(current.ss_flags & SS_DISABLE) && current.ss_size >= bytes)
        return true;
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    stack_t mine{};
    mine.ss_sp = memory;
    mine.ss_size = bytes;
    if (::sigaltstack(&mine, nullptr) != 0) {
        (void)::munmap(memory, bytes);
        return false;
    }
    t_stack.previous = current;
    t_stack.bytes = bytes;
    t_stack.memory = memory;
    return true;
}

}  // namespace awThread
