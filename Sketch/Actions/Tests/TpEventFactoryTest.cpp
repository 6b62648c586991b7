/*
 * Checks that stroke and preview events can be written to a dictionary and rebuilt from their
 * numeric code without loss. One test walks a table of events: each is written, an empty twin is
 * made by the factory, filled from that dictionary and written again, and the two writings must
 * agree. The other test asks for codes the factory must refuse, then installs it as the global
 * event factory and clears that again.
 */
#include "TpEventFactory.h"
#include "EventTestSupport.h"
#include "FakeLinks.h"
#include "TpPreviewDeltaEvent.h"
#include "TpPreviewPointEvent.h"
#include "TpStrokeDeltaEvent.h"
#include "TpStrokeDownEvent.h"
#include "TpStrokePointEvent.h"
#include "TpStrokeUpEvent.h"
#include "awNumberValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// Every event class: its code, names and classification, and a recording round trip through
// the factory that leaves every recorded field as it was.
TEST(TpEventFactory, EveryEventSurvivesPropertiesAndRebuild)
{
    ScopedFakeLinks links;
    awBrushPreset inForce = awBrushPreset::markerFine;
    links.brush.setPreset(&inForce);
    links.engine.setColor(PaintColor{0.25f, 0.5f, 0.75f, 1.0f});

    struct Row {
        std::uint16_t code;
        const char* name;
        bool skater;
        // A maker rather than a finished event, so each event is built inside the loop, after the
        // fake links are set up, and is owned there.
        std::function<awActionEvent*()> make;
    };
    const Row rows[] = {
        {28, "StrokeDelta", false, [] { return new TpStrokeDeltaEvent(-32768, 32767, 0.5f, 65535); }},
        {29, "StrokePoint", false,
         [] {
             auto* e = new TpStrokePointEvent(10.5f, -3.25f, 0.5f);
             e->setTimeStamp(1.2345);
             return e;
         }},
        {30, "PreviewDelta", true,
         [] {
             auto* e = new TpPreviewDeltaEvent;
             e->dx = -5;
             e->dy = 7;
             e->dt = 16;
             return e;
         }},
        {31, "PreviewPoint", true,
         [] {
             auto* e = new TpPreviewPointEvent(1000.75f, 2.5f);
             // 65.537 s is 65537 ms, one past what 16 bits can wrap cleanly: cut to that width it
             // would come back as 1 ms.
             e->setTimeStamp(65.537);
             return e;
         }},
        {37, "StrokeDown", false,
         [] {
             auto* e = new TpStrokeDownEvent(12.25f, 40.5f, 0x80000001u);
             e->setTimeStamp(0.1);
             return e;
         }},
        {38, "StrokeUp", false,
         [] {
             auto* e = new TpStrokeUpEvent(12.3f, -4.5f);
             e->setTimeStamp(3.3);
             return e;
         }},
    };
    TpEventFactory* factory = TpEventFactory::instance();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<awActionEvent> original(r.make());
        EXPECT_EQ(original->name(), r.code);
        EXPECT_EQ(std::string(original->stringName().asChar()), r.name);
        EXPECT_EQ(original->isSkaterEvent(), r.skater);

        DictionaryPtr written(original->properties());
        ASSERT_TRUE(written);
        EXPECT_EQ(written->refCount(), 1); // the caller's reference
        std::unique_ptr<awActionEvent> rebuilt(factory->createEvent(r.code));
        ASSERT_TRUE(rebuilt);
        EXPECT_EQ(rebuilt->name(), r.code);
        rebuilt->setProperties(written.get());
        DictionaryPtr again(rebuilt->properties());
        // Two writings are compared, not the constructor arguments, because storing may already
        // have rounded those.
        EXPECT_EQ(flatten(again.get()), flatten(written.get()));
        EXPECT_EQ(rebuilt->timeStamp(), original->timeStamp());
    }

    // The worked example carries exactly these integers.
    TpStrokePointEvent point(10.5f, 3.25f, 0.5f);
    point.setTimeStamp(1.2345);
    DictionaryPtr props(point.properties());
    // Positions are kept in steps of 1/256: 10.5 * 256 = 2688 and 3.25 * 256 = 832. Pressure is
    // scaled by 65535 and loses its fraction, so 0.5 gives 32767.5 and then 32767.
    EXPECT_EQ(props->numberValueForKey(L"x")->intValue(), 2688);
    EXPECT_EQ(props->numberValueForKey(L"y")->intValue(), 832);
    EXPECT_EQ(props->numberValueForKey(L"pressure")->intValue(), 32767);
    // The expected time repeats the float product and widens it, since the double literal 1.234
    // would not compare equal.
    EXPECT_EQ(props->numberValueForKey(L"timeStamp")->doubleValue(), static_cast<double>(1234.0f * 0.001f));
    TpStrokePointEvent back;
    back.setProperties(props.get());
    EXPECT_EQ(back.time(), 1234u); // not 1233: the written value is read back exactly
}

TEST(TpEventFactory, KnowsOnlyItsCodes)
{
    TpEventFactory* factory = TpEventFactory::instance();
    // 27, 32, 36 and 39 border the known runs 28 to 31 and 37 to 38; an unknown code must give
    // null, not a default event.
    for (std::uint16_t code : {0, 2, 23, 27, 32, 36, 39, 65535}) {
        SCOPED_TRACE(code);
        std::unique_ptr<awActionEvent> e(factory->createEvent(code));
        EXPECT_EQ(e, nullptr);
    }
    std::unique_ptr<awActionEvent> preview(factory->createEvent(30));
    EXPECT_NE(dynamic_cast<TpPreviewDeltaEvent*>(preview.get()), nullptr);
    std::unique_ptr<awActionEvent> hover(factory->createEvent(31));
    EXPECT_NE(dynamic_cast<TpPreviewPointEvent*>(hover.get()), nullptr);

    TpEventFactory::sInstall();
    EXPECT_EQ(awEventFactory::instance(), factory);
    // The installed factory is global, so it is cleared to keep later tests from finding it.
    awEventFactory::sInstall(nullptr);
}
