#pragma once
// The Qt marking menu: runs one interaction in its pop-up view (awQtMarkMenuView) inside a local
// event loop, from the pen going down on the canvas until the pen is lifted (or the interaction is
// cancelled), and answers the chosen command id. While it runs, input meant for other windows is
// swallowed; the pen's release is posted to the canvas window afterwards, also when the
// interaction was cancelled, so the canvas never believes the pen is still down. Main thread only.

#include "awMarkMenu.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class awQtMarkMenuView;

class awQtMarkMenu final : public awMarkMenu {
public:
    awQtMarkMenu();
    ~awQtMarkMenu() override;

    // Makes awMarkMenu::create() and awMarkImageItem::create() build the Qt menu and items.
    static void install();
    static awMarkMenu* make();

    // (x, y): the pen on the screen, y up from the bottom of the primary screen.
    int commandSelectedByUser(float x, float y, bool shouldPreview) override;
    void clobberItem(awMarkItem* item) override;

    // The window that gets the pen's release; the active window when none is set.
    static void setCanvasWindow(QWidget* window);
    // Called with the view once it is up, before the local loop runs; tests drive the
    // interaction from here (a call that ends it makes the loop return at once).
    static void setViewShownHook(std::function<void(awQtMarkMenuView&)> hook);
    // Qt's global point of a y-up screen point.
    static QPointF toQtScreen(float x, float y);

    awQtMarkMenuView* view() const { return m_view; }

private:
    class InputFilter;

    awQtMarkMenuView* m_view = nullptr;
    bool m_done = false;
};
