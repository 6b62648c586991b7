// The gallery window as a person uses it, offscreen, over a fake controller that records the
// window's calls: open and save set-ups, the extension a saved name gets, the replace question,
// double clicks, and the redraw after a rebuild. One screenshot is kept for a look.

#include "TpQtGalleryDialog.h"

#include "TpGalleryController.h"
#include "TpGalleryImage.h"
#include "TpQtGalleryImageView.h"
#include "awAlertMessage.h"
#include "awImageFileManager.h"
#include "awQtString.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

class FakeGalleryWindowController final : public TpGalleryController {
public:
    FakeGalleryWindowController() : TpGalleryController(nullptr) {}
    TpQtGalleryDialog* dialog = nullptr;
    std::vector<std::string> existing;
    int oks = 0;
    bool exitedOk = false;
    bool exited = false;

    void onOkCounted() { ++oks; }

protected:
    bool doModal(const awString::IString&, bool, TpSaveOptionController*) override { return false; }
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

class GalleryReplaceAnswer final : public awAlertBackend {
public:
    GalleryReplaceAnswer() { awAlertMessage::setBackend(this); }
    ~GalleryReplaceAnswer() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        titles.push_back(request.title.asUTF8());
        for (int i = 0; i < request.count; ++i)
            if (std::string(request.titles[i].asUTF8()) == answer)
                return i;
        return 0;
    }
    void beep() override {}
    std::vector<std::string> titles;
    std::string answer = "Cancel";
};

class TpQtGalleryDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller.dialog = &dialog;
        dialog.setController(&controller);
    }
    std::string thumb(const std::string& name)
    {
        const std::string path = folder / ("TN" + name + ".png");
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(128, 96, 1, 4), ilUChar, ilInterleaved));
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
            files.push_back({awString::IString(doc.c_str(), awString::eUTF8),
                             awString::IString(path.c_str(), awString::eUTF8),
                             awString::IString(("doc" + std::to_string(i) + ".tif").c_str(), awString::eUTF8)});
        }
        controller.receiveCloudFiles(files);
    }
    // Runs the window; act runs once it shows.
    int run(std::function<void()> act)
    {
        QTimer::singleShot(0, &dialog, [act] { act(); });
        return dialog.exec();
    }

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
        TpQtGalleryImageView* view = dialog.imageView();
        // The first drawing rebuilds the picture; one redraw follows 50 ms later.
        EXPECT_TRUE(QTest::qWaitFor([view] { return view->timedRedraws() >= 1; }, 5000));
        // Empty space opens nothing; a press on the second thumbnail selects it.
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(controller.oks, 0);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(24 + 152 + 60, 24 + 50));
        EXPECT_TRUE(dialog.okButton()->isEnabled());
        EXPECT_EQ(dialog.documentName()->text(), QStringLiteral("doc1.tif"));
        QTest::qWait(60);
        dialog.grab().save(QString::fromStdString(folder / "gallery.png"));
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
    dialog.loadGalleryImage();
    EXPECT_EQ(std::string(picture->pressedURL().asUTF8()), pressed);
}

TEST_F(TpQtGalleryDialogTest, SaveModeGivesTheNameAnAllowedExtension)
{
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
    controller.existing = {"/cloud/Documents/cat.tif"};
    dialog.setup(false, QStringLiteral("cat"), false);
    dialog.setAllowedFileTypes({QStringLiteral("tif")});
    const int code = run([&] {
        alerts.answer = "Cancel";
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()); // stays
        EXPECT_FALSE(controller.exited);
        alerts.answer = "Replace";
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(code, 1);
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
        QTest::mouseDClick(dialog.imageView(), Qt::LeftButton, {}, QPoint(24 + 60, 24 + 50));
        EXPECT_EQ(controller.oks, 0);
        dialog.close(); // the close button cancels
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(controller.exited);
    EXPECT_FALSE(controller.exitedOk);
}
