#pragma once
// The services this library offers the menus (the about box), put in front of whatever link was
// installed before: every other service is passed on to it. Main thread.

#include "TpServiceLink.h"

class TpDialogsServiceLink final : public TpServiceLink {
public:
    // next: the link installed before (may be null; not owned).
    explicit TpDialogsServiceLink(TpServiceLink* next) : m_next(next) {}

    bool canPerform(Service service) override;
    void perform(Service service, const awString::IString& argument) override;
    bool isShown(Service service) override { return m_next && m_next->isShown(service); }
    bool isBrushCaptureRunning() override { return m_next && m_next->isBrushCaptureRunning(); }
    bool editLoopParameters(int& loops, float& pause) override { return m_next && m_next->editLoopParameters(loops, pause); }
    bool runCanvasSizeDialog(CanvasSizeDialog& dialog) override { return m_next && m_next->runCanvasSizeDialog(dialog); }
    bool runImageSizeDialog(ImageSizeDialog& dialog) override { return m_next && m_next->runImageSizeDialog(dialog); }
    bool runImageColorDialog(ImageColorDialog& dialog) override { return m_next && m_next->runImageColorDialog(dialog); }

    // Puts one link for the process in front of the installed one (once).
    static void sInstallInFront();

private:
    TpServiceLink* m_next;
};
