/*
 * Builds and runs the brush pane: a palette of brush lines between a title bar and a bottom resize
 * bar, and a library of brush sets that opens beside it. Scrolled parts are viewports registered
 * with the scrolled layout manager, measured from the lower end of their content, and drawing and
 * hit areas are cut to them. Pointer events become scrolling, selection or a drag; a drawing pass
 * notes the drop target and the release acts on it. The controller holds the brush data, and the
 * pane rebuilds its icons from it after edits. Resizing the palette carries the library's height
 * along.
 */
#include "TpBrushPane.h"

#include "TpBrushLayouts.h"
#include "TpBrushPaletteControllerProxy.h"
#include "TpBrushPaneController.h"
#include "TpBrushPreviewLayout.h"
#include "TpBrushLink.h"
#include "TpDragAndDropManager.h"
#include "TpModelessDialogManager.h"
#include "TpMultiStateGenericItemRep.h"
#include "TpPanEditableTextItem.h"
#include "TpPaneGenericItemRep.h"
#include "TpPaneImage.h"
#include "TpPaneMgr.h"
#include "TpPaneScrollBar.h"
#include "TpPaneScrolledLayoutManager.h"
#include "TpPaneUtil.h"
#include "awUIColor.h"
#include "awUICursor.h"
#include "awUIDockAttribute.h"
#include "awUIEvent.h"
#include "awUIFactory.h"
#include "awUIImage.h"
#include "awUINativeControl.h"
#include "awUIResizeBar.h"
#include "awUITimer.h"
#include "awUIToolkitImpl.h"
#include "awUIWindowDockStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using BrushPaneState = awUI::WindowLayoutItemRep::EState;

// The constants of the pane.
constexpr int kBrushPaneRadius = 6; // TpPaneUtil::roundRadius() - 4
// The height of one row of brushes. Line heights and offsets snap to it, the scroll bar and the
// wheel move by it, and the insert preview shifts by it to stand behind a set's last brush.
constexpr int kBrushPaneStep = 40;

// The colour helpers return a fresh reference that callers hold just for the statement, so a
// pointer taken from it with get() must not be kept beyond that statement.
aw::Reference<awUI::Color> brushPaneGrey() { return awUI::Color::fromRGBA(214, 213, 213, 255); }
aw::Reference<awUI::Color> brushPaneContainerGrey() { return awUI::Color::fromRGBA(242, 242, 242, 255); }
aw::Reference<awUI::Color> brushPaneListGrey() { return awUI::Color::fromRGBA(239, 239, 239, 255); }
aw::Reference<awUI::Color> brushPaneNameBlack() { return awUI::Color::fromRGBA(0, 0, 0, 255); }
aw::Reference<awUI::Color> brushPaneCaptionGrey() { return awUI::Color::fromRGBA(92, 91, 91, 255); }

awString::IString brushPaneText(char const* s) { return awString::IString(s, awString::eUTF8); }

// The key is the English text itself, so changing the wording in a call also changes what is
// looked up in the resources.
awString::IString brushPaneLocalized(wchar_t const* key) { return TpPaneUtil::resources().localizedString(awString::IString(key)); }

// The interaction marks: one pane, one pointer.
struct BrushPaneMarks {
    // Set by a press on a palette icon and cleared by the release. While it is set, moving the
    // pointer scrolls this line instead of dragging the brush.
    TpBrushLineLayout* scrolledLine = nullptr;
    // The line's viewport when the button went down. Scrolling is computed from it and not from
    // the previous move, so rounding and clamping do not add up over a gesture.
    awUI::Rectangle lineViewAtPress;
    int pressY = 0;
    // The pointer in pane coordinates at the last drag move; the next drawing pass hits the layout
    // there to find the drop target.
    awLinear::Point2 dragPoint;
    // An icon of the pane, not owned. It is noted at the end of a drawing pass and read by the
    // release, so it is as fresh as the last redraw.
    TpBrushLayoutItem* dropTarget = nullptr;
    // True when the target icon merely stands for its set: the dragged brush then goes behind it
    // and not in its place.
    bool afterLast = false;
    // Raised by scrolling the library and lowered by the tip timer. In between, pointing at an
    // item starts that timer, which brings the tip up to date with what now lies under the
    // pointer.
    bool libraryScrolled = false;
    // The screen x of the press on the move grip and of the pointer now.
    double gripPressX = 0;
    // Both values are in screen coordinates because the window travels with the pointer, so a
    // local position would hide the distance. They are taken from events anywhere on the pane, and
    // allowMove uses their difference.
    double pointerX = 0;
};
// Shared by the pane's methods and reset by both constructor and destructor, since it holds plain
// pointers to layout items that go with the pane.
BrushPaneMarks s_brushPaneMarks;

// Gives the item a representation with one colour; the three other colour places stay null.
void brushPaneColourItem(awUI::WindowLayoutItem* item, char const* repName, awUI::Color* colour)
{
    auto* rep = new awUI::GenericLayoutItemRep(repName);
    rep->setColors(colour, nullptr, nullptr, nullptr);
    item->setItemRep(rep);
}

TpPaneGenericItemRep* brushPanePicturesRep(char const* name, wchar_t const* normal, wchar_t const* over, wchar_t const* pressed,
                                  wchar_t const* disabled)
{
    auto* rep = new TpPaneGenericItemRep(name);
    rep->setImages(awString::IString(normal), awString::IString(over), awString::IString(pressed), awString::IString(disabled));
    return rep;
}

// Title bar and bottom bar: three looks, floating, docked left, docked right.
TpMultiStateGenericItemRep* brushPaneDockLooks(char const* name, wchar_t const* const pictures[6])
{
    // The pictures come in pairs, plain then lit: look 1 takes pictures[2] and pictures[3]. The
    // order of the looks must match the numbers doHandleDocked passes to setRep: 0 floating, 1
    // left, 2 right. The pressed state shares the lit picture and the disabled state the plain
    // one.
    auto* rep = new TpMultiStateGenericItemRep(name);
    static char const* const kLookNames[3] = {"float2", "leftDocked2", "rightDocked2"};
    for (int i = 0; i < 3; ++i) {
        wchar_t const* base = pictures[2 * i];
        wchar_t const* over = pictures[2 * i + 1];
        rep->addRep(aw::Reference<awUI::GenericLayoutItemRep>(brushPanePicturesRep(kLookNames[i], base, over, over, base)));
    }
    rep->setRep(0);
    return rep;
}

awUI::Cursor* brushPaneStandardCursor(awUI::Cursor::ECursorKind kind)
{
    awUI::Factory* factory = awUI::Factory::getInstance();
    return factory != nullptr ? factory->createCursor(kind) : nullptr;
}

awUI::Window* brushPaneMainWindow()
{
    awUI::Factory* factory = awUI::Factory::getInstance();
    return factory != nullptr ? factory->fakeMainWindow() : nullptr;
}

// A missing item counts as height 0, so sums over the bars also work before the items are built.
int brushPaneHeightWithMargins(awUI::WindowLayoutItem const* item)
{
    if (item == nullptr)
        return 0;
    int w = 0, h = 0;
    item->getSize(w, h);
    int l = 0, t = 0, r = 0, b = 0;
    item->getMargin(l, t, r, b);
    return h + t + b;
}

// The drop test of both registrations: the pane's controller decides.
bool brushPaneDropFilter(awUI::WindowLayoutItem* item)
{
    // A palette line takes a brush without further tests; the conditions below concern the sets of
    // the library.
    if (dynamic_cast<TpBrushLineLayout*>(item) != nullptr)
        return true;
    auto* group = dynamic_cast<TpBrushGroupLayout*>(item);
    if (group == nullptr)
        return false;
    TpBrushPaneController* controller = TpBrushPaneController::instance();
    // A set that is in no container gets -1 and is refused before the controller is asked about an
    // index it cannot have.
    const int index = group->container() != nullptr ? group->container()->indexOf(group) : -1;
    // The source is taken to be the selected set and not looked up from the dragged brush. This
    // works because a press on a library icon activates the icon's set before the drag starts.
    return index >= 0 && controller->isBrushGroupDragTarget(index) &&
           controller->isBrushGroupDragSource(controller->paletteController().getSelectedGroupId()) &&
           !controller->isBrsuhGroupFull(index);
}

// Rounds to the nearest multiple of the row height, halves going up: 99 gives floor(119 / 40) * 40
// = 80, while 100 gives floor(120 / 40) * 40 = 120.
int brushPaneSnap(double v) { return static_cast<int>(std::floor((v + 20) / kBrushPaneStep)) * kBrushPaneStep; }

} // namespace

// The pane manager's accessor of the brush pane lives with the pane.
TpBrushPane* TpPaneMgr::brushPane() { return paneInSlot<TpBrushPane>(TpBrushPane::kSlot); }

char const* TpBrushPane::lightFontName() { return "DejaVu Sans Light"; }

// This and the next answer describe the last drawing pass. The target is null when no drag is over
// a place that takes the brush.
TpBrushLayoutItem* TpBrushPane::dropTarget() { return s_brushPaneMarks.dropTarget; }
bool TpBrushPane::dropAfterLast() { return s_brushPaneMarks.afterLast; }

// Sets up timers, root layout and the link to the controller, but no items: those come with
// onInit. The controller knows this pane as its view from here on, so calls may arrive before
// anything is built, which is why the update methods test their layouts for null.
TpBrushPane::TpBrushPane()
    : m_scrolledLayouts(new TpPaneScrolledLayoutManager), m_dragAndDrop(new TpDragAndDropManager),
      m_refreshTimer(new awUI::Timer(0)), m_tipTimer(new awUI::Timer(0))
{
    // Both timers fire once per start; a move during a drag or a hover after scrolling starts them
    // again.
    m_refreshTimer->setRepeating(false);
    m_tipTimer->setRepeating(false);
    m_refreshTimer->tickSignal.connect(this, &TpBrushPane::onRefresh, client());
    m_tipTimer->tickSignal.connect(this, &TpBrushPane::onRefreshTip, client());
    rootLayout()->setPlacementKind(awUI::WindowLayout::eHorizontal);
    TpBrushPaneController* controller = TpBrushPaneController::instance();
    setController(controller);
    controller->setView(this);
    s_brushPaneMarks = BrushPaneMarks();
}

TpBrushPane::~TpBrushPane()
{
    // The timers stop first, so that no tick reaches a pane that is being taken down.
    m_refreshTimer->stop();
    m_tipTimer->stop();
    s_brushPaneMarks = BrushPaneMarks();
    // The platform's field of the shared edit box goes with the pane.
    if (m_editor)
        delete m_editor->getToolkitImpl();
    // The controller may already be gone here, hence the accessor that can answer null. The view
    // is cleared just when it is still this pane, so a pane that registered itself in the meantime
    // keeps its place.
    TpBrushPaneController* controller = TpBrushPaneController::sInstanceIfAny();
    if (controller != nullptr && controller->view() == this)
        controller->setView(nullptr);
}

TpBrushPaneController* TpBrushPane::brushController() const { return TpBrushPaneController::instance(); }

// The part of a scrolled layout that shows, in the layout's own coordinates with y counted from
// the lower end of the content. For content 800 high in a view of 200, y = 600 shows the top and y
// = 0 the bottom.
awUI::Rectangle TpBrushPane::visibleRect(awUI::WindowLayout* layout) const
{
    awUI::Rectangle r;
    m_scrolledLayouts->getVisibleRect(layout, r);
    return r;
}

// --- building

