// The gallery window as a person uses it, on a real X screen, over a fake controller that records
// the window's calls: open and save set-ups, the extension a saved name gets, the replace
// question, double clicks, the redraw after a rebuild; the frames drawn from the build-time
// pieces over the background picture (a screenshot goes to VQ_SCREENSHOT_DIR when set); the
// format accessory, the device format's confirmation, and the Linux controller putting the
// accessory in for a save only.

#include "TpQtGalleryDialog.h"

#include "TpGalleryController.h"
#include "TpGalleryImage.h"
#include "TpHeadlessWindowController.h"
#include "TpLagoonPictureResources.h"
#include "TpQtGalleryController.h"
#include "TpQtGalleryImageView.h"
#include "TpQtGallerySaveAccessory.h"
#include "awAlertMessage.h"
#include "awImageFileManager.h"
#include "awQtString.h"
#include "awTestDisplay.h"
#include "awTestTempFolder.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Stands between the dialog and a cloud that is not there: the base class keeps its own logic,
// while the hooks it calls are passed to the dialog or answered from the fields. The dialog
// pointer is used unchecked, so it must be set before the window is worked.
class FakeGalleryWindowController final : public TpGalleryController {
public:
    explicit FakeGalleryWindowController(TpSketchWindowController* windowController = nullptr)
        : TpGalleryController(windowController)
    {
    }
    TpQtGalleryDialog* dialog = nullptr;
    // The paths that count as taken. Empty by default, so a save asks about replacing only in a
    // test that fills it.
    std::vector<std::string> existing;
    int oks = 0;
    bool exitedOk = false;
    bool exited = false;

    void onOkCounted() { ++oks; }

protected:
    bool doModal(const awString::IString&, bool, TpSaveOptionController*) override { return false; }
    // Records how the window was left before ending its modal loop. The value given to endModal
    // becomes the result of exec, which the tests read as 1 for OK and 0 for cancel.
    void exitModal(bool ok) override
    {
        exited = true;
        exitedOk = ok;
        if (ok)
            ++oks;
        dialog->endModal(ok);
    }
    bool deleteFromCloud(const awString::IString&) override { return false; }
    void updateView() override { dialog->loadGalleryImage(); }
    void updateDocumentName(const awString::IString& name) override
    {
        dialog->updateDocumentName(awQtString::fromIString(name));
    }
    void enableOK(bool on) override { dialog->enableOK(on); }
    awString::IString generateCloudPath(const awString::IString& name) override
    {
        // Puts the name behind a fixed folder, so "cat.tif" becomes "/cloud/Documents/cat.tif".
        // Entries in existing must be written in this form, because fileExistsAtPath compares
        // whole strings, case included.
        return awString::IString((std::string("/cloud/Documents/") + name.asUTF8()).c_str(), awString::eUTF8);
    }
    bool fileExistsAtPath(const awString::IString& path) const override
    {
        for (const std::string& e : existing)
            if (e == path.asUTF8())
                return true;
        return false;
    }
};

// Answers alerts in place of a person for as long as it lives: the constructor installs it as the
// backend and the destructor removes it. Questions are answered at once, without a window, and
// their texts kept in the order asked.
class GalleryReplaceAnswer final : public awAlertBackend {
public:
    GalleryReplaceAnswer() { awAlertMessage::setBackend(this); }
    ~GalleryReplaceAnswer() override { awAlertMessage::setBackend(nullptr); }
    // The button titled answer; a button without its own title goes by its kind.
    int run(const Request& request) override
    {
        titles.push_back(request.title.asUTF8());
        messages.push_back(request.message.asUTF8());
        for (int i = 0; i < request.count; ++i) {
            std::string title = request.titles[i].asUTF8();
            if (title.empty())
                title = request.buttons[i] == awAlertMessage::eOK       ? "OK"
                        : request.buttons[i] == awAlertMessage::eCancel ? "Cancel"
                                                                        : "";
            if (title == answer)
                return i;
        }
        // With no button matching answer, the first one is taken, so a misspelt answer does not
        // fail by itself; check the recorded texts as well.
        return 0;
    }
    void beep() override {}
    std::vector<std::string> titles, messages;
    std::string answer = "Cancel";
};

