#pragma once
// The system clipboard's pictures as the selection commands exchange them: 8 bits, 4 channels,
// interleaved, premultiplied RGBA, row 0 at the bottom. The shell installs the one it has; without
// one nothing is copied and no picture is there. A picture without pixels or beyond the canvas
// limits counts as none (clipboard data comes from outside). Main thread only.

#include "awReference.h"

class ilSPMemoryImg;

class TpClipboard {
public:
    virtual ~TpClipboard();

    // The installed clipboard (null for none); install takes none back with null (not owned).
    static TpClipboard* theOne();
    static void install(TpClipboard* clipboard);

    // Copies image onto the clipboard (the image is left as it is); false when refused.
    virtual bool copyImgToClipboard(ilSPMemoryImg* image) = 0;
    // The clipboard's picture, none when it holds none usable.
    virtual aw::Reference<ilSPMemoryImg> getImage() = 0;
    virtual bool hasImage() = 0;

    // The same on the installed clipboard: false and none without one; getImage drops a picture
    // without pixels or beyond the canvas limits.
    static bool sCopyImage(ilSPMemoryImg* image);
    static aw::Reference<ilSPMemoryImg> sGetImage();
    static bool sHasImage();
    // Whether image has pixels within the canvas limits.
    static bool sIsUsable(ilSPMemoryImg* image);
};
