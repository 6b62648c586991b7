/*
 * Keeps a graph of links consistent: an input slot holding a link is matched by one item in that
 * link's dependents, and setParent, removeParent and the destructor edit both sides. Changes
 * travel down the dependents through setAltered, which only marks bits. Recomputation travels the
 * other way: resetCheck calls calcDepth, which brings the inputs up to date before this link's own
 * reset() runs.
 */
#include "ilLink.h"

const ilClassList ilLink::classList = {"ilLink", nullptr};

ilLink::ilLink() = default;

ilLink::~ilLink()
{
    // removeParent(this) calls back into dropFromDependentsOf(this), which frees one item of
    // m_dependents, so the list shrinks each round. A dependent using this link at two indexes has
    // two items here and takes two rounds.
    while (ilLinkItem* item = m_dependents.first()) {
        ilLink* dependent = item->link;
        if (!dependent || dependent->removeParent(this) == ilStatusBadIndex) {
            // A dependent that does not list this link as an input: drop the stale item.
            m_dependents.unlink(item);
            delete item;
        }
    }
    while (ilLinkItem* item = m_inputs.first()) {
        m_inputs.unlink(item);
        if (item->link)
            dropFromDependentsOf(item->link);
        delete item;
    }
}

int ilLink::derivesFrom(const ilClassList* c) const { return classList.find(c); }

const char* ilLink::getClassName(int n) const { return classList.find(n); }

const char* ilLink::getDefaultDescription() const { return "Link"; }

void ilLink::reset() {}

void ilLink::alterAction() {}

ilStatus ilLink::resetCheck()
{
    // The two bookkeeping bits alone do not call for a reset. The kResetting test ends re-entry,
    // when reset() or an input comes back to this link.
    if ((m_altered & ~(kResetting | kPropagated)) == 0 || (m_altered & kResetting))
        return m_status;
    m_altered |= kResetting;
    calcDepth();
    reset();
    // This also clears kPropagated, so the next change is passed on again, and drops bits marked
    // while reset() ran.
    m_altered = 0;
    return m_status;
}

ilStatus ilLink::setAltered(std::uint32_t bits)
{
    if (bits == 0)
        return ilStatusOK;
    const bool dataOnly = (bits & ilAltDataOnly) != 0;
    const bool noPropagate = (bits & ilAltNoPropagate) != 0;
    if (dataOnly || noPropagate) {
        // The control bits must go before anything is stored: ilAltDataOnly has the same value as
        // kPropagated and would otherwise read as "already passed on".
        bits &= ~(ilAltDataOnly | ilAltNoPropagate);
        if (bits == 0)
            bits = ilAttrContents;
    }
    if (bits & ~m_allowed)
        return ilStatusNotAllowed;
    m_set |= bits;
    if (!dataOnly) {
        if (m_altered == 0)
            alterAction();
        m_altered |= bits;
    }
    if ((m_altered & kResetting) || noPropagate || (m_altered & kPropagated))
        return ilStatusOK;
    // A data-only change on an unaltered link leaves m_altered at 0, so it is not recorded as
    // passed on and the next one reaches the dependents too.
    if (m_altered != 0)
        m_altered |= kPropagated;
    for (ilLinkItem* item = m_dependents.first(); item; item = m_dependents.next(item)) {
        ilLink* dependent = item->link;
        if (!dependent || (bits == ilAttrGeneric && dependent->m_takesInputsAsIs))
            continue;
        (void)dependent->setAltered(ilAttrContents); // a dependent's refusal is not the caller's failure
    }
    return ilStatusOK;
}

ilLinkItem* ilLink::findInputItem(int index) const
{
    for (ilLinkItem* item = m_inputs.first(); item; item = m_inputs.next(item))
        if (item->index == index)
            return item;
    return nullptr;
}

ilLinkItem* ilLink::findInputItem(const ilLink* input) const
{
    for (ilLinkItem* item = m_inputs.first(); item; item = m_inputs.next(item))
        if (item->link == input)
            return item;
    return nullptr;
}

void ilLink::dropFromDependentsOf(ilLink* input)
{
    for (ilLinkItem* item = input->m_dependents.first(); item; item = input->m_dependents.next(item)) {
        // Stops after one item, because an input used at two indexes is listed twice and the other
        // slot still needs its entry.
        if (item->link == this) {
            input->m_dependents.unlink(item);
            delete item;
            return;
        }
    }
}

ilStatus ilLink::setParent(ilLink* input, int index)
{
    if (ilLinkItem* item = findInputItem(index)) {
        if (item->link == input)
            return ilStatusOK;
        ilLink* old = item->link;
        item->link = input;
        if (old)
            dropFromDependentsOf(old);
    } else {
        m_inputs.append(new ilLinkItem(input, index));
    }
    // A null input keeps its slot, which getMaxIndex still counts, but has no dependents list to
    // join.
    if (input)
        input->m_dependents.append(new ilLinkItem(this, 0));
    return setAltered(ilAttrContents);
}

ilStatus ilLink::removeParent(ilLink* input)
{
    ilLinkItem* item = findInputItem(input);
    if (!item)
        return ilStatusBadIndex;
    // The other slots keep their numbers: removing the input at index 1 of 0, 1, 2 leaves 0 and 2,
    // and getMaxIndex still returns 2.
    m_inputs.unlink(item);
    delete item;
    if (input)
        dropFromDependentsOf(input);
    return setAltered(ilAttrContents);
}

ilLink* ilLink::getParent(int index) const
{
    const ilLinkItem* item = findInputItem(index);
    return item ? item->link : nullptr;
}

int ilLink::getMaxIndex() const
{
    int maxIndex = -1;
    for (ilLinkItem* item = m_inputs.first(); item; item = m_inputs.next(item))
        if (item->index > maxIndex)
            maxIndex = item->index;
    return maxIndex;
}

int ilLink::calcDepth()
{
    // Inputs at depths 0 and 2 give 3; null inputs are skipped.
    int depth = 0;
    for (ilLinkItem* item = m_inputs.first(); item; item = m_inputs.next(item)) {
        if (!item->link)
            continue;
        (void)item->link->resetCheck(); // only the input's depth is wanted here
        if (item->link->m_depth + 1 > depth)
            depth = item->link->m_depth + 1;
    }
    m_depth = depth;
    return depth;
}

void ilLink::deleteRelated(int) {}

ilLink* ilLink::getDependent(int i)
{
    ilLinkItem* item = m_dependents.findLink(i);
    return item ? item->link : nullptr;
}
