// The program's test run with every online address pointing at a server that never answers: the
// run asks nothing of it and ends as usual. The program reads its link file beside itself, so
// the test runs a hard link of it in a folder of its own whose resources hold the link file.

#include "TpOnlineTestFixture.h"
#include "awPersistentDataMap.h"
#include "awTestLoopbackHttpServer.h"
#include "awTestProgramLink.h"
#include "awUserPreference.h"
#include "awUserPreferenceIO.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(TpQtOnlineProgram, ATestRunAsksNothingOfAStalledServer)
{
    awTest::LoopbackHttpServer server;
    awTest::LoopbackHttpServer::Reply stalled;
    stalled.stall = true;
    for (const char* target : {"/feed", "/test", "/update", "/n", "/beta", "/alpha"})
        server.setReply(target, stalled);

    const awTest::ProgramLink link(VQ_VELLOQUINE, "online-run");
    if (!link.error().empty())
        GTEST_SKIP() << "cannot link the program: " << link.error();
    const fs::path folder(link.folder());

    awPersistentDataMap links;
    const std::pair<const wchar_t*, std::string> keys[] = {
        {L"update feed", server.url("/feed")},        {L"update test feed", server.url("/test")},
        {L"update", server.url("/update")},           {L"notification", server.url("/n?op=GetNotifications")},
        {L"notification beta", server.url("/beta")}, {L"notification alpha", server.url("/alpha")}};
    for (const auto& [key, url] : keys)
        *awUserPreferenceString::sCreateWithMap(key, awString::IString(), links) = TpOnlineTest::wide(url);
    awUserPreferenceIO file;
    file.ourSetLocation(awOS::Filename(TpOnlineTest::wide((folder / "resources").string())));
    file.testSetFilename(awOS::Filename(awString::IString(L"webLinks.xml")));
    ASSERT_TRUE(file.write(links));

    const std::string dir = folder.string();
    const std::string command = "cd '" + dir + "' && mkdir -p -m 700 .run && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                                "XDG_DATA_HOME='" + dir + "/.data' XDG_CACHE_HOME='" + dir + "/.cache' XDG_RUNTIME_DIR='" + dir +
                                "/.run' ./velloquine --testrecording '" TESTDATA_DIR "/../m1/new-strokes.xml' --testsaveimage out.tif "
                                ">/dev/null 2>'" + dir + "/.stderr'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << TpOnlineTest::readFile(dir + "/.stderr");
    EXPECT_TRUE(fs::exists(folder / "out.tif"));
    EXPECT_EQ(server.requestCount(), 0);
}
