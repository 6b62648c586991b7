// The Canvas Size dialog's rules through a view that records what it is told and answers the
// fields the test typed.

#include "TpCanvasSizeController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace canvassizetest {

using Unit = TpCanvasSizeController::Unit;

// The field members play the part of the dialog's input fields: setNewSize fills them and
// getNewSize reads them back, so a test types by assigning to them. The text, arrow and alert
// members keep what the controller sent.
class RecordingView final : public TpCanvasSizeController {
public:
    // The tests call the controller's handlers directly, so no modal run is needed.
    bool doModal() override { return false; }
    void setCurrentSizeText(const awString::IString& width, const awString::IString& height,
                            const awString::IString& size) override
    {
        currentText = std::string(width.asUTF8()) + " x " + height.asUTF8() + " " + size.asUTF8();
    }
    void setNewSize(float width, Unit wu, float height, Unit hu) override
    {
        fieldWidth = width, fieldHeight = height, fieldWidthUnit = wu, fieldHeightUnit = hu;
    }
    void getNewSize(float& width, Unit& wu, float& height, Unit& hu) override
    {
        width = fieldWidth, height = fieldHeight, wu = fieldWidthUnit, hu = fieldHeightUnit;
    }
    void setNewSizeText(const awString::IString& text) override { newSizeText = text.asUTF8(); }
    // Copied as plain numbers, so that a test can compare all nine with a list; the array is only
    // borrowed for the call.
    void setAnchorArrows(const Arrow a[9]) override { arrows.assign(a, a + 9); }
    void showWidthCorrectionMessage(const awString::IString& title, const awString::IString& message) override
    {
        alerts.push_back(std::string(title.asUTF8()) + " | " + message.asUTF8());
    }
    void showHeightCorrectionMessage(const awString::IString& title, const awString::IString& message) override
    {
        alerts.push_back(std::string(title.asUTF8()) + " | " + message.asUTF8());
    }

    float fieldWidth = 0, fieldHeight = 0;
    Unit fieldWidthUnit = TpCanvasSizeController::ePixels, fieldHeightUnit = TpCanvasSizeController::ePixels;
    std::string currentText, newSizeText;
    std::vector<int> arrows;
    std::vector<std::string> alerts;
};

// A dialog opened on a canvas of width by height at 100 pixels per inch.
void open(RecordingView& view, int width, int height)
{
    // Size and resolution come before onInitDialog, which works out the opening size from them. At
    // 100 pixels per inch, 2 inches are 200 pixels.
    view.setCurrentSize(width, height);
    view.setResolution(100.0f, TpUnits::ePixelsPerInch);
    view.onInitDialog();
}

} // namespace canvassizetest

using namespace canvassizetest;