// The options behind Settings: which formats have some, and the dialogs asked for.
class GalleryFakeOptions final : public TpSavePanelFormats::Options {
public:
    bool hasSaveOption(const awString::IString& format) override
    {
        // These two formats are the ones for which the accessory test expects an enabled Settings
        // button.
        const std::string f = format.asUTF8();
        return f == "JPEG" || f == "QVX";
    }
    bool showDialog(const awString::IString& format) override
    {
        shown.push_back(format.asUTF8());
        return true;
    }
    std::vector<std::string> shown;
};

// "Save for iOS Resolution" for the life of the object.
class GalleryDeviceSize {
public:
    // The old value is read in the initialiser, before the body overwrites it. The preference is
    // found by name and outlives the test, so without the destructor's restore one test's size
    // would carry over into the next.
    explicit GalleryDeviceSize(int value) : m_old(*awUserPreferenceInt::sCreate(L"Save for iOS Resolution", 4))
    {
        *awUserPreferenceInt::sCreate(L"Save for iOS Resolution", 4) = value;
    }
    ~GalleryDeviceSize() { *awUserPreferenceInt::sCreate(L"Save for iOS Resolution", 4) = m_old; }

private:
    int m_old;
};

// The window's tests need a real X screen (label gl).
static bool galleryOnScreen() { return QGuiApplication::platformName() == QStringLiteral("xcb"); }

// Wires one dialog to one fake controller. The controller is declared before the dialog, so the
// dialog is destroyed first and never outlives the controller it was given.
class TpQtGalleryDialogTest : public ::testing::Test {
protected:
    // The fixture's members, the dialog among them, are already built when this runs, so a
    // QApplication has to exist even where the test is then skipped.
    void SetUp() override
    {
        if (!galleryOnScreen())
            VQ_SKIP_WITHOUT_DISPLAY("the gallery window needs an X display");
        controller.dialog = &dialog;
        dialog.setController(&controller);
    }
    std::string thumb(const std::string& name)
    {
        // The name becomes part of the file name: "tif_doc1" gives "TNtif_doc1.png", which the
        // open test looks for in the pressed URL.
        const std::string path = folder / ("TN" + name + ".png");
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(128, 96, 1, 4), ilUChar, ilInterleaved));
        // Bytes in memory on a little-endian machine are 20 60 C0 FF, so the thumbnail shows as
        // red 0x20, green 0x60, blue 0xC0. The frame test compares with exactly that colour.
        const std::uint32_t blue = 0xFFC06020u;
        EXPECT_EQ(image->fillTile3D(0, 0, 0, 128, 96, 1, &blue), ilStatusOK);
        EXPECT_TRUE(awImageFileManager::makeMeTheOne()->saveFlattenedImageToFile(
            *image, awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)), "PNG", nullptr));
        return path;
    }
    void listThumbnails(int count)
    {
        aw::vector<ICloudQueryObserver::FileInfo> files;
        for (int i = 0; i < count; ++i) {
            const std::string path = thumb("tif_doc" + std::to_string(i));
            const std::string doc = "/cloud/Documents/doc" + std::to_string(i) + ".tif";
            // The three strings are the document's URL, its thumbnail's path and the name shown.
            // Document i gets thumbnail i, so a press on the second thumbnail must select
            // doc1.tif.
            files.push_back({awString::IString(doc.c_str(), awString::eUTF8),
                             awString::IString(path.c_str(), awString::eUTF8),
                             awString::IString(("doc" + std::to_string(i) + ".tif").c_str(), awString::eUTF8)});
        }
        controller.receiveCloudFiles(files);
    }
    // Runs the window; act runs once it shows.
    int run(std::function<void()> act)
    {
        // The timer is queued before exec and fires from inside the modal loop. exec blocks until
        // the window is ended, so act has to finish by closing it through OK, Cancel or a double
        // click; otherwise run does not return.
        QTimer::singleShot(0, &dialog, [act] { act(); });
        return dialog.exec();
    }

    // The pictures as the program's resources folder serves them.
    TpLagoonPictureResources resources;
    awTest::TempFolder folder{"vqGalleryWindow"};
    FakeGalleryWindowController controller;
    TpQtGalleryDialog dialog;
};

