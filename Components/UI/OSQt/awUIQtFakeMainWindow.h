#pragma once
// The Qt side of the toolkit's fake main window: it binds the toolkit window that stands for the
// document window to the document QWidget, keeps the toolkit's copy of that window's frame
// current (which moves the panels docked on it), and keeps the docked panels (the followers)
// above it. While the application is inactive every panel is hidden and the following ones are
// loose; when it is active again they come back and the following ones are attached again.
// Minimising the document window hides the panels that are visible and restoring shows them.
// Main thread only; one exists at a time.

#include "awReference.h"
#include "awUIQtToolkitImpl.h"
#include "awUIToolkitImpl.h"
#include "awUIWindow.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace awUI {

class FakeMainWindow;
class MainWindowNotificationCenter;

// For toolkit windows without a Qt window of their own: nothing to run, stop, tip or show.
class QtFakeWindow : public ToolkitWindowImpl, public QtToolkitImpl {
public:
    int raiseModalImpl() override { return 0; }
    void stopModalImpl(int) override {}
    void refreshTipImpl() override {}
    void toScreenAtLeftUpper(awLinear::Point2&) override {}
    void displayImpl() override {}
};

class QtFakeMainWindow : public QtFakeWindow {
public:
    QtFakeMainWindow();
    ~QtFakeMainWindow() override;

    static QtFakeMainWindow* instance();
    static bool valid() { return instance() != nullptr; }

    // Binds the document window: watches it and the application, realizes and raises the
    // toolkit window and takes the window's frame.
    void init(QWidget* window);
    void setFakeMainWindow(FakeMainWindow* window);
    FakeMainWindow* fakeMainWindow() const { return m_fakeMain.get(); }
    QWidget* documentWindow() const { return m_window.data(); }
    QObject* qtObject() const override { return m_window.data(); }

    // The panel's relation to the document window: attached (above it, kept there) when follow,
    // loose otherwise; with record the choice is remembered for reactivation.
    void followMoving(QWidget* panel, bool follow, bool record);
    // followMoving with the remembered choice, when there is one.
    void updateFollower(QWidget* panel);
    void removeChild(QWidget* panel);
    bool isFollowing(QWidget* panel) const;
    bool hasFollowerEntry(QWidget* panel) const;
    // Whether panel is attached to the document window now.
    bool isAttached(QWidget* panel) const;

    // What the watcher reports; public so that tests can play the platform's part.
    void frameUpdate(bool resized);
    void onApplicationActive(bool active);
    void onMinimized(bool minimized);

    // Every Qt panel while it exists: the application's deactivation hides them all.
    void registerPanel(QWidget* panel);

    // Hides a window of ours; when it held the activation, the document window takes it back,
    // as a window manager would. Without one (a bare X server) the activation would go to no
    // window: the application would turn inactive and hide its panels.
    static void hideHandingBackActivation(QWidget* window);

    // Panels hear of the document window's minimising through this.
    using MinimizeListener = std::function<void(bool minimized)>;
    int addMinimizeListener(MinimizeListener listener);
    void removeMinimizeListener(int id);

    void realizeImpl() override {}
    void raiseImpl() override {}
    void hideImpl() override {}
    void closeImpl() override {}
    void minimizeImpl(bool) override {}
    void setFrameImpl(Rectangle const&) override {}
    void refreshImpl() override {}
    void setUpdateNeedImpl(bool, Rectangle const&) override {}
    void getWorkScreenFrame(Rectangle& frame) const override;
    void getWorkScreenSize(int& width, int& height) const override;

private:
    void attach(QWidget* panel);
    void detach(QWidget* panel);

    aw::Reference<FakeMainWindow> m_fakeMain;
    QPointer<QWidget> m_window;
    bool m_inFrameUpdate = false;
    std::unique_ptr<MainWindowNotificationCenter> m_center;
    std::map<QWidget*, bool> m_followers;
    std::map<QWidget*, bool> m_attached;
    std::map<QWidget*, QPointer<QWidget>> m_panels;
    // Panels this object hid when the application went inactive.
    std::map<QWidget*, QPointer<QWidget>> m_hiddenOnDeactivate;
    std::map<int, MinimizeListener> m_minimizeListeners;
    int m_nextListener = 1;
    bool m_documentMinimized = false;
};

// Watches the document window (moves, resizes, minimising) and the application's state, and
// reports them to the fake main window.
class MainWindowNotificationCenter : public QObject {
public:
    MainWindowNotificationCenter(QWidget* window, QtFakeMainWindow* fakeWindow);
    ~MainWindowNotificationCenter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QtFakeMainWindow* m_fakeWindow;
    int m_awayListener = 0;
};

} // namespace awUI