void TpBrushPane::onInit()
{
    TpPane::onInit();
    setBackgroundColor(aw::Reference<awUI::Color>());
    if (awUI::WindowLayoutItemRep* rep = rootLayout()->itemRep())
        rep->setColor(nullptr);
    // The items are built once. A later call finds the main layout in place and merely sets frame,
    // corners and docking again.
    if (m_mainLayout == nullptr) {
        initItems();
        rootLayout()->calcAndUpdateLayoutRect();
    }
    // Asked for after the items exist, so that the start height comes from the real lines and bars
    // and not from the fallback numbers in getDefaultFrame.
    awUI::Rectangle frame;
    getDefaultFrame(frame);
    rootLayout()->setFrame(frame);
    // The same corners as the floating case of doHandleDocked: entries 0 and 2 are rounded, 1 and
    // 3 stay square.
    int* radii = wndStyle()->cornerRadius;
    radii[0] = kBrushPaneRadius;
    radii[1] = 0;
    radii[2] = kBrushPaneRadius;
    radii[3] = 0;
    dockStyle()->addDockMainWnd(awUI::DockAttribute::eInside, awUI::DockAttribute::eLeft | awUI::DockAttribute::eRight);
    // From here on refreshAllBrushes and refreshBrush take effect; before, they return at once.
    m_initialised = true;
}

// The order matters: the text items of the library need the edit box, the library takes its height
// from the palette's lines and bars, and the drag registration needs both the lines and the sets.
void TpBrushPane::initItems()
{
    m_mainLayout = new TpBrushMainLayout;
    rootLayout()->addItem(m_mainLayout);
    m_editor = aw::Reference<awUI::EditBox>(new awUI::EditBox("Editor", this));
    // A token size; positionPane and onWindowCreated keep the box hidden until a text item uses
    // it.
    m_editor->setFrame(awUI::Rectangle(0, 0, 1, 1));
    m_editor->setFontSize(18);
    initPalette();
    initLibrary();
    initDragAndDropInfo();
    m_mainLayout->calcAndUpdateLayoutRect();
    // The map from items to scrolled layouts may have been filled while the tree was still
    // growing, so it is dropped and built again at the next question.
    forgetScrolledItems();
}

void TpBrushPane::initPalette()
{
    m_paletteLayout = new TpBrushPaletteLayout;
    m_mainLayout->addItem(m_paletteLayout);

    // isMoveGrip recognises the title bar by this name. Renaming it here alone would leave the
    // pane without a grip to move it by.
    m_titleBar = new awUI::WindowLayout("BrushPane.Title", awUI::WindowLayout::eHorizontal);
    m_titleBar->setSize(kPaletteWidth, 18);
    m_titleBar->setHitable(true);
    m_titleBar->setTip(brushPaneLocalized(L"Brushes: drag to move"));
    static wchar_t const* const kTitlePictures[6] = {
        L"palette_title_bar.png", L"palette_title_bar_over.png",
        L"palette_title_bar_left_docked.png", L"palette_title_bar_left_docked_over.png",
        L"palette_title_bar_right_docked.png", L"palette_title_bar_right_docked_over.png"};
    m_titleBarRep = brushPaneDockLooks("TitleBarRep", kTitlePictures);
    m_titleBar->setItemRep(m_titleBarRep);
    if (awUI::WindowLayoutItem* close = closeButton())
        m_titleBar->addItem(close)->setPos(7, 2);
    // Items enter this layout at the front, from the title bar down to the bottom bar. As y grows
    // upward, the item entered last is the lowest, so the order of the insertions is the order
    // from top to bottom.
    m_paletteLayout->insertItemFront(m_titleBar);

    auto* withBars = new awUI::WindowLayout("containerWithResizeBar", awUI::WindowLayout::eHorizontal);
    brushPaneColourItem(withBars, "containerWithResizeBarRep", brushPaneContainerGrey().get());
    auto* container = new awUI::WindowLayout("container", awUI::WindowLayout::eVertical);
    brushPaneColourItem(container, "containerRep", brushPaneGrey().get());
    // The side bars are one unit wide and wrap the container with lines and toggles.
    // onBottomResize sets their height by hand whenever the lines change.
    m_leftResizeBar = new awUI::ResizeBar(this, container, awUI::ResizeBar::eLeft, 1);
    m_leftResizeBar->setName("LeftResizeBar");
    brushPaneColourItem(m_leftResizeBar, "LeftResizeBarRep", brushPaneGrey().get());
    m_rightResizeBar = new awUI::ResizeBar(this, container, awUI::ResizeBar::eRight, 1);
    m_rightResizeBar->setName("RightResizeBar");
    brushPaneColourItem(m_rightResizeBar, "RightResizeBarRep", brushPaneGrey().get());
    withBars->addItem(m_leftResizeBar);
    withBars->addItem(container);
    withBars->addItem(m_rightResizeBar);

    m_toggleContainer = new awUI::WindowLayout("ToggleContainer", awUI::WindowLayout::eHorizontal);
    m_toggleContainer->setSize(81, 40);
    m_toggleContainer->setItemRep(brushPanePicturesRep("TogglesBackgroundRep", L"palette_icon_bar.png", L"palette_icon_bar.png",
                                              L"palette_icon_bar.png", L"palette_icon_bar.png"));
    m_propertyToggle = new awUI::WindowLayoutItem("PropertyToggle");
    m_propertyToggle->setSize(30, 21);
    m_propertyToggle->setItemRep(brushPanePicturesRep("PropertyToggleRep", L"palette_property_toggle.png",
                                             L"palette_property_toggle_over.png", L"palette_property_toggle_press.png",
                                             L"palette_property_toggle.png"));
    m_propertyToggle->setTip(getPropertyToggleTooltip());
    m_toggleContainer->addItem(m_propertyToggle)->setPos(5, 9);
    m_libToggle = new awUI::WindowLayoutItem("LibToggle");
    m_libToggle->setSize(30, 21);
    m_libToggle->setItemRep(brushPanePicturesRep("LibToggleRep", L"palette_library_toggle.png", L"palette_library_toggle_over.png",
                                        L"palette_library_toggle_press.png", L"palette_library_toggle.png"));
    m_libToggle->setTip(getLibToggleTooltip());
    m_toggleContainer->addItem(m_libToggle)->setPos(46, 9);
    container->insertItemFront(m_toggleContainer);

    std::vector<BrushIconInfo> quick;
    brushController()->getQuickAccessBrushes(quick, false);
    m_lineContainer = new TpBrushLineContainerLayout(quick, 2);
    auto* bodyRep = brushPanePicturesRep("LineContainerRep", L"palette_body.png", L"palette_body.png", L"palette_body.png",
                                L"palette_body.png");
    bodyRep->setImageDrawKind(awUI::GenericLayoutItemRep::eTiled);
    m_lineContainer->setItemRep(bodyRep);
    container->insertItemFront(m_lineContainer);
    // The pointers to the lines are gathered here once. Later refreshes of the container do not
    // gather them again, so the line objects must live on through a refresh.
    m_brushLines.clear();
    m_lineContainer->getBrushLines(m_brushLines);
    m_paletteLayout->insertItemFront(withBars);

    m_bottomResizeBar = new awUI::ResizeBar(this, m_paletteLayout, awUI::ResizeBar::eBottom, 13);
    m_bottomResizeBar->setName("BottomResizeBar");
    static wchar_t const* const kBottomPictures[6] = {
        L"palette_bottom_resize_bar.png", L"palette_bottom_resize_bar_over.png",
        L"palette_bottom_resize_bar_left_docked.png", L"palette_bottom_resize_bar_left_docked_over.png",
        L"palette_bottom_resize_bar_right_docked.png", L"palette_bottom_resize_bar_right_docked_over.png"};
    m_bottomBarRep = brushPaneDockLooks("BottomResizeBarRep", kBottomPictures);
    m_bottomResizeBar->setItemRep(m_bottomBarRep);
    m_bottomResizeBar->setSize(kPaletteWidth, 13);
    m_paletteLayout->insertItemFront(m_bottomResizeBar);
    m_bottomResizeBar->startResizeSignal.connect(this, &TpBrushPane::onStartBottomResize, client());
    m_bottomResizeBar->resizeSignal.connect(this, &TpBrushPane::onBottomResize, client());
    m_bottomResizeBar->stopResizeSignal.connect(this, &TpBrushPane::onStopBottomResize, client());

    // The part of the pane's height that does not scroll. The first line stands for the others,
    // which share its height.
    const int n = paletteNoScrollHeight();
    const int full = m_brushLines.empty() ? 0 : m_brushLines[0]->getFullHeight();
    // The limits apply to the whole pane's height, so the fixed part is added to the least and the
    // full height of a line.
    m_bottomResizeBar->setLimitation(TpBrushLineLayout::getMinHeight() + n, full + n);

    // The lines show their top eight brushes; the container follows them.
    for (TpBrushLineLayout* line : m_brushLines)
        m_scrolledLayouts->addInfo(line, line->getFullWidth(), line->getFullHeight(), line->getDefaultVisibleRect());
    // The container was measured with lines at full height. Clearing its size and the lines'
    // places lets it shrink around what the lines show now; that size is then registered as both
    // its full and its visible size.
    m_lineContainer->setSizeUninited();
    for (TpBrushLineLayout* line : m_brushLines)
        line->setPosUninited();
    m_lineContainer->calcAndUpdateLayoutRect();
    double w = 0, h = 0;
    m_lineContainer->getSize(w, h);
    m_scrolledLayouts->addInfo(m_lineContainer, static_cast<int>(w), static_cast<int>(h), awUI::Rectangle(0, 0, w, h));
    m_paletteLayout->calcAndUpdateLayoutRect();
}

// Needs the three text items to exist already, since it uses them untested. The size is set twice
// because drawing into the pane's image has a font size of its own.
void TpBrushPane::setBrushTextStyle()
{
    const awString::IString font = brushPaneText(lightFontName());
    for (TpPanEditableTextItem* text : {m_brushTypeText, m_brushSetText}) {
        text->setFontName(font);
        text->setFontSize(11);
        text->setFontSizeForDrawImage(11);
        text->setTextColor(brushPaneCaptionGrey().get());
    }
    m_brushNameText->setFontName(font);
    m_brushNameText->setFontSize(18);
    m_brushNameText->setFontSizeForDrawImage(18);
    m_brushNameText->setTextColor(brushPaneNameBlack().get());
}

