#pragma once
// The web view lives in a module of its own (vqwebview.so, built from awUIQtWebView.cpp), loaded
// the first time a page is to be shown: the web engine and the thirty-odd libraries it pulls in
// then cost nothing at start-up, and a program that never shows a page never loads them. The
// module speaks only Qt across the boundary, so it links no static library of ours and shares no
// state with the program but what it is handed.
//
// It is looked for beside the running program (where the build copies it, and where an installed
// program keeps it), then at the path the build wrote it to (test programs run from elsewhere).
// Only those absolute paths are tried: never the library search path or the working folder.
// Main thread.

#include <QString>
#include <QStringList>

class QUrl;
class QWidget;

namespace awUI {

class WebViewModule {
public:
    // Whether an address a link wants in a new window was handed on; the view never opens one.
    using OpenOutside = bool (*)(QUrl const&);

    virtual ~WebViewModule() = default;
    // A new web view, a child of parent (may be null), whose new-window links go to openOutside.
    virtual QWidget* makeView(QWidget* parent, OpenOutside openOutside) = 0;
    // Loads url in a view this module made.
    virtual void load(QWidget* view, QUrl const& url) = 0;
};

// The outcome of a load: the module, or null and why not (naming the files tried).
struct WebViewModuleLoad {
    WebViewModule* module = nullptr;
    QString error;
};

namespace WebViewModules {
// The module's file name, and the name of its one exported function, which answers the module
// (kept until the process ends).
inline constexpr char kFileName[] = "vqwebview.so";
inline constexpr char kEntryName[] = "vqWebViewModule";
using Entry = WebViewModule* (*)();

// Where the module is looked for, in order (see above).
QStringList candidates();
// Loads the first of paths that exists; the module stays loaded. A path that exists but is not
// the module (not a library, no entry, a library that cannot be loaded) ends the search with
// its reason: a later candidate is not tried in its place.
WebViewModuleLoad load(QStringList const& paths);
// load(candidates()), once per process: every later call answers the first outcome.
WebViewModuleLoad const& loaded();
} // namespace WebViewModules

} // namespace awUI
