#pragma once
// The layers introduction in Qt: a floating tool window ("layersIntro") with the picture
// "Layers_Intro.png" ("introPicture"), the check box "Do not show this again"
// ("doNotShowAgain") and "Close" ("closeIntro"). It is placed beside the canvas view (the
// controller's rule, then the clear place nearest it) and hides while the application is inactive; closing it by its button or
// its title bar tells the controller the check box's state.

#include "TpLayersIntroController.h"
#include "awRect.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

class TpQtLayersIntroWindow final : public QWidget, public TpLayersIntroController::Window {
public:
    explicit TpQtLayersIntroWindow(TpLayersIntroController& controller);
    ~TpQtLayersIntroWindow() override;

    // The maker the Qt library installs.
    static TpLayersIntroController::Window* sMake(TpLayersIntroController& controller);

    bool showWindow() override;

    // The canvas's parts every floating window's first place leaves uncovered (the pads and the
    // lagoon, in screen pixels) and the layer pane's window as the pane to go beside, while it is
    // shown (awQtScreen::installCanvasParts).
    static void sCanvasParts(std::vector<awRect>& keepClear, awRect& pane);

    QLabel* picture() const { return m_picture; }
    QCheckBox* doNotShowAgain() const { return m_check; }
    QPushButton* closeButton() const { return m_close; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void place();

    TpLayersIntroController& m_controller;
    QLabel* m_picture;
    QCheckBox* m_check;
    QPushButton* m_close;
    bool m_shownWhileActive = false;
    int m_awayListener = 0;
};
