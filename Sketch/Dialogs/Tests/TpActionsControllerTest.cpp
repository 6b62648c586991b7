// The playback options dialog through a view that presses its buttons, from the Action menu.

#include "TpActionsController.h"
#include "TpServiceLink.h"
#include "TpSketchMenuManager.h"

#include <gtest/gtest.h>

namespace actionsdialogtest {

// Shows what it was given, then presses OK with its typed count and slider, or Cancel.
class PressingView final : public TpActionsController {
public:
    // Static because sMake creates the view inside the menu command: the test sets the answers
    // beforehand and reads what was shown afterwards.
    static inline bool s_ok = true;
    static inline int s_typed = 3;
    static inline float s_slider = 2.5f;
    // Starts at -1, so a dialog that was not shown fails the checks for 1 and 1.0.
    static inline int s_shownCount = -1;
    static inline float s_shownSpeed = -1.0f;
    static TpActionsController* sMake() { return new PressingView; }
    bool doModal(int loopCount, float playbackSpeed) override
    {
        s_shownCount = loopCount;
        s_shownSpeed = playbackSpeed;
        EXPECT_EQ(sm_theOne, this);
        // The press happens inside doModal; exitModal, reached from it, stores the result returned
        // below.
        if (s_ok)
            onOK(s_typed, s_slider);
        else
            onCancel();
        return m_result;
    }
    void exitModal(bool ok) override { m_result = ok; }

private:
    bool m_result = false;
};

// The destructor also resets the loop count and speed, which are static in the menu manager and
// would carry over into later tests.
struct MakerInstalled {
    MakerInstalled() { TpActionsController::sInstallMaker(&PressingView::sMake); }
    ~MakerInstalled()
    {
        TpActionsController::sInstallMaker(nullptr);
        TpSketchMenuManager::m_loopCount = 1;
        TpSketchMenuManager::m_playbackSpeed = 1.0f;
    }
};

} // namespace actionsdialogtest

using namespace actionsdialogtest;

TEST(TpActionsController, OKGivesTheMenuTheTypedCountAndTheSlidersSpeed)
{
    TpSketchMenuManager menus;
    // The menu command is available only while a maker is installed.
    EXPECT_FALSE(menus.canActionLoopParameters());
    MakerInstalled maker;
    EXPECT_TRUE(menus.canActionLoopParameters());

    // The rows run in order on the same stored values. The second types 7 but cancels, so it
    // expects the 3 that the first left; the third stores 0. The slider stays at 2.5 throughout,
    // and so does the speed.
    struct Row {
        const char* what;
        bool ok;
        int typed;
        int count;
        float speed;
    } rows[] = {
        {"the first opening shows 1 and 1.0; OK with 3", true, 3, 3, 2.5f},
        {"Cancel after moving the slider keeps both", false, 7, 3, 2.5f},
        {"no number typed: 0, which plays nothing", true, 0, 0, 2.5f},
    };
    bool first = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PressingView::s_ok = row.ok;
        PressingView::s_typed = row.typed;
        menus.onActionLoopParameters();
        // Only the first opening meets the starting values; the first row's OK replaces them.
        if (first) {
            EXPECT_EQ(PressingView::s_shownCount, 1);
            EXPECT_EQ(PressingView::s_shownSpeed, 1.0f);
            first = false;
        }
        EXPECT_EQ(TpSketchMenuManager::m_loopCount, row.count);
        EXPECT_EQ(TpSketchMenuManager::m_playbackSpeed, row.speed);
        EXPECT_EQ(TpActionsController::sm_theOne, nullptr);
    }
}
