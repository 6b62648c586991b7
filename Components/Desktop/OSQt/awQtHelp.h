#pragma once
// The desktop's help service. The help book is the resource folder's "Help" subfolder with its
// page "index.html", opened in the default browser; every topic shows that index page, and
// without the page nothing happens. PDF manuals are "Help/<name>.pdf", opened with the default
// viewer. Main thread only.

#include "awHelp.h"

#include <QString>

class awQtHelp : public awHelp {
public:
    void showHelpTopic(const awString::IString& topic) override;
    void showHelp() override;
    bool showPDFHelp(const awString::IString& name) override;

    // True when the resources hold the help book's index page. The application calls it once
    // launching has finished.
    static bool registerHelpBook();

    // Makes the one Qt help (a static object), installs it and sets awHelp::_theOne to it.
    static awQtHelp& makeMeTheOne();

protected:
    // Opens a local file with the desktop's default application; answers whether that worked.
    virtual bool openFile(const QString& path);
};
