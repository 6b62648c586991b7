#include "TpQtBrushImages.h"

#include "TpBrushPresetIconManager.h"

#include "awQtImageConversions.h"
#include "awQtMarkCallbacks.h"
#include "ilSPMemoryImg.h"

QImage TpQtBrushImages::load(const awString::IString& name)
{
    if (name.isEmpty())
        return QImage();
    QImage image = awQtMarkCallbacks::defaultImageLoader(name);
    if (!image.isNull())
        return image;
    TpBrushPresetIconManager::makeMeTheOne();
    aw::Reference<ilSPMemoryImg> icon = TpBrushPresetIconManager::sInstance().loadImage(name);
    // Converted with the bytes put back afterwards: the manager hands the same picture out again.
    return icon ? awQtImageConversions::fromIlSPMemoryImg(icon.get(), false, true, false, true) : QImage();
}

void TpQtBrushImages::sInstall() { awQtMarkCallbacks::setImageLoaderCallBack(&TpQtBrushImages::load); }
