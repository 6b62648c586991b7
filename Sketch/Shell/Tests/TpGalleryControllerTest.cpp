// The gallery's portable controller on a fake platform that records what the window was told:
// the results of its buttons, the selection by a pressed thumbnail or a typed name, the deletion
// with its question, and a report of the cloud's query.

#include "TpGalleryController.h"

#include "TpApplication.h"
#include "TpFileBrowserController.h"
#include "awAlertMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Stands in for the platform window without an event loop: doModal calls `person` on the spot, so
// the button handlers run while showDialog is still waiting, as they would under a real modal
// window. exitModal only notes the answer, and doModal hands it back once `person` has returned.
class GalleryUnderTest final : public TpGalleryController {
public:
    GalleryUnderTest() : TpGalleryController(nullptr) {}
    // What the person does while the window runs.
    std::function<void(GalleryUnderTest&)> person;
    // Calls in the order they arrived. Tests compare the whole list, so one extra or reordered
    // call fails them. Deletions go to `deleted` instead.
    std::vector<std::string> told;
    // Stays false unless exitModal(true) runs, so a `person` who presses nothing leaves a
    // cancelled window. It is not reset between runs; use a new gallery for each dialog.
    bool ok = false;
    bool deletes = true;
    std::vector<std::string> deleted;

    using TpGalleryController::enableOK;

protected:
    bool doModal(const awString::IString& defaultName, bool, TpSaveOptionController*) override
    {
        // The mode is asked of the controller here, so the entry also proves that showDialog had
        // set it before the window started.
        told.push_back(std::string("run ") + (isOpenMode() ? "open " : "save ") + defaultName.asUTF8());
        if (person)
            person(*this);
        return ok;
    }
    void exitModal(bool response) override
    {
        // This does not interrupt `person`: statements after the button press in the callable
        // still run before doModal returns.
        ok = response;
        told.push_back(response ? "exit ok" : "exit cancel");
    }
    bool deleteFromCloud(const awString::IString& path) override
    {
        // The path is noted before the answer is given, so a refused deletion is listed as well as
        // a successful one.
        deleted.push_back(path.asUTF8());
        return deletes;
    }
    void updateView() override { told.push_back("view"); }
    void updateDocumentName(const awString::IString& name) override { told.push_back(std::string("name ") + name.asUTF8()); }
    void enableOK(bool on) override { told.push_back(on ? "OK on" : "OK off"); }
    awString::IString generateCloudPath(const awString::IString& name) override
    {
        // Must keep the folder that galleryReport uses, so that a typed name and a pressed
        // thumbnail of the same document give one path.
        return awString::IString((std::string("/cloud/Documents/") + name.asUTF8()).c_str(), awString::eUTF8);
    }
    // Only cat.tif exists; the fileExists checks rely on dog.png being absent although the cloud
    // reports it.
    bool fileExistsAtPath(const awString::IString& path) const override { return path == L"/cloud/Documents/cat.tif"; }
};

// Takes over the process-wide alert backend for its own lifetime and leaves none installed
// afterwards, so two of these must not overlap.
class GalleryAlerts final : public awAlertBackend {
public:
    GalleryAlerts() { awAlertMessage::setBackend(this); }
    ~GalleryAlerts() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        titles.push_back(request.title.asUTF8());
        messages.push_back(request.message.asUTF8());
        // The test names a kind of button, but the caller expects a position in this request's
        // row, so the kind is looked up. A question without that button gets -1.
        for (int i = 0; i < request.count; ++i)
            if (request.buttons[i] == answer)
                return i;
        return -1;
    }
    void beep() override {}
    std::vector<std::string> titles, messages;
    awAlertMessage::Button answer = awAlertMessage::eOK;
};

// Makes one record per name, in the order document, thumbnail, name: "cat.tif" gives
// /cloud/Documents/cat.tif, /cloud/Thumbnails/TN_cat.tif.png and cat.tif.
aw::vector<ICloudQueryObserver::FileInfo> galleryReport(std::initializer_list<const char*> names)
{
    aw::vector<ICloudQueryObserver::FileInfo> files;
    for (const char* name : names) {
        const std::string n(name);
        files.push_back({awString::IString(("/cloud/Documents/" + n).c_str(), awString::eUTF8),
                         awString::IString(("/cloud/Thumbnails/TN_" + n + ".png").c_str(), awString::eUTF8),
                         awString::IString(n.c_str(), awString::eUTF8)});
    }
    return files;
}

