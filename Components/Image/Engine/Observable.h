#pragma once
// The subject side of the engine's subject-observer pair: stamps and brush-shape images notify
// their observers (the page cache among them) when they change. The observable does not own
// its observers. Not synchronised: used on one thread at a time.

#include "Observer.h"
#include "PaintList.h"

class Observable {
public:
    Observable() = default;
    // Calls disconnect(this) of every observer still attached, in attachment order.
    virtual ~Observable();
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    // Appends o; attaching the same observer twice makes two entries (and two updates).
    virtual void attach(Observer* o);
    // Removes the first entry equal to o; nothing when there is none.
    virtual void detach(Observer* o);
    // Calls update(this) of each observer attached when the notification began, in order,
    // provided it is still attached when its turn comes: an observer detached by an earlier
    // update is skipped, one attached during the notification waits for the next one.
    virtual void notify();

    int getObserverCount() const { return m_observers ? m_observers->getCount() : 0; }

private:
    PaintList<Observer*>* m_observers = nullptr; // made by the first attach
};
