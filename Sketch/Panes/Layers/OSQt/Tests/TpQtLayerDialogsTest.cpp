// The layer panel's Qt dialogs offscreen: the text layer's runs through Qt's rich text and back,
// the text dialog typed into, coloured and answered; the name dialog's controls, surface and
// answers; the introduction window's check box and close button.

#include "TpQtLayerDialogs.h"
#include "LayerTextObj.h"
#include "TpQtEditTextDialog.h"
#include "TpQtLayersIntroWindow.h"
#include "TpQtRenameLayerDialog.h"
#include "TpQtTextLayerText.h"
#include "TxtStyle.h"
#include "ilSPMemoryImg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Takes the application's own font family, because a family that is not installed is replaced on
// the way through the document and would spoil a round trip. The colour is opaque.
TxtStyle qtTextStyle(float r, float g, float b, bool bold)
{
    TxtStyle style;
    std::strcpy(style.fontName, QApplication::font().family().toUtf8().constData());
    style.size = 24.0f;
    style.color[0] = r;
    style.color[1] = g;
    style.color[2] = b;
    style.color[3] = 1.0f;
    style.bold = bold;
    return style;
}

// Runs step once the modal dialog is up, then presses its OK (or Cancel) button.
void whenShown(QDialog& dialog, std::function<void()> step, bool ok)
{
    // To be called before doModal, which blocks: the zero timer fires only once the dialog's event
    // loop runs. The step is captured by value because this function has returned by then, while
    // the dialog is held by reference and has to outlive the timer. With the dialog as context,
    // the timer is dropped if the dialog goes first.
    QTimer::singleShot(0, &dialog, [&dialog, step, ok] {
        step();
        auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QPushButton* button = box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    });
}

} // namespace

// Fills a document from a text object and reads a new object back, then compares the two. The
// input has unusual values on purpose, so that the test shows both what survives the trip and what
// is reset.
TEST(TpQtTextLayerText, TwoRunsRoundTripWithTheirStyles)
{
    const char* texts[] = {"ab", "cd"};
    TxtStyle styles[2] = {qtTextStyle(1, 0, 0, true), qtTextStyle(0, 0, 1, false)};
    styles[1].underline = true;
    styles[1].strikethrough = true;
    styles[1].color[1] = 0.99995f;
    // A character set other than 0, so that the 0 read back shows it was dropped and not merely
    // never set.
    styles[0].charSet = 77;
    // Scales of 2 and 3 and a rotation of 0.5 differ from the 1, 1 and 0 expected back: the
    // document carries text and character styles, not the object's placement.
    LayerTextObj text(texts, styles, 2, 2.0f, 3.0f, 0.5f, LayerTextObj::Point(4, 5));
    QTextDocument document;
    TpQtTextLayerText::fill(document, &text);
    // The runs are joined without a separator, so the way back can find the border between "ab"
    // and "cd" only by their differing formats.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("abcd"));
    aw::Reference<LayerTextObj> back = TpQtTextLayerText::toText(document);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getRunCount(), 2);
    EXPECT_STREQ(back->getTextString(0), "ab");
    EXPECT_STREQ(back->getTextString(1), "cd");
    const TxtStyle* a = back->getTextStyle(0);
    const TxtStyle* c = back->getTextStyle(1);
    EXPECT_TRUE(a->bold);
    EXPECT_FALSE(a->underline);
    EXPECT_EQ(a->color[0], 1.0f);
    EXPECT_EQ(a->color[2], 0.0f);
    EXPECT_EQ(a->size, 24.0f);
    EXPECT_EQ(a->charSet, 0) << "the character set is not carried";
    EXPECT_FALSE(c->bold);
    EXPECT_TRUE(c->underline);
    EXPECT_TRUE(c->strikethrough);
    EXPECT_EQ(c->color[1], 1.0f) << "0.99995 comes back as exactly 1";
    EXPECT_EQ(c->color[2], 1.0f);
    float sx = 0, sy = 0;
    back->getScales(sx, sy);
    EXPECT_EQ(sx, 1.0f);
    EXPECT_EQ(sy, 1.0f);
    EXPECT_EQ(back->getRotation(), 0.0f);
}

