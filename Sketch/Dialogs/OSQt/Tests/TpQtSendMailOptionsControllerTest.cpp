// The send-mail options dialog on real widgets (offscreen): Calculate measures each format once
// and disables itself, the format chosen afterwards is sent from the file already written; Cancel.
// The mail manager's Linux side hands the file to xdg-email.

#include "TpQtMailManager.h"
#include "TpQtSendMailOptionsController.h"

#include "QtDialogTestSupport.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace qtsendmailtest {

struct CountingWriter {
    awTest::TempFolder folder{"vqSendMail"};
    std::vector<std::string> written;
    TpSendMailOptionsController::FileWriter writer()
    {
        return [this](TpSketchDocument*, const awString::IString& suffix, awString::IString& path) {
            const std::string name = std::string("drawing.") + suffix.asUTF8();
            written.push_back(suffix.asUTF8());
            EXPECT_TRUE(awTest::writeFile(folder / name, std::string(2048, 'x')));
            path = awString::IString((folder / name).c_str(), awString::eUTF8);
            return true;
        };
    }
};

} // namespace qtsendmailtest

using namespace qtsendmailtest;

TEST(TpQtSendMailOptionsController, CalculateOnceThenTheChosenFormatIsTheFileWritten)
{
    CountingWriter files;
    TpQtSendMailOptionsController options(nullptr, files.writer());
    const bool sent = qtdialogtest::runWhileActing(
        options.dialog(), [&] { return options.showModalDialog(); }, [&] {
            EXPECT_TRUE(options.formats()->button(TpSendMailOptionsController::eTIFF)->isChecked());
            QTest::mouseClick(options.calculateButton(), Qt::LeftButton);
            EXPECT_FALSE(options.calculateButton()->isEnabled());
            QTest::mouseClick(options.calculateButton(), Qt::LeftButton); // disabled: nothing
            const QString jpeg = options.formats()->button(TpSendMailOptionsController::eJPEG)->text();
            EXPECT_TRUE(jpeg.startsWith(QStringLiteral("JPEG\n"))) << jpeg.toStdString();
            EXPECT_TRUE(jpeg.contains(QStringLiteral("KB"))) << jpeg.toStdString();
            QTest::mouseClick(options.formats()->button(TpSendMailOptionsController::eJPEG), Qt::LeftButton, {},
                              QPoint(6, 6));
            QTest::mouseClick(options.sendButton(), Qt::LeftButton);
        });
    EXPECT_TRUE(sent);
    EXPECT_EQ(files.written, (std::vector<std::string>{"jpg", "png", "tif"}));
    EXPECT_EQ(std::string(options.suffix().asUTF8()), "jpg");
    awString::IString path;
    ASSERT_TRUE(options.getTemporaryFilePath(path));
    EXPECT_EQ(std::string(path.asUTF8()), files.folder / "drawing.jpg");

    const bool cancelled = qtdialogtest::runWhileActing(
        options.dialog(), [&] { return options.showModalDialog(); },
        [&] { QTest::mouseClick(options.cancelButton(), Qt::LeftButton); });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(std::string(options.suffix().asUTF8()), "jpg");
}

TEST(TpQtMailManager, TheFileGoesToXdgEmailAndAFailedStartAlerts)
{
    awTest::TempFolder folder{"vqSendMailFile"};
    ASSERT_TRUE(awTest::writeFile(folder / "Sketch.tif", "tiff"));
    QString program;
    QStringList arguments;
    bool starts = true;
    TpQtMailManager::sSetLauncher([&](const QString& name, const QStringList& args) {
        program = name;
        arguments = args;
        return starts;
    });
    qtdialogtest::CountingAlerts alerts;
    TpQtMailManager& mail = TpQtMailManager::sTheOne();
    const awString::IString path((folder / "Sketch.tif").c_str(), awString::eUTF8);
    EXPECT_TRUE(mail.sendFile(path));
    EXPECT_EQ(program, QStringLiteral("xdg-email"));
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("--attach"), QString::fromStdString(folder / "Sketch.tif")}));
    EXPECT_TRUE(alerts.titles.empty());

    starts = false;
    EXPECT_FALSE(mail.sendFile(path));
    EXPECT_EQ(alerts.titles, (std::vector<std::string>{"Unable to send the current sketch."}));

    // No file: a log line, no alert, nothing started.
    program.clear();
    EXPECT_FALSE(mail.sendFile(awString::IString((folder / "missing.tif").c_str(), awString::eUTF8)));
    EXPECT_TRUE(program.isEmpty());
    EXPECT_EQ(alerts.titles.size(), 1u);
    TpQtMailManager::sSetLauncher(nullptr);
}
