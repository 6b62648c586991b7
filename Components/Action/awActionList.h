#pragma once
// An ordered list of actions with a read cursor. It does not own the actions: its holder
// deletes them.

#include <vector>

class awAction;

class awActionList {
public:
    // The first entry (the cursor moves there), or null when empty.
    awAction* getFirst();
    // Advances the cursor; the entry there, or null past the end.
    awAction* getNext();
    // The entry after the cursor without moving it, or null.
    awAction* peekNext() const;
    void addAction(awAction* action) { m_actions.push_back(action); }
    // Forgets every entry without deleting it.
    void clearList();
    int numItems() const { return static_cast<int>(m_actions.size()); }
    awAction* at(int index) const { return m_actions[static_cast<unsigned>(index)]; }

private:
    std::vector<awAction*> m_actions;
    // Before getFirst the cursor stands before the first entry.
    long m_cursor = -1;
};
