#pragma once
// The replaceable image loader of marking-menu items. The default asks the Qt resource manager
// (when it is the installed one) for the named picture; the application installs its own at
// start-up. Main thread only.

#include "awStringIString.h"

#include <QImage>

class awQtMarkCallbacks {
public:
    // A null image when the name is empty or nothing is found.
    using ImageLoader = QImage (*)(const awString::IString& name);

    static void setImageLoaderCallBack(ImageLoader loader);   // null restores the default
    static ImageLoader imageLoaderCallBack();
    static QImage defaultImageLoader(const awString::IString& name);
};
