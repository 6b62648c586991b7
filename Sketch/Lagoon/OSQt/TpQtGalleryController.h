#pragma once
// The gallery controller on Linux: runs the gallery window, listens to the inert cloud's query
// (TpQtCloudService: nothing in the product, a fake source in tests) and makes, checks and
// deletes cloud paths through it. A save puts the format accessory (TpQtGallerySaveAccessory)
// into the window for its run, with the save options given, else the installed ones
// (TpSavePanelFormats::makeOptions). Installed as the gallery's maker by sInstall; the file
// browser only makes one while a cloud service is offered, which this platform never does.
// Main thread.

#include "TpCloudQuery.h"
#include "TpGalleryController.h"

#include <memory>

class TpQtCloudService;
class TpQtGalleryDialog;
class TpQtGallerySaveAccessory;

class TpQtGalleryController final : public TpGalleryController, public ICloudQueryObserver {
public:
    explicit TpQtGalleryController(TpSketchWindowController* windowController);
    ~TpQtGalleryController() override;

    void onQueryReceivedCloudFiles(const aw::vector<ICloudQueryObserver::FileInfo>& files) override;
    TpQtGalleryDialog* dialog() const { return m_dialog.get(); }
    // While a save runs: the accessory asks for the device format ("Velloquine iOS").
    bool savingForiOS() const;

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
    std::unique_ptr<TpQtGallerySaveAccessory> m_accessory;
};
