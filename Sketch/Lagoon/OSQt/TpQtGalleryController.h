#pragma once
// The gallery controller on Linux: runs the gallery window, listens to the inert cloud's query
// (TpQtCloudService: nothing in the product, a fake source in tests) and makes, checks and
// deletes cloud paths through it. Installed as the gallery's maker by sInstall; the file
// browser only makes one while a cloud service is offered, which this platform never does.
// Main thread.

#include "TpCloudQuery.h"
#include "TpGalleryController.h"

#include <QStringList>

#include <memory>

class TpQtCloudService;
class TpQtGalleryDialog;

class TpQtGalleryController final : public TpGalleryController, public ICloudQueryObserver {
public:
    explicit TpQtGalleryController(TpSketchWindowController* windowController);
    ~TpQtGalleryController() override;

    void onQueryReceivedCloudFiles(const aw::vector<ICloudQueryObserver::FileInfo>& files) override;
    TpQtGalleryDialog* dialog() const { return m_dialog.get(); }
    // The extensions a saved name may take; the first is the one it gets ("tif").
    void setAllowedFileTypes(const QStringList& types) { m_allowedFileTypes = types; }

    static void sInstall();

protected:
    bool doModal(const awString::IString& defaultName, bool asCopy, TpSaveOptionController* saveOptions) override;
    void exitModal(bool ok) override;
    bool deleteFromCloud(const awString::IString& path) override;
    void updateView() override;
    void updateDocumentName(const awString::IString& name) override;
    void enableOK(bool on) override;
    awString::IString generateCloudPath(const awString::IString& name) override;
    bool fileExistsAtPath(const awString::IString& path) const override;

private:
    std::unique_ptr<TpQtGalleryDialog> m_dialog;
    std::unique_ptr<TpQtCloudService> m_cloud;
    QStringList m_allowedFileTypes{QStringLiteral("tif")};
};
