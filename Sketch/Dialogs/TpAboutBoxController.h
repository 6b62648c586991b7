#pragma once
// The about box: product name and version, build date and number, the banner and the copyright
// text ("CopyrightOEM.txt", read once per process). The view (OSQt) runs it modally and calls
// onOk for its OK button and its close box. After the box closes, $QVX_HVQ_TEST (set to any value)
// raises SIGILL, so that the crash report can be tried from the running program. Main thread.

#include "awStringIString.h"

class TpSketchWindowController;

class TpAboutBoxController {
public:
    explicit TpAboutBoxController(TpSketchWindowController* window) : m_window(window) {}
    virtual ~TpAboutBoxController();

    // True: show the box and bring it to the front; false: hide it.
    virtual void enableWindow(bool enable) = 0;
    // Runs the box until exitModal; true unless the run was aborted.
    virtual bool doModal() = 0;
    virtual void exitModal() = 0;

    void onOk() { exitModal(); }

    // "About <product>".
    awString::IString title() const;
    // "<product> - <version with revision>".
    awString::IString productId() const;
    // "<build date> (Build <build number>)".
    awString::IString buildId() const;
    // The copyright text; empty when the resource is missing.
    awString::IString copyright() const;
    // The banner picture's resource name.
    static const wchar_t* bannerName() { return L"BannerLogoOEM"; }

    TpSketchWindowController* window() const { return m_window; }

    // Shows the box over window (may be null) until it is closed.
    static void showDialog(TpSketchWindowController* window);
    // Offers the box to the menus (TpServiceLink::eAboutBox), shown over the application's window.
    static void sOfferToMenus();
    // The platform's box (null until a factory is installed).
    static TpAboutBoxController* create(TpSketchWindowController* window);
    using Factory = TpAboutBoxController* (*)(TpSketchWindowController*);
    static void sSetFactory(Factory factory);
    // Forgets the copyright text read, so the next box reads it again (tests).
    static void sForgetCopyright();

    static TpAboutBoxController* sm_theOne;

private:
    TpSketchWindowController* m_window;
};
