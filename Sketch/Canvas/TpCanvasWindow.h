#pragma once
// What the canvas controller needs of the drawing window's controller: showing the zoom level,
// entering or leaving full screen, whether canvas rotation is in force (the setting as read
// at start-up), the window's edited mark, files dropped on the canvas and the mouse wheel. The
// window controller installs itself; without one nothing is shown, no drop is taken and the
// canvas may be rotated. Main thread only.

#include "awStringIString.h"

#include <list>

class TpCanvasWindow {
public:
    virtual ~TpCanvasWindow();
    virtual void setZoomLevel(float scale) = 0;
    // The zoom level last shown; 1 until one is.
    virtual float zoomLevel() const { return 1.0f; }
    // Enters or leaves full screen; false when the window could not.
    virtual bool setFullScreen(bool fullScreen) = 0;
    virtual bool rotateCanvasInForce() = 0;
    // The window's edited mark (the document has unsaved changes).
    virtual void setDocumentEdited(bool) {}
    // Files dropped on the canvas, in the order the drag named them; true when they were taken.
    virtual bool onDropFiles(const std::list<awString::IString>&) { return false; }

    // Not owned; null removes it.
    static void sInstall(TpCanvasWindow* window);
    static TpCanvasWindow* sInstalled();
    // The installed window's zoom level; 1 without a window.
    static float sZoomLevel();
};
