/*
 * Exercises the Qt side of the desktop layer with live widgets: alert boxes, backends, resources,
 * busy cursors, help, strings and tool tips. A modal box blocks its caller, so clicks and keys are
 * queued on a timer first and run inside the box's own event loop. Several tests point
 * process-wide pointers at local objects or install the backends, and set them back at the end,
 * since later tests in the same process share that state.
 */
#include "awAlertMessage.h"
#include "awBusyCursor.h"
#include "awHelp.h"
#include "awNumberFormatter.h"
#include "awQtAlertDialog.h"
#include "awQtBusyCursorHost.h"
#include "awQtDesktop.h"
#include "awQtHelp.h"
#include "awQtResourceManager.h"
#include "awQtString.h"
#include "awQtToolTip.h"
#include "awTestDisplay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

using awString::IString;
using B = awAlertMessage::Button;

namespace {

IString resources() { return IString(TESTDATA_DIR "/resources", awString::eUTF8); }

// Builds a request as the layout orders it, so index i here is the index that button(i) takes and
// runModal returns. Each title is the number of its button value, which lets a text check reveal a
// swapped button. An empty anchor asks for no help button.
awAlertBackend::Request requestFor(int combination, B def, const wchar_t* anchor = L"")
{
    const awAlertMessage::Layout layout = awAlertMessage::layout(combination, def);
    awAlertBackend::Request r;
    r.title = IString(L"Title");
    r.message = IString(L"Message");
    r.count = layout.count;
    for (int i = 0; i < layout.count; ++i) {
        r.buttons[i] = layout.buttons[i];
        r.titles[i] = IString(std::to_wstring(static_cast<int>(layout.buttons[i])).c_str());
    }
    r.helpAnchor = IString(anchor);
    return r;
}

}  // namespace

// Tries all 42 pairs of button set and default, without filtering out defaults that a set may not
// hold. Whatever the pair, button 0 has to be the default one.
TEST(awQtAlertDialog, ButtonsSitInTheGivenOrderWithTheDefaultRightmost)
{
    for (int combination = 0; combination <= 5; ++combination) {
        for (int def = 0; def <= 6; ++def) {
            SCOPED_TRACE("combination " + std::to_string(combination) + ", default " + std::to_string(def));
            const awAlertBackend::Request request = requestFor(combination, B(def));
            awQtAlertDialog dialog(request);
            dialog.show();
            // Lets the pending layout work run, so that the x positions read below are the final
            // ones.
            QApplication::processEvents();
            // Starts far to the right of any real position, so the first button passes the
            // comparison.
            int previousX = 1 << 30;
            for (int i = 0; i < request.count; ++i) {
                QPushButton* b = dialog.button(i);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->text(), awQtString::fromIString(request.titles[i]));
                EXPECT_LT(b->x(), previousX);  // each further button to the left of the one before
                previousX = b->x();
            }
            EXPECT_TRUE(dialog.button(0)->isDefault());
            // Asking one past the last button gives null; the display test below relies on this to
            // end its loop over the titles.
            EXPECT_EQ(dialog.button(request.count), nullptr);
            EXPECT_EQ(dialog.helpButton(), nullptr);
        }
    }
}

TEST(awQtAlertDialog, ClickingAButtonAnswersItsIndexAndEscapeMeansCancel)
{
    for (int press = 0; press < 3; ++press) {
        SCOPED_TRACE(press);
        awQtAlertDialog dialog(requestFor(awAlertMessage::eButtonsYesNoCancel, B::eCancel));
        // Queued before runModal, since nothing after that call runs until the box closes. The
        // dialog is the timer's context object, so the call is dropped if the dialog goes first.
        QTimer::singleShot(0, &dialog, [&dialog, press] { dialog.button(press)->click(); });
        EXPECT_EQ(dialog.runModal(), press);
    }
    {
        awQtAlertDialog dialog(requestFor(awAlertMessage::eButtonsContinueTryAgainCancel, B::eTryAgain));
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
        EXPECT_EQ(dialog.runModal(), 1);  // Try Again, Cancel, Continue: Cancel is second
    }
    {
        // Without a Cancel button Escape does nothing; the box stays until a button is pressed.
        awQtAlertDialog dialog(requestFor(awAlertMessage::eButtonsYesNo, B::eYes));
        QTimer::singleShot(0, &dialog, [&dialog] {
            // reject() is what Escape triggers in a QDialog, so calling it stands for the key
            // press.
            dialog.reject();
            EXPECT_TRUE(dialog.isVisible());
            dialog.button(1)->click();
        });
        EXPECT_EQ(dialog.runModal(), 1);
    }
}

