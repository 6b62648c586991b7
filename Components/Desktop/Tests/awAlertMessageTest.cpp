/*
 * Checks which buttons an alert box gets, their order and titles, and which answer a press gives.
 * The fixture installs string resources and a backend that records each request and returns a
 * chosen position, so a dialog runs without a window. A test sets press, shows a dialog, then
 * compares the answer and the recorded request with the expected order from kLayouts. The backend
 * and the resource manager are reached through global pointers, which the fixture sets before each
 * test and clears after it.
 */
#include "awAlertMessage.h"
#include "awFolderResourceManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "awDesktopTestUtil.h"

using B = awAlertMessage::Button;

namespace alertMessageTest {

// Presses the button at a chosen position and remembers what it was asked to show.
class PressingBackend : public awAlertBackend {
public:
    // Returns a position in the request's button list, not a Button value; turning it into a
    // button is left to awAlertMessage. The request is copied, so tests can read it after the
    // dialog has returned.
    int run(const Request& request) override
    {
        requests.push_back(request);
        return press;
    }
    void beep() override { ++beeps; }
    int press = 0;
    int beeps = 0;
    std::vector<Request> requests;
};

// Answers every key with the same title: the box cannot be told apart by its titles.
class SameTitleResources : public awFolderResourceManager {
public:
    SameTitleResources() : awFolderResourceManager(awString::IString(L"/nonexistent")) {}
    awString::IString localizedStringWithDefaultValue(const awString::IString&, const awString::IString&) override
    {
        return awString::IString(L"OK");
    }
};

// Gives each test English resources and its own backend. The resource folder comes from the
// desktop test helper.
class awAlertMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_resources = std::make_unique<awFolderResourceManager>(awString::IString(awDesktopTest::resources().c_str(), awString::eUTF8));
        // The language is fixed because the titles are compared with the English words in keyOf.
        m_resources->setLanguages({"en"});
        awResourceManager::_theOne = m_resources.get();
        awAlertMessage::setBackend(&m_backend);
    }
    void TearDown() override
    {
        // The backend and the resources are members of the fixture and go with it, so the global
        // pointers must be cleared first.
        awAlertMessage::setBackend(nullptr);
        awResourceManager::_theOne = nullptr;
    }
    // Shows a box with fixed texts, category 1 and no help anchor, for tests where just the
    // buttons matter.
    B show(int combination, B def)
    {
        return awAlertMessage::showMessageDialog(awString::IString(L"Title"), awString::IString(L"Message"), 1,
                                                 combination, def, awString::IString());
    }

    PressingBackend m_backend;
    std::unique_ptr<awFolderResourceManager> m_resources;
};

// The expected order for one combination and default; a default not listed for its combination
// gets the combination's "any other" row.
struct LayoutRow {
    int combination;
    int def;  // -1: any other default
    std::vector<B> order;
};

// In each row that names a default, that button comes first. The rest do not simply rotate:
// combination 3 is Yes, No, Cancel, but with Cancel as default it is Cancel, No, Yes. Combinations
// 6 and -1 have no buttons.
const std::vector<LayoutRow> kLayouts = {
    {0, -1, {B::eOK}},
    {1, B::eCancel, {B::eCancel, B::eOK}},
    {1, -1, {B::eOK, B::eCancel}},
    {2, B::eNo, {B::eNo, B::eYes}},
    {2, -1, {B::eYes, B::eNo}},
    {3, B::eCancel, {B::eCancel, B::eNo, B::eYes}},
    {3, B::eNo, {B::eNo, B::eYes, B::eCancel}},
    {3, -1, {B::eYes, B::eNo, B::eCancel}},
    {4, B::eContinue, {B::eContinue, B::eTryAgain, B::eCancel}},
    {4, B::eTryAgain, {B::eTryAgain, B::eCancel, B::eContinue}},
    {4, -1, {B::eCancel, B::eTryAgain, B::eContinue}},
    {5, B::eCancel, {B::eCancel, B::eRetry}},
    {5, -1, {B::eRetry, B::eCancel}},
    {6, -1, {}},
    {-1, -1, {}},
};

// Looks for the exact default first and the "any other" row second, so the order of the rows in
// the table does not matter. Combination 3 with eNo finds its own row; with eOK it falls to the -1
// row.
std::vector<B> expectedOrder(int combination, int def)
{
    for (const auto& row : kLayouts)
        if (row.combination == combination && row.def == def)
            return row.order;
    for (const auto& row : kLayouts)
        if (row.combination == combination && row.def == -1)
            return row.order;
    // A missing row fails the test; otherwise the empty order would look like a combination
    // without buttons.
    ADD_FAILURE() << "no row for combination " << combination;
    return {};
}

// Indexed by the button's value, so the titles must stay in the order of the Button enumeration.
const wchar_t* keyOf(B b)
{
    static const wchar_t* const keys[] = {L"OK", L"Cancel", L"Yes", L"No", L"Retry", L"Continue", L"Try Again"};
    return keys[b];
}

}  // namespace alertMessageTest
using namespace alertMessageTest;

