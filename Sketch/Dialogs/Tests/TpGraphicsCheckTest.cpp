/*
 * Runs the start-up graphics check over a table of cases, with the renderer query and the alert
 * display replaced. The query function counts its calls and the alert backend keeps the titles, so
 * each case can tell whether the renderer was asked for and whether a warning followed. The query
 * takes no arguments, so its answer and its counter are statics set afresh for each case.
 */
#include "TpGraphicsCheck.h"

#include "awAlertMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RecordingAlerts final : public awAlertBackend {
public:
    std::vector<std::string> titles;
    int run(const Request& request) override
    {
        titles.emplace_back(request.title.asUTF8());
        return 0;
    }
    void beep() override {}
};

int s_queries = 0;
const char* s_renderer = "";
std::string injectedRenderer()
{
    ++s_queries;
    return s_renderer;
}

TEST(TpGraphicsCheck, WarnsOnlyForASoftwareRendererOnAFirstStartWithADisplay)
{
    // The hardware renderer's string also contains "LLVM", so that word alone must not count as a
    // sign of software rendering.
    const struct {
        const char* name;
        const char* renderer;
        bool firstStart, headless, testRun;
        bool asked, warned;
    } cases[] = {
        {"llvmpipe, first start", "llvmpipe (LLVM 15.0.7, 256 bits)", true, false, false, true, true},
        {"softpipe", "softpipe", true, false, false, true, true},
        {"no context at all", "", true, false, false, true, true},
        {"hardware renderer", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.7, DRM 3.49, 6.1.0)", true, false, false, true, false},
        {"second start", "llvmpipe (LLVM 15.0.7, 256 bits)", false, false, false, false, false},
        {"headless", "llvmpipe (LLVM 15.0.7, 256 bits)", true, true, false, false, false},
        {"test run", "llvmpipe (LLVM 15.0.7, 256 bits)", true, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAlerts alerts;
        awAlertMessage::setBackend(&alerts);
        s_queries = 0;
        s_renderer = c.renderer;
        EXPECT_EQ(TpGraphicsCheck::run(c.firstStart, c.headless, c.testRun, injectedRenderer), c.warned);
        EXPECT_EQ(s_queries, c.asked ? 1 : 0);
        ASSERT_EQ(alerts.titles.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_EQ(alerts.titles[0].rfind("Your computer's graphics card does not meet the minimum requirements", 0), 0u);
        }
        // The backend is local to this pass of the loop, so it is taken out before it is
        // destroyed.
        awAlertMessage::setBackend(nullptr);
    }
}

} // namespace