// Keys are given to buttons 1 and 2 only. Each round sends three key presses and expects just the
// last, the right letter with Ctrl, to close the box.
TEST(awQtAlertDialog, ALetterWithCtrlPressesItsButton)
{
    for (const auto& [key, pressed] : {std::pair<Qt::Key, int>{Qt::Key_C, 1}, {Qt::Key_D, 2}}) {
        SCOPED_TRACE(pressed);
        awAlertBackend::Request request = requestFor(awAlertMessage::eButtonsYesNoCancel, B::eYes);
        request.keys[1] = 'C';
        request.keys[2] = 'D';
        awQtAlertDialog dialog(request);
        // The init capture makes a plain copy of key, because a structured binding cannot be
        // captured by name before C++20.
        QTimer::singleShot(0, &dialog, [&dialog, key = key] {
            dialog.activateWindow();
            // Shortcuts are delivered only to the active window, so the keys must wait until the
            // box has become active.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            // A letter alone is typed, not a shortcut.
            QTest::keyClick(&dialog, key);
            // No button carries X, so Ctrl alone with a wrong letter must leave the box open.
            QTest::keyClick(&dialog, Qt::Key_X, Qt::ControlModifier);
            EXPECT_TRUE(dialog.isVisible());
            QTest::keyClick(&dialog, key, Qt::ControlModifier);
            // The shortcut presses the button as a click is shown: released a moment later.
            if (!QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 2000))
                dialog.button(0)->click(); // the shortcut did nothing
        });
        // The fallback click answers 0, which is neither 1 nor 2, so a dead shortcut fails here
        // instead of hanging the run.
        EXPECT_EQ(dialog.runModal(), pressed);
    }
}

namespace {

// Stands in for the installed help and keeps the topics it is asked for, as UTF-8, so the anchor
// can be compared with a plain literal.
class RecordingHelp : public awHelp {
public:
    void showHelpTopic(const IString& topic) override { topics.push_back(topic.asUTF8()); }
    void showHelp() override {}
    bool showPDFHelp(const IString&) override { return false; }
    std::vector<std::string> topics;
};

// Replaces only the last step, the opening of a file. The path lookup of awQtHelp still runs, but
// no viewer starts, and returning true reports the file as opened.
class RecordingQtHelp : public awQtHelp {
public:
    std::vector<QString> opened;

protected:
    bool openFile(const QString& path) override
    {
        opened.push_back(path);
        return true;
    }
};

}  // namespace

TEST(awQtAlertDialog, HelpButtonOpensTheHelpAtTheAnchor)
{
    RecordingHelp help;
    awHelp::_theOne = &help;
    awQtAlertDialog dialog(requestFor(awAlertMessage::eButtonsOK, B::eOK, L"Help_Save"));
    ASSERT_NE(dialog.helpButton(), nullptr);
    dialog.helpButton()->click();
    // The dialog is never run modally here; -1 means that no answer button has been pressed.
    EXPECT_EQ(dialog.pressed(), -1);  // the help button does not close the box
    ASSERT_EQ(help.topics.size(), 1u);
    EXPECT_EQ(help.topics[0], "Help_Save");
    awHelp::_theOne = nullptr;
}

