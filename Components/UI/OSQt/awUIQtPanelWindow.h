#pragma once
// The Qt window of a toolkit panel: a frameless tool window (QtPaneImpl) over the parent's Qt
// window (a panel's, or the document window), holding one QtPaneView. The implementation object
// is the panel widget's one owner: when the platform closes the widget, the implementation goes
// (once) and the toolkit panel hears of it through the destroyed signal. Modal runs are nested
// event loops. Tool tips are the tips of the layout items, looked up where the pointer rests.
// Main thread only.

#include "awRTBSignal.h"
#include "awUIQtToolkitImpl.h"
#include "awUIRectangle.h"
#include "awUIToolkitImpl.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QEventLoop;

namespace awUI {

class DockAttribute;
class PanelWindow;
class QtPaneImpl;
class QtPaneView;

class QtPanelWindow : public ToolkitPanelWindowImpl, public QtToolkitImpl {
public:
    explicit QtPanelWindow(PanelWindow* window);
    // Leaves the document window's followers, then the widget goes.
    ~QtPanelWindow() override;

    void realizeImpl() override;
    void raiseImpl() override;
    int raiseModalImpl() override;
    void stopModalImpl(int code) override;
    void hideImpl() override;
    // The pane goes right after (the pane manager closes panes only to delete them): this
    // implementation and its widget go now, so no Qt event reaches a deleted panel. Last use.
    void closeImpl() override;
    void minimizeImpl(bool) override {}
    void setFrameImpl(Rectangle const& frame) override;
    void refreshImpl() override;
    void refreshTipImpl() override;
    void setUpdateNeedImpl(bool need, Rectangle const& area) override;
    void toScreenAtLeftUpper(awLinear::Point2& point) override;
    void getWorkScreenFrame(Rectangle& frame) const override;
    void getWorkScreenSize(int& width, int& height) const override;
    void displayImpl() override;
    QObject* qtObject() const override;

    QtPaneImpl* pane() const;
    PanelWindow* panelWindow() const { return m_window; }
    // The platform moved or resized the panel.
    void handleWindowDimensions();
    void onHandleDocked(DockAttribute* attribute, bool docked);
    bool isInModalRun() const { return m_modalLoop != nullptr; }

private:
    PanelWindow* m_window;
    QPointer<QtPaneImpl> m_pane;
    QEventLoop* m_modalLoop = nullptr;
    int m_modalResult = 0;
    int m_minimizeListener = 0;
};

class QtPaneImpl : public QWidget {
public:
    QtPaneImpl(QRect const& qtFrame, QWidget* parent, PanelWindow* window, QtPanelWindow* impl);
    ~QtPaneImpl() override;

    QtPaneView* paneView() const { return m_paneView; }
    void updateScaleFactor();
    // To frame (Qt screen coordinates): the window, the scale, and the picture when needed.
    void updateFrame(QRect const& qtFrame);
    void forceUpdateFrame();
    void updateViewFrame(QRect const& qtFrame);
    void updateWithRect(Rectangle const& rect);
    void displayImpl();
    void initTips();
    // The tip of the item at the view point (y upwards), empty when none.
    QString tipAt(double x, double y) const;
    int tipCount() const { return int(m_tips.size()); }
    void onDocumentMinimized(bool minimized);
    // The implementation no longer answers for this widget.
    void forgetImpl();
    bool isMasked() const { return m_masked; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Tip {
        Rectangle rect;
        QString text;
    };

    void updateCornerMask();
    void keepFrameOfToolkitMove();

    QtPanelWindow* m_impl;
    PanelWindow* m_window;
    QtPaneView* m_paneView = nullptr;
    bool m_masked = false;
    std::vector<Tip> m_tips;
    bool m_inUpdateFrame = false;
    // The last toolkit geometry of another size that keepFrameOfToolkitMove put back.
    QRect m_staleReport;
    bool m_cachedVisibleOnMinimized = true;
};

} // namespace awUI
