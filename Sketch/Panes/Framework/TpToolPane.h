#pragma once
// The tool pane: the strip of tool buttons of the docked pane interface, in the order of the tool
// table (undo and redo, the canvas tools, the guides, the drawing modes, the panel buttons),
// between a move grip at each end. It docks at the top or bottom edge of the document window
// and changes its grips and background to match. A press on a button goes to the controller
// (TpToolPaneController::changeTool); the controller tells the pane which buttons show pressed
// or disabled. Kept by TpPaneMgr (slot 0); main thread only.

#include "TpPane.h"
#include "awStringIString.h"
#include "awUIWindowLayout.h"

class TpToolPaneController;

// The walk that finds a tool pane item by the id of its representation (a button id or a
// separator number), hidden items included; the first match ends it.
class ToolItemFindContext : public awUI::IWindowCustomVisitContext {
public:
    explicit ToolItemFindContext(unsigned int id);
    void visit(awUI::WindowLayoutItem const* item) override;
    bool found() const { return m_found; }
    awUI::WindowLayoutItem* foundItem() const { return m_item; }

private:
    unsigned int m_id;
    bool m_found = false;
    awUI::WindowLayoutItem* m_item = nullptr;
};

class TpToolPane : public TpPane {
public:
    // Grip looks: floating, docked at the top, docked at the bottom; any other index floats.
    enum Look { eFloatingLook = 0,
                eTopLook = 1,
                eBottomLook = -1 };
    static constexpr unsigned int kLeftGripId = 1048577;
    static constexpr unsigned int kRightGripId = kLeftGripId + 1;
    static constexpr int kGripWidth = 18;
    static constexpr int kButtonWidth = 40;
    static constexpr int kSeparatorWidth = 5;
    static constexpr int kHeight = 44;
    // Free drawing: pressed while no shape and no canvas tool is on.
    static constexpr int kFreeDrawingButton = 12;

    TpToolPane();
    ~TpToolPane() override;

    // The button's item shows pressed (on) or normal; nothing for a push button or an id without
    // an item. Redrawn at once.
    virtual void updateToolIcon(int buttonId, bool on);
    // Undo and redo only (the buttons with a disabled look): disabled when not enable.
    virtual void enableToolIcon(int buttonId, bool enable);

    // --- awUI::Window and TpPane
    bool onUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* item) override;
    void handleMoveDone(awUI::Window* moved) override;
    void onWindowCreated(awUI::Window* window) override;
    void onInit() override;
    bool onVisitBegin(awUI::ILayoutItemVisitContext*) override { return true; }
    void onVisitEnd(awUI::ILayoutItemVisitContext*) override {}
    // Tiles the background picture between the grips.
    void onFillBk(awUI::WindowUpdateContext* ctx, awUI::WindowLayoutItem const* root, TpPaneImage* image) override;
    using TpPane::handleHit;
    bool handleHit(awUI::MouseEvent& event, awUI::WindowLayoutItem* item) override;
    bool handleHitLeaveItem(awUI::MouseEvent* event, awUI::WindowLayoutItem* item) override;
    bool handleHitCloseButton(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over) override;
    bool handleHitMoveGrip(awUI::MouseEvent* event, awUI::WindowLayoutItem* item, bool over) override;
    bool isMoveGrip(awUI::WindowLayoutItem* item) override;
    bool handleLayoutUpdate(awUI::WindowUpdateContext* ctx, awUI::WindowLayout const* layout) override;
    bool handleDocked(awUI::DockAttribute* attribute, bool docked) override;
    bool handleMousePress(awUI::MouseEvent& event) override;
    bool handleDoubleClick(awUI::MouseEvent& event) override;
    // The stored position, else centred on the document window with its bottom 90 points below
    // the window's top (screen points, y up).
    bool getDefaultPosition(awLinear::Point2& position) const override;
    // The stored dock position (1 the top edge, 2 the bottom, 0 floating).
    int getDefaultDockPos() const override;
    bool getDefaultDockOffset(awLinear::Point2& offset) const override;

    // --- parts (public for the controller and the tests)
    void updateMoveGripImages(int look);
    void updateBKImages(int look);
    void initItems();
    void addItemForTool(awUI::WindowLayout* layout, int id, awString::IString const& normal,
                        awString::IString const& over, awString::IString const& pressed,
                        awString::IString const& disabled, awString::IString const& tip);
    void addItemForSeparator(awUI::WindowLayout* layout, int number);
    // A press on item: true when it is a button (it becomes the pressed item) and its look
    // changed as its flags say.
    bool pressItem(awUI::WindowLayoutItem* item);
    // The pointer over item (null: over none): true when item lit up.
    bool overItem(awUI::WindowLayoutItem* item);
    // The item of a button id or separator number; null when none.
    awUI::WindowLayoutItem* findToolItem(unsigned int id);

    awUI::WindowLayoutItem* pressedItem() const { return m_pressedItem; }
    awUI::WindowLayout* rightGrip() const { return m_rightGrip; }
    awUI::WindowLayoutItem* leftGrip() const { return m_leftGrip; }
    awString::IString const& backgroundImageName() const { return m_bkImageName; }

private:
    TpToolPaneController* toolController() const;

    awUI::WindowLayoutItem* m_pressedItem = nullptr;
    awUI::WindowLayout* m_rightGrip = nullptr;
    awUI::WindowLayoutItem* m_leftGrip = nullptr;
    awString::IString m_bkImageName;
};
