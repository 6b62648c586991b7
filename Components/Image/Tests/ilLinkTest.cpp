/*
 * Exercises how connected image links pass changes on and bring themselves up to date, using a
 * small subclass that counts its resets. The tests join links with setParent, mark one with
 * setAltered, then call resetCheck on the last of the chain, which resets altered inputs before
 * the link itself. Counters and altered masks show which links a change reached. The rest covers
 * input slots, detaching on destruction, class records and the indexed list with its cached
 * position.
 */
#include "ilLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A link that counts its resets and alterations and can fail its reset.
class CountingLink : public ilLink {
public:
    // The second member points to the base's record, so a search can walk from this class to its
    // ancestors.
    static inline const ilClassList classList = {"CountingLink", &ilLink::classList};

    explicit CountingLink(bool takesInputsAsIs = false)
    {
        // setAltered refuses bits missing from m_allowed, so the two attributes that the tests
        // alter have to be added here.
        m_allowed |= ilAttrType | ilAttrOrder;
        m_takesInputsAsIs = takesInputsAsIs;
    }
    int derivesFrom(const ilClassList* c) const override { return classList.find(c); }
    const char* getClassName(int n) const override { return classList.find(n); }

    int resets = 0;
    int alterActions = 0;
    ilStatus failWith = ilStatusOK;
    // The altered mask seen by the last reset (without the resetting bit).
    std::uint32_t alteredAtReset = 0;

protected:
    void reset() override
    {
        ++resets;
        alteredAtReset = m_altered & ~kResetting;
        // ilStatusOK tests as zero and leaves m_status as it was; any other value becomes the
        // status that resetCheck returns.
        if (failWith)
            m_status = failWith;
    }
    void alterAction() override { ++alterActions; }
};

} // namespace

TEST(ilLink, FirstCheckResetsOnceThenOnlyAfterAChange)
{
    CountingLink link;
    // A new link starts out altered, so the first check runs reset without any setAltered call.
    EXPECT_EQ(link.resetCheck(), ilStatusOK);
    EXPECT_EQ(link.resets, 1);
    EXPECT_EQ(link.resetCheck(), ilStatusOK);
    EXPECT_EQ(link.resets, 1);
    EXPECT_EQ(link.getAlteredMask(), 0u);

    EXPECT_EQ(link.setAltered(ilAttrType), ilStatusOK);
    EXPECT_EQ(link.alterActions, 1);
    EXPECT_EQ(link.setAltered(ilAttrOrder), ilStatusOK);
    EXPECT_EQ(link.alterActions, 1); // only on the way from unaltered to altered
    link.resetCheck();
    EXPECT_EQ(link.resets, 2);
    // Both changes came before a single reset, so their bits add up in the mask that the reset
    // sees.
    EXPECT_EQ(link.alteredAtReset & (ilAttrType | ilAttrOrder), ilAttrType | ilAttrOrder);
    EXPECT_EQ(link.getSetMask() & (ilAttrType | ilAttrOrder), ilAttrType | ilAttrOrder);
}

TEST(ilLink, AttributesNotAllowedAreRefused)
{
    CountingLink link;
    // Clears the altered state a new link starts with, so that the zero masks below show that
    // refused calls leave no trace.
    link.resetCheck();
    EXPECT_EQ(link.setAltered(ilAttrFill), ilStatusNotAllowed);
    // One refused bit refuses the whole call: ilAttrType is allowed, yet it is not recorded
    // either.
    EXPECT_EQ(link.setAltered(ilAttrType | ilAttrFill), ilStatusNotAllowed);
    EXPECT_EQ(link.getAlteredMask(), 0u);
    EXPECT_EQ(link.getSetMask(), 0u);
    EXPECT_EQ(link.setAltered(0), ilStatusOK);
}

TEST(ilLink, ResetErrorStaysUntilTheNextReset)
{
    CountingLink link;
    link.failWith = ilStatusBadColorModel;
    EXPECT_EQ(link.resetCheck(), ilStatusBadColorModel);
    EXPECT_EQ(link.resetCheck(), ilStatusBadColorModel);
    EXPECT_EQ(link.getStatus(), ilStatusBadColorModel);
}

