// The global allocation operators, routed through the paint-core memory manager. Sanitizer
// builds leave them to the system (VQ_ROUTE_GLOBAL_NEW unset) so that the sanitizer sees every
// allocation. The aligned forms (std::align_val_t) always stay with the system: the manager
// guarantees 16-byte alignment only, and those forms never meet the manager's memory.
#include "PCoreMemMgr.h"

#include <new>

// PCoreMemMgr::startup() calls this, which keeps this object file in every link that uses the
// manager; a replacement operator in a static library is otherwise dropped by the linker.
bool PCoreMemMgr::routesGlobalOperators()
{
#if VQ_ROUTE_GLOBAL_NEW
    return true;
#else
    return false;
#endif
}

#if VQ_ROUTE_GLOBAL_NEW

void* operator new(std::size_t size) { return PCoreNew(size); }
void* operator new[](std::size_t size) { return PCoreNew(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return PCoreNewNoThrow(size); }
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept { return PCoreNewNoThrow(size); }

void operator delete(void* p) noexcept { PCoreDelete(p); }
void operator delete[](void* p) noexcept { PCoreDelete(p); }
void operator delete(void* p, std::size_t) noexcept { PCoreDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { PCoreDelete(p); }
void operator delete(void* p, std::nothrow_t const&) noexcept { PCoreDelete(p); }
void operator delete[](void* p, std::nothrow_t const&) noexcept { PCoreDelete(p); }

#endif
