/*
 * Ties a control to its platform implementation through creation, showing and loss. The parent's
 * created signal leads to realize(), where the kind asks the installed factory for an
 * implementation and realizeWith() goes on to _realize() if the control is shown. The
 * implementation pointer is not owned: its destroyed signal clears it, so code that may have
 * triggered realizing has to read it again.
 */
#include "awUINativeControl.h"

#include "awOSAppOutput.h"
#include "awUIFactory.h"
#include "awUIToolkitImpl.h"
#include "awUIWindow.h"

namespace awUI {

NativeCommonControl::NativeCommonControl(awString::CString const& name, Window* parent) : m_name(name), m_parent(parent)
{
    if (parent) {
        parent->addNativeControl(this);
        parent->createdSignal.connect(this, &NativeCommonControl::onWindowCreated, client());
    }
}

NativeCommonControl::~NativeCommonControl() = default;

void NativeCommonControl::onWindowCreated(Window*)
{
    realize();
}

void NativeCommonControl::setFrame(Rectangle const& frame)
{
    m_frame = frame;
    // Before realizing, the frame is just stored, and the platform side can read it through
    // getFrame().
    if (m_impl && m_realized)
        m_impl->setFrameImpl(frame);
}

void NativeCommonControl::show(bool visible)
{
    // Must be set before realize() is called below, since realizeWith() stops short of _realize()
    // for a control that is not shown.
    m_shown = visible;
    if (!m_impl)
        return;
    if (!visible) {
        m_impl->hideImpl();
        return;
    }
    if (!m_realized)
        realize();
    // realize() may have lost the implementation to a platform failure.
    if (m_impl)
        m_impl->raiseImpl();
}

void NativeCommonControl::update()
{
    if (m_impl)
        m_impl->updateImpl();
}

void NativeCommonControl::display()
{
    if (m_impl)
        m_impl->displayImpl();
}

void NativeCommonControl::_realize()
{
    // Needs an implementation already provided, as realizeWith() ensures.
    onInit();
    m_impl->realizeImpl();
    // Set ahead of onCreated() and the signal, so a frame set by their receivers reaches the
    // platform.
    m_realized = true;
    m_shown = true;
    onCreated();
    createdSignal(this);
}

void NativeCommonControl::provideToolkitImpl(ToolkitControlImpl* impl)
{
    m_impl = impl;
    if (impl)
        impl->destroyedSignal.connect(this, &NativeCommonControl::destroyedImpl, client());
}

void NativeCommonControl::destroyedImpl(ToolkitImpl*)
{
    appout()(3, "EditBox toolkit impl destroyed: %p\n", static_cast<void*>(this));
    // State is cleared before the signal so that receivers see an unrealized control. With the
    // pointer null, a later realize() asks the factory for a new implementation.
    m_impl = nullptr;
    m_realized = false;
    implDestroyedSignal(this);
}

EditBox::EditBox(awString::CString const& name, Window* parent)
    : NativeCommonControl(name, parent), m_textColor(Color::fromRGBA(255, 255, 0, 255)),
      m_bkColor(Color::fromRGBA(50, 50, 50, 50)), m_borderColor(Color::fromRGBA(220, 150, 100, 250)),
      m_fontName(L"Arial")
{
}

void EditBox::realize()
{
    // Without a factory, or when it answers null, the control stays unrealized and a later call
    // tries again.
    realizeWith([this]() -> ToolkitControlImpl* {
        Factory* factory = Factory::getInstance();
        return factory ? factory->realizeEditBox(this) : nullptr;
    });
}

void EditBox::activate(bool on)
{
    auto* impl = dynamic_cast<ToolkitEditBoxImpl*>(getToolkitImpl());
    if (!impl)
        return;
    if (on) {
        if (!realized())
            realize();
        // Checked again because realize() leaves a hidden control unrealized. The implementation
        // is also fetched anew, as the pointer taken above may be out of date by now.
        if (realized())
            static_cast<ToolkitEditBoxImpl*>(getToolkitImpl())->activateImpl();
    } else if (realized()) {
        impl->deactivateImpl();
    }
}

void EditBox::setText(awString::IString const& text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (dynamic_cast<ToolkitEditBoxImpl*>(getToolkitImpl()))
        getToolkitImpl()->updateImpl();
}

void EditBox::notifyTextChanged(awString::IString const& text)
{
    if (text == m_text)
        return;
    // Stored directly and not through setText(), which would send the platform's own text back to
    // it as an update.
    m_text = text;
    textChangedSignal(this);
}

void EditBox::notifyActivated(bool active)
{
    activatedSignal(this, active);
}

WebBrowser::WebBrowser(awString::CString const& name, Window* parent) : NativeCommonControl(name, parent) {}

void WebBrowser::realize()
{
    realizeWith([this]() -> ToolkitControlImpl* {
        Factory* factory = Factory::getInstance();
        return factory ? factory->realizeWebBrowser(this) : nullptr;
    });
}

void WebBrowser::navigate(awString::IString& url)
{
    if (auto* impl = dynamic_cast<ToolkitWebBrowserImpl*>(getToolkitImpl()))
        impl->navigateImpl(url);
}

} // namespace awUI
