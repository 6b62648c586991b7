/*
 * Builds the notice pane's item tree, loads the stored page into its web view and answers the
 * mouse. onInit makes the items once and then fits the frame and the web view; afterShown and a
 * change of scale factor both load the page anew. The path comes from
 * TpNotificationPaneController, which in turn asks the modal showing made here whether the pane is
 * in high resolution. The mouse handlers let TpPane act first and then set the state of the item's
 * representation.
 */
#include "TpNotificationPane.h"

#include "TpPaneGenericItemRep.h"
#include "TpPaneMgr.h"
#include "TpPaneUtil.h"
#include "awUIEvent.h"
#include "awUIFactory.h"
#include "awUINativeControl.h"
#include "awUIToolkitImpl.h"
#include "awUIWindowLayout.h"

namespace {

using NoticeState = awUI::WindowLayoutItemRep::EState;

// These must add up to the pane's fixed size: 14 + 608 + 14 is kWidth (636), and 14 + 608 + 20 +
// 14 is kHeight (656). Changing one means changing the others or the pane's size.
constexpr int kNoticeShadow = 14;
constexpr int kNoticeMiddleWidth = 608;
constexpr int kNoticeTitleHeight = 20;
constexpr int kNoticePageHeight = 608;

// A layout of kind, size and position (points, y up, in its parent).
awUI::WindowLayout* noticeLayout(const char* name, awUI::WindowLayout::EPlacementKind kind, int w, int h, int x, int y)
{
    auto* layout = new awUI::WindowLayout(name, kind);
    layout->setSize(w, h);
    layout->setPos(x, y);
    return layout;
}

// A representation showing one picture in every state.
TpPaneGenericItemRep* noticePictureRep(const char* name, const wchar_t* picture)
{
    auto* rep = new TpPaneGenericItemRep(name);
    const awString::IString file(picture);
    rep->setImages(file, file, file, file);
    return rep;
}

// Shows the pane manager's notification pane modally.
class NoticePaneModalShow final : public TpNotificationPaneController::Pane {
public:
    // Goes to the base class's run through runPaneModal; calling the controller's showModal here
    // would come back to this method without end. The path is unused because the pane asks for its
    // page itself in navigate.
    int showModal(const awString::IString&) override { return TpNotificationPaneController::instance().runPaneModal(); }
    bool highResolution() const override
    {
        TpPane* pane = TpPaneMgr::instance()->slotPane(TpNotificationPane::kSlot);
        // With no pane in the slot the plain page is chosen; navigate asks again once the pane is
        // shown.
        return pane && pane->resHDMode();
    }
};

} // namespace

// The pane manager's accessor of the notification pane lives with the pane.
TpNotificationPane* TpPaneMgr::notificationPane() { return paneInSlot<TpNotificationPane>(TpNotificationPane::kSlot); }

TpNotificationPane::TpNotificationPane()
{
    setController(&TpNotificationPaneController::instance());
}

TpNotificationPane::~TpNotificationPane()
{
    // The platform's web view goes with the pane.
    if (m_browser)
        delete m_browser->getToolkitImpl();
}

TpNotificationPaneController::Pane* TpNotificationPane::sModalShow()
{
    static NoticePaneModalShow show;
    return &show;
}

// --- building

void TpNotificationPane::onInit()
{
    TpPane::onInit();
    setBackgroundColor(aw::Reference<awUI::Color>());
    if (awUI::WindowLayoutItemRep* rep = rootLayout()->itemRep())
        rep->setColor(nullptr);
    // A pane realized again after a close keeps its items and its web view.
    if (!m_myRoot) {
        initShadowLayout();
        initItems();
    }
    rootLayout()->calcAndUpdateLayoutRect();
    awUI::Rectangle frame;
    // Without a main window or a work area there is no default frame, and the pane keeps the frame
    // it has.
    if (getDefaultFrame(frame))
        setFrame(frame);
    // The web view takes the page's region; the platform view keeps the frame it is made with.
    awUI::Rectangle region;
    if (m_browser && TpPaneUtil::itemRegion(this, m_container, region))
        m_browser->setFrame(region);
    for (int& radius : wndStyle()->cornerRadius)
        radius = 0;
    m_initialised = true;
}

void TpNotificationPane::initShadowLayout()
{
    using Kind = awUI::WindowLayout::EPlacementKind;
    m_myRoot = noticeLayout("MyRoot", awUI::WindowLayout::eHorizontal, kWidth, kHeight, 0, 0);
    rootLayout()->addItem(m_myRoot);
    m_myRoot->addItem(noticeLayout("LeftShadow", Kind::eHorizontal, kNoticeShadow, kHeight, 0, 0))
        ->setItemRep(noticePictureRep("LeftShadowRep", L"notification_border_left.png"));
    awUI::WindowLayout* middle = noticeLayout("MiddleRootArea", Kind::eVertical, kNoticeMiddleWidth, kHeight, kNoticeShadow, 0);
    m_myRoot->addItem(middle);
    m_myRoot->addItem(noticeLayout("RightShadow", Kind::eHorizontal, kNoticeShadow, kHeight, kWidth - kNoticeShadow, 0))
        ->setItemRep(noticePictureRep("RightShadowRep", L"notification_border_right.png"));
    // Each part of the column is inserted in front of the one before, so the code runs from top to
    // bottom while the list ends as bottom shadow, background, top shadow. The y positions agree
    // with that: 656 - 14 = 642, then 14, then 0.
    middle->insertItemFront(noticeLayout("TopShadow", Kind::eHorizontal, kNoticeMiddleWidth, kNoticeShadow, 0, kHeight - kNoticeShadow))
        ->setItemRep(noticePictureRep("TopShadowRep", L"notification_border_top.png"));
    m_background = noticeLayout("Background", Kind::eVertical, kNoticeMiddleWidth, kHeight - 2 * kNoticeShadow, 0, kNoticeShadow);
    middle->insertItemFront(m_background);
    middle->insertItemFront(noticeLayout("BottomShadow", Kind::eHorizontal, kNoticeMiddleWidth, kNoticeShadow, 0, 0))
        ->setItemRep(noticePictureRep("BottomShadowRep", L"notification_border_bottom.png"));
}

