#pragma once
// The layers introduction: a floating window with a picture that explains the layer pane. It is
// shown the first time the layer pane is shown after the program starts, and again after the
// preferences turn "Display Layers Introduction" back on, as long as that preference is on; the
// window's check box turns the preference off when the window is closed. The window is the Qt
// library's (sInstallMaker); without one nothing is shown. Main thread only.

#include <memory>

class TpLayersIntroController {
public:
    // The platform's window, made once and kept to the end of the process.
    class Window {
    public:
        virtual ~Window();
        // Shows the window (placed beside the canvas) and brings it to the front; false when it
        // cannot be shown.
        virtual bool showWindow() = 0;
    };
    using Maker = Window* (*)(TpLayersIntroController& controller);

    // The one controller, made on first use; it declares "Display Layers Introduction" (true).
    static TpLayersIntroController& instance();
    // The window maker; null withdraws it (and drops a window made by the old one).
    static void sInstallMaker(Maker maker);

    bool shouldShowLayersIntro() const;
    // Sets the preference; a change of its value asks for the introduction once more.
    void setShowLayersIntro(bool show);
    bool shouldShowLayersIntroAgain() const { return m_showAgain; }
    void setShouldShowLayersIntroAgain(bool again) { m_showAgain = again; }

    // The layer pane is being shown: when asked for, the request is cleared and, while the
    // preference is on, the introduction shows.
    void onLayerPaneShown();
    // Shows the window; false without a window maker or when the window cannot be shown.
    bool show();
    // The window's close button: the preference stays on unless "do not show again" is ticked.
    void onClose(bool doNotShowAgain);
    Window* window() const { return m_window.get(); }

    // Where the window's top-left corner goes, in screen coordinates with y up, beside the canvas
    // view whose top-left corner is (canvasX, canvasY): 260 to the right of the corner and 24
    // below it. Left-handed, the window is mirrored within the canvas: its right edge 260 from
    // the canvas's right edge.
    static void sWindowTopLeft(float canvasX, float canvasY, float canvasWidth, float windowWidth, bool leftHanded,
                               float& x, float& y);
    // From that corner the window goes where it hides nothing a person needs, as every floating
    // panel's first place does (awQtScreen::clearPlace).
private:
    TpLayersIntroController();

    bool* m_display = nullptr;
    bool m_showAgain = true;
    std::unique_ptr<Window> m_window;
};
