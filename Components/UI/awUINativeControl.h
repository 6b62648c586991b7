#pragma once
// Platform controls placed inside a toolkit window: a single-line edit box and a web view.
// A control belongs to its parent window (whose root layout keeps it alive), realizes itself
// through the factory when that window is created, and forwards frame, show and update
// requests to its implementation, which the platform owns and whose end it is told of.
// Counted; main thread only.

#include "awRTBSignal.h"
#include "awReference.h"
#include "awStringCString.h"
#include "awStringIString.h"
#include "awUIColor.h"
#include "awUIEntity.h"
#include "awUIRectangle.h"

namespace awUI {

class ToolkitControlImpl;
class ToolkitImpl;
class Window;

class NativeCommonControl : public Entity {
public:
    // With a parent: the parent keeps a count on the control, and the control realizes itself
    // when the parent is created.
    NativeCommonControl(awString::CString const& name, Window* parent);
    ~NativeCommonControl() override;

    virtual void onInit() {}
    virtual void onCreated() {}
    // Stored; the platform's too once realized.
    virtual void setFrame(Rectangle const& frame);
    virtual void realize() = 0;
    // Hides, or realizes when needed and raises; only the flag without an implementation.
    virtual void show(bool visible);
    virtual void update();
    virtual void display();
    virtual bool isEditBox() const { return false; }
    // The common body of realizing, run by realize() when not realized yet and shown.
    virtual void _realize();

    void onWindowCreated(Window* window);
    awString::CString const& name() const { return m_name; }
    Window* parentWnd() const { return m_parent; }
    bool realized() const { return m_realized; }
    bool shown() const { return m_shown; }
    ToolkitControlImpl* getToolkitImpl() const { return m_impl; }
    Rectangle getFrame() const { return m_frame; }
    void provideToolkitImpl(ToolkitControlImpl* impl);
    void destroyedImpl(ToolkitImpl* impl);

    awRTB::SignalArg<NativeCommonControl*> implDestroyedSignal;
    awRTB::SignalArg<NativeCommonControl*> createdSignal;

protected:
    // The kinds' realize(): impl from the factory, unless the control already has one.
    template <class MakeImpl>
    void realizeWith(MakeImpl makeImpl)
    {
        if (!m_impl) {
            ToolkitControlImpl* impl = makeImpl();
            if (!impl)
                return;
            provideToolkitImpl(impl);
        }
        if (m_realized || !m_shown)
            return;
        _realize();
    }

private:
    awString::CString m_name;
    Window* m_parent;
    ToolkitControlImpl* m_impl = nullptr;
    Rectangle m_frame{0, 0, 10, 10};
    bool m_realized = false;
    bool m_shown = true;
};

class EditBox : public NativeCommonControl {
public:
    EditBox(awString::CString const& name, Window* parent);

    bool isEditBox() const override { return true; }
    void realize() override;
    // Begins (realizing a shown control first) or ends editing.
    virtual void activate(bool on);

    // A changed text is shown by the platform field.
    void setText(awString::IString const& text);
    awString::IString const& text() const { return m_text; }
    // Read by the platform when it makes, updates or draws the field.
    void setFontName(awString::IString const& name) { m_fontName = name; }
    awString::IString const& fontName() const { return m_fontName; }
    void setFontSize(float size) { m_fontSize = size; }
    float fontSize() const { return m_fontSize; }
    void setTextColor(Color* c) { m_textColor = c; }
    Color* textColor() const { return m_textColor.get(); }
    void setBkColor(Color* c) { m_bkColor = c; }
    Color* bkColor() const { return m_bkColor.get(); }
    void setBorderColor(Color* c) { m_borderColor = c; }
    Color* borderColor() const { return m_borderColor.get(); }

    // From the platform: the field's text changed (signalled when it differs), editing began
    // or ended.
    void notifyTextChanged(awString::IString const& text);
    void notifyActivated(bool active);

    awRTB::SignalArg<EditBox*> textChangedSignal;
    awRTB::Signal2Args<EditBox*, bool> activatedSignal;

private:
    aw::Reference<Color> m_textColor;
    aw::Reference<Color> m_bkColor;
    aw::Reference<Color> m_borderColor;
    awString::IString m_text;
    awString::IString m_fontName;
    float m_fontSize = 12.0f;
};

class WebBrowser : public NativeCommonControl {
public:
    WebBrowser(awString::CString const& name, Window* parent);
    void realize() override;
    // Only once realized; an earlier request is not remembered.
    virtual void navigate(awString::IString& url);
};

} // namespace awUI
