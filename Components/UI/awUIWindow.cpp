/*
 * Takes a window from realization to close and passes requests between its layout tree and the
 * platform implementation. Realizing needs an implementation first; it then registers the window
 * and connects it to its own frame signal, so that later setFrame calls reach the position
 * algorithms. Walks enter at the root layout and come back item by item through doVisit to the
 * window's hooks. The implementation pointer is cleared when the platform ends it, which is why
 * the forwarding methods test it on each call. A process-wide registry lists realized windows, and
 * children by parent.
 */
#include "awUIWindow.h"

#include "awLinearTolerance.h"
#include "awOSAppOutput.h"
#include "awUIFactory.h"
#include "awUINativeControl.h"
#include "awUIToolkitImpl.h"
#include "awUIWindowDockStyle.h"
#include "awUIWindowDockTargets.h"
#include "awUIWindowLayout.h"
#include "awUIWindowPosAlg.h"

#include <algorithm>
#include <cmath>

namespace awUI {

namespace {

// The root of every window's tree; it also keeps the window's native controls alive.
class RootWindowLayout final : public WindowLayout {
public:
    RootWindowLayout() : WindowLayout("window.layout.root", eHorizontal) {}
    bool isRoot() const override { return true; }
    aw::vector<aw::Reference<NativeCommonControl>> controls;
};

class RootWindowLayoutRep final : public WindowLayoutItemRep {
public:
    RootWindowLayoutRep() : WindowLayoutItemRep("window.layout.root.rep") {}
};

} // namespace

// --- position algorithm list ---

WindowPosAlgs::~WindowPosAlgs() = default;

// dx and dy are passed on by reference, so each algorithm sees the offset as the earlier ones left
// it. After a refusal they may hold a partly adjusted offset, which the caller should not apply.
bool WindowPosAlgs::allowMove(Window* window, double& dx, double& dy)
{
    // A copy: an algorithm may edit the list.
    const auto algs = m_algs;
    for (auto const& alg : algs)
        if (!alg->allowMove(window, dx, dy))
            return false;
    return true;
}

bool WindowPosAlgs::handleMoveDone(Window* window)
{
    // Copied as in allowMove; the copied references also keep an algorithm alive if it is removed
    // while the loop runs.
    const auto algs = m_algs;
    for (auto const& alg : algs)
        if (alg->handleMoveDone(window))
            return true;
    return false;
}

// --- window ---

Window::Window()
    : m_root(new RootWindowLayout), m_style(new WindowStyle), m_dockStyle(new WindowDockStyle),
      m_dockedTargets(new WindowDockTargets), m_dockToTargets(new WindowDockTargets)
{
    m_root->setItemRep(new RootWindowLayoutRep);
}

Window::~Window()
{
    // Must come before m_parent is cleared: the registry reads parent() to find the child list
    // that holds this window.
    WindowManager::instance()->unregWindow(this);
    m_parent = nullptr;
    m_root = nullptr;
    m_dockStyle = nullptr;
    m_dockedTargets = nullptr;
    m_dockToTargets = nullptr;
    m_style = nullptr;
    m_posAlgs.clear();
    m_realized = false;
}

WindowLayout* Window::rootLayout() const
{
    return m_root.get();
}

void Window::visit(ILayoutItemVisitContext* ctx)
{
    // A false answer skips onVisitEnd as well as the walk, so the two hooks stay paired.
    if (onVisitBegin(ctx)) {
        m_root->visit(ctx);
        onVisitEnd(ctx);
    }
}

void Window::visit(IWindowVisitContext* ctx)
{
    onWindowVisit(ctx);
}

bool Window::handleResize(Rectangle const&, Rectangle&)
{
    return false;
}

void Window::doVisit(ILayoutItemVisitContext* ctx, WindowLayoutItem const* item)
{
    // Each static_cast relies on the context's type tag matching its real class. The hooks'
    // answers are dropped here.
    switch (ctx->type()) {
    case ILayoutItemVisitContext::eUpdate:
        onUpdate(static_cast<WindowUpdateContext*>(ctx), item);
        break;
    case ILayoutItemVisitContext::eDraw:
        onDraw(static_cast<WindowDrawContext*>(ctx), item);
        break;
    case ILayoutItemVisitContext::eHit:
        onHit(static_cast<WindowHitContext*>(ctx), item);
        break;
    case ILayoutItemVisitContext::eCustom:
        onCustomVisit(static_cast<IWindowCustomVisitContext*>(ctx), item);
        break;
    }
}

WindowLayoutItem* Window::hit(WindowHitContext* ctx)
{
    // Goes straight to the root, so onVisitBegin and onVisitEnd are not asked. The walk leaves the
    // deepest item hit in the context.
    m_root->visit(ctx);
    return ctx->hitItem();
}

void Window::onWindowVisit(IWindowVisitContext* ctx)
{
    if (ctx->window() != this)
        ctx->visitWindow(this);
}

// The walk hands items as const; their default visits change only what they own.
bool Window::onDraw(WindowDrawContext* ctx, WindowLayoutItem const* item)
{
    return ctx->skipDefault ? false : const_cast<WindowLayoutItem*>(item)->defaultVisit(ctx);
}

bool Window::onUpdate(WindowUpdateContext* ctx, WindowLayoutItem const* item)
{
    return const_cast<WindowLayoutItem*>(item)->defaultVisit(ctx);
}

bool Window::onHit(WindowHitContext* ctx, WindowLayoutItem const* item)
{
    return const_cast<WindowLayoutItem*>(item)->defaultVisit(ctx);
}

bool Window::onCustomVisit(IWindowCustomVisitContext* ctx, WindowLayoutItem const* item)
{
    return const_cast<WindowLayoutItem*>(item)->defaultVisit(ctx);
}

void Window::handleMoveDone(Window* moved)
{
    // The algorithms are this window's own, while moved may be another window; whether one
    // processed the move is not reported.
    m_posAlgs.handleMoveDone(moved);
}

bool Window::allowMove(double& dx, double& dy)
{
    return m_posAlgs.allowMove(this, dx, dy);
}

void Window::setUpdateNeed(bool need, Rectangle const& area)
{
    // Without an implementation the request is dropped, not kept for a later one.
    if (m_impl)
        m_impl->setUpdateNeedImpl(need, area);
}

void Window::display()
{
    if (m_impl)
        m_impl->displayImpl();
}

void Window::refresh()
{
    if (m_impl)
        m_impl->refreshImpl();
}

void Window::refreshTip()
{
    if (m_impl)
        m_impl->refreshTipImpl();
}

Rectangle Window::getFrame() const
{
    return m_root->getFrame();
}

void Window::raiseWindow()
{
    if (m_impl)
        m_impl->raiseImpl();
    m_visible = true;
    m_minimized = false;
    m_minimizeFlag = false;
}

void Window::hideWindow()
{
    if (m_impl)
        m_impl->hideImpl();
    m_visible = false;
}

void Window::closeWindow()
{
    if (!m_impl)
        return;
    // The window's own slot is disconnected before closeImpl, so a frame change during closing no
    // longer reaches the position algorithms. Clearing the connection lets a later realization
    // connect again.
    m_realized = false;
    if (m_moveDoneConnection) {
        frameChangedSignal.disconnect(m_moveDoneConnection);
        m_moveDoneConnection = nullptr;
    }
    // Last, because if closing ends the implementation, destroyedImpl clears m_impl.
    m_impl->closeImpl();
}

void Window::minimizeWindow(bool minimize, bool flag)
{
    if (!m_impl)
        return;
    // The state is recorded only when there is an implementation to carry it out, unlike in
    // raiseWindow and hideWindow.
    m_minimized = minimize;
    m_minimizeFlag = flag;
    m_impl->minimizeImpl(minimize);
}

void Window::addNativeControl(NativeCommonControl* control)
{
    // The cast holds because the constructor makes the root a RootWindowLayout and the private
    // m_root is never given another layout.
    static_cast<RootWindowLayout*>(m_root.get())->controls.push_back(aw::Reference<NativeCommonControl>(control));
}

int Window::numNativeControls() const
{
    return static_cast<RootWindowLayout*>(m_root.get())->controls.size();
}

void Window::provideToolkitImpl(ToolkitWindowImpl* impl)
{
    // The window does not own impl; the connection below is what tells it to drop the pointer.
    // Null just clears it.
    m_impl = impl;
    if (impl)
        impl->destroyedSignal.connect(this, &Window::destroyedImpl, client());
}

void Window::destroyedImpl(ToolkitImpl*)
{
    appout()(3, "Window toolkit impl destroyed: %p\n", static_cast<void*>(this));
    // Cleared before the signal, so receivers already find no implementation and calls they make
    // on the window skip the platform.
    m_impl = nullptr;
    implDestroyedSignal(this);
}

void Window::setFrame(Rectangle const& frame)
{
    // The layout is updated first, so getFrame already gives the new frame while the platform call
    // and the signal run. The signal is sent even when the frame is the same as before.
    m_root->setFrame(frame);
    if (m_impl) {
        m_impl->setFrameImpl(frame);
        frameChangedSignal(this);
    }
}

WindowLayoutItem* Window::hit(awLinear::Point2 const& point)
{
    // The reference frees the context on return; the item returned is not counted for the caller.
    aw::Reference<WindowHitContext> ctx(
        new WindowHitContext(this, static_cast<int>(point.x + 0.5), static_cast<int>(point.y + 0.5)));
    return hit(ctx.get());
}

bool Window::toScreenAtLeftUpper(awLinear::Point2& point)
{
    // On false the point is left as it came, so the answer must be checked before using it.
    if (!m_impl)
        return false;
    m_impl->toScreenAtLeftUpper(point);
    return true;
}

bool Window::getWorkScreenFrame(Rectangle& frame) const
{
    if (!m_impl)
        return false;
    m_impl->getWorkScreenFrame(frame);
    return true;
}

void Window::setScaleFactor(float factor)
{
    // Compared with the last accepted factor, so a series of tiny changes takes effect once their
    // sum passes the tolerance.
    if (std::fabs(factor - m_scaleFactor) < awLinear::epsilonTolFlt)
        return;
    m_scaleFactor = factor;
    // The hook runs before the signal, so receivers meet a window that has already adapted to the
    // new factor.
    onScaleFactorChanged();
    scaleFactorSignal(this, factor);
}

int Window::toPixelSize(int n) const
{
    // Rounds halves up for positive sizes: 15 at factor 1.5 is 22.5, plus 0.5 gives 23.
    return static_cast<int>(static_cast<float>(n) * m_scaleFactor + 0.5f);
}

void Window::onFrameChanged(Window* window)
{
    handleMoveDone(window);
}

void Window::realizeWindowBody()
{
    // The order matters. onInit comes first so that a kind can add its position algorithms before
    // any frame change is reported; the slot is connected after realizeImpl, so on a first
    // realization frame changes made inside it do not count as moves. The flags are set before
    // createdSignal, whose receivers then see a visible, realized window.
    onInit();
    WindowManager::instance()->regWindow(this);
    m_impl->realizeImpl();
    if (!m_moveDoneConnection)
        m_moveDoneConnection = frameChangedSignal.connect(this, &Window::onFrameChanged, client());
    m_visible = true;
    m_realized = true;
    createdSignal(this);
    onWindowCreated(this);
}

// --- kinds ---

void PanelWindow::realizeWindow()
{
    Factory* factory = Factory::getInstance();
    ToolkitPanelWindowImpl* impl = factory ? factory->realizePanelWindow(this) : nullptr;
    // Leaves before onInit and registration, so a failed attempt can simply be repeated.
    if (!impl)
        return;
    provideToolkitImpl(impl);
    realizeWindowBody();
}

int PanelWindow::raiseModalWindow()
{
    int code = 0;
    if (ToolkitWindowImpl* impl = getToolkitImpl()) {
        // Set before the call, because raiseModalImpl returns only when the modal run is over.
        m_visible = true;
        m_minimized = false;
        m_minimizeFlag = false;
        code = impl->raiseModalImpl();
    }
    // Tests the implementation again, so it still works if that ended during the modal run.
    hideWindow();
    return code;
}

void PanelWindow::stopModalWindow(int code)
{
    if (ToolkitWindowImpl* impl = getToolkitImpl())
        impl->stopModalImpl(code);
}

void FakeWindow::realizeWindow()
{
    // The platform gives a fake window its implementation first; without one there is
    // nothing to realize.
    if (getToolkitImpl())
        realizeWindowBody();
}

void FakeMainWindow::onInit()
{
    posAlgs().add(new WindowPosDockAlg);
}

// --- registry ---

WindowManager* WindowManager::instance()
{
    // Never destroyed: windows held by static objects unregister during exit, in any order.
    static WindowManager* manager = new WindowManager;
    return manager;
}

void WindowManager::regWindow(Window* window)
{
    if (isRegistered(window))
        return;
    // The parent is read here and again in unregWindow, so it has to be set before realizing and
    // stay the same while the window is registered.
    if (Window* parent = window->parent())
        m_children[parent].push_back(window);
    m_windows.push_back(window);
}

void WindowManager::unregWindow(Window* window)
{
    // A window that is not listed is ignored, which the destructor needs for windows that were
    // never realized. One match is enough because regWindow refuses duplicates.
    auto eraseFrom = [window](aw::vector<Window*>& list) {
        auto it = std::find(list.begin(), list.end(), window);
        if (it != list.end())
            list.erase(it);
    };
    if (Window* parent = window->parent())
        eraseFrom(m_children[parent]);
    eraseFrom(m_windows);
}

bool WindowManager::isRegistered(Window* window) const
{
    return std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end();
}

int WindowManager::numChildren(Window* parent) const
{
    auto it = m_children.find(parent);
    // A list stays in the map when its last child leaves, so such a parent gives 0, not -1.
    return it == m_children.end() ? -1 : it->second.size();
}

} // namespace awUI
