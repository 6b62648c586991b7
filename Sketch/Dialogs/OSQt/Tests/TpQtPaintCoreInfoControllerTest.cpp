// The paint-core information panel on real widgets (offscreen): Update refreshes the figures.

#include "TpQtPaintCoreInfoController.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace qtpaintcoreinfotest {

// Replaces the reading of the live statistics with a public field, so a test decides what the next
// Update will find.
class FedPanel final : public TpQtPaintCoreInfoController {
public:
    Statistics figures;

protected:
    Statistics readStatistics() const override { return figures; }
};

} // namespace qtpaintcoreinfotest

using namespace qtpaintcoreinfotest;

// The figures change while the panel is already open, so they can only reach the fields through
// the Update button.
TEST(TpQtPaintCoreInfoController, UpdateShowsTheFigures)
{
    FedPanel panel;
    ASSERT_TRUE(panel.showWindow());
    EXPECT_TRUE(panel.window()->isVisible());
    EXPECT_TRUE(panel.window()->windowFlags().testFlag(Qt::Tool));
    panel.figures.haveCache = true;
    panel.figures.cacheHits = 30;
    panel.figures.cacheMisses = 10;
    panel.figures.imageCacheBytes = 8192;
    // The ull suffix matters: 6 shifted left by 30 does not fit a 32-bit int.
    panel.figures.maxImageCacheBytes = 6ull << 30;
    panel.figures.memoryImageCount = 2;
    panel.figures.smartImageCount = 9;
    QTest::mouseClick(panel.updateButton(), Qt::LeftButton);
    using F = TpQtPaintCoreInfoController;
    // Counts the updates asked for by the button; opening the window has not added one.
    EXPECT_EQ(panel.fieldText(F::eUpdatesPerformed), QStringLiteral("1"));
    // A percentage of all lookups: 30 hits out of 30 + 10 make 75.
    EXPECT_EQ(panel.fieldText(F::eCacheHitRatio), QStringLiteral("75"));
    EXPECT_EQ(panel.fieldText(F::eCacheHits), QStringLiteral("30"));
    EXPECT_EQ(panel.fieldText(F::eCacheMisses), QStringLiteral("10"));
    // Sizes are shown in units of 1024 bytes: 8192 gives 8, and the maximum of 6 * 2^30 bytes
    // gives 6291456.
    EXPECT_EQ(panel.fieldText(F::eImageCacheSize), QStringLiteral("8"));
    EXPECT_EQ(panel.fieldText(F::eMaxImageCacheSize), QStringLiteral("6291456"));
    EXPECT_EQ(panel.fieldText(F::eMemoryImageCount), QStringLiteral("2"));
    EXPECT_EQ(panel.fieldText(F::eSmartImageCount), QStringLiteral("9"));
    // The test fed no figure for this field, which stays empty.
    EXPECT_TRUE(panel.fieldText(F::ePagedOutBytes).isEmpty());
    panel.figures.cacheMisses = 0;
    QTest::mouseClick(panel.updateButton(), Qt::LeftButton);
    EXPECT_EQ(panel.fieldText(F::eUpdatesPerformed), QStringLiteral("2"));
    // With no misses left, 30 hits out of 30 make 100.
    EXPECT_EQ(panel.fieldText(F::eCacheHitRatio), QStringLiteral("100"));
}
