// The readers of the online replies: a feed of many products, a notice reply with a long list of
// notices before the one with a package, and the monitor's reply of many lines. Each checks its
// first answer before timing.

#include "TpAutoUpdate.h"
#include "TpNotification.h"
#include "TpUpdateMonitor.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

// Builds a feed whose last entry is the one product not named ProductN, so a reader looking for it
// passes all the others first. With products = 2 the entries are Product0, Product1 and then the
// last, three in all. The "&amp;amp;" in the page address is the XML escape for a plain ampersand.
awString::IString benchFeed(int products)
{
    std::string feed = "<?xml version=\"1.0\"?><update>";
    for (int i = 0; i < products; ++i)
        feed += "<version product=\"Product" + std::to_string(i) + "\" value=\"1." + std::to_string(i) +
                "\"><win value=\"1\" display=\"1\"><downloadPageURL value=\"http://h/w?a=1&amp;b=2\"/></win>"
                "<mac value=\"6.2." + std::to_string(i) + "\" display=\"6.2\"><downloadPageURL value=\"http://h/m\"/>"
                "<packageURL value=\"http://h/p.zip\"/></mac></version>";
    feed += "<version product=\"VelloquineTenzic\"><mac value=\"6.3\" display=\"6.3\"/></version></update>";
    return awString::IString(feed.c_str(), awString::eUTF8);
}

void BM_ParseUpdateFeed(benchmark::State& state)
{
    const awString::IString feed = benchFeed(static_cast<int>(state.range(0)));
    // The same task parses the feed again on each pass below, so clearing what the pass before
    // left counts in the time.
    TpThreadedTaskCheckUpdate task(*TpAutoUpdate::theOne());
    if (!task.parse(feed) || !task.findUpdate())
        throw std::runtime_error("the feed was not read");
    for (auto _ : state)
        benchmark::DoNotOptimize(task.parse(feed));
    // Items are the filler products, so the rate is per product; the extra last entry is left out,
    // and Arg(10) counts 10 of its 11.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseUpdateFeed)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ParseNotificationReply(benchmark::State& state)
{
    std::string reply = "<r>";
    for (int i = 0; i < state.range(0); ++i)
        reply += "<notification><id>" + std::to_string(i) + "</id><type>t</type><begintime>2013-05-01 00:00:00</begintime></notification>";
    // Only this last notice has a zipUrl; the fillers before it carry just an id, a type and a
    // begin time.
    reply += "<notification><id>99</id><zipUrl>http://h/n.zip</zipUrl></notification></r>";
    const awString::IString text(reply.c_str(), awString::eUTF8);
    TpNotificationContentHandler handler;
    // The query reports through the handler's address, so the handler is declared first and
    // outlives it.
    TpNotificationCheckNewController query(&handler);
    if (!query.parse(text) || handler.notice.id != 99)
        throw std::runtime_error("the notice was not read");
    for (auto _ : state)
        benchmark::DoNotOptimize(query.parse(text));
}
BENCHMARK(BM_ParseNotificationReply)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_MonitorReply(benchmark::State& state)
{
    std::string reply;
    // Each filler line has spaces around its first "=" and a second "=" inside the value, as in
    // "key0 = value=0".
    for (int i = 0; i < state.range(0); ++i)
        reply += "key" + std::to_string(i) + " = value=" + std::to_string(i) + "\n";
    reply += "REVISION=12\nURL=http://h/r12\n";
    const awString::CString text(reply.c_str());
    std::uint32_t revision = 0;
    // The key is asked for in lower case while the reply has it in upper case, so the check covers
    // the matching of case too.
    if (!TpUpdateMonitor::VariableList(text).getUIntValue(L"revision", revision) || revision != 12)
        throw std::runtime_error("the reply was not read");
    // The constructor does the parsing, so a new list is made on each pass; size() only gives the
    // result a use.
    for (auto _ : state)
        benchmark::DoNotOptimize(TpUpdateMonitor::VariableList(text).size());
}
BENCHMARK(BM_MonitorReply)->Arg(2)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