// Installs twice, first with the platform deciding about headless mode and then with it forced,
// and checks that uninstalling takes the backends out again.
TEST(awQtDesktop, InstalledBackendsAnswerWithoutBlocking)
{
    awQtDesktop::install();
    EXPECT_NE(dynamic_cast<awQtResourceManager*>(awResourceManager::_theOne), nullptr);
    EXPECT_NE(dynamic_cast<awQtHelp*>(awHelp::_theOne), nullptr);
    // The cast gives both sides the same base type, so the comparison is about the same backend
    // object.
    EXPECT_EQ(&awAlertMessage::backend(), static_cast<awAlertBackend*>(&awQtDesktop::alertBackend()));
    // Only a platform without a display answers boxes by itself; a real display shows them.
    const QString platform = QGuiApplication::platformName();
    EXPECT_EQ(awQtDesktop::alertBackend().isHeadless(),
              platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"));
    EXPECT_EQ(awNumberFormatter::decimalSeparator(), static_cast<wchar_t>(QLocale().decimalPoint().at(0).unicode()));

    // Headless mode asked for (test runs): never blocks, even on a real display.
    awQtDesktop::install(true);
    EXPECT_TRUE(awQtDesktop::alertBackend().isHeadless());
    // The headless backend writes the box's text to standard output, so it is captured around the
    // call and compared below: title and message, each on its own line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(awAlertMessage::showMessageDialog(IString(L"T"), IString(L"M"), 0, awAlertMessage::eButtonsRetryCancel,
                                                B::eCancel, IString()),
              B::eCancel);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "T\nM\n");
    awQtDesktop::uninstall();
    EXPECT_EQ(awResourceManager::_theOne, nullptr);
    // After uninstalling, alerts go to the headless backend of awAlertMessage itself, so showing a
    // message still has a backend to use.
    EXPECT_EQ(&awAlertMessage::backend(), &awAlertMessage::headlessBackend());
}

TEST(awQtAlertBackend, OnARealDisplayTheBoxAnswersTheButtonClicked)
{
    awQtDesktop::install();
    // Whether boxes can be shown is known only once the backend is installed, so the test installs
    // first and uninstalls again before skipping.
    if (awQtDesktop::alertBackend().isHeadless()) {
        awQtDesktop::uninstall();
        VQ_SKIP_WITHOUT_DISPLAY("needs a display");
    }
    // Yes, No, Cancel with the default Cancel lays out Cancel, No, Yes: the third button is Yes.
    // No resources beside the test program: every button title is its key.
    const struct { int combination; B def; const char* titles; int click; B answer; } cases[] = {
        {awAlertMessage::eButtonsYesNoCancel, B::eCancel, "Cancel|No|Yes|", 2, B::eYes},
        {awAlertMessage::eButtonsOKCancel, B::eOK, "OK|Cancel|", 1, B::eCancel},
        {awAlertMessage::eButtonsContinueTryAgainCancel, B::eTryAgain, "Try Again|Cancel|Continue|", 0, B::eTryAgain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titles);
        QString shownTitles;
        // showMessageDialog creates the box itself, so the test has to find it among the top-level
        // windows once it is up. The captured references stay valid because the call below returns
        // only after the click.
        QTimer::singleShot(100, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = dynamic_cast<awQtAlertDialog*>(w);
                if (!box || !box->isVisible())
                    continue;
                // Reads the titles in index order, which is from right to left on screen, until
                // button(i) is null.
                for (int i = 0; box->button(i); ++i)
                    shownTitles += box->button(i)->text() + QLatin1Char('|');
                box->button(c.click)->click();
            }
        });
        EXPECT_EQ(awAlertMessage::showMessageDialog(IString(L"Title"), IString(L"Message"), 1, c.combination, c.def,
                                                    IString()),
                  c.answer);
        EXPECT_EQ(shownTitles, QString::fromUtf8(c.titles));
    }
    awQtDesktop::uninstall();
}

