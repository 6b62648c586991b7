#pragma once
// The colour editor in Qt: a modeless, non-native QColorDialog without buttons, with the alpha
// channel, which reports each colour the user picks as it changes. The close box hides it; each
// move is kept; it is placed against the canvas the first time it shows (or after a reset).
// Main thread only.

#include "TpColorEditorController.h"

#include <memory>

class QColorDialog;
namespace awQtScreen {
class KeptPlace;
}

class TpQtColorEditorController final : public TpColorEditorController {
public:
    TpQtColorEditorController();
    ~TpQtColorEditorController() override;

    bool isVisible() const override;
    void show() override;
    void hide() override;
    void setWindowColor(const PaintColor& colour) override;
    void placeAgain() override;

    QColorDialog* window() const { return m_window.get(); }

    // Installs this window as the colour editor (menus and panel link).
    static void sInstall();

private:
    void position();

    std::unique_ptr<QColorDialog> m_window;
    awQtScreen::KeptPlace* m_place; // owned by the window
    bool m_wasPositioned = false;
};