// Builds the library closed: the tree is complete, but its container is registered with a viewport
// of width 0 and made invisible. Two heights are used, the full one with whole lines and the start
// one with the part of a line that shows.
void TpBrushPane::initLibrary()
{
    const int n = paletteNoScrollHeight();
    const int lineFull = m_brushLines.empty() ? 0 : m_brushLines[0]->getFullHeight();
    const int lineVisible =
        m_brushLines.empty() ? 0 : static_cast<int>(m_brushLines[0]->getDefaultVisibleRect().height());
    const int fullH = lineFull + n;
    const int startH = lineVisible + n;

    m_libraryContainer = new awUI::WindowLayout("LibraryContainer", awUI::WindowLayout::eHorizontal);
    // Pane grey where the library stands back from the palette's title and foot: a window
    // without a compositor would show a transparent strip black.
    brushPaneColourItem(m_libraryContainer, "LibraryContainerRep", brushPaneGrey().get());
    m_mainLayout->addItem(m_libraryContainer);
    m_libraryLayout = new TpBrushLibraryLayout;
    m_libraryLayout->setPlacementKind(awUI::WindowLayout::eVertical);
    // The 17 above and 8 below make the 25 that is subtracted from the list's height further down
    // and added again in onBottomResize. A change here needs both of those changed.
    m_libraryLayout->setMargin(0, 17, 0, 8);
    brushPaneColourItem(m_libraryLayout, "LibraryLayoutRep", awUI::Color::fromRGBA(0, 0, 0, 0).get());
    m_libraryContainer->addItem(m_libraryLayout);

    m_libraryBody = new awUI::WindowLayout("LibraryWithoutBottom", awUI::WindowLayout::eVertical);
    brushPaneColourItem(m_libraryBody, "LibraryWithoutBottomRep", brushPaneGrey().get());
    m_libraryLayout->insertItemFront(m_libraryBody);

    m_previewAndTest = new awUI::WindowLayout("PreviewAndTestContainer", awUI::WindowLayout::eHorizontal);
    m_previewAndTest->setMargin(1, 1, 1, 0);
    m_previewAndTest->setItemRep(brushPanePicturesRep("PreviewAndTestContainerRep", L"library_preview_bg.png",
                                             L"library_preview_bg.png", L"library_preview_bg.png",
                                             L"library_preview_bg.png"));
    auto* previewContainer = new awUI::WindowLayout("PreviewContainer", awUI::WindowLayout::eHorizontal);
    previewContainer->setSize(kHeaderWidth, 124);
    m_previewAndTest->addItem(previewContainer);
    auto* stampAndName = new awUI::WindowLayout("StampAndBrushNameContainer", awUI::WindowLayout::eVertical);
    stampAndName->setMargin(22, 0, 0, 0);
    stampAndName->setSize(340, 124);
    m_brushTypeText = new TpPanEditableTextItem("BrushTypeName", m_editor, this);
    m_brushTypeText->setSize(300, 18);
    m_brushTypeText->setHitable(false);
    stampAndName->insertItemFront(m_brushTypeText);
    // The ids of -1 mark it as no brush of a line or set. It displays the current brush, and the
    // pointer code tells it from real icons by comparing with m_brushStamp.
    m_brushStamp = new TpBrushLayoutItem("BrushStamp", -1, -1);
    m_brushStamp->setHitable(false);
    m_brushStamp->setItemRep(new TpBrushItemImageRep("StampRep"));
    stampAndName->insertItemFront(m_brushStamp);
    m_brushNameText = new TpPanEditableTextItem("BrushName", m_editor, this);
    m_brushNameText->setSize(300, 27);
    stampAndName->insertItemFront(m_brushNameText);
    m_brushSetText = new TpPanEditableTextItem("BrushGroupName", m_editor, this);
    m_brushSetText->setSize(300, 18);
    m_brushSetText->setMargin(0, 0, 0, 12);
    stampAndName->insertItemFront(m_brushSetText);
    setBrushTextStyle();
    // A finished edit of the name arrives in onEditBoxUnactivated, which stores it with the
    // controller.
    m_brushNameText->textEditedSignal.connect(this, &TpBrushPane::onEditBoxUnactivated, client());
    previewContainer->addItem(stampAndName);
    m_brushPreview = new TpBrushPreviewLayout(306, 118);
    m_brushPreview->setSize(306, 118);
    // The preview is 118 high in a header of 124, so 3 units remain above and below it.
    previewContainer->addItem(m_brushPreview)->setPos(kHeaderWidth - 416, 3);
    m_libraryBody->insertItemFront(m_previewAndTest);

    m_scrollContainer = new awUI::WindowLayout("ScrollContainer", awUI::WindowLayout::eHorizontal);
    m_scrollContainer->setMargin(1, 0, 1, 0);
    std::vector<BrushGroupInfo> groups;
    brushController()->getAllPreDefinedGroupInfo(groups);
    m_groupContainer = new TpBrushGroupContainer("BrushGroupContainer", groups, kGroupMinimumHeight, this);
    brushPaneColourItem(m_groupContainer, "BrushGroupContainerBkRep", brushPaneListGrey().get());
    m_scrollContainer->addItem(m_groupContainer);
    m_libScrollBar = new TpPaneScrollBar(this, "BrushPane.ScrollBar", awUI::WindowLayout::eVertical);
    m_libScrollBar->setMargin(0, 0, 0, 0);
    m_libScrollBar->setLineStep(kBrushPaneStep);
    m_scrollContainer->addItem(m_libScrollBar);
    // The step, page, slider and wheel signals end up in onSliderScroll with the new value between
    // 0 for the top and 1 for the bottom.
    m_libScrollBar->scrollUpSignal.connect(this, &TpBrushPane::onScrollUpLib, client());
    m_libScrollBar->scrollDownSignal.connect(this, &TpBrushPane::onScrollDownLib, client());
    m_libScrollBar->scrollPageUpSignal.connect(this, &TpBrushPane::onScrollPageUpLib, client());
    m_libScrollBar->scrollPageDownSignal.connect(this, &TpBrushPane::onScrollPageDownLib, client());
    m_libScrollBar->sliderScrollSignal.connect(this, &TpBrushPane::onSliderScroll, client());
    m_libScrollBar->wheelScrollSignal.connect(this, &TpBrushPane::onSliderScroll, client());
    m_libraryBody->insertItemFront(m_scrollContainer);

    m_operationArea = new awUI::WindowLayout("BrushOperationArea", awUI::WindowLayout::eHorizontal);
    m_operationArea->setSize(kLibraryWidth, 8);
    m_operationArea->setItemRep(brushPanePicturesRep("BrushOperationBkRep", L"library_bottom_bar.png", L"library_bottom_bar.png",
                                            L"library_bottom_bar.png", L"library_bottom_bar.png"));
    m_libraryLayout->insertItemFront(m_operationArea);

    // The list shows its top part, as high as the start height leaves for it.
    const int header = brushPaneHeightWithMargins(m_previewAndTest) + 124;
    // What is left for the list after the header of 124 with its upper margin of 1, the bottom
    // strip of 8 and the library's margins of 25, which is 158 together. A start height of 391
    // leaves a list of 233.
    const int scrollSize = startH - (124 + 1) - (8) - 25;
    (void)header;
    const int fullF = m_groupContainer->getFullHeight(false);
    m_libScrollBar->setSize(scrollSize);
    m_libScrollBar->setContentSize(fullF);
    m_libScrollBar->setValue(0);
    m_scrolledLayouts->addInfo(m_groupContainer, TpBrushGroupContainer::getFullWidth(), fullF,
                               awUI::Rectangle(0, fullH + fullF - startH - kGroupMinimumHeight, TpBrushGroupContainer::getFullWidth(),
                                               scrollSize));
    m_libraryLayout->setSize(kLibraryWidth, fullH);
    m_libraryBody->setSize(kLibraryWidth, fullH - 8);
    // Width 0 at the start height: showLibrary widens this viewport and hideLibrary narrows it
    // again.
    m_scrolledLayouts->addInfo(m_libraryContainer, kLibraryWidth, fullH, awUI::Rectangle(0, 0, 0, startH));
    m_libraryContainer->setVisible(false);
    // The header, the list and the library lay themselves out again at the start height.
    for (awUI::WindowLayoutItem* item : {static_cast<awUI::WindowLayoutItem*>(m_previewAndTest), static_cast<awUI::WindowLayoutItem*>(m_scrollContainer),
                                         static_cast<awUI::WindowLayoutItem*>(m_libraryLayout), static_cast<awUI::WindowLayoutItem*>(m_libraryBody)}) {
        item->setPosUninited();
    }
    // The sizes set above were the full ones. Clearing them before the new calculation lets the
    // containers close around the shortened list.
    m_scrollContainer->setSizeUninited();
    m_libraryBody->setSizeUninited();
    m_libraryLayout->setSizeUninited();
    m_libraryLayout->calcAndUpdateLayoutRect();
}

// Registers two pairs of dragged brush and receiver: palette lines, where a drop replaces a brush,
// and library sets, where it inserts one. Each pair has its own preview picture, and both share
// the filter that can refuse a drop.
void TpBrushPane::initDragAndDropInfo()
{
    // The templates stand for kinds of items and are kept as members, because
    // updateDragAndDropInfo names the pair it changes by the same objects.
    m_dragTemplate = aw::Reference<awUI::WindowLayoutItem>(new TpBrushLayoutItem("Brush", -1, -1));
    m_lineTemplate = aw::Reference<awUI::WindowLayoutItem>(new TpBrushLineLayout);
    m_groupTemplate = aw::Reference<awUI::WindowLayoutItem>(new TpBrushGroupLayout);
    aw::vector<awUI::WindowLayoutItem*> lines;
    for (TpBrushLineLayout* line : m_brushLines)
        lines.push_back(line);
    m_dragAndDrop->addInfo(m_dragTemplate, m_dragTemplate, m_lineTemplate, lines,
                           awString::IString(L"palette_brush_drop_preview.png"), 0, 0, &brushPaneDropFilter);
    aw::vector<TpBrushGroupLayout*> groups;
    if (m_groupContainer != nullptr)
        m_groupContainer->getAllGroups(groups);
    aw::vector<awUI::WindowLayoutItem*> targets;
    for (TpBrushGroupLayout* group : groups)
        targets.push_back(group);
    m_dragAndDrop->addInfo(m_dragTemplate, m_dragTemplate, m_groupTemplate, targets,
                           awString::IString(L"palette_brush_insert_preview.png"), -5, 0, &brushPaneDropFilter);
}

// Replaces the receivers of the set pair with the sets that are visible now. It runs after each
// rebuild of the sets, as the earlier list may point at sets that are gone.
void TpBrushPane::updateDragAndDropInfo()
{
    aw::vector<TpBrushGroupLayout*> groups;
    if (m_groupContainer != nullptr)
        m_groupContainer->getAllGroups(groups);
    aw::vector<awUI::WindowLayoutItem*> targets;
    for (TpBrushGroupLayout* group : groups)
        if (group->isVisible())
            targets.push_back(group);
    m_dragAndDrop->updateDroppables(m_dragTemplate, m_groupTemplate, targets);
}

// --- sizes and placing

int TpBrushPane::paletteNoScrollHeight() const
{
    return brushPaneHeightWithMargins(m_titleBar) + brushPaneHeightWithMargins(m_toggleContainer) +
           brushPaneHeightWithMargins(m_bottomResizeBar);
}

// Lays the pane out anew except for the layouts listed here. Those have sizes set by hand to match
// their viewports, which a fresh calculation would overwrite with the size of their content.
void TpBrushPane::recalculateLayout()
{
    aw::vector<awUI::WindowLayout*> spared{m_lineContainer, m_toggleContainer, m_titleBar};
    if (m_brushPreview != nullptr)
        spared.push_back(m_brushPreview);
    if (m_libraryContainer != nullptr)
        spared.push_back(m_libraryContainer);
    TpPaneUtil::uninitPosAndSize(*rootLayout(), spared);
    rootLayout()->calcAndUpdateLayoutRect();
}

bool TpBrushPane::getDefaultFrame(awUI::Rectangle& frame) const
{
    TpModelessDialogManager& dialogs = TpModelessDialogManager::theOne();
    int x = 0, y = 0, w = 0, h = 0;
    dialogs.getBrushPalettePosition(x, y);
    dialogs.getBrushPaletteSize(w, h);
    const int never = TpModelessDialogManager::kNeverPlaced;
    // A stored place counts when at least one coordinate and at least one size differ from the
    // never-placed mark. The stored width is not used: the frame has the palette's width, since
    // the library starts closed.
    if ((x != never || y != never) && (w != never || h != never)) {
        frame = awUI::Rectangle(x, y, kPaletteWidth, h);
        return true;
    }
    awUI::Rectangle main;
    if (awUI::Window* window = brushPaneMainWindow())
        main = window->getFrame();
    const int lineVisible =
        m_brushLines.empty() ? TpBrushLineLayout::kVisibleHeight : static_cast<int>(m_brushLines[0]->getDefaultVisibleRect().height());
    // The 71 is the sum of title bar, toggles and bottom bar for the case that they are not built
    // yet.
    const int hd = lineVisible + (m_titleBar != nullptr ? paletteNoScrollHeight() : 71);
    // y counts upward, so this puts the upper edge 160 below the main window's. With a main window
    // at 0, 1000 high, and a pane of 391, y is 449 and the upper edge lies at 840.
    frame = awUI::Rectangle(main.x(), main.y() + main.height() - hd - 160, kPaletteWidth, hd);
    return true;
}

int TpBrushPane::getDefaultDockPos() const { return TpModelessDialogManager::theOne().getBrushPaletteDockPosition(); }

