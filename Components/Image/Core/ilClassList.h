#pragma once
// The class record behind getClassName and derivesFrom: one static record per class of the
// image library, chained to its parent's record.

struct ilClassList {
    const char* name;
    const ilClassList* parent; // null for the root ("ilLink")

    // 1 when c is this record, 2 when it is the parent, and so on; 0 when c is not an ancestor.
    int find(const ilClassList* c) const
    {
        int n = 1;
        for (const ilClassList* r = this; r; r = r->parent, ++n)
            if (r == c)
                return n;
        return 0;
    }
    // This class's own name for n <= 0; null for any positive n.
    const char* find(int n) const { return n <= 0 ? name : nullptr; }
};
