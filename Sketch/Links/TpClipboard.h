#pragma once
// The system clipboard's pictures as the selection commands exchange them: 8 bits, 4 channels,
// interleaved, premultiplied RGBA, row 0 at the bottom. The shell installs the one it has; without
// one nothing is copied and no picture is there. A picture without pixels or beyond the canvas
// limits counts as none (clipboard data comes from outside). Main thread only.

#include "awReference.h"
#include "awStringIString.h"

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
    // Why the last getImage gave none although the clipboard held something, in words for the
    // person pasting (the owner did not answer, the picture is too large, with its size); empty
    // otherwise.
    virtual awString::IString refusal() const { return awString::IString(); }

    // The same on the installed clipboard: false and none without one; getImage drops a picture
    // without pixels or beyond the canvas limits.
    static bool sCopyImage(ilSPMemoryImg* image);
    static aw::Reference<ilSPMemoryImg> sGetImage();
    static bool sHasImage();
    // Why the last sGetImage gave none although the clipboard held something (the installed
    // clipboard's refusal); empty otherwise.
    static const awString::IString& sRefusal();
    // Whether image has pixels within the canvas limits.
    static bool sIsUsable(ilSPMemoryImg* image);
};