TEST_F(TpQtGalleryDialogTest, OpenModeHidesTheNameAndWaitsForAPress)
{
    listThumbnails(7);
    dialog.setup(true, QString(), false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open (iCloud)"));
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("Open"));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(dialog.nameField()->isHidden());
    EXPECT_TRUE(dialog.formatBox()->isHidden());
    EXPECT_EQ(dialog.gotoButton()->text(), QStringLiteral("Go to Local Browser"));

    const int code = run([&] {
        // Waiting for the timed redraw makes sure the thumbnails have been laid out before points
        // are pressed.
        TpQtGalleryImageView* view = dialog.imageView();
        // The first drawing rebuilds the picture; one redraw follows 50 ms later.
        EXPECT_TRUE(QTest::qWaitFor([view] { return view->timedRedraws() >= 1; }, 5000));
        // Empty space opens nothing; a press on the second thumbnail selects it.
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(controller.oks, 0);
        // Columns start at x = 24 and are 152 apart, so the second begins at 176. The press at
        // (236, 74) is 60 points into its 128-point-wide thumbnail.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(24 + 152 + 60, 24 + 50));
        EXPECT_TRUE(dialog.okButton()->isEnabled());
        EXPECT_EQ(dialog.documentName()->text(), QStringLiteral("doc1.tif"));
        QTest::qWait(60);
        dialog.grab().save(QString::fromStdString(folder / "gallery.png"));
        // A second click a little away from where the first was let go opens nothing, even if
        // the desktop calls the pair a double click.
        const QPoint near(24 + 152 + 64, 24 + 52);
        // Built by hand because QTest::mouseDClick would bring its own first click at the same
        // point. Here the first click was at (236, 74) and the second comes at (240, 76), 4 points
        // right and 2 down. sendEvent delivers at once, so the count can be read on the next line.
        QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(near), QPointF(view->mapTo(view->window(), near)),
                           QPointF(view->mapToGlobal(near)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &second);
        EXPECT_EQ(controller.oks, 0);
        // Both clicks at one point open the document. This also ends the modal loop, so it has to
        // come last.
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(24 + 152 + 60, 24 + 50));
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(controller.oks, 1);
    EXPECT_EQ(std::string(controller.getSelectedImageURL().asUTF8()), "/cloud/Documents/doc1.tif");
    // The pressed URL holds the thumbnail's URL, also after a rebuild.
    TpGalleryImage* picture = dialog.imageView()->galleryImage();
    ASSERT_NE(picture, nullptr);
    const std::string pressed = picture->pressedURL().asUTF8();
    EXPECT_EQ(pressed.substr(pressed.rfind('/') + 1), "TNtif_doc1.png");
    // The picture pointer fetched above is used again after the rebuild, so the test relies on the
    // view keeping the same TpGalleryImage object and refilling it.
    dialog.loadGalleryImage();
    EXPECT_EQ(std::string(picture->pressedURL().asUTF8()), pressed);
}

TEST_F(TpQtGalleryDialogTest, SaveModeGivesTheNameAnAllowedExtension)
{
    // An empty typed leaves the default name alone. An extension outside the allowed list is kept
    // as part of the name and the first allowed type is added, so "picture.jpg" becomes
    // "picture.jpg.tif"; "picture.png" is allowed and stays as it is.
    struct Case {
        QString defaultName;
        QString typed;
        std::string saved;
    } cases[] = {
        {QString(), QString(), "/cloud/Documents/untitled.tif"},
        {QStringLiteral("picture"), QString(), "/cloud/Documents/picture.tif"},
        {QStringLiteral("picture"), QStringLiteral("picture.jpg"), "/cloud/Documents/picture.jpg.tif"},
        {QStringLiteral("picture"), QStringLiteral("picture.png"), "/cloud/Documents/picture.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        // Each case gets a new controller and window, so no name or selection comes over from the
        // one before. The window is declared second and therefore destroyed first.
        FakeGalleryWindowController save;
        TpQtGalleryDialog window;
        save.dialog = &window;
        window.setController(&save);
        window.setup(false, c.defaultName, false);
        window.setAllowedFileTypes({QStringLiteral("tif"), QStringLiteral("png")});
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Save (iCloud)"));
        EXPECT_FALSE(window.nameField()->isHidden());
        EXPECT_TRUE(window.deleteButton()->isHidden());
        QTimer::singleShot(0, &window, [&] {
            if (!c.typed.isEmpty()) {
                // Selecting the text first makes the typing replace the default name; otherwise
                // the keys would be added to it.
                window.nameField()->selectAll();
                QTest::keyClicks(window.nameField(), c.typed);
            }
            QTest::mouseClick(window.okButton(), Qt::LeftButton);
        });
        EXPECT_EQ(window.exec(), 1);
        EXPECT_EQ(std::string(save.getSelectedImageURL().asUTF8()), c.saved);
    }
}

TEST_F(TpQtGalleryDialogTest, AnExistingNameAsksBeforeReplacing)
{
    GalleryReplaceAnswer alerts;
    // The dialog is given just "cat". The match comes about after the allowed extension and the
    // folder have been added.
    controller.existing = {"/cloud/Documents/cat.tif"};
    dialog.setup(false, QStringLiteral("cat"), false);
    dialog.setAllowedFileTypes({QStringLiteral("tif")});
    const int code = run([&] {
        // Both answers are tried within one run of the window. The click and the fake alert finish
        // before the next line, so the window's state can be checked straight away.
        alerts.answer = "Cancel";
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()); // stays
        EXPECT_FALSE(controller.exited);
        alerts.answer = "Replace";
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(code, 1);
    // Two clicks, two questions: a refusal is not remembered, and the second OK asks again.
    ASSERT_EQ(alerts.titles.size(), 2u);
    EXPECT_EQ(alerts.titles[0], "\"cat.tif\" already exists. Do you want to replace it?");
    EXPECT_EQ(controller.oks, 1);
}

TEST_F(TpQtGalleryDialogTest, ADoubleClickInSaveModeOpensNothingAndCloseCancels)
{
    listThumbnails(3);
    dialog.setup(false, QStringLiteral("x"), false);
    const int code = run([&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.imageView()->timedRedraws() >= 1; }, 5000));
        // The point (84, 74) lies on the first thumbnail, so it is the save mode and not a miss
        // that keeps the double click from opening anything.
        QTest::mouseDClick(dialog.imageView(), Qt::LeftButton, {}, QPoint(24 + 60, 24 + 50));
        EXPECT_EQ(controller.oks, 0);
        dialog.close(); // the close button cancels
    });
    EXPECT_EQ(code, 0);
    // Both flags are needed: exitedOk is false from the start, and exited shows that closing
    // really went through the controller.
    EXPECT_TRUE(controller.exited);
    EXPECT_FALSE(controller.exitedOk);
}

