#pragma once
// The marker colour library controller of the Qt application: it owns the library window and
// hands the window's hooks (tooltips, show and hide, resizing, redrawing, the scale) to it.
// sInstall() makes instance() build this one; the program installs it when it has a display.

#include "TpFerloLibraryController.h"

#include <memory>

class TpQtFerloLibraryDialog;

class TpQtFerloLibraryController final : public TpFerloLibraryController {
public:
    static void sInstall();

    TpQtFerloLibraryController();
    ~TpQtFerloLibraryController() override;

    void addToolTip(int x, int y, int width, int height, const awString::IString& text) override;
    void removeAllToolTips() override;
    void destroy() override {}
    void show() override;
    void hide() override;
    bool isVisible() override;
    void notifyNeedsResize() override;
    using TpFerloLibraryController::notifyColorChanged;
    void notifyColorChanged(bool rebuild) override;
    int viewScale() override;
    void getLeftTopCorner(int& x, int& y) override;
    void OnToUpdateUI(awPersistentData::PrefResetType type) override;
    void updateColorSet(int) {}
    void OnUpdateImage() {}

    TpQtFerloLibraryDialog* dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<TpQtFerloLibraryDialog> m_dialog;
};
