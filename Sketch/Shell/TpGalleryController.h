#pragma once
// The gallery: a modal window that shows the documents of the user's cloud as a grid of framed
// thumbnails, newest first. In open mode the person picks a document and opens it (or deletes
// it); in save mode they type a name under which the drawing goes into the cloud; in both they
// may leave for the system's file panels. This is its portable part: the lists of thumbnails and
// documents, the selection, the result and the window's actions. The platform class runs the
// window, listens to the cloud's query and makes cloud paths. The file browser makes one
// controller per question, shows it once and releases it. Main thread.

#include "TpCloudQuery.h"
#include "awMap.h"
#include "awStringIString.h"
#include "awVector.h"

#include <memory>

class TpGalleryFileBrowserControllerImpl;
class TpSaveOptionController;
class TpSketchWindowController;

class TpGalleryController {
public:
    // One cloud document: its file and the name shown for it.
    struct FileInfo {
        awString::IString path;
        awString::IString name;
    };

    // What showDialog answers.
    enum Result { eCancelled = 0, eOK = 1, eGotoLocal = 3, eMoveOut = 4 };

    // A new controller from the installed maker; null without one.
    static TpGalleryController* create(TpSketchWindowController* windowController);
    using Maker = TpGalleryController* (*)(TpSketchWindowController*);
    static void sInstallMaker(Maker maker);
    static void release(TpGalleryController* controller) { delete controller; }
    // The file browser's gallery: one controller from the maker per question, for the
    // application's window. Offered only with a cloud service (never on this platform).
    static std::unique_ptr<TpGalleryFileBrowserControllerImpl> sMakeFileBrowser();

    virtual ~TpGalleryController() = default;
    TpGalleryController(const TpGalleryController&) = delete;
    TpGalleryController& operator=(const TpGalleryController&) = delete;

    // Runs the window: the result when it ended with OK (or go-to-local, move-out), else 0.
    int showDialog(bool openMode, const awString::IString& defaultName, bool asCopy,
                   TpSaveOptionController* saveOptions);
    // Open mode: the chosen document; save mode: the cloud path of the typed name.
    awString::IString getSelectedImageURL() const { return m_selected; }
    bool isOpenMode() const { return m_openMode; }
    int result() const { return m_result; }
    TpSketchWindowController* windowController() const { return m_windowController; }

    // The thumbnails in display order.
    aw::vector<awString::IString> getGalleryImageThumbnailURLs() const { return m_images; }
    // Appends url; an entry already under url keeps its document.
    void addImageURL(const awString::IString& url, const FileInfo& info);
    void resetImageURLs();
    const FileInfo* fileInfo(const awString::IString& url) const { return m_files.findValue(url); }
    // A report of the cloud's query: both lists replaced in its order, the picture rebuilt; the
    // selection stays.
    void receiveCloudFiles(const aw::vector<ICloudQueryObserver::FileInfo>& files);

    // A pressed thumbnail selects its document: OK on, its name shown.
    void changeSelection(const awString::IString& url, bool pressed);
    // Save mode: an empty name turns OK off and clears the selection, else the name's cloud path.
    void onSaveAsNameDidChange(const awString::IString& name);
    void onOk();
    void onCancel();
    void onMoveOut();
    void onGotoLocal();
    // Asks, then deletes the selected document from the cloud and from the lists; nothing without
    // a selection, nothing changed when the deletion failed.
    void onDelete();
    bool fileExists() const { return fileExistsAtPath(m_selected); }

protected:
    explicit TpGalleryController(TpSketchWindowController* windowController) : m_windowController(windowController) {}

    virtual bool doModal(const awString::IString& defaultName, bool asCopy, TpSaveOptionController* saveOptions) = 0;
    virtual void exitModal(bool ok) = 0;
    virtual bool deleteFromCloud(const awString::IString& path) = 0;
    virtual void updateView() = 0;
    virtual void updateDocumentName(const awString::IString& name) = 0;
    // OK, and the delete and move buttons.
    virtual void enableOK(bool on) = 0;
    virtual awString::IString generateCloudPath(const awString::IString& name) = 0;
    virtual bool fileExistsAtPath(const awString::IString& path) const = 0;

private:
    TpSketchWindowController* m_windowController;
    aw::vector<awString::IString> m_images;
    aw::map<awString::IString, FileInfo> m_files;
    awString::IString m_selected;
    int m_result = eCancelled;
    bool m_openMode = true;
};