TEST(ilLink, ChainOfThreeRecomputesDownstream)
{
    CountingLink first, second, third;
    ASSERT_EQ(second.setParent(&first, 0), ilStatusOK);
    ASSERT_EQ(third.setParent(&second, 0), ilStatusOK);
    EXPECT_EQ(third.resetCheck(), ilStatusOK);
    // Depth grows by one along the chain, from 0 for a link without inputs.
    EXPECT_EQ(third.getDepth(), 2);
    EXPECT_EQ(second.getDepth(), 1);
    EXPECT_EQ(first.getDepth(), 0);
    EXPECT_EQ(first.resets, 1);
    EXPECT_EQ(second.resets, 1);
    EXPECT_EQ(third.resets, 1);

    ASSERT_EQ(first.setAltered(ilAttrType), ilStatusOK);
    // The change reaches third through second at once, before any link is reset.
    EXPECT_NE(second.getAlteredMask(), 0u);
    EXPECT_NE(third.getAlteredMask(), 0u);
    // Bringing the last link up to date brings its inputs up to date first.
    third.resetCheck();
    EXPECT_EQ(first.resets, 2);
    EXPECT_EQ(second.resets, 2);
    EXPECT_EQ(third.resets, 2);
    // Nothing was set on third itself; the change upstream arrives as ilAttrContents.
    EXPECT_EQ(third.alteredAtReset & ilAttrContents, ilAttrContents);
}

TEST(ilLink, DataOnlyChangeAltersDependentsButNotTheLink)
{
    CountingLink first, second;
    second.setParent(&first, 0);
    // Resets first as well, since inputs go before the link, so both start the data change with
    // empty masks.
    second.resetCheck();
    ASSERT_EQ(first.getAlteredMask(), 0u);

    EXPECT_EQ(first.setAltered(ilAltDataOnly), ilStatusOK);
    EXPECT_EQ(first.getAlteredMask(), 0u);
    second.resetCheck();
    // The data change leaves first nothing to recompute, so its count stays at 1 while second goes
    // from 1 to 2.
    EXPECT_EQ(first.resets, 1);
    EXPECT_EQ(second.resets, 2);

    // Every data change reaches the dependents: nothing marks it as passed on.
    EXPECT_EQ(first.setAltered(ilAltDataOnly), ilStatusOK);
    second.resetCheck();
    EXPECT_EQ(second.resets, 3);
}

TEST(ilLink, NoPropagateMarksOnlyTheLink)
{
    CountingLink first, second;
    second.setParent(&first, 0);
    second.resetCheck();
    EXPECT_EQ(first.setAltered(ilAttrType | ilAltNoPropagate), ilStatusOK);
    // The mask equals ilAttrType exactly: ilAltNoPropagate steers the call and is not stored as an
    // altered bit.
    EXPECT_EQ(first.getAlteredMask(), ilAttrType);
    EXPECT_EQ(second.getAlteredMask(), 0u);
}

TEST(ilLink, GenericChangeSkipsDependentsThatTakeInputsAsTheyAre)
{
    CountingLink first, plain, asIs(true);
    plain.setParent(&first, 0);
    asIs.setParent(&first, 0);
    plain.resetCheck();
    asIs.resetCheck();
    first.setAltered(ilAttrGeneric);
    // Both dependents have the same input and see the same change; only the constructor flag makes
    // them differ.
    EXPECT_NE(plain.getAlteredMask(), 0u);
    EXPECT_EQ(asIs.getAlteredMask(), 0u);
}

