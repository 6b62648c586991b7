#pragma once
// The window tests of the canvas tools: a drawing window on a real X display (skipped, or failed
// under VQ_REQUIRE_GL, without one), the hotkey test tools and the tools the test registers, the
// hotkey handler over the window's tools, the window shown and active with the canvas focused;
// taken down with its stack, its pucks' fades and the engine's timers after the test. A test
// adds its tools in registerTools and its own set-up in afterCreate (before the window shows),
// afterShow and beforeWindowGoes.

#include "SketchWindowTestSupport.h"

#include "TpActionCatalogue.h"
#include "TpDocumentManager.h"
#include "TpEngineTimers.h"
#include "TpEventFactory.h"
#include "TpHostCallbacks.h"
#include "TpHotkeyLink.h"
#include "TpPuck.h"
#include "TpQtHotkeyHandler.h"
#include "TpQtSketchWindow.h"
#include "TpPaintCoreCommand.h"
#include "TpQtZazevaDero.h"
#include "TpSketchDocument.h"
#include "TpSketchToolManager.h"

#include "PaintManager.h"
#include "PntUndoList.h"
#include "awEventFactory.h"
#include "awTestDisplay.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace sketchwindowtest {

class ToolWindowFixture : public testing::Test {
protected:
    void SetUp() override
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || std::strcmp(platform, "xcb") != 0 || !std::getenv("DISPLAY"))
            VQ_SKIP_WITHOUT_DISPLAY("the drawing window needs an X display");
        application = std::make_unique<RoutingTestApplication>();
        log().clear();
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        TpActionCatalogue::sRegisterAll();
        TpEventFactory::sInstall();
        hotkeytools::registerHotkeyTools();
        registerTools();
        window = std::make_unique<TpQtSketchWindow>(&parent);
        window->resize(640, 480);
        ASSERT_TRUE(window->createWindow());
        afterCreate();
        tools = TpSketchToolManager::instance();
        hotkeys = std::make_unique<TpQtHotkeyHandler>(&menus, tools);
        beforeShow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        canvas()->setFocus();
        afterShow();
    }
    void TearDown() override
    {
        if (!application)
            return;
        hotkeys.reset();
        TpHotkeyLink::sInstall(nullptr);
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        beforeWindowGoes();
        awEventFactory::sInstall(nullptr);
        const int handle = canvas()->layerStackHandle();
        awTest::keepOpenGLDriversLoaded();
        window.reset();
        if (handle >= 0) {
            const bool suspended = PaintCore.SuspendUndo(true);
            PaintCore.DeleteLayerStack(handle);
            PaintCore.SuspendUndo(suspended);
        }
        TpPuck::sCancelFade();
        PaintCore.StopTimers();
        TpEngineTimers::sTable().clear();
    }

    virtual void registerTools() {}
    virtual void afterCreate() {}
    virtual void beforeShow() {}
    virtual void afterShow() {}
    virtual void beforeWindowGoes() {}

    TpQtZazevaDero* canvas() { return window->zazevaDero(); }

    std::unique_ptr<RoutingTestApplication> application;
    WindowController parent;
    Menus menus;
    std::unique_ptr<TpQtSketchWindow> window;
    TpSketchToolManager* tools = nullptr;
    std::unique_ptr<TpQtHotkeyHandler> hotkeys;
};

// The same with a drawing of its own and the engine's paint undo, for the tools that record steps.
class DocumentToolWindowFixture : public ToolWindowFixture {
protected:
    void afterCreate() override
    {
        if (PntUndoDB() == nullptr)
            (void)SetupPntUndoList(&TpPaintCoreCommand::addUndoOperCallback);
        document = TpDocumentManager::theOne()->createNewSketchDocument();
    }
    void beforeWindowGoes() override
    {
        if (document != nullptr)
            (void)TpDocumentManager::theOne()->releaseSketchDocument(document);
        PaintUndoList()->FlushUndoDatabase();
    }

    TpSketchDocument* document = nullptr;
};

} // namespace sketchwindowtest
