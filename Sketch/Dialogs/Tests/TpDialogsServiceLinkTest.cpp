/*
 * Checks that the dialogs' service link handles the about box itself and hands other requests to
 * the link behind it. A stub link offering a single service and an about box that only counts its
 * openings show which side took each call.
 */
#include "TpDialogsServiceLink.h"

#include "TpAboutBoxController.h"

#include <gtest/gtest.h>

namespace {

class LoopOnlyLink final : public TpServiceLink {
public:
    int performed = 0;
    bool canPerform(Service service) override { return service == eLoopParametersDialog; }
    void perform(Service, const awString::IString&) override { ++performed; }
};

// Counted outside the class because the link makes the box through the factory and the test never
// sees the object.
int s_aboutBoxes = 0;
class CountingAboutBox final : public TpAboutBoxController {
public:
    using TpAboutBoxController::TpAboutBoxController;
    void enableWindow(bool) override {}
    bool doModal() override { ++s_aboutBoxes; return true; }
    void exitModal() override {}
};
TpAboutBoxController* makeCountingBox(TpSketchWindowController* window) { return new CountingAboutBox(window); }

TEST(TpDialogsServiceLink, OffersTheAboutBoxAndPassesEverythingElseOn)
{
    LoopOnlyLink next;
    TpDialogsServiceLink link(&next);
    TpAboutBoxController::sSetFactory(makeCountingBox);
    EXPECT_TRUE(link.canPerform(TpServiceLink::eAboutBox));
    EXPECT_TRUE(link.canPerform(TpServiceLink::eLoopParametersDialog));
    EXPECT_FALSE(link.canPerform(TpServiceLink::ePreferencesDialog));
    link.perform(TpServiceLink::eAboutBox, {});
    link.perform(TpServiceLink::eLoopParametersDialog, {});
    EXPECT_EQ(s_aboutBoxes, 1);
    EXPECT_EQ(next.performed, 1);
    TpAboutBoxController::sSetFactory(nullptr);

    // With no link behind it, a service it does not handle itself is simply refused.
    TpDialogsServiceLink alone(nullptr);
    EXPECT_FALSE(alone.canPerform(TpServiceLink::eLoopParametersDialog));
}

} // namespace
