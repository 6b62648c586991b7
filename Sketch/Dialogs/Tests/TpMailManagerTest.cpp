// The mail manager on a real document: the copies in its temporary folder, the options dialog's
// choice and the copy it already measured, the failure alert, and the folder removed at the end.
// The mail program is a fake that keeps the files it was handed.

#include "TpMailManager.h"

#include "DocumentTestSupport.h"
#include "TpSendMailOptionsController.h"
#include "TpServiceLink.h"
#include "awAlertMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace DocumentTestSupport;

namespace mailmanagertest {

// The fake replaces only the last step, handing over a file. Choosing the format, naming the copy
// and writing it remain the work of TpMailManager, so the tests can look at real files on disk.
class KeepingMailProgram final : public TpMailManager {
public:
    bool sendFile(const awString::IString& path) override
    {
        // The path is recorded before the result is returned, so a refused file is listed too.
        sent.push_back(path.asUTF8());
        return reachable;
    }
    std::vector<std::string> sent;
    bool reachable = true;
};

// The options dialog as the person answers it: Calculate first or not, then a format or Cancel.
struct MailAnswer {
    // The answers are static because sendSketch makes the dialog itself through the installed
    // maker, which leaves the test no object to set up beforehand. They outlast a test, so SetUp
    // resets them.
    static inline bool calculate = false;
    static inline TpSendMailOptionsController::Choice choice = TpSendMailOptionsController::eTIFF;
    static inline std::vector<std::string> writes;
};

class AnsweringMailOptions final : public TpSendMailOptionsController {
public:
    using TpSendMailOptionsController::TpSendMailOptionsController;
    // Has the signature sInstallMaker expects. The writer is captured by value because the lambda
    // is called after this function has returned and its parameter is gone.
    static TpSendMailOptionsController* sMake(TpSketchDocument* document, FileWriter writer)
    {
        // Every copy written on the dialog's behalf is counted.
        return new AnsweringMailOptions(document, [writer](TpSketchDocument* doc, const awString::IString& suffix,
                                                           awString::IString& path) {
            // Noted before the real writer runs, so the list holds attempts in call order,
            // including one that fails.
            MailAnswer::writes.push_back(suffix.asUTF8());
            return writer(doc, suffix, path);
        });
    }

protected:
    // Answers at once instead of showing a window. With calculate set it first measures, which
    // writes one copy for each of the three formats, and expects every size to be above zero.
    Choice runDialog() override
    {
        if (MailAnswer::calculate) {
            std::uint64_t sizes[3] = {};
            EXPECT_TRUE(calculateFileSizes(sizes));
            for (std::uint64_t size : sizes)
                EXPECT_GT(size, 0u);
        }
        return MailAnswer::choice;
    }
};

// Receives the alerts for as long as the object lives, and its destructor clears the backend
// again. A test declares it just before the step whose alert it wants to read.
class MailAlerts final : public awAlertBackend {
public:
    MailAlerts() { awAlertMessage::setBackend(this); }
    ~MailAlerts() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        titles.push_back(request.title.asUTF8());
        messages.push_back(request.message.asUTF8());
        return 0;
    }
    void beep() override {}
    std::vector<std::string> titles;
    std::vector<std::string> messages;
};

} // namespace mailmanagertest

using namespace mailmanagertest;

// Runs the manager against real documents and a private TMPDIR. The dialog maker and the installed
// manager are static, so SetUp puts both in place for each test and TearDown takes them out again.
class TpMailManagerTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        MailAnswer::calculate = false;
        MailAnswer::choice = TpSendMailOptionsController::eTIFF;
        MailAnswer::writes.clear();
        TpSendMailOptionsController::sInstallMaker(&AnsweringMailOptions::sMake);
        TpMailManager::sInstall(&mail);
    }
    void TearDown() override
    {
        // Done while the members are still alive: the mail folder lies inside the temporary one,
        // which is destroyed only after TearDown.
        mail.removeTemporaryFiles();
        TpMailManager::sInstall(nullptr);
        TpSendMailOptionsController::sInstallMaker(nullptr);
        DocumentFixture::TearDown();
    }
    // Gives bare file names in whatever order the file system returns them, so a caller expecting
    // several has to sort first. The folder must exist, because directory_iterator throws
    // otherwise.
    static std::vector<std::string> filesIn(const awString::IString& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(std::string(folder.asUTF8())))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // The order of these members matters. The variable takes its value from the folder's path, so
    // the folder has to be constructed first, and in destruction the manager goes before both.
    awTest::TempFolder temporary{"vqMailTmp"};
    awTest::ScopedEnv tmpdir{"TMPDIR", temporary.path().c_str()};
    KeepingMailProgram mail;
};

// A document without a file is mailed under the name Sketch. The second sending uses the same
// folder and the same name, so one file remains instead of a numbered series.
TEST_F(TpMailManagerTest, AnUnsavedDrawingMailedTwiceReplacesTheSameSketchFile)
{
    TpSketchDocument& doc = redDrawing(16);
    ASSERT_TRUE(mail.sendSketch(&doc));
    ASSERT_EQ(mail.sent.size(), 1u);
    // Kept in a variable of its own because temporaryDirectory() is empty once the folder has been
    // removed, and the last check still needs the path.
    const awString::IString folder = mail.temporaryDirectory();
    EXPECT_EQ(mail.sent[0], std::string((std::filesystem::path(folder.asUTF8()) / "Sketch.tif").string()));
    EXPECT_EQ(std::filesystem::path(folder.asUTF8()).parent_path(), temporary.path());

    ASSERT_TRUE(mail.sendSketch(&doc));
    EXPECT_EQ(mail.temporaryDirectory(), folder);
    EXPECT_EQ(mail.sent[1], mail.sent[0]);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"Sketch.tif"}));
    EXPECT_EQ(MailAnswer::writes.size(), 0u); // written by the sending, not the dialog

    // The application removes the folder at shutdown through the service link.
    ASSERT_TRUE(TpServiceLink::sPerform(TpServiceLink::eRemoveMailFiles));
    EXPECT_TRUE(mail.temporaryDirectory().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(std::string(folder.asUTF8())));
}

