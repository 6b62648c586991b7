/*
 * Holds the one picture loader that items call through, replaceable at run time.
 */
#include "awQtMarkCallbacks.h"

#include "awQtResourceManager.h"

namespace {
awQtMarkCallbacks::ImageLoader s_imageLoader = &awQtMarkCallbacks::defaultImageLoader;
}  // namespace

void awQtMarkCallbacks::setImageLoaderCallBack(ImageLoader loader)
{
    // Never left null, so callers can call the loader without checking it.
    s_imageLoader = loader ? loader : &awQtMarkCallbacks::defaultImageLoader;
}

awQtMarkCallbacks::ImageLoader awQtMarkCallbacks::imageLoaderCallBack() { return s_imageLoader; }

QImage awQtMarkCallbacks::defaultImageLoader(const awString::IString& name)
{
    if (name.length() == 0)
        return QImage();
    // The cast gives null for another kind of manager or none.
    if (auto* resources = dynamic_cast<awQtResourceManager*>(awResourceManager::_theOne))
        return resources->loadQImage(name);
    return QImage();
}
