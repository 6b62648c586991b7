/*
 * Keeps one process-wide pump pointer; instance() falls back to a static idle pump, so callers can
 * pump without a null check.
 */
#include "awMessagePump.h"

namespace {

class IdleMessagePump final : public awMessagePump {
public:
    void pumpMessages() override {}
};

awMessagePump* s_installedPump = nullptr;

} // namespace

awMessagePump::~awMessagePump() = default;

awMessagePump* awMessagePump::instance()
{
    static IdleMessagePump idle;
    return s_installedPump ? s_installedPump : &idle;
}

void awMessagePump::sInstall(awMessagePump* pump) { s_installedPump = pump; }
