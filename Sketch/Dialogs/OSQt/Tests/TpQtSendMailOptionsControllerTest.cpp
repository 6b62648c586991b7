// The send-mail options dialog on real widgets (offscreen): Calculate measures each format once
// and disables itself, the format chosen afterwards is sent from the file already written; Cancel.
// The mail manager's Linux side hands the file to xdg-email, which the process manager finds
// along PATH (a stand-in script here) and starts on its own.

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

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace qtsendmailtest {

// Takes the place of the code that saves a sketch for mailing: each call writes a 2048-byte file
// and records its suffix, so a test can tell how often and in which order formats were written.
struct CountingWriter {
    awTest::TempFolder folder{"vqSendMail"};
    std::vector<std::string> written;
    // The returned function holds a pointer to this object, which therefore has to outlive the
    // controller it is given to; the test declares it first for that reason.
    TpSendMailOptionsController::FileWriter writer()
    {
        // The document is ignored. The written file's path goes back through the last argument,
        // and true reports success.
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
            // A second measuring would add entries to written, which is compared as a whole after
            // the run.
            QTest::mouseClick(options.calculateButton(), Qt::LeftButton); // disabled: nothing
            // The label now holds the format's name on its first line and the measured size after
            // it.
            const QString jpeg = options.formats()->button(TpSendMailOptionsController::eJPEG)->text();
            EXPECT_TRUE(jpeg.startsWith(QStringLiteral("JPEG\n"))) << jpeg.toStdString();
            EXPECT_TRUE(jpeg.contains(QStringLiteral("KB"))) << jpeg.toStdString();
            QTest::mouseClick(options.formats()->button(TpSendMailOptionsController::eJPEG), Qt::LeftButton, {},
                              QPoint(6, 6));
            QTest::mouseClick(options.sendButton(), Qt::LeftButton);
        });
    EXPECT_TRUE(sent);
    // Three entries even after Send: the JPEG measured by Calculate is the one sent, without a
    // fourth write.
    EXPECT_EQ(files.written, (std::vector<std::string>{"jpg", "png", "tif"}));
    EXPECT_EQ(std::string(options.suffix().asUTF8()), "jpg");
    awString::IString path;
    ASSERT_TRUE(options.getTemporaryFilePath(path));
    EXPECT_EQ(std::string(path.asUTF8()), files.folder / "drawing.jpg");

    // The same controller is shown again. Cancelling returns false and leaves the suffix at the
    // format sent before.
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
    // Records the command instead of starting it, and returns starts as the outcome. The launcher
    // is static and refers to locals here, so it is reset before the test ends.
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
    // The path is an argument of its own after --attach, with no quoting added.
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("--attach"), QString::fromStdString(folder / "Sketch.tif")}));
    EXPECT_TRUE(alerts.titles.empty());

    // The launcher sees this variable by reference, so the same one now reports a failed start.
    starts = false;
    EXPECT_FALSE(mail.sendFile(path));
    EXPECT_EQ(alerts.titles, (std::vector<std::string>{"Unable to send the current sketch."}));

    // No file: a log line, no alert, nothing started.
    program.clear();
    // program was cleared first because it still held the name from the sends above; staying empty
    // proves that the launcher was not called.
    EXPECT_FALSE(mail.sendFile(awString::IString((folder / "missing.tif").c_str(), awString::eUTF8)));
    EXPECT_TRUE(program.isEmpty());
    // Still only the alert from the failed start.
    EXPECT_EQ(alerts.titles.size(), 1u);
    TpQtMailManager::sSetLauncher(nullptr);
}

namespace qtsendmailtest {

// PATH for the life of the object.
class MailPathFor {
public:
    // Notes whether PATH was set at all, as an unset variable and an empty one have to be restored
    // differently.
    explicit MailPathFor(const std::string& path)
    {
        const char* old = std::getenv("PATH");
        m_had = old != nullptr;
        // Copied before setenv runs, since changing the variable may invalidate the pointer that
        // getenv returned.
        m_old = old ? old : "";
        ::setenv("PATH", path.c_str(), 1);
    }
    // Puts the old value back, or removes the variable again if there was none, even when an
    // ASSERT leaves the scope early.
    ~MailPathFor()
    {
        if (m_had)
            ::setenv("PATH", m_old.c_str(), 1);
        else
            ::unsetenv("PATH");
    }

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace qtsendmailtest

TEST(TpQtMailManager, XdgEmailIsFoundAlongThePathAndStartedOnItsOwn)
{
    awTest::TempFolder folder{"vqSendMailPath"};
    ASSERT_EQ(::mkdir((folder / "bin").c_str(), 0700), 0);
    // An existing folder without the program, for the case below where the search finds nothing.
    ASSERT_EQ(::mkdir((folder / "empty").c_str(), 0700), 0);
    ASSERT_TRUE(awTest::writeFile(folder / "Sketch.tif", "tiff"));
    // The stand-in writes its arguments, one a line, then renames the file into place (its PATH
    // holds only itself).
    const std::string out = folder / "arguments";
    // A rename within one folder is atomic, so the wait below sees either no file or the complete
    // list, never half of it.
    ASSERT_TRUE(awTest::writeFile(folder / "bin/xdg-email",
                                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + ".part' && /bin/mv '" + out + ".part' '" + out +
                                      "'\n"));
    // The search along PATH accepts only files that may be executed.
    ASSERT_EQ(::chmod((folder / "bin/xdg-email").c_str(), 0700), 0);
    TpQtMailManager::sSetLauncher(nullptr); // the process manager
    qtdialogtest::CountingAlerts alerts;
    TpQtMailManager& mail = TpQtMailManager::sTheOne();
    const awString::IString path((folder / "Sketch.tif").c_str(), awString::eUTF8);
    {
        // PATH is changed only around the send; the old value is back before the wait starts.
        MailPathFor bin(folder / "bin");
        EXPECT_TRUE(mail.sendFile(path));
    }
    std::string arguments;
    // The script runs on its own after sendFile has returned, so its output is polled for up to 10
    // seconds. The assignment keeps the last text read for the comparison below.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(arguments = awTest::readFile(out)).empty(); }, 10000));
    // The shell's printf repeats its format for each argument, so two arguments give two lines.
    EXPECT_EQ(arguments, "--attach\n" + (folder / "Sketch.tif") + "\n");
    EXPECT_TRUE(alerts.titles.empty());

    // Not installed: the failure alert with only the help sentence.
    {
        MailPathFor empty(folder / "empty");
        EXPECT_FALSE(mail.sendFile(path));
    }
    EXPECT_EQ(alerts.titles, (std::vector<std::string>{"Unable to send the current sketch."}));
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], "For assistance, refer to the online help.");
}