// The copies take the document's own file name with the suffix of their format, so portrait.tif is
// mailed as portrait.jpg. Measuring leaves a copy of each format in the mail folder, including a
// portrait.tif that is separate from the saved one in the work folder.
TEST_F(TpMailManagerTest, AFormatMeasuredWithCalculateIsSentWithoutWritingItAgain)
{
    TpSketchDocument& doc = redDrawing(16);
    ASSERT_TRUE(doc.saveAs(wide(work / "portrait.tif")));
    MailAnswer::calculate = true;
    MailAnswer::choice = TpSendMailOptionsController::eJPEG;
    ASSERT_TRUE(mail.sendSketch(&doc));
    EXPECT_EQ(MailAnswer::writes, (std::vector<std::string>{"jpg", "png", "tif"}));
    ASSERT_EQ(mail.sent.size(), 1u);
    EXPECT_EQ(std::filesystem::path(mail.sent[0]).filename(), "portrait.jpg");
    std::vector<std::string> files = filesIn(mail.temporaryDirectory());
    // The directory listing has no fixed order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"portrait.jpg", "portrait.png", "portrait.tif"}));
    // The document is still the saved TIFF.
    EXPECT_EQ(doc.path(), wide(work / "portrait.tif"));
}

// The cancelled sending comes first, while no mail folder exists yet, so the empty path shows that
// Cancel does not even create one. The failure that follows needs that state too, because the
// folder has to be made under the broken TMPDIR.
TEST_F(TpMailManagerTest, CancelSendsNothingAndAFailedCopyAlerts)
{
    TpSketchDocument& doc = redDrawing(16);
    MailAnswer::choice = TpSendMailOptionsController::eCancelled;
    EXPECT_FALSE(mail.sendSketch(&doc));
    EXPECT_TRUE(mail.sent.empty());
    EXPECT_TRUE(mail.temporaryDirectory().isEmpty());

    MailAlerts alerts;
    MailAnswer::choice = TpSendMailOptionsController::ePNG;
    {
        // The override is confined to this block, since the sending as TIFF further down has to
        // find a usable folder again.
        awTest::ScopedEnv nowhere("TMPDIR", (work / "no/such/folder").c_str());
        EXPECT_FALSE(mail.sendSketch(&doc));
    }
    EXPECT_TRUE(mail.sent.empty());
    ASSERT_EQ(alerts.titles.size(), 1u);
    EXPECT_EQ(alerts.titles[0], "Unable to send the current sketch.");
    EXPECT_EQ(alerts.messages[0],
              "Couldn't save the image to a temporary file.\n\nFor assistance, refer to the online help.");
    // A given reason is set before the help sentence with a blank line between them. Without one
    // the help sentence stands alone.
    EXPECT_EQ(std::string(TpMailManager::sFailureText(awString::IString()).asUTF8()),
              "For assistance, refer to the online help.");

    // Without a dialog the drawing goes as TIFF.
    TpSendMailOptionsController::sInstallMaker(nullptr);
    ASSERT_TRUE(mail.sendSketch(&doc));
    EXPECT_EQ(std::filesystem::path(mail.sent.back()).filename(), "Sketch.tif");
    // The copy is still written, but sendSketch passes on the refusal of the mail program. A null
    // document is refused as well.
    mail.reachable = false;
    EXPECT_FALSE(mail.sendSketch(&doc));
    EXPECT_FALSE(mail.sendSketch(nullptr));
}

// Both mail services depend on the installed manager: removing it withdraws sending and the
// clean-up alike.
TEST_F(TpMailManagerTest, SendMailIsOfferedWhileAManagerIsInstalled)
{
    EXPECT_TRUE(TpServiceLink::sCanPerform(TpServiceLink::eSendMail));
    TpMailManager::sInstall(nullptr);
    EXPECT_FALSE(TpServiceLink::sCanPerform(TpServiceLink::eSendMail));
    EXPECT_FALSE(TpServiceLink::sCanPerform(TpServiceLink::eRemoveMailFiles));
    TpMailManager::sInstall(&mail);
}

// The PSD format is kept only when no dialog could be shown, the document's file is a PSD and
// nothing has changed since it was saved. Once the document is dirty it goes as TIFF, still under
// its own name, layers.
TEST_F(TpMailManagerTest, AnUnchangedPsdDrawingGoesAsPsdWhenTheDialogCannotBeShown)
{
    TpSketchDocument& doc = redDrawing(16);
    ASSERT_TRUE(doc.saveAs(wide(work / "layers.psd")));
    ASSERT_FALSE(doc.isDirty());
    MailAnswer::choice = TpSendMailOptionsController::eNoDialog;
    ASSERT_TRUE(mail.sendSketch(&doc));
    ASSERT_EQ(mail.sent.size(), 1u);
    EXPECT_EQ(std::filesystem::path(mail.sent[0]).filename(), "layers.psd");
    EXPECT_TRUE(std::filesystem::exists(mail.sent[0]));

    // Changed since: TIFF.
    doc.setDirty(true);
    ASSERT_TRUE(mail.sendSketch(&doc));
    EXPECT_EQ(std::filesystem::path(mail.sent[1]).filename(), "layers.tif");
}
