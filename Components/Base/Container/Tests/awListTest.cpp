/*
 * Runs aw::list through adding, erasing, splicing, sorting, copying and moving, and compares the
 * outcome with literal sequences or with std::stable_sort. toStd reads the contents through the
 * iterators, while expectConsistent goes below them and checks the raw node links behind impl()
 * against size(). Keyed carries a sequence number so that reordered ties show, and ListLiveCounted
 * counts live objects so that a leaked or doubly destroyed element shows as a wrong total. That
 * total is static, so the test using it sets it to zero first.
 */
#include "awList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <memory>
#include <string>
#include <vector>

namespace {

template <class T>
std::vector<T> toStd(aw::list<T> const& l)
{
    return std::vector<T>(l.begin(), l.end());
}

struct Keyed {
    int key;
    int seq;
    // Ordering looks at key alone but equality looks at seq as well, so elements that tie in a
    // sort are still told apart.
    bool operator<(Keyed const& o) const { return key < o.key; }
    bool operator==(Keyed const& o) const { return key == o.key && seq == o.seq; }
};

struct ListLiveCounted {
    static int sm_live;
    int value;
    ListLiveCounted(int v = 0) : value(v) { ++sm_live; }
    ListLiveCounted(ListLiveCounted const& o) : value(o.value) { ++sm_live; }
    ~ListLiveCounted() { --sm_live; }
    bool operator==(ListLiveCounted const& o) const { return value == o.value; }
    bool operator<(ListLiveCounted const& o) const { return value < o.value; }
};
int ListLiveCounted::sm_live = 0;

// Checks the circular links from both directions against the count.
template <class T>
void expectConsistent(aw::list<T> const& l)
{
    aw::ListImpl const& impl = l.impl();
    int forward = 0;
    // The walk ends when it comes round to the header. For an empty list first() is already end(),
    // so both counts stay zero.
    for (aw::ListImpl::Node* n = impl.first(); n != impl.end(); n = n->next) {
        // A failed ASSERT returns from this helper before a bad link is followed further, but the
        // calling test goes on.
        ASSERT_EQ(n->next->prev, n);
        ++forward;
    }
    int backward = 0;
    for (aw::ListImpl::Node* n = impl.last(); n != impl.end(); n = n->prev)
        ++backward;
    EXPECT_EQ(forward, l.size());
    EXPECT_EQ(backward, l.size());
    EXPECT_EQ(impl.end()->next, impl.first());
    EXPECT_EQ(impl.end()->prev, impl.last());
}

} // namespace

TEST(awList, EmptyListIsItsOwnHeader)
{
    aw::list<int> l;
    EXPECT_EQ(l.size(), 0);
    EXPECT_EQ(l.begin(), l.end());
    EXPECT_EQ(l.impl().first(), l.impl().end());
    EXPECT_EQ(l.impl().last(), l.impl().end());
    // Popping an empty list must leave it empty; the header is not an element and cannot be
    // removed.
    l.pop_front();
    l.pop_back();
    EXPECT_TRUE(l.empty());
}

