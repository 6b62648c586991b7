#pragma once
// Walking the kernel's rings: records whose first fields (after the class id, for kernel objects)
// are next and prev, circular, a lone record linking to itself. A ring broken by a null link ends
// there.

// Each record of the ring from first once; the visit may free the record it is given.
template <class Record, class Visit>
void ag_ring_for_each(Record* first, Visit visit)
{
    for (Record* r = first; r;) {
        Record* next = r->next;
        visit(r);
        if (next == first)
            break;
        r = next;
    }
}

// The number of records of the ring (0 for none).
template <class Record>
int ag_ring_length(Record* first)
{
    int n = 0;
    ag_ring_for_each(first, [&](Record*) { ++n; });
    return n;
}

// The record n steps from first along next (n < 0: -n steps along prev); null where the ring ends.
template <class Record>
Record* ag_ring_step(Record* first, int n)
{
    Record* r = first;
    for (; r && n > 0; --n)
        r = r->next;
    for (; r && n < 0; ++n)
        r = r->prev;
    return r;
}
