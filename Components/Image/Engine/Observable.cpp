/*
 * Keeps observers in a list made on demand and walks a copy of it whenever it calls out, so
 * observers may attach or detach from inside the callback.
 */
#include "Observable.h"

Observable::~Observable()
{
    if (!m_observers)
        return;
    // An observer may detach itself inside disconnect; walk a snapshot.
    PaintList<Observer*> snapshot(*m_observers);
    for (int i = 0; i < snapshot.getCount(); ++i)
        snapshot[i]->disconnect(this);
    delete m_observers;
    m_observers = nullptr;
}

void Observable::attach(Observer* o)
{
    if (!m_observers)
        m_observers = new PaintList<Observer*>(ListImpl_best_new_count(5, sizeof(Observer*)));
    m_observers->append(o);
}

void Observable::detach(Observer* o)
{
    if (!m_observers)
        return;
    const int i = m_observers->find(o);
    if (i >= 0)
        m_observers->remove(i);
}

void Observable::notify()
{
    if (!m_observers || m_observers->getCount() == 0)
        return;
    const PaintList<Observer*> snapshot(*m_observers);
    for (int i = 0; i < snapshot.getCount(); ++i) {
        Observer* o = snapshot[i];
        // Searches the live list, not the snapshot: an observer detached by an earlier update may
        // already be destroyed, so its pointer is compared before it is used.
        if (m_observers->find(o) >= 0)
            o->update(this);
    }
}