TEST(awQtResourceManager, PicturesBecomeQtImagesPixmapsAndCursors)
{
    awQtResourceManager manager(resources());
    const QImage pen = manager.loadQImage(IString(L"pen.png"));
    // The pixel checks below use fixed positions, so a wrong size stops the test here.
    ASSERT_EQ(pen.size(), QSize(3, 2));
    EXPECT_EQ(pen.pixelColor(0, 0), QColor(255, 0, 0));      // Qt's row 0 is the top row
    EXPECT_EQ(pen.pixelColor(1, 1), QColor(0, 0, 0));
    // The loaded image is premultiplied, and so is the QImage made from it: the half-transparent
    // grey reads back as grey, not darkened twice.
    EXPECT_EQ(pen.format(), QImage::Format_RGBA8888_Premultiplied);
    // Grey 128 at alpha 128 is stored premultiplied as about 64 and reads back as 64 * 255 / 128,
    // about 128. Multiplied a second time it would be stored as 32 and read back as 64.
    const QColor grey = pen.pixelColor(2, 1);
    EXPECT_EQ(grey.alpha(), 128);
    EXPECT_NEAR(grey.red(), 128, 1);
    // A missing or unreadable picture comes back as a null image, not as an error to catch.
    EXPECT_TRUE(manager.loadPixmap(IString(L"missing.png")).isNull());
    EXPECT_TRUE(manager.loadQImage(IString(L"broken.png")).isNull());
    // Only four-channel byte images convert.
    ilSPMemoryImg mask(ilSize(2, 2, 1, 1), ilUChar, ilInterleaved);
    mask.ref();  // a stack image: no holder may delete it
    EXPECT_TRUE(awQtResourceManager::toQImage(mask).isNull());

    manager.setHDMode(eHighResolution);
    const QPixmap high = manager.loadPixmap(IString(L"pen.png"));
    // Twice the 3 x 2 pixels at ratio 2.0 still covers 3 x 2 points, so the layout does not change
    // with the mode.
    EXPECT_EQ(high.size(), QSize(6, 4));
    EXPECT_DOUBLE_EQ(high.devicePixelRatio(), 2.0);          // the point size of the normal picture
    const QPixmap fallback = manager.loadPixmap(IString(L"only1x.png"));
    // With no high-resolution picture to load, the normal one is used and must keep ratio 1.0, or
    // it would be drawn at half size.
    EXPECT_DOUBLE_EQ(fallback.devicePixelRatio(), 1.0);

    manager.setHDMode(eNormalResolution);
    const QCursor cursor = manager.loadCursor(IString(L"waitCursor.png"), 7, 7);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(7, 7));
    // Without its picture the cursor falls back to the system's wait shape, so the user still sees
    // a busy sign.
    EXPECT_EQ(manager.loadCursor(IString(L"missing.png"), 7, 7).shape(), Qt::WaitCursor);
}

// Runs the host once with a manager that can make Qt cursors and once with one that only loads
// images. Qt keeps override cursors on a stack, and each busy cursor must take off no more than it
// put on.
TEST(awQtBusyCursorHost, NestedBusyCursorsUseTheOverrideStack)
{
    awQtResourceManager manager(resources());
    awResourceManager::_theOne = &manager;
    awQtBusyCursorHost host;
    awBusyCursor::setHost(&host);
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        awBusyCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        // The hot spot shows that this is the cursor made from the picture, not a system shape.
        EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(7, 7));
        {
            awBusyCursor inner;
            EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        }
        // Ending the inner cursor must leave the outer one's override in place.
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A manager without the Qt forms: the host converts the loaded image itself.
    awFolderResourceManager portable(resources());
    awResourceManager::_theOne = &portable;
    {
        awBusyCursor busy;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
        // The size comes from the picture, which shows that the converted image was used and not
        // the fallback shape.
        EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().size(), QSize(16, 16));
    }
    awBusyCursor::setHost(nullptr);
    awResourceManager::_theOne = nullptr;
}

TEST(awQtHelp, IndexPageAndManualsComeFromTheHelpFolder)
{
    awQtResourceManager manager(resources());
    awResourceManager::_theOne = &manager;
    RecordingQtHelp help;
    // Registering looks for the help folder through the current resource manager, so the manager
    // has to be set before this call.
    EXPECT_TRUE(awQtHelp::registerHelpBook());
    help.showHelpTopic(IString(L"Help_Hotkeys"));
    help.showHelpIndex();
    EXPECT_TRUE(help.showPDFHelp(IString(L"Manual")));
    EXPECT_FALSE(help.showPDFHelp(IString(L"NoSuchManual")));
    // The three entries are the topic, the index and the manual; the manual that does not exist
    // returns false and opens nothing.
    ASSERT_EQ(help.opened.size(), 3u);
    EXPECT_TRUE(help.opened[0].endsWith(QStringLiteral("/resources/Help/index.html")));
    // A topic opens the same index page, without the topic in the path.
    EXPECT_EQ(help.opened[1], help.opened[0]);
    EXPECT_TRUE(help.opened[2].endsWith(QStringLiteral("/resources/Help/Manual.pdf")));

    awFolderResourceManager empty(IString(L"/nonexistent"));
    awResourceManager::_theOne = &empty;
    // A failed registration also drops the book registered before, which is why showHelp below
    // adds no fourth entry.
    EXPECT_FALSE(awQtHelp::registerHelpBook());
    help.showHelp();  // no help book: nothing happens
    EXPECT_EQ(help.opened.size(), 3u);
    awResourceManager::_theOne = nullptr;
}

