#pragma once
// Opens URLs in the desktop's default browser for awWeb::open. Main thread only.

#include "awWeb.h"

class awQtWebBrowser : public awWebBrowser {
public:
    bool openURL(const awString::CString& url) override;
};
