#pragma once
// The icon buttons of one palette block, in the order added and by id, up to a capacity. Owns
// them. Main thread only.

#include <cstdint>
#include <map>
#include <vector>

class TpBrushIconOverlay;

class TpBrushSet {
public:
    explicit TpBrushSet(int capacity);
    ~TpBrushSet();
    TpBrushSet(const TpBrushSet&) = delete;
    TpBrushSet& operator=(const TpBrushSet&) = delete;

    void setCapacity(int capacity) { m_capacity = capacity; }
    int capacity() const { return m_capacity; }
    int total() const { return static_cast<int>(m_order.size()); }
    // The index of the last button; -1 when empty.
    int current() const { return m_current; }
    // False (and the button not kept: the caller still owns it) when the set is full.
    bool addBrush(TpBrushIconOverlay* overlay);
    TpBrushIconOverlay* getBrush(int id) const;
    // Null outside 0 to total() - 1.
    TpBrushIconOverlay* getBrushByIndex(int index) const;
    // Deletes every button.
    bool cleanUp();

private:
    std::map<std::int32_t, TpBrushIconOverlay*> m_byId;
    std::vector<TpBrushIconOverlay*> m_order;
    int m_capacity;
    int m_current = -1;
};
