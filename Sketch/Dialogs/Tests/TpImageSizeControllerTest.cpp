// The Image Size dialog's rules through a view that records what it is told and answers the
// fields the test typed.

#include "TpImageSizeController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace imagesizetest {

using ImageUnit = TpImageSizeController::Unit;

// Each setter stores its value with its unit, and the getters answer from those same fields. A
// test types into a box by assigning the field, or calls a handler directly with the typed number.
// What the controller reads back is therefore whatever it last set, unless the test changed it in
// between.
class RecordingImageSizeView final : public TpImageSizeController {
public:
    bool doModal() override { return false; }
    void setDimensionsWidth(float v, ImageUnit u) override { pixelWidth = v, pixelWidthUnit = u; }
    void setDimensionsHeight(float v, ImageUnit u) override { pixelHeight = v, pixelHeightUnit = u; }
    void getDimensions(float& w, ImageUnit& wu, float& h, ImageUnit& hu) override
    {
        w = pixelWidth, wu = pixelWidthUnit, h = pixelHeight, hu = pixelHeightUnit;
    }
    void setDimensionsText(const awString::IString& text) override { dimensionsText = text.asUTF8(); }
    void setDocumentWidth(float v, ImageUnit u) override { documentWidth = v, documentWidthUnit = u; }
    void setDocumentHeight(float v, ImageUnit u) override { documentHeight = v, documentHeightUnit = u; }
    void getDocumentSize(float& w, ImageUnit& wu, float& h, ImageUnit& hu) override
    {
        w = documentWidth, wu = documentWidthUnit, h = documentHeight, hu = documentHeightUnit;
    }
    void setDocumentResolution(float v, ImageUnit u) override { shownResolution = v, shownResolutionUnit = u; }
    void getDocumentResolution(float& v, ImageUnit& u) override { v = shownResolution, u = shownResolutionUnit; }
    void setKeepProportions(bool on) override { keepBox = on; }
    void setResampleImage(bool on) override { resampleBox = on; }
    // Title and message are joined with " | " so that one string comparison covers both.
    void showCorrectionMessage(const awString::IString& title, const awString::IString& message) override
    {
        alerts.push_back(std::string(title.asUTF8()) + " | " + message.asUTF8());
    }

    float pixelWidth = 0, pixelHeight = 0, documentWidth = 0, documentHeight = 0, shownResolution = 0;
    ImageUnit pixelWidthUnit = TpImageSizeController::ePixels, pixelHeightUnit = TpImageSizeController::ePixels;
    // Both start as percent, so the inches expected after opening can only have come from the
    // controller.
    ImageUnit documentWidthUnit = TpImageSizeController::ePercent, documentHeightUnit = TpImageSizeController::ePercent;
    ImageUnit shownResolutionUnit = TpImageSizeController::ePixelsPerInch;
    bool keepBox = false, resampleBox = false;
    std::string dimensionsText;
    std::vector<std::string> alerts;
};

// Opened on a width by height canvas at 100 pixels per inch.
void openOn(RecordingImageSizeView& view, int width, int height)
{
    // Size and resolution are handed over before onInitDialog, and the tests read the shown fields
    // only after it.
    view.setCurrentSize(width, height);
    view.setResolution(100.0f, TpImageSizeController::ePixelsPerInch, 100.0f);
    view.onInitDialog();
}

const std::string kImageBetween = " is required. The nearest value was substituted.";

} // namespace imagesizetest

using namespace imagesizetest;

// At 100 pixels per inch, 1024 x 768 pixels are 10.24 x 7.68 inches. The 3.0 MB agrees with four
// bytes a pixel: 1024 x 768 x 4 = 3145728 = 3 x 1048576. Both boxes are false in a new view, so
// the last two checks show that opening ticked them.
TEST(TpImageSizeController, OpensOnTheCanvasInPixelsAndInches)
{
    RecordingImageSizeView view;
    openOn(view, 1024, 768);
    EXPECT_EQ(view.pixelWidth, 1024.0f);
    EXPECT_EQ(view.pixelHeight, 768.0f);
    EXPECT_FLOAT_EQ(view.documentWidth, 10.24f);
    EXPECT_FLOAT_EQ(view.documentHeight, 7.68f);
    EXPECT_EQ(view.documentWidthUnit, TpImageSizeController::eInches);
    EXPECT_EQ(view.shownResolution, 100.0f);
    EXPECT_EQ(view.dimensionsText, "Pixel Dimensions: 3.0 MB");
    EXPECT_TRUE(view.keepBox);
    EXPECT_TRUE(view.resampleBox);
}

