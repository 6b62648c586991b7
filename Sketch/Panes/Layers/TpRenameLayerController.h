#pragma once
// The layer name dialog: the layer's text name, its handwritten name (a small picture kept as
// the layer's auxiliary image, written with the pen on the dialog's drawing surface), a clear
// button for that drawing, whether the row shows the text name, and whether it shows the layer's
// thumbnail instead of the handwriting. While the thumbnail is shown the surface shows it and
// refuses the pen. Nothing is recorded here: the caller records the rename with the answers.
//
// The handwriting is drawn by this controller into its copy of the picture (round dabs of black
// ink, radius 1.1 to 1.4 pixels and opacity 0.05 to 0.4 by pressure; the eraser end takes ink
// away), so the Qt view only shows the picture and forwards the pen. The engine keeps no undo
// records while the dialog is open, and the layer's channel lock is cleared for that time.
//
// One controller per opening, of the platform subclass the Qt library installs
// (sInstallMaker); without one the dialog answers Cancel. Main thread only.

#include "awReference.h"
#include "awStringIString.h"

class ilSPMemoryImg;
class TpLayersEditorController;

class TpRenameLayerController {
public:
    using Maker = TpRenameLayerController* (*)();
    // The dialog maker; null withdraws it.
    static void sInstallMaker(Maker maker);
    static bool sHasDialog();

    // Runs the dialog for the current layer of the editor's stack, its top-left corner at (x, y)
    // on the screen (y up). On OK the flags and the name take the dialog's values and nameImage
    // holds the drawing (untouched while the thumbnail is shown); on Cancel nothing changes.
    static bool showDialog(TpLayersEditorController* editor, bool& showTextName, bool& showThumbnail,
                           awString::IString& textName, ilSPMemoryImg* nameImage, int x, int y);

    TpRenameLayerController() = default;
    // Puts the layer's channel lock back when the dialog had opened.
    virtual ~TpRenameLayerController();
    TpRenameLayerController(const TpRenameLayerController&) = delete;
    TpRenameLayerController& operator=(const TpRenameLayerController&) = delete;

    // The values the dialog opens with; the drawing starts as a copy of image (four channels of
    // bytes, rows from the bottom; an empty picture of the default size without one).
    void init(bool showTextName, bool showThumbnail, const awString::IString& textName, ilSPMemoryImg* image,
              int layerStack);
    // Makes the thumbnail picture, clears the layer's channel lock, and runs the view with the
    // window's top-left corner at (x, y); true for OK.
    bool doModalAt(int x, int y);

    // --- The view's events.
    // OK: the text field's string becomes the name.
    void onOk(const awString::IString& fieldText);
    void onClear();
    void onShowTextName();
    void onShowThumbnail(bool shown);
    // The pen on the surface, in picture pixels from the top left. A pen-down while locked or
    // during a stroke is ignored; eraser: the stroke takes ink away.
    void penDown(float x, float y, float pressure, bool eraser);
    void penDrag(float x, float y, float pressure);
    void penUp();

    // --- What the view shows.
    bool isTextNameVisible() const { return m_textNameVisible; }
    bool isThumbnailVisible() const { return m_thumbnailVisible; }
    // Drawing is refused while the thumbnail is shown.
    bool isLocked() const { return m_thumbnailVisible; }
    bool isStroking() const { return m_stroking; }
    const awString::IString& textName() const { return m_textName; }
    ilSPMemoryImg* drawing() const { return m_drawing.get(); }
    ilSPMemoryImg* thumbnail() const { return m_thumbnail.get(); }
    // The picture the surface shows: the thumbnail or the drawing.
    ilSPMemoryImg* shownImage() const { return m_thumbnailVisible ? m_thumbnail.get() : m_drawing.get(); }
    // The text-name button's picture: shown or hidden.
    const char* textNameButtonImage() const { return m_textNameVisible ? "TextNameShow.png" : "TextNameHide.png"; }
    // The surface's background, 218 grey.
    static constexpr unsigned kSurfaceGrey = 218;

    // The window's origin (screen, y up) for its top-left corner at (x, y): moved left so that
    // it ends at the screen's right edge when it would stick out there.
    static void sWindowOrigin(int x, int y, int windowWidth, int windowHeight, int screenWidth, int& originX,
                              int& originY);

protected:
    // --- The view (the platform subclass).
    // Runs the dialog modally with its top-left corner at (x, y); true for OK.
    virtual bool runModal(int x, int y) = 0;
    // The controls and the surface show the controller's state again.
    virtual void updateControls() = 0;
    // The drawing changed (a dab or a clear): the surface draws again.
    virtual void drawingChanged() {}

private:
    void dab(float x, float y, float pressure);

    bool m_textNameVisible = true;
    bool m_thumbnailVisible = false;
    awString::IString m_textName;
    aw::Reference<ilSPMemoryImg> m_drawing;
    aw::Reference<ilSPMemoryImg> m_thumbnail;
    int m_layerStack = -1;
    unsigned m_channelLock = 0;
    bool m_opened = false;
    bool m_stroking = false;
    bool m_erasing = false;
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
};