// Runs 8 combinations, 7 defaults and 5 presses, 280 dialogs in all. With combination 3 and
// default eCancel the order is Cancel, No, Yes: press 2 answers Yes, while -1 and 3 are outside
// the box and answer Cancel.
TEST_F(awAlertMessageTest, EveryCombinationAndDefaultLaysOutAndAnswersEachButton)
{
    for (int combination : {0, 1, 2, 3, 4, 5, 6, -1}) {
        for (int def = 0; def <= 6; ++def) {
            SCOPED_TRACE("combination " + std::to_string(combination) + ", default " + std::to_string(def));
            const std::vector<B> order = expectedOrder(combination, def);
            const awAlertMessage::Layout layout = awAlertMessage::layout(combination, B(def));
            // An assertion that stops the test, because the loop below uses count to index order.
            ASSERT_EQ(layout.count, static_cast<int>(order.size()));
            for (int i = 0; i < layout.count; ++i)
                EXPECT_EQ(layout.buttons[i], order[static_cast<std::size_t>(i)]);

            // Each position answers its own button; an answer outside the box counts as the first.
            for (int press = -1; press <= 3; ++press) {
                SCOPED_TRACE("press " + std::to_string(press));
                m_backend.press = press;
                // Emptied before each dialog, so the size check proves that one call asks the
                // backend exactly once.
                m_backend.requests.clear();
                const B answer = show(combination, B(def));
                ASSERT_EQ(m_backend.requests.size(), 1u);
                const awAlertBackend::Request& shown = m_backend.requests[0];
                ASSERT_EQ(shown.count, static_cast<int>(order.size()));
                for (int i = 0; i < shown.count; ++i) {
                    EXPECT_EQ(shown.buttons[i], order[static_cast<std::size_t>(i)]);
                    EXPECT_EQ(shown.titles[i], awString::IString(keyOf(order[static_cast<std::size_t>(i)])));
                }
                // Without buttons there is no first one to fall back on, so the default passed in
                // comes back whatever was pressed.
                if (order.empty())
                    EXPECT_EQ(answer, B(def));
                else if (press >= 0 && press < static_cast<int>(order.size()))
                    EXPECT_EQ(answer, order[static_cast<std::size_t>(press)]);
                else
                    EXPECT_EQ(answer, order[0]);
            }
        }
    }
}

// With every title "OK", looking the answer up by title could not tell the buttons apart. The
// orders are Cancel, No, Yes, then Try Again, Cancel, Continue, then OK, Cancel, so positions 2, 1
// and 1 must give Yes, Cancel and Cancel.
TEST_F(awAlertMessageTest, AnswerFollowsPositionEvenWhenTitlesAreAlike)
{
    SameTitleResources same;
    awResourceManager::_theOne = &same;
    m_backend.press = 2;
    EXPECT_EQ(show(awAlertMessage::eButtonsYesNoCancel, B::eCancel), B::eYes);
    m_backend.press = 1;
    EXPECT_EQ(show(awAlertMessage::eButtonsContinueTryAgainCancel, B::eTryAgain), B::eCancel);
    m_backend.press = 1;
    EXPECT_EQ(show(awAlertMessage::eButtonsOKCancel, B::eOK), B::eCancel);
    EXPECT_EQ(m_backend.requests.back().titles[0], m_backend.requests.back().titles[1]);
}

TEST_F(awAlertMessageTest, StyleHelpAnchorAndLocalizedTitlesReachTheBox)
{
    // Categories 0, 1 and 2 have a style each; numbers outside that range, such as 7 and -3,
    // become warnings.
    const struct { int category; awAlertMessage::Category style; } styles[] = {
        {0, awAlertMessage::eInformational}, {1, awAlertMessage::eWarning},
        {2, awAlertMessage::eCritical},      {7, awAlertMessage::eWarning}, {-3, awAlertMessage::eWarning}};
    for (const auto& s : styles) {
        SCOPED_TRACE(s.category);
        awAlertMessage::showMessageDialog(awString::IString(L"T"), awString::IString(L"M"), s.category, 0, B::eOK,
                                          awString::IString());
        EXPECT_EQ(m_backend.requests.back().style, s.style);
        EXPECT_EQ(m_backend.requests.back().helpAnchor.length(), 0u);
    }
    awAlertMessage::showMessageDialog(awString::IString(L"T"), awString::IString(L"M"), 0, 0, B::eOK,
                                      awString::IString(L"Help_Save"));
    EXPECT_EQ(m_backend.requests.back().helpAnchor, awString::IString(L"Help_Save"));
    EXPECT_EQ(m_backend.requests.back().title, awString::IString(L"T"));
    EXPECT_EQ(m_backend.requests.back().message, awString::IString(L"M"));

    // Changing the language on the installed manager must show in the next dialog. The order for
    // default eYes is Yes, No, Cancel, so positions 0 and 2 hold "Ja" and "Abbrechen".
    m_resources->setLanguages({"de"});
    show(awAlertMessage::eButtonsYesNoCancel, B::eYes);
    EXPECT_EQ(m_backend.requests.back().titles[0], awString::IString(L"Ja"));
    EXPECT_EQ(m_backend.requests.back().titles[2], awString::IString(L"Abbrechen"));

    awAlertMessage::beep();
    EXPECT_EQ(m_backend.beeps, 1);
}

TEST_F(awAlertMessageTest, HeadlessBackendPrintsAndAnswersTheDefaultWithoutWaiting)
{
    awAlertMessage::setBackend(nullptr);  // no desktop installed: headless
    testing::internal::CaptureStdout();
    const B answer = awAlertMessage::showMessageDialog(awString::IString(L"Save changes?"),
                                                       awString::IString(L"Your drawing has changes."), 1,
                                                       awAlertMessage::eButtonsYesNoCancel, B::eNo, awString::IString());
    // Combination 9 has no buttons, yet the title and message are still printed and the default is
    // returned.
    const B fromInvalid = awAlertMessage::showMessageDialog(awString::IString(L"A"), awString::IString(L"B"), 0, 9,
                                                            B::eRetry, awString::IString());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Save changes?\nYour drawing has changes.\nA\nB\n");
    EXPECT_EQ(answer, B::eNo);
    EXPECT_EQ(fromInvalid, B::eRetry);
}
