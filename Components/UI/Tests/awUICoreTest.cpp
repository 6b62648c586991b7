// The installed factory, messages passed between entities and the shared standard cursors.

#include "awUIEntity.h"
#include "awUIError.h"
#include "awUIFactory.h"
#include "awUIRecordingFactory.h"
#include "awUIToolkitImpl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An entity that keeps the messages it receives and may pass them on to its own listeners.
class Relay : public awUI::Entity {
public:
    void onMessage(awUI::Message& m)
    {
        // Noted before passing on, so a message counts as received even when the resend raises.
        received.push_back(m.type());
        // The type grows by one per hop, which lets a test read off how far a message has come.
        if (passOn)
            resendMessage(m, m.type() + 1);
    }
    void listenTo(awUI::Entity const& sender) { sender.messageSignal.connect(this, &Relay::onMessage, client()); }

    std::vector<int> received;
    bool passOn = false;
};

} // namespace

TEST(awUIFactory, OneInstalledFactoryAtATime)
{
    // Requires that the tests run before this one have removed their factories.
    ASSERT_EQ(awUI::Factory::getInstance(), nullptr);
    {
        aw::Reference<awUI::Factory> first(new awUI::Factory(true));
        EXPECT_EQ(awUI::Factory::getInstance(), first.get());
        // The constructor throws, and the failed attempt must leave the first factory installed.
        EXPECT_THROW(awUI::Factory second(true), awUI::ImplError);
        EXPECT_EQ(awUI::Factory::getInstance(), first.get());
        {
            awUI::Factory uninstalled(false);
            EXPECT_EQ(awUI::Factory::getInstance(), first.get());
        }
        // Destroying any factory clears the instance, even one never installed.
        EXPECT_EQ(awUI::Factory::getInstance(), nullptr);
    }
    {
        awUI::Factory installed(true);
        EXPECT_EQ(awUI::Factory::getInstance(), &installed);
    }
    EXPECT_EQ(awUI::Factory::getInstance(), nullptr);
}

TEST(awUIFactory, ThePortableFactoryRealizesNothing)
{
    awUI::Factory factory(true);
    EXPECT_EQ(factory.realizePanelWindow(nullptr), nullptr);
    EXPECT_EQ(factory.realizeTimer(nullptr), nullptr);
    EXPECT_EQ(factory.realizeCursor(nullptr), nullptr);
    EXPECT_EQ(factory.realizeEditBox(nullptr), nullptr);
    EXPECT_EQ(factory.realizeWebBrowser(nullptr), nullptr);
    EXPECT_EQ(factory.fakeMainWindow(), nullptr);
    EXPECT_EQ(factory.fakeScreen(), nullptr);
}

TEST(awUIFactory, StandardCursorsAreSharedUntilExit)
{
    awUI::Factory factory(true);
    // createCursor returns a plain pointer without adding a reference: the cache alone keeps the
    // cursor alive.
    awUI::Cursor* arrow = factory.createCursor(awUI::Cursor::eArrow);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(factory.createCursor(awUI::Cursor::eArrow), arrow);
    EXPECT_NE(factory.createCursor(awUI::Cursor::eCross), arrow);
    EXPECT_EQ(arrow->getRefCount(), 1); // the cache's count only
    // Numbers that are no cursor kind give null and are not cached, so the count stays at two,
    // arrow and cross.
    for (int kind : {6, 7, 8, -1}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(factory.createCursor(static_cast<awUI::Cursor::ECursorKind>(kind)), nullptr);
    }
    EXPECT_EQ(factory.cachedCursorCount(), 2);
    // Drops the cache's references, the last ones here: arrow must not be used from this point on.
    factory.onExit();
    EXPECT_EQ(factory.cachedCursorCount(), 0);
    awUI::Cursor* again = factory.createCursor(awUI::Cursor::eArrow);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->kind(), awUI::Cursor::eArrow);
    EXPECT_EQ(factory.cachedCursorCount(), 1);
}

TEST(awUIMessage, NullSenderAndCyclesAreImplErrors)
{
    EXPECT_THROW(awUI::Message(nullptr, 8), awUI::NullError);
    // The same error can be caught by its base class, so a caller may catch ImplError for null
    // senders and cycles alike.
    EXPECT_THROW(awUI::Message(nullptr, 8), awUI::ImplError);
    try {
        awUI::Message m(nullptr, 8);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "awUI::NullError");
    }

    aw::Reference<Relay> a(new Relay), b(new Relay), c(new Relay);
    awUI::Message first(a.get(), 8);
    EXPECT_THROW(awUI::Message(nullptr, first, 9), awUI::NullError);
    // The sender of the wrapped message itself.
    EXPECT_THROW(a->resendMessage(first, 9), awUI::CycleError);
    // Further down the chain: a -> b -> c -> a.
    awUI::Message second(b.get(), first, 9);
    // The chain is now c, b, a. A new sender is checked against the whole of it, so a and b are
    // refused below, while c may wrap first, which holds a alone.
    awUI::Message third(c.get(), second, 10);
    EXPECT_THROW(awUI::Message(a.get(), third, 11), awUI::CycleError);
    EXPECT_THROW(awUI::Message(b.get(), third, 11), awUI::ImplError);
    EXPECT_NO_THROW(awUI::Message(c.get(), first, 11));
}

TEST(awUIEntity, MessagesTravelAlongAChainOfRelays)
{
    aw::Reference<Relay> source(new Relay), middle(new Relay), last(new Relay);
    middle->passOn = true;
    middle->listenTo(*source);
    last->listenTo(*middle);

    awUI::Message m(source.get(), 3);
    // Delivery happens within the call, so the results can be checked on the next line: middle
    // gets 3 and resends it as 4.
    source->sendMessage(m);
    EXPECT_EQ(middle->received, std::vector<int>{3});
    EXPECT_EQ(last->received, std::vector<int>{4});

    // A loop back to the source: the relay that would send it a second time raises.
    last->passOn = true;
    source->passOn = true;
    // Closes the ring: 3 reaches middle, 4 last and 5 source, whose resend finds source already in
    // the chain. The error passes back through the handlers to the first sendMessage.
    source->listenTo(*last);
    awUI::Message again(source.get(), 3);
    EXPECT_THROW(source->sendMessage(again), awUI::CycleError);
}

TEST(awUIEntity, DestroyedSignalCarriesTheEntity)
{
    // Declared outside the block, so it is still alive when the entity signals its end.
    struct Watcher : awRTB::SignalClient {
        void onDestroyed(awUI::Entity* e) { seen = e; }
        awUI::Entity* seen = nullptr;
    } watcher;
    awUI::Entity* raw = nullptr;
    {
        aw::Reference<Relay> entity(new Relay);
        raw = entity.get();
        entity->destroyedSignal.connect(&watcher, &Watcher::onDestroyed);
    }
    // The entity is gone by now; its address is compared but must not be followed.
    EXPECT_EQ(watcher.seen, raw);
}

TEST(awUIRecordingFactory, InstallsItselfAndLogsRealizations)
{
    {
        awUI::RecordingFactory factory;
        EXPECT_EQ(awUI::Factory::getInstance(), &factory);
        // The caller owns what realizePanelWindow returns; the fake ignores the window it is made
        // for, so null will do.
        delete factory.realizePanelWindow(nullptr);
        EXPECT_EQ(factory.calls.front(), "realizePanelWindow");
    }
    EXPECT_EQ(awUI::Factory::getInstance(), nullptr);
}
