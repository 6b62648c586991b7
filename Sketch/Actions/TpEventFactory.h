#pragma once
// The application's event factory: rebuilds a recorded event from its type code. The codes are
// stored in recordings and never change meaning. The application installs it at start-up
// (sInstall), before any recording is read.

#include "awEventFactory.h"

class TpEventFactory final : public awEventFactory {
public:
    // A new event in its default state (owned by the caller), or null for a code not in the
    // table.
    awActionEvent* createEvent(std::uint16_t code) override;

    // The one factory, made on first use.
    static TpEventFactory* instance();
    // Makes it awEventFactory::instance().
    static void sInstall();
};
