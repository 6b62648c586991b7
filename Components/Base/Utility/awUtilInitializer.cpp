#include "awUtilInitializer.h"

#include <algorithm>
#include <mutex>

namespace awUtil {

namespace {

struct InitializerRegistryImpl {
    std::mutex mutex;
    std::vector<Initializer*> list;
};

// Made on first use and never destroyed: initializers are usually static objects whose
// destructors may run after any other static's at exit, and they still unregister here.
InitializerRegistryImpl& initializerRegistry()
{
    static InitializerRegistryImpl* registry = new InitializerRegistryImpl;
    return *registry;
}

} // namespace

Initializer::Initializer(const char* header) : m_header(header) {}

Initializer::~Initializer()
{
    InitializerRegistryImpl& registry = initializerRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::erase(registry.list, this);
}

void Initializer::finalize() {}

void Initializer::addInit()
{
    InitializerRegistryImpl& registry = initializerRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (std::find(registry.list.begin(), registry.list.end(), this) == registry.list.end())
        registry.list.push_back(this);
}

std::vector<Initializer*> Initializer::sList()
{
    InitializerRegistryImpl& registry = initializerRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.list;
}

} // namespace awUtil