TEST(awList, AddInsertAndEraseKeepLinks)
{
    aw::list<int> l;
    l.push_back(2);
    l.push_back(3);
    l.push_front(1);
    l.prepend(0);
    l.append(5);
    // Insertion goes in front of the given position: the list is 0 1 2 3 5 here and prev(end) is
    // the 5, so 4 lands before it.
    auto it = l.insert(std::prev(l.end()), 4);
    EXPECT_EQ(*it, 4);
    EXPECT_EQ(toStd(l), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    expectConsistent(l);

    auto next = l.erase(std::next(l.begin(), 2));
    EXPECT_EQ(*next, 3);
    l.pop_front();
    l.pop_back();
    EXPECT_EQ(toStd(l), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(l.front(), 1);
    EXPECT_EQ(l.back(), 4);
    EXPECT_EQ(*l.rbegin(), 4);
    expectConsistent(l);
    EXPECT_EQ(l.erase(l.end()), l.end());
    EXPECT_EQ(l.size(), 3);
}

TEST(awList, RemoveErasesEveryMatchAndCountsThem)
{
    aw::list<int> l{1, 2, 1, 3, 1, 1, 4};
    // The adjacent ones near the end check that removal goes on correctly from the node after an
    // erased one.
    EXPECT_EQ(l.remove(1), 4);
    EXPECT_EQ(toStd(l), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(l.remove(9), 0);
    EXPECT_EQ(l.remove_if([](int x) { return x % 2 == 0; }), 2);
    EXPECT_EQ(toStd(l), (std::vector<int>{3}));
    expectConsistent(l);
    EXPECT_EQ(l.remove(3), 1);
    EXPECT_TRUE(l.empty());
}

TEST(awList, ReverseAndSplice)
{
    aw::list<int> l{1, 2, 3, 4};
    l.reverse();
    EXPECT_EQ(toStd(l), (std::vector<int>{4, 3, 2, 1}));
    expectConsistent(l);
    aw::list<int> e;
    e.reverse();
    EXPECT_TRUE(e.empty());

    aw::list<int> other{7, 8};
    l.splice(l.begin(), other);
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(toStd(l), (std::vector<int>{7, 8, 4, 3, 2, 1}));
    // Moves a single node within the same list: 7 leaves the front and is linked before end(), so
    // the size must stay at 6.
    l.splice(l.end(), l, l.begin());
    EXPECT_EQ(toStd(l), (std::vector<int>{8, 4, 3, 2, 1, 7}));
    expectConsistent(l);
    expectConsistent(other);
}

TEST(awList, SortOfEqualKeysIsStable)
{
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 3, 17, 64, 1000, 5003}) {
        SCOPED_TRACE(n);
        aw::list<Keyed> l;
        std::vector<Keyed> ref;
        for (int i = 0; i < n; ++i) {
            // With ten possible keys, the larger sizes are full of ties, which is where a sort
            // that isn't stable would differ from the reference.
            Keyed k{static_cast<int>(rng() % 10), i};
            l.push_back(k);
            ref.push_back(k);
        }
        l.sort();
        std::stable_sort(ref.begin(), ref.end());
        EXPECT_EQ(toStd(l), ref);
        expectConsistent(l);
    }

    aw::list<Keyed> same;
    for (int i = 0; i < 100; ++i)
        same.push_back(Keyed{5, i});
    same.sort();
    int expected = 0;
    for (Keyed const& k : same)
        ASSERT_EQ(k.seq, expected++);
}

TEST(awList, SortWithComparator)
{
    aw::list<std::string> l{"pear", "fig", "banana", "kiwi", "apple"};
    // By length, pear and kiwi tie at 4, so they must keep their input order.
    l.sort([](std::string const& a, std::string const& b) { return a.size() < b.size(); });
    EXPECT_EQ(toStd(l), (std::vector<std::string>{"fig", "pear", "kiwi", "apple", "banana"}));
    l.sort();
    EXPECT_EQ(toStd(l), (std::vector<std::string>{"apple", "banana", "fig", "kiwi", "pear"}));
}

TEST(awList, CopyMoveAndSwapOwnTheirNodes)
{
    ListLiveCounted::sm_live = 0;
    {
        aw::list<ListLiveCounted> a;
        for (int i = 0; i < 5; ++i)
            a.push_back(ListLiveCounted(i));
        aw::list<ListLiveCounted> b(a);
        EXPECT_EQ(ListLiveCounted::sm_live, 10);
        EXPECT_TRUE(a == b);
        b = b;
        EXPECT_EQ(b.size(), 5);
        aw::list<ListLiveCounted> c(std::move(a));
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(c.size(), 5);
        expectConsistent(a);
        expectConsistent(c);
        aw::list<ListLiveCounted> empty;
        // The first and last nodes of a circular list link to its header, so a swap must redirect
        // them to the header of the list that receives them, and the list left empty must link to
        // itself.
        c.swap(empty);
        expectConsistent(c);
        expectConsistent(empty);
        EXPECT_EQ(empty.size(), 5);
        empty.push_back(ListLiveCounted(9));
        EXPECT_EQ(empty.back().value, 9);
        c = empty; // b 5, empty 6, c 6
        EXPECT_EQ(ListLiveCounted::sm_live, 17);
        c.clear();
        EXPECT_EQ(ListLiveCounted::sm_live, 11);
        c.sort();
        empty.sort();
        EXPECT_EQ(empty.front().value, 0);
        EXPECT_EQ(ListLiveCounted::sm_live, 11);
    }
    EXPECT_EQ(ListLiveCounted::sm_live, 0);
}

TEST(awList, PointerElementsAndFind)
{
    int a = 1, b = 2;
    aw::list<int*> l;
    l.impl().appendAndAssignPtr(&a);
    l.push_back(&b);
    EXPECT_EQ(l.front(), &a);
    EXPECT_NE(l.find(&b), l.end());
    EXPECT_FALSE(l.contains(nullptr));
}

TEST(awList, MoveOnlyElements)
{
    aw::list<std::unique_ptr<int>> l;
    l.push_back(std::make_unique<int>(2));
    l.push_front(std::make_unique<int>(1));
    // Building in place lets the raw pointer reach unique_ptr's explicit constructor, which
    // push_back could not do implicitly.
    l.emplace_back(new int(3));
    // The order is descending, so 1 2 3 becomes 3 2 1, and it must be reached without copying an
    // element.
    l.sort([](std::unique_ptr<int> const& a, std::unique_ptr<int> const& b) { return *a > *b; });
    EXPECT_EQ(*l.front(), 3);
    EXPECT_EQ(*l.back(), 1);
    EXPECT_EQ(l.remove_if([](std::unique_ptr<int> const& p) { return *p == 2; }), 1);
    EXPECT_EQ(l.size(), 2);
}
