/*
 * Holds one process-wide factory pointer, with a static fallback that makes instance() never null.
 */
#include "awEventFactory.h"

namespace {

class EmptyEventFactory final : public awEventFactory {
public:
    awActionEvent* createEvent(std::uint16_t) override { return nullptr; }
};

awEventFactory* s_installedEventFactory = nullptr;

} // namespace

awEventFactory::~awEventFactory() = default;

awEventFactory* awEventFactory::instance()
{
    static EmptyEventFactory empty;
    return s_installedEventFactory ? s_installedEventFactory : &empty;
}

// Only the pointer is stored, so the factory must outlive its installation.
void awEventFactory::sInstall(awEventFactory* factory) { s_installedEventFactory = factory; }