void TpNotificationPane::initItems()
{
    m_title = noticeLayout("NotificationPane.Title", awUI::WindowLayout::eHorizontal, kNoticeMiddleWidth,
                           kNoticeTitleHeight, 0, kNoticePageHeight);
    // Inserted before the container for the same reason. Its y of 608 is the page's height, so it
    // sits directly above the page.
    m_background->insertItemFront(m_title);
    m_title->setHitable(true);
    TpPaneGenericItemRep* titleRep = noticePictureRep("TitleRep", L"gallery_title_bg.png");
    titleRep->setImageDrawKind(awUI::GenericLayoutItemRep::eTiled);
    m_title->setItemRep(titleRep);
    if (awUI::WindowLayoutItem* close = closeButton())
        m_title->addItem(close)->setPos(7, 3);
    m_container = noticeLayout("WebBrowserContainer", awUI::WindowLayout::eHorizontal, kNoticeMiddleWidth,
                               kNoticePageHeight, 0, 0);
    m_background->insertItemFront(m_container);
    m_browser = new awUI::WebBrowser("WebBrowser", this);
}

bool TpNotificationPane::getDefaultFrame(awUI::Rectangle& frame) const
{
    awUI::Factory* factory = awUI::Factory::getInstance();
    awUI::Window* main = factory ? factory->fakeMainWindow() : nullptr;
    awUI::Rectangle work;
    if (!main || !main->getWorkScreenFrame(work))
        return false;
    // On a work area of 1920 x 1040 at 0, 0 this gives x = (1920 - 636) / 2 = 642 and y = (1040 -
    // 656) / 2 = 192. On a smaller one the offset is negative and the pane reaches over both
    // edges.
    frame.set(work.x() + (work.width() - kWidth) / 2, work.y() + (work.height() - kHeight) / 2, kWidth, kHeight);
    return true;
}

// --- the page

void TpNotificationPane::navigate()
{
    m_navigated = TpNotificationPaneController::instance().localHtmlPath();
    if (m_browser) {
        awString::IString path = m_navigated;
        m_browser->navigate(path);
    }
}

void TpNotificationPane::afterShown()
{
    navigate();
}

void TpNotificationPane::onScaleFactorChanged()
{
    navigate();
    TpPane::onScaleFactorChanged();
}

// --- drawing and input

bool TpNotificationPane::handleLayoutUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayout const* layout)
{
    doItemUpdate(ctx, layout);
    return true;
}

bool TpNotificationPane::isMoveGrip(awUI::WindowLayoutItem* item)
{
    // The null test matters before initItems has run: m_title is null then, and a null item would
    // otherwise pass as the grip.
    return item && item == m_title;
}

bool TpNotificationPane::handleHitOverOnItem(awUI::MouseEvent& event, awUI::WindowLayoutItem* item)
{
    if (TpPane::handleHitOverOnItem(event, item))
        return true;
    // With a button down the item keeps its pressed state while the mouse moves over it. The state
    // test below spares a redraw at each move over an item already in eOver.
    if (!item || event.isButtonDown() || !item->isHitable())
        return true;
    awUI::WindowLayoutItemRep* rep = item->itemRep();
    if (rep && rep->state() != NoticeState::eOver) {
        rep->setState(NoticeState::eOver);
        updateItem(item, true, false);
    }
    return true;
}

bool TpNotificationPane::handleHitLeaveItem(awUI::MouseEvent* event, awUI::WindowLayoutItem* item)
{
    if (TpPane::handleHitLeaveItem(event, item))
        return true;
    // There is no release handler here, so a pressed item returns to eNormal at this point, or
    // goes to eOver on the next move without a button.
    awUI::WindowLayoutItemRep* rep = item->itemRep();
    if (rep && rep->state() != NoticeState::eNormal) {
        rep->setState(NoticeState::eNormal);
        updateItem(item, true, false);
    }
    return true;
}

bool TpNotificationPane::handleMousePress(awUI::MouseEvent& event)
{
    if (TpPane::handleMousePress(event))
        return true;
    awUI::WindowLayoutItem* item = hit(event.getLocalXY());
    if (!item)
        return false;
    item->forwardEvent(event);
    if (awUI::WindowLayoutItemRep* rep = item->itemRep()) {
        rep->setState(NoticeState::ePressed);
        updateItem(item, true, false);
    }
    return true;
}

bool TpNotificationPane::onLeave()
{
    if (awUI::WindowLayoutItem* hovered = hoveredItem())
        if (hovered->forwardLeave()) {
            // The hovered item is forgotten once it has taken the leave, so a second leave does
            // not reach it again.
            updateItem(hovered, true, false);
            setHoveredItem(nullptr);
        }
    return TpPane::onLeave();
}