bool TpBrushPane::getDefaultDockOffset(awLinear::Point2& offset) const
{
    int x = 0, y = 0;
    TpModelessDialogManager::theOne().getBrushPaletteDockOffset(x, y);
    return keptDockOffset(x, y, offset);
}

bool TpBrushPane::positionPane()
{
    if (!TpPane::positionPane())
        return false;
    // Placing the pane must not leave the shared edit box open over a text that has moved.
    if (m_editor) {
        m_editor->show(false);
        m_editor->activate(false);
    }
    // The frame may have come from a stored height. Passing it through the resize code brings
    // lines, list and library to that height; if the lines already fit, nothing happens.
    onBottomResize(static_cast<int>(getFrame().height()));
    return true;
}

void TpBrushPane::onWindowCreated(awUI::Window* window)
{
    TpPane::onWindowCreated(window);
    // The edit box is hidden again here because its window has just come into being along with the
    // pane's.
    if (m_editor) {
        m_editor->show(false);
        m_editor->activate(false);
    }
}

// Closing the library first takes its width off the frame, so the pane is just the palette when it
// shows again.
void TpBrushPane::hideWindow()
{
    if (m_libraryShown)
        hideLibrary();
    awUI::Window::hideWindow();
}

// The palette's share of the window. With the library on the right (side 1) the palette starts at
// the window's left edge; with it on the left (side 0) it fills the right end. The values are cut
// to whole numbers.
awUI::Rectangle TpBrushPane::getPaletteFrame()
{
    const awUI::Rectangle f = getFrame();
    if (!m_libraryShown)
        return f;
    if (m_librarySide == 1)
        return awUI::Rectangle(static_cast<int>(f.x()), static_cast<int>(f.y()), kPaletteWidth, static_cast<int>(f.height()));
    return awUI::Rectangle(static_cast<int>(f.x() + f.width() - kPaletteWidth), static_cast<int>(f.y()), kPaletteWidth,
                           static_cast<int>(f.height()));
}

// Before the window is realized there is no window to move, so the frame goes to the root layout
// alone.
void TpBrushPane::setLibraryFrame(awUI::Rectangle const& frame)
{
    if (isRealized())
        setFrame(frame);
    else
        rootLayout()->setFrame(frame);
}

// --- the library

awString::IString TpBrushPane::getLibToggleTooltip() const
{
    return brushPaneLocalized(m_libraryShown ? L"Hide Brush Library" : L"Show Brush Library");
}

awString::IString TpBrushPane::getPropertyToggleTooltip() const
{
    // The brush editor is not there yet: it never shows.
    return brushPaneLocalized(L"Show Brush Properties");
}

// Closes an open library, or opens it on the side that has more room. The side is chosen anew at
// each opening, since the pane may have been moved in between.
void TpBrushPane::onToggleLibrary()
{
    if (m_libraryShown) {
        hideLibrary();
        return;
    }
    if (m_libraryContainer == nullptr)
        return;
    const awUI::Rectangle p = getFrame();
    awUI::Rectangle m;
    if (awUI::Window* main = brushPaneMainWindow())
        m = main->getFrame();
    // Compares the centres: a pane at x 100, 80 wide, has its centre at 140, left of 500 for a
    // main window of 1000, so the library opens on the right (1). Equal centres also give the
    // right.
    const int side = p.x() + p.width() * 0.5 <= m.x() + m.width() * 0.5 ? 1 : 0;
    if (side != m_librarySide) {
        // Holds the container while it is outside the tree; without this reference removing it
        // could destroy it before it is put back.
        aw::Reference<awUI::WindowLayoutItem> keep(m_libraryContainer);
        m_mainLayout->removeItem(m_libraryContainer);
        m_scrolledLayouts->resizeLayout(m_libraryContainer, awUI::Rectangle(1, 0, kLibraryViewWidth, p.height()));
        // In front of the palette means to its left. The viewport then gets width 0 at the far
        // end, so that the library opens from the palette's edge leftwards; on the other side it
        // starts at x 1 and opens to the right.
        if (side == 0) {
            m_mainLayout->insertItemFront(m_libraryContainer);
            m_scrolledLayouts->resizeLayout(m_libraryContainer, awUI::Rectangle(kLibraryViewWidth, 0, 0, p.height()));
        } else {
            m_mainLayout->addItem(m_libraryContainer);
            m_scrolledLayouts->resizeLayout(m_libraryContainer, awUI::Rectangle(1, 0, 0, p.height()));
        }
        m_librarySide = side;
    }
    showLibrary();
}

void TpBrushPane::showLibrary()
{
    if (m_libraryShown || m_libraryContainer == nullptr)
        return;
    m_libraryShown = true;
    m_libraryContainer->setVisible(true);
    // Brings the viewport's left edge to its open position before widening it: 1 on the right
    // side, 0 on the left. Starting at 1 cuts off the library's first column next to the palette.
    awUI::Rectangle v = visibleRect(m_libraryContainer);
    int b = static_cast<int>(v.x());
    if (m_librarySide == 1 && v.x() != 1) {
        m_scrolledLayouts->scrollLayout(m_libraryContainer, awUI::Rectangle(1, v.y(), v.width(), v.height()));
        b = 1;
    } else if (m_librarySide == 0 && v.x() != 0) {
        m_scrolledLayouts->scrollLayout(m_libraryContainer, awUI::Rectangle(0, v.y(), v.width(), v.height()));
        b = 0;
    }
    m_scrolledLayouts->resizeLayout(m_libraryContainer, awUI::Rectangle(b, v.y(), kLibraryViewWidth, v.height()));
    // Set by hand because recalculateLayout leaves the library container's size alone.
    m_libraryContainer->setSize(static_cast<double>(kLibraryViewWidth), v.height());
    double x = 0, y = 0;
    m_libraryLayout->getPos(x, y);
    // Shifts the content by the one column that the viewport skips on the right side, so that
    // items and viewport agree.
    m_libraryLayout->setPos(m_librarySide == 1 ? -1.0 : 0.0, y);
    const awUI::Rectangle f = getFrame();
    recalculateLayout();
    // The palette stays where it is on the screen: on the right side the window just grows, on the
    // left it also moves left by the width it gains.
    setLibraryFrame(m_librarySide == 1 ? awUI::Rectangle(f.x(), f.y(), f.width() + kLibraryViewWidth, f.height())
                                       : awUI::Rectangle(f.x() - kLibraryViewWidth, f.y(), f.width() + kLibraryViewWidth, f.height()));
    if (m_libToggle != nullptr)
        m_libToggle->setTip(getLibToggleTooltip());
    refresh();
}

// The reverse of showLibrary: the viewport goes to width 0, the container is hidden and the frame
// gives back the same width, so that opening and closing return the palette to its place.
void TpBrushPane::hideLibrary()
{
    if (!m_libraryShown || m_libraryContainer == nullptr)
        return;
    m_libraryShown = false;
    const awUI::Rectangle v = visibleRect(m_libraryContainer);
    // On the left side the empty viewport waits at the far end of the library, where
    // onToggleLibrary would also put it; on the right it keeps its x.
    m_scrolledLayouts->resizeLayout(m_libraryContainer,
                                    awUI::Rectangle(m_librarySide == 1 ? v.x() : kLibraryViewWidth, v.y(), 0, v.height()));
    m_libraryContainer->setSize(0.0, v.height());
    m_libraryContainer->setVisible(false);
    const awUI::Rectangle f = getFrame();
    recalculateLayout();
    setLibraryFrame(m_librarySide == 1 ? awUI::Rectangle(f.x(), f.y(), f.width() - kLibraryViewWidth, f.height())
                                       : awUI::Rectangle(f.x() + kLibraryViewWidth, f.y(), f.width() - kLibraryViewWidth, f.height()));
    if (m_libToggle != nullptr)
        m_libToggle->setTip(getLibToggleTooltip());
    refresh();
}

// --- the palette's height

void TpBrushPane::moveViewport(awUI::WindowLayout* layout, awUI::Rectangle const& v, double yNew, double heightNew)
{
    if (yNew < 0) {
        m_scrolledLayouts->resizeLayout(layout, awUI::Rectangle(v.x(), 0, v.width(), v.y() + v.height()));
        yNew = 0;
    }
    m_scrolledLayouts->resizeLayout(layout, awUI::Rectangle(v.x(), yNew, v.width(), heightNew));
}

void TpBrushPane::syncLibraryScrollBar()
{
    if (m_groupContainer == nullptr || m_libScrollBar == nullptr)
        return;
    const awUI::Rectangle g = visibleRect(m_groupContainer);
    const double f = m_groupContainer->getFullHeight(false);
    m_libScrollBar->setSize(static_cast<int>(g.height()));
    m_libScrollBar->setContentSize(static_cast<int>(f));
    // The share of the hidden content that lies above the view. With content of 800 and a view of
    // 200 at y 450, 150 of 600 are above, which gives 0.25. When the content fits exactly, the
    // test avoids a division by zero.
    m_libScrollBar->setValue(f == g.height() ? 0.0 : (f - g.y() - g.height()) / (f - g.height()));
}

// Fits the pane to a total height. The lines change first, then their container, then the
// library's list and containers, and last the window's frame, because each step reads sizes set by
// the one before. A height below the fixed parts is ignored.
void TpBrushPane::onBottomResize(int b)
{
    if (m_lineContainer == nullptr)
        return;
    const int n = paletteNoScrollHeight();
    const int lines = b - n;
    if (lines < 0)
        return;
    // The side bars reach along the lines and the toggle bar, which is 40 high.
    m_leftResizeBar->setSize(1, lines + 40);
    m_rightResizeBar->setSize(1, lines + 40);
    bool changed = false;
    // Keeps the change of the last line after the loop, where the library's list takes it over.
    // This relies on the lines sharing one height.
    double d = 0;
    for (TpBrushLineLayout* line : m_brushLines) {
        const awUI::Rectangle v = visibleRect(line);
        d = lines - v.height();
        if (d == 0)
            continue;
        // Lowering y by the growth keeps the view's upper edge, so the same brush stays on top: y
        // 200 and height 320 become 160 and 360, and both end at 520.
        moveViewport(line, v, v.y() - d, lines);
        line->setSize(v.width(), static_cast<double>(lines));
        changed = true;
    }
    // With no line changed, the list and the frame are left alone too.
    if (!changed)
        return;
    const awUI::Rectangle r = visibleRect(m_lineContainer);
    m_lineContainer->setSizeUninited();
    for (TpBrushLineLayout* line : m_brushLines)
        line->setPosUninited();
    m_lineContainer->calcAndUpdateLayoutRect();
    double cw = 0, ch = 0;
    m_lineContainer->getSize(cw, ch);
    m_scrolledLayouts->updateFullSize(m_lineContainer, static_cast<int>(cw), static_cast<int>(ch));
    // The line container shows in full, so its viewport takes the height it just calculated around
    // the lines.
    m_scrolledLayouts->resizeLayout(m_lineContainer, awUI::Rectangle(r.x(), 0, r.width(), ch));
    m_lineContainer->setSize(r.width(), ch);
    if (m_groupContainer != nullptr) {
        const awUI::Rectangle g = visibleRect(m_groupContainer);
        // The list grows or shrinks by the same amount as the lines, again with its upper edge
        // held, and the scroll bar then follows the new view.
        moveViewport(m_groupContainer, g, g.y() - d, g.height() + d);
        m_groupContainer->setSize(g.width(), g.height() + d);
        syncLibraryScrollBar();
        for (awUI::WindowLayoutItem* item : {static_cast<awUI::WindowLayoutItem*>(m_previewAndTest),
                                             static_cast<awUI::WindowLayoutItem*>(m_operationArea),
                                             static_cast<awUI::WindowLayoutItem*>(m_scrollContainer),
                                             static_cast<awUI::WindowLayoutItem*>(m_libraryLayout),
                                             static_cast<awUI::WindowLayoutItem*>(m_libraryBody)}) {
            item->setPosUninited();
        }
        m_scrollContainer->setSizeUninited();
        m_libraryBody->setSizeUninited();
        m_libraryLayout->setSizeUninited();
        m_libraryLayout->calcAndUpdateLayoutRect();
        const awUI::Rectangle lv = visibleRect(m_libraryContainer);
        double lw = 0, lh = 0;
        m_libraryLayout->getSize(lw, lh);
        // The library's upper margin of 17 and lower margin of 8 from initLibrary, which the
        // layout's own size does not include.
        const int margins = 25;
        m_scrolledLayouts->updateFullSize(m_libraryContainer, kLibraryWidth, static_cast<int>(lh) + margins);
        m_scrolledLayouts->resizeLayout(m_libraryContainer, awUI::Rectangle(lv.x(), 0, lv.width(), lines + n));
        m_libraryContainer->setSize(lv.width(), static_cast<double>(lines + n));
        double px = 0, py = 0;
        m_libraryLayout->getPos(px, py);
        // The calculation has reset the position, so the shift by one column for an open library
        // on the right is applied again.
        m_libraryLayout->setPos(m_librarySide == 1 && m_libraryShown ? -1.0 : 0.0, py);
    }
    const awUI::Rectangle f = getFrame();
    recalculateLayout();
    // y is the lower edge. Moving it by the change in height holds the upper edge: a pane at 449,
    // 391 high, that becomes 431 high goes to 409, and its top stays at 840.
    setLibraryFrame(awUI::Rectangle(f.x(), f.y() - (b - f.height()), f.width(), b));
    refresh();
}

