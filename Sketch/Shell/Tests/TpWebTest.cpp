// Web links: every key of the fixed table gives its page and every other key the home page; the
// link file beside the program overrides a key's page, and a missing or damaged one changes
// nothing; the browser's answer is what opening a link answers.

#include "TpWeb.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"
#include "awWeb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string urlText(const awString::IString& text) { return text.asUTF8(); }

const char kHome[] = "https://www.varnholt.com/velloquinepro/";

// Takes the place of the program's browser for its own lifetime and puts the previous one back
// when destroyed. It opens nothing: it keeps each URL in call order and returns the value of
// answer, which a test can change between calls.
class RecordingBrowser final : public awWebBrowser {
public:
    // The member initialiser runs before the body, so m_previous holds the old browser and not
    // this object.
    RecordingBrowser() : m_previous(awWeb::browser()) { awWeb::setBrowser(this); }
    ~RecordingBrowser() override { awWeb::setBrowser(m_previous); }
    bool openURL(const awString::CString& url) override
    {
        urls.emplace_back(url.asChar());
        return answer;
    }
    std::vector<std::string> urls;
    bool answer = true;

private:
    awWebBrowser* m_previous;
};

awString::IString folderOf(const awTest::TempFolder& folder)
{
    return awString::IString(folder.path().c_str(), awString::eUTF8);
}

} // namespace

TEST(TpWeb, EveryKeyGivesItsPageAndAnyOtherKeyTheHomePage)
{
    struct Case {
        const wchar_t* key;
        const char* url;
    };
    const Case cases[] = {
        {L"design", "https://design.varnholt.com/"},
        {L"area", "https://design.varnholt.com/velloquinepro/"},
        {L"check", "https://www.varnholt.com/velloquinepro/updates/"},
        {L"news", "https://www.varnholt.com/velloquinepro/news/"},
        {L"about ferlo", "https://www.ferlo.com/"},
        {L"ask questions", "https://www.varnholt.com/velloquinepro/questions/"},
        {L"beta", "https://beta.varnholt.com/signin/"},
        {L"application help document", "https://www.varnholt.com/velloquinepro/documentation/"},
        // Keys are compared exactly; the menu's own keys and the update check's have no page.
        {L"Design", kHome},
        {L"design ", kHome},
        {L"", kHome},
        {L"support", kHome},
        {L"home", kHome},
        {L"bug", kHome},
        {L"update", kHome},
    };
    // No link folder is named here, so the fixed table answers. The braces matter: with
    // parentheses this line would declare a function instead of an object.
    const TpWeb web{awString::IString()};
    for (const Case& c : cases) {
        SCOPED_TRACE(urlText(awString::IString(c.key)));
        EXPECT_EQ(urlText(web.makeUrl(awString::IString(c.key))), c.url);
    }
    EXPECT_EQ(TpWeb::HELP_LINK, awString::IString(L"application help document"));
}

TEST(TpWeb, TheLinkFileOverridesItsKeysOnly)
{
    awTest::TempFolder folder;
    // Two entries carry a usable text: news, which has a fixed page, and update, which has none
    // and would otherwise fall to the home page. The empty beta and the int design must leave
    // their fixed pages in force.
    ASSERT_TRUE(awTest::writeFile(folder / "webLinks.xml",
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                  "<userPreferences version=\"1.1\">\n"
                                  "  <string name=\"news\" value=\"https://mirror.test/news\" default=\"\"/>\n"
                                  "  <string name=\"update\" value=\"https://mirror.test/feed\" default=\"\"/>\n"
                                  "  <string name=\"beta\" value=\"\" default=\"\"/>\n"
                                  "  <int name=\"design\" value=\"7\" default=\"0\"/>\n"
                                  "</userPreferences>\n"));
    const TpWeb web(folderOf(folder));
    EXPECT_EQ(urlText(web.makeUrl(L"news")), "https://mirror.test/news");
    EXPECT_EQ(urlText(web.makeUrl(L"update")), "https://mirror.test/feed");
    // Keys from the file are matched by exact case too, so News misses the news entry and ends at
    // the home page.
    EXPECT_EQ(urlText(web.makeUrl(L"News")), kHome);
    // An empty or non-text entry names no page.
    EXPECT_EQ(urlText(web.makeUrl(L"beta")), "https://beta.varnholt.com/signin/");
    EXPECT_EQ(urlText(web.makeUrl(L"design")), "https://design.varnholt.com/");
}

TEST(TpWeb, AMissingOrDamagedLinkFileChangesNothing)
{
    awTest::TempFolder empty;
    awTest::TempFolder damaged;
    // The text breaks off inside the string element, after the name news but before a value, so
    // news is the key that would show a half-read entry.
    ASSERT_TRUE(awTest::writeFile(damaged / "webLinks.xml", "<userPreferences version=\"1.1\"><string name=\"news\""));
    for (const awTest::TempFolder* folder : {&empty, &damaged}) {
        const TpWeb web(folderOf(*folder));
        for (const wchar_t* key : {L"news", L"design", L"", L"application help document"})
            EXPECT_EQ(web.makeUrl(key), TpWeb::fixedUrl(key)) << folder->path();
    }
}

TEST(TpWeb, OpeningALinkAnswersWhatTheBrowserAnswered)
{
    RecordingBrowser browser;
    const TpWeb web{awString::IString()};
    EXPECT_TRUE(web.openBrowserAt(L"news"));
    browser.answer = false;
    // This URL is recorded as well, though the answer is false: the result tells what the browser
    // said, not whether it was asked.
    EXPECT_FALSE(web.openBrowserAt(TpWeb::HELP_LINK));
    EXPECT_EQ(browser.urls, (std::vector<std::string>{"https://www.varnholt.com/velloquinepro/news/",
                                                      "https://www.varnholt.com/velloquinepro/documentation/"}));
    // With no browser set the call has to return false by itself. The destructor of the recording
    // browser later puts the previous one back, so the null does not outlast this test.
    awWeb::setBrowser(nullptr);
    EXPECT_FALSE(web.openBrowserAt(L"news"));
}

TEST(TpWeb, TheOneIsMadeOnceAndAnInstalledOneWins)
{
    TpWeb::makeMeTheOne();
    TpWeb* made = TpWeb::_theOne;
    ASSERT_NE(made, nullptr);
    TpWeb::makeMeTheOne();
    EXPECT_EQ(TpWeb::_theOne, made);
    {
        // The inner scope ends the life of this object while it is installed, so the check after
        // it sees what destruction does to _theOne.
        TpWeb platform{awString::IString()};
        TpWeb::install(&platform);
        TpWeb::makeMeTheOne();
        EXPECT_EQ(TpWeb::_theOne, &platform);
    }
    // The installed one has gone with its object.
    EXPECT_EQ(TpWeb::_theOne, nullptr);
    TpWeb::makeMeTheOne();
    // The same address as at the start shows that the object made first was kept while another was
    // installed, and not made anew.
    EXPECT_EQ(TpWeb::_theOne, made);
}