// Has to spell the path exactly as galleryReport does, because the controller finds a document by
// its thumbnail's path.
awString::IString galleryThumb(const char* name)
{
    return awString::IString((std::string("/cloud/Thumbnails/TN_") + name + ".png").c_str(), awString::eUTF8);
}

} // namespace

// doModal can only answer yes or no, so the results 3 and 4 have to come from what the handlers
// left in the controller. The cases also show that the result and the selection are independent:
// Cancel keeps the pressed image, and OK with nothing selected still gives 1.
TEST(TpGalleryController, TheButtonsEndTheWindowWithTheirResults)
{
    struct Case {
        const char* what;
        void (*act)(GalleryUnderTest&);
        int result;
        const char* selected;
    } cases[] = {
        {"OK after a press", [](GalleryUnderTest& g) { g.changeSelection(galleryThumb("cat.tif"), true); g.onOk(); }, 1,
         "/cloud/Documents/cat.tif"},
        {"Cancel after a press",
         [](GalleryUnderTest& g) { g.changeSelection(galleryThumb("cat.tif"), true); g.onCancel(); }, 0,
         "/cloud/Documents/cat.tif"},
        {"go to local with the selection",
         [](GalleryUnderTest& g) { g.changeSelection(galleryThumb("dog.png"), true); g.onGotoLocal(); }, 3,
         "/cloud/Documents/dog.png"},
        {"move out", [](GalleryUnderTest& g) { g.onMoveOut(); }, 4, ""},
        {"a release selects nothing", [](GalleryUnderTest& g) { g.changeSelection(galleryThumb("cat.tif"), false); g.onOk(); },
         1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new controller for each case, since both the selection and `ok` would otherwise carry
        // over.
        GalleryUnderTest gallery;
        gallery.receiveCloudFiles(galleryReport({"cat.tif", "dog.png"}));
        gallery.person = c.act;
        EXPECT_EQ(gallery.showDialog(true, L"x", false, nullptr), c.result);
        EXPECT_EQ(std::string(gallery.getSelectedImageURL().asUTF8()), c.selected);
    }
}

TEST(TpGalleryController, APressSelectsTheDocumentAndShowsItsName)
{
    GalleryUnderTest gallery;
    gallery.receiveCloudFiles(galleryReport({"cat.tif", "dog.png"}));
    // The report has already logged a "view"; only the calls caused by the press are compared.
    gallery.told.clear();
    gallery.changeSelection(galleryThumb("dog.png"), true);
    EXPECT_EQ(gallery.told, (std::vector<std::string>{"OK on", "name dog.png"}));
    // The answer follows the current selection through fileExistsAtPath, so it changes with the
    // next press.
    EXPECT_FALSE(gallery.fileExists());
    gallery.changeSelection(galleryThumb("cat.tif"), true);
    EXPECT_TRUE(gallery.fileExists());
}

TEST(TpGalleryController, ATypedNameIsSavedInTheCloudsDocuments)
{
    GalleryUnderTest gallery;
    gallery.person = [](GalleryUnderTest& g) {
        // These checks run inside showDialog, which shows that the selection follows each
        // keystroke and does not wait for OK. An empty name clears it instead of leaving the bare
        // folder path.
        g.onSaveAsNameDidChange(L"a");
        EXPECT_EQ(std::string(g.getSelectedImageURL().asUTF8()), "/cloud/Documents/a");
        g.onSaveAsNameDidChange(L"");
        EXPECT_TRUE(g.getSelectedImageURL().isEmpty());
        g.onSaveAsNameDidChange(L"b.tif");
        g.onOk();
    };
    EXPECT_EQ(gallery.showDialog(false, L"untitled", false, nullptr), 1);
    EXPECT_FALSE(gallery.isOpenMode());
    // "a" turns OK on, the empty name turns it off, "b.tif" turns it on again, and onOk ends the
    // run. Unlike a press, typing never sends the name back to the window.
    EXPECT_EQ(gallery.told, (std::vector<std::string>{"run save untitled", "OK on", "OK off", "OK on", "exit ok"}));
    EXPECT_EQ(std::string(gallery.getSelectedImageURL().asUTF8()), "/cloud/Documents/b.tif");
}

TEST(TpGalleryController, DeletingAsksThenRemovesTheDocumentFromTheGrid)
{
    GalleryAlerts alerts;
    GalleryUnderTest gallery;
    gallery.receiveCloudFiles(galleryReport({"cat.tif", "dog.png", "owl.jpg"}));
    gallery.onDelete(); // nothing selected: no question
    EXPECT_TRUE(alerts.titles.empty());

    gallery.changeSelection(galleryThumb("dog.png"), true);
    alerts.answer = awAlertMessage::eCancel;
    gallery.onDelete();
    ASSERT_EQ(alerts.titles.size(), 1u);
    EXPECT_EQ(alerts.titles[0], "Are you sure you want to permanently erase the item from the iCloud Gallery?");
    EXPECT_EQ(alerts.messages[0], "You can't undo this action.");
    // The question was asked, but its Cancel stopped the controller before it reached the cloud.
    EXPECT_TRUE(gallery.deleted.empty());

    alerts.answer = awAlertMessage::eOK;
    gallery.deletes = false; // the cloud did not delete it: all stays
    gallery.onDelete();
    // A refused deletion must leave the list and the selection as they were, so that the same
    // document can be tried again below.
    EXPECT_EQ(gallery.getGalleryImageThumbnailURLs().size(), 3);
    EXPECT_FALSE(gallery.getSelectedImageURL().isEmpty());

    gallery.deletes = true;
    gallery.told.clear();
    gallery.onDelete();
    // Two entries for three questions: the refused attempt and the successful one. The cancelled
    // question never got this far.
    EXPECT_EQ(gallery.deleted, (std::vector<std::string>{"/cloud/Documents/dog.png", "/cloud/Documents/dog.png"}));
    const aw::vector<awString::IString> left = gallery.getGalleryImageThumbnailURLs();
    ASSERT_EQ(left.size(), 2);
    // The remaining thumbnails close up in their old order: owl.jpg moves from index 2 to index 1.
    EXPECT_EQ(left[1], galleryThumb("owl.jpg"));
    EXPECT_TRUE(gallery.getSelectedImageURL().isEmpty());
    EXPECT_EQ(gallery.told, (std::vector<std::string>{"OK off", "view"}));
}

TEST(TpGalleryController, AReportReplacesTheListsAndKeepsTheSelection)
{
    GalleryUnderTest gallery;
    gallery.receiveCloudFiles(galleryReport({"cat.tif", "dog.png"}));
    gallery.changeSelection(galleryThumb("cat.tif"), true);
    gallery.told.clear();
    // This report drops dog.png and puts a new document ahead of the selected one, so a selection
    // kept by index would now point at new.tif.
    gallery.receiveCloudFiles(galleryReport({"new.tif", "cat.tif"}));
    EXPECT_EQ(gallery.told, (std::vector<std::string>{"view"}));
    const aw::vector<awString::IString> urls = gallery.getGalleryImageThumbnailURLs();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0], galleryThumb("new.tif"));
    EXPECT_EQ(gallery.fileInfo(galleryThumb("dog.png")), nullptr);
    EXPECT_EQ(std::string(gallery.getSelectedImageURL().asUTF8()), "/cloud/Documents/cat.tif");
    // A thumbnail listed twice keeps its first document.
    gallery.addImageURL(galleryThumb("new.tif"), {L"/elsewhere", L"other"});
    // The second document for this thumbnail was ignored; overwriting would have made the name
    // "other".
    EXPECT_EQ(std::string(gallery.fileInfo(galleryThumb("new.tif"))->name.asUTF8()), "new.tif");
}