// While dragging, the height follows the pointer freely; on release it settles on whole rows. A
// visible height of 333 becomes 320. Then each line's offset is rounded too, so that no brush is
// cut at the edge.
void TpBrushPane::onStopBottomResize()
{
    if (m_brushLines.empty())
        return;
    const awUI::Rectangle first = visibleRect(m_brushLines[0]);
    onBottomResize(paletteNoScrollHeight() + brushPaneSnap(first.height()));
    for (TpBrushLineLayout* line : m_brushLines) {
        const awUI::Rectangle v = visibleRect(line);
        const int y = brushPaneSnap(v.y());
        if (y != static_cast<int>(v.y()))
            m_scrolledLayouts->scrollLayout(line, awUI::Rectangle(v.x(), y, v.width(), v.height()));
    }
    refresh();
}

// --- docking

bool TpBrushPane::handleDocked(awUI::DockAttribute* attribute, bool docked)
{
    doHandleDocked(attribute != nullptr ? attribute->pos() : 0, docked);
    return true;
}

// Chooses pictures and corners for the docking state. A docked pane squares the corner at the
// docked edge: entry 0 on the left, entry 2 on the right. A docked call with any other position
// leaves both as they were.
void TpBrushPane::doHandleDocked(int dockPos, bool docked)
{
    int* radii = wndStyle()->cornerRadius;
    const int r = kBrushPaneRadius;
    auto setLook = [&](int look) {
        if (m_titleBarRep != nullptr)
            m_titleBarRep->setRep(look);
        if (m_bottomBarRep != nullptr)
            m_bottomBarRep->setRep(look);
    };
    if (!docked) {
        setLook(0);
        radii[0] = r, radii[1] = 0, radii[2] = r, radii[3] = 0;
    } else if (dockPos == awUI::DockAttribute::eRight) {
        setLook(2);
        radii[0] = r, radii[1] = 0, radii[2] = 0, radii[3] = 0;
    } else if (dockPos == awUI::DockAttribute::eLeft) {
        setLook(1);
        radii[0] = 0, radii[1] = 0, radii[2] = r, radii[3] = 0;
    }
    // The same grey for the four colours, so the thin side bars do not light up under the pointer.
    for (awUI::WindowLayoutItem* bar : {static_cast<awUI::WindowLayoutItem*>(m_leftResizeBar),
                                        static_cast<awUI::WindowLayoutItem*>(m_rightResizeBar)})
        if (bar != nullptr)
            if (auto* rep = awUI::GenericLayoutItemRep::asGenericLayoutItemRep(bar->itemRep()))
                rep->setColors(brushPaneGrey().get(), brushPaneGrey().get(), brushPaneGrey().get(), brushPaneGrey().get());
    if (awUI::WindowLayoutItem* close = closeButton())
        close->setVisible(!docked);
    setUpdateNeed(true, awUI::Rectangle());
}

// --- the current brush

void TpBrushPane::markItem(awUI::WindowLayoutItem* item)
{
    if (item != nullptr)
        updateItem(item, false, false);
}

// A brush can have an icon in the palette and another in the library, so both are set back. The
// ids must be cleared with the icons, as the hover code leaves icons on this list alone.
void TpBrushPane::clearSelectedBrushes()
{
    for (int id : m_selectedBrushIds) {
        for (TpBrushLayoutItem* icon : {m_lineContainer != nullptr ? m_lineContainer->getBrushItem(id) : nullptr,
                                        m_groupContainer != nullptr ? m_groupContainer->getBrushItem(id) : nullptr}) {
            if (icon == nullptr || icon->itemRep() == nullptr)
                continue;
            icon->itemRep()->setState(BrushPaneState::eNormal);
            markItem(icon);
        }
    }
    m_selectedBrushIds.clear();
}

// Shows a pressed icon as current at once, ahead of the notice that the brush has changed. Since
// it already stores the id, the unforced updateActiveBrush that follows finds it unchanged and
// just fills in stamp and names.
void TpBrushPane::preUpdateActiveBrush(int id)
{
    if (m_lineContainer == nullptr || id == m_currentBrushId)
        return;
    clearSelectedBrushes();
    m_currentBrushId = id;
    if (TpBrushLayoutItem* icon = m_lineContainer->getBrushItem(id)) {
        if (icon->itemRep() != nullptr)
            icon->itemRep()->setState(BrushPaneState::ePressed);
        markItem(icon);
    }
    if (m_groupContainer != nullptr)
        if (TpBrushLayoutItem* icon = m_groupContainer->getBrushItem(id)) {
            if (icon->itemRep() != nullptr)
                icon->itemRep()->setState(BrushPaneState::ePressed);
            markItem(icon);
            // Done just for a brush that has an icon in a set; for one that is in none, the active
            // set stays.
            m_groupContainer->activateGroupWithBrush(id);
        }
    m_selectedBrushIds.push_back(id);
    updateItem(m_lineContainer, true, false);
}

// Brings icons, stamp and names in line with the current brush. The force flag repeats this for an
// unchanged id, which is needed when the icons have been rebuilt and lost their pressed state, and
// it also draws the palette at once.
void TpBrushPane::updateActiveBrush(std::uint32_t brushId, bool force)
{
    if (m_lineContainer == nullptr)
        return;
    const int id = static_cast<int>(brushId);
    if (id == m_currentBrushId && !force) {
        updateBrushStampAndName(id);
        return;
    }
    clearSelectedBrushes();
    m_currentBrushId = id;
    updateBrushStampAndName(id);
    if (TpBrushLayoutItem* icon = m_lineContainer->getBrushItem(id)) {
        if (icon->itemRep() != nullptr)
            icon->itemRep()->setState(BrushPaneState::ePressed);
        markItem(icon);
    }
    if (m_groupContainer != nullptr)
        if (TpBrushLayoutItem* icon = m_groupContainer->getBrushItem(id)) {
            if (icon->itemRep() != nullptr)
                icon->itemRep()->setState(BrushPaneState::ePressed);
            markItem(icon);
            m_groupContainer->activateGroupWithBrush(id);
        }
    m_selectedBrushIds.push_back(id);
    if (force)
        updateItem(m_lineContainer, true, false);
}

void TpBrushPane::updateActiveBrushGroup(int groupIndex)
{
    if (m_groupContainer != nullptr)
        m_groupContainer->activateGroup(groupIndex);
}

// Fills the header from the brush's library icon. If no set holds the brush, the method returns
// early and the header keeps showing the previous one.
void TpBrushPane::updateBrushStampAndName(int id)
{
    if (m_groupContainer == nullptr || m_brushStamp == nullptr)
        return;
    TpBrushLayoutItem* icon = m_groupContainer->getBrushItem(id);
    if (icon == nullptr)
        return;
    BrushIconInfo info;
    info.id = static_cast<std::uint32_t>(id);
    // The picture names are read back from the icon, in the order in which the four fields take
    // them, so the stamp matches what the set shows.
    if (auto* rep = TpBrushItemImageRep::asMe(icon->itemRep())) {
        awString::IString const* names = rep->getImagesName();
        info.normalIcon = names[0];
        info.selectedIcon = names[1];
        info.disabledIcon = names[2];
        info.fourthIcon = names[3];
    }
    m_brushStamp->setBrush(info);
    markItem(m_brushStamp);
    TpBrushPaneController* controller = brushController();
    awString::IString type = brushPaneLocalized(L"Brush Type");
    type += awString::IString(L": ");
    type += controller->getBrushDisplayType(info.id);
    m_brushTypeText->setContentText(type);
    markItem(m_brushTypeText);
    // The icon's tip holds the brush's display name.
    m_brushNameText->setContentText(icon->tip());
    markItem(m_brushNameText);
    awString::IString set = brushPaneLocalized(L"Brush Set");
    set += awString::IString(L": ");
    set += controller->getGroupDisplayName(m_groupContainer->getBrushGroupId(id));
    m_brushSetText->setContentText(set);
    markItem(m_brushSetText);
}

void TpBrushPane::selectBrushItem(TpBrushLayoutItem* item)
{
    if (item == nullptr || item->getId() < 0)
        return;
    // While the link is in a capture mode the current mark is not moved ahead; the item still
    // reports its selection below.
    TpBrushLink* link = TpBrushLink::sInstalled();
    if (link == nullptr || link->getCaptureMode() == 0)
        preUpdateActiveBrush(item->getId());
    item->setSelected();
}

// --- refreshing

void TpBrushPane::refreshAllBrushes()
{
    if (!m_initialised || m_lineContainer == nullptr)
        return;
    std::vector<BrushIconInfo> quick;
    brushController()->getQuickAccessBrushes(quick, true);
    m_lineContainer->refresh(quick);
    refreshBrushGroupes();
    brushController()->changeBrush(brushController()->getDefaultBrush());
}

// Rebuilds the library's sets while keeping the list's place. The height may change, so the
// viewport, the scroll bar and the drop receivers are brought up to date afterwards, in that
// order.
void TpBrushPane::refreshBrushGroupes()
{
    if (m_groupContainer == nullptr)
        return;
    // While this is set, onMouseEvent drops events and the hovered item, so no pointer code
    // touches an icon that is being replaced.
    m_refreshingGroups = true;
    const double f0 = m_groupContainer->getFullHeight(false);
    std::vector<BrushGroupInfo> groups;
    brushController()->getAllPreDefinedGroupInfo(groups);
    m_groupContainer->refresh(groups);
    // The map uses plain item pointers as keys, and the icons behind them have just been replaced.
    forgetScrolledItems();
    const double f1 = m_groupContainer->getFullHeight(false);
    const awUI::Rectangle g = visibleRect(m_groupContainer);
    m_scrolledLayouts->updateFullSize(m_groupContainer, TpBrushGroupContainer::getFullWidth(), static_cast<int>(f1));
    // Keeps the distance from the top of the content. With a height of 800, a view at y 500 and
    // 200 high ends 100 below the top; when the content grows to 880, y becomes 580 and the
    // distance is still 100.
    const double y = f1 - f0 + g.y();
    if (y < 0)
        m_scrolledLayouts->resizeLayout(m_groupContainer, awUI::Rectangle(g.x(), 0, g.width(), g.y() + g.height()));
    // The view first goes to y 0 and then scrolls to its place, limited to the highest offset the
    // new content allows. A negative result means the content has become too short, and the view
    // stays at 0.
    m_scrolledLayouts->resizeLayout(m_groupContainer, awUI::Rectangle(g.x(), 0, g.width(), g.height()));
    if (y > 0)
        m_scrolledLayouts->scrollLayout(m_groupContainer,
                                        awUI::Rectangle(g.x(), std::min(y, std::max(0.0, f1 - g.height())), g.width(), g.height()));
    syncLibraryScrollBar();
    refresh();
    updateDragAndDropInfo();
    m_refreshingGroups = false;
}

