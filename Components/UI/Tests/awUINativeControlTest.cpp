// Native controls: realizing with the parent window, forwarding to the implementation, the
// text rules of the edit box and the end of the implementation.

#include "awUINativeControl.h"
#include "awUIRecordingFactory.h"
#include "awUIToolkitImpl.h"
#include "awUIWindow.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using awUI::Rectangle;

// Remembers every implementation it hands out, for the test to destroy as the platform would.
class KeepingFactory : public awUI::RecordingFactory {
public:
    // The base class still makes and records the implementation; this only notes the pointer on
    // its way to the box.
    awUI::ToolkitEditBoxImpl* realizeEditBox(awUI::EditBox* box) override
    {
        auto* impl = RecordingFactory::realizeEditBox(box);
        impls.insert(impl);
        return impl;
    }
    awUI::ToolkitWebBrowserImpl* realizeWebBrowser(awUI::WebBrowser* browser) override
    {
        auto* impl = RecordingFactory::realizeWebBrowser(browser);
        impls.insert(impl);
        return impl;
    }
    // Runs before the RecordingFactory part is destroyed, so the implementations end while that
    // part still exists.
    ~KeepingFactory() override { destroyAll(); }
    void destroyAll()
    {
        for (auto* impl : impls)
            delete impl;
        // A test may call destroyAll itself and the destructor calls it again. Without the clear,
        // the second call would delete the same pointers twice.
        impls.clear();
    }
    std::set<awUI::ToolkitImpl*> impls;
};

struct Window {
    // The unused parameter makes each test create its factory first, so the factory is also
    // destroyed after the window.
    explicit Window(awUI::RecordingFactory&) {}
    // KeepingFactory keeps only edit boxes and browsers, so the panel's implementation is deleted
    // here, while the panel itself still exists. If the window was never realized the pointer is
    // null and the delete does nothing.
    ~Window() { delete panel.getToolkitImpl(); }
    awUI::PanelWindow panel;
};

} // namespace

TEST(awUIEditBox, MadeBeforeItsWindowAppearsWithItsEarlierFrame)
{
    KeepingFactory factory;
    Window w(factory);
    // The constructor registers the box with its parent, which is how realizeWindow below reaches
    // it.
    auto* box = new awUI::EditBox("box", &w.panel);
    EXPECT_EQ(w.panel.numNativeControls(), 1);
    box->setFrame(Rectangle(3, 4, 50, 20));
    // Without an implementation the frame is only stored in the box.
    EXPECT_EQ(factory.count("EditBoxImpl"), 0);
    w.panel.realizeWindow();
    EXPECT_TRUE(box->realized());
    EXPECT_EQ(box->getFrame(), Rectangle(3, 4, 50, 20));
    EXPECT_EQ(factory.count("EditBoxImpl.realizeImpl"), 1);
    box->setFrame(Rectangle(0, 0, 10, 10));
    // Just the second frame counts. The first one did not come through setFrameImpl, even after
    // realizing.
    EXPECT_EQ(factory.count("EditBoxImpl.setFrameImpl"), 1);
}

TEST(awUIEditBox, EqualTextChangesNothing)
{
    KeepingFactory factory;
    Window w(factory);
    auto* box = new awUI::EditBox("box", &w.panel);
    w.panel.realizeWindow();
    int changes = 0;
    awRTB::SignalClient client;
    box->textChangedSignal.connect(client, [&](awUI::EditBox*) { ++changes; });
    box->setText(L"abc");
    EXPECT_EQ(factory.count("EditBoxImpl.updateImpl"), 1);
    box->setText(L"abc");
    EXPECT_EQ(factory.count("EditBoxImpl.updateImpl"), 1);
    // This is the way in from the platform: the text typed by the user. Text equal to what the box
    // already holds raises no signal, so the echo of a setText does not look like an edit.
    box->notifyTextChanged(L"abc");
    // Still zero after both setText calls as well: setting the text from the program does not
    // raise the signal.
    EXPECT_EQ(changes, 0);
    box->notifyTextChanged(L"abcd");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(box->text() == awString::IString(L"abcd"));
}