// The colour at a point of the view, as the window shows it (the background under the picture).
static QColor galleryShownAt(TpQtGalleryDialog& window, const QImage& shot, QPoint inView)
{
    // The grabbed picture is in device pixels while widget points are logical. At a ratio of 2 the
    // window point (30, 40) is read from pixel (60, 80).
    const QPoint at = window.imageView()->mapTo(&window, inView) * shot.devicePixelRatio();
    return shot.pixelColor(at);
}

TEST_F(TpQtGalleryDialogTest, FramesShowEachThumbnailsStateOverTheBackground)
{
    listThumbnails(7);
    dialog.setup(true, QString(), false);
    QImage shot;
    const int code = run([&] {
        TpQtGalleryImageView* view = dialog.imageView();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(QTest::qWaitFor([view] { return view->timedRedraws() >= 1; }, 5000));
        // The third pressed, the pointer over the second. The 128 x 96 thumbnails sit 16 points
        // down in their boxes: x from 24 (+152 a column), y from 40.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(24 + 304 + 60, 40 + 50));
        // The pointer leaves the pressed thumbnail for its neighbour, so the pressed and the
        // hovered frame are on screen together, with the first thumbnail left in its normal state.
        QTest::mouseMove(view, QPoint(24 + 152 + 60, 40 + 50));
        QTest::qWait(100);
        shot = dialog.grab().toImage();
        if (const char* out = std::getenv("VQ_SCREENSHOT_DIR"))
            shot.save(QString::fromUtf8(out) + QStringLiteral("/gallery-frames.png"));
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(code, 0);
    ASSERT_FALSE(shot.isNull());
    // Just left of each thumbnail: its frame's rim; far from any: the background picture.
    const QColor normal = galleryShownAt(dialog, shot, QPoint(23, 40 + 48));
    // The second thumbnail starts at x = 176, so this reads 175; the pressed one starts at 328 and
    // is read at 326. The height 88 is the middle of thumbnails reaching from 40 to 136, away from
    // the frames' corners.
    const QColor over = galleryShownAt(dialog, shot, QPoint(24 + 152 - 1, 40 + 48));
    const QColor pressed = galleryShownAt(dialog, shot, QPoint(24 + 304 - 2, 40 + 48));
    const QColor ground = galleryShownAt(dialog, shot, QPoint(6, 6));
    const QColor thumbnail = galleryShownAt(dialog, shot, QPoint(24 + 60, 40 + 50));
    EXPECT_EQ(thumbnail, QColor(0x20, 0x60, 0xC0));
    // The frames and the background come from picture files, so their colours are held to ranges.
    // The ranges keep the states apart: hovered needs red above 120, pressed needs it below 90.
    EXPECT_GT(normal.red(), 180) << normal.name().toStdString(); // light grey
    EXPECT_LT(std::abs(normal.red() - normal.blue()), 20) << normal.name().toStdString();
    EXPECT_GT(over.blue() - over.red(), 40) << over.name().toStdString(); // light blue
    EXPECT_GT(over.red(), 120) << over.name().toStdString();
    EXPECT_GT(pressed.blue(), 200) << pressed.name().toStdString(); // deep blue
    EXPECT_LT(pressed.red(), 90) << pressed.name().toStdString();
    EXPECT_LT(ground.red(), 110) << ground.name().toStdString(); // the dark wash
    EXPECT_GT(ground.red(), 40) << ground.name().toStdString();
}

TEST_F(TpQtGalleryDialogTest, TheFormatAccessoryLimitsTheNameAndOffersItsSettings)
{
    GalleryFakeOptions options;
    dialog.setup(false, QString(), false);
    // The dialog is set up for saving first, and the accessory then puts itself into the format
    // box. It is a local, destroyed before the options it points to would matter to anyone else
    // and before the fixture's dialog that is its parent.
    TpQtGallerySaveAccessory accessory(&dialog, awString::IString(L"TIFF"), &options);
    QStringList titles;
    for (int i = 0; i < accessory.formats()->count(); ++i)
        titles << accessory.formats()->itemText(i);
    // The order counts as well as the titles, since the steps below and two later tests choose
    // formats by index, with 5 as the device format.
    EXPECT_EQ(titles, (QStringList{"TIFF", "JPEG", "PNG", "BMP", "Adobe Photoshop PSD", "Velloquine iOS", "Tamzo TZD"}));
    EXPECT_EQ(dialog.accessoryView(), &accessory);
    EXPECT_EQ(accessory.parentWidget(), dialog.formatBox());
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("untitled.tif"));
    EXPECT_FALSE(accessory.settingsButton()->isEnabled());

    GalleryDeviceSize canvasSize(4); // the device format keeps the canvas: no question
    const int code = run([&] {
        // What one choice of format must lead to: the name in the field, whether Settings can be
        // pressed, and whether the device format is on.
        struct Step {
            int format;
            const char* name;
            bool settings;
            bool device;
        } steps[] = {
            {1, "untitled.jpg", true, false},
            {2, "untitled.png", false, false},
            {4, "untitled.psd", false, false},
            {0, "untitled.tif", false, false},
            {5, "untitled.qvx", true, true},
        };
        // Each step starts from the name the last one left, so the old extension has to be
        // replaced: "untitled.jpg" turns into "untitled.png", not "untitled.jpg.png". The device
        // format comes last because OK then saves in it.
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            accessory.formats()->setCurrentIndex(step.format);
            EXPECT_EQ(dialog.nameField()->text().toStdString(), step.name);
            EXPECT_EQ(accessory.settingsButton()->isEnabled(), step.settings);
            EXPECT_EQ(accessory.saveForiOS(), step.device);
            if (step.settings)
                QTest::mouseClick(accessory.settingsButton(), Qt::LeftButton);
        }
        if (const char* out = std::getenv("VQ_SCREENSHOT_DIR"))
            dialog.grab().save(QString::fromUtf8(out) + QStringLiteral("/gallery-save.png"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(code, 1);
    // Settings is pressed in two of the five steps, and each press must ask for the format chosen
    // at that moment.
    EXPECT_EQ(options.shown, (std::vector<std::string>{"JPEG", "QVX"}));
    EXPECT_EQ(std::string(accessory.fileTypeName().asUTF8()), "QVX");
    EXPECT_EQ(std::string(controller.getSelectedImageURL().asUTF8()), "/cloud/Documents/untitled.qvx");
}

TEST_F(TpQtGalleryDialogTest, TheDeviceFormatIsConfirmedWhenTheDrawingWillNotFit)
{
    TpHeadlessWindowController windowController(800, 600);
    // A size of 4 asks nothing, which the Cancel answer proves: a question would have kept the
    // window open. Sizes 3 and 0 ask, naming 4 and 6 layers. With no window controller, size 2 is
    // declined without a question.
    struct Case {
        int size;
        bool withWindowController;
        awAlertMessage::Button answer;
        int code;
        std::string question; // empty: none asked
    } cases[] = {
        {4, true, awAlertMessage::eCancel, 1, ""},
        {3, true, awAlertMessage::eCancel, 0, "A maximum of 4 layers is preserved. Additional top layers will be merged."},
        {0, true, awAlertMessage::eOK, 1, "A maximum of 6 layers is preserved. Additional top layers will be merged."},
        {2, false, awAlertMessage::eOK, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        FakeGalleryWindowController save(c.withWindowController ? &windowController : nullptr);
        TpQtGalleryDialog window;
        save.dialog = &window;
        window.setController(&save);
        window.setup(false, QStringLiteral("cat"), false);
        TpQtGallerySaveAccessory accessory(&window, awString::IString(L"TIFF"), nullptr);
        accessory.formats()->setCurrentIndex(5);
        ASSERT_TRUE(accessory.saveForiOS());
        // Set inside the loop, so the old size is back before the next case begins.
        GalleryDeviceSize size(c.size);
        GalleryReplaceAnswer alerts;
        // The title matches even a button without one of its own, because GalleryReplaceAnswer
        // falls back on the button's kind.
        alerts.answer = c.answer == awAlertMessage::eOK ? "OK" : "Cancel";
        QTimer::singleShot(0, &window, [&] {
            QTest::mouseClick(window.okButton(), Qt::LeftButton);
            // An accepted save has already closed the window. A declined one leaves it open, and
            // without this Cancel exec would not return; the expected 0 comes from here.
            if (window.isVisible()) // declined: the window stays until cancelled
                QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(window.exec(), c.code);
        // Compares the whole list, so a missing question, an extra one or another wording fails.
        // The replace question cannot mix in, as this controller's existing list is empty.
        EXPECT_EQ(alerts.messages, c.question.empty() ? std::vector<std::string>() : std::vector<std::string>{c.question});
    }
}

TEST_F(TpQtGalleryDialogTest, TheLinuxControllerPutsTheAccessoryInForASaveOnly)
{
    // Uses the real controller with the dialog it owns, not the fake one. showDialog blocks, so
    // the checks are queued on a timer before the call.
    TpQtGalleryController gallery(nullptr);
    TpQtGalleryDialog* window = gallery.dialog();
    bool sawAccessory = false;
    QTimer::singleShot(0, window, [&] {
        TpQtGallerySaveAccessory* accessory = window->accessoryView();
        ASSERT_NE(accessory, nullptr);
        sawAccessory = true;
        EXPECT_FALSE(window->formatBox()->isHidden());
        EXPECT_EQ(window->nameField()->text(), QStringLiteral("cat.tif"));
        accessory->formats()->setCurrentIndex(5);
        EXPECT_TRUE(gallery.savingForiOS());
        EXPECT_EQ(window->nameField()->text(), QStringLiteral("cat.qvx"));
        QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(gallery.showDialog(false, awString::IString(L"cat"), false, nullptr), TpGalleryController::eCancelled);
    // Shows that the queued checks got as far as finding the accessory.
    EXPECT_TRUE(sawAccessory);
    EXPECT_EQ(window->accessoryView(), nullptr);
    // The device format was chosen just before the cancel, so this checks that the choice goes
    // away with the accessory.
    EXPECT_FALSE(gallery.savingForiOS());

    // The same dialog is used again, now for opening, to see that the save left neither its
    // accessory nor a visible format box behind.
    QTimer::singleShot(0, window, [&] {
        EXPECT_EQ(window->accessoryView(), nullptr);
        EXPECT_TRUE(window->formatBox()->isHidden());
        QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(gallery.showDialog(true, awString::IString(), false, nullptr), TpGalleryController::eCancelled);
}