// Gives both icons of one brush their new pictures and name. An id the controller does not know
// changes nothing.
void TpBrushPane::refreshBrush(std::uint32_t id)
{
    if (!m_initialised)
        return;
    BrushIconInfo info;
    if (!brushController()->getBrushInfo(id, info))
        return;
    for (TpBrushLayoutItem* icon : {m_lineContainer != nullptr ? m_lineContainer->getBrushItem(static_cast<int>(id)) : nullptr,
                                    m_groupContainer != nullptr ? m_groupContainer->getBrushItem(static_cast<int>(id)) : nullptr})
        if (icon != nullptr) {
            // Saved and put back around setBrush, so that the mark of the current brush cannot get
            // lost with the new pictures.
            const BrushPaneState state = icon->itemRep() != nullptr ? icon->itemRep()->state() : BrushPaneState::eNormal;
            icon->setBrush(info);
            if (icon->itemRep() != nullptr)
                icon->itemRep()->setState(state);
        }
    refresh();
}

void TpBrushPane::updateBrushPreview()
{
    if (m_brushPreview == nullptr)
        return;
    m_brushPreview->update();
    updateItem(m_brushPreview, true, false);
}

// Reached from the timer that handleMouseMove starts during a drag. The redraw it causes ends in
// onVisitEnd, which finds the drop target and paints the preview.
void TpBrushPane::onRefresh(awUI::Timer* timer)
{
    if (timer != nullptr)
        timer->stop();
    refresh();
}

void TpBrushPane::onRefreshTip(awUI::Timer* timer)
{
    if (timer != nullptr)
        timer->stop();
    // Lowered before the tip is refreshed, so further hovering does not start the timer again
    // until the library scrolls once more.
    s_brushPaneMarks.libraryScrolled = false;
    refreshTip();
}

// --- drawing

void TpBrushPane::forgetScrolledItems() { m_scrolledOfValid = false; }

// Works out where an item lies in the pane (region) and which part of it shows, measured from the
// item's own corner (visible). False means there is nothing to draw: no position, no size, or no
// overlap with the scrolled layout.
bool TpBrushPane::visibleInPass(awUI::WindowUpdateContext* ctx, awUI::WindowLayout* layout, awUI::WindowLayoutItem const* item,
                                awUI::Rectangle& region, awUI::Rectangle& visible)
{
    // The item's place from the pass's own path; the scrolled layout's once a pass.
    awLinear::Point2 p;
    if (!ctx->stack().getCurrentItemPositionOnRoot(p))
        return false;
    double w = 0, h = 0;
    if (!item->getSize(w, h))
        return false;
    // Another context means another pass, so the stored regions are out of date. onVisitEnd also
    // clears the pointer, since a later context could sit at the same address and be taken for
    // this one.
    if (m_regionPass != ctx) {
        m_regionPass = ctx;
        m_passRegions.clear();
    }
    auto known = m_passRegions.find(layout);
    if (known == m_passRegions.end()) {
        awUI::Rectangle r;
        if (!TpPaneUtil::itemRegion(this, layout, r))
            return false;
        known = m_passRegions.emplace(layout, r).first;
    }
    region = awUI::Rectangle(p.x, p.y, w, h);
    awUI::Rectangle overlap;
    if (!known->second.intersect(region, overlap))
        return false;
    // An item at y 100, 40 high, under a layout that begins at 120 overlaps from 120 on for 20,
    // which gives a visible part at y 20, 20 high.
    visible = awUI::Rectangle(overlap.x() - region.x(), overlap.y() - region.y(), overlap.width(), overlap.height());
    return true;
}

// Tells whether an item lies inside a scrolled layout, and in which. False leaves the layout
// argument untouched, and the callers then fall back to the ordinary handling of TpPane.
bool TpBrushPane::partialDisplay(awUI::WindowLayoutItem const* item, awUI::WindowLayout*& layout) const
{
    if (item == nullptr || !m_scrolledLayouts)
        return false;
    if (!m_scrolledOfValid) {
        // Each item below a scrolled layout belongs to the first registered one that holds it.
        m_scrolledOf.clear();
        aw::vector<awUI::WindowLayout*> layouts;
        m_scrolledLayouts->getAllScrolledLayout(layouts);
        for (awUI::WindowLayout* scrolled : layouts) {
            std::vector<awUI::WindowLayout*> pending{scrolled};
            while (!pending.empty()) {
                awUI::WindowLayout* at = pending.back();
                pending.pop_back();
                for (int i = 0; i < at->numItems(); ++i) {
                    awUI::WindowLayoutItem* child = at->itemAt(i);
                    // emplace keeps an entry that is already there. The lines are registered
                    // before their container and the list before the library, so an icon maps to
                    // its line or to the list and not to the larger layout around it.
                    m_scrolledOf.emplace(child, scrolled);
                    if (child->isLayout())
                        pending.push_back(static_cast<awUI::WindowLayout*>(child));
                }
            }
        }
        m_scrolledOfValid = true;
    }
    const auto found = m_scrolledOf.find(item);
    if (found == m_scrolledOf.end())
        return false;
    layout = found->second;
    return true;
}

// Draws one item. Items outside the scrolled layouts go to TpPane; the others are cut to what
// shows and to what the pass redraws. True with nothing drawn means the item is dealt with, as it
// is out of view or outside the dirty area.
bool TpBrushPane::onUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item)
{
    TpPaneHDModeScope hd(scaleFactor());
    // Done at the first drawing and not in onInit: the brush at the head of the link's queue
    // becomes the current one, so the pane opens with its icon marked.
    if (!m_firstUpdateDone) {
        m_firstUpdateDone = true;
        if (TpBrushLink* link = TpBrushLink::sInstalled())
            brushController()->changeBrush(static_cast<int>(link->getQueueHead()));
    }
    awUI::WindowLayout* layout = nullptr;
    if (!partialDisplay(item, layout))
        return TpPane::onUpdate(ctx, item);
    awUI::Rectangle region, visible;
    if (!visibleInPass(ctx, layout, item, region, visible))
        return true;
    aw::vector<awUI::Rectangle> parts;
    if (!partsToRedraw(ctx, region, visible, parts))
        return true;
    awUI::Window::onUpdate(ctx, item);
    if (item->isLayout())
        handleLayoutUpdate(ctx, static_cast<awUI::WindowLayout const*>(item));
    else
        drawParts(item, region, parts);
    return true;
}

bool TpBrushPane::partsToRedraw(awUI::WindowUpdateContext* ctx, awUI::Rectangle const& region, awUI::Rectangle const& visible,
                                aw::vector<awUI::Rectangle>& out)
{
    // Only what the pass redraws: the pass filled just its dirty rectangles with the background,
    // and an item drawn whole would cover with its own background what lies outside them (the
    // library's body over the header it holds, when only the scrolled sets are redrawn).
    const awUI::Rectangle shown(region.x() + visible.x(), region.y() + visible.y(), visible.width(), visible.height());
    if (!calcItemDrawRects(ctx, shown, out))
        return false;
    // Moves the rectangles from the visible part's corner to the item's own, which drawParts
    // expects: with a visible part at y 20, a piece at 5 becomes 25.
    for (awUI::Rectangle& part : out)
        part.set(part.x() + visible.x(), part.y() + visible.y(), part.width(), part.height());
    return true;
}

// The place of the item and the pieces are rounded separately to whole units. Without an image
// there is nothing to draw on.
void TpBrushPane::drawParts(awUI::WindowLayoutItem const* item, awUI::Rectangle const& region,
                            aw::vector<awUI::Rectangle> const& parts)
{
    TpPaneImage* image = paneImage();
    if (image == nullptr)
        return;
    for (awUI::Rectangle const& part : parts)
        image->drawItem(item, awUI::round(region.x()), awUI::round(region.y()),
                        awUI::Rectangle(awUI::round(part.x()), awUI::round(part.y()), awUI::round(part.width()),
                                        awUI::round(part.height())));
}

// A layout inside a scrolled one has its own picture cut like any item's; others take the ordinary
// way through doItemUpdate.
bool TpBrushPane::handleLayoutUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayout const* layout)
{
    awUI::WindowLayout* scrolled = nullptr;
    if (partialDisplay(layout, scrolled)) {
        awUI::Rectangle region, visible;
        aw::vector<awUI::Rectangle> parts;
        if (visibleInPass(ctx, scrolled, layout, region, visible) && partsToRedraw(ctx, region, visible, parts))
            drawParts(layout, region, parts);
        return true;
    }
    doItemUpdate(ctx, layout);
    return true;
}

// Marks an item for redrawing, limited to the part its scrolled layout shows. An item scrolled out
// of view counts as done, without a redraw.
bool TpBrushPane::updateItem(awUI::WindowLayoutItem* item, bool display, bool wholePane)
{
    awUI::WindowLayout* layout = nullptr;
    if (!partialDisplay(item, layout))
        return TpPane::updateItem(item, display, wholePane);
    // Stays empty for a redraw of the whole pane.
    awUI::Rectangle rect;
    if (!wholePane) {
        awUI::Rectangle region, visible;
        if (!TpPaneUtil::itemVisibleRegion(this, layout, item, region, visible) || visible.width() <= 0 ||
            visible.height() <= 0)
            return true;
        rect = awUI::Rectangle(region.x() + visible.x(), region.y() + visible.y(), visible.width(), visible.height());
    }
    setUpdateNeed(false, rect);
    if (display)
        this->display();
    return true;
}

void TpBrushPane::onVisitEnd(awUI::ILayoutItemVisitContext* ctx)
{
    // Only a drawing pass notes the target anew: the look-ups of item regions are visits too,
    // and must not forget the target between the last preview and the release.
    if (ctx == nullptr || ctx->type() != awUI::ILayoutItemVisitContext::eUpdate)
        return;
    // The stored regions hold for one pass and end with it.
    m_regionPass = nullptr;
    m_passRegions.clear();
    BrushPaneMarks& marks = s_brushPaneMarks;
    // The target is forgotten before the tests below, so that any early return leaves the release
    // with nothing to drop on.
    marks.dropTarget = nullptr;
    marks.afterLast = false;
    if (!m_dragStarted || !m_dragOverTarget)
        return;
    TpPaneHDModeScope hd(scaleFactor());
    aw::Reference<awUI::Image> preview;
    int dx = 0, dy = 0;
    if (!m_dragAndDrop->getPreviewInfo(preview, dx, dy))
        return;
    awUI::WindowLayoutItem* under = hit(marks.dragPoint);
    auto* dragged = dynamic_cast<TpBrushLayoutItem*>(m_dragAndDrop->dragItem());
    auto* icon = dynamic_cast<TpBrushLayoutItem*>(under);
    bool afterLast = false;
    if (icon == nullptr) {
        // A group stands for its last brush; one without any shows nothing and takes nothing.
        auto* group = dynamic_cast<TpBrushGroupLayout*>(under);
        // When the pointer is not directly on a set, the receiver the drag manager found is tried
        // instead.
        if (group == nullptr)
            for (awUI::WindowLayoutItem* target : {m_dragAndDrop->dropTarget()})
                group = dynamic_cast<TpBrushGroupLayout*>(target);
        if (group == nullptr)
            return;
        icon = group->backBrushItem();
        if (icon == nullptr)
            return;
        // Behind a real last brush the preview moves one icon further: an offset of -5 becomes 35.
        // An icon with a negative id is an empty place, and the preview stays on it.
        if (icon->getId() >= 0) {
            dx += kBrushPaneStep;
            afterLast = true;
        }
    }
    // A brush is no target for itself. The ids are compared as well as the icons, because the same
    // brush can have one icon in the palette and one in the library.
    if (icon == dragged || (dragged != nullptr && icon->getId() == dragged->getId() && icon->getId() >= 0))
        return;
    // Noted before the drawing, so a missing preview picture does not keep the drop from working.
    marks.dropTarget = icon;
    marks.afterLast = afterLast;
    TpPaneImage* image = paneImage();
    if (image == nullptr || !preview)
        return;
    awUI::WindowLayout* layout = nullptr;
    awUI::Rectangle region;
    if (partialDisplay(icon, layout)) {
        awUI::Rectangle visible;
        if (!TpPaneUtil::itemVisibleRegion(this, layout, icon, region, visible))
            return;
        image->drawImage(icon, preview.get(), awUI::round(region.x() + visible.x() + dx),
                         awUI::round(region.y() + visible.y() + dy),
                         awUI::Rectangle(0, 0, awUI::round(visible.width()), awUI::round(visible.height())));
    } else if (TpPaneUtil::itemRegion(this, icon, region)) {
        image->drawImage(icon, preview.get(), awUI::round(region.x() + dx), awUI::round(region.y() + dy));
    }
}

