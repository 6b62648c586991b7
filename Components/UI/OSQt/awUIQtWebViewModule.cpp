#include "awUIQtWebViewModule.h"

#include "awUIQtUtil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace awUI::WebViewModules {

QStringList candidates()
{
    QStringList paths;
    if (QCoreApplication::instance())
        paths << QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kFileName);
#ifdef VQ_WEB_VIEW_MODULE_PATH
    const QString built = QString::fromUtf8(VQ_WEB_VIEW_MODULE_PATH);
    if (!paths.contains(built))
        paths << built;
#endif
    return paths;
}

WebViewModuleLoad load(QStringList const& paths)
{
    WebViewModuleLoad outcome;
    for (QString const& path : paths) {
        // Absolute paths only: a bare name would send the loader along the library search path.
        if (!QFileInfo(path).isAbsolute() || !QFileInfo::exists(path))
            continue;
        // Kept loaded for the process, also through Qt's unloading of its libraries at exit: the
        // views and pages it made, whose code it holds, may outlive any one caller.
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        // The web engine draws through a context shared with the program's: there must be one
        // before the engine's library starts (it looks as it loads).
        (void)awUIQtUtil::sharedOpenGLContext();
        if (!library.load()) {
            outcome.error = library.errorString();
            return outcome;
        }
        auto entry = reinterpret_cast<Entry>(library.resolve(kEntryName));
        WebViewModule* module = entry ? entry() : nullptr;
        if (!module) {
            (void)library.unload();
            outcome.error = QStringLiteral("%1 is not the web view module (it has no %2).")
                                .arg(path, QLatin1String(kEntryName));
            return outcome;
        }
        outcome.module = module;
        return outcome;
    }
    outcome.error = paths.isEmpty() ? QStringLiteral("%1 was looked for nowhere.").arg(QLatin1String(kFileName))
                                    : QStringLiteral("%1 was not found (looked for at %2).")
                                          .arg(QLatin1String(kFileName), paths.join(QStringLiteral(", ")));
    return outcome;
}

WebViewModuleLoad const& loaded()
{
    static const WebViewModuleLoad s_loaded = load(candidates());
    return s_loaded;
}

} // namespace awUI::WebViewModules