TEST(TpQtTextLayerText, LinesEmptyTextsAndUnknownFonts)
{
    // A run with a paragraph break keeps it; a style naming no installed font takes the
    // application's family.
    const char* texts[] = {"one\ntwo"};
    TxtStyle style = qtTextStyle(0, 0, 0, false);
    std::strcpy(style.fontName, "NoSuchFontFamilyAnywhere");
    LayerTextObj text(texts, &style, 1, 1, 1, 0, LayerTextObj::Point(0, 0));
    QTextDocument document;
    TpQtTextLayerText::fill(document, &text);
    // The newline becomes a second block in the document, yet both blocks come back as one run
    // because their style is the same.
    EXPECT_EQ(document.blockCount(), 2);
    aw::Reference<LayerTextObj> back = TpQtTextLayerText::toText(document);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getRunCount(), 1);
    EXPECT_STREQ(back->getTextString(0), "one\ntwo");
    EXPECT_EQ(std::string(back->getTextStyle(0)->fontName), QApplication::font().family().toStdString());

    // No text: one space at 36 points, black.
    TpQtTextLayerText::fill(document, nullptr);
    // The same document is filled again, so this also shows that fill replaces the earlier lines
    // instead of adding to them.
    EXPECT_EQ(document.toPlainText(), QStringLiteral(" "));
    back = TpQtTextLayerText::toText(document);
    ASSERT_EQ(back->getRunCount(), 1);
    EXPECT_EQ(back->getTextStyle(0)->size, 36.0f);
    EXPECT_EQ(back->getTextStyle(0)->color[0], 0.0f);
    EXPECT_EQ(back->getTextStyle(0)->color[3], 1.0f);

    // An empty document: an object without runs.
    document.clear();
    // Clearing differs from filling with null: no space is put in, and the answer is still an
    // object, not null, with a run count of 0.
    back = TpQtTextLayerText::toText(document);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getRunCount(), 0);
}

TEST(TpQtEditTextDialog, TypingReplacesTheSelectedSpaceAndTheColourButtonColoursIt)
{
    TpQtEditTextDialog dialog;
    // The replaced chooser answers at once; the default one would open a colour dialog and wait
    // for a person.
    TpQtEditTextDialog::sColorChooser() = [](QColor& colour) {
        colour = QColor(0, 128, 255);
        return true;
    };
    whenShown(
        dialog,
        [&dialog] {
            EXPECT_TRUE(dialog.editor()->textCursor().hasSelection()) << "the space is selected";
            // Typing over the selection removes the space, which is why the text read back is "Hi"
            // and not " Hi".
            QTest::keyClicks(dialog.editor(), QStringLiteral("Hi"));
            // Typing leaves nothing selected, so the text is selected again; the colour then
            // covers both letters and they stay one run.
            dialog.editor()->selectAll();
            QTest::mouseClick(dialog.colorButton(), Qt::LeftButton);
        },
        true);
    ASSERT_TRUE(dialog.doModal(nullptr));
    aw::Reference<LayerTextObj> text = dialog.getText();
    ASSERT_TRUE(text);
    ASSERT_EQ(text->getRunCount(), 1);
    EXPECT_STREQ(text->getTextString(0), "Hi");
    EXPECT_EQ(text->getTextStyle(0)->color[0], 0.0f);
    EXPECT_NEAR(text->getTextStyle(0)->color[1], 128.0f / 255.0f, 1e-4);
    EXPECT_EQ(text->getTextStyle(0)->color[2], 1.0f);
    // The name puts alpha first: ff for opaque, then 00, 80 (128) and ff.
    EXPECT_TRUE(dialog.colorButton()->styleSheet().contains(QStringLiteral("#ff0080ff")));
    // Starting from -1 shows that the call really writes x.
    float x = -1, y = -1;
    dialog.getDialogPosition(x, y);
    EXPECT_GE(x, 0.0f);
    TpQtEditTextDialog::sColorChooser() = nullptr;
}

// Two dialogs are run on the same text: the first is cancelled without a step, the second has its
// font changed and is accepted.
TEST(TpQtEditTextDialog, CancelAnswersFalseAndTheFontsButtonSetsTheSelectionsFont)
{
    const char* texts[] = {"word"};
    TxtStyle style = qtTextStyle(1, 0, 0, false);
    LayerTextObj text(texts, &style, 1, 1, 1, 0, LayerTextObj::Point(0, 0));
    {
        TpQtEditTextDialog dialog;
        whenShown(
            dialog, [] {}, false);
        EXPECT_FALSE(dialog.doModal(&text));
    }
    TpQtEditTextDialog dialog;
    // The chooser is one static shared by all these dialogs, so the one in place is kept and put
    // back at the end.
    auto previous = TpQtEditTextDialog::sFontChooser();
    TpQtEditTextDialog::sFontChooser() = [](QFont& font) {
        font.setPointSizeF(48);
        font.setItalic(true);
        return true;
    };
    // The step selects nothing itself: doModal opens with the whole text selected, so the font
    // reaches the whole word.
    whenShown(
        dialog, [&dialog] { QTest::mouseClick(dialog.fontsButton(), Qt::LeftButton); }, true);
    ASSERT_TRUE(dialog.doModal(&text));
    aw::Reference<LayerTextObj> back = dialog.getText();
    ASSERT_EQ(back->getRunCount(), 1);
    EXPECT_STREQ(back->getTextString(0), "word");
    EXPECT_EQ(back->getTextStyle(0)->size, 48.0f);
    EXPECT_TRUE(back->getTextStyle(0)->italic);
    // Setting the font changes only the font's properties, so the red of the original style
    // remains.
    EXPECT_EQ(back->getTextStyle(0)->color[0], 1.0f) << "the colour kept";
    TpQtEditTextDialog::sFontChooser() = previous;
}