// --- pointer

bool TpBrushPane::isMoveGrip(awUI::WindowLayoutItem* item)
{
    return item != nullptr && item->name() == awString::CString("BrushPane.Title");
}

// Tells a palette icon from a library icon by its place in the pane. With the library closed, any
// icon but the stamp counts as the palette's; otherwise the palette is the left 81 units or what
// begins at the library's width, depending on the side.
bool TpBrushPane::isBrushItemInPalette(awUI::WindowLayoutItem* item)
{
    auto* icon = dynamic_cast<TpBrushLayoutItem*>(item);
    awUI::Rectangle r;
    if (icon == nullptr || icon == m_brushStamp || !TpPaneUtil::itemRegion(this, icon, r))
        return false;
    if (!m_libraryShown)
        return true;
    return m_librarySide == 1 ? r.x() < 81 : r.x() >= kLibraryWidth;
}

// Finds the visible set that is the item or holds it at some depth; null when the item belongs to
// none.
TpBrushGroupLayout* TpBrushPane::enclosingGroup(awUI::WindowLayoutItem* item) const
{
    if (m_groupContainer == nullptr || item == nullptr)
        return nullptr;
    for (TpBrushGroupLayout* group : m_groupContainer->groups())
        if (group->isVisible() && (group == item || awUI::WindowLayoutItemFinder().find(group, item)))
            return group;
    return nullptr;
}

bool TpBrushPane::onMouseEvent(awUI::MouseEvent& event)
{
    if (m_refreshingGroups) {
        setHoveredItem(nullptr);
        return false;
    }
    // Stored before the base class sees the event, because handling it can lead to allowMove,
    // which reads both positions.
    s_brushPaneMarks.pointerX = event.getScreenXY().x;
    if (event.isInitialPress())
        s_brushPaneMarks.gripPressX = event.getScreenXY().x;
    bool handled = TpPane::onMouseEvent(event);
    // The scroll bar gets the event whatever item is hovered, so dragging its slider goes on when
    // the pointer leaves the bar.
    if (m_libScrollBar != nullptr && m_libraryShown && m_libScrollBar->forwardEvent(event))
        handled = true;
    // A double click is left out, so it is not taken for the start of a resize.
    if (m_bottomResizeBar != nullptr && hoveredItem() == m_bottomResizeBar && !event.isDoubleClick()) {
        setCursor(brushPaneStandardCursor(awUI::Cursor::eUpDownResize));
        m_bottomResizeBar->forwardEvent(event);
        return true;
    }
    return handled;
}

// Sorts out a press. A palette icon just prepares for scrolling or a click, as the release decides
// between them; a library icon is selected at once and a drag begins; toggles and sets act right
// away.
bool TpBrushPane::handleMousePress(awUI::MouseEvent& event)
{
    if (TpPane::handleMousePress(event))
        return true;
    awUI::WindowLayoutItem* item = hoveredItem();
    if (item == nullptr)
        return false;
    m_dragStarted = false;
    m_dragOverTarget = false;
    // A left press on anything but a text closes the edit box.
    if (dynamic_cast<TpPanEditableTextItem*>(item) == nullptr && event.isInitialPress() &&
        event.getChangedButton() == awUI::MouseEvent::eLeft && m_editor) {
        m_editor->show(false);
        m_editor->activate(false);
    }
    BrushPaneMarks& marks = s_brushPaneMarks;
    auto* icon = dynamic_cast<TpBrushLayoutItem*>(item);
    const bool inPalette = isBrushItemInPalette(item);
    if (icon != nullptr && icon != m_brushStamp) {
        m_pressedBrushItem = icon;
        // An icon with a negative id is an empty place: the press is taken but selects and scrolls
        // nothing.
        if (icon->getId() < 0)
            return true;
        if (inPalette) {
            marks.scrolledLine = nullptr;
            // Finds the line under the pointer by its region, since the icon itself does not tell
            // which line shows it.
            for (TpBrushLineLayout* line : m_brushLines) {
                awUI::Rectangle r;
                if (TpPaneUtil::itemRegion(this, line, r) && r.contains(event.getLocalXY()))
                    marks.scrolledLine = line;
            }
            if (marks.scrolledLine != nullptr)
                marks.lineViewAtPress = visibleRect(marks.scrolledLine);
            marks.pressY = static_cast<int>(event.getLocalXY().y);
            return true;
        }
        // Selecting comes before the drag because the drop filter takes the selected set as the
        // source.
        selectBrushItem(icon);
        m_dragStarted = m_dragAndDrop->startDrag(icon);
        return true;
    }
    if (item == m_libToggle) {
        onToggleLibrary();
        m_libToggle->setTip(getLibToggleTooltip());
        refresh();
    } else if (item == m_propertyToggle) {
        TpBrushPaneController::instance()->toggleBrushProperty();
        m_propertyToggle->setTip(getPropertyToggleTooltip());
        refresh();
    } else if (TpBrushGroupLayout* group = enclosingGroup(item)) {
        // A press anywhere on a set activates it; on its marking-menu icon it opens the menu.
        if (group->onMouseEvent(event))
            return true;
    }
    if (awUI::WindowLayoutItemRep* rep = item->itemRep()) {
        item->forwardEvent(event);
        // The item may have set its own pressed state while handling the event; just when it has
        // not, it is set and drawn here. Sets have no pressed look of their own.
        if (rep->state() != BrushPaneState::ePressed && dynamic_cast<TpBrushGroupLayout*>(item) == nullptr) {
            rep->setState(BrushPaneState::ePressed);
            updateItem(item, true, false);
        }
    } else {
        item->forwardEvent(event);
    }
    return true;
}

// Scrolls the pressed line so that its content follows the pointer. From an offset of 80 and a
// press at y 200, a pointer at 230 gives 80 - 30 = 50.
void TpBrushPane::onScrollBrushLine(double y)
{
    BrushPaneMarks& marks = s_brushPaneMarks;
    TpBrushLineLayout* line = marks.scrolledLine;
    if (line == nullptr)
        return;
    const awUI::Rectangle v = marks.lineViewAtPress;
    // Never below 0, as std::clamp needs an upper bound that is not less than the lower one, even
    // when the line shows more than its content.
    const double greatest = std::max(0.0, line->getFullHeight() - v.height());
    const double viewY = std::clamp(v.y() - (y - marks.pressY), 0.0, greatest);
    m_scrolledLayouts->scrollLayout(line, awUI::Rectangle(v.x(), viewY, v.width(), v.height()));
    refresh();
}

// Ends a drag. Callers must read the dragged item and the drop target beforehand, because endDrag
// closes the manager's record of them.
void TpBrushPane::endDragMarks()
{
    m_dragStarted = false;
    m_dragOverTarget = false;
    m_dragCursor = aw::Reference<awUI::Cursor>();
    setCursor(brushPaneStandardCursor(awUI::Cursor::eArrow));
    m_dragAndDrop->endDrag();
}

// Finishes a press in one of two ways. Without a drag it settles a scrolled line and perhaps
// selects the pressed icon; after a drag it replaces a palette brush or moves a brush into a set.
bool TpBrushPane::handleMouseRelease(awUI::MouseEvent& event)
{
    TpPane::handleMouseRelease(event);
    BrushPaneMarks& marks = s_brushPaneMarks;
    awUI::WindowLayoutItem* hot = hoveredItem();
    if (!m_dragStarted) {
        bool click = true;
        if (marks.scrolledLine != nullptr) {
            const double py = event.getLocalXY().y;
            const int m = static_cast<int>(std::fabs(py - marks.pressY));
            // Whole rows moved, rounded to the nearest: 19 units give 0, 25 give 1 and 70 give 2.
            // The line is then scrolled by exactly that many rows, so it comes to rest without a
            // cut icon.
            const int k = (m + 20) / kBrushPaneStep;
            onScrollBrushLine(py > marks.pressY ? marks.pressY + k * kBrushPaneStep : marks.pressY - k * kBrushPaneStep);
            marks.scrolledLine = nullptr;
            // Less than 15 units still counts as a click. From 15 to 19 the line springs back and
            // nothing is selected.
            click = m < 15;
        }
        // The icon that was pressed is selected, provided the pointer is released over some brush
        // icon.
        if (dynamic_cast<TpBrushLayoutItem*>(hot) != nullptr && click && m_pressedBrushItem != nullptr &&
            m_pressedBrushItem->getId() >= 0 && isBrushItemInPalette(m_pressedBrushItem))
            selectBrushItem(m_pressedBrushItem);
        m_pressedBrushItem = nullptr;
        return true;
    }
    auto* dragged = dynamic_cast<TpBrushLayoutItem*>(m_dragAndDrop->dragItem());
    TpBrushLayoutItem* target = marks.dropTarget;
    awUI::WindowLayoutItem* dropLayout = m_dragAndDrop->dropTarget();
    TpBrushPaneController* controller = brushController();
    // A drop without a noted target icon moves nothing.
    if (dragged != nullptr && target != nullptr && m_dragOverTarget) {
        // The ids are copied out now, since the refreshes below can replace the icons they come
        // from.
        const int s = dragged->getId();
        int t = target->getId();
        if (dynamic_cast<TpBrushLineLayout*>(dropLayout) != nullptr && t >= 0 && s >= 0) {
            // The controller changes first and the lines are then filled from it. The replaced
            // brush may have no icon afterwards, hence the tests for null.
            controller->replacePaletteBrush(static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(t));
            std::vector<BrushIconInfo> quick;
            controller->getQuickAccessBrushes(quick, true);
            m_lineContainer->refresh(quick);
            if (TpBrushLayoutItem* old = m_lineContainer->getBrushItem(t))
                if (old->itemRep() != nullptr)
                    old->itemRep()->setState(BrushPaneState::eNormal);
            if (TpBrushLayoutItem* now = m_lineContainer->getBrushItem(s))
                if (now->itemRep() != nullptr)
                    now->itemRep()->setState(BrushPaneState::ePressed);
            refresh();
        } else if (auto* group = dynamic_cast<TpBrushGroupLayout*>(dropLayout); group != nullptr && s >= 0) {
            if (marks.afterLast || t < 0) {
                marks.afterLast = false;
                // -1 becomes the largest unsigned value in the call to moveBrush and stands for a
                // place behind the last brush instead of in front of a given one.
                t = -1;
            }
            const int index = group->container() != nullptr ? group->container()->indexOf(group) : -1;
            if (index >= 0) {
                controller->moveBrush(static_cast<std::uint32_t>(s), index, static_cast<std::uint32_t>(t));
                refreshBrushGroupes();
                // Forced, because the dragged brush is already the current one, while its rebuilt
                // icon does not show that yet.
                updateActiveBrush(static_cast<std::uint32_t>(s), true);
                refresh();
            }
        }
    }
    (void)hot;
    endDragMarks();
    m_pressedBrushItem = nullptr;
    return true;
}

