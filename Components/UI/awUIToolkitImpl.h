#pragma once
// The platform side of the toolkit: each realized portable object (window, timer, cursor,
// native control) keeps one implementation object that the installed factory made for it. The
// portable object calls these operations; the back end does the platform work. Who deletes an
// implementation depends on the kind: timers and cursors own theirs, windows and controls do
// not (the platform does, and tells them through the destroyed signal). Not counted.

#include "awRTBSignal.h"

namespace awLinear {
struct Point2;
}
namespace awString {
class IString;
}

namespace awUI {

class DumpFile;
class Rectangle;

class ToolkitImpl {
public:
    ToolkitImpl() = default;
    ToolkitImpl(ToolkitImpl const&) = delete;
    ToolkitImpl& operator=(ToolkitImpl const&) = delete;
    // Emits the destroyed signal with this implementation.
    virtual ~ToolkitImpl();
    // "ToolkitImpl <class> (ptr = <address>)".
    virtual void dump(DumpFile& file, int level) const;

    awRTB::SignalArg<ToolkitImpl*> destroyedSignal;
    awRTB::SignalClient& client() { return m_client; }

private:
    awRTB::SignalClient m_client;
};

class ToolkitWindowImpl : public ToolkitImpl {
public:
    virtual void realizeImpl() = 0;
    virtual void raiseImpl() = 0;
    // Runs the window modally; the code given to stopModalImpl.
    virtual int raiseModalImpl() = 0;
    virtual void stopModalImpl(int code) = 0;
    virtual void hideImpl() = 0;
    virtual void closeImpl() = 0;
    virtual void minimizeImpl(bool minimize) = 0;
    virtual void setFrameImpl(Rectangle const& frame) = 0;
    virtual void refreshImpl() = 0;
    virtual void refreshTipImpl() = 0;
    virtual void setUpdateNeedImpl(bool need, Rectangle const& area) = 0;
    virtual void toScreenAtLeftUpper(awLinear::Point2& point) = 0;
    virtual void getWorkScreenFrame(Rectangle& frame) const = 0;
    virtual void getWorkScreenSize(int& width, int& height) const = 0;
    virtual void displayImpl() = 0;
};

class ToolkitPanelWindowImpl : public ToolkitWindowImpl {};

class ToolkitTimerImpl : public ToolkitImpl {
public:
    // Starting a running timer restarts it.
    virtual void startImpl() = 0;
    virtual void stopImpl() = 0;
};

class ToolkitCursorImpl : public ToolkitImpl {
public:
    // True when the platform cursor could be made.
    virtual bool loadImpl() = 0;
    virtual void setImpl() = 0;
    virtual void popImpl() = 0;
};

class ToolkitControlImpl : public ToolkitImpl {
public:
    virtual void realizeImpl() = 0;
    virtual void raiseImpl() = 0;
    virtual void hideImpl() = 0;
    virtual void setFrameImpl(Rectangle const& frame) = 0;
    virtual void updateImpl() = 0;
    virtual void displayImpl() = 0;
};

class ToolkitEditBoxImpl : public ToolkitControlImpl {
public:
    virtual void activateImpl() = 0;
    virtual void deactivateImpl() = 0;
};

class ToolkitWebBrowserImpl : public ToolkitControlImpl {
public:
    virtual void navigateImpl(awString::IString& url) = 0;
};

} // namespace awUI