TEST(TpGalleryController, TheFileBrowsersGalleryRunsOneControllerPerQuestion)
{
    // Static, so that the maker can count without capturing anything.
    static int made = 0;
    TpGalleryController::sInstallMaker([](TpSketchWindowController*) -> TpGalleryController* {
        ++made;
        auto* gallery = new GalleryUnderTest;
        // The script is attached before the maker returns, because showOpen runs the dialog
        // straight away. The report arrives only while the window is up, so the list may be empty
        // when it opens.
        gallery->person = [](GalleryUnderTest& g) {
            g.receiveCloudFiles(galleryReport({"cat.tif"}));
            g.changeSelection(galleryThumb("cat.tif"), true);
            g.onOk();
        };
        return gallery;
    });
    std::unique_ptr<TpGalleryFileBrowserControllerImpl> browser = TpGalleryController::sMakeFileBrowser();
    EXPECT_EQ(browser->showOpen(), TpFileBrowserControllerImpl::eChosen);
    EXPECT_EQ(std::string(browser->getFilePath().asUTF8()), "/cloud/Documents/cat.tif");
    EXPECT_EQ(made, 1);
    TpGalleryController::sInstallMaker(nullptr);
    // The same browser object now gets no gallery, so the maker is consulted for each question and
    // not once when the browser is made.
    EXPECT_NE(browser->showOpen(), TpFileBrowserControllerImpl::eChosen); // no gallery: cancelled
    TpApplication::destroy();
}
