// A capture found at launch: when it is asked about, and what each answer of the question does.

#include "TpSnapshotHandover.h"
#include "awAlertMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace H = TpSnapshotHandover;

namespace {

// While an instance lives, an alert gets the prepared answer without a user. Destruction clears
// the backend instead of putting back an earlier one, so two instances must not overlap.
class AnsweringBackend final : public awAlertBackend {
public:
    explicit AnsweringBackend(int answer) : m_answer(answer) { awAlertMessage::setBackend(this); }
    ~AnsweringBackend() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        requests.push_back(request);
        return m_answer;
    }
    void beep() override {}
    std::vector<Request> requests;

private:
    int m_answer;
};

} // namespace

TEST(TpSnapshotHandover, ACaptureFoundAtLaunchIsAskedAboutWhenOldOrAFileIsOpen)
{
    // Only the distance from this moment matters, as the captures below are given relative to it.
    constexpr std::int64_t start = 1797109530;
    struct Case {
        bool documentHasFile;
        std::optional<std::int64_t> captureTime;
        bool asks;
    };
    // With no file open, the limit lies between 20 seconds (not asked) and 21 (asked), and a
    // missing time does not ask. An open file makes it ask in both rows, fresh or without a time.
    const Case cases[] = {
        {false, start - 5, false},
        {false, start - 20, false},
        {false, start - 21, true},
        {false, start - 300, true},
        {false, start + 60, false}, // taken after the start (a clock set back) counts as fresh
        {false, std::nullopt, false},
        {true, start - 5, true},
        {true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.documentHasFile) + " " + std::to_string(c.captureTime.value_or(-1)));
        EXPECT_EQ(H::asksAtLaunch(c.documentHasFile, c.captureTime, start), c.asks);
    }
}

TEST(TpSnapshotHandover, TheQuestionOffersOpenCopyAndDiscardAndAnythingElseOpens)
{
    // 0, 1 and 2 follow the order of the button titles. 3 and -1 match no button and must open the
    // image, so an unexpected answer cannot discard it.
    const std::pair<int, H::Choice> answers[] = {
        {0, H::eOpen}, {1, H::eCopyToClipboard}, {2, H::eDiscard}, {3, H::eOpen}, {-1, H::eOpen}};
    for (const auto& [pressed, choice] : answers) {
        SCOPED_TRACE(pressed);
        // A new backend for each answer keeps the count of requests at one per question.
        AnsweringBackend backend(pressed);
        EXPECT_EQ(H::ask(), choice);
        ASSERT_EQ(backend.requests.size(), 1u);
        const awAlertBackend::Request& r = backend.requests[0];
        EXPECT_EQ(std::string(r.title.asUTF8()),
                  "There is an unopened screen capture image from Varnholt Velloquine Snapshot.");
        EXPECT_EQ(std::string(r.message.asUTF8()), "Do you want to open this image? If not, you can either copy the "
                                                   "image to the clipboard or permanently discard it.");
        EXPECT_EQ(r.style, awAlertMessage::eInformational);
        ASSERT_EQ(r.count, 3);
        EXPECT_EQ(std::string(r.titles[0].asUTF8()), "Open");
        EXPECT_EQ(std::string(r.titles[1].asUTF8()), "Copy To Clipboard");
        EXPECT_EQ(std::string(r.titles[2].asUTF8()), "Discard");
        // The first key is a NUL character, so both strings need the explicit length 3; read as a
        // C string, the text would be empty.
        EXPECT_EQ(std::string(r.keys, 3), std::string("\0CD", 3));
    }
}
