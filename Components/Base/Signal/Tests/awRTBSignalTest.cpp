/*
 * Checks the order in which signals call their receivers and how connections end, from either side
 * and in the middle of an emission. Most tests connect Recorder objects that append their names to
 * one log, so a single comparison covers who was called, how often and in what order. An action
 * set on a Recorder runs inside its call, which lets a test disconnect, delete or emit again while
 * the signal is still at work. The log is declared ahead of the recorders because they keep a
 * reference to it.
 */
#include "awRTBSignal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A receiver that records its calls into a shared log and may run an action from inside the call.
class Recorder : public awRTB::SignalClient {
public:
    Recorder(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}

    void onVoid()
    {
        // Logged before the action, since the action may delete this object; nothing after the
        // action may touch a member.
        m_log.push_back(m_name);
        if (m_action)
            m_action();
    }
    void onOther() { m_log.push_back(m_name + ".other"); }
    void onInt(int v) { m_log.push_back(m_name + ":" + std::to_string(v)); }
    void onPair(int a, const std::string& b) { m_log.push_back(m_name + ":" + std::to_string(a) + b); }

    // Empty unless a test sets it, and run by onVoid alone.
    std::function<void()> m_action;

private:
    std::string m_name;
    Log& m_log;
};

TEST(awRTBSignal, CallsNewestConnectionFirst)
{
    Log log;
    Recorder first("first", log), second("second", log), third("third", log);
    awRTB::SignalVoid signal;
    EXPECT_FALSE(signal.isConnected());
    signal.connect(&first, &Recorder::onVoid);
    signal.connect(&second, &Recorder::onVoid);
    signal.connect(&third, &Recorder::onVoid);
    EXPECT_TRUE(signal.isConnected());

    // Connected as first, second, third, so the calls come in reverse.
    signal();
    EXPECT_EQ(log, (Log{"third", "second", "first"}));
}

TEST(awRTBSignal, PassesArgumentsOfEachArity)
{
    Log log;
    Recorder r("r", log);
    awRTB::SignalArg<int> one;
    awRTB::Signal2Args<int, const std::string&> two;
    one.connect(&r, &Recorder::onInt);
    two.connect(&r, &Recorder::onPair);
    one(7);
    // The literal becomes a temporary string that lives until send returns, so the handler may
    // take it by reference.
    two.send(3, "x");
    EXPECT_EQ(log, (Log{"r:7", "r:3x"}));
}

