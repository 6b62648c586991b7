/*
 * Feeds Qt's tablet events to the shared TpTabletManager: handleEvent passes on proximity changes,
 * and pressureOf turns a sample's pressure into the filtered one.
 */
#include "TpQtTabletManager.h"

#include "TpTabletManager.h"

#include "TpressureFilter.h"

#include <QPointingDevice>
#include <QTabletEvent>

void TpQtTabletManager::startup() { TpTabletManager::startup(); }

void TpQtTabletManager::shutdown() { TpTabletManager::shutdown(); }

bool TpQtTabletManager::handleEvent(QTabletEvent& event)
{
    const bool entering = event.type() == QEvent::TabletEnterProximity;
    if (!entering && event.type() != QEvent::TabletLeaveProximity)
        return false;
    if (TpTabletManager* tablet = TpTabletManager::instance())
        tablet->handleProximity(entering, event.pointerType() == QPointingDevice::PointerType::Eraser);
    return true;
}

float TpQtTabletManager::pressureOf(const QTabletEvent& event)
{
    const int raw = TpressureFilter::sRawFromUnit(event.pressure());
    TpTabletManager* tablet = TpTabletManager::instance();
    if (!tablet)
        return TpTabletManager::filteredPressureOf(raw);
    // The sample goes in before pressure() is read, which takes no argument; asking twice for one
    // event would feed it in twice.
    tablet->handlePointer(raw);
    return TpTabletManager::pressure();
}