// With the button down, a press on a palette icon scrolls its line and a drag from the library
// follows the pointer. Anything else is left to the caller.
bool TpBrushPane::handleMouseMove(awUI::MouseEvent& event, bool buttonDown)
{
    BrushPaneMarks& marks = s_brushPaneMarks;
    if (buttonDown && marks.scrolledLine != nullptr && m_pressedBrushItem != nullptr && !m_dragStarted) {
        onScrollBrushLine(event.getLocalXY().y);
        return true;
    }
    if (!buttonDown || !m_dragStarted)
        return false;
    auto* dragged = dynamic_cast<TpBrushLayoutItem*>(m_dragAndDrop->dragItem());
    awUI::Rectangle own;
    const bool inside = dragged != nullptr && TpPaneUtil::itemRegion(this, dragged, own) && own.contains(event.getLocalXY());
    // The brush's picture becomes the cursor once, when the pointer first leaves the icon; until
    // then a press looks like a plain click.
    if (!inside && !m_dragCursor && dragged != nullptr) {
        if (awUI::Image* picture = dragged->itemRep() != nullptr ? TpPaneGenericItemRep::asMe(dragged->itemRep())->stateImage() : nullptr) {
            const float scale = scaleFactor() > 0 ? scaleFactor() : 1.0f;
            picture->setScaleFactor(scale);
            // The middle of the picture in unscaled units: 80 wide at a scale of 2 gives 20.
            const awLinear::Point2 hotspot(picture->width() / (2.0 * scale), picture->height() / (2.0 * scale));
            m_dragCursor = aw::Reference<awUI::Cursor>(new awUI::Cursor(awString::IString(L"BrushPane.Preview"), picture, hotspot));
            setCursor(m_dragCursor.get());
        }
    }
    // The move records the point and whether a drop is allowed, and leaves the redraw to the
    // timer; the target icon is worked out in that drawing pass.
    marks.dragPoint = event.getLocalXY();
    m_dragOverTarget = m_dragAndDrop->allowDrop(this, &event);
    m_refreshTimer->start();
    return true;
}

bool TpBrushPane::handleDoubleClick(awUI::MouseEvent& event)
{
    awUI::WindowLayoutItem* item = hoveredItem();
    if (item == nullptr)
        return false;
    if (dynamic_cast<TpBrushLayoutItem*>(item) != nullptr) {
        // Ends what the press before may have begun, such as a drag, before the property view is
        // asked for.
        handleMouseRelease(event);
        TpBrushPaneController::instance()->showBrushProperty();
        return true;
    }
    auto* text = dynamic_cast<TpPanEditableTextItem*>(item);
    // On anything but a brush or a text, the second click counts as an ordinary press, so quick
    // clicks on a toggle each take effect.
    if (text == nullptr)
        return handleMousePress(event);
    bool edits = false;
    // Type and set in the header merely display. The brush name depends on the controller's
    // permission, and any other text is the name of a set in the list.
    if (text == m_brushTypeText || text == m_brushSetText)
        edits = false;
    else if (text == m_brushNameText)
        edits = brushController()->canRenameBrush();
    else
        edits = brushController()->paletteController().canRenameGroup();
    if (edits) {
        text->forwardEvent(event);
        updateItem(text, true, false);
    }
    return true;
}

bool TpBrushPane::handleMouseWheel(awUI::WheelEvent& event)
{
    if (!m_libraryShown || m_libScrollBar == nullptr || m_groupContainer == nullptr)
        return false;
    // A notch (the platform's delta is in notches) moves the list by one line step, a row.
    const awUI::Rectangle g = visibleRect(m_groupContainer);
    const double f = m_groupContainer->getFullHeight(false);
    // A list that fits is not scrolled, but the event is still taken; this also keeps the division
    // below from having a divisor of 0.
    if (f <= g.height())
        return true;
    // One row as a share of the hidden height: content of 800 in a view of 400 moves by 40 / 400 =
    // 0.1 per notch. A positive delta goes towards 0, the top.
    const double value = std::clamp(m_libScrollBar->value() - event.getDelta() * kBrushPaneStep / (f - g.height()), 0.0, 1.0);
    m_libScrollBar->setValue(value);
    onSliderScroll(m_libScrollBar, value);
    return true;
}

// Lights the item under the pointer. Selected brushes keep their pressed look, sets have no lit
// look, and nothing lights while a button is held down.
bool TpBrushPane::handleHitOverOnItem(awUI::MouseEvent& event, awUI::WindowLayoutItem* item)
{
    if (TpPane::handleHitOverOnItem(event, item))
        return true;
    if (event.isButtonDown() || item == nullptr || !item->isHitable() || item->itemRep() == nullptr)
        return true;
    if (s_brushPaneMarks.libraryScrolled)
        m_tipTimer->start();
    auto* icon = dynamic_cast<TpBrushLayoutItem*>(item);
    if (icon != nullptr && std::find(m_selectedBrushIds.begin(), m_selectedBrushIds.end(), icon->getId()) != m_selectedBrushIds.end())
        return true;
    if (dynamic_cast<TpBrushGroupLayout*>(item) != nullptr)
        return true;
    awUI::WindowLayoutItemRep* rep = item->itemRep();
    if (rep->state() == BrushPaneState::eOver)
        return true;
    rep->setState(BrushPaneState::eOver);
    // For a palette icon the whole line container is redrawn and not just the icon.
    if (icon != nullptr && isBrushItemInPalette(icon))
        updateItem(m_lineContainer, true, false);
    else
        updateItem(item, true, false);
    return true;
}

bool TpBrushPane::handleHitLeaveItem(awUI::MouseEvent* event, awUI::WindowLayoutItem* item)
{
    // The close button lies inside the title bar. Going from the bar to the button leaves the item
    // but not its area, and the bar stays lit.
    if (item != nullptr && item == m_titleBar && event != nullptr) {
        awUI::Rectangle r;
        if (TpPaneUtil::itemRegion(this, m_titleBar, r) && r.contains(event->getLocalXY()))
            return true;
    }
    if (TpPane::handleHitLeaveItem(event, item))
        return true;
    if (item == nullptr || item->itemRep() == nullptr)
        return item == nullptr;
    auto* icon = dynamic_cast<TpBrushLayoutItem*>(item);
    if (icon != nullptr && std::find(m_selectedBrushIds.begin(), m_selectedBrushIds.end(), icon->getId()) != m_selectedBrushIds.end())
        return true;
    if (dynamic_cast<TpBrushGroupLayout*>(item) != nullptr)
        return true;
    awUI::WindowLayoutItemRep* rep = item->itemRep();
    // A disabled item keeps its look; otherwise leaving brings back the normal one, with the same
    // choice of redrawn area as on entering.
    if (rep->state() != BrushPaneState::eNormal && rep->state() != BrushPaneState::eDisabled) {
        rep->setState(BrushPaneState::eNormal);
        if (icon != nullptr && isBrushItemInPalette(icon))
            updateItem(m_lineContainer, true, false);
        else
            updateItem(item, true, false);
    }
    return true;
}

void TpBrushPane::lightTitleBar(bool over)
{
    if (m_titleBar != nullptr && m_titleBar->itemRep() != nullptr) {
        m_titleBar->itemRep()->setState(over ? BrushPaneState::eOver : BrushPaneState::eNormal);
        updateItem(m_titleBar, true, false);
    }
}

bool TpBrushPane::handleHitMoveGrip(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over)
{
    if (!TpPane::handleHitMoveGrip(event, item, over))
        return false;
    lightTitleBar(over);
    return true;
}

// Pointing at the close button lights the title bar too.
bool TpBrushPane::handleHitCloseButton(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over)
{
    if (!TpPane::handleHitCloseButton(event, item, over))
        return false;
    lightTitleBar(over);
    return true;
}

bool TpBrushPane::onLeave()
{
    bool taken = false;
    if (awUI::WindowLayoutItem* hot = hoveredItem())
        if (hot->forwardLeave()) {
            updateItem(hot, true, false);
            setHoveredItem(nullptr);
            taken = true;
        }
    // The scroll bar is told separately, as it gets events without being the hovered item and may
    // be lit on its own.
    if (m_libScrollBar != nullptr && m_libScrollBar->forwardLeave()) {
        updateItem(m_libScrollBar, true, false);
        taken = true;
    }
    // The base class stands first in the expression, so it runs even when something here has
    // already taken the event.
    return TpPane::onLeave() || taken;
}

// Lets the pane break away from the window's position rules when it is pulled towards the side of
// its open library by more than 8 units. A travel of exactly 8 still follows the rules, as does
// any move with the library closed.
bool TpBrushPane::allowMove(double& dx, double& dy)
{
    m_moveByPositionRules = true;
    if (m_libraryShown) {
        const int travel = static_cast<int>(s_brushPaneMarks.pointerX - s_brushPaneMarks.gripPressX);
        if ((m_librarySide == 0 && travel < -8) || (m_librarySide == 1 && travel > 8)) {
            m_moveByPositionRules = false;
            return true;
        }
    }
    return awUI::Window::allowMove(dx, dy);
}

// The base class finishes the move just when its rules governed it; the new frame is stored in
// both cases.
void TpBrushPane::handleMoveDone(awUI::Window* moved)
{
    if (m_moveByPositionRules)
        awUI::Window::handleMoveDone(moved);
    if (TpBrushPaneController* controller = TpBrushPaneController::sInstanceIfAny())
        controller->storeFrameInfo();
}

// --- scrolling and renaming

void TpBrushPane::onScrollUpLib(awUI::ScrollBar* bar, double value) { onSliderScroll(bar, value); }
void TpBrushPane::onScrollPageUpLib(awUI::ScrollBar* bar, double value) { onSliderScroll(bar, value); }
void TpBrushPane::onScrollDownLib(awUI::ScrollBar* bar, double value) { onSliderScroll(bar, value); }
void TpBrushPane::onScrollPageDownLib(awUI::ScrollBar* bar, double value) { onSliderScroll(bar, value); }

// Turns a bar value into a viewport offset, the reverse of syncLibraryScrollBar: content of 800, a
// view of 200 and a value of 0.25 give 800 - (150 + 200) = 450. Value 0 shows the top of the list.
void TpBrushPane::onSliderScroll(awUI::ScrollBar*, double value)
{
    if (m_groupContainer == nullptr)
        return;
    const awUI::Rectangle g = visibleRect(m_groupContainer);
    const double f = m_groupContainer->getFullHeight(false);
    m_scrolledLayouts->scrollLayout(m_groupContainer,
                                    awUI::Rectangle(0, f - ((f - g.height()) * value + g.height()), g.width(), g.height()));
    // Redraws the container that holds both the list and the bar, so the two stay in step.
    updateItem(m_scrollContainer, true, false);
    s_brushPaneMarks.libraryScrolled = true;
}

// Accepts a new name for the current brush. An edit of another text, an empty name, or no current
// brush changes nothing.
void TpBrushPane::onEditBoxUnactivated(TpPanEditableTextItem const* item, awString::IString const& text)
{
    if (item != m_brushNameText || text.length() == 0 || m_currentBrushId < 0)
        return;
    m_brushNameText->setContentText(text);
    // The controller must have the new name before the palette lines and the set icon are updated
    // in the following steps.
    brushController()->setBrushDisplayName(static_cast<std::uint32_t>(m_currentBrushId), text);
    if (m_lineContainer != nullptr)
        m_lineContainer->updateBrushLines();
    if (m_groupContainer != nullptr)
        m_groupContainer->updateBrushInfo(m_currentBrushId);
    refresh();
}