TEST(TpQtRenameLayerDialog, TheControlsFollowTheFlagsAndOkAnswersTheField)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(150, 66, 1, 4), ilUChar, ilInterleaved));
    std::memset(image->getDataPtr(), 0, 150 * 66 * 4);
    TpQtRenameLayerDialog dialog;
    // The first flag turns the text name on, the second the thumbnail; both are on here, so each
    // can be switched off below.
    dialog.init(true, true, L"Layer 03", image.get(), -1);
    whenShown(
        dialog,
        [&dialog] {
            EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("Layer 03"));
            EXPECT_TRUE(dialog.thumbnailBox()->isChecked());
            EXPECT_FALSE(dialog.clearButton()->isEnabled()) << "clear is off while the thumbnail shows";
            // Drawing is refused while the thumbnail shows.
            QTest::mousePress(dialog.surface(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
            QTest::mouseMove(dialog.surface(), QPoint(200, 60));
            QTest::mouseRelease(dialog.surface(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
            EXPECT_FALSE(dialog.isStroking());
            // Unticking the box hides the thumbnail, which enables the clear button and lets the
            // next drag draw.
            QTest::mouseClick(dialog.thumbnailBox(), Qt::LeftButton);
            EXPECT_FALSE(dialog.isThumbnailVisible());
            EXPECT_TRUE(dialog.clearButton()->isEnabled());
            QTest::mousePress(dialog.surface(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
            // The first move already drops to y 60, so from x 30 to 200 the stroke is a level line
            // that can be looked up in the picture.
            for (int x = 30; x <= 200; x += 10)
                QTest::mouseMove(dialog.surface(), QPoint(x, 60));
            QTest::mouseRelease(dialog.surface(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
            // Hiding the text name disables the field; OK still answers what it holds.
            QTest::mouseClick(dialog.textNameButton(), Qt::LeftButton);
            EXPECT_FALSE(dialog.nameField()->isEnabled());
            // A disabled field refuses typing but still takes setText, so the name can be changed
            // here.
            dialog.nameField()->setText(QStringLiteral("Clouds"));
        },
        true);
    ASSERT_TRUE(dialog.doModalAt(100, 900));
    EXPECT_EQ(std::string(dialog.textName().asUTF8()), "Clouds");
    EXPECT_FALSE(dialog.isTextNameVisible());
    EXPECT_FALSE(dialog.isThumbnailVisible());
    // The drag reached the picture: ink along the surface's line at y 60 of 132 (picture row 30).
    const auto* px = static_cast<const std::uint8_t*>(dialog.drawing()->getDataPtr());
    // The surface shows the picture at twice its size, and the picture's rows are stored from the
    // bottom up. Surface point (100, 60) is column 50, row 30 from the top, which is stored row 65
    // - 30 = 35; its fourth byte is at (35 * 150 + 50) * 4 + 3 = 21203.
    EXPECT_GT(px[(static_cast<std::size_t>(65 - 30) * 150 + 50) * 4 + 3], 100);
}

// Runs the dialog with both flags off and no picture: the name field starts disabled, and Cancel
// makes doModalAt answer false.
TEST(TpQtRenameLayerDialog, CancelAnswersFalse)
{
    TpQtRenameLayerDialog dialog;
    dialog.init(false, false, L"a", nullptr, -1);
    whenShown(
        dialog, [&dialog] { EXPECT_FALSE(dialog.nameField()->isEnabled()); }, false);
    EXPECT_FALSE(dialog.doModalAt(0, 500));
}

TEST(TpQtLayersIntroWindow, TheCheckBoxAndCloseTurnTheIntroductionOff)
{
    // Registering comes first, since it is what gives the controller its Qt window; after
    // sUnregister the controller has none.
    TpQtLayerDialogs::sRegister();
    TpLayersIntroController& intro = TpLayersIntroController::instance();
    // The controller is shared and keeps its flags between tests, so both are set here instead of
    // relying on what they were.
    intro.setShowLayersIntro(true);
    intro.setShouldShowLayersIntroAgain(true);
    intro.onLayerPaneShown();
    auto* window = dynamic_cast<TpQtLayersIntroWindow*>(intro.window());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->findChild<QLabel*>(QStringLiteral("introText")), nullptr);
    // The box is ticked before the window is closed. Afterwards the introduction is off, while the
    // separate "again" flag reads true.
    QTest::mouseClick(window->doNotShowAgain(), Qt::LeftButton);
    QTest::mouseClick(window->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(intro.shouldShowLayersIntro());
    EXPECT_TRUE(intro.shouldShowLayersIntroAgain());
    intro.onLayerPaneShown();
    EXPECT_FALSE(window->isVisible()) << "turned off: not shown";
    // Turns the introduction on again, because the shared controller outlives this test.
    intro.setShowLayersIntro(true);
    // The controller lets go of its window here, so the pointer taken above is not used after this
    // call.
    TpQtLayerDialogs::sUnregister();
    EXPECT_EQ(intro.window(), nullptr);
}