TEST(awUIEditBox, ActivateRealizesOnlyAShownBox)
{
    KeepingFactory factory;
    Window w(factory);
    auto* box = new awUI::EditBox("box", &w.panel);
    box->show(false);
    w.panel.realizeWindow();
    // Hidden at creation: it has its implementation but is not realized.
    EXPECT_NE(box->getToolkitImpl(), nullptr);
    EXPECT_FALSE(box->realized());
    // Neither value may realize a hidden box or reach its implementation, although one exists.
    box->activate(false);
    box->activate(true);
    EXPECT_FALSE(box->realized());
    EXPECT_EQ(factory.count("EditBoxImpl.activateImpl"), 0);
    EXPECT_EQ(factory.count("EditBoxImpl.deactivateImpl"), 0);
    // Completes the realizing that the window left out for the hidden box; from here on activate
    // gets through.
    box->show(true);
    EXPECT_TRUE(box->realized());
    box->activate(true);
    EXPECT_EQ(factory.count("EditBoxImpl.activateImpl"), 1);
}

TEST(awUIEditBox, ASecondRealizeKeepsOneImplementation)
{
    KeepingFactory factory;
    Window w(factory);
    auto* box = new awUI::EditBox("box", &w.panel);
    box->show(false);
    w.panel.realizeWindow();
    // The implementation made while the box was hidden has to be the one used when it is shown. A
    // second one would leave the first without an owner.
    awUI::ToolkitControlImpl* first = box->getToolkitImpl();
    box->show(true);
    EXPECT_EQ(box->getToolkitImpl(), first);
    EXPECT_EQ(factory.count("realizeEditBox"), 1);
    EXPECT_EQ(factory.impls.size(), 1u);
}

TEST(awUIEditBox, ShowWhenRealizedOnlyRaises)
{
    KeepingFactory factory;
    Window w(factory);
    auto* box = new awUI::EditBox("box", &w.panel);
    w.panel.realizeWindow();
    // Drops the calls made while realizing, so that the exact comparison below sees only what show
    // does.
    factory.calls.clear();
    box->show(true);
    EXPECT_EQ(factory.calls, std::vector<std::string>{"EditBoxImpl.raiseImpl"});
    box->show(false);
    EXPECT_EQ(factory.count("EditBoxImpl.hideImpl"), 1);
    EXPECT_FALSE(box->shown());
}

TEST(awUIEditBox, TheEndOfTheImplementationUnrealizes)
{
    KeepingFactory factory;
    Window w(factory);
    auto* box = new awUI::EditBox("box", &w.panel);
    w.panel.realizeWindow();
    int told = 0;
    awRTB::SignalClient client;
    box->implDestroyedSignal.connect(client, [&](awUI::NativeCommonControl*) { ++told; });
    // Deletes the implementation from outside, as a platform does when it closes a control by
    // itself.
    factory.destroyAll();
    EXPECT_FALSE(box->realized());
    // The box must forget the pointer, or the three calls below would go to a deleted object.
    EXPECT_EQ(box->getToolkitImpl(), nullptr);
    EXPECT_EQ(told, 1);
    factory.calls.clear();
    box->update();
    box->display();
    box->activate(true);
    EXPECT_TRUE(factory.calls.empty());
}

TEST(awUIWebBrowser, NavigatesOnlyOnceRealized)
{
    KeepingFactory factory;
    Window w(factory);
    auto* browser = new awUI::WebBrowser("web", &w.panel);
    awString::IString url(L"https://example.org");
    // Dropped, not saved for later: after realizing, the count comes to 1 from the second call
    // alone.
    browser->navigate(url);
    EXPECT_EQ(factory.count("WebBrowserImpl.navigateImpl"), 0);
    w.panel.realizeWindow();
    EXPECT_TRUE(browser->realized());
    browser->navigate(url);
    EXPECT_EQ(factory.count("WebBrowserImpl.navigateImpl"), 1);
    // Realizing again keeps the existing implementation instead of asking the factory for another.
    browser->realize();
    EXPECT_EQ(factory.count("realizeWebBrowser"), 1);
}

TEST(awUIEditBox, WithoutAFactoryImplementationOnlyFieldsChange)
{
    awUI::Factory factory(true);
    // No parent, so nothing but the explicit realize() could realize this box.
    awUI::EditBox box("box", nullptr);
    box.realize();
    box.show(false);
    box.setFrame(Rectangle(1, 1, 5, 5));
    // realize() got no implementation from this factory, so the box stays unrealized, yet
    // visibility and frame are still stored.
    EXPECT_FALSE(box.realized());
    EXPECT_FALSE(box.shown());
    EXPECT_EQ(box.getFrame(), Rectangle(1, 1, 5, 5));
    EXPECT_EQ(box.fontSize(), 12.0f);
    int rgba[4];
    // Writes the four channels as integers, with alpha last. The default background is mostly
    // transparent: 50 of 255.
    box.bkColor()->eval(rgba, 1.0);
    EXPECT_EQ(rgba[3], 50);
}
