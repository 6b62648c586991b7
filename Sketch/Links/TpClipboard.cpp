/*
 * Passes picture copies and pastes to the one installed clipboard and keeps the reason the last
 * paste gave nothing. sGetImage writes that reason and sRefusal reads it, so it holds until the
 * next sGetImage.
 */
#include "TpClipboard.h"

#include "PaintManager.h"
#include "ilSPMemoryImg.h"

namespace {
TpClipboard*& installedClipboard()
{
    static TpClipboard* clipboard = nullptr;
    return clipboard;
}

awString::IString& lastRefusal()
{
    static awString::IString refusal;
    return refusal;
}
} // namespace

TpClipboard::~TpClipboard()
{
    // A clipboard that was already replaced must not remove its successor.
    if (installedClipboard() == this)
        installedClipboard() = nullptr;
}

TpClipboard* TpClipboard::theOne() { return installedClipboard(); }

void TpClipboard::install(TpClipboard* clipboard) { installedClipboard() = clipboard; }

bool TpClipboard::sIsUsable(ilSPMemoryImg* image)
{
    // Null is ruled out first because the later tests read the image; a 0 by 50 picture fails on
    // its width before isValidSize is asked.
    return image != nullptr && image->getDataPtr() != nullptr && image->getWidth() > 0 && image->getHeight() > 0 &&
           image->getNumChans() == 4 && PaintCore.isValidSize(image->getWidth(), image->getHeight());
}

bool TpClipboard::sCopyImage(ilSPMemoryImg* image)
{
    TpClipboard* clipboard = theOne();
    return clipboard != nullptr && image != nullptr && clipboard->copyImgToClipboard(image);
}

aw::Reference<ilSPMemoryImg> TpClipboard::sGetImage()
{
    // Cleared before any return, so an earlier reason can't linger after a success or when no
    // clipboard is installed.
    lastRefusal() = awString::IString();
    TpClipboard* clipboard = theOne();
    if (clipboard == nullptr)
        return aw::Reference<ilSPMemoryImg>();
    aw::Reference<ilSPMemoryImg> image = clipboard->getImage();
    if (!sIsUsable(image.get())) {
        lastRefusal() = clipboard->refusal();
        return aw::Reference<ilSPMemoryImg>();
    }
    return image;
}

const awString::IString& TpClipboard::sRefusal() { return lastRefusal(); }

bool TpClipboard::sHasImage()
{
    TpClipboard* clipboard = theOne();
    return clipboard != nullptr && clipboard->hasImage();
}