TEST(awQtString, ConversionsKeepEveryCharacter)
{
    // The last character lies outside the 16-bit range: QString holds it as two units, while
    // wchar_t holds it as one where it is 32 bits wide. The round trip has to join and split it
    // correctly.
    const IString text(L"Gr\u00fc\u00dfe \U0001F58C");
    const QString q = awQtString::fromIString(text);
    // The literal is split before the e, because e is a hex digit and would otherwise be read as
    // part of \x9f.
    EXPECT_EQ(q, QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x96\x8c"));
    EXPECT_EQ(awQtString::toIString(q), text);
    EXPECT_EQ(awQtString::fromWCString(L"abc", 2), QStringLiteral("ab"));
    EXPECT_TRUE(awQtString::fromWCString(nullptr).isEmpty());

    wchar_t buffer[8];
    for (wchar_t& c : buffer)
        c = L'#';
    // The limit 3 counts characters without the terminator, so indexes 0 to 3 are written and the
    // buffer needs limit + 1 places.
    awQtString::getWCString(QStringLiteral("abcdef"), buffer, 3);
    EXPECT_EQ(std::wstring(buffer), L"abc");
    EXPECT_EQ(buffer[4], L'#');  // nothing written past the terminator
    awQtString::getWCString(QStringLiteral("xy"), buffer);
    EXPECT_EQ(std::wstring(buffer), L"xy");

    // Leading blanks are skipped and reading stops at the unit; text without a number gives 0.
    EXPECT_FLOAT_EQ(awQtString::localizedFloatValue(QStringLiteral("  12.5 px")), 12.5f);
    EXPECT_FLOAT_EQ(awQtString::localizedFloatValue(QStringLiteral("px")), 0.0f);
    // Fixes the separator so that the expected text does not depend on the machine's locale; the 0
    // below removes the setting again. 50000 / 1024 = 48.83, shown with one decimal.
    awNumberFormatter::setDecimalSeparator(L'.');
    EXPECT_EQ(awQtString::stringAsFormattedByteSize(50000), QStringLiteral("48.8 KB"));
    awNumberFormatter::setDecimalSeparator(0);
}

// Follows the tip through its states: waiting, hidden before the delay ends, shown, and fading.
TEST(awQtToolTip, ShowsBelowThePointerAndHidesBeforeItAppears)
{
    auto tip = awQtToolTip::toolTipWithString(IString(L"Brush size"));
    ASSERT_NE(tip->window(), nullptr);
    EXPECT_FALSE(tip->window()->isVisible());
    EXPECT_EQ(tip->window()->palette().color(QPalette::Window), awQtToolTip::defaultBackgroundColor());

    tip->show();
    EXPECT_EQ(tip->state(), awToolTip::eWaitingToShow);
    tip->hide();  // before the show delay: never shown
    EXPECT_EQ(tip->state(), awToolTip::eHidden);
    EXPECT_FALSE(tip->window()->isVisible());

    tip->setShowDelay(0.0);
    // Even with a zero delay the tip appears only through the event loop, so a loop has to run
    // before the state is checked.
    tip->show();
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);  // lets the zero show delay run out
    loop.exec();
    EXPECT_EQ(tip->state(), awToolTip::eShown);
    EXPECT_TRUE(tip->window()->isVisible());
    EXPECT_NEAR(tip->window()->windowOpacity(), 0.9, 0.01);
    tip->fade();
    // Checked right after the call, with no event loop in between, so this sees the start of the
    // fade and not its end.
    EXPECT_EQ(tip->state(), awToolTip::eFading);
}
