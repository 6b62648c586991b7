/*
 * Replaces the kernel's read, write, print and memory hooks with versions that work on memory and
 * count. The hooks are plain functions, so printed text, counters and the failure countdown live
 * in variables shared by the whole file. Installers save the previous hooks when built and restore
 * them when destroyed, so nested ones must go in reverse order.
 */
#include "agTestStream.h"

#include "agKernel.h"

#include <cstdlib>
#include <cstring>

namespace {

std::string sPrinted;
int sAllocations = 0;
int sFrees = 0;
// Negative means no forced failure. Once it reaches 0 it stays there, so further allocations keep
// failing until it is set again.
int sFailAfter = -1;

std::size_t memoryRead(void* buffer, std::size_t size, std::size_t count, void* handle)
{
    auto* stream = static_cast<agTestMemoryStream*>(handle);
    if (size == 0)
        return 0;
    // Counts whole items only: with 10 bytes left and size 4, two items are read and 2 bytes
    // remain. position must not pass the end, or the unsigned subtraction would wrap.
    const std::size_t available = (stream->bytes.size() - stream->position) / size;
    const std::size_t items = count < available ? count : available;
    if (items)
        std::memcpy(buffer, stream->bytes.data() + stream->position, items * size);
    stream->position += items * size;
    return items;
}

std::size_t memoryWrite(const void* buffer, std::size_t size, std::size_t count, void* handle)
{
    auto* stream = static_cast<agTestMemoryStream*>(handle);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    stream->bytes.insert(stream->bytes.end(), bytes, bytes + size * count);
    return count;
}

void memoryPrint(const char* text) { sPrinted += text; }

void* countingAlloc(std::size_t bytes)
{
    if (sFailAfter == 0)
        return nullptr;
    if (sFailAfter > 0)
        --sFailAfter;
    ++sAllocations;
    return std::malloc(bytes);
}

void countingFree(void** block, std::size_t)
{
    // A null block is neither counted nor freed, so frees() counts blocks really released.
    if (block && *block) {
        ++sFrees;
        std::free(*block);
        *block = nullptr;
    }
}

} // namespace

agTestMemoryHooks::agTestMemoryHooks()
{
    ag_init();
    m_read = ag_init_fread(&memoryRead);
    m_write = ag_init_fwrite(&memoryWrite);
    m_print = ag_init_prstr(&memoryPrint);
    sPrinted.clear();
}

agTestMemoryHooks::~agTestMemoryHooks()
{
    ag_init_fread(m_read);
    ag_init_fwrite(m_write);
    ag_init_prstr(m_print);
}

std::string agTestMemoryHooks::takePrinted()
{
    std::string printed;
    // The swap also empties the shared text, so the next call returns only what is printed after
    // this one.
    printed.swap(sPrinted);
    return printed;
}

// Swapping with a temporary gives up the string's buffer too, which clear() need not do.
agTestPrintedDropper::~agTestPrintedDropper() { std::string().swap(sPrinted); }

// The current hooks are saved by the initialisers before the body replaces them. countingFree ends
// in std::free, so blocks released while it is installed must come from malloc.
agTestCountingAllocator::agTestCountingAllocator() : m_alloc(ag_al_mem), m_free(ag_dal_mem)
{
    sAllocations = sFrees = 0;
    sFailAfter = -1;
    ag_al_mem = &countingAlloc;
    ag_dal_mem = &countingFree;
}

agTestCountingAllocator::~agTestCountingAllocator()
{
    ag_al_mem = m_alloc;
    ag_dal_mem = m_free;
    sFailAfter = -1;
}

int agTestCountingAllocator::allocations() { return sAllocations; }
int agTestCountingAllocator::frees() { return sFrees; }
void agTestCountingAllocator::failAfter(int successes) { sFailAfter = successes; }
