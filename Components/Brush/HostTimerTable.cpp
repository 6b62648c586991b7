/*
 * Keeps repeating timers in a fixed array, where an id is the index plus one and zero marks a free
 * entry. start fills an entry and may raise the scan limit, stop empties one and may lower it, and
 * tick walks up to that limit. One mutex guards each table's entries, while the hold count is an
 * atomic shared by all tables.
 */
#include "HostTimerTable.h"

std::atomic<int> HostTimerTable::sm_holds{0};

HostTimerTable::Hold::Hold() { ++sm_holds; }

HostTimerTable::Hold::~Hold() { --sm_holds; }

int HostTimerTable::start(double now, int milliseconds, Callback callback, void* data)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    int index = -1;
    // The hinted entry may have been taken again since it was freed, so its id is checked first.
    if (m_reuseHint >= 0 && m_reuseHint < kTimers && m_entries[m_reuseHint].id <= 0) {
        index = m_reuseHint;
    } else {
        for (int i = 0; i < kTimers; ++i) {
            if (m_entries[i].id <= 0) {
                index = i;
                break;
            }
        }
    }
    if (index < 0)
        return -1;
    Entry& e = m_entries[index];
    e.callback = callback;
    e.data = data;
    e.id = index + 1;
    e.interval = milliseconds * 0.001;
    e.due = now + e.interval;
    if (index > m_scanLimit)
        m_scanLimit = index;
    return index + 1;
}

void HostTimerTable::stop(int id)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (id < 1 || id > kTimers || m_entries[id - 1].id <= 0)
        return;
    const int index = id - 1;
    m_entries[index] = Entry{};
    m_reuseHint = index;
    // The limit is only an upper bound: the entry below may be free too, and tick skips empty
    // entries.
    if (index == m_scanLimit) {
        m_scanLimit = index - 1;
        return;
    }
    for (int i = kTimers - 1; i >= 0; --i) {
        if (m_entries[i].callback) {
            m_scanLimit = i;
            break;
        }
    }
}

void HostTimerTable::tick(double now)
{
    if (sHeld())
        return;
    std::unique_lock<std::mutex> guard(m_lock);
    // The limit is read again after every callback: a timer started from a callback at a
    // higher entry is examined in the same walk (and is not yet due).
    for (int i = 0; i <= m_scanLimit && i < kTimers; ++i) {
        Entry& e = m_entries[i];
        if (e.callback && e.due <= now) {
            // Set before the callback, so a stop or restart made inside it is not overwritten.
            // With a 0.25 s interval, a tick at 10.6 gives 10.85.
            e.due = now + e.interval;
            // Copied under the lock, because the entry may be cleared or reused once it is
            // released.
            const Callback callback = e.callback;
            void* const data = e.data;
            // Callbacks start and stop timers, their own included.
            guard.unlock();
            callback(data);
            guard.lock();
        }
    }
}

bool HostTimerTable::isRunning(int id) const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return id >= 1 && id <= kTimers && m_entries[id - 1].id > 0;
}

int HostTimerTable::runningCount() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    int n = 0;
    for (const Entry& e : m_entries)
        n += e.id > 0 ? 1 : 0;
    return n;
}

void HostTimerTable::clear()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    for (Entry& e : m_entries)
        e = Entry{};
    m_scanLimit = 0;
    m_reuseHint = 0;
}
