#pragma once
// The notice pane: a square-cornered pane of 636 x 656 points that shows the stored notice's
// page in a web view ("WebBrowser") between shadow borders of 14 points, under a title bar of
// 20 (its move grip, with the close button at 7, 3). It is centred on the screen's work area,
// shown modally by TpNotificationPaneController and kept by the pane manager (slot 6). Its
// item tree, bottom to top inside the middle column (positions in points, y up):
//   "MyRoot" 636 x 656: "LeftShadow" 14 wide, "MiddleRootArea" 608 wide, "RightShadow" 14 wide;
//   "MiddleRootArea": "BottomShadow" 608 x 14 at 0, "Background" 608 x 628 at 14,
//   "TopShadow" 608 x 14 at 642;
//   "Background": "WebBrowserContainer" 608 x 608 at 0, "NotificationPane.Title" 608 x 20 at 608.
// The shadows and the title are pictures drawn at build time; the web view takes the region of
// "WebBrowserContainer". Main thread only.

#include "TpNotificationDownload.h"
#include "TpPane.h"
#include "awStringIString.h"

namespace awUI {
class WebBrowser;
class WindowLayout;
} // namespace awUI

class TpNotificationPane : public TpPane {
public:
    static constexpr int kSlot = 6;
    static constexpr int kWidth = 636;
    static constexpr int kHeight = 656;

    TpNotificationPane();
    ~TpNotificationPane() override;

    // The modal showing that runs this pane (TpNotificationPaneController::setPane): the pane of
    // the pane manager, realized and run modally until its close button is pressed.
    static TpNotificationPaneController::Pane* sModalShow();

    // --- awUI::Window and TpPane
    // The web view loads the stored page.
    void afterShown() override;
    // The page again (the "_hd" page may now apply or no longer apply).
    void onScaleFactorChanged() override;
    // The common initialisation, then no background, the item tree, the default frame and
    // square corners.
    void onInit() override;
    bool handleHitOverOnItem(awUI::MouseEvent& event, awUI::WindowLayoutItem* item) override;
    bool handleHitLeaveItem(awUI::MouseEvent* event, awUI::WindowLayoutItem* item) override;
    bool isMoveGrip(awUI::WindowLayoutItem* item) override;
    // Draws the layout as one item.
    bool handleLayoutUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayout const* layout) override;
    bool handleMousePress(awUI::MouseEvent& event) override;
    bool onLeave() override;
    // 636 x 656 centred on the work area of the fake main window's screen.
    bool getDefaultFrame(awUI::Rectangle& frame) const override;

    awUI::WebBrowser* webBrowser() const { return m_browser; }
    awUI::WindowLayout* title() const { return m_title; }
    awUI::WindowLayout* webBrowserContainer() const { return m_container; }
    // The path the web view was last asked to load (empty before).
    const awString::IString& navigatedPath() const { return m_navigated; }

private:
    void initShadowLayout();
    void initItems();
    void navigate();

    awUI::WindowLayout* m_myRoot = nullptr;
    awUI::WindowLayout* m_background = nullptr;
    awUI::WindowLayout* m_title = nullptr;
    awUI::WindowLayout* m_container = nullptr;
    awUI::WebBrowser* m_browser = nullptr; // the root layout keeps it
    awString::IString m_navigated;
};
