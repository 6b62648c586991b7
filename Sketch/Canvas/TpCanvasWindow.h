#pragma once
// What the canvas controller needs of the drawing window's controller: showing the zoom level,
// entering or leaving full screen, and whether canvas rotation is in force (the setting as read
// at start-up). The window controller installs itself; without one nothing is shown and the
// canvas may be rotated. Main thread only.

class TpCanvasWindow {
public:
    virtual ~TpCanvasWindow();
    virtual void setZoomLevel(float scale) = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
    virtual bool rotateCanvasInForce() = 0;

    // Not owned; null removes it.
    static void sInstall(TpCanvasWindow* window);
    static TpCanvasWindow* sInstalled();
};
