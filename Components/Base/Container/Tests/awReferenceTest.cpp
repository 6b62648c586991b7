/*
 * Tests the intrusive count in aw::ReferenceCount and the aw::Reference handle that raises and
 * lowers it. Counted reports its destruction through a counter owned by the test, so the moment of
 * deletion can be checked and not just the count. The tests go from bare ref and unref calls to
 * copies, moves, conversions and references stored in an aw::vector.
 */
#include "awReference.h"
#include "awVector.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct Counted : aw::ReferenceCount {
    explicit Counted(int* deaths = nullptr, int v = 0) : m_deaths(deaths), m_value(v) {}
    ~Counted() override
    {
        // The counter is optional; objects built without one are destroyed silently.
        if (m_deaths)
            ++*m_deaths;
    }
    int* m_deaths;
    int m_value;
};

struct Derived : Counted {
    using Counted::Counted;
};

// Holds a reference to another object, so dropping it can drop the other too.
struct Holder : aw::ReferenceCount {
    aw::Reference<Holder> m_next;
};

} // namespace

TEST(awReferenceCount, NewAndCopiedObjectsStartAtZero)
{
    // These objects live on the stack, so they are counted by hand and no Reference may hold them.
    // unref returns true when the count reaches zero and leaves deletion to its caller: a goes
    // from 2 to 1 with false, then to 0 with true.
    Counted a;
    EXPECT_EQ(a.getRefCount(), 0);
    a.ref();
    a.ref();
    Counted b(a);
    EXPECT_EQ(b.getRefCount(), 0);
    Counted c;
    c.ref();
    c = a;
    EXPECT_EQ(c.getRefCount(), 1); // assignment copies state, not holders
    EXPECT_FALSE(a.unref());
    EXPECT_TRUE(a.unref());
    EXPECT_TRUE(c.unref());
}

TEST(awReference, LastHolderDeletesTheObject)
{
    int deaths = 0;
    {
        aw::Reference<Counted> r(new Counted(&deaths, 4));
        EXPECT_EQ(r->getRefCount(), 1);
        {
            aw::Reference<Counted> copy(r);
            EXPECT_EQ(r->getRefCount(), 2);
            aw::Reference<Counted> moved(std::move(copy));
            // A move hands over the share, so the source is null and the count stays at 2.
            EXPECT_TRUE(copy.isNull());
            EXPECT_EQ(r->getRefCount(), 2);
        }
        EXPECT_EQ(r->getRefCount(), 1);
        EXPECT_EQ(deaths, 0);
        r = r; // self-assignment keeps the object
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(r->m_value, 4);
        r = new Counted(&deaths, 5);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ((*r).m_value, 5);
        r = nullptr;
        EXPECT_EQ(deaths, 2);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.get(), nullptr);
        r.reset(new Counted(&deaths));
    }
    EXPECT_EQ(deaths, 3);
}

TEST(awReference, ConversionComparisonAndOrder)
{
    int deaths = 0;
    {
        aw::Reference<Derived> d(new Derived(&deaths));
        // Converting to the base type shares the same object and count, which goes to 2.
        aw::Reference<Counted> base(d);
        EXPECT_EQ(d->getRefCount(), 2);
        EXPECT_TRUE(base == d);
        EXPECT_TRUE(base == d.get());
        aw::Reference<Counted> other(new Counted(&deaths));
        EXPECT_FALSE(base == other);
        aw::less<aw::Reference<Counted>> less;
        EXPECT_EQ(less(base, other), base.get() < other.get());
        EXPECT_EQ(aw::hash<aw::Reference<Counted>>()(base), aw::hash<Counted*>()(base.get()));
        EXPECT_TRUE(aw::Reference<Counted>() == nullptr);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(awReference, ReassigningToAnObjectOwnedByTheOldOneIsSafe)
{
    // head -> second; head = head->m_next must take second's count before head goes.
    aw::Reference<Holder> head(new Holder);
    head->m_next = new Holder;
    Holder* second = head->m_next.get();
    head = head->m_next;
    EXPECT_EQ(head.get(), second);
    EXPECT_EQ(head->getRefCount(), 1);
}

TEST(awReference, VectorOfReferencesKeepsCountsAcrossGrowth)
{
    int deaths = 0;
    {
        aw::Reference<Counted> keep(new Counted(&deaths));
        aw::vector<aw::Reference<Counted>> v;
        for (int i = 0; i < 100; ++i)
            v.push_back(keep);
        // One hundred elements plus keep itself. Reallocation while growing must neither lose nor
        // add a share.
        EXPECT_EQ(keep->getRefCount(), 101);
        v.erase(v.begin(), v.begin() + 50);
        EXPECT_EQ(keep->getRefCount(), 51);
        // The temporary is gone after this statement, so the vector is the sole holder and
        // eraseBack must delete the object.
        v.push_back(aw::Reference<Counted>(new Counted(&deaths)));
        v.eraseBack();
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
}