TEST(TpCanvasSizeController, OpensAtTheCanvasOrTheNearestSizeItCanMake)
{
    // A side of 12 is raised to the minimum of 16 and one of 31000 lowered to the maximum of
    // 30000; the other side keeps its 800.
    struct Row {
        int width, height;
        float newWidth, newHeight;
    } rows[] = {{1000, 800, 1000, 800}, {12, 800, 16, 800}, {800, 31000, 800, 30000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        RecordingView view;
        open(view, row.width, row.height);
        EXPECT_EQ(view.newWidth(), row.newWidth);
        EXPECT_EQ(view.newHeight(), row.newHeight);
        EXPECT_EQ(view.fieldWidth, row.newWidth);
        EXPECT_EQ(view.anchorX(), 0);
        EXPECT_EQ(view.arrows.size(), 9u);
    }
}

TEST(TpCanvasSizeController, EveryAnchorWhileGrowingAndTheMirrorsWhileShrinking)
{
    // One line for each anchor, with the nine arrows in reading order. The anchor's own cell holds
    // 0 and a cell that does not touch it holds 5. The other numbers give the direction by
    // position in the grid: 4 is left, 6 is right, 2 is up and 8 is down, so with the anchor in
    // the centre each cell holds its own position counted from 1.
    const std::vector<int> growing[9] = {
        {0, 6, 5, 8, 9, 5, 5, 5, 5},
        {4, 0, 6, 7, 8, 9, 5, 5, 5},
        {5, 4, 0, 5, 7, 8, 5, 5, 5},
        {2, 3, 5, 0, 6, 5, 8, 9, 5},
        {1, 2, 3, 4, 0, 6, 7, 8, 9},
        {5, 1, 2, 5, 4, 0, 5, 7, 8},
        {5, 5, 5, 2, 3, 5, 0, 6, 5},
        {5, 5, 5, 1, 2, 3, 4, 0, 6},
        {5, 5, 5, 5, 1, 2, 5, 4, 0},
    };
    RecordingView view;
    open(view, 100, 80);
    // Both sides grow, from 100 to 120 and from 80 to 90, and neither needs correcting, hence
    // false.
    EXPECT_FALSE(view.onNewWidthChanged(120.0f));
    EXPECT_FALSE(view.onNewHeightChanged(90.0f));
    for (int tag = 0; tag < 9; ++tag) {
        SCOPED_TRACE(tag);
        // Turns the tag into a column and a row from -1 to 1, with 1 as the top row. Tag 5 gives x
        // = 5 % 3 - 1 = 1 and y = 1 - 5 / 3 = 0, the right end of the middle row.
        view.onAnchorChanged(tag % 3 - 1, 1 - tag / 3);
        EXPECT_EQ(view.arrows, growing[tag]);
    }

    // Each row is measured against the canvas of 100 by 80, not against the row before. When one
    // side is unchanged, all arrows follow the other side. A shrinking centre anchor turns each
    // outward number n into 10 - n, so 1 becomes 9; wider and shorter together swap only the top
    // and bottom lines.
    struct Row {
        const char* what;
        float width, height;
        std::vector<int> centre;
    } rows[] = {
        {"narrower alone: every arrow toward the centre", 90, 80, {9, 8, 7, 6, 0, 4, 3, 2, 1}},
        {"wider alone: every arrow outward", 110, 80, {1, 2, 3, 4, 0, 6, 7, 8, 9}},
        {"shorter alone: toward the centre", 100, 70, {9, 8, 7, 6, 0, 4, 3, 2, 1}},
        {"wider and shorter", 110, 70, {7, 8, 9, 4, 0, 6, 1, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The loop above left the anchor at tag 8, so it goes back to the centre.
        view.onAnchorChanged(0, 0);
        (void)view.onNewWidthChanged(row.width);
        (void)view.onNewHeightChanged(row.height);
        EXPECT_EQ(view.arrows, row.centre);
    }
}

TEST(TpCanvasSizeController, SidesAreCorrectedToTheLimitsWithOneExplanation)
{
    // The width limit is the smaller of the side limit and what the area leaves. At a height of
    // 30000, a width of 1365 makes 40,950,000 pixels and is allowed, while 1366 would make
    // 40,980,000 and is not. At a height of 800 the same area would leave more than 51000, so the
    // side limit of 30000 applies. In percent of a width of 1000, the bounds 16 and 30000 read
    // 1.6% and 3000%.
    struct Row {
        const char* what;
        int currentWidth;
        float height; // set first
        Unit unit;
        float typed;
        bool corrected;
        float width;
        std::string alert;
    } rows[] = {
        {"the area: 30000 high leaves 1365", 1000, 30000, TpCanvasSizeController::ePixels, 2000, true, 1365,
         "Invalid Width | A value between 16 pixels and 1365 pixels is required. The nearest value was substituted."},
        {"a fraction rounding to 16 is no correction", 1000, 800, TpCanvasSizeController::ePixels, 15.7f, false, 15.7f, ""},
        {"a fraction the action rounds up is no correction", 1000, 800, TpCanvasSizeController::ePixels, 800.6f, false,
         800.6f, ""},
        {"8.006 inches: 800.6 pixels", 1000, 800, TpCanvasSizeController::eInches, 8.006f, false, 800.6f, ""},
        {"below 16", 1000, 800, TpCanvasSizeController::ePixels, 3, true, 16,
         "Invalid Width | A value between 16 pixels and 30000 pixels is required. The nearest value was substituted."},
        {"text that does not parse reads 0", 1000, 800, TpCanvasSizeController::ePixels, 0, true, 16,
         "Invalid Width | A value between 16 pixels and 30000 pixels is required. The nearest value was substituted."},
        {"half of 1000 in percent", 1000, 800, TpCanvasSizeController::ePercent, 50, false, 500, ""},
        {"percent past the side, its bounds in percent", 1000, 800, TpCanvasSizeController::ePercent, 4000, true, 30000,
         "Invalid Width | A value between 1.6% and 3000% is required. The nearest value was substituted."},
        {"two inches at 100 pixels per inch", 1000, 800, TpCanvasSizeController::eInches, 2, false, 200, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RecordingView view;
        open(view, row.currentWidth, 800);
        (void)view.onNewHeightChanged(row.height);
        // Drops anything the height step reported, so that only the width's own alert is compared.
        view.alerts.clear();
        // The unit is set before the value, because the typed number is read in the current unit:
        // 50 in percent of 1000 is 500 pixels.
        view.onNewWidthUnitChanged(row.unit);
        // The return value tells whether the number was replaced. 15.7 rounds to 16 and passes,
        // and the fraction itself is kept.
        EXPECT_EQ(view.onNewWidthChanged(row.typed), row.corrected);
        EXPECT_FLOAT_EQ(view.newWidth(), row.width);
        EXPECT_EQ(view.alerts, row.alert.empty() ? std::vector<std::string>() : std::vector<std::string>{row.alert});
    }
}

TEST(TpCanvasSizeController, ARefusedKeystrokeOnlyShowsNoSize)
{
    RecordingView view;
    open(view, 1000, 800);
    view.onNewWidthEdited(1200.0f);
    EXPECT_EQ(view.newWidth(), 1200.0f);
    EXPECT_NE(view.newSizeText, "--");
    // 40000 is past the limit of 30000. While typing goes on, the last accepted width of 1200
    // stays and no alert appears; the size text alone shows the refusal.
    view.onNewWidthEdited(40000.0f);
    EXPECT_EQ(view.newSizeText, "--");
    EXPECT_EQ(view.newWidth(), 1200.0f);
    EXPECT_EQ(view.newHeight(), 800.0f);
    EXPECT_TRUE(view.alerts.empty());
}

TEST(TpCanvasSizeController, OKClosesOnlyWhenNothingWasCorrected)
{
    RecordingView view;
    open(view, 1000, 800);
    // Assigned directly, as if typed without any change handler having run, so onOKClicked has to
    // read the fields itself.
    view.fieldWidth = 1200.4f;
    view.fieldHeight = 800.6f;
    EXPECT_TRUE(view.onOKClicked());
    EXPECT_FLOAT_EQ(view.newWidth(), 1200.4f);
    EXPECT_FLOAT_EQ(view.newHeight(), 800.6f);

    // Both fields are checked, both corrected at once, and the dialog stays.
    view.fieldWidth = 9;
    // 9 is raised to 16 and 40000 lowered to 30000. The false result keeps the dialog open, so the
    // user sees the substituted values before confirming.
    view.fieldHeight = 40000;
    EXPECT_FALSE(view.onOKClicked());
    EXPECT_EQ(view.alerts.size(), 2u);
    EXPECT_EQ(view.newWidth(), 16.0f);
    EXPECT_EQ(view.newHeight(), 30000.0f);
}

TEST(TpCanvasSizeController, TheWidthUnitIsBothFieldsUnitTheHeightUnitItsOwn)
{
    RecordingView view;
    open(view, 1000, 500);
    // Changing the height's unit leaves the width's alone, and the field is converted: 500 pixels
    // at 100 per inch show as 5.
    view.onNewHeightUnitChanged(TpCanvasSizeController::eInches);
    EXPECT_EQ(view.widthUnit(), TpCanvasSizeController::ePixels);
    EXPECT_EQ(view.heightUnit(), TpCanvasSizeController::eInches);
    EXPECT_FLOAT_EQ(view.fieldHeight, 5.0f);
    // The width's unit replaces the inches chosen for the height. Both sides still have the
    // canvas's size, so both fields show 100 percent.
    view.onNewWidthUnitChanged(TpCanvasSizeController::ePercent);
    EXPECT_EQ(view.heightUnit(), TpCanvasSizeController::ePercent);
    EXPECT_FLOAT_EQ(view.fieldWidth, 100.0f);
    EXPECT_FLOAT_EQ(view.fieldHeight, 100.0f);
    // The current size in percent would say nothing: it shows in pixels.
    EXPECT_EQ(view.currentText.substr(0, 4), "1000");
}
