#pragma once
// The base object of the image library. A link has numbered inputs (the links it is derived
// from) and knows its dependents; it keeps its derived attributes up to date lazily: a change
// only marks the link and its dependents altered, and the next resetCheck() recomputes them
// through the virtual reset(). Links take no locks: a link and its inputs are used by one
// thread at a time. A link does not own its inputs or dependents.

#include "ilClassList.h"
#include "ilIndexableList.h"
#include "ilTypes.h"

#include <cstdint>

// Attribute bits of the altered, set and allowed masks.
enum : std::uint32_t {
    ilAttrContents = 0x1,     // inputs or contents: dependents recompute everything
    ilAttrGeneric = 0x2,      // a second generic change
    ilAttrType = 0x4,
    ilAttrOrder = 0x8,
    ilAttrPageSize = 0x10,
    ilAttrXsize = 0x20,
    ilAttrYsize = 0x40,
    ilAttrChannels = 0x80,
    ilAttrZsize = 0x100,
    ilAttrCoordSpace = 0x200,
    ilAttrColorModel = 0x400,
    ilAttrMinPixel = 0x800,
    ilAttrMaxPixel = 0x1000,
    ilAttrValueRange = 0x2000,
    ilAttrFill = 0x4000,
    // Control bits of setAltered:
    ilAltDataOnly = 0x40000000,   // pixel data changed: dependents recompute, this link does not
    ilAltNoPropagate = 0x20000000, // do not pass the change on to the dependents
};

class ilLink {
public:
    static const ilClassList classList; // "ilLink", the root

    ilLink();
    // Detaches the dependents (each drops this link from its inputs and is altered), then
    // drops this link from its own inputs' dependents.
    virtual ~ilLink();
    ilLink(const ilLink&) = delete;
    ilLink& operator=(const ilLink&) = delete;

    // 1 when c is this object's class record, 2 for its parent, ...; 0 when not an ancestor.
    virtual int derivesFrom(const ilClassList* c) const;
    // The object's class name for n <= 0, null for positive n.
    virtual const char* getClassName(int n = 0) const;
    // A fixed description of the class ("Link").
    virtual const char* getDefaultDescription() const;

    // Brings the link up to date: when attributes were altered since the last reset (and no
    // reset is running), recomputes the depth and calls reset(). Returns the status the reset
    // left, which stays until the next reset.
    ilStatus resetCheck();
    // Marks attributes altered (ilAttr... bits, optionally with ilAltDataOnly or
    // ilAltNoPropagate) and passes a contents change on to the dependents once per reset.
    // ilStatusNotAllowed when a bit is not allowed on this object (nothing is marked), else 0.
    ilStatus setAltered(std::uint32_t bits);

    // Makes input (may be null) input number index, replacing an earlier input of that index.
    // 0 when input already was that input; otherwise the result of setAltered(ilAttrContents).
    ilStatus setParent(ilLink* input, int index);
    // ilStatusBadIndex when input is not an input of this link; else alters the link and returns 0 or ilStatusNotAllowed.
    ilStatus removeParent(ilLink* input);
    // The input of that index, or null.
    ilLink* getParent(int index) const;
    // The largest input index, -1 without inputs.
    int getMaxIndex() const;
    // Recomputes the depth: one more than the deepest non-null input (each brought up to date
    // first), 0 without inputs.
    int calcDepth();
    // Deletes the dependents this link made for itself; this system makes none.
    void deleteRelated(int all);

    ilStatus getStatus() const { return m_status; }
    int getDepth() const { return m_depth; }
    std::uint32_t getAlteredMask() const { return m_altered; }
    std::uint32_t getSetMask() const { return m_set; }
    std::uint32_t getAllowedMask() const { return m_allowed; }
    int getNumDependents() const { return m_dependents.getCount(); }
    // Dependent number i (0 <= i < getNumDependents()), or null.
    ilLink* getDependent(int i);

protected:
    // Recomputes the derived attributes; the base has nothing to recompute. Called only by
    // resetCheck, with the resetting bit set so that attribute reads inside return at once.
    virtual void reset();
    // Called once when the link goes from unaltered to altered.
    virtual void alterAction();

    // Set while a reset runs / once an alteration was passed on since the last reset.
    static constexpr std::uint32_t kResetting = 0x80000000u;
    static constexpr std::uint32_t kPropagated = 0x40000000u;

    ilStatus m_status = ilStatusOK;
    std::int32_t m_depth = 0;
    ilIndexableList m_inputs;     // items (input, index)
    ilIndexableList m_dependents; // items (dependent, 0)
    std::uint32_t m_altered = ilAttrContents; // the first attribute read always runs a reset
    std::uint32_t m_set = 0;                  // attributes the owner set explicitly
    std::uint32_t m_allowed = ilAttrContents | ilAttrGeneric;
    // A dependent that takes its inputs as they are skips a change that is exactly ilAttrGeneric.
    bool m_takesInputsAsIs = false;

private:
    ilLinkItem* findInputItem(int index) const;
    ilLinkItem* findInputItem(const ilLink* input) const;
    // Unlinks and frees one item of input's dependents that points at this link.
    void dropFromDependentsOf(ilLink* input);
};