// Removals and additions made by the middle receiver ("b") while a signal connected to
// a, b, c (called c, b, a) is being emitted twice.
TEST(awRTBSignal, ChangesDuringEmission)
{
    // Connection i belongs to receiver i, with 0, 1 and 2 standing for a, b and c. The expected
    // log holds both emissions in a row, so {"c", "b", "a", "c", "a"} reads as c, b, a and then c,
    // a.
    struct Case {
        const char* name;
        std::function<void(awRTB::SignalVoid&, awRTB::Connection* const*, Recorder* const*, Log&,
                           std::unique_ptr<Recorder>&)>
            action; // runs inside b's first call only
        Log expected;
    };
    const Case cases[] = {
        {"b disconnects itself",
         [](awRTB::SignalVoid& s, awRTB::Connection* const* c, Recorder* const*, Log&, auto&) {
             // Removing the running connection must not cut the emission short: a is still called,
             // and b is missing from the second round.
             s.disconnect(c[1]);
         },
         {"c", "b", "a", "c", "a"}},
        {"b disconnects a, not yet called",
         [](awRTB::SignalVoid& s, awRTB::Connection* const* c, Recorder* const*, Log&, auto&) {
             // A connection removed before its turn is skipped at once, not from the next emission
             // on.
             s.disconnect(c[0]);
         },
         {"c", "b", "c", "b"}},
        {"b disconnects c, already called",
         [](awRTB::SignalVoid& s, awRTB::Connection* const* c, Recorder* const*, Log&, auto&) {
             // The first round is unaffected because c has had its call; the second is b, a.
             s.disconnect(c[2]);
         },
         {"c", "b", "a", "b", "a"}},
        {"b disconnects a's instance",
         [](awRTB::SignalVoid& s, awRTB::Connection* const*, Recorder* const* r, Log&, auto&) {
             s.disconnectInstance(r[0]);
         },
         {"c", "b", "c", "b"}},
        {"b adds d: not called until the next emission",
         [](awRTB::SignalVoid& s, awRTB::Connection* const*, Recorder* const*, Log& log,
            std::unique_ptr<Recorder>& extra) {
             extra = std::make_unique<Recorder>("d", log);
             // Being the newest connection, d leads the second round: d, c, b, a.
             s.connect(extra.get(), &Recorder::onVoid);
         },
         {"c", "b", "a", "d", "c", "b", "a"}},
        {"b's client drops all its connections",
         [](awRTB::SignalVoid&, awRTB::Connection* const*, Recorder* const* r, Log&, auto&) {
             // Drops the connection from the receiver's side, with the same outcome as when b
             // disconnects itself.
             r[1]->disconnectAll();
         },
         {"c", "b", "a", "c", "a"}},
        {"b disconnects everything",
         [](awRTB::SignalVoid& s, awRTB::Connection* const*, Recorder* const*, Log&, auto&) {
             // Ends the first round after b, and the second calls nobody.
             s.disconnectAll();
         },
         {"c", "b"}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Log log;
        // Held outside the action so that d is still alive for the second emission.
        std::unique_ptr<Recorder> extra;
        Recorder a("a", log), b("b", log), c("c", log);
        Recorder* receivers[] = {&a, &b, &c};
        awRTB::SignalVoid signal;
        awRTB::Connection* connections[3];
        for (int i = 0; i < 3; ++i)
            connections[i] = signal.connect(receivers[i], &Recorder::onVoid);
        // Without this flag the second emission would run the action again and, in the case that
        // adds d, replace it with another receiver.
        bool done = false;
        b.m_action = [&] {
            if (!done) {
                done = true;
                tc.action(signal, connections, receivers, log, extra);
            }
        };
        signal();
        signal();
        EXPECT_EQ(log, tc.expected);
    }
}

TEST(awRTBSignal, DestroyingAReceiverDisconnectsItEverywhere)
{
    Log log;
    Recorder keep("keep", log);
    auto gone = std::make_unique<Recorder>("gone", log);
    awRTB::SignalVoid s1;
    awRTB::SignalArg<int> s2;
    s1.connect(&keep, &Recorder::onVoid);
    s1.connect(gone.get(), &Recorder::onVoid);
    s1.connect(gone.get(), &Recorder::onOther);
    s2.connect(gone.get(), &Recorder::onInt);

    // Ends three connections on two signals at once: s1 is left with keep, and s2 has nobody to
    // call.
    gone.reset();
    s1();
    s2(1);
    EXPECT_EQ(log, (Log{"keep"}));
    EXPECT_FALSE(s2.isConnected());
}

TEST(awRTBSignal, ReceiverMayDestroyItselfDuringEmission)
{
    Log log;
    Recorder a("a", log);
    // A plain pointer, because the action deletes the object; an owning pointer would delete it a
    // second time.
    auto* b = new Recorder("b", log);
    awRTB::SignalVoid signal;
    signal.connect(&a, &Recorder::onVoid);
    signal.connect(b, &Recorder::onVoid);
    signal.connect(b, &Recorder::onOther); // called before onVoid, which deletes b
    b->m_action = [b] { delete b; };
    signal();
    signal();
    // The first emission gives b.other, b and a, going on past the deleted receiver; the second
    // gives just a.
    EXPECT_EQ(log, (Log{"b.other", "b", "a", "a"}));
}

TEST(awRTBSignal, DestroyingASignalDisconnectsItsReceivers)
{
    Log log;
    Recorder r("r", log);
    auto signal = std::make_unique<awRTB::SignalVoid>();
    signal->connect(&r, &Recorder::onVoid);
    EXPECT_TRUE(r.hasConnections());
    signal.reset();
    // The receiver's own list must be emptied as well, or it would still count a connection whose
    // signal is gone.
    EXPECT_FALSE(r.hasConnections());
}

TEST(awRTBSignal, SignalMayBeDestroyedDuringItsEmission)
{
    Log log;
    Recorder a("a", log), b("b", log), c("c", log);
    auto signal = std::make_unique<awRTB::SignalVoid>();
    signal->connect(&a, &Recorder::onVoid);
    signal->connect(&b, &Recorder::onVoid);
    signal->connect(&c, &Recorder::onVoid);
    // Destroys the signal while its own call operator is still running. The emission must then
    // stop, so a, which was next, is not called.
    b.m_action = [&] { signal.reset(); };
    (*signal)();
    EXPECT_EQ(log, (Log{"c", "b"}));
    EXPECT_FALSE(a.hasConnections());
    // This includes b, whose handler was running when the signal went.
    EXPECT_FALSE(b.hasConnections());
    EXPECT_FALSE(c.hasConnections());
}

TEST(awRTBSignal, NestedEmissionCallsEveryoneAgain)
{
    Log log;
    Recorder a("a", log), b("b", log);
    awRTB::SignalVoid signal;
    signal.connect(&a, &Recorder::onVoid);
    signal.connect(&b, &Recorder::onVoid);
    int depth = 0;
    b.m_action = [&] {
        // Just the outermost call of b emits again; the nested one sees depth 1 and returns, which
        // ends the recursion.
        if (depth++ == 0) {
            signal();
            signal.disconnect(nullptr);
        }
    };
    signal();
    // The outer b is followed by the whole nested round, b and a, and then the outer emission goes
    // on to its own a.
    EXPECT_EQ(log, (Log{"b", "b", "a", "a"}));
}

TEST(awRTBSignal, DisconnectWithAnotherSignalsConnectionChangesNothing)
{
    Log log;
    Recorder r("r", log);
    awRTB::SignalVoid s1, s2;
    awRTB::Connection* c1 = s1.connect(&r, &Recorder::onVoid);
    awRTB::Connection* c2 = s2.connect(&r, &Recorder::onOther);
    // Each signal is handed the other's connection, and both must ignore it: the two calls below
    // still reach r.
    s2.disconnect(c1);
    s1.disconnect(c2);
    s1.disconnect(nullptr);
    s1();
    s2();
    EXPECT_EQ(log, (Log{"r", "r.other"}));

    s1.disconnect(c1);
    s1.disconnect(c1); // already removed: compared only, nothing happens
    s1();
    EXPECT_FALSE(s1.isConnected());
    EXPECT_EQ(log, (Log{"r", "r.other"}));
}

TEST(awRTBSignal, DisconnectInstanceRemovesAllOfOneObject)
{
    Log log;
    Recorder a("a", log), b("b", log);
    awRTB::SignalVoid signal;
    signal.connect(&a, &Recorder::onVoid);
    signal.connect(&b, &Recorder::onVoid);
    signal.connect(&a, &Recorder::onOther);
    signal.connect(&a, &Recorder::onVoid);
    // Here a has three connections, made before and after b's and two of them with the same
    // method; one call removes them all.
    signal.disconnectInstance(&a);
    signal();
    EXPECT_EQ(log, (Log{"b"}));
    EXPECT_FALSE(a.hasConnections());
    EXPECT_TRUE(b.hasConnections());
}

// A receiver whose client is a member rather than a base, with a handler declared in its base.
struct HandlerBase {
    virtual ~HandlerBase() = default;
    virtual void onValue(int v) { values.push_back(v); }
    std::vector<int> values;
};
// Not a SignalClient itself, so connect needs the member client passed separately; that member's
// lifetime bounds the connection.
struct EmbeddingReceiver : HandlerBase {
    // The sign is flipped so that the recorded number shows which of the two handlers ran.
    void onValue(int v) override { values.push_back(-v); }
    awRTB::SignalClient client;
};

TEST(awRTBSignal, EmbeddedClientAndInheritedVirtualHandler)
{
    awRTB::SignalArg<int> signal;
    {
        EmbeddingReceiver r;
        // The method is named through the base, yet the call is virtual: sending 5 records -5.
        signal.connect(&r, &HandlerBase::onValue, r.client);
        signal(5);
        EXPECT_EQ(r.values, (std::vector<int>{-5}));
    }
    // Leaving the block destroyed r and its client, so the connection is gone and the next
    // emission calls nobody.
    EXPECT_FALSE(signal.isConnected());
    signal(6);
}

TEST(awRTBSignal, FreeCallablesLiveAsLongAsTheirClient)
{
    std::vector<int> seen;
    awRTB::SignalArg<int> signal;
    awRTB::SignalClient keep;
    {
        awRTB::SignalClient scope;
        signal.connect(scope, [&seen](int v) { seen.push_back(v); });
        // Connected last and so called first: signal(1) records 10 and then 1. Once scope is gone,
        // signal(2) records 20 alone.
        signal.connect(keep, [&seen](int v) { seen.push_back(10 * v); });
        signal(1);
    }
    signal(2);
    EXPECT_EQ(seen, (std::vector<int>{10, 1, 20}));
    // A free callable has no receiver object, so it is found by the address of its client.
    signal.disconnectInstance(&keep);
    EXPECT_FALSE(signal.isConnected());
}

TEST(awRTBSignal, CopiesStartWithoutConnections)
{
    Log log;
    Recorder r("r", log);
    awRTB::SignalVoid signal;
    signal.connect(&r, &Recorder::onVoid);
    awRTB::SignalVoid copy(signal);
    EXPECT_FALSE(copy.isConnected());
    copy = signal;
    EXPECT_FALSE(copy.isConnected());
    // The copy takes the name and the log reference but none of the connections.
    Recorder rCopy(r);
    EXPECT_FALSE(rCopy.hasConnections());
    // Copying takes nothing from the original: r is still connected to it, and is called once.
    signal();
    EXPECT_EQ(log, (Log{"r"}));
}

// A callable added through the untyped interface, as a thread body does.
class Counter : public awRTB::SignalClient {
public:
    void run() { ++m_runs; }
    int m_runs = 0;
};

TEST(awRTBSignal, AddCallbackWithAMemberCallable)
{
    Counter counter;
    awRTB::SignalVoid body;
    awRTB::SignalBase& untyped = body;
    // Not deleted here: the connection made by addCallback owns the callable.
    auto* f = new awRTB::FunctionVoidMember<Counter>(&counter, &Counter::run);
    EXPECT_TRUE(f->isInstance(&counter));
    EXPECT_FALSE(f->isGlobalFunction(nullptr));
    // The untyped interface cannot tell which client a callable depends on, so the client is
    // passed alongside it.
    untyped.addCallback(f, counter);
    body();
    body();
    EXPECT_EQ(counter.m_runs, 2);
}

} // namespace
