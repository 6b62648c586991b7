// The meta parameters of the brush in force as the on-canvas tools reach them through the brush
// link: the link hands each call to the installed answer (the brush editor's), and without one
// they read 0 and an update changes nothing.

#include "RecordingStrokeCalls.h"

#include "TpBrush.h"
#include "TpBrushLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingMetaParameters final : public TpBrush::MetaParameters {
public:
    float getMetaParameter(int index) override { return 10.0f + static_cast<float>(index); }
    float getMetaParameterRange(int index) override { return 100.0f + static_cast<float>(index); }
    void updateMetaParameter(int index, float value, bool refresh) override
    {
        calls.push_back("update " + std::to_string(index) + " " + std::to_string(static_cast<int>(value)) +
                        (refresh ? " refresh" : ""));
    }
    void beginPadResize() override { calls.push_back("begin"); }
    void endPadResize() override { calls.push_back("end"); }
    std::vector<std::string> calls;
};

} // namespace

TEST(TpBrushMetaParameters, TheLinkAsksTheInstalledAnswer)
{
    brushtest::RecordingStrokeCalls engine;
    TpBrush tool; // installs the brush link
    TpBrushLink* link = TpBrushLink::sInstalled();
    ASSERT_NE(link, nullptr);

    // Nobody answers: 0, and nothing happens.
    EXPECT_EQ(link->getMetaParameter(0), 0.0f);
    EXPECT_EQ(link->getMetaParameterRange(1), 0.0f);
    link->updateMetaParameter(0, 3.0f, true);
    link->beginPadResize();
    link->endPadResize();
    EXPECT_EQ(link->brushSizeRangMax(), 255.0f);

    RecordingMetaParameters answer;
    TpBrush::sInstallMetaParameters(&answer);
    EXPECT_EQ(link->getMetaParameter(2), 12.0f);
    EXPECT_EQ(link->getMetaParameterRange(1), 101.0f);
    link->beginPadResize();
    link->updateMetaParameter(0, 40.0f, true);
    link->updateMetaParameter(3, 1.0f, false);
    link->endPadResize();
    EXPECT_EQ(answer.calls, (std::vector<std::string>{"begin", "update 0 40 refresh", "update 3 1", "end"}));
    TpBrush::sInstallMetaParameters(nullptr);
    EXPECT_EQ(link->getMetaParameter(2), 0.0f);
}
