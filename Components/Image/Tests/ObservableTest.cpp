/*
 * Checks which observers a subject calls, and in what order, by having probes append their names
 * to one shared list. A probe can also detach itself or attach and detach others from within its
 * update, which changes the subject's entries in the middle of a round. The shared list outlives
 * the tests, so each one clears it before it begins.
 */
#include "Observable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_observerCalls;

class ObserverProbe : public Observer {
public:
    explicit ObserverProbe(const char* name) : m_name(name) {}
    void update(Observable* changed) override
    {
        g_observerCalls.push_back(m_name + ":update");
        if (detachSelf)
            changed->detach(this);
        if (detachOther)
            changed->detach(detachOther);
        if (attachOther)
            changed->attach(attachOther);
    }
    void disconnect(Observable*) override { g_observerCalls.push_back(m_name + ":disconnect"); }

    bool detachSelf = false;
    Observer* detachOther = nullptr;
    Observer* attachOther = nullptr;

private:
    std::string m_name;
};

} // namespace

TEST(Observable, NotifiesInAttachOrderAndCountsDoubleAttach)
{
    g_observerCalls.clear();
    ObserverProbe a("a"), b("b");
    Observable subject;
    EXPECT_EQ(subject.getObserverCount(), 0);
    subject.notify(); // no list yet
    subject.attach(&a);
    subject.attach(&b);
    subject.attach(&a);
    subject.notify();
    EXPECT_EQ(g_observerCalls, (std::vector<std::string>{"a:update", "b:update", "a:update"}));
    subject.detach(&a); // only the first entry
    g_observerCalls.clear();
    subject.notify();
    EXPECT_EQ(g_observerCalls, (std::vector<std::string>{"b:update", "a:update"}));
    subject.detach(&a);
    subject.detach(&b);
    subject.detach(&b); // no entry left: nothing
    EXPECT_EQ(subject.getObserverCount(), 0);
}

TEST(Observable, ChangesDuringNotificationTakeEffectAsTheyHappen)
{
    g_observerCalls.clear();
    // The probes are declared before the subject so that they outlive it: adder and late are still
    // attached at the end, and its destructor calls disconnect on them.
    ObserverProbe self("self"), victim("victim"), late("late"), adder("adder");
    self.detachSelf = true;
    self.detachOther = &victim;
    adder.attachOther = &late;
    Observable subject;
    subject.attach(&self);
    subject.attach(&victim);
    subject.attach(&adder);
    // Self removes its own entry and the victim's, yet adder, now first, must still get its turn.
    // Late joins behind adder and waits for the next round.
    subject.notify();
    // The victim was detached before its turn; the late observer joined during this round.
    EXPECT_EQ(g_observerCalls, (std::vector<std::string>{"self:update", "adder:update"}));
    g_observerCalls.clear();
    // Otherwise adder would attach late a second time in the next round.
    adder.attachOther = nullptr;
    subject.notify();
    EXPECT_EQ(g_observerCalls, (std::vector<std::string>{"adder:update", "late:update"}));
}

TEST(Observable, DestructionDisconnectsEveryObserverInOrder)
{
    g_observerCalls.clear();
    ObserverProbe a("a"), b("b");
    {
        Observable subject;
        subject.attach(&a);
        subject.attach(&b);
    }
    EXPECT_EQ(g_observerCalls, (std::vector<std::string>{"a:disconnect", "b:disconnect"}));
}