TEST(ilLink, InputsByIndex)
{
    CountingLink a, b, link;
    EXPECT_EQ(link.getMaxIndex(), -1);
    // Slots may be set out of order: filling slot 3 leaves the lower ones null, and the highest
    // index becomes 3.
    EXPECT_EQ(link.setParent(&a, 3), ilStatusOK);
    EXPECT_EQ(link.getMaxIndex(), 3);
    EXPECT_EQ(link.getParent(3), &a);
    EXPECT_EQ(link.getParent(0), nullptr);
    EXPECT_EQ(a.getNumDependents(), 1);

    link.resetCheck();
    EXPECT_EQ(link.setParent(&a, 3), ilStatusOK);
    EXPECT_EQ(link.getAlteredMask(), 0u); // the same input again changes nothing
    EXPECT_EQ(a.getNumDependents(), 1);

    EXPECT_EQ(link.setParent(&b, 3), ilStatusOK); // replaces a
    EXPECT_EQ(link.getParent(3), &b);
    EXPECT_EQ(a.getNumDependents(), 0);
    EXPECT_EQ(b.getNumDependents(), 1);
    EXPECT_EQ(b.getDependent(0), &link);

    EXPECT_EQ(link.setParent(nullptr, 1), ilStatusOK);
    EXPECT_EQ(link.getMaxIndex(), 3);
    // Slot 3 now holds b, so a is no longer an input and cannot be removed.
    EXPECT_EQ(link.removeParent(&a), ilStatusBadIndex);
    EXPECT_EQ(link.removeParent(&b), ilStatusOK);
    EXPECT_EQ(b.getNumDependents(), 0);
    // Slot 1 was set explicitly, so it still counts although its input is null. Removing b from
    // slot 3 therefore brings the highest index down to 1, not to -1.
    EXPECT_EQ(link.getMaxIndex(), 1);
    EXPECT_EQ(link.calcDepth(), 0); // a null input adds no depth
}

TEST(ilLink, DestructionDetachesBothSides)
{
    CountingLink first, third;
    // Held on the heap so that the middle link can be destroyed while both neighbours are still
    // alive.
    auto second = std::make_unique<CountingLink>();
    second->setParent(&first, 0);
    third.setParent(second.get(), 0);
    third.resetCheck();
    ASSERT_EQ(third.getDepth(), 2);

    second.reset();
    EXPECT_EQ(first.getNumDependents(), 0);
    EXPECT_EQ(third.getParent(0), nullptr);
    EXPECT_EQ(third.getMaxIndex(), -1);
    // Losing its input marks third as altered, so the next check recomputes its depth, from 2 down
    // to 0.
    EXPECT_NE(third.getAlteredMask(), 0u);
    third.resetCheck();
    EXPECT_EQ(third.getDepth(), 0);
}

TEST(ilLink, ClassRecords)
{
    CountingLink link;
    EXPECT_STREQ(link.getClassName(0), "CountingLink");
    // The base's name is not reported, even though derivesFrom finds its record.
    EXPECT_EQ(link.getClassName(1), nullptr);
    EXPECT_EQ(link.derivesFrom(&CountingLink::classList), 1);
    // The result is the one-based position in the chain, so 0 is free to mean "not derived".
    EXPECT_EQ(link.derivesFrom(&ilLink::classList), 2);
    static const ilClassList unrelated = {"Other", nullptr};
    EXPECT_EQ(link.derivesFrom(&unrelated), 0);
    EXPECT_STREQ(link.getDefaultDescription(), "Link");
}

TEST(ilIndexableList, FindLinkFromAnyStartingPoint)
{
    ilIndexableList list;
    std::vector<ilLinkItem*> items;
    for (int i = 0; i < 12; ++i) {
        items.push_back(new ilLinkItem(nullptr, i));
        list.append(items.back());
    }
    ASSERT_EQ(list.getCount(), 12);
    // Jumps in both directions, near and far from the cached position.
    for (int i : {5, 6, 4, 10, 1, 11, 0, 7, 7, 3, 9, 2, 8})
        EXPECT_EQ(list.findLink(i), items[i]) << i;
    // Valid positions run from 0 to 11; one step outside at either end gives null.
    EXPECT_EQ(list.findLink(12), nullptr);
    EXPECT_EQ(list.findLink(-1), nullptr);

    list.unlink(items[5]);
    EXPECT_EQ(items[5]->next, nullptr);
    EXPECT_EQ(items[5]->prev, nullptr);
    // unlink only detaches the item, so the test deletes it itself.
    delete items[5];
    EXPECT_EQ(list.getCount(), 11);
    // Later items move down by one, so position 5 now yields items[6]. A cached position left
    // stale by the unlink would show up here as a wrong item.
    EXPECT_EQ(list.findLink(5), items[6]);
    EXPECT_EQ(list.findLink(4), items[4]);
}