// The area limit of 40960000 applies to the rounded sides. At 4:3 a width of 7390 gives 5542.5,
// rounded to 5543, and 7390 x 5543 = 40962770 is too many, while 7389 x 5542 = 40949838 fits. The
// lower limit of 21 is the smallest side, 16, times 4/3, cut to a whole number. With proportions
// off only the typed side gives way: 40960000 / 30000 leaves 1365. A width of 18 would need a
// height of 13.5, so the height stops at 16.
TEST(TpImageSizeController, PixelSizesAreKeptWithinTheLimits)
{
    struct Row {
        const char* what;
        bool keep;
        float heightFirst; // 0: none
        float typed;
        bool corrected;
        float width, height;
        // An empty string means that the messages are not compared for the row, not that none may
        // appear.
        std::string alert;
    } rows[] = {
        {"4:3 kept: 40000 is corrected by the area", true, 0, 40000, true, 7389, 7389 * 0.75f,
         "Invalid Width | A value between 21 pixels and 7389 pixels" + kImageBetween},
        {"proportions off, 30000 high: 2000 is too wide", false, 30000, 2000, true, 1365, 30000, ""},
        {"text that does not parse reads 0", true, 0, 0, true, 16, 16,
         "Invalid Width | A value between 21 pixels and 7389 pixels" + kImageBetween},
        {"below 16 x R the proportions give way", true, 0, 18, false, 18, 16, ""},
        {"an allowed width, the height follows", true, 0, 2048, false, 2048, 1536, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RecordingImageSizeView view;
        openOn(view, 1024, 768);
        view.onKeepProportionsChanged(row.keep);
        if (row.heightFirst > 0)
            (void)view.onDimensionsHeightChanged(row.heightFirst);
        // Drops whatever the height entry reported, so that the comparison below sees only the
        // alert caused by the width.
        view.alerts.clear();
        // The handler's result tells whether the typed value had to be replaced.
        EXPECT_EQ(view.onDimensionsWidthChanged(row.typed), row.corrected);
        EXPECT_FLOAT_EQ(view.newWidth(), row.width);
        EXPECT_FLOAT_EQ(view.newHeight(), row.height);
        if (!row.alert.empty()) {
            EXPECT_EQ(view.alerts, std::vector<std::string>{row.alert});
        }
        // Adding 0.5 and flooring rounds half up to whole pixels, so a fractional height such as
        // 5541.75 counts as 5542 here.
        EXPECT_LE(std::floor(view.newWidth() + 0.5) * std::floor(view.newHeight() + 0.5), 40960000.0);
    }
}

// The Edited handler runs while the person is still typing, so a number out of range gets no alert
// and no substitute: the text shows dashes and the last good size stays. The Changed handler is
// the one that corrects and alerts.
TEST(TpImageSizeController, ARefusedKeystrokeShowsNoSizeAndChangesNothing)
{
    RecordingImageSizeView view;
    openOn(view, 1024, 768);
    view.onDimensionsWidthEdited(40000);
    EXPECT_EQ(view.dimensionsText, "Pixel Dimensions: --");
    EXPECT_EQ(view.newWidth(), 1024.0f);
    EXPECT_EQ(view.newHeight(), 768.0f);
    EXPECT_TRUE(view.alerts.empty());
    // The next keystroke is in range and is taken at once: 512 x 0.75 puts 384 into the height
    // box.
    view.onDimensionsWidthEdited(512);
    EXPECT_EQ(view.newWidth(), 512.0f);
    EXPECT_EQ(view.pixelHeight, 384.0f);
}

// With resampling off the pixels are fixed, so a new document width can only change the
// resolution: 1000 pixels over 5 inches is 200 per inch, and the height follows as 800 / 200 = 4
// inches.
TEST(TpImageSizeController, WithoutResamplingTheDocumentSizeSetsTheResolution)
{
    RecordingImageSizeView view;
    openOn(view, 1000, 800);
    view.onResampleImageChanged(false);
    EXPECT_TRUE(view.keepBox);
    EXPECT_FALSE(view.onDocumentWidthChanged(5.0f));
    EXPECT_FLOAT_EQ(view.resolution(), 200.0f);
    EXPECT_EQ(view.newWidth(), 1000.0f);
    EXPECT_EQ(view.newHeight(), 800.0f);
    EXPECT_FLOAT_EQ(view.documentHeight, 4.0f);

    // Switching back restores the document's resolution and the canvas size.
    view.onResampleImageChanged(true);
    // The 200 set by the document width is not carried over: after switching on and off again the
    // resolution is the 100 it opened with.
    view.onResampleImageChanged(false);
    EXPECT_FLOAT_EQ(view.resolution(), 100.0f);
}

// A document 10.24 inches wide at 5000 pixels per inch would need 51200 pixels, past both the side
// limit of 30000 and the area. One alert is expected even though width and height are both out of
// range. The result is bounded from both sides, so cutting the size too far fails as well.
TEST(TpImageSizeController, AResolutionPastTheAreaIsCorrectedOnce)
{
    RecordingImageSizeView view;
    openOn(view, 1024, 768);
    EXPECT_TRUE(view.onDocumentResolutionChanged(5000.0f));
    EXPECT_EQ(view.alerts.size(), 1u);
    EXPECT_EQ(view.alerts.front().substr(0, 18), "Invalid Resolution");
    EXPECT_LT(view.resolution(), 5000.0f);
    const double w = std::floor(view.newWidth() + 0.5), h = std::floor(view.newHeight() + 0.5);
    EXPECT_LE(w * h, 40960000.0);
    EXPECT_LE(w, 30000.0);
    // Close to the area: not cut further than the rounding needs.
    EXPECT_GT(w * h, 40900000.0);
}

TEST(TpImageSizeController, OKStaysOpenWhileACheckCorrected)
{
    RecordingImageSizeView view;
    openOn(view, 1024, 768);
    EXPECT_TRUE(view.onOKClicked()); // unchanged values close
    // Assigning the field imitates a value typed with no handler called, so only the check made by
    // OK can find it.
    view.pixelWidth = 40000;
    EXPECT_FALSE(view.onOKClicked());
    EXPECT_EQ(view.alerts.size(), 1u);
    EXPECT_FLOAT_EQ(view.newWidth(), 7389.0f);
    // The first OK already replaced 40000 by 7389, so the second finds nothing to correct and
    // closes.
    EXPECT_TRUE(view.onOKClicked());
}
