#pragma once
// What the online tests share: a temporary user folder, a link file naming the test servers (all
// on 127.0.0.1) installed as the web links, an alert backend and a browser that record, and fresh
// preferences of the services for every test.

#include "TpWeb.h"
#include "awAlertMessage.h"
#include "awTestTempFolder.h"
#include "awWeb.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TpOnlineTest {

// The text as wide text.
awString::IString wide(const std::string& utf8);
std::string narrow(const awString::IString& text);
std::string readFile(const std::string& path);

class RecordingAlerts : public awAlertBackend {
public:
    int run(const Request& request) override;
    void beep() override {}
    // The titles shown, in order.
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> buttons;
    // The answers given, in order (then the default, 0).
    std::vector<int> answers;
};

class RecordingBrowser : public awWebBrowser {
public:
    bool openURL(const awString::CString& url) override;
    std::vector<std::string> opened;
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes the link file with these keys and installs it.
    void setLinks(const std::map<std::string, std::string>& links);
    // Turns the main thread's idle tasks until done() or the time is up; answers done().
    template <class F>
    bool pumpUntil(F done, int milliseconds = 10000);
    void pumpOnce();

    awTest::TempFolder m_folder{"vqOnline"};
    std::unique_ptr<TpWeb> m_web;
    RecordingAlerts m_alerts;
    RecordingBrowser m_browser;
};

template <class F>
bool Fixture::pumpUntil(F done, int milliseconds)
{
    for (int waited = 0; waited < milliseconds && !done(); waited += 10)
        pumpOnce();
    return done();
}

} // namespace TpOnlineTest
