// The send-mail options: measuring writes each format once, and the format chosen afterwards is
// sent from the file already written.

#include "TpSendMailOptionsController.h"

#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sendmailtest {

// The constructor is inherited, so a test hands document and writer straight to the controller,
// and the modal run is replaced by the preset answer.
class ChoosingView final : public TpSendMailOptionsController {
public:
    using TpSendMailOptionsController::TpSendMailOptionsController;
    Choice choice = eTIFF;

protected:
    Choice runDialog() override { return choice; }
};

} // namespace sendmailtest

using namespace sendmailtest;

TEST(TpSendMailOptionsController, CalculateWritesEachFormatOnceAndTheChoiceSendsThatFile)
{
    awTest::TempFolder folder;
    std::vector<std::string> written;
    // Stands in for the export. The suffix is recorded before the outcome is decided, so a failed
    // attempt counts as a call too.
    const auto writer = [&](TpSketchDocument*, const awString::IString& suffix, awString::IString& path) {
        const std::string name = std::string("drawing.") + suffix.asUTF8();
        written.push_back(suffix.asUTF8());
        if (std::string(suffix.asUTF8()) == "png")
            return false; // this one cannot be written
        // Five bytes for jpg and ten for tif, so the measured sizes tell the two files apart.
        EXPECT_TRUE(awTest::writeFile(folder / name, std::string(suffix.asUTF8()) == "jpg" ? "12345" : "1234567890"));
        path = awString::IString((folder / name).c_str(), awString::eUTF8);
        return true;
    };
    ChoosingView view(nullptr, writer);
    EXPECT_EQ(std::string(view.suffix().asUTF8()), "tif");

    std::uint64_t sizes[3] = {};
    ASSERT_TRUE(view.canCalculate());
    EXPECT_TRUE(view.calculateFileSizes(sizes));
    EXPECT_EQ(sizes[0], 5u);
    EXPECT_EQ(sizes[1], 0u); // not written: shown as 0, still choosable
    EXPECT_EQ(sizes[2], 10u);
    // The failed png counts as measured: one pass is all there is, even though a format has no
    // file.
    EXPECT_FALSE(view.canCalculate());
    EXPECT_FALSE(view.calculateFileSizes(sizes));
    // The order of writing is also the order of the sizes array.
    EXPECT_EQ(written, (std::vector<std::string>{"jpg", "png", "tif"}));

    view.choice = ChoosingView::eJPEG;
    ASSERT_TRUE(view.showModalDialog());
    awString::IString path;
    ASSERT_TRUE(view.getTemporaryFilePath(path));
    EXPECT_EQ(std::string(path.asUTF8()), folder / "drawing.jpg");
    // Still three writes: the choice reused the measured jpg.
    EXPECT_EQ(written.size(), 3u);

    // PNG has no file yet: the sending writes one.
    view.choice = ChoosingView::ePNG;
    ASSERT_TRUE(view.showModalDialog());
    // Choosing png succeeds, and only the path lookup reports that there is no file.
    EXPECT_FALSE(view.getTemporaryFilePath(path));
    view.choice = ChoosingView::eCancelled;
    EXPECT_FALSE(view.showModalDialog());
    // Cancelling keeps the suffix of the last accepted choice.
    EXPECT_EQ(std::string(view.suffix().asUTF8()), "png");
}
