// The edit box in a panel on the offscreen platform: selection ranges, what typing reports, how
// hiding ends editing, and how the field looks while nobody edits it.
#include "awUINativeControl.h"
#include "awUIQtEditBox.h"
#include "awUIQtPanelTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

using namespace awUIQtTest;

namespace {

// Each test starts with a panel 200 by 100 points holding a realized edit box, and with the Qt
// implementation behind that box, which the tests drive directly.
struct awUIQtEditBoxTest : ::testing::Test, PanelFixture {
    awUIQtEditBoxTest()
    {
        panel = makePanel(awUI::Rectangle(10, 100, 200, 100), 0);
        box = new awUI::EditBox("Test.edit", panel);
        box->setFrame(awUI::Rectangle(10, 60, 120, 22));
        box->realize();
        // Null when the toolkit made another kind of implementation or none; the first test
        // asserts on it, the others use it unchecked.
        impl = dynamic_cast<awUI::QtEditBox*>(box->getToolkitImpl());
        // A Qt widget has the keyboard focus only while its window is the active one, which the
        // typing and focus tests depend on.
        paneOf(panel)->activateWindow();
        QApplication::setActiveWindow(paneOf(panel));
    }
    // Runs before box drops its reference and before the PanelFixture base is torn down, so the
    // implementation goes while the panel side still stands.
    ~awUIQtEditBoxTest() override { delete impl; }

    RecordingPanel* panel = nullptr;
    aw::Reference<awUI::EditBox> box;
    awUI::QtEditBox* impl = nullptr;
};

TEST_F(awUIQtEditBoxTest, SitsInThePanelWithYUpwards)
{
    ASSERT_NE(impl, nullptr);
    ASSERT_NE(impl->field(), nullptr);
    EXPECT_EQ(impl->field()->window(), paneOf(panel));
    // The toolkit measures y from the panel's bottom, Qt from its top: a box 22 high with its
    // bottom at 60 in a panel of 100 has its top at 100 - 60 - 22 = 18.
    EXPECT_EQ(impl->field()->geometry(), QRect(10, 100 - 60 - 22, 120, 22));
}

TEST_F(awUIQtEditBoxTest, SelectionStaysWithinTheText)
{
    // An end of -1 means the end of the text, and ends outside it are clamped: -3 to 100 in "abc"
    // selects all 3 letters. A start of -1, a start past the text or a reversed range selects
    // nothing, which Qt reports as selectionStart() -1; the caret then stands at the start given,
    // or at the text's end.
    struct Case {
        char const* text;
        int start, end;
        int selStart, selLength, caret;
    } const cases[] = {
        {"abcdefg", -1, -1, -1, 0, 7}, {"abcdefg", 0, -1, 0, 7, 7}, {"abcdefg", 2, 5, 2, 3, 5},
        {"abc", -3, 100, 0, 3, 3},     {"abcdefg", 5, 2, -1, 0, 5}, {"abc", 9, -1, -1, 0, 3},
    };
    for (Case const& c : cases) {
        impl->field()->setText(c.text);
        impl->selectTextImpl(c.start, c.end);
        EXPECT_EQ(impl->field()->selectionStart(), c.selStart) << c.text << " " << c.start << "," << c.end;
        EXPECT_EQ(impl->field()->selectedText().size(), c.selLength) << c.text << " " << c.start << "," << c.end;
        EXPECT_EQ(impl->field()->cursorPosition(), c.caret) << c.text << " " << c.start << "," << c.end;
    }
}

TEST_F(awUIQtEditBoxTest, EachKeystrokeReportsTheWholeText)
{
    std::vector<std::wstring> seen;
    awRTB::SignalClient client;
    box->textChangedSignal.connect(client, [&](awUI::EditBox* b) { seen.emplace_back(b->text().asWChar()); });
    QTest::keyClicks(impl->field(), "abc");
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"a", L"ab", L"abc"}));
    // A text set by the toolkit is no edit.
    box->setText(awString::IString(L"xyz"));
    // Carries the toolkit's text into the field; the count of reports must still be 3 afterwards.
    impl->updateImpl();
    EXPECT_EQ(impl->field()->text(), QString("xyz"));
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(awUIQtEditBoxTest, HidingWhileEditingMovesTheFocusOn)
{
    std::vector<bool> editing;
    awRTB::SignalClient client;
    box->activatedSignal.connect(client, [&](awUI::EditBox*, bool on) { editing.push_back(on); });
    // Any focus left from the fixture's activation is dropped and its reports discarded, so the
    // record holds just this test's begin and end.
    impl->field()->clearFocus();
    editing.clear();
    impl->activateImpl();
    ASSERT_TRUE(spinUntil([&] { return impl->field()->hasFocus(); })) << "the field takes the keyboard";
    impl->hideImpl();
    EXPECT_FALSE(impl->field()->hasFocus());
    EXPECT_EQ(editing, (std::vector<bool>{true, false})) << "editing began and ended";
    EXPECT_FALSE(impl->field()->isVisible());
    // The focus has to land on another widget; merely leaving the field would let it go nowhere.
    EXPECT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_NE(QApplication::focusWidget(), impl->field());
}

TEST_F(awUIQtEditBoxTest, NotEditedItDrawsTheToolkitsColours)
{
    box->setBkColor(awUI::Color::fromRGBA(250, 250, 200, 255).get());
    box->setBorderColor(awUI::Color::fromRGBA(0, 0, 255, 255).get());
    impl->deactivateImpl();
    impl->field()->clearFocus();
    QImage out(impl->field()->size(), QImage::Format_ARGB32_Premultiplied);
    // A clear start means a pixel the field fails to draw cannot match the expected colours.
    out.fill(Qt::transparent);
    impl->field()->render(&out);
    EXPECT_EQ(out.pixelColor(0, 0), QColor(0, 0, 255));
    // The last pixel of the 120 by 22 field, so the border is checked at two opposite corners; (2,
    // 10) lies inside it, on the background.
    EXPECT_EQ(out.pixelColor(119, 21), QColor(0, 0, 255));
    EXPECT_EQ(out.pixelColor(2, 10), QColor(250, 250, 200));
}

} // namespace
