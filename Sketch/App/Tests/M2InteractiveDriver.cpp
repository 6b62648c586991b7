// Uses the interactive application as a person would, for the test M2.Interactive: velloquine's
// own start-up on a real display, then mouse, tablet and key events and the file panels driven
// with QTest. It writes what it saw into a folder (screenshots of the canvas, the engine's
// composite) and prints one line per failed check; the test reads both.
//
//     m2_interactive_driver paint  FOLDER   a mouse and a tablet stroke, undo and redo, Save As
//                                          FOLDER/out.tif through the dialog, Quit
//     m2_interactive_driver reopen FOLDER   File > Open FOLDER/out.tif, a stroke, Quit answered
//                                          Cancel, then Don't Save
//     m2_interactive_driver brushes FOLDER  a tablet stroke at pressure 0.5 with the start-up brush,
//                                          Save As FOLDER/brushes.tif, the library's shape into
//                                          FOLDER/library.txt, Quit
//     m2_interactive_driver shapes FOLDER   the line tool on, a mouse drag with its outline, the
//                                          line, Ctrl+Z, Quit without saving
//     m2_interactive_driver recordshapes FOLDER  with the Action menu: Start Recording, a rectangle,
//                                          a line and a brush stroke, Stop, Save Recording
//                                          FOLDER/session.xml, File > New answered Don't Save,
//                                          Playback: the played drawing is the recorded one, Quit
//                                          without saving
//     m2_interactive_driver layers FOLDER   Ctrl+L, a stroke, Alt+[, a stroke, Save As
//                                          FOLDER/out.tif, Quit
//     m2_interactive_driver lagoon FOLDER   with the marking menus and the lagoon: the lagoon as
//                                          drawn, MM2's spot pressed and flicked north-west (red),
//                                          a red stroke, the undo button, Quit without saving
//     m2_interactive_driver toolpane FOLDER with the panes and the marking-menu commands registered
//                                          as velloquine registers them: the tool pane docked at
//                                          the top, the screen against its picture, a stroke, a
//                                          click on its undo button, then on redo, Window > Tool
//                                          Bar twice, Quit without saving
//     m2_interactive_driver painttools FOLDER  the brush-resize pad dragged from its centre, "]",
//                                          a rectangle filled red with the fill tool, Alt-click
//                                          on the red (the next stroke is red), Ctrl+Z twice,
//                                          Quit without saving
//     m2_interactive_driver color FOLDER    the colour pad on a first start: the Window menu's
//                                          item, the disc dragged up, a click opening the ring, a
//                                          ring press and a diamond drag, a stroke, the fade, the
//                                          pick button and a canvas click, the pad dragged by its
//                                          ring (its place into FOLDER/pad.txt), Quit
//     m2_interactive_driver color-again FOLDER  the pad where the first run left it, Quit
//     m2_interactive_driver layerpane FOLDER with the panes registered: two layers added, a stroke,
//                                          Window > Layer Editor, the screen against the pane's
//                                          picture (rows drawn), a click selecting the bottom
//                                          row, its move handle dragged one row up, its opacity
//                                          dragged to 40 % (its caption shown meanwhile), a
//                                          layer added by the footer's button, the bottom one
//                                          hidden by its eye, "Multiply" set by the blend strip,
//                                          Save As FOLDER/out.tif, the resize bar dragged, a
//                                          north-east flick of the row's marking menu deleting the
//                                          layer, Ctrl+Z back through each pane step to the row's
//                                          click, Quit without saving
//     m2_interactive_driver editor FOLDER  with the panes and the brush editor's window as velloquine
//                                          installs them: the brush pane's property toggle opens
//                                          the editor beside the canvas, its size slider dragged
//                                          right (the preview and the next stroke follow), Cancel,
//                                          the toggle again, the window moved (its place into
//                                          FOLDER/editor.txt, its picture FOLDER/editor.png), Quit
//     m2_interactive_driver editor-again FOLDER  the toggle: the editor where the first run left it
//     m2_interactive_driver display FOLDER  with the program's dialogs: two strokes, Image > Hue /
//                                          Saturation / Lightness answered OK, Image > Canvas Size
//                                          to 1000 x 800, the screen against the engine's canvas
//                                          after each; Help > About and File > Open's panel held
//                                          open while the screen beside them is compared, Quit
//                                          without saving
//
// With the panes, the marking-menu tool and the layer dialogs, the runs of work that must not
// look lost:
//     m2_interactive_driver clear FOLDER    strokes, 'M' and a rectangle dragged, Delete (only the
//                                          rectangle cleared), Ctrl+Z, the same rectangle and
//                                          Edit > Clear (the same picture), Quit without saving
//     m2_interactive_driver failedopen FOLDER  a stroke saved as FOLDER/drawing.psd, another one,
//                                          File > Open of a text file FOLDER/notes.psd answered
//                                          Don't Save: the message, the edited drawing kept
//     m2_interactive_driver fileerrors FOLDER  a stroke; Save As into a read-only folder, Save As
//                                          with the process's file-size limit below the
//                                          drawing's size (a full disk: "File too large"), File >
//                                          Open of a damaged TIFF, Ctrl+O of a JPEG with 4 KB of
//                                          its scan overwritten (its name typed into the panel),
//                                          each answered Don't Save: each message names the file
//                                          and the cause, the edited drawing kept
//     m2_interactive_driver textrows FOLDER  a stroke, the layer pane, a text layer by its footer:
//                                          its row selected, hidden and shown by its eye, renamed
//                                          "Title" by an east flick, Save As FOLDER/out.tif,
//                                          deleted by a north-east flick, Quit without saving
//     m2_interactive_driver textrows-again FOLDER  File > Open FOLDER/out.tif: a row per layer
//     m2_interactive_driver menuesc FOLDER  three menus of the menu bar, each opened by a click,
//                                          closed with Esc and followed by a stroke that paints
//     m2_interactive_driver paneresize FOLDER  Ctrl+L twice, the layer pane: the pointer over its
//                                          resize bar and a row, the bar dragged up and down
//     m2_interactive_driver thumbnails FOLDER  the layer pane, Ctrl+L, then a stroke, quick strokes,
//                                          Image > Mirror Layer, a fill and Ctrl+Z, each followed
//                                          by the row's picture once the thumbnail delay passed
//     m2_interactive_driver thinstrokes FOLDER  the layer pane, Ctrl+L, "[" down to the smallest
//                                          pencil, a stroke up (Ctrl+Z, Ctrl+Shift+Z) and one
//                                          across, each seen in the row; Ctrl+Z twice empties it
//     m2_interactive_driver deleteundo FOLDER  the layer pane, Ctrl+L, strokes, the lasso's loop over
//                                          them, Delete, Ctrl+Z twice (the clear, the selection),
//                                          a stroke: each followed by the row's picture once the
//                                          thumbnail delay has passed
//     m2_interactive_driver layermenu-edges FOLDER  Ctrl+L twice, a stroke, the layer pane moved
//                                          to the screen's right edge, then to its bottom edge:
//                                          there, through the X server, a click on the current
//                                          row opens its marking menu, moved clear of the edge,
//                                          and a click on each item's picture runs that item
//                                          (Ctrl+Z after each); a screenshot of each menu
//     m2_interactive_driver textturn FOLDER  the tool strip's Add Text Layer button, "Turn Me" typed and
//                                          OK, Save As FOLDER/upright.tif, the layer transform
//                                          puck's ring dragged a quarter turn clockwise about the
//                                          text's pivot, Save As FOLDER/turned.tif
//     m2_interactive_driver savedstate FOLDER  stroke A, Ctrl+Shift+S FOLDER/d.tif, Ctrl+Z, stroke
//                                          B: edited, Ctrl+Q asks, Cancel keeps stroke B; Quit
//                                          without saving
//     m2_interactive_driver putdown FOLDER  two strokes, 'M' and a rectangle over part of them, the
//                                          transform puck's inner disc dragged (the float scaled),
//                                          the tool strip's Free brush button: the screen against the
//                                          layers' composite; Ctrl+Z, then Ctrl+Shift+Z and the same
//     m2_interactive_driver savedtext FOLDER  a text layer "Alpha" by the layer pane's footer,
//                                          Ctrl+Shift+S FOLDER/r2.tif, its text made "Beta" by the
//                                          row's south-east flick: edited, Ctrl+Q asks, Cancel
//                                          keeps "Beta"; Quit without saving
//     m2_interactive_driver liveundo FOLDER  a stroke, Ctrl+Shift+S FOLDER/o.tif, File > Open of
//                                          o.tif, the current row's opacity slider dragged down
//                                          (edited), Ctrl+Z: no edited mark, Undo off, Ctrl+Q quits
//                                          without asking
//     m2_interactive_driver warpcancel FOLDER  strokes A and B, Ctrl+Z, Edit > Warp Tool, a corner
//                                          grip dragged, the warp's cancel: Redo still offered and
//                                          Ctrl+Shift+Z brings B back; Ctrl+Shift+S FOLDER/d.tif,
//                                          a warp dragged and cancelled: no edited mark, Ctrl+Q
//                                          quits without asking
//     m2_interactive_driver livequit FOLDER  a stroke, Ctrl+Shift+S FOLDER/d.tif, the current row's
//                                          opacity slider dragged 30 points down and held, Ctrl+Q
//                                          (the button let go while its question is up), Cancel;
//                                          a second stroke, Ctrl+Z: edited, Ctrl+Q asks, d.tif as
//                                          saved; Ctrl+Z again gives the opacity back, unedited
//     m2_interactive_driver livesave FOLDER  a stroke, Ctrl+Shift+S FOLDER/d.tif, the slider dragged
//                                          and held, Ctrl+S, the button let go there: no edited
//                                          mark, Ctrl+Q quits without asking
//     m2_interactive_driver panescroll FOLDER  the layer pane over a stack of 2,048 layers opened:
//                                          its scroll bar's thumb dragged to the bar's end and back
//                                          to the top, three clicks in the track each way, the
//                                          wheel; the thumb's place against the list's after each
//
// Exit status: 0 when every check passed, 1 otherwise, 2 when the application did not start.

#include "Layer.h"
#include "LayerStack.h"
#include "LayerTextObj.h"
#include "PaintManager.h"
#include "Tests/LayerFloodFiles.h"
#include "TpBrush.h"
#include "TpBrushEditorController.h"
#include "TpBrushLink.h"
#include "TpBrushPane.h"
#include "TpBrushPaneController.h"
#include "TpBrushPresets.h"
#include "TpBrushResizePad.h"
#include "TpChangeColorAction.h"
#include "TpColorPad.h"
#include "TpCoords.h"
#include "TpDrawImage.h"
#include "TpHUD.h"
#include "TpLSVBase.h"
#include "TpLagoonImage.h"
#include "TpLayerLayout.h"
#include "TpLayerPane.h"
#include "TpLayerPaneController.h"
#include "TpLayerPaneFooter.h"
#include "TpLayersEditorControllerProxy.h"
#include "TpLayersIntroController.h"
#include "TpLayersLayout.h"
#include "TpMM.h"
#include "TpModelessDialogManager.h"
#include "TpPanItems.h"
#include "TpPaneMgr.h"
#include "TpPaneScrollBar.h"
#include "TpPaneUtil.h"
#include "TpPanelLink.h"
#include "TpPanelLinkRouter.h"
#include "TpPuck.h"
#include "TpQtBrushEditorController.h"
#include "TpQtBrushEditorDialog.h"
#include "TpQtBrushPreview.h"
#include "TpQtDialogs.h"
#include "TpQtEditTextDialog.h"
#include "TpQtLayerDialogs.h"
#include "TpQtLayersIntroWindow.h"
#include "TpQtRenameLayerDialog.h"
#include "TpQtSystemFileBrowserControllerImpl.h"
#include "TpSketchDocument.h"
#include "TpSketchLagoon.h"
#include "TpSketchToolManager.h"
#include "TpSketchWindowController.h"
#include "TpToolLink.h"
#include "TpToolPane.h"
#include "TpTransformLayerTool.h"
#include "TpWarpTool.h"
#include "TpZazevaDeroController.h"
#include "WindowDriver.h"
#include "awPlaybackManager.h"
#include "awQtMarkMenu.h"
#include "awQtMarkMenuView.h"
#include "awQtScreen.h"
#include "awQuickTimeImageIO.h"
#include "awUIFactory.h"
#include "awUIQtPaneView.h"
#include "awUIQtPanelWindow.h"
#include "awUIResizeBar.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QCheckBox>
#include <QWheelEvent>
#include <QTextEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QColor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QLineF>
#include <QPointingDevice>
#include <QScreen>
#include <QWindow>
#include <QSlider>
#include <QLabel>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabletEvent>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <set>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/capability.h>
#include <numbers>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using namespace windowdriver;

namespace {

// The heads-up display as built, keeping the texts it was asked to show.
class RecordingHUD final : public TpHUD {
public:
    void show(const awString::IString& text) override
    {
        texts.emplace_back(text.asUTF8());
        TpHUD::show(text);
    }
    bool showed(const std::string& prefix) const
    {
        return std::any_of(texts.begin(), texts.end(), [&prefix](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    }
    std::vector<std::string> texts;
};

const QPointingDevice* tabletPen()
{
    static const QPointingDevice pen(QStringLiteral("m2 pen"), 4242, QInputDevice::DeviceType::Stylus,
                                     QPointingDevice::PointerType::Pen,
                                     QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    return &pen;
}

void sendTablet(QWidget* view, QEvent::Type type, QPointF at, double pressure, Qt::MouseButton button,
                Qt::MouseButtons buttons)
{
    QTabletEvent event(type, tabletPen(), at, view->mapToGlobal(at), pressure, 0.0f, 0.0f, 0.0f, 0.0, 0.0f,
                       Qt::NoModifier, button, buttons);
    QApplication::sendEvent(view, &event);
}

class Driver final : public WindowDriver {
public:
    enum Phase { ePaint,
                 eReopen,
                 eBrushes,
                 eShapes,
                 eLayers,
                 eLagoon,
                 eToolPane,
                 ePaintTools,
                 eColor,
                 eColorAgain,
                 eLayerPane,
                 eEditor,
                 eEditorAgain,
                 eDisplay,
                 // The runs of work that must not look lost: with the panes, the marking-menu
                 // tool and the layer dialogs (kept last: lostWorkPhase below).
                 eClear, eFailedOpen, eTextRows, eTextRowsAgain, eThumbnails, eMenuEsc, ePaneResize, eFileErrors,
                 eThinStrokes, eLayerMenuAtEdges, eTextTurn, eSavedState, eSavedText, eDeleteUndo, eRecordShapes,
                 ePutDown, eLiveUndo, eWarpCancel, ePaneScale, eLiveQuit, eLiveSave, eHeldPress, ePaneScroll };
    // The runs by their names on the command line, in the order of Phase.
    static constexpr const char* kPhaseNames[] = {
        "paint", "reopen", "brushes", "shapes", "layers", "lagoon", "toolpane", "painttools", "color", "color-again",
        "layerpane", "editor", "editor-again", "display", "clear", "failedopen", "textrows", "textrows-again",
        "thumbnails", "menuesc", "paneresize", "fileerrors", "thinstrokes", "layermenu-edges", "textturn",
        "savedstate", "savedtext", "deleteundo", "recordshapes", "putdown", "liveundo", "warpcancel",
        "panescale", "livequit", "livesave", "heldpress", "panescroll"};
    static Phase sPhase(const std::string& name)
    {
        int n = 0;
        for (const char* known : kPhaseNames) {
            if (name == known)
                return static_cast<Phase>(n);
            ++n;
        }
        return eBrushes;
    }

    Driver(TpQtApplication& app, std::string folder, const std::string& phase)
        : WindowDriver(app, std::move(folder)), m_phase(sPhase(phase))
    {
        TpHUD::sInstall(&m_hud);
    }
    ~Driver() override { TpHUD::sInstall(nullptr); }

    void run()
    {
        if (!findWindow(true))
            return;
        check(m_view->width() == 800 && m_view->height() == 600,
              "the view is 800 x 600, is " + std::to_string(m_view->width()) + " x " + std::to_string(m_view->height()));
        if (m_phase == ePaint)
            paintRun();
        else if (m_phase == eReopen)
            reopenRun();
        else if (m_phase == eShapes)
            shapesRun();
        else if (m_phase == eLayers)
            layersRun();
        else if (m_phase == eLagoon)
            lagoonRun();
        else if (m_phase == eToolPane)
            toolPaneRun();
        else if (m_phase == ePaintTools)
            paintToolsRun();
        else if (m_phase == eColor)
            colorRun();
        else if (m_phase == eColorAgain)
            colorAgainRun();
        else if (m_phase == eLayerPane)
            layerPaneRun();
        else if (m_phase == eEditor)
            editorRun();
        else if (m_phase == eEditorAgain)
            editorAgainRun();
        else if (m_phase == eClear)
            clearRun();
        else if (m_phase == eFailedOpen)
            failedOpenRun();
        else if (m_phase == eTextRows)
            textRowsRun();
        else if (m_phase == eTextRowsAgain)
            textRowsAgainRun();
        else if (m_phase == eThumbnails)
            thumbnailsRun();
        else if (m_phase == eMenuEsc)
            menuEscRun();
        else if (m_phase == ePaneResize)
            paneResizeRun();
        else if (m_phase == eFileErrors)
            fileErrorsRun();
        else if (m_phase == eThinStrokes)
            thinStrokesRun();
        else if (m_phase == eLayerMenuAtEdges)
            layerMenuAtEdgesRun();
        else if (m_phase == eSavedState)
            savedStateRun();
        else if (m_phase == eSavedText)
            savedTextRun();
        else if (m_phase == eDeleteUndo)
            deleteUndoRun();
        else if (m_phase == eDisplay)
            displayRun();
        else if (m_phase == eTextTurn)
            textTurnRun();
        else if (m_phase == eRecordShapes)
            recordShapesRun();
        else if (m_phase == ePutDown)
            putDownRun();
        else if (m_phase == eLiveUndo)
            liveUndoRun();
        else if (m_phase == eWarpCancel)
            warpCancelRun();
        else if (m_phase == ePaneScale)
            paneScaleRun();
        else if (m_phase == eLiveQuit || m_phase == eLiveSave)
            liveInterruptedRun(m_phase == eLiveSave);
        else if (m_phase == eHeldPress)
            heldPressRun();
        else if (m_phase == ePaneScroll)
            paneScrollRun();
        else
            brushesRun();
    }

private:
    QImage grab(const char* name)
    {
        // A puck's pop-and-fade (a tool's, after its key) runs on real time: the picture is taken
        // once it has ended, however fast the frames come.
        (void)QTest::qWaitFor([] { return TpPuck::sFadingPuck() == nullptr; }, 3000);
        PaintCore.UpdateImagePlaneBits(true, true);
        m_view->redrawAll();
        for (int t = 0; t < 3; ++t) {
            m_view->timerUpdate();
            QCoreApplication::processEvents();
        }
        QImage shot = m_view->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
        shot.save(QString::fromStdString(m_folder + "/" + name + ".png"));
        return shot;
    }

    // The most any channel differs, and where.
    static int worstDifference(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size())
            return 256;
        int worst = 0;
        for (int y = 0; y < a.height(); ++y) {
            const uchar* ra = a.constScanLine(y);
            const uchar* rb = b.constScanLine(y);
            for (int x = 0; x < a.width() * 4; ++x)
                if (x % 4 != 3)
                    worst = std::max(worst, std::abs(int(ra[x]) - int(rb[x])));
        }
        return worst;
    }

    // The screenshot against the engine's picture of the canvas (GetCanvasImage, canvas pixels)
    // wherever the view transform shows a canvas pixel; at actual size one pixel each.
    // skip: a box of view pixels (x, y up, width, height) that something else covers; the pads'
    // corner is always left out.
    // fromLayers: against a fresh composite of the layers instead (the engine's canvas image
    // may itself be what went wrong).
    void checkAgainstEngine(const QImage& shot, const char* what, QRect skip = QRect(), bool fromLayers = false)
    {
        const QRect pads = padsBox();
        TpLSVBase* viewer = m_view->viewer();
        aw::Reference<ilSPMemoryImg> composite;
        if (fromLayers)
            composite = PaintCore.GetCompositeImage(PaintManager::kCurrentSlot);
        ilSPMemoryImg* canvas = fromLayers ? composite.get() : viewer ? viewer->GetCanvasImage() : nullptr;
        if (!canvas) {
            check(false, std::string(what) + ": the engine has a canvas image");
            return;
        }
        const TpViewAffine toView = TpViewAffine::sFromTransform(viewer->viewTransform());
        const auto* pixels = static_cast<const std::uint8_t*>(canvas->getDataPtr());
        const int cw = canvas->getWidth(), ch = canvas->getHeight();
        int worst = 0, compared = 0;
        for (int y = 0; y < ch; ++y) // the engine's row 0 is the bottom one, as the view's y
            for (int x = 0; x < cw; ++x) {
                double vx = x + 0.5, vy = y + 0.5;
                toView.apply(vx, vy);
                const int sx = static_cast<int>(std::floor(vx)), sy = shot.height() - 1 - static_cast<int>(std::floor(vy));
                if (sx < 0 || sy < 0 || sx >= shot.width() || sy >= shot.height())
                    continue;
                if (skip.contains(sx, static_cast<int>(std::floor(vy))) || pads.contains(sx, static_cast<int>(std::floor(vy))))
                    continue;
                ++compared;
                const uchar* shown = shot.constScanLine(sy) + sx * 4;
                const std::uint8_t* engine = pixels + (std::size_t(y) * cw + x) * 4;
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(shown[c]) - int(engine[c])));
            }
        check(compared > 0 && worst <= 1, std::string(what) + ": the screenshot equals " +
                                              (fromLayers ? "the layers' composite" : "GetCanvasImage") +
                                              " within 1 where the canvas shows (" + std::to_string(compared) +
                                              " pixels, worst " +
                                              std::to_string(worst) + ")");
    }

    void saveComposite()
    {
        aw::Reference<ilSPMemoryImg> composite = PaintCore.GetCompositeImage(PaintManager::kCurrentSlot);
        if (!composite) {
            check(false, "the engine gives its composite");
            return;
        }
        const int w = composite->getWidth(), h = composite->getHeight();
        const auto* pixels = static_cast<const std::uint8_t*>(composite->getDataPtr());
        QImage out(w, h, QImage::Format_RGBA8888);
        for (int y = 0; y < h; ++y)
            std::memcpy(out.scanLine(h - 1 - y), pixels + std::size_t(y) * w * 4, std::size_t(w) * 4);
        out.save(QString::fromStdString(m_folder + "/composite.png"));
    }

    void mouseStroke(QPoint from, QPoint to, int steps)
    {
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(m_view, from + (to - from) * i / steps);
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, to);
    }

    void tabletStroke(QPointF from, QPointF to, int steps, double p0, double p1)
    {
        sendTablet(m_view, QEvent::TabletPress, from, p0, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            sendTablet(m_view, QEvent::TabletMove, from + (to - from) * t, p0 + (p1 - p0) * t, Qt::NoButton,
                       Qt::LeftButton);
        }
        sendTablet(m_view, QEvent::TabletRelease, to, p1, Qt::LeftButton, Qt::NoButton);
    }

    // Types name into the next file panel and accepts it.
    void answerNextPanel(const std::string& name) { answerNextPanelIn(m_folder, name); }
    // The same in folder.
    void answerNextPanelIn(const std::string& folder, const std::string& name)
    {
        TpQtSystemFileBrowserControllerImpl::sSetDialogHook([folder, name](QFileDialog& dialog) {
            dialog.setDirectory(QString::fromStdString(folder));
            QTimer::singleShot(0, &dialog, [&dialog, name] {
                auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!field) {
                    check(false, "the file panel has its name field");
                    dialog.reject();
                    return;
                }
                field->clear();
                QTest::keyClicks(field, QString::fromStdString(name));
                QTest::keyClick(field, Qt::Key_Return);
            });
        });
    }

    void paintRun()
    {
        const QImage blank = grab("0-blank");
        checkAgainstEngine(blank, "blank");
        mouseStroke(QPoint(150, 150), QPoint(450, 300), 30);
        const QImage mouse = grab("1-mouse");
        checkAgainstEngine(mouse, "mouse");
        check(worstDifference(mouse, blank) > 64, "the mouse stroke shows");
        tabletStroke(QPointF(200, 450), QPointF(650, 250), 40, 0.2, 0.9);
        const QImage tablet = grab("2-tablet");
        checkAgainstEngine(tablet, "tablet");
        check(worstDifference(tablet, mouse) > 64, "the tablet stroke shows");

        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        const QImage undone = grab("3-undone");
        check(worstDifference(undone, mouse) <= 1, "Ctrl+Z gives the picture before the tablet stroke (worst " +
                                                      std::to_string(worstDifference(undone, mouse)) + ")");
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        const QImage redone = grab("4-redone");
        check(worstDifference(redone, tablet) <= 1, "Ctrl+Shift+Z gives it back (worst " +
                                                       std::to_string(worstDifference(redone, tablet)) + ")");

        answerNextPanel("out");
        QAction* saveAs = menuItem("onFileSaveAs");
        check(saveAs != nullptr, "File > Save As exists");
        if (saveAs)
            saveAs->trigger();
        const std::string out = m_folder + "/out.tif";
        check(QFileInfo::exists(QString::fromStdString(out)), "Save As wrote out.tif");
        saveComposite();
        const std::string title = m_window->windowTitle().toStdString();
        check(title == "out.tif @ 100.0 %[*]", "the title names the file: " + title);
        check(!m_window->isWindowModified(), "no edited mark after the save");

        const std::size_t asked = m_alerts.titles.size();
        menuItem("quit")->trigger();
        check(m_alerts.titles.size() == asked, "Quit asks nothing after a save");
    }

    void reopenRun()
    {
        answerNextPanel("out.tif");
        menuItem("onFileOpen")->trigger();
        const std::string title = m_window->windowTitle().toStdString();
        check(title == "out.tif @ 100.0 %[*]", "the title names the opened file: " + title);
        const QImage opened = grab("5-opened");
        checkAgainstEngine(opened, "opened");
        QImage before(QString::fromStdString(m_folder + "/4-redone.png"));
        before = before.convertToFormat(QImage::Format_RGBA8888);
        const int worst = worstDifference(opened, before);
        check(worst <= 1, "the opened drawing shows as it was saved (worst " + std::to_string(worst) + ")");

        mouseStroke(QPoint(100, 500), QPoint(700, 520), 20);
        (void)grab("6-edited");
        check(m_controller->document() && m_controller->document()->isDirty(), "the stroke edits the drawing");
        m_alerts.answers = {awAlertMessage::eCancel};
        m_alerts.titles.clear();
        menuItem("quit")->trigger();
        QCoreApplication::processEvents();
        check(m_alerts.titles == std::vector<std::string>{"Do you want to save changes to this document before closing?"},
              "Quit asks about the edited drawing (reason 0)");
        check(m_controller->document() != nullptr && m_window->isVisible(),
              "Cancel keeps the drawing and the window");
        m_alerts.answers = {awAlertMessage::eNo};
        menuItem("quit")->trigger();
    }

    // The brush the start-up made effective paints one stroke; the library as it stands is
    // described for the test, which compares the runs.
    void brushesRun()
    {
        const TpBrushPresets* library = TpBrushPresets::theOne();
        std::string shape = std::to_string(library->getGroupCount()) + " groups, " +
                            std::to_string(library->getQuickBrushCount()) + " quick, last custom " +
                            std::to_string(library->lastCustomId()) + "\n";
        for (int g = 0; g < library->getGroupCount(); ++g) {
            shape += std::string(library->getGroup(g)->getName().asUTF8()) + ":";
            for (int i = 0; i < library->getBrushCount(g); ++i)
                shape += " " + std::to_string(library->getId(g, i));
            shape += "\n";
        }
        // The start-up made the library's brush 0 effective, with its values.
        TpBrushLink* brush = TpBrushLink::sInstalled();
        check(brush && brush->getQueueHead() == 0 &&
                  brush->GetBrushPreset() == TpBrushPresets::theOne()->getPresetById(0),
              "the start-up brush is the library's brush 0");
        if (std::FILE* file = std::fopen((m_folder + "/library.txt").c_str(), "w")) {
            std::fputs(shape.c_str(), file);
            std::fclose(file);
        }
        const QImage blank = grab("b0-blank");
        tabletStroke(QPointF(150, 300), QPointF(650, 300), 50, 0.5, 0.5);
        const QImage stroke = grab("b1-stroke");
        checkAgainstEngine(stroke, "brush stroke");
        check(worstDifference(stroke, blank) > 64, "the stroke shows");
        // A new name each run, as the panel would ask before replacing the earlier run's file.
        std::remove((m_folder + "/brushes.tif").c_str());
        answerNextPanel("brushes");
        menuItem("onFileSaveAs")->trigger();
        check(QFileInfo::exists(QString::fromStdString(m_folder + "/brushes.tif")), "Save As wrote brushes.tif");
        menuItem("quit")->trigger();
    }

    // The line tool switched on as its lagoon command switches it (the call the command makes),
    // then used with the mouse.
    void shapesRun()
    {
        const QImage blank = grab("s0-blank");
        TpToolLink* tools = TpToolLink::sInstalled();
        check(tools != nullptr && tools->getTool(eToolLine) != nullptr, "the tools include the line tool");
        if (tools == nullptr)
            return;
        tools->activateShapeTool(eToolLine);
        const QPoint from(150, 150), to(450, 300);
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 20; ++i)
            QTest::mouseMove(m_view, from + (to - from) * i / 20);
        const QImage dragging = grab("s1-dragging");
        // The outline: a thin line over the segment, nothing elsewhere; the canvas unpainted.
        int near = 0, far = 0;
        const QLineF segment(from, to);
        for (int y = 0; y < dragging.height(); ++y)
            for (int x = 0; x < dragging.width(); ++x) {
                const uchar* a = dragging.constScanLine(y) + x * 4;
                const uchar* b = blank.constScanLine(y) + x * 4;
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 64)
                    continue;
                const QPointF p(x + 0.5, y + 0.5), d = segment.p2() - segment.p1();
                const double t = std::clamp(QPointF::dotProduct(p - segment.p1(), d) / QPointF::dotProduct(d, d), 0.0, 1.0);
                const QPointF q = segment.p1() + d * t;
                (std::hypot(p.x() - q.x(), p.y() - q.y()) <= 3.0 ? near : far)++;
            }
        check(near > 100 && far == 0, "dragging shows a thin outline along the drag (" + std::to_string(near) +
                                          " pixels on it, " + std::to_string(far) + " off it)");
        checkAgainstEngine(blank, "the canvas while dragging");
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, to);
        const QImage line = grab("s2-line");
        checkAgainstEngine(line, "line");
        check(worstDifference(line, blank) > 64, "the line shows at the release");
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        const QImage undone = grab("s3-undone");
        check(worstDifference(undone, blank) <= 1,
              "Ctrl+Z removes the line (worst " + std::to_string(worstDifference(undone, blank)) + ")");
        m_alerts.answers = {awAlertMessage::eNo};
        menuItem("quit")->trigger();
    }

    // A drag with the mouse from one point to another, as a shape tool takes it.
    void mouseDrag(QPoint from, QPoint to)
    {
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 20; ++i)
            QTest::mouseMove(m_view, from + (to - from) * i / 20);
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, to);
    }

    // The Action menu's recording of a rectangle, a line and a brush stroke, saved, played on a
    // new drawing: the played drawing shows all three as drawn.
    void recordShapesRun()
    {
        TpToolLink* tools = TpToolLink::sInstalled();
        QAction* start = menuItem("onActionStartRecording");
        check(tools != nullptr && start != nullptr, "the tools and the Action menu are there");
        if (tools == nullptr || start == nullptr)
            return;
        const QImage blank = grab("r0-blank");
        start->trigger();
        check(awPlaybackManager::instance()->isRecording(), "Start Recording records");
        // The tool strip's Rectangle and Line (the calls their buttons make), then the brush.
        tools->activateShapeTool(eToolRectangle);
        mouseDrag(QPoint(150, 150), QPoint(350, 300));
        tools->activateShapeTool(eToolLine);
        mouseDrag(QPoint(450, 120), QPoint(650, 380));
        tools->deactivateShapeTools();
        mouseStroke(QPoint(150, 450), QPoint(450, 520), 30);
        const QImage recorded = grab("r1-recorded");
        checkAgainstEngine(recorded, "the drawing recorded");
        // Each of the three shows: the rectangle's left edge, the line's middle, the stroke's (a
        // dark pixel within 4 of the place, in the view's pixels, y down).
        const auto marked = [](const QImage& shot, int x, int y) {
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx)
                    if (shot.valid(x + dx, y + dy) && QColor(shot.pixel(x + dx, y + dy)).lightness() < 160)
                        return true;
            return false;
        };
        const auto allThree = [&](const QImage& shot) {
            return marked(shot, 150, 225) && marked(shot, 550, 250) && marked(shot, 300, 485);
        };
        check(allThree(recorded), "the rectangle, the line and the stroke are drawn");
        menuItem("onActionStop")->trigger();

        // The recording's panel: the name typed into its field, as a person types it.
        const std::string folder = m_folder;
        TpQtSketchWindowController::sSetRecordingPanelHook([folder](QWidget& widget) {
            auto& panel = static_cast<QFileDialog&>(widget);
            panel.setDirectory(QString::fromStdString(folder));
            QTimer::singleShot(0, &panel, [&panel] {
                auto* field = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!field) {
                    check(false, "the recording's panel has its name field");
                    panel.reject();
                    return;
                }
                QTest::keyClicks(field, QStringLiteral("session"));
                QTest::keyClick(field, Qt::Key_Return);
            });
        });
        menuItem("onActionSaveRecording")->trigger();
        TpQtSketchWindowController::sSetRecordingPanelHook(nullptr);
        QFile file(QString::fromStdString(m_folder + "/session.xml"));
        const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        check(text.count(QStringLiteral("<type>Shape</type>")) == 2 && text.contains(QStringLiteral("<type>Brush</type>")),
              "session.xml holds the two shapes and the stroke");

        m_alerts.answers = {awAlertMessage::eNo};
        menuItem("onFileNew")->trigger();
        m_alerts.answers.clear();
        check(worstDifference(grab("r2-new"), blank) <= 1, "File > New shows a blank drawing");
        QAction* playback = menuItem("onActionPlayback");
        check(playback != nullptr && playback->isEnabled(), "Playback is offered");
        if (playback != nullptr)
            playback->trigger();
        check(!awPlaybackManager::instance()->isPlaying(), "the playback has ended");
        const QImage played = grab("r3-played");
        checkAgainstEngine(played, "the drawing played");
        check(allThree(played), "the played drawing holds the rectangle, the line and the stroke");
        // Within 2: the blends' dither moves on with every blend the process made, so the same
        // dabs laid later may round a level or two apart.
        check(worstDifference(played, recorded) <= 2,
              "the played drawing is the one recorded (worst " + std::to_string(worstDifference(played, recorded)) + ")");
        quitWithoutSaving();
    }

    // Two layers from the keyboard, one stroke on each, saved.
    void layersRun()
    {
        const QImage blank = grab("l0-blank");
        check(PaintCore.GetLayerCount(PaintManager::kCurrentSlot) == 1, "a new drawing has one layer");
        QTest::keyClick(m_view, Qt::Key_L, Qt::ControlModifier);
        check(PaintCore.GetLayerCount(PaintManager::kCurrentSlot) == 2 &&
                  PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot) == 2,
              "Ctrl+L adds a layer above and makes it current");
        mouseStroke(QPoint(150, 150), QPoint(450, 150), 30);
        QTest::keyClick(m_view, Qt::Key_BracketLeft, Qt::AltModifier);
        check(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot) == 1, "Alt+[ makes the layer below current");
        mouseStroke(QPoint(150, 450), QPoint(450, 450), 30);
        const QImage both = grab("l1-both");
        checkAgainstEngine(both, "two strokes on two layers");
        check(worstDifference(both, blank) > 64, "the strokes show");

        answerNextPanel("out");
        QAction* saveAs = menuItem("onFileSaveAs");
        check(saveAs != nullptr, "File > Save As exists");
        if (saveAs)
            saveAs->trigger();
        check(QFileInfo::exists(QString::fromStdString(m_folder + "/out.tif")), "Save As wrote out.tif");
        menuItem("quit")->trigger();
    }

    // A shown pixel of the view (view pixels, y up) against the lagoon's composite at the same
    // panel pixel laid over the white canvas (premultiplied: panel + white x (1 - alpha)).
    bool panelShownAt(const QImage& shot, TpSketchLagoon* lagoon, int x, int y, std::string& why)
    {
        ilSPMemoryImg* composite = lagoon->lagoonImage(0)->GetImage();
        const auto* pixels = static_cast<const std::uint8_t*>(composite->getDataPtr());
        const std::uint8_t* panel = pixels + (std::size_t(y - lagoon->panelY()) * composite->getWidth() +
                                              std::size_t(x - lagoon->panelX())) * 4;
        const uchar* shown = shot.constScanLine(shot.height() - 1 - y) + x * 4;
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(shown[c]) - (int(panel[c]) + 255 - int(panel[3]))));
        why = "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " + std::to_string(shown[0]) + "," +
              std::to_string(shown[1]) + "," + std::to_string(shown[2]) + ", the panel " + std::to_string(panel[0]) +
              "," + std::to_string(panel[1]) + "," + std::to_string(panel[2]) + ", alpha " + std::to_string(panel[3]);
        return panel[3] >= 26 && worst <= 2;
    }

    // The lagoon used with the mouse: a colour from MM2 by a quick mark, a stroke in it, and
    // the undo button taking the stroke away.
    // A quick mark on a shown marking menu: a press at its centre, two moves toward step (a
    // first one part of the way), the release there, and the menu's trailing timer.
    static void quickMark(awQtMarkMenuView& menu, QPointF step)
    {
        const QPointF centre = menu.mapFromGlobal(menu.centreOnScreen());
        auto send = [&menu](QEvent::Type type, QPointF at) {
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, menu.mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(&menu, &event);
        };
        send(QEvent::MouseButtonPress, centre);
        send(QEvent::MouseMove, centre + step * (60.0 / 140.0));
        send(QEvent::MouseMove, centre + step);
        send(QEvent::MouseButtonRelease, centre + step);
        menu.fireTrailingTimer();
    }

    void lagoonRun()
    {
        TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent();
        check(lagoon != nullptr, "the canvas has its lagoon");
        if (lagoon == nullptr) {
            menuItem("quit")->trigger();
            return;
        }
        check(lagoon->panelX() == 0 && lagoon->panelY() == 0 && lagoon->getWidth() == 252,
              "the lagoon lies at the lower-left corner, 252 pixels wide");
        const QImage blank = grab("l0-blank");
        std::string why;
        // MM2's button (off its centre dot) and the undo button's face, as the composite has them.
        const bool button = panelShownAt(blank, lagoon, 141, 87, why);
        check(button, "MM2's button shows as composed: " + why);
        const bool between = panelShownAt(blank, lagoon, 60, 60, why);
        check(between, "the panel between the spots shows: " + why);
        const QRect panel(lagoon->panelX(), lagoon->panelY(), lagoon->getWidth(), lagoon->getHeight());
        checkAgainstEngine(blank, "blank, beside the lagoon", panel);
        auto qtPoint = [this](int x, int y) { return QPoint(x, m_view->height() - y); };

        // MM2's spot: the menu opens on the press; a quick mark north-west chooses red.
        bool menuRan = false;
        const QPointF pressAt = m_view->mapToGlobal(QPointF(qtPoint(131, 87)));
        awQtMarkMenu::setViewShownHook([&menuRan, pressAt](awQtMarkMenuView& view) {
            menuRan = true;
            check(QLineF(view.centreOnScreen(), pressAt).length() < 1.5, "the menu opens where the pen went down");
            if (!QTest::qWaitForWindowExposed(&view))
                check(false, "the marking menu shows");
            quickMark(view, QPointF(-140, -140));
        });
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, qtPoint(131, 87));
        QCoreApplication::processEvents();
        awQtMarkMenu::setViewShownHook(nullptr);
        check(menuRan, "pressing MM2's spot opens its menu");
        check(lagoon->packedColor() == 0xFF0000FFu, "the quick mark north-west chose red (the lagoon shows " +
                                                       std::to_string(lagoon->packedColor()) + ")");
        check(!lagoon->isPenHeld(), "the lagoon let the pen go with the menu");

        const QImage before = grab("l1-red-chosen");
        mouseStroke(QPoint(300, 300), QPoint(650, 320), 30);
        const QImage stroke = grab("l2-red-stroke");
        checkAgainstEngine(stroke, "red stroke", panel);
        // The reddest pixel across the stroke's middle (a pencil on white: red full, the others
        // down by its opacity, equally).
        const uchar* mid = stroke.constScanLine(310) + 475 * 4;
        for (int row = 304; row <= 316; ++row) {
            const uchar* p = stroke.constScanLine(row) + 475 * 4;
            if (p[1] < mid[1])
                mid = p;
        }
        check(mid[0] > 200 && mid[0] - mid[1] > 60 && std::abs(int(mid[1]) - int(mid[2])) <= 8,
              "the stroke paints red: " + std::to_string(mid[0]) + "," + std::to_string(mid[1]) + "," +
                  std::to_string(mid[2]));
        check(lagoon->undoAvailable(), "the undo button is live after the stroke");

        // The undo button: a tap on its spot.
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, qtPoint(94, 16));
        QCoreApplication::processEvents();
        const QImage undone = grab("l3-undone");
        checkAgainstEngine(undone, "after the undo button", panel);
        int worstBack = 0;
        for (int row = 280; row <= 340; ++row)
            for (int x = 280 * 4; x < 670 * 4; ++x)
                worstBack = std::max(worstBack, std::abs(int(undone.constScanLine(row)[x]) - int(before.constScanLine(row)[x])));
        check(worstBack <= 1, "the undo button takes the stroke away (worst " + std::to_string(worstBack) + ")");
        check(!lagoon->undoAvailable(), "nothing left to undo");
        m_alerts.answers = {awAlertMessage::eNo};
        menuItem("quit")->trigger();
    }

    // A click on the tool pane's button, as a person makes it: the pointer moves there, presses
    // and lets go. Pane points are y up; the view's are y down.
    void clickToolButton(TpToolPane* pane, awUI::QtPaneView* view, int button)
    {
        awUI::Rectangle r;
        awUI::WindowLayoutItem* item = pane->findToolItem(static_cast<unsigned int>(button));
        if (!item || !TpPaneUtil::itemRegion(pane, item, r)) {
            check(false, "the tool pane has button " + std::to_string(button));
            return;
        }
        const QPoint p(int(r.x() + r.width() / 2), view->height() - int(r.y() + r.height() / 2));
        QTest::mouseMove(view, p);
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, p);
        QCoreApplication::processEvents();
    }

    static awUI::WindowLayoutItemRep::EState buttonState(TpToolPane* pane, int button)
    {
        awUI::WindowLayoutItem* item = pane->findToolItem(static_cast<unsigned int>(button));
        return item && item->itemRep() ? item->itemRep()->state() : awUI::WindowLayoutItemRep::eNormal;
    }

    // The tool pane as the start-up shows it: docked at the top of the window, showing its
    // picture; its undo button follows a stroke and takes it back.
    void toolPaneRun()
    {
        using State = awUI::WindowLayoutItemRep::EState;
        auto* pane = dynamic_cast<TpToolPane*>(TpPaneMgr::instance()->slotPane(0));
        check(pane != nullptr && pane->isRealized() && pane->isVisible(), "the start-up shows the tool pane");
        if (pane == nullptr || !pane->isRealized())
            return quitWithoutSaving();
        auto* impl = dynamic_cast<awUI::QtPanelWindow*>(pane->getToolkitImpl());
        awUI::QtPaneImpl* window = impl ? impl->pane() : nullptr;
        awUI::QtPaneView* view = window ? window->paneView() : nullptr;
        check(view != nullptr && QTest::qWaitForWindowExposed(window), "the tool pane has its window on the screen");
        if (view == nullptr)
            return quitWithoutSaving();
        awUI::Factory* factory = awUI::Factory::getInstance();
        check(factory && pane->getDockPos(factory->fakeMainWindow()) == 1, "the tool pane is docked at the top");
        const QRect doc = m_window->frameGeometry();
        const QRect strip(window->mapToGlobal(QPoint(0, 0)), window->size());
        check(strip.width() == 976 && strip.height() == 44, "the strip is 976 x 44, is " + std::to_string(strip.width()) +
                                                                " x " + std::to_string(strip.height()));
        check(doc.contains(strip.center()), "the strip lies on the document window");
        check(QGuiApplication::primaryScreen()->geometry().contains(strip), "the whole strip lies on the screen");
        // Wider than the 800-point window, the strip starts at its left edge: undo and redo on it.
        for (int button : {0, 1}) {
            awUI::Rectangle r;
            awUI::WindowLayoutItem* item = pane->findToolItem(static_cast<unsigned int>(button));
            const bool found = item && TpPaneUtil::itemRegion(pane, item, r);
            const QRect onScreen(window->mapToGlobal(QPoint(int(r.x()), window->height() - int(r.y() + r.height()))),
                                 QSize(int(r.width()), int(r.height())));
            const QRect inside = m_window->geometry();
            check(found && inside.contains(onScreen), std::string(button == 0 ? "undo" : "redo") +
                                                          " lies inside the window (" + std::to_string(onScreen.x()) +
                                                          ".." + std::to_string(onScreen.right()) + " in " +
                                                          std::to_string(inside.x()) + ".." +
                                                          std::to_string(inside.right()) + ")");
        }
        check(buttonState(pane, 12) == State::ePressed && buttonState(pane, 0) == State::eDisabled &&
                  buttonState(pane, 1) == State::eDisabled,
              "free drawing pressed, undo and redo disabled");
        checkPaneOnScreen(view, "t0-pane");

        const QImage blank = grab("t1-blank");
        mouseStroke(QPoint(150, 150), QPoint(450, 300), 30);
        const QImage stroke = grab("t2-stroke");
        check(worstDifference(stroke, blank) > 64, "the stroke shows");
        check(buttonState(pane, 0) != State::eDisabled, "after a stroke the undo button is enabled");

        clickToolButton(pane, view, 0);
        const QImage undone = grab("t3-undone");
        check(worstDifference(undone, blank) <= 1, "a click on the undo button gives the blank canvas back (worst " +
                                                       std::to_string(worstDifference(undone, blank)) + ")");
        check(buttonState(pane, 0) == State::eDisabled, "then undo is disabled");
        check(buttonState(pane, 1) != State::eDisabled, "and redo enabled");
        checkPaneOnScreen(view, "t4-pane");

        clickToolButton(pane, view, 1);
        const QImage redone = grab("t5-redone");
        check(worstDifference(redone, stroke) <= 1, "a click on the redo button gives the stroke back");

        // Window > Tool Bar hides the pane and shows it again where it was.
        QAction* toolBar = menuItem("onToolBarToggle");
        check(toolBar != nullptr, "Window > Tool Bar exists");
        if (toolBar) {
            toolBar->trigger();
            QCoreApplication::processEvents();
            check(!pane->isVisible() && !window->isVisible(), "Window > Tool Bar hides the tool pane");
            toolBar->trigger();
            QCoreApplication::processEvents();
            check(pane->isVisible() && window->isVisible() && pane->getDockPos(factory->fakeMainWindow()) == 1,
                  "and shows it again, docked at the top");
        }
        quitWithoutSaving();
    }

    // --- The paint tools and the colour pad

    // View points (y up) as the widget's (y down).
    QPoint qtPoint(int x, int y) const { return QPoint(x, m_view->height() - y); }

    // The most any channel differs outside skip (view pixels, y up).
    static int worstDifferenceOutside(const QImage& a, const QImage& b, QRect skip)
    {
        if (a.size() != b.size())
            return 256;
        int worst = 0;
        for (int y = 0; y < a.height(); ++y) {
            const uchar* ra = a.constScanLine(y);
            const uchar* rb = b.constScanLine(y);
            for (int x = 0; x < a.width(); ++x)
                if (!skip.contains(x, a.height() - 1 - y))
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::abs(int(ra[x * 4 + c]) - int(rb[x * 4 + c])));
        }
        return worst;
    }

    // The shown pixel at view point (x, y up).
    static const uchar* shownAt(const QImage& shot, int x, int y) { return shot.constScanLine(shot.height() - 1 - y) + x * 4; }

    static std::string rgb(const uchar* p)
    {
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    }

    // The engine's composite at view point (x, y up), one canvas pixel a point at actual size.
    PaintColor engineColourAt(int x, int y)
    {
        aw::Reference<ilSPMemoryImg> composite = PaintCore.GetCompositeImage(PaintManager::kCurrentSlot);
        TpLSVBase* viewer = m_view->viewer();
        if (!composite || !viewer)
            return PaintColor{};
        TpViewAffine toCanvas;
        if (!TpViewAffine::sFromTransform(viewer->viewTransform()).inverse(toCanvas))
            return PaintColor{};
        double cx = x + 0.5, cy = y + 0.5;
        toCanvas.apply(cx, cy);
        const int px = static_cast<int>(std::floor(cx)), py = static_cast<int>(std::floor(cy));
        if (px < 0 || py < 0 || px >= composite->getWidth() || py >= composite->getHeight())
            return PaintColor{};
        const auto* pixels = static_cast<const std::uint8_t*>(composite->getDataPtr());
        const std::uint8_t* p = pixels + (std::size_t(py) * composite->getWidth() + px) * 4;
        return PaintColor{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f};
    }

    static void setPaintColour(const PaintColor& colour)
    {
        awPlaybackManager::instance()->addAction(new TpChangeColorAction(colour, nullptr), true);
    }

    // A press, moves a step at a time with the pads' event compressor given time between them,
    // and the release.
    void slowDrag(QPoint from, QPoint to, int steps)
    {
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, from);
        QTest::qWait(15);
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(m_view, from + (to - from) * i / steps);
            QTest::qWait(15);
        }
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, to);
        QCoreApplication::processEvents();
    }

    // The box of view pixels (y up) that the two pads and an open palette cover.
    QRect padsBox() const { return QRect(60, m_view->height() - 180, 270, 180); }

    // The brush-resize pad, "]", the fill tool and the eyedropper on a real display.
    void paintToolsRun()
    {
        TpBrushLink* brush = TpBrushLink::sInstalled();
        TpToolLink* tools = TpToolLink::sInstalled();
        TpBrushResizePad* resize = TpBrushResizePad::existing();
        check(brush != nullptr && tools != nullptr, "the brush and the tools are there");
        check(resize != nullptr && resize->visible(), "the brush-resize pad shows");
        if (brush == nullptr || tools == nullptr || resize == nullptr)
            return quitWithoutSaving();
        const QRect pads = padsBox();
        const QImage blank = grab("p0-blank");
        checkAgainstEngine(blank, "blank, beside the pads", pads);

        // The pad's centre pressed and dragged right: the size grows, the value shows, the pad
        // fades while it is worked and comes back. While the pad resizes, the brush's outline shows
        // round the pressed point (the pad has faded away there; the colour pad beside it stays):
        // its picture's width, and its dark ring on the screen, across the row and down the column
        // through the point, early in the drag and at its end.
        TpBrush* brushTool = TpBrush::sTool();
        const float size0 = brush->getMetaParameter(0);
        const QPoint centre = qtPoint(resize->getPos().x + 46, resize->getPos().y + 49);
        struct Ring {
            int width = 0;        // the dark pixels' extent across the row
            QPointF middle{-1, -1}; // the middle of their extents along the row and the column
        };
        auto outlineNow = [&](const char* name, Ring& ring) {
            const QImage shot = grab(name);
            auto extent = [&](bool across, int& first, int& last) {
                first = INT_MAX, last = -1;
                for (int d = -60; d <= 60; ++d) {
                    const QPoint p = across ? QPoint(centre.x() + d, centre.y()) : QPoint(centre.x(), centre.y() + d);
                    if (shot.rect().contains(p) && qGray(shot.pixel(p)) < 100)
                        first = std::min(first, d), last = std::max(last, d);
                }
            };
            int left = 0, right = 0, top = 0, bottom = 0;
            extent(true, left, right);
            extent(false, top, bottom);
            if (right >= 0 && bottom >= 0) {
                ring.width = right - left;
                ring.middle = QPointF(centre.x() + (left + right) / 2.0, centre.y() + (top + bottom) / 2.0);
            }
            TpDrawImage* outline = brushTool != nullptr ? brushTool->outlineImage() : nullptr;
            return outline != nullptr ? outline->getWidth() : 0;
        };
        Ring ring0, ring1;
        int outline0 = 0, outline1 = 0;
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::qWait(15);
        for (int i = 1; i <= 20; ++i) {
            QTest::mouseMove(m_view, centre + QPoint(3 * i, 0));
            QTest::qWait(15);
            if (i == 4)
                outline0 = outlineNow("p0-resizing-early", ring0);
        }
        const float opacityWhileResizing = resize->getOpacity();
        outline1 = outlineNow("p0-resizing-late", ring1);
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, centre + QPoint(60, 0));
        QCoreApplication::processEvents();
        const float size1 = brush->getMetaParameter(0);
        check(size1 > size0, "dragging right from the pad's centre grows the brush (" + std::to_string(size0) + " to " +
                                 std::to_string(size1) + ")");
        check(m_hud.showed("Size:"), "the heads-up display shows the size");
        check(outline0 > 0 && outline1 > outline0, "the brush outline shows and grows while the pad resizes (" +
                                                       std::to_string(outline0) + " to " + std::to_string(outline1) +
                                                       " pixels wide)");
        check(ring0.width > 0 && ring1.width > ring0.width, "and its ring on the screen widens (" +
                                                                std::to_string(ring0.width) + " to " +
                                                                std::to_string(ring1.width) + ")");
        for (const Ring* ring : {&ring0, &ring1}) {
            const double dx = ring->middle.x() - centre.x(), dy = ring->middle.y() - centre.y();
            // The brush lays its outline's bottom a pixel above the point's rounding (its rule).
            check(std::abs(dx) <= 1.5 && std::abs(dy) <= 2.5,
                  "the ring on the screen is centred on the press (" + std::to_string(centre.x()) + ", " +
                      std::to_string(centre.y()) + "), off by (" + std::to_string(dx) + ", " + std::to_string(dy) + ")");
        }
        check(opacityWhileResizing < 1.0f, "the pad fades while it resizes (" + std::to_string(opacityWhileResizing) + ")");
        QTest::qWait(300);
        check(resize->getOpacity() == 1.0f, "and comes back (" + std::to_string(resize->getOpacity()) + ")");

        QTest::keyClick(m_view, Qt::Key_BracketRight);
        QCoreApplication::processEvents();
        const float size2 = brush->getMetaParameter(0);
        check(size2 > size1, "\"]\" steps the size up (" + std::to_string(size1) + " to " + std::to_string(size2) + ")");
        QTest::qWait(1200); // the heads-up display goes

        // A rectangle's outline, filled inside with red.
        tools->activateShapeTool(eToolRectangle);
        mouseStroke(qtPoint(300, 200), qtPoint(600, 400), 20);
        tools->deactivateShapeTools();
        const QImage outline = grab("p1-outline");
        checkAgainstEngine(outline, "the rectangle", pads);
        check(worstDifference(outline, blank) > 64, "the rectangle shows");
        setPaintColour(PaintColor{1.0f, 0.0f, 0.0f, 1.0f});
        tools->makeToolCurrent(kFloodFillTool);
        check(tools->isToolActive(kFloodFillTool), "the fill tool is current");
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, qtPoint(450, 300));
        QCoreApplication::processEvents();
        const QImage filled = grab("p2-filled");
        checkAgainstEngine(filled, "the fill", pads);
        const uchar* inside = shownAt(filled, 450, 300);
        check(inside[0] == 255 && inside[1] == 0 && inside[2] == 0, "the fill paints the inside red: " + rgb(inside));
        // The colour pad shows the new colour: only the canvas counts, beyond the outline's
        // soft edge (the fill takes the edge's pale pixels within its tolerance).
        int outside = 0;
        for (int y = 0; y < filled.height(); ++y)
            for (int x = 0; x < filled.width(); ++x)
                if (!QRect(300 - 8, 200 - 8, 301 + 16, 201 + 16).contains(x, y) && !pads.contains(x, y))
                    for (int c = 0; c < 3; ++c)
                        outside = std::max(outside, std::abs(int(shownAt(filled, x, y)[c]) - int(shownAt(outline, x, y)[c])));
        check(outside <= 1, "and nothing outside the rectangle (worst " + std::to_string(outside) + ")");
        tools->makeToolCurrent(eToolBrush);

        // Alt-click on the red: the colour pad shows red and the next stroke is red.
        setPaintColour(PaintColor{0.0f, 0.0f, 1.0f, 1.0f});
        QTest::keyPress(m_view, Qt::Key_Alt);
        // Alt alone starts the eyedropper after 20 ms (a chord would not).
        for (int i = 0; i < 20 && !tools->isToolActive(kEyeDropperTool); ++i)
            QTest::qWait(10);
        check(tools->isToolActive(kEyeDropperTool), "holding Alt makes the eyedropper current");
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::AltModifier, qtPoint(450, 320));
        QTest::qWait(20);
        QTest::keyRelease(m_view, Qt::Key_Alt);
        QCoreApplication::processEvents();
        TpColorPad* pad = TpColorPad::existing();
        check(pad != nullptr && pad->puck()->currentColor() == (PaintColor{1.0f, 0.0f, 0.0f, 1.0f}),
              "Alt-click on the red: the colour pad shows red");
        check(tools->isToolActive(eToolBrush), "the brush is current again after Alt's release");
        mouseStroke(qtPoint(150, 100), qtPoint(650, 100), 30);
        const QImage stroke = grab("p3-red-stroke");
        checkAgainstEngine(stroke, "the red stroke", pads);
        const uchar* mid = shownAt(stroke, 400, 100);
        for (int y = 90; y <= 110; ++y)
            if (shownAt(stroke, 400, y)[1] < mid[1])
                mid = shownAt(stroke, 400, y);
        check(mid[0] > 200 && mid[0] - mid[1] > 60 && std::abs(int(mid[1]) - int(mid[2])) <= 8,
              "the next stroke is red: " + rgb(mid));

        // Ctrl+Z takes the stroke back, then the fill.
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        const QImage undone = grab("p4-undone");
        checkAgainstEngine(undone, "after two undos", pads);
        const int worst = worstDifferenceOutside(undone, outline, pads);
        check(worst <= 1, "Ctrl+Z twice gives the outline back without the fill (worst " + std::to_string(worst) + ")");
        quitWithoutSaving();
    }

    // The colour pad as a new user meets it.
    void colorRun()
    {
        TpColorPad* pad = TpColorPad::existing();
        check(pad != nullptr && pad->visible(), "on a first start the colour pad shows");
        if (pad == nullptr)
            return quitWithoutSaving();
        check(pad->getPos().y + pad->getHeight() == m_view->height() - 42 && pad->getPos().x == 192,
              "it lies 42 points below the canvas top, at x 192 (" + std::to_string(pad->getPos().x) + ", " +
                  std::to_string(pad->getPos().y) + ", " + std::to_string(pad->getHeight()) + " high)");
        const QRect pads = padsBox();
        const QImage blank = grab("c0-blank");
        checkAgainstEngine(blank, "blank, beside the pads", pads);
        // The pad's picture is on the screen: the disc shows the colour (black at first).
        const uchar* disc = shownAt(blank, pad->getPos().x + 47, pad->getPos().y + 47);
        check(disc[0] < 16 && disc[1] < 16 && disc[2] < 16, "the disc shows black: " + rgb(disc));

        QAction* item = menuItem("onColorPuckToggle");
        check(item != nullptr, "Window > Color Puck exists");
        if (item) {
            item->trigger();
            QCoreApplication::processEvents();
            check(!pad->visible(), "the Window menu's item hides the pad");
            const QImage hidden = grab("c1-hidden");
            const uchar* paper = shownAt(hidden, pad->getPos().x + 47, pad->getPos().y + 47);
            check(paper[0] > 240 && paper[1] > 240 && paper[2] > 240, "the canvas shows where it was: " + rgb(paper));
            item->trigger();
            QCoreApplication::processEvents();
            check(pad->visible() && pad->puck()->visible() && !pad->palette()->visible(),
                  "and shows it again, with its disc only");
        }

        // The disc dragged up: the lightness changes, "Luminance" shows, the colour is committed.
        const QPoint discAt = qtPoint(pad->getPos().x + 47, pad->getPos().y + 47);
        m_hud.texts.clear();
        slowDrag(discAt, discAt - QPoint(0, 90), 30);
        check(m_hud.showed("Luminance:"), "dragging the disc up shows \"Luminance\"");
        const PaintColor grey = pad->puck()->currentColor();
        check(grey.r > 0.05f && grey.r == grey.g && grey.g == grey.b, "and lightens the colour to grey (" +
                                                                        std::to_string(grey.r) + ")");
        check(!pad->palette()->visible(), "a drag opens no palette");

        // A click opens the ring; a ring press and a diamond drag choose the colour.
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, discAt);
        QCoreApplication::processEvents();
        TpColorPalette* palette = pad->palette();
        check(palette->visible() && !pad->puck()->visible(), "a click on the disc opens the ring");
        const int cx = palette->getPos().x + palette->centre().x, cy = palette->getPos().y + palette->centre().y;
        const QImage ring = grab("c2-ring");
        const uchar* hue0 = shownAt(ring, cx + 46, cy);
        check(hue0[0] > 200 && hue0[1] < 60 && hue0[2] < 60, "the ring shows red on its right: " + rgb(hue0));
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, qtPoint(cx + 45, cy));
        QCoreApplication::processEvents();
        check(pad->puck()->currentColor() == (PaintColor{1.0f, 0.0f, 0.0f, 1.0f}),
              "a press on the ring's right picks red at full saturation");
        // From the diamond's centre 20 right and 5 up: saturation 0.845, lightness 0.574.
        slowDrag(qtPoint(cx, cy), qtPoint(cx + 20, cy + 5), 10);
        const PaintColor picked = pad->puck()->currentColor();
        check(palette->visible(), "the ring stays open while the pen is over it");
        check(std::fabs(picked.r - 0.934f) < 0.01f && std::fabs(picked.g - 0.214f) < 0.01f && std::fabs(picked.g - picked.b) < 1e-4f,
              "the diamond drag gives a lighter, less saturated red (" + std::to_string(picked.r) + ", " +
                  std::to_string(picked.g) + ")");

        // Moving away fades the ring; the disc comes back.
        QTest::mouseMove(m_view, qtPoint(600, 300));
        QTest::mouseMove(m_view, qtPoint(610, 300));
        for (int i = 0; i < 60 && palette->visible(); ++i)
            QTest::qWait(20);
        check(!palette->visible() && pad->puck()->visible(), "moving away fades the ring out and shows the disc");

        // The next stroke is in the picked colour.
        mouseStroke(qtPoint(300, 300), qtPoint(700, 300), 30);
        const QImage stroke = grab("c3-stroke");
        checkAgainstEngine(stroke, "the stroke in the picked colour", pads);
        const uchar* mid = shownAt(stroke, 500, 300);
        for (int y = 290; y <= 310; ++y)
            if (shownAt(stroke, 500, y)[1] < mid[1])
                mid = shownAt(stroke, 500, y);
        check(mid[0] - mid[1] > 30 && std::abs(int(mid[1]) - int(mid[2])) <= 8, "the stroke is reddish: " + rgb(mid));

        // The pick button, then a canvas click: the colour under the click.
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, discAt);
        QCoreApplication::processEvents();
        TpImageView* button = palette->pickButton();
        check(palette->visible() && button->visible(), "the ring opens again with its pick button");
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier,
                          qtPoint(button->getPos().x + button->getWidth() / 2, button->getPos().y + button->getHeight() / 2));
        QCoreApplication::processEvents();
        TpToolLink* tools = TpToolLink::sInstalled();
        check(tools && tools->isToolActive(9), "the pick button makes the eyedropper current");
        check(!palette->visible() && pad->puck()->visible(), "and closes the ring");
        const PaintColor under = engineColourAt(500, 300);
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, qtPoint(500, 300));
        QCoreApplication::processEvents();
        const PaintColor took = pad->puck()->currentColor();
        check(std::fabs(took.r - under.r) < 0.002f && std::fabs(took.g - under.g) < 0.002f &&
                  std::fabs(took.b - under.b) < 0.002f,
              "a canvas click takes the colour under it (" + std::to_string(took.r) + ", " + std::to_string(took.g) +
                  " against " + std::to_string(under.r) + ", " + std::to_string(under.g) + ")");
        check(tools && tools->isToolActive(eToolBrush), "and the brush is current again");

        // The pad dragged by its ring; its place is kept for the next start.
        const TpView::Position before = pad->getPos();
        slowDrag(qtPoint(before.x + 46 + 36, before.y + 49), qtPoint(before.x + 46 + 36 + 150, before.y + 49 - 200), 20);
        const TpView::Position after = pad->getPos();
        check(after.x == before.x + 150 && after.y == before.y - 200, "dragging the ring moves the pad (" +
                                                                         std::to_string(after.x) + ", " +
                                                                         std::to_string(after.y) + ")");
        std::ofstream(m_folder + "/pad.txt") << after.x << " " << after.y << "\n";
        quitWithoutSaving();
    }

    // The second start: the pad where the first run left it.
    void colorAgainRun()
    {
        int x = -1, y = -1;
        std::ifstream(m_folder + "/pad.txt") >> x >> y;
        TpColorPad* pad = TpColorPad::existing();
        check(pad != nullptr && pad->visible(), "the colour pad shows on the second start");
        check(pad != nullptr && pad->getPos().x == x && pad->getPos().y == y,
              "where it was dragged (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        quitWithoutSaving();
    }

    static constexpr int kFloodFillTool = 6;
    static constexpr int kEyeDropperTool = 9;

    // The centre of a pane item in the view's points (y down).
    static QPoint viewPointOf(TpPane* pane, awUI::QtPaneView* view, awUI::WindowLayoutItem* item, double fx = 0.5,
                              double fy = 0.5)
    {
        awUI::Rectangle r;
        if (!item || !TpPaneUtil::itemRegion(pane, item, r))
            return QPoint(-1, -1);
        return QPoint(int(r.x() + r.width() * fx), view->height() - int(r.y() + r.height() * fy));
    }

    // The number of different colours in a box of the screen shot (view points, y down).
    static int coloursIn(const QImage& shot, QRect box)
    {
        std::vector<QRgb> seen;
        for (int y = std::max(0, box.top()); y <= std::min(shot.height() - 1, box.bottom()); ++y)
            for (int x = std::max(0, box.left()); x <= std::min(shot.width() - 1, box.right()); ++x) {
                const QRgb c = shot.pixel(x, y);
                if (std::find(seen.begin(), seen.end(), c) == seen.end())
                    seen.push_back(c);
                if (seen.size() > 64)
                    return int(seen.size());
            }
        return int(seen.size());
    }

    // The layer pane used with the mouse on a real display: shown from the Window menu, its rows
    // drawn on the screen as its own picture has them, a row selected, reordered by its handle,
    // faded by its slider, a layer added, one hidden, one set to Multiply, the drawing saved, the
    // pane made shorter by its resize bar, a layer deleted, and every step undone in turn.
    // Runs step on each modal window that comes up (polled) until it returns true.
    static void whenModal(std::function<bool(QWidget*)> step)
    {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, step] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && step(modal))
                poll->deleteLater();
        });
        poll->start(20);
    }

    // A press on the row's picture opens the layer marking menu; a quick mark by step (menu
    // points, y down) chooses. Whether the menu showed.
    static bool flickRowMenu(TpLayerPane* pane, awUI::QtPaneView* view, TpLayerLayout* row, QPointF step)
    {
        bool menuRan = false;
        awQtMarkMenu::setViewShownHook([&menuRan, step](awQtMarkMenuView& menu) {
            menuRan = true;
            if (!QTest::qWaitForWindowExposed(&menu))
                check(false, "the layer marking menu shows");
            quickMark(menu, step);
        });
        if (row != nullptr)
            QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, viewPointOf(pane, view, row, 0.3, 0.5));
        QCoreApplication::processEvents();
        awQtMarkMenu::setViewShownHook(nullptr);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        return menuRan;
    }

    // The layer menu as a person meets it: the pointer goes to the current row's picture and the
    // button goes down there; the menu opens and, the pen resting, shows its items. Esc, typed as
    // keys arrive (to the window with the keyboard), closes it: the release then does nothing,
    // no command runs, and the screen where the menu was shows what it showed before.
    void layerMenuClosesWithEsc(TpLayerPane* pane, awUI::QtPaneView* view, TpLayerLayout* row)
    {
        const int slot = PaintManager::kCurrentSlot;
        const int layers = PaintCore.GetLayerCount(slot);
        const QPoint at = viewPointOf(pane, view, row, 0.3, 0.5);
        QTest::mouseMove(view, at);
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        QTest::qWait(100);
        const QRect box = QRect(view->mapToGlobal(at) - QPoint(320, 320), QSize(640, 640))
                              .intersected(QGuiApplication::primaryScreen()->geometry());
        auto screen = [&box] {
            return QGuiApplication::primaryScreen()->grabWindow(0, box.x(), box.y(), box.width(), box.height()).toImage();
        };
        // What the screen shows once the windows closed before (the introduction) are repainted
        // over: two grabs alike, on a loaded machine too.
        QImage before = screen();
        for (int wait = 0; wait < 20; ++wait) {
            QTest::qWait(150);
            QCoreApplication::processEvents();
            const QImage again = screen();
            const bool settled = again == before;
            before = again;
            if (settled)
                break;
        }
        bool shown = false, itemsShown = false, closed = false;
        awQtMarkMenuView* open = nullptr;
        awQtMarkMenu::setViewShownHook([&](awQtMarkMenuView& menu) {
            shown = QTest::qWaitForWindowExposed(&menu);
            open = &menu;
            // The pen rests past the gesture time: the items show.
            itemsShown = QTest::qWaitFor([&menu] { return !menu.isGesturing(); }, 3000);
            QTest::qWait(50);
            screen().save(QString::fromStdString(m_folder + "/p0-layer-menu.png"));
            QWindow* keys = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : m_window->windowHandle();
            QTest::keyClick(keys, Qt::Key_Escape);
            closed = QTest::qWaitFor([&menu] { return menu.isClosed(); }, 2000);
            open = nullptr;
        });
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
        awQtMarkMenu::setViewShownHook(nullptr);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        check(shown && itemsShown, "a press on the row's picture opens the layer menu and its items show");
        check(closed && !open, "Esc closes the layer menu");
        check(PaintCore.GetLayerCount(slot) == layers && PaintCore.GetCurrentLayer(slot) == row->getLayerIndex(),
              "and no command ran");
        // What the screen shows once every late repaint is in (a mark left behind stays).
        int differing = 0;
        QRect where;
        for (int wait = 0; wait < 20; ++wait) {
            QTest::qWait(150);
            QCoreApplication::processEvents();
            const QImage after = screen();
            after.save(QString::fromStdString(m_folder + "/p0-layer-menu-closed.png"));
            differing = 0;
            where = QRect();
            for (int y = 0; y < before.height() && y < after.height(); ++y)
                for (int x = 0; x < before.width() && x < after.width(); ++x) {
                    const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
                    if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                        std::abs(qBlue(a) - qBlue(b)) > 2) {
                        ++differing;
                        where |= QRect(box.x() + x, box.y() + y, 1, 1);
                    }
                }
            if (differing == 0)
                break;
        }
        check(differing == 0, "the layer menu leaves nothing on the screen (" + std::to_string(differing) +
                                  " points differ, within " + std::to_string(where.x()) + "," + std::to_string(where.y()) +
                                  " " + std::to_string(where.width()) + "x" + std::to_string(where.height()) + "; the row at " +
                                  std::to_string(view->mapToGlobal(at).x()) + "," + std::to_string(view->mapToGlobal(at).y()) + ")");
    }

    // The footer's text button, the text typed into its dialog and OK; whether the dialog came.
    // The dialog's picture is kept as shot.
    bool addTextLayer(TpLayerPane* pane, awUI::QtPaneView* view, const char* words, const char* shot)
    {
        bool typed = false;
        whenModal([&typed, words, shot, this](QWidget* modal) {
            auto* dialog = dynamic_cast<TpQtEditTextDialog*>(modal);
            if (dialog == nullptr || !QTest::qWaitForWindowExposed(dialog))
                return false;
            QTest::keyClicks(dialog->editor(), QString::fromUtf8(words));
            dialog->grab().save(QString::fromStdString(m_folder + "/" + shot + ".png"));
            typed = true;
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            return true;
        });
        const QPoint text = viewPointOf(pane, view, pane->footer()->addTextButton());
        QTest::mouseMove(view, text);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, text);
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        return typed;
    }

    // The layers introduction that the pane's first showing brings: looked at by shown (when
    // given), then "Do not show this again" ticked and the window closed, as a new user does; the
    // drawing window active again.
    void closeLayersIntro(const std::function<void(TpQtLayersIntroWindow*)>& shown = {})
    {
        TpLayersIntroController& introController = TpLayersIntroController::instance();
        auto* intro = dynamic_cast<TpQtLayersIntroWindow*>(introController.window());
        (void)QTest::qWaitFor([intro] { return intro != nullptr && intro->isVisible(); }, 3000);
        check(intro != nullptr && intro->isVisible(), "the layers introduction shows with the pane");
        if (intro != nullptr && QTest::qWaitForWindowExposed(intro)) {
            if (shown)
                shown(intro);
            QTest::mouseClick(intro->doNotShowAgain(), Qt::LeftButton);
            QTest::mouseClick(intro->closeButton(), Qt::LeftButton);
            QCoreApplication::processEvents();
            check(!intro->isVisible() && !introController.shouldShowLayersIntro(),
                  "ticked and closed, it goes and the preference is off");
        }
        m_window->activateWindow();
        check(QTest::qWaitForWindowActive(m_window), "the drawing window is active again");
    }

    // The layer pane and its view on the screen.
    struct ShownPane {
        TpLayerPane* pane = nullptr;
        awUI::QtPaneView* view = nullptr;
    };
    // Window > Layer Editor until the layer pane shows (a pane the start-up restored is hidden
    // first); no view when it does not show. At the first showing of a start the layers
    // introduction that comes with it is closed.
    ShownPane showLayerPane(bool firstShowing = false)
    {
        QAction* editor = menuItem("onLayerEditorToggle");
        check(editor != nullptr, "Window > Layer Editor exists");
        auto* pane = TpPaneMgr::instance()->layerPane();
        // A pane left open by an earlier run comes back at the start: the menu hides it first.
        if (editor && pane != nullptr && pane->isRealized() && pane->isVisible()) {
            editor->trigger();
            QCoreApplication::processEvents();
            check(!pane->isVisible(), "Window > Layer Editor hides the pane the start-up restored");
        }
        if (editor)
            editor->trigger();
        QCoreApplication::processEvents();
        pane = TpPaneMgr::instance()->layerPane();
        (void)QTest::qWaitFor([pane] { return pane != nullptr && pane->isRealized() && pane->isVisible(); }, 3000);
        check(pane != nullptr && pane->isRealized() && pane->isVisible(), "Window > Layer Editor shows the layer pane");
        if (pane == nullptr || !pane->isRealized())
            return {};
        auto* impl = dynamic_cast<awUI::QtPanelWindow*>(pane->getToolkitImpl());
        awUI::QtPaneImpl* window = impl ? impl->pane() : nullptr;
        awUI::QtPaneView* view = window ? window->paneView() : nullptr;
        check(view != nullptr && QTest::qWaitForWindowExposed(window), "the layer pane has its window on the screen");
        if (view != nullptr && firstShowing)
            closeLayersIntro();
        return {pane, view};
    }

    void layerPaneRun()
    {
        const int slot = PaintManager::kCurrentSlot;
        const QImage blank = grab("p-blank");
        QTest::keyClick(m_view, Qt::Key_L, Qt::ControlModifier);
        QTest::keyClick(m_view, Qt::Key_L, Qt::ControlModifier);
        check(PaintCore.GetLayerCount(slot) == 3, "Ctrl+L twice gives three layers");
        mouseStroke(QPoint(150, 150), QPoint(450, 300), 30);
        check(worstDifferenceOutside(grab("p-stroke"), blank, padsBox()) > 64, "the stroke on the top layer shows");
        const ShownPane shown = showLayerPane();
        TpLayerPane* pane = shown.pane;
        awUI::QtPaneView* view = shown.view;
        if (view == nullptr)
            return quitWithoutSaving();
        TpLayersLayout* list = pane->list();
        check(list && list->numShownRows() == 3 && list->getActiveLayerIndex() == 3, "three rows, the top one current");

        // The pane's first showing after the start brings the layers introduction beside the
        // pane, top edges level, clear of it and of the menu bar; a new user ticks "Do not show
        // this again" and closes it.
        closeLayersIntro([this, view](TpQtLayersIntroWindow* intro) {
            intro->grab().save(QString::fromStdString(m_folder + "/p0-intro.png"));
            const QRect frame = intro->frameGeometry(), beside = view->window()->frameGeometry();
            QMenuBar* bar = static_cast<QMainWindow*>(m_window)->menuBar();
            const QRect menus(bar->mapToGlobal(QPoint(0, 0)), bar->size());
            const bool level = std::abs(frame.top() - beside.top()) <= 2 &&
                               (std::abs(frame.right() + 9 - beside.left()) <= 2 || std::abs(beside.right() + 9 - frame.left()) <= 2);
            check(level && !frame.intersects(beside) && !frame.intersects(menus),
                  "beside the layer pane " + std::to_string(beside.x()) + "," + std::to_string(beside.y()) +
                      ", clear of it and of the menu bar (at " + std::to_string(frame.x()) + "," +
                      std::to_string(frame.y()) + ")");
        });
        checkPaneOnScreen(view, "p0-pane", 6);
        layerMenuClosesWithEsc(pane, view, list->getLayer(3));

        // The rows are drawn: each row's box holds the thumbnail, the eye and the label, many
        // colours; the current row has its blue frame.
        const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot.save(QString::fromStdString(m_folder + "/p0-view.png"));
        for (int layer = 1; layer <= 3; ++layer) {
            TpLayerLayout* row = list->getLayer(layer);
            const QPoint centre = viewPointOf(pane, view, row);
            const QRect box(centre.x() - 70, centre.y() - 30, 140, 60);
            check(coloursIn(shot, box) >= 6, "row " + std::to_string(layer) + " is drawn (" +
                                                  std::to_string(coloursIn(shot, box)) + " colours)");
        }
        {
            const QPoint corner = viewPointOf(pane, view, list->getLayer(3), 0.0, 0.5);
            const QRgb c = shot.pixel(corner);
            check(qRed(c) == 118 && qGreen(c) == 166 && qBlue(c) == 202,
                  "the current row's left edge is its blue frame (" + std::to_string(qRed(c)) + "," +
                      std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c)) + ")");
        }

        // A click on the right part of the bottom row selects it.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, viewPointOf(pane, view, list->getLayer(1), 0.95, 0.2));
        QCoreApplication::processEvents();
        check(PaintCore.GetCurrentLayer(slot) == 1 && list->getActiveLayerIndex() == 1, "a click selects the bottom row");

        // Its move handle dragged one row up: the layer moves above the next after the release.
        TpLayerLayout* bottom = list->getLayer(1);
        void* moved = PaintCore.GetLayerHandle(1, slot);
        const QPoint handle = viewPointOf(pane, view, bottom->moveHandle());
        {
            awUI::WindowLayoutItem* under = pane->hit(awLinear::Point2(handle.x(), view->height() - handle.y()));
            check(under == bottom->moveHandle(), "the move handle lies under its point (" + std::to_string(handle.x()) +
                                                     "," + std::to_string(handle.y()) + ": " +
                                                     (under ? under->name().asChar() : "nothing") + ")");
        }
        // While the handle is dragged the pointer is the row's picture.
        bool rowCursor = false;
        {
            QTimer probe;
            QObject::connect(&probe, &QTimer::timeout, [&] {
                const QCursor* shown = QGuiApplication::overrideCursor();
                if (pane->dragCursor() != nullptr && shown != nullptr && shown->shape() == Qt::BitmapCursor &&
                    shown->pixmap().deviceIndependentSize().toSize() == QSize(150, 66))
                    rowCursor = true;
            });
            probe.start(20);
            dragInView(view, handle, handle - QPoint(0, 67), 8, kPaneDragPauseMs);
            probe.stop();
        }
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        check(rowCursor, "the pointer shows the dragged row's picture during the handle drag");
        {
            const QCursor* shown = QGuiApplication::overrideCursor();
            check(pane->dragCursor() == nullptr && (shown == nullptr || shown->shape() != Qt::BitmapCursor),
                  "and the row's picture goes with the release");
        }
        check(PaintCore.GetLayerHandle(2, slot) == moved && PaintCore.GetCurrentLayer(slot) == 2,
              "dragging the handle one row up moves the layer one up");

        // The slider of the current row dragged to 40 %.
        TpLayerLayout* current = list->getActiveLayer();
        check(current != nullptr && current->getLayerIndex() == 2, "the moved layer's row is current");
        if (current) {
            const QPoint top = viewPointOf(pane, view, current->opacitySlider(), 0.5, 0.98);
            const QPoint fourty = viewPointOf(pane, view, current->opacitySlider(), 0.5, 0.4);
            // While the pen is down the caption floats over the canvas.
            TpLayersEditorController& editor = TpLayerPaneController::instance()->editor();
            bool captionShown = false;
            QTimer probe;
            QObject::connect(&probe, &QTimer::timeout, [&] {
                if (editor.opacityCaption() != nullptr && editor.isChangingTransparency())
                    captionShown = true;
            });
            probe.start(20);
            dragInView(view, top, fourty, 6, kPaneDragPauseMs);
            probe.stop();
            check(captionShown, "the opacity caption shows during the drag");
            check(editor.opacityCaption() == nullptr, "and goes with the release");
            const float opacity = PaintCore.GetLayerOpacity(2, slot);
            check(std::fabs(opacity - 0.4f) < 0.03f, "the slider dragged to 40 % fades the layer (" +
                                                         std::to_string(opacity) + ")");
        }
        checkPaneOnScreen(view, "p1-pane", 6);

        // The footer's add button: a layer above the current one, its row current.
        void* faded = PaintCore.GetLayerHandle(2, slot);
        {
            const QPoint add = viewPointOf(pane, view, pane->footer()->addLayerButton());
            QTest::mouseMove(view, add);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, add);
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
        }
        check(PaintCore.GetLayerCount(slot) == 4 && PaintCore.GetCurrentLayer(slot) == 3 && list->numShownRows() == 4 &&
                  list->getActiveLayerIndex() == 3,
              "the footer's add button adds a layer above the current one (" +
                  std::to_string(PaintCore.GetLayerCount(slot)) + " layers)");
        void* added = PaintCore.GetLayerHandle(3, slot);
        checkPaneOnScreen(view, "p1a-added", 6);

        // The bottom layer's eye hides it; the current layer stays.
        {
            const QPoint eye = viewPointOf(pane, view, list->getLayer(1)->eye());
            QTest::mouseMove(view, eye);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, eye);
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
        }
        check(!PaintCore.isLayerActive(1, slot) && PaintCore.isLayerActive(3, slot) && PaintCore.GetCurrentLayer(slot) == 3,
              "the bottom row's eye hides its layer");
        checkPaneOnScreen(view, "p1b-hidden", 6);

        // The blend strip's next arrow twice: Normal, Add, Multiply.
        TpLayerBlendControl* strip = pane->footer()->blendControl();
        for (int i = 0; i < 2; ++i) {
            const QPoint next = viewPointOf(pane, view, strip->nextButton());
            QTest::mouseMove(view, next);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, next);
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
        }
        check(PaintCore.GetLayerBlendMode(added, slot) == kPSDMultiply && strip->current() == 2,
              "the strip's next arrow twice sets the current layer to Multiply (mode " +
                  std::to_string(int(PaintCore.GetLayerBlendMode(added, slot))) + ")");
        checkPaneOnScreen(view, "p1c-multiply", 6);

        // Save As out.tif: the test reads the layers back, in the order names.txt lists them.
        {
            std::ofstream names(m_folder + "/names.txt");
            for (int layer = 1; layer <= PaintCore.GetLayerCount(slot); ++layer) {
                const char* name = PaintCore.GetLayerName(layer, slot);
                names << (name ? name : "") << "\n";
            }
        }
        answerNextPanel("out");
        if (QAction* saveAs = menuItem("onFileSaveAs"))
            saveAs->trigger();
        check(QFileInfo::exists(QString::fromStdString(m_folder + "/out.tif")), "Save As wrote out.tif");

        // The resize bar dragged up by a row: the pane is one row shorter, its top edge kept.
        const double before = pane->getFrame().height();
        const double topBefore = pane->getFrame().y() + before;
        const QPoint bar = viewPointOf(pane, view, pane->resizeBar());
        dragInView(view, bar, bar - QPoint(0, 67), 6, kPaneDragPauseMs);
        const double after = pane->getFrame().height();
        check(after < before - 30 && std::fabs(pane->getFrame().y() + after - topBefore) < 1.5,
              "dragging the resize bar up shortens the pane from below (" + std::to_string(before) + " -> " +
                  std::to_string(after) + ")");
        checkPaneOnScreen(view, "p2-pane", 6);

        // A press on the current row's picture opens the layer marking menu; a quick flick
        // north-east deletes the layer.
        const int layersBefore = PaintCore.GetLayerCount(slot);
        const bool menuRan = flickRowMenu(pane, view, list->getActiveLayer(), QPointF(140, -140));
        check(menuRan, "a press on the current row opens the layer marking menu");
        check(PaintCore.GetLayerCount(slot) == layersBefore - 1 && list->numShownRows() == layersBefore - 1,
              "a north-east flick deletes the layer (" + std::to_string(PaintCore.GetLayerCount(slot)) + " left)");
        checkPaneOnScreen(view, "p3-pane", 6);

        // Ctrl+Z takes each step back in turn, the pane following.
        auto undo = [this] {
            QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
        };
        undo();
        added = PaintCore.GetLayerHandle(3, slot);
        check(PaintCore.GetLayerCount(slot) == layersBefore && list->numShownRows() == layersBefore &&
                  PaintCore.GetLayerBlendMode(added, slot) == kPSDMultiply,
              "Ctrl+Z brings the deleted Multiply layer back");
        undo();
        check(PaintCore.GetLayerBlendMode(added, slot) == kPSDAdd && strip->current() == 1, "Ctrl+Z: Add again");
        undo();
        check(PaintCore.GetLayerBlendMode(added, slot) == kPSDNormal && strip->current() == 4, "Ctrl+Z: Normal again");
        checkPaneOnScreen(view, "p4-normal", 6);
        undo();
        check(PaintCore.isLayerActive(1, slot), "Ctrl+Z shows the hidden layer again");
        undo();
        check(PaintCore.GetLayerCount(slot) == 3 && list->numShownRows() == 3 && PaintCore.GetLayerHandle(2, slot) == faded,
              "Ctrl+Z takes the added layer away");
        undo();
        check(std::fabs(PaintCore.GetLayerOpacity(2, slot) - 1.0f) < 0.001f, "Ctrl+Z gives the faded layer full opacity");
        undo();
        check(PaintCore.GetLayerHandle(1, slot) == moved && list->numShownRows() == 3,
              "Ctrl+Z moves the reordered layer back to the bottom");
        undo();
        check(PaintCore.GetCurrentLayer(slot) == 3 && list->getActiveLayerIndex() == 3 && PaintCore.GetLayerCount(slot) == 3,
              "Ctrl+Z makes the top layer current again, as before the row's click");
        checkPaneOnScreen(view, "p5-undone", 6);
        undo();
        {
            const int worst = worstDifferenceOutside(grab("p6-unstroked"), blank, padsBox());
            check(worst <= 1 && PaintCore.GetLayerCount(slot) == 3,
                  "Ctrl+Z takes the first stroke back (worst " + std::to_string(worst) + ")");
        }
        undo();
        check(PaintCore.GetLayerCount(slot) == 2 && list->numShownRows() == 2,
              "Ctrl+Z takes the second Ctrl+L layer away (" + std::to_string(PaintCore.GetLayerCount(slot)) + " left)");
        undo();
        check(PaintCore.GetLayerCount(slot) == 1 && list->numShownRows() == 1 && list->getActiveLayerIndex() == 1,
              "Ctrl+Z takes the first Ctrl+L layer away (" + std::to_string(PaintCore.GetLayerCount(slot)) + " left)");
        checkPaneOnScreen(view, "p7-first", 6);

        // An east flick on the row opens the name dialog: a name typed and one written by
        // hand, the text name hidden; OK renames the layer, Ctrl+Z takes it back.
        bool renamed = false;
        whenModal([&](QWidget* modal) {
            auto* dialog = dynamic_cast<TpQtRenameLayerDialog*>(modal);
            if (dialog == nullptr || !QTest::qWaitForWindowExposed(dialog))
                return false;
            dialog->nameField()->selectAll();
            QTest::keyClicks(dialog->nameField(), QStringLiteral("Sky"));
            if (dialog->isThumbnailVisible())
                QTest::mouseClick(dialog->thumbnailBox(), Qt::LeftButton);
            QWidget* surface = dialog->surface();
            QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, QPoint(40, 90));
            for (int i = 1; i <= 20; ++i)
                QTest::mouseMove(surface, QPoint(40 + 11 * i, 90 - (i % 5) * 12));
            QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, QPoint(260, 90));
            QTest::mouseClick(dialog->textNameButton(), Qt::LeftButton);
            dialog->grab().save(QString::fromStdString(m_folder + "/p8-rename.png"));
            renamed = true;
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            return true;
        });
        (void)flickRowMenu(pane, view, list->getActiveLayer(), QPointF(140, 0));
        const char* renamedTo = PaintCore.GetLayerName(1, slot);
        check(renamed && renamedTo != nullptr && std::string(renamedTo) == "Sky",
              "an east flick opens the name dialog; OK renames the layer (" +
                  std::string(renamedTo ? renamedTo : "") + ")");
        {
            void* handle = PaintCore.GetLayerHandle(1, slot);
            check((PaintCore.GetLayerFlags(handle, slot) & 128u) == 0, "with its text name hidden");
            checkPaneOnScreen(view, "p8-renamed", 6);
        }
        undo();
        renamedTo = PaintCore.GetLayerName(1, slot);
        check(renamedTo != nullptr && std::string(renamedTo) != "Sky", "Ctrl+Z gives the old name back");

        // The footer's text button opens the text dialog; the typed text becomes a text layer.
        const bool typed = addTextLayer(pane, view, "Hello", "p9-text");
        const int top = PaintCore.GetLayerCount(slot);
        LayerTextObj* textObject = top == 2 && PaintCore.isTextLayer(2, slot)
                                  ? PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(2, slot))
                                  : nullptr;
        check(typed && textObject != nullptr && textObject->getRunCount() == 1 &&
                  std::string(textObject->getTextString(0)) == "Hello",
              "the footer's text button adds the typed text as a text layer (" + std::to_string(top) + " layers)");

        // With more layers than rows, a wheel turned over the title scrolls the list.
        if (TpToolLink* tools = TpToolLink::sInstalled())
            tools->makeToolCurrent(eToolBrush);
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(m_view, Qt::Key_L, Qt::ControlModifier);
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        check(PaintCore.GetLayerCount(slot) == 8 && list->numShownRows() == 8,
              "Ctrl+L six times: eight layers, eight rows (" + std::to_string(PaintCore.GetLayerCount(slot)) + ")");
        {
            const double before = list->getVisibleRect().y();
            const QPoint over = viewPointOf(pane, view, pane->title());
            QWheelEvent wheel(QPointF(over), QPointF(view->mapToGlobal(over)), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
            const double after = list->getVisibleRect().y();
            check(after != before, "a wheel turned over the title scrolls the list (" + std::to_string(before) + " -> " +
                                       std::to_string(after) + ")");
            checkPaneOnScreen(view, "p10-scrolled", 6);
        }
        quitWithoutSaving();
    }

    // --- The brush editor window

    static TpQtBrushEditorDialog* editorWindow()
    {
        auto* editor = dynamic_cast<TpQtBrushEditorController*>(TpBrushEditorController::existing());
        return editor != nullptr ? editor->dialog() : nullptr;
    }

    // A click on the brush pane's property toggle; false when the pane is not on the screen.
    bool pressPropertyToggle()
    {
        auto* pane = dynamic_cast<TpBrushPane*>(TpPaneMgr::instance()->slotPane(TpBrushPane::kSlot));
        (void)QTest::qWaitFor([pane] { return pane != nullptr && pane->isRealized() && pane->isVisible(); }, 3000);
        auto* impl = pane != nullptr ? dynamic_cast<awUI::QtPanelWindow*>(pane->getToolkitImpl()) : nullptr;
        awUI::QtPaneImpl* window = impl ? impl->pane() : nullptr;
        awUI::QtPaneView* view = window ? window->paneView() : nullptr;
        if (view == nullptr || !QTest::qWaitForWindowExposed(window))
            return false;
        const QPoint toggle = viewPointOf(pane, view, pane->propertyToggle());
        QTest::mouseMove(view, toggle);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, toggle);
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        return true;
    }

    // The engine's composite, row 0 at the bottom, as RGBA words.
    static std::vector<std::uint32_t> compositeWords(int& width, int& height)
    {
        PaintCore.UpdateImagePlaneBits(true, true);
        aw::Reference<ilSPMemoryImg> composite = PaintCore.GetCompositeImage(PaintManager::kCurrentSlot);
        width = composite ? composite->getWidth() : 0;
        height = composite ? composite->getHeight() : 0;
        std::vector<std::uint32_t> words(std::size_t(width) * height);
        if (composite)
            std::memcpy(words.data(), composite->getDataPtr(), words.size() * 4);
        return words;
    }

    // A stroke across the canvas at view height y; how many rows of the composite's middle column
    // it changed.
    int strokeWidthAt(int y)
    {
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        int w = 0, h = 0;
        const std::vector<std::uint32_t> before = compositeWords(w, h);
        mouseStroke(QPoint(150, y), QPoint(650, y), 40);
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        const std::vector<std::uint32_t> after = compositeWords(w, h);
        int rows = 0;
        if (after.size() == before.size())
            for (int r = 0; r < h; ++r)
                rows += after[std::size_t(r) * w + w / 2] != before[std::size_t(r) * w + w / 2] ? 1 : 0;
        return rows;
    }

    // The screen under the editor's frame, for a look.
    void shootEditor(TpQtBrushEditorDialog* window, const char* name)
    {
        window->repaint();
        for (int t = 0; t < 4; ++t) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
        const QRect frame = window->frameGeometry().intersected(QGuiApplication::primaryScreen()->geometry());
        QGuiApplication::primaryScreen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .save(QString::fromStdString(m_folder + "/" + name + ".png"));
    }

    void editorRun()
    {
        (void)grab("e-blank");
        const int thin = strokeWidthAt(200);
        (void)grab("e-first");
        check(thin > 0, "a first stroke paints (" + std::to_string(thin) + " rows)");
        check(pressPropertyToggle(), "the brush pane shows its property toggle");
        TpQtBrushEditorDialog* window = editorWindow();
        (void)QTest::qWaitFor([window] { return window != nullptr && window->isVisible(); }, 2000);
        check(window != nullptr && window->isVisible(), "the property toggle opens the brush editor");
        if (window == nullptr || !QTest::qWaitForWindowExposed(window))
            return quitWithoutSaving();
        // The canvas controller's corner: the top-left of the drawing window's content.
        float cx = 0.0f, cy = 0.0f;
        TpZazevaDeroController::currentZazevaDeroController()->topLeftCornerScreenCoords(cx, cy);
        const QPoint canvasCorner(static_cast<int>(cx), static_cast<int>(cy));
        // From 188 right of the canvas's left edge and 16 below its top, the clear place nearest
        // there: the menu bar runs along the window's top.
        const QPoint clear =
            awQtScreen::clearPlace(window, QRect(canvasCorner + QPoint(188, 16), window->frameGeometry().size()));
        QMenuBar* bar = static_cast<QMainWindow*>(m_window)->menuBar();
        check(window->frameGeometry().topLeft() == clear &&
                  !window->frameGeometry().intersects(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())),
              "beside the canvas, at the clear place nearest 188 right of its left edge and 16 below its top (" +
                  std::to_string(window->frameGeometry().x() - canvasCorner.x()) + ", " +
                  std::to_string(window->frameGeometry().y() - canvasCorner.y()) + "), clear of the menu bar");
        const std::string name = window->brushNameText()->text().toStdString();
        check(name == TpBrushPresets::theOne()->getBrushDisplayName(0).asUTF8(), "it shows brush 0's name (" + name + ")");
        TpQtBrushPreview* preview = window->brushPreview();
        (void)QTest::qWaitFor([preview] { return preview->pictures() > 0; }, 2000);
        const QImage* first = preview->lastPicture();
        int previewColours = 0;
        if (first != nullptr) {
            std::vector<QRgb> seen;
            for (int py = 0; py < first->height() && previewColours < 2; ++py)
                for (int px = 0; px < first->width(); ++px)
                    if (std::find(seen.begin(), seen.end(), first->pixel(px, py)) == seen.end()) {
                        seen.push_back(first->pixel(px, py));
                        if (++previewColours >= 2)
                            break;
                    }
        }
        check(previewColours >= 2, "the preview shows a stroke (" + std::to_string(preview->pictures()) + " pictures)");
        const QImage shown = first != nullptr ? *first : QImage();
        shootEditor(window, "editor");

        // The size slider dragged right: the preview follows within two ticks of its timer.
        awSlider* slider = window->isCustomMediaView() ? window->propertySlider(TpQtBrushEditorDialog::eMaxSize)
                                                       : window->metaSlider(0);
        TpBrushEditorController* editor = TpBrushEditorController::existing();
        const float sizeBefore = editor->getMetaParameter(0);
        const QPoint handle = slider->handleCenter();
        const int regenerations = preview->regenerations();
        int ticks = 0;
        const QMetaObject::Connection counting =
            QObject::connect(preview->updateTimer(), &QTimer::timeout, [&ticks]() { ++ticks; });
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle);
        for (int dx = 8; dx <= 48; dx += 8)
            QTest::mouseMove(slider, handle + QPoint(dx, 0));
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handle + QPoint(48, 0));
        ticks = 0;
        const int afterDrag = preview->regenerations();
        (void)QTest::qWaitFor([&] { return preview->regenerations() > afterDrag || ticks >= 2; }, 3000);
        QObject::disconnect(counting);
        check(preview->regenerations() > regenerations && (preview->regenerations() > afterDrag || ticks <= 2),
              "dragging the size slider right regenerates the preview within two ticks");
        (void)QTest::qWaitFor([&] { return preview->pictures() > 0 && preview->lastPicture() != nullptr; }, 500);
        QCoreApplication::processEvents();
        check(preview->lastPicture() != nullptr && *preview->lastPicture() != shown, "the preview shows a new stroke");
        const float sizeAfter = editor->getMetaParameter(0);
        check(sizeAfter > sizeBefore, "the size grew (" + std::to_string(sizeBefore) + " -> " + std::to_string(sizeAfter) + ")");
        shootEditor(window, "editor-wider");
        const int wide = strokeWidthAt(340);
        check(wide > thin, "the next canvas stroke is wider (" + std::to_string(thin) + " -> " + std::to_string(wide) + " rows)");

        // Cancel puts the width back and closes the editor.
        QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        check(!window->isVisible() && !TpModelessDialogManager::theOne().getBrushEditorVisible(), "Cancel closes the editor");
        const int again = strokeWidthAt(480);
        check(std::abs(again - thin) <= 1, "and the old width is back (" + std::to_string(again) + " rows)");

        // Opened again and moved: its place is kept.
        check(pressPropertyToggle() && window->isVisible(), "the toggle opens it again");
        (void)QTest::qWaitForWindowExposed(window);
        const QPoint target = window->frameGeometry().topLeft() + QPoint(57, 41);
        window->move(target);
        (void)QTest::qWaitFor([window, target] { return window->frameGeometry().topLeft() == target; }, 2000);
        QCoreApplication::processEvents();
        int x = 0, y = 0;
        TpModelessDialogManager::theOne().getBrushEditorPosition(x, y);
        check(QPoint(x, y) == target, "a move stores its top-left corner (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        std::ofstream(m_folder + "/editor.txt") << x << " " << y << "\n";
        quitWithoutSaving();
    }

    void editorAgainRun()
    {
        int x = -1, y = -1;
        std::ifstream(m_folder + "/editor.txt") >> x >> y;
        TpQtBrushEditorDialog* window = editorWindow();
        if (window == nullptr || !window->isVisible())
            check(pressPropertyToggle(), "the brush pane shows its property toggle");
        window = editorWindow();
        (void)QTest::qWaitFor([window] { return window != nullptr && window->isVisible(); }, 2000);
        check(window != nullptr && window->isVisible(), "the editor opens on the second start");
        if (window != nullptr) {
            (void)QTest::qWaitForWindowExposed(window);
            check(window->frameGeometry().topLeft() == QPoint(x, y),
                  "where it was moved (" + std::to_string(x) + ", " + std::to_string(y) + "), is (" +
                      std::to_string(window->frameGeometry().x()) + ", " + std::to_string(window->frameGeometry().y()) + ")");
            shootEditor(window, "editor-again");
        }
        quitWithoutSaving();
    }

    // --- Nothing that looks like lost work

    // For each canvas pixel (engine rows, y up): 1 when the view point it shows at lies inside
    // box (view points, y down) by more than margin, 2 when outside by more than margin, else 0.
    std::vector<std::uint8_t> canvasSides(int width, int height, QRect box, int margin = 3)
    {
        std::vector<std::uint8_t> sides(std::size_t(width) * height, 0);
        TpLSVBase* viewer = m_view->viewer();
        if (viewer == nullptr)
            return sides;
        const TpViewAffine toView = TpViewAffine::sFromTransform(viewer->viewTransform());
        const QRect inner = box.adjusted(margin, margin, -margin, -margin);
        const QRect outer = box.adjusted(-margin, -margin, margin, margin);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double vx = x + 0.5, vy = y + 0.5;
                toView.apply(vx, vy);
                const QPoint at(static_cast<int>(std::floor(vx)), m_view->height() - 1 - static_cast<int>(std::floor(vy)));
                sides[std::size_t(y) * width + x] = inner.contains(at) ? 1 : outer.contains(at) ? 0 : 2;
            }
        return sides;
    }

    // How many pixels of side (1 inside, 2 outside) differ by more than 1 in a channel between
    // two composites of width w (a temporary layer may round the composite by one); where: the
    // box of them (canvas pixels, y up), for the message.
    static int differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                         const std::vector<std::uint8_t>& sides, int side, int w, std::string* where = nullptr)
    {
        if (a.size() != b.size() || a.size() != sides.size() || w <= 0)
            return -1;
        auto apart = [](std::uint32_t p, std::uint32_t q) {
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((p >> shift) & 0xFFu) - int((q >> shift) & 0xFFu)) > 1)
                    return true;
            return false;
        };
        int n = 0;
        QRect box;
        if (where != nullptr)
            where->clear();
        for (std::size_t i = 0; i < a.size(); ++i)
            if (sides[i] == side && apart(a[i], b[i])) {
                ++n;
                box |= QRect(int(i % std::size_t(w)), int(i / std::size_t(w)), 1, 1);
            }
        if (where != nullptr && n > 0)
            *where = " at " + std::to_string(box.left()) + "," + std::to_string(box.top()) + " to " +
                     std::to_string(box.right()) + "," + std::to_string(box.bottom());
        return n;
    }

    // Strokes across the canvas, 'M' for the rectangle selection and a rectangle dragged over
    // their middle: Delete clears what is inside it and nothing else, and Edit > Clear over the
    // same rectangle does the same.
    void clearRun()
    {
        int w = 0, h = 0;
        const std::vector<std::uint32_t> blank = compositeWords(w, h);
        for (int y = 120; y <= 480; y += 30)
            mouseStroke(QPoint(100, y), QPoint(700, y + 10), 30);
        const std::vector<std::uint32_t> painted = compositeWords(w, h);
        const QRect box(QPoint(250, 200), QPoint(550, 400));
        const std::vector<std::uint8_t> sides = canvasSides(w, h, box);
        check(differing(painted, blank, sides, 1, w) > 1000 && differing(painted, blank, sides, 2, w) > 1000,
              "the strokes cover the inside and the outside of the rectangle");
        const int layers = PaintCore.GetLayerCount(PaintManager::kCurrentSlot);

        auto select = [this, box] {
            QTest::keyClick(m_view, Qt::Key_M);
            QTest::mouseMove(m_view, box.topLeft());
            mouseStroke(box.topLeft(), box.bottomRight(), 20);
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
        };
        select();
        (void)grab("d0-selected");
        std::string where;
        const int moved = differing(compositeWords(w, h), painted, sides, 2, w, &where);
        check(moved == 0, "selecting changes nothing outside the rectangle (" + std::to_string(moved) + " pixels" + where + ")");
        QTest::keyClick(m_view, Qt::Key_Delete);
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        const std::vector<std::uint32_t> deleted = compositeWords(w, h);
        const QImage shot = grab("d1-deleted");
        checkAgainstEngine(shot, "after Delete", padsBox());
        const int left = differing(deleted, blank, sides, 1, w, &where);
        check(left == 0, "Delete clears the selected rectangle (" + std::to_string(left) + " pixels left" + where + ")");
        const int changed = differing(deleted, painted, sides, 2, w, &where);
        check(changed == 0,
              "and keeps the rest of the layer (" + std::to_string(changed) + " pixels changed outside" + where + ")");
        check(PaintCore.GetLayerCount(PaintManager::kCurrentSlot) == layers, "no layer more or less after Delete");

        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(m_view, Qt::Key_D, Qt::ControlModifier);
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        check(compositeWords(w, h) == painted, "Ctrl+Z gives the strokes back");
        select();
        if (QAction* clear = menuItem("onEditClear"))
            clear->trigger();
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        (void)grab("d2-edit-clear");
        check(compositeWords(w, h) == deleted, "Edit > Clear over the same rectangle gives what Delete gave");
        quitWithoutSaving();
    }

    // A drawing saved as drawing.psd and edited again; File > Open of a text file named like a
    // PSD is refused with its message, and the edited drawing stays as it was.
    void failedOpenRun()
    {
        mouseStroke(QPoint(150, 150), QPoint(450, 300), 30);
        answerNextPanel("drawing.psd");
        menuItem("onFileSaveAs")->trigger();
        const std::string saved = m_folder + "/drawing.psd";
        check(QFileInfo::exists(QString::fromStdString(saved)), "Save As wrote drawing.psd");
        mouseStroke(QPoint(200, 450), QPoint(650, 250), 30);
        const QImage edited = grab("f0-edited");
        int w = 0, h = 0;
        const std::vector<std::uint32_t> before = compositeWords(w, h);
        const std::string title = m_window->windowTitle().toStdString();
        check(m_controller->document() != nullptr && m_controller->document()->isDirty(), "the drawing is edited");

        const std::string notes = m_folder + "/notes.psd";
        std::ofstream(notes) << "These are notes, not a picture.\n";
        // Don't Save to the question about the edits; OK to the message.
        m_alerts.answers = {awAlertMessage::eNo};
        m_alerts.titles.clear();
        answerNextPanel("notes.psd");
        menuItem("onFileOpen")->trigger();
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        const std::string refused = "Couldn't open the file \"" + notes + "\".";
        check(!m_alerts.titles.empty() && m_alerts.titles.back() == refused,
              "the open is refused with its message (" + (m_alerts.titles.empty() ? std::string() : m_alerts.titles.back()) + ")");
        TpSketchDocument* document = m_controller->document();
        check(document != nullptr && document->path().asUTF8() == saved && document->isDirty(),
              "the edited drawing.psd is still the open document");
        check(m_window->windowTitle().toStdString() == title,
              "the title is as it was: " + m_window->windowTitle().toStdString());
        check(compositeWords(w, h) == before, "the engine holds the edited drawing");
        const QImage after = grab("f1-after");
        checkAgainstEngine(after, "after the refused open", padsBox());
        check(worstDifference(after, edited) <= 1,
              "the window shows the edited drawing (worst " + std::to_string(worstDifference(after, edited)) + ")");
        quitWithoutSaving();
    }

    // The last message box: its title was title, and its message names file and says cause.
    void checkLastBox(const std::string& title, const std::string& file, const std::string& cause,
                      const std::string& what)
    {
        const std::string shownTitle = m_alerts.titles.empty() ? std::string() : m_alerts.titles.back();
        const std::string message = m_alerts.messages.empty() ? std::string() : m_alerts.messages.back();
        check(shownTitle == title, what + ": the box's title names the file (" + shownTitle + ")");
        check(message.find("\"" + file + "\"") != std::string::npos && message.find(cause) != std::string::npos,
              what + ": the box's message names the file and says \"" + cause + "\" (" + message + ")");
    }

    // Root passes over permission bits, a person does not: the override is taken out of this
    // thread's effective capabilities (on false) and given back (on true). The save's temporary
    // file is made on this thread. False when the capabilities cannot be changed.
    static bool permissionOverride(bool on)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) != 0)
            return false;
        const std::uint32_t bits = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH;
        data[0].effective = on ? data[0].effective | (data[0].permitted & bits) : data[0].effective & ~bits;
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    // The three failures a person meets with files, each shown with the file and its cause while
    // the edited drawing stays as it is.
    void fileErrorsRun()
    {
        mouseStroke(QPoint(150, 150), QPoint(450, 300), 30);
        const QImage edited = grab("e0-edited");
        int w = 0, h = 0;
        const std::vector<std::uint32_t> before = compositeWords(w, h);
        const std::string windowTitle = m_window->windowTitle().toStdString();
        auto drawingStays = [&](const char* shot, const std::string& what) {
            TpSketchDocument* document = m_controller->document();
            check(document != nullptr && document->isDirty(), what + ": the drawing is still edited");
            check(m_window->windowTitle().toStdString() == windowTitle,
                  what + ": the title is as it was: " + m_window->windowTitle().toStdString());
            check(compositeWords(w, h) == before, what + ": the engine holds the edited drawing");
            const QImage after = grab(shot);
            checkAgainstEngine(after, what.c_str(), padsBox());
            check(worstDifference(after, edited) <= 1, what + ": the window shows the edited drawing (worst " +
                                                           std::to_string(worstDifference(after, edited)) + ")");
        };
        const std::string saveTitle = "Couldn't save the current document to the file \"";

        // A folder that takes no new file.
        const std::string locked = m_folder + "/locked";
        check(::mkdir(locked.c_str(), 0555) == 0, "the read-only folder is made");
        const std::string lockedFile = locked + "/drawing.tif";
        const bool overridden = ::geteuid() == 0;
        check(!overridden || permissionOverride(false), "the run keeps to permission bits as a person's does");
        m_alerts.titles.clear();
        m_alerts.messages.clear();
        answerNextPanelIn(locked, "drawing.tif");
        menuItem("onFileSaveAs")->trigger();
        settle();
        if (overridden)
            (void)permissionOverride(true);
        check(!QFileInfo::exists(QString::fromStdString(lockedFile)), "nothing was written into the read-only folder");
        checkLastBox(saveTitle + lockedFile + "\".", lockedFile, "Permission denied", "a save into a read-only folder");
        drawingStays("e1-locked", "after the save into a read-only folder");

        // A full disk: the file-size limit stops every write past it, as a full disk does (with
        // the signal ignored the write fails with EFBIG).
        const std::string fullFile = m_folder + "/full.tif";
        rlimit previous{};
        (void)::getrlimit(RLIMIT_FSIZE, &previous);
        const rlimit small{512, previous.rlim_max};
        void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        check(::setrlimit(RLIMIT_FSIZE, &small) == 0, "the file-size limit is set");
        m_alerts.titles.clear();
        m_alerts.messages.clear();
        answerNextPanel("full.tif");
        menuItem("onFileSaveAs")->trigger();
        settle();
        (void)::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        check(!QFileInfo::exists(QString::fromStdString(fullFile)), "no cut-short full.tif is left");
        checkLastBox(saveTitle + fullFile + "\".", fullFile, "File too large", "a save onto a full disk");
        const QStringList left = QDir(QString::fromStdString(m_folder)).entryList(QDir::Files | QDir::Hidden);
        check(!left.join(QLatin1Char(' ')).contains(QStringLiteral("full")),
              "no temporary file is left beside it (" + left.join(QLatin1Char(' ')).toStdString() + ")");
        drawingStays("e2-full", "after the save onto a full disk");

        // A damaged file: a TIFF header whose first directory lies past the end of the file.
        const std::string damaged = m_folder + "/damaged.tif";
        {
            std::ofstream out(damaged, std::ios::binary);
            const char bytes[] = {'I', 'I', 42, 0, 0x10, 0x27, 0, 0, 'c', 'u', 't'};
            out.write(bytes, sizeof bytes);
        }
        m_alerts.titles.clear();
        m_alerts.messages.clear();
        m_alerts.answers = {awAlertMessage::eNo};
        answerNextPanel("damaged.tif");
        menuItem("onFileOpen")->trigger();
        settle();
        checkLastBox("Couldn't open the file \"" + damaged + "\".", damaged, "it is not a TIFF file",
                     "an open of a damaged file");
        drawingStays("e3-damaged", "after the open of a damaged file");

        // A photograph whose header is sound and whose scan has 4 KB overwritten: only reading
        // its pixels tells, and that happens before the drawing is let go.
        const std::string photo = m_folder + "/photo.jpg";
        {
            aw::Reference<ilSPMemoryImg> noise(new ilSPMemoryImg(ilSize(320, 240, 1, 4), ilUChar, ilInterleaved));
            auto* p = static_cast<std::uint8_t*>(noise->getDataPtr());
            std::uint32_t seed = 5;
            for (int i = 0; i < 320 * 240 * 4; ++i, ++p) {
                seed = seed * 1664525u + 1013904223u;
                *p = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(seed >> 24);
            }
            check(awQuickTimeImageIO::saveImage(awString::IString(photo.c_str(), awString::eUTF8), *noise,
                                                awQuickTimeImageIO::eTypeJPEG, nullptr, nullptr),
                  "the photograph is written");
            std::ifstream in(photo, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            const std::size_t scan = bytes.find("\xFF\xDA");
            check(scan != std::string::npos && bytes.size() > scan + 8000, "the photograph has a long scan");
            for (std::size_t i = 0; scan != std::string::npos && i < 4096 && scan + 2000 + i < bytes.size(); ++i)
                bytes[scan + 2000 + i] = static_cast<char>(i * 37 + 11);
            std::ofstream(photo, std::ios::binary | std::ios::trunc) << bytes;
        }
        m_alerts.titles.clear();
        m_alerts.messages.clear();
        m_alerts.answers = {awAlertMessage::eNo};
        answerNextPanel("photo.jpg");
        QTest::keyClick(m_view, Qt::Key_O, Qt::ControlModifier);
        settle();
        checkLastBox("Couldn't open the file \"" + photo + "\".", photo, "Corrupt JPEG data",
                     "Ctrl+O of a damaged JPEG");
        drawingStays("e4-photo", "after Ctrl+O of a damaged JPEG");
        quitWithoutSaving();
    }

    // Every layer of the stack has its row, text layers too. How many layers lack one.
    int layersWithoutRow(TpLayersLayout* list)
    {
        int missing = 0;
        for (int layer = 1; layer <= PaintCore.GetLayerCount(PaintManager::kCurrentSlot); ++layer) {
            TpLayerLayout* row = list->getLayer(layer);
            missing += row == nullptr || !row->isVisible() ? 1 : 0;
        }
        return missing;
    }

    // A text layer added by the layer pane's footer has its row: selected by a click, hidden and
    // shown by its eye, renamed by its marking menu; the drawing saved as out.tif; the layer
    // deleted by its marking menu.
    void textRowsRun()
    {
        const int slot = PaintManager::kCurrentSlot;
        mouseStroke(QPoint(150, 150), QPoint(450, 300), 30);
        const ShownPane shown = showLayerPane(true);
        if (shown.view == nullptr)
            return quitWithoutSaving();
        TpLayerPane* pane = shown.pane;
        awUI::QtPaneView* view = shown.view;
        TpLayersLayout* list = pane->list();
        check(addTextLayer(pane, view, "Words", "t0-text"), "the footer's text button opens the text dialog");
        check(PaintCore.GetLayerCount(slot) == 2 && PaintCore.isTextLayer(2, slot), "the text layer lies on top");
        check(layersWithoutRow(list) == 0 && list->numShownRows() == 2, "each layer has its row, the text layer too");
        TpLayerLayout* textRow = list->getLayer(2);
        checkPaneOnScreen(view, "t1-pane", 6);
        if (textRow == nullptr || !textRow->isVisible())
            return quitWithoutSaving();
        {
            const QImage rows = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QPoint centre = viewPointOf(pane, view, textRow);
            check(coloursIn(rows, QRect(centre.x() - 70, centre.y() - 30, 140, 60)) >= 6, "the text layer's row is drawn");
        }
        auto clickAt = [view](QPoint at) {
            QTest::mouseMove(view, at);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
        };
        clickAt(viewPointOf(pane, view, list->getLayer(1), 0.95, 0.2));
        check(PaintCore.GetCurrentLayer(slot) == 1, "a click selects the bottom row");
        clickAt(viewPointOf(pane, view, textRow, 0.95, 0.2));
        check(PaintCore.GetCurrentLayer(slot) == 2 && list->getActiveLayerIndex() == 2, "a click selects the text row");

        const QImage withText = grab("t2-with-text");
        clickAt(viewPointOf(pane, view, textRow->eye()));
        check(!PaintCore.isLayerActive(2, slot), "the text row's eye hides the text layer");
        const QImage hidden = grab("t3-hidden");
        checkAgainstEngine(hidden, "the text layer hidden", padsBox());
        check(worstDifference(hidden, withText) > 64, "the text goes from the canvas");
        clickAt(viewPointOf(pane, view, textRow->eye()));
        check(PaintCore.isLayerActive(2, slot), "and shows it again");

        bool renamed = false;
        whenModal([&renamed](QWidget* modal) {
            auto* dialog = dynamic_cast<TpQtRenameLayerDialog*>(modal);
            if (dialog == nullptr || !QTest::qWaitForWindowExposed(dialog))
                return false;
            dialog->nameField()->selectAll();
            QTest::keyClicks(dialog->nameField(), QStringLiteral("Title"));
            renamed = true;
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            return true;
        });
        (void)flickRowMenu(pane, view, textRow, QPointF(140, 0));
        const char* name = PaintCore.GetLayerName(2, slot);
        check(renamed && name != nullptr && std::string(name) == "Title",
              "an east flick on the text row renames it (" + std::string(name ? name : "") + ")");
        checkPaneOnScreen(view, "t4-renamed", 6);

        answerNextPanel("out");
        menuItem("onFileSaveAs")->trigger();
        check(QFileInfo::exists(QString::fromStdString(m_folder + "/out.tif")), "Save As wrote out.tif");

        check(flickRowMenu(pane, view, list->getActiveLayer(), QPointF(140, -140)) &&
                  PaintCore.GetLayerCount(slot) == 1 && !PaintCore.isTextLayer(1, slot) && list->numShownRows() == 1,
              "a north-east flick on the text row deletes the text layer");
        checkPaneOnScreen(view, "t5-deleted", 6);
        quitWithoutSaving();
    }

    // The drawing window active, as after a click on its title: the keys go to it, not to a pane.
    void activateDrawingWindow()
    {
        m_window->activateWindow();
        check(QTest::qWaitForWindowActive(m_window), "the drawing window is active");
    }
    // Ctrl+Q in the drawing window, a question it brings answered Cancel: the titles of the boxes.
    std::vector<std::string> ctrlQ()
    {
        activateDrawingWindow();
        m_alerts.answers = {awAlertMessage::eCancel};
        m_alerts.titles.clear();
        QTest::keyClick(m_view, Qt::Key_Q, Qt::ControlModifier);
        QCoreApplication::processEvents();
        return m_alerts.titles;
    }
    // Ctrl+Q with the drawing edited: the save question, answered Cancel; whether it came and the
    // drawing and its window stayed.
    bool quitAskedAndCancelled(const std::string& what)
    {
        const bool asked =
            ctrlQ() == std::vector<std::string>{"Do you want to save changes to this document before closing?"};
        check(asked, what + ": Ctrl+Q asks whether to save");
        check(m_controller->document() != nullptr && m_window->isVisible(), what + ": Cancel keeps the drawing");
        return asked;
    }
    // Ctrl+Shift+S answered with name in the run's folder; whether the file came and the mark went.
    void saveAsByKeys(const std::string& name)
    {
        activateDrawingWindow();
        answerNextPanel(name);
        QTest::keyClick(m_view, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        check(QFileInfo::exists(QString::fromStdString(m_folder + "/" + name + ".tif")),
              "Ctrl+Shift+S wrote " + name + ".tif");
        check(m_window->windowTitle().toStdString() == name + ".tif @ 100.0 %[*]" && !m_window->isWindowModified(),
              "saved as " + name + ".tif: no edited mark (" + m_window->windowTitle().toStdString() + ")");
    }

    // The edited mark says whether the drawing differs from its file: an undo past the save and a
    // new stroke leave it edited, and Quit asks.
    void savedStateRun()
    {
        mouseStroke(QPoint(150, 150), QPoint(450, 300), 30);
        check(m_window->isWindowModified(), "stroke A marks the drawing edited");
        saveAsByKeys("d");
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        check(m_window->isWindowModified(), "Ctrl+Z past the save marks the drawing edited");
        mouseStroke(QPoint(100, 500), QPoint(700, 520), 20);
        const QImage strokeB = grab("s0-stroke-b");
        check(m_window->isWindowModified(), "after stroke B the title shows the edited mark");
        if (quitAskedAndCancelled("after stroke B")) {
            const QImage kept = grab("s1-kept");
            checkAgainstEngine(kept, "after Cancel");
            check(worstDifference(kept, strokeB) <= 1, "Cancel keeps stroke B on the screen (worst " +
                                                           std::to_string(worstDifference(kept, strokeB)) + ")");
            check(m_window->isWindowModified(), "and the drawing still shows edited");
        }
        quitWithoutSaving();
    }

    // Whether the Edit menu, as it opens, offers Undo and Redo.
    bool undoOffered() const { return shownItem("onEditUndo")->isEnabled(); }
    bool redoOffered() const { return shownItem("onEditRedo")->isEnabled(); }
    // Ctrl+Q with the drawing as its file holds it: the program ends without a question.
    void quitUnasked(const std::string& what)
    {
        const std::vector<std::string> titles = ctrlQ();
        const bool asked = !titles.empty();
        check(!asked, what + ": Ctrl+Q quits without asking" + (asked ? " (asked \"" + titles[0] + "\")" : ""));
        if (asked)
            quitWithoutSaving();
    }

    // A live change undone gives the drawing back as it was opened: no edited mark, and Quit asks
    // nothing.
    void liveUndoRun()
    {
        const int slot = PaintManager::kCurrentSlot;
        mouseStroke(QPoint(150, 150), QPoint(450, 300), 30);
        saveAsByKeys("o");
        answerNextPanel("o.tif");
        menuItem("onFileOpen")->trigger();
        QCoreApplication::processEvents();
        const std::string title = m_window->windowTitle().toStdString();
        check(title == "o.tif @ 100.0 %[*]" && !m_window->isWindowModified(),
              "o.tif opens without the edited mark (" + title + ")");
        const ShownPane shown = showLayerPane(true);
        if (shown.view == nullptr)
            return quitWithoutSaving();
        const QImage opened = grab("l0-opened");
        TpLayerLayout* current = shown.pane->list()->getActiveLayer();
        check(current != nullptr, "the layer's row is current");
        if (current == nullptr)
            return quitWithoutSaving();
        const QPoint top = viewPointOf(shown.pane, shown.view, current->opacitySlider(), 0.5, 0.98);
        const QPoint lower = viewPointOf(shown.pane, shown.view, current->opacitySlider(), 0.5, 0.5);
        dragInView(shown.view, top, lower, 6, kPaneDragPauseMs);
        const float dragged = PaintCore.GetLayerOpacity(1, slot);
        check(dragged < 0.9f, "the slider dragged down fades the layer (" + std::to_string(dragged) + ")");
        check(m_window->isWindowModified(), "the faded layer shows the edited mark");
        check(worstDifference(grab("l1-faded"), opened) > 16, "the canvas is lighter");
        activateDrawingWindow();
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        const QImage undone = grab("l2-undone");
        check(PaintCore.GetLayerOpacity(1, slot) == 1.0f, "Ctrl+Z gives the layer its opacity back");
        check(worstDifference(undone, opened) <= 1, "the canvas is as opened (worst " +
                                                        std::to_string(worstDifference(undone, opened)) + ")");
        checkAgainstEngine(undone, "after Ctrl+Z");
        check(!undoOffered(), "Undo is off again");
        check(m_window->windowTitle().toStdString() == title && !m_window->isWindowModified(),
              "after Ctrl+Z no edited mark (" + m_window->windowTitle().toStdString() + ")");
        quitUnasked("after the opacity's undo");
    }

    // An opacity drag interrupted while the button is held ends there as a step of its own, and
    // the edited mark stays true: Quit's question (the button let go while it is up, so the pane
    // never gets the release) or a save.
    void liveInterruptedRun(bool save)
    {
        const int slot = PaintManager::kCurrentSlot;
        const std::string file = m_folder + "/d.tif";
        auto bytes = [&file] {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        mouseStroke(QPoint(150, 150), QPoint(450, 300), 30);
        saveAsByKeys("d");
        const std::string saved = bytes();
        const std::string title = m_window->windowTitle().toStdString();
        const ShownPane shown = showLayerPane(true);
        TpLayerLayout* current = shown.view != nullptr ? shown.pane->list()->getActiveLayer() : nullptr;
        check(current != nullptr, "the layer's row is current");
        if (current == nullptr)
            return quitWithoutSaving();
        const TpLayersEditorController& editor = TpLayerPaneController::instance()->editor();
        const QPoint top = viewPointOf(shown.pane, shown.view, current->opacitySlider(), 0.5, 0.98);
        const QPoint lower = top + QPoint(0, 30);
        pressAndDrag(shown.view, top, lower, 6, kPaneDragPauseMs);
        const float dragged = PaintCore.GetLayerOpacity(1, slot);
        check(dragged < 0.9f, "the slider dragged down fades the layer (" + std::to_string(dragged) + ")");
        check(QTest::qWaitFor([this] { return m_window->isWindowModified(); }, 3000),
              "the held drag shows the edited mark");
        const QImage faded = grab(save ? "v0-faded" : "q0-faded");
        check(editor.isChangingTransparency(), "the button is still held on the slider");
        auto hasMark = [this] { return m_window->windowTitle().toStdString() + (m_window->isWindowModified() ? " *" : ""); };
        if (save) {
            activateDrawingWindow();
            QTest::keyClick(m_view, Qt::Key_S, Qt::ControlModifier);
            QCoreApplication::processEvents();
            check(!m_window->isWindowModified(), "Ctrl+S during the drag leaves no edited mark (" + hasMark() + ")");
            const QImage savedShot = grab("v1-saved");
            QTest::mouseRelease(shown.view, Qt::LeftButton, Qt::NoModifier, lower);
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
            check(PaintCore.GetLayerOpacity(1, slot) == dragged, "the release there keeps the opacity");
            const QImage released = grab("v2-released");
            checkAgainstEngine(released, "after the release");
            check(worstDifference(released, savedShot) <= 1 && worstDifference(released, faded) > 16,
                  "the release changes nothing on the canvas (worst " + std::to_string(worstDifference(released, savedShot)) + ")");
            check(m_window->windowTitle().toStdString() == title && !m_window->isWindowModified(),
                  "letting go where it was saved leaves no edited mark (" + hasMark() + ")");
            return quitUnasked("after the save and the release");
        }
        // Quit's question is a modal box: the button comes up while it is shown, and the pane's
        // window, blocked, never gets the release.
        bool blocked = false;
        m_alerts.whileAsked = [&] {
            QDialog box(m_window);
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            (void)QTest::qWaitForWindowExposed(&box);
            blocked = !editor.isChangingTransparency();
            QTest::mouseRelease(shown.view, Qt::LeftButton, Qt::NoModifier, lower);
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
            box.hide();
        };
        const bool asked = ctrlQ() == std::vector<std::string>{"Do you want to save changes to this document before closing?"};
        check(asked, "Ctrl+Q during the drag asks whether to save");
        check(blocked, "the question ends the drag as if let go");
        check(m_controller->document() != nullptr && PaintCore.GetLayerOpacity(1, slot) == dragged,
              "Cancel keeps the drawing and the faded layer");
        const QImage cancelled = grab("q1-cancelled");
        mouseStroke(QPoint(100, 500), QPoint(700, 520), 20);
        activateDrawingWindow();
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        const QImage undone = grab("q2-second-undone");
        checkAgainstEngine(undone, "after the second stroke's undo");
        check(worstDifference(undone, cancelled) <= 1,
              "Ctrl+Z takes the second stroke alone: the layer stays faded (worst " +
                  std::to_string(worstDifference(undone, cancelled)) + ")");
        check(PaintCore.GetLayerOpacity(1, slot) == dragged && m_window->isWindowModified(),
              "the faded layer shows the edited mark (" + hasMark() + ")");
        (void)quitAskedAndCancelled("after the second stroke's undo");
        check(bytes() == saved, "d.tif is as saved");
        activateDrawingWindow();
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        check(PaintCore.GetLayerOpacity(1, slot) == 1.0f, "one more Ctrl+Z gives the layer its opacity back");
        check(m_window->windowTitle().toStdString() == title && !m_window->isWindowModified(),
              "the drawing is its file again: no edited mark (" + hasMark() + ")");
        const QImage opaque = grab("q3-opacity-undone");
        checkAgainstEngine(opaque, "after the opacity's undo");
        check(worstDifference(opaque, cancelled) > 16, "the stroke is dark again");
        quitUnasked("after the opacity's undo");
    }

    // The pointer moved over the canvas with no button down, as the mouse moves it.
    void hoverView(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), m_view->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(m_view, &move);
        QCoreApplication::processEvents();
    }
    // The view point over a grip or button of the open warp (the pen's mapping, found from two
    // probes, is affine per axis).
    QPoint warpPoint(int id)
    {
        auto* warp = dynamic_cast<TpWarpTool*>(TpSketchToolManager::instance()->getTool(eToolWarp));
        ButtonManipInfo& h = warp->manip().getButtonManipInfo(id);
        float x = h.x, y = h.y;
        TpCoords::convertToScreenCoords(x, y);
        const TpPenEvent a = m_view->penEvent(QPointF(0, 0), 1.0f, Qt::NoModifier, TpPenEvent::eDeviceMouse);
        const TpPenEvent b = m_view->penEvent(QPointF(100, 100), 1.0f, Qt::NoModifier, TpPenEvent::eDeviceMouse);
        const float ax = a.x * a.viewScale, ay = a.y * a.viewScale;
        const float sx = (b.x * b.viewScale - ax) / 100.0f, sy = (b.y * b.viewScale - ay) / 100.0f;
        return QPoint(static_cast<int>(std::lround((x - ax) / sx)), static_cast<int>(std::lround((y - ay) / sy)));
    }
    // Edit > Warp Tool, a corner grip dragged out, the warp's cancel clicked; whether the warp
    // bent the layer and ended.
    bool warpDraggedAndCancelled(const std::string& what, const std::string& shots)
    {
        auto* warp = dynamic_cast<TpWarpTool*>(TpSketchToolManager::instance()->getTool(eToolWarp));
        shownItem("onWarpTool")->trigger();
        check(warp != nullptr && QTest::qWaitFor([warp] { return warp->manip().isOpen(); }, 3000),
              what + ": Edit > Warp Tool opens the warp");
        if (warp == nullptr || !warp->manip().isOpen())
            return false;
        const QImage before = grab((shots + "-open").c_str());
        const QPoint corner = warpPoint(WarpManip::eGrip00);
        hoverView(corner);
        dragInView(m_view, corner, corner + QPoint(-50, -30), 8, kPaneDragPauseMs);
        check(worstDifference(grab((shots + "-bent").c_str()), before) > 16, what + ": the corner's drag bends the layer");
        const QPoint cancel = warpPoint(WarpManip::eCancel);
        hoverView(cancel);
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, cancel);
        const bool ended = QTest::qWaitFor([warp] { return !warp->isReady(); }, 5000);
        check(ended, what + ": the warp's cancel ends it");
        return ended;
    }

    // A cancelled warp takes nothing: the stroke undone before it can still be redone, and a
    // saved drawing stays unedited.
    void warpCancelRun()
    {
        // The quad lies over the layer's content, its buttons beside it: well inside the view.
        mouseStroke(QPoint(250, 200), QPoint(500, 300), 30);
        mouseStroke(QPoint(250, 450), QPoint(550, 470), 20);
        const QImage strokeB = grab("w0-stroke-b");
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        const QImage undone = grab("w0-undone");
        check(redoOffered(), "after Ctrl+Z Redo is offered");
        if (warpDraggedAndCancelled("the first warp", "w1")) {
            const QImage back = grab("w2-back");
            check(worstDifference(back, undone) <= 1, "the cancel puts the layer back (worst " +
                                                          std::to_string(worstDifference(back, undone)) + ")");
            check(redoOffered(), "after the cancel Redo is still offered");
            activateDrawingWindow();
            QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCoreApplication::processEvents();
            const QImage redone = grab("w3-redone");
            check(worstDifference(redone, strokeB) <= 1, "Ctrl+Shift+Z brings stroke B back (worst " +
                                                             std::to_string(worstDifference(redone, strokeB)) + ")");
            checkAgainstEngine(redone, "after the redo");
        }
        saveAsByKeys("d");
        const bool undoBefore = undoOffered(), redoBefore = redoOffered();
        if (warpDraggedAndCancelled("the warp of the saved drawing", "w4")) {
            const QImage back = grab("w5-back");
            check(worstDifference(back, strokeB) <= 1, "the cancel puts the saved layer back");
            check(m_window->windowTitle().toStdString() == "d.tif @ 100.0 %[*]" && !m_window->isWindowModified(),
                  "after the cancel no edited mark (" + m_window->windowTitle().toStdString() + ")");
            check(undoOffered() == undoBefore && redoOffered() == redoBefore, "Undo and Redo as before the warp");
        }
        quitUnasked("after the cancelled warp");
    }

    // A text layer's new text is an edit of the drawing: the title shows it, and Quit asks.
    void savedTextRun()
    {
        const int slot = PaintManager::kCurrentSlot;
        const ShownPane shown = showLayerPane(true);
        if (shown.view == nullptr)
            return quitWithoutSaving();
        check(addTextLayer(shown.pane, shown.view, "Alpha", "s2-alpha"), "the footer's text button opens the text dialog");
        TpLayerLayout* textRow = shown.pane->list()->getLayer(2);
        auto text = [slot] {
            LayerTextObj* object = PaintCore.isTextLayer(2, slot)
                                       ? PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(2, slot))
                                       : nullptr;
            return object != nullptr && object->getRunCount() > 0 ? std::string(object->getTextString(0)) : "";
        };
        check(text() == "Alpha" && textRow != nullptr, "the text layer \"Alpha\" has its row");
        saveAsByKeys("r2");
        bool edited = false;
        whenModal([&edited](QWidget* modal) {
            auto* dialog = dynamic_cast<TpQtEditTextDialog*>(modal);
            if (dialog == nullptr || !QTest::qWaitForWindowExposed(dialog))
                return false;
            dialog->editor()->selectAll();
            QTest::keyClicks(dialog->editor(), QStringLiteral("Beta"));
            edited = true;
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            return true;
        });
        check(flickRowMenu(shown.pane, shown.view, textRow, QPointF(140, 140)) && edited,
              "a south-east flick on the text row opens Edit Text Layer");
        check(text() == "Beta", "the layer's text is \"Beta\" (" + text() + ")");
        check(m_window->isWindowModified(), "after the text edit the title shows the edited mark");
        if (quitAskedAndCancelled("after the text edit"))
            check(text() == "Beta", "Cancel keeps the text \"Beta\"");
        quitWithoutSaving();
    }

    // The file the text-row run saved, opened again: the text layer and its row are back.
    void textRowsAgainRun()
    {
        const int slot = PaintManager::kCurrentSlot;
        answerNextPanel("out.tif");
        menuItem("onFileOpen")->trigger();
        const char* name = PaintCore.GetLayerCount(slot) == 2 ? PaintCore.GetLayerName(2, slot) : nullptr;
        check(PaintCore.isTextLayer(2, slot) && name != nullptr && std::string(name) == "Title",
              "out.tif opens with its text layer \"Title\" on top");
        const ShownPane shown = showLayerPane();
        if (shown.view == nullptr)
            return quitWithoutSaving();
        TpLayersLayout* list = shown.pane->list();
        check(layersWithoutRow(list) == 0 && list->numShownRows() == 2, "each layer of the opened file has its row");
        checkPaneOnScreen(shown.view, "t6-reopened", 6);
        quitWithoutSaving();
    }

    // The size of the text layer's pixels (canvas pixels); empty without them.
    static QSize textLayerSize(int layer)
    {
        int x = 0, y = 0;
        ilSmartImage* image = PaintCore.GetRawLayerImage(x, y, PaintCore.GetLayerHandle(layer, PaintManager::kCurrentSlot));
        return image != nullptr ? QSize(image->getBounds().nx, image->getBounds().ny) : QSize();
    }

    // A text layer made by the tool strip's button and turned a quarter turn clockwise by the
    // layer transform puck's ring: turned while the drag lasts and after the release, the window
    // showing what the engine holds. The drawing is saved upright and turned; the test compares
    // the two files.
    void textTurnRun()
    {
        const int slot = PaintManager::kCurrentSlot;
        auto* strip = dynamic_cast<TpToolPane*>(TpPaneMgr::instance()->slotPane(0));
        awUI::QtPaneView* stripView = paneViewOf(strip);
        check(stripView != nullptr, "the tool strip shows");
        if (stripView == nullptr)
            return quitWithoutSaving();
        bool typed = false;
        whenModal([&typed, this](QWidget* modal) {
            auto* dialog = dynamic_cast<TpQtEditTextDialog*>(modal);
            if (dialog == nullptr || !QTest::qWaitForWindowExposed(dialog))
                return false;
            QTest::keyClicks(dialog->editor(), QStringLiteral("Turn Me"));
            dialog->grab().save(QString::fromStdString(m_folder + "/tt0-text.png"));
            typed = true;
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            return true;
        });
        clickToolButton(strip, stripView, 6);
        settle();
        const int layer = PaintCore.GetLayerCount(slot);
        LayerTextObj* text = PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(layer, slot));
        check(typed && text != nullptr && PaintCore.GetCurrentLayer(slot) == layer,
              "the tool strip's Add Text Layer button adds the text typed into its dialog");
        TpToolLink* tools = TpToolLink::sInstalled();
        check(tools != nullptr && tools->isToolActive(eToolTransformLayer), "the layer transform tool becomes current");
        if (text == nullptr || tools == nullptr)
            return quitWithoutSaving();
        const QSize upright = textLayerSize(layer);
        answerNextPanel("upright");
        menuItem("onFileSaveAs")->trigger();
        check(QFileInfo::exists(QString::fromStdString(m_folder + "/upright.tif")), "Save As wrote upright.tif");

        // The pivot on the view (points, y down); the puck brought up 90 points right of it, its
        // ring pressed 30 further right and dragged a quarter turn clockwise round the pivot.
        const TpViewAffine toView = TpViewAffine::sFromTransform(m_view->viewer()->viewTransform());
        double px = text->getPivot().x, py = text->getPivot().y;
        toView.apply(px, py);
        const QPointF pivot(px, m_view->height() - py);
        const double radius = 120.0;
        auto onArc = [&](double degrees) {
            const double a = degrees * std::numbers::pi / 180.0;
            return QPointF(pivot.x() + radius * std::cos(a), pivot.y() + radius * std::sin(a)).toPoint();
        };
        QTest::mouseMove(m_view, (pivot + QPointF(radius - 30.0, 0.0)).toPoint());
        settle(3);
        QTest::mouseMove(m_view, onArc(0));
        settle(3);
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, onArc(0));
        QTest::qWait(20);
        for (int degrees = 5; degrees <= 90; degrees += 5) {
            QTest::mouseMove(m_view, onArc(degrees));
            QTest::qWait(20);
        }
        settle(3);
        auto turned = [&](const char* when) {
            const QSize now = textLayerSize(layer);
            LayerTextObj* t = PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(layer, slot));
            const double degrees = t != nullptr ? t->getRotation() * 180.0 / std::numbers::pi : 0.0;
            check(std::abs(degrees + 90.0) < 2.0 && std::abs(now.width() - upright.height()) <= 3 &&
                      std::abs(now.height() - upright.width()) <= 3,
                  std::string(when) + ": the text is turned a quarter (" + std::to_string(degrees) + " degrees; " +
                      std::to_string(upright.width()) + " x " + std::to_string(upright.height()) + " upright, " +
                      std::to_string(now.width()) + " x " + std::to_string(now.height()) + " now)");
        };
        turned("while the drag lasts");
        auto* xform = dynamic_cast<TpTransformLayerTool*>(TpSketchToolManager::instance()->getTool(eToolTransformLayer));
        const std::string shown = xform != nullptr ? xform->textBoxText().asUTF8() : "";
        check(shown == "90\xC2\xB0", "the value box reads 90\xC2\xB0 (reads " + shown + ")");
        (void)grab("tt1-turning");
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, onArc(90));
        settle();
        turned("after the release");
        // The puck comes back beside the pointer: its box (view pixels, y up) is left out.
        const QPoint end = onArc(90);
        checkAgainstEngine(grab("tt2-turned"), "the turned text",
                           QRect(end.x() - 150, m_view->height() - end.y() - 150, 300, 300));
        answerNextPanel("turned");
        menuItem("onFileSaveAs")->trigger();
        check(QFileInfo::exists(QString::fromStdString(m_folder + "/turned.tif")), "Save As wrote turned.tif");
        quitWithoutSaving();
    }

    // Whether the row shows the picture its layer gives now (byte for byte); why: the first
    // difference, for the message.
    static bool rowShowsItsLayer(TpLayerLayout* row, std::string& why)
    {
        awUI::Image* shown = row != nullptr && row->itemRep() != nullptr ? row->itemRep()->image() : nullptr;
        ilSPMemoryImg* picture = shown != nullptr ? shown->memImg() : nullptr;
        // The row as it would be drawn from the layer's pixels now, not from a thumbnail the
        // engine kept.
        if (LayerStack* stack = PaintCore.GetLayerStack(PaintManager::kCurrentSlot))
            if (Layer* layer = row != nullptr ? stack->GetLayerFromIndex(row->getLayerIndex()) : nullptr)
                layer->SetThumbnailDirty();
        aw::Reference<ilSPMemoryImg> fresh =
            row != nullptr ? TpLayerPaneController::instance()->updateLayerItemImage(row->getLayerIndex(), false, false,
                                                                                      false, false, false)
                           : aw::Reference<ilSPMemoryImg>();
        if (picture == nullptr || !fresh || picture->getWidth() != fresh->getWidth() ||
            picture->getHeight() != fresh->getHeight()) {
            why = " (no picture of the same size)";
            return false;
        }
        const std::size_t n = std::size_t(picture->getWidth()) * picture->getHeight() * 4;
        const auto* a = static_cast<const std::uint8_t*>(picture->getDataPtr());
        const auto* b = static_cast<const std::uint8_t*>(fresh->getDataPtr());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < n; ++i)
            differ += a[i] != b[i] ? 1 : 0;
        why = " (" + std::to_string(differ) + " bytes differ)";
        return differ == 0;
    }

    // The layer pane at its first showing and a layer added by Ctrl+L: the new layer's row, the
    // current one, and the pane's view; null when either is missing.
    TpLayerLayout* newLayerRow(awUI::QtPaneView*& view)
    {
        const ShownPane shown = showLayerPane(true);
        view = shown.view;
        if (shown.view == nullptr)
            return nullptr;
        QTest::keyClick(m_view, Qt::Key_L, Qt::ControlModifier);
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        TpLayerLayout* row = shown.pane->list()->getLayer(2);
        check(row != nullptr && row->isVisible() && shown.pane->list()->getActiveLayerIndex() == 2,
              "Ctrl+L adds a layer with its row, current");
        return row;
    }

    // The row's picture as the pane shows it (empty without one).
    static std::vector<std::uint8_t> rowPicture(TpLayerLayout* row)
    {
        awUI::Image* image = row->itemRep() != nullptr ? row->itemRep()->image() : nullptr;
        ilSPMemoryImg* picture = image != nullptr ? image->memImg() : nullptr;
        if (picture == nullptr)
            return std::vector<std::uint8_t>();
        const auto* bytes = static_cast<const std::uint8_t*>(picture->getDataPtr());
        return std::vector<std::uint8_t>(bytes, bytes + std::size_t(picture->getWidth()) * picture->getHeight() * 4);
    }

    // The layer pane shown and a layer added by Ctrl+L: its row's picture after each kind of
    // edit, once the engine's thumbnail delay has passed: a stroke, eight quick strokes, Image >
    // Mirror Layer, a fill, Ctrl+Z.
    void thumbnailsRun()
    {
        awUI::QtPaneView* view = nullptr;
        TpLayerLayout* row = newLayerRow(view);
        if (row == nullptr)
            return quitWithoutSaving();
        auto pictureOf = [row] { return rowPicture(row); };
        std::vector<std::uint8_t> last = pictureOf();
        // Once the pen is up and the delay has passed, the row shows the layer as it is; it
        // changed since the step before.
        auto settled = [&](const std::string& what, const char* shot) {
            QTest::qWait(PaintManager::kThumbnailDelay + 400);
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
            std::string why;
            check(rowShowsItsLayer(row, why), "after " + what + " the row shows the layer" + why);
            const std::vector<std::uint8_t> now = pictureOf();
            check(now != last, "after " + what + " the row's picture changed");
            last = now;
            checkPaneOnScreen(view, shot, 6);
        };
        // A person's pointer goes on moving over the canvas after the pen is up.
        mouseStroke(QPoint(150, 150), QPoint(450, 300), 30);
        for (int i = 0; i < 30; ++i) {
            QTest::mouseMove(m_view, QPoint(450 + i * 5, 300 - i * 3));
            QTest::qWait(100);
        }
        settled("a stroke and the pointer moving on", "h1-stroke");
        for (int i = 0; i < 8; ++i)
            mouseStroke(QPoint(100 + 20 * i, 400), QPoint(300 + 40 * i, 550), 10);
        settled("eight quick strokes", "h2-strokes");
        if (QAction* mirror = menuItem("onLayerMirror"))
            mirror->trigger();
        settled("Image > Mirror Layer", "h3-mirrored");
        if (TpToolLink* tools = TpToolLink::sInstalled()) {
            setPaintColour(PaintColor{1.0f, 0.0f, 0.0f, 1.0f});
            tools->makeToolCurrent(kFloodFillTool);
            QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(700, 80));
            tools->makeToolCurrent(eToolBrush);
        }
        settled("a fill", "h4-filled");
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        settled("Ctrl+Z", "h5-undone");
        quitWithoutSaving();
    }

    // The way of issue "the thumbnail stays with the hole": the layer pane shown, a layer added by
    // Ctrl+L and painted, a loop of the lasso over the strokes, Delete, Ctrl+Z twice (the clear,
    // then the selection): the canvas whole again and, once the thumbnail delay has passed, the
    // row too; a stroke after that reaches the row as well.
    void deleteUndoRun()
    {
        awUI::QtPaneView* view = nullptr;
        TpLayerLayout* row = newLayerRow(view);
        if (row == nullptr)
            return quitWithoutSaving();
        auto settled = [&](const std::string& what, const char* shot) {
            QTest::qWait(PaintManager::kThumbnailDelay + 600);
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
            std::string why;
            check(rowShowsItsLayer(row, why), "after " + what + " the row shows the layer" + why);
            checkPaneOnScreen(view, shot, 6);
            return rowPicture(row);
        };
        for (int y = 150; y <= 450; y += 25)
            mouseStroke(QPoint(150, y), QPoint(650, y + 10), 30);
        int w = 0, h = 0;
        const std::vector<std::uint32_t> painted = compositeWords(w, h);
        const std::vector<std::uint8_t> whole = settled("the strokes", "u0-painted");

        TpToolLink* tools = TpToolLink::sInstalled();
        check(tools != nullptr, "the tools are installed");
        if (tools == nullptr)
            return quitWithoutSaving();
        tools->makeToolCurrent(eToolLassoSelect);
        const QPoint loop[] = {QPoint(250, 200), QPoint(520, 180), QPoint(560, 380), QPoint(300, 420), QPoint(250, 200)};
        QTest::mouseMove(m_view, loop[0]);
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, loop[0]);
        // As a hand draws it: the tool takes its pen samples from the event loop.
        for (std::size_t k = 1; k < std::size(loop); ++k)
            for (int i = 1; i <= 12; ++i) {
                QTest::mouseMove(m_view, loop[k - 1] + (loop[k] - loop[k - 1]) * i / 12);
                QTest::qWait(10);
            }
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, loop[std::size(loop) - 1]);
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        check(tools->isToolActive(eToolLassoSelect), "the lasso is current");
        check(TpPanelLink::sUpdatesHeld(), "the loop's pixels float (the layer pane held meanwhile)");
        (void)grab("u1-canvas-selected");
        QTest::keyClick(m_view, Qt::Key_Delete);
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        (void)grab("u1-canvas-deleted");
        check(compositeWords(w, h) != painted, "Delete clears the inside of the loop");
        const std::vector<std::uint8_t> holed = settled("Delete", "u1-deleted");
        check(holed != whole, "after Delete the row shows the hole");

        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        (void)grab("u2-canvas-undone");
        check(compositeWords(w, h) == painted, "Ctrl+Z twice gives the strokes back");
        const std::vector<std::uint8_t> back = settled("Ctrl+Z twice", "u2-undone");
        check(back == whole, "after Ctrl+Z twice the row shows the layer whole, as before Delete");

        tools->makeToolCurrent(eToolBrush);
        mouseStroke(QPoint(100, 520), QPoint(700, 560), 30);
        const std::vector<std::uint8_t> stroked = settled("a stroke afterwards", "u3-stroke");
        check(stroked != back, "a stroke after the undos reaches the row");
        quitWithoutSaving();
    }

    // The windows the X server has under the pointer, from the root down to the deepest one.
    static std::vector<Window> windowsUnderThePointer(Display* display, QPoint* pointer = nullptr, unsigned* mask = nullptr)
    {
        std::vector<Window> chain;
        for (Window at = DefaultRootWindow(display); at != 0 && chain.size() < 8;) {
            chain.push_back(at);
            Window root = 0, child = 0;
            int rx = 0, ry = 0, wx = 0, wy = 0;
            unsigned buttons = 0;
            if (!XQueryPointer(display, at, &root, &child, &rx, &ry, &wx, &wy, &buttons))
                break;
            if (chain.size() == 1 && pointer != nullptr)
                *pointer = QPoint(rx, ry);
            if (chain.size() == 1 && mask != nullptr)
                *mask = buttons;
            at = child;
        }
        return chain;
    }

    // Whether the X server has window's window, or one inside it, under the pointer.
    static bool pointerOn(Display* display, const QWidget* window)
    {
        const std::vector<Window> chain = windowsUnderThePointer(display);
        return std::find(chain.begin(), chain.end(), Window(window->winId())) != chain.end();
    }

    // What the X server has under the pointer and the toolkit's side of it: said when a click did
    // not reach what it was meant for, so that a run elsewhere tells what took the click.
    static std::string underThePointer(Display* display, const QWidget* expected)
    {
        QPoint pointer;
        unsigned mask = 0;
        std::string said;
        for (const Window at : windowsUnderThePointer(display, &pointer, &mask)) {
            XWindowAttributes a{};
            XGetWindowAttributes(display, at, &a);
            char* name = nullptr;
            XFetchName(display, at, &name);
            said += "\n  note: window 0x" + QString::number(qulonglong(at), 16).toStdString() + " \"" +
                    (name != nullptr ? name : "") + "\" at " + std::to_string(a.x) + "," + std::to_string(a.y) + " " +
                    std::to_string(a.width) + "x" + std::to_string(a.height) + (a.map_state == IsViewable ? " viewable" : " unmapped") +
                    (a.override_redirect ? " override" : "") + (expected != nullptr && at == Window(expected->winId()) ? " (the pane)" : "");
            if (name != nullptr)
                XFree(name);
        }
        said += "\n  note: pointer at " + std::to_string(pointer.x()) + "," + std::to_string(pointer.y()) + ", buttons and keys held " +
                std::to_string(mask);
        const QWidget* under = QApplication::widgetAt(QCursor::pos());
        auto nameOf = [](const QWidget* w) {
            return w == nullptr ? std::string("none") : std::string(w->metaObject()->className()) + " \"" +
                                                            w->window()->windowTitle().toStdString() + "\"";
        };
        said += "\n  note: the toolkit: under the pointer " + nameOf(under) + ", active window " + nameOf(QApplication::activeWindow()) +
                ", pop-up " + nameOf(QApplication::activePopupWidget()) + ", modal " + nameOf(QApplication::activeModalWidget()) +
                ", mouse grabber " + nameOf(QWidget::mouseGrabber()) + ", application " +
                (QGuiApplication::applicationState() == Qt::ApplicationActive ? "active" : "not active");
        if (expected != nullptr)
            said += "\n  note: the pane: at " + std::to_string(expected->geometry().x()) + "," + std::to_string(expected->geometry().y()) +
                    " " + std::to_string(expected->width()) + "x" + std::to_string(expected->height()) + ", frame at " +
                    std::to_string(expected->frameGeometry().x()) + "," + std::to_string(expected->frameGeometry().y()) +
                    (expected->isVisible() ? ", visible" : ", hidden");
        return said;
    }

    // The pointer events the toolkit handed to its objects while it is installed, for the notes
    // of a click that did not do what it was meant to.
    class PointerLog final : public QObject {
    public:
        PointerLog() { qApp->installEventFilter(this); }
        ~PointerLog() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* receiver, QEvent* event) override
        {
            const QEvent::Type t = event->type();
            if (m_lines.size() < 24 && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::Enter ||
                                        t == QEvent::Leave || t == QEvent::WindowActivate || t == QEvent::WindowDeactivate ||
                                        t == QEvent::Move || t == QEvent::Show || t == QEvent::Hide || t == QEvent::ApplicationStateChange ||
                                        t == QEvent::Type(8) || t == QEvent::Type(9))) {  // focus in, out (X11 has their names)
                std::string line = "\n  note: event " + std::to_string(int(t)) + " to " + receiver->metaObject()->className();
                if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease) {
                    const QPointF g = static_cast<QMouseEvent*>(event)->globalPosition();
                    line += " at " + std::to_string(int(g.x())) + "," + std::to_string(int(g.y()));
                }
                m_lines.push_back(line);
            }
            return false;
        }
        std::string said() const
        {
            std::string all;
            for (const std::string& l : m_lines)
                all += l;
            return all;
        }

    private:
        std::vector<std::string> m_lines;
    };

    // The layer menu of a row by the screen's right edge and by its bottom edge, used with the
    // mouse through the X server as a person uses it: a click on the row, then a click on an
    // item's picture. The menu's items show moved clear of the edge; the item whose
    // picture the pointer presses is the one highlighted and the one that runs.
    void layerMenuAtEdgesRun()
    {
        const int slot = PaintManager::kCurrentSlot;
        QTest::keyClick(m_view, Qt::Key_L, Qt::ControlModifier);
        QTest::keyClick(m_view, Qt::Key_L, Qt::ControlModifier);
        mouseStroke(QPoint(150, 150), QPoint(450, 300), 30);
        const ShownPane shown = showLayerPane(true);
        Display* display = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        const bool xtest = display != nullptr && XTestQueryExtension(display, &event, &error, &major, &minor);
        check(xtest, "the X server has the test extension");
        if (shown.view == nullptr || !xtest) {
            if (display != nullptr)
                XCloseDisplay(display);
            return quitWithoutSaving();
        }
        TpLayerPane* pane = shown.pane;
        awUI::QtPaneView* view = shown.view;
        TpLayersLayout* list = pane->list();
        auto hasContent = [slot](int layer) {
            int x = 0, y = 0, w = 0, h = 0;
            PaintCore.GetLayerBounds(x, y, w, h, true, layer, slot, true);
            return w > 0 && h > 0;
        };
        // Three layers, the top one current, shown, unlocked and holding the stroke.
        auto atStart = [&] {
            return PaintCore.GetLayerCount(slot) == 3 && PaintCore.GetCurrentLayer(slot) == 3 && hasContent(3) &&
                   !hasContent(2) && PaintCore.isLayerActive(3, slot) && !PaintCore.isLayerLocked(3, slot);
        };
        check(atStart(), "three layers, the stroke on the top one, which is current");
        auto xMove = [display](QPoint at) {
            XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
            XSync(display, False);
        };
        auto xButton = [display](bool down) {
            XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
            XSync(display, False);
        };
        // What each item does to the layers, seen from the engine, and whether the rename dialog
        // came (it is cancelled).
        bool renameAsked = false;
        const struct {
            int compass;
            const char* name;
            std::function<bool()> ran;
        } items[] = {
            {4, "Add Layer", [&] { return PaintCore.GetLayerCount(slot) == 4 && !hasContent(PaintCore.GetCurrentLayer(slot)); }},
            {6, "Duplicate Layer", [&] { return PaintCore.GetLayerCount(slot) == 4 && hasContent(3) && hasContent(4); }},
            {2, "Delete Layer", [&] { return PaintCore.GetLayerCount(slot) == 2 && !hasContent(1) && !hasContent(2); }},
            {0, "Rename Layer", [&] { return renameAsked && PaintCore.GetLayerCount(slot) == 3; }},
            {8, "Hide Layer", [&] { return PaintCore.GetLayerCount(slot) == 3 && !PaintCore.isLayerActive(3, slot); }},
            {10, "Lock Layer", [&] { return PaintCore.GetLayerCount(slot) == 3 && PaintCore.isLayerLocked(3, slot); }},
            {12, "Merge With Below", [&] { return PaintCore.GetLayerCount(slot) == 2 && hasContent(2); }},
            {14, "Merge All", [&] { return PaintCore.GetLayerCount(slot) == 1 && hasContent(1); }},
        };
        QWidget* paneWindow = view->window();
        const QRect screen = paneWindow->screen()->geometry();
        const struct {
            const char* edge;
            bool right;
        } edges[] = {{"right", true}, {"bottom", false}};
        for (const auto& edge : edges) {
            // The pane put so that the point a person presses on the current row (on its name,
            // left of the part that only selects) lies 15 points in from the edge; again before
            // each item, as a pane that grew and shrank with its rows keeps itself on the screen.
            auto placePane = [&]() -> QPoint {
                // The panes hide while the application is not the one in front (another window
                // took the focus): the drawing window is brought forward first, as a person
                // would click it, and the pane shows again.
                if (QGuiApplication::applicationState() != Qt::ApplicationActive || !paneWindow->isVisible()) {
                    std::printf("  note: the application was not in front (the pane %s): the drawing window is activated\n",
                                paneWindow->isVisible() ? "shown" : "hidden");
                    m_window->activateWindow();
                    (void)QTest::qWaitForWindowActive(m_window);
                    (void)QTest::qWaitFor([&] { return paneWindow->isVisible(); }, 3000);
                }
                TpLayerLayout* row = list->getActiveLayer();
                if (row == nullptr)
                    return QPoint(-1, -1);
                const QPoint local = viewPointOf(pane, view, row, 1.0, 0.5) - QPoint(TpLayerLayout::kSelectOnlyWidth + 10, 0);
                const QPoint inWindow = view->mapTo(paneWindow, local);
                const QPoint frameOffset = paneWindow->geometry().topLeft() - paneWindow->frameGeometry().topLeft();
                const QPoint place = edge.right ? QPoint(screen.right() - 15 - inWindow.x(), screen.center().y() - inWindow.y())
                                                : QPoint(screen.center().x() - inWindow.x(), screen.bottom() - 15 - inWindow.y());
                // Where the X server has the pane (the window manager may put it elsewhere, or
                // back on the screen as it grows and shrinks with its rows): moved until it stays.
                auto onServer = [&] {
                    int x = 0, y = 0;
                    Window child = 0;
                    XTranslateCoordinates(display, static_cast<Window>(paneWindow->winId()), DefaultRootWindow(display), 0, 0,
                                          &x, &y, &child);
                    return QPoint(x, y);
                };
                for (int tries = 0; tries < 5 && (onServer() != place || paneWindow->geometry().topLeft() != place); ++tries) {
                    paneWindow->move(place - frameOffset);
                    (void)QTest::qWaitFor([&] { return onServer() == place && paneWindow->geometry().topLeft() == place; }, 3000);
                    settle(10, 20);
                }
                if (onServer() == place)
                    return view->mapToGlobal(local);
                std::printf("  note: the pane wanted at %d,%d is at %d,%d on the X server:%s\n", place.x(), place.y(), onServer().x(),
                            onServer().y(), underThePointer(display, paneWindow).c_str());
                return QPoint(-1, -1);
            };
            const QPoint first = placePane();
            check(std::abs((edge.right ? screen.right() - first.x() : screen.bottom() - first.y()) - 15) <= 2,
                  std::string("the current row lies by the screen's ") + edge.edge + " edge (pressed at " +
                      std::to_string(first.x()) + "," + std::to_string(first.y()) + ")");
            bool shot = false;
            for (const auto& item : items) {
                const std::string what = std::string(item.name) + " by the " + edge.edge + " edge";
                if (!atStart()) {
                    check(false, what + ": the layers are as at the start");
                    break;
                }
                renameAsked = false;
                if (item.compass == 0)
                    whenModal([&](QWidget* modal) {
                        auto* dialog = dynamic_cast<TpQtRenameLayerDialog*>(modal);
                        if (dialog == nullptr)
                            return false;
                        renameAsked = true;
                        dialog->reject();
                        return true;
                    });
                bool opened = false, itemsShown = false, highlighted = false, closed = false;
                QPoint shift;
                std::string current = "none";
                awQtMarkMenu::setViewShownHook([&](awQtMarkMenuView& open) {
                    opened = QTest::qWaitForWindowExposed(&open);
                    itemsShown = QTest::qWaitFor([&open] { return !open.isGesturing(); }, 3000);
                    shift = open.shift();
                    awMarkItem* wanted = open.menu()->itemAtCompass(item.compass);
                    if (wanted == nullptr)
                        return;
                    // The centre of the item's picture, where the menu draws it: around the
                    // middle of its window.
                    float x = 0, y = 0;
                    wanted->getCenter().getPosition(x, y);
                    const QPoint onPicture =
                        open.mapToGlobal(QPointF(open.width() / 2.0 + x, open.height() / 2.0 - y)).toPoint();
                    xMove(onPicture);
                    QTest::qWait(100);
                    xButton(true);
                    (void)QTest::qWaitFor([&] { return open.menu()->currentItem() != nullptr; }, 2000);
                    QTest::qWait(100);
                    highlighted = open.menu()->currentItem() == wanted && open.menu()->selectedItem() == wanted;
                    if (const awMarkItem* at = open.menu()->currentItem())
                        current = std::string(at->tooltip().asUTF8());
                    if (!shot) {
                        open.repaint();
                        QTest::qWait(50);
                        const QRect box = QRect(open.mapToGlobal(QPoint(0, 0)), open.size()).intersected(screen);
                        open.screen()->grabWindow(0, box.x(), box.y(), box.width(), box.height())
                            .save(QString::fromStdString(m_folder + "/e-layer-menu-" + edge.edge + ".png"));
                        shot = true;
                    }
                    xButton(false);
                    closed = QTest::qWaitFor([&open] { return open.isClosed(); }, 3000);
                });
                // A click on the row: the menu opens and waits, its items showing.
                const QPoint press = placePane();
                if (press.x() < 0) {
                    awQtMarkMenu::setViewShownHook(nullptr);
                    check(false, what + ": the pane stays where it was put by the edge");
                    break;
                }
                // The click goes where the X server has the pane under the pointer.
                xMove(press);
                (void)QTest::qWaitFor([&] { return pointerOn(display, paneWindow); }, 3000);
                QTest::qWait(150);
                const std::string before = underThePointer(display, paneWindow);
                std::optional<PointerLog> log(std::in_place);
                xButton(true);
                xButton(false);
                (void)QTest::qWaitFor([&] { return closed; }, 10000);
                settle(10, 20);
                awQtMarkMenu::setViewShownHook(nullptr);
                check(opened && itemsShown && closed, what + ": a click on the row opens the layer menu, its items show");
                if (!(opened && itemsShown && closed))
                    std::printf("  note: before the press:%s\n  note: the events:%s\n  note: after:%s\n", before.c_str(),
                                log->said().c_str(), underThePointer(display, paneWindow).c_str());
                log.reset();
                check(edge.right ? shift.x() < -30 : shift.y() < -30,
                      what + ": the menu shows moved clear of the edge (by " + std::to_string(shift.x()) + "," +
                          std::to_string(shift.y()) + ", pressed at " + std::to_string(press.x()) + "," +
                          std::to_string(press.y()) + ")");
                check(highlighted, what + ": the item pressed is the one highlighted (" + current + ")");
                check(item.ran(), what + ": a click on its picture runs it (" + std::to_string(PaintCore.GetLayerCount(slot)) +
                                      " layers, layer " + std::to_string(PaintCore.GetCurrentLayer(slot)) + " current)");
                // Whatever ran is taken back: the next item starts from the same layers.
                if (!atStart()) {
                    m_window->activateWindow();
                    (void)QTest::qWaitForWindowActive(m_window);
                    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
                }
                settle(10, 30);  // the pane's rows and size follow the layers
            }
            check(atStart(), std::string("by the ") + edge.edge + " edge, Ctrl+Z after each item gives the three layers back");
        }
        XCloseDisplay(display);
        quitWithoutSaving();
    }

    // A new layer's row with strokes a pixel or two wide, as a pencil draws them: a stroke up the
    // canvas shows in the row as a line once the thumbnail delay has passed, Ctrl+Z leaves the row
    // as it was before, Ctrl+Shift+Z brings the line back, a stroke across shows beside it, and
    // undoing both empties the row again; each time the screen shows the pane's picture.
    void thinStrokesRun()
    {
        awUI::QtPaneView* view = nullptr;
        TpLayerLayout* row = newLayerRow(view);
        if (row == nullptr)
            return quitWithoutSaving();
        auto pictureOf = [row] { return rowPicture(row); };
        const int rowW = TpLayerPaneController::instance()->layerImageWidth();
        auto settled = [&](const std::string& what, const std::string& shot) {
            QTest::qWait(PaintManager::kThumbnailDelay + 400);
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
            std::string why;
            check(rowShowsItsLayer(row, why), "after " + what + " the row shows the layer" + why);
            checkPaneOnScreen(view, shot, 6);
            return pictureOf();
        };
        // The row's pixels that differ from the empty row by at least a quarter of full scale,
        // in the thumbnail's part of the row (left of the eye), as the longest run in one column
        // (up) and in one row (across).
        struct Line {
            int up = 0, across = 0, changed = 0;
        };
        auto lineIn = [rowW](const std::vector<std::uint8_t>& now, const std::vector<std::uint8_t>& empty) {
            Line line;
            const int h = rowW > 0 ? int(now.size() / 4 / std::size_t(rowW)) : 0;
            if (now.size() != empty.size() || h == 0)
                return line;
            auto differs = [&](int x, int y) {
                const std::size_t i = (std::size_t(y) * rowW + x) * 4;
                int most = 0;
                for (int c = 0; c < 3; ++c)
                    most = std::max(most, std::abs(int(now[i + c]) - int(empty[i + c])));
                return most >= 64;
            };
            const int thumbW = rowW * 105 / 150;
            for (int x = 0; x < thumbW; ++x)
                for (int y = 0, run = 0; y < h; ++y) {
                    run = differs(x, y) ? run + 1 : 0;
                    line.up = std::max(line.up, run);
                    line.changed += run > 0 ? 1 : 0;
                }
            for (int y = 0; y < h; ++y)
                for (int x = 0, run = 0; x < thumbW; ++x) {
                    run = differs(x, y) ? run + 1 : 0;
                    line.across = std::max(line.across, run);
                }
            return line;
        };
        auto said = [](const Line& l) {
            return " (longest run up " + std::to_string(l.up) + ", across " + std::to_string(l.across) + ", " +
                   std::to_string(l.changed) + " pixels changed)";
        };
        const std::vector<std::uint8_t> empty = settled("Ctrl+L", "s0-empty");

        // "[" steps the pencil down to its smallest: its stroke is a pixel or two wide on the
        // canvas (counting the pixels it darkened by a quarter or more).
        TpBrushLink* brush = TpBrushLink::sInstalled();
        const float size0 = brush != nullptr ? brush->getMetaParameter(0) : 0.0f;
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(m_view, Qt::Key_BracketLeft);
            QCoreApplication::processEvents();
        }
        const float size1 = brush != nullptr ? brush->getMetaParameter(0) : 0.0f;
        int w = 0, h = 0;
        const std::vector<std::uint32_t> blank = compositeWords(w, h);
        mouseStroke(QPoint(400, 120), QPoint(400, 480), 40);
        const std::vector<std::uint32_t> drawn = compositeWords(w, h);
        int widest = 0;
        for (int y = 0; y < h && !drawn.empty(); ++y) {
            int across = 0;
            for (int x = 0; x < w; ++x) {
                const std::uint32_t a = drawn[std::size_t(y) * w + x], b = blank[std::size_t(y) * w + x];
                int most = 0;
                for (int c = 0; c < 3; ++c)
                    most = std::max(most, std::abs(int((a >> (8 * c)) & 0xFFu) - int((b >> (8 * c)) & 0xFFu)));
                across += most >= 64 ? 1 : 0;
            }
            widest = std::max(widest, across);
        }
        check(widest >= 1 && widest <= 2, "the pencil's stroke is 1 or 2 pixels wide (" + std::to_string(widest) +
                                              "; \"[\" took its size from " + std::to_string(size0) + " to " +
                                              std::to_string(size1) + ")");

        const std::vector<std::uint8_t> up = settled("a stroke up the canvas", "s1-up");
        const Line upLine = lineIn(up, empty);
        check(upLine.up >= 12 && upLine.across <= 3, "the stroke up the canvas shows in the row as a line up" + said(upLine));
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        check(settled("Ctrl+Z", "s2-undone") == empty, "after Ctrl+Z the row is empty again");
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        check(settled("Ctrl+Shift+Z", "s3-redone") == up, "after Ctrl+Shift+Z the row shows the line again");

        mouseStroke(QPoint(150, 300), QPoint(650, 300), 50);
        const Line both = lineIn(settled("a stroke across the canvas", "s4-across"), empty);
        check(both.up >= 12 && both.across >= 20, "the stroke across shows in the row beside the first" + said(both));
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        check(settled("Ctrl+Z twice", "s5-undone") == empty, "after Ctrl+Z twice the row is empty again");
        quitWithoutSaving();
    }

    // The Edit, Image and Window menus of the menu bar, each opened by a click and closed with
    // Esc, then a stroke: the stroke paints.
    void menuEscRun()
    {
        QMenuBar* bar = m_window->findChild<QMenuBar*>();
        check(bar != nullptr, "the window has its menu bar");
        if (bar == nullptr)
            return quitWithoutSaving();
        int y = 150;
        for (const char* name : {"onEditUndo", "onImageSize", "onToolBarToggle"}) {
            QAction* item = menuItem(name);
            QMenu* menu = nullptr;
            for (QAction* top : bar->actions())
                if (top->menu() != nullptr && top->menu()->actions().contains(item))
                    menu = top->menu();
            if (menu == nullptr) {
                check(false, std::string("a menu holds ") + name);
                continue;
            }
            const QPoint title = bar->actionGeometry(menu->menuAction()).center();
            QTest::mouseMove(bar, title);
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title);
            (void)QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000);
            check(menu->isVisible(), std::string("a click opens the menu of ") + name);
            (void)QTest::qWaitForWindowExposed(menu);
            QTest::keyClick(menu, Qt::Key_Escape);
            (void)QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000);
            check(!menu->isVisible(), "Esc closes it");
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
            int w = 0, h = 0;
            const std::vector<std::uint32_t> before = compositeWords(w, h);
            mouseStroke(QPoint(150, y), QPoint(650, y + 20), 30);
            y += 100;
            check(compositeWords(w, h) != before, std::string("the first stroke after it paints (") + name + ")");
        }

        quitWithoutSaving();
    }

    // The layer pane with three layers, used with the mouse: over its resize bar the pointer is
    // the up-down arrow, over a row the arrow again; the bar dragged up shortens the pane by a row
    // with its top kept, dragged down again gives the row back.
    // With the layer pane shown, File > Open of a TZD of few and of many empty layers, then Ctrl+L
    // on each: the seconds each took until the program was idle again, printed for the test to
    // compare; and the pane scrolled to the top of the long stack, each row naming its own layer.
    void paneScaleRun()
    {
        const int slot = PaintManager::kCurrentSlot;
        const ShownPane shown = showLayerPane(true);
        if (shown.view == nullptr)
            return quitWithoutSaving();
        TpLayerPane* pane = shown.pane;
        const char* many = std::getenv("VQ_PANESCALE_MANY");
        const char* few = std::getenv("VQ_PANESCALE_FEW");
        auto timed = [](auto&& act) {
            const auto start = std::chrono::steady_clock::now();
            act();
            settle();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        for (const int layers : {few != nullptr ? std::atoi(few) : 256, many != nullptr ? std::atoi(many) : 8192}) {
            const std::string name = floodFileAnswered(layers);
            const double opened = timed([this] { menuItem("onFileOpen")->trigger(); });
            check(PaintCore.GetLayerCount(slot) == layers && pane->isVisible(),
                  name + " opens with the pane shown (" + std::to_string(PaintCore.GetLayerCount(slot)) + " layers)");
            const double added = timed([this] { QTest::keyClick(m_view, Qt::Key_L, Qt::ControlModifier); });
            check(PaintCore.GetLayerCount(slot) == layers + 1, "Ctrl+L adds a layer to " + name);
            std::printf("panescale: layers %d open %.3f s add %.3f s\n", layers, opened, added);
        }
        // The list scrolled to the top: each row on the screen names its own layer.
        pane->onSliderScroll(nullptr, 0.0);
        settle();
        int rows = 0;
        bool own = true;
        for (TpLayerLayout* row : pane->list()->rows()) {
            if (!row->isVisible())
                continue;
            ++rows;
            const int layer = row->getLayerIndex();
            own = own && row->pictureLayer() == layer && layer > PaintCore.GetLayerCount(slot) - 8 &&
                  std::string(row->name().asChar()) == "LayerPane.layerLayout" + std::to_string(layer);
        }
        check(rows > 0 && own, "scrolled to the top, each row shows its own layer");
        checkPaneOnScreen(shown.view, "s0-top", 6);
        quitWithoutSaving();
    }

    // FOLDER/floodN.tzd of n empty layers, named as the answer of the next file panel.
    std::string floodFileAnswered(int layers)
    {
        const std::string name = "flood" + std::to_string(layers) + ".tzd";
        std::ofstream(m_folder + "/" + name, std::ios::binary) << LayerFloodFiles::tzd(layers);
        answerNextPanel(name);
        return name;
    }

    // The layer pane over 2,048 layers used by its scroll bar with the mouse: the thumb dragged
    // down to the bar's end (the list follows as it goes, and shows its last row), then back to
    // the top; from the middle three clicks below the thumb and three above it, each moving the
    // list by the rows shown less one; the wheel. After each the thumb stands where the list does,
    // and the screen shows the pane's picture.
    void paneScrollRun()
    {
        const ShownPane shown = showLayerPane(true);
        if (shown.view == nullptr)
            return quitWithoutSaving();
        TpLayerPane* pane = shown.pane;
        awUI::QtPaneView* view = shown.view;
        TpLayersLayout* list = pane->list();
        TpPaneScrollBar* bar = pane->scrollBar();
        const int slot = PaintManager::kCurrentSlot, layers = 2048;
        const std::string name = floodFileAnswered(layers);
        menuItem("onFileOpen")->trigger();
        settle();
        check(PaintCore.GetLayerCount(slot) == layers && pane->isVisible() && list->isScrolled(),
              name + " opens with the pane shown, its list scrolled (" + std::to_string(PaintCore.GetLayerCount(slot)) +
                  " layers)");
        if (!list->isScrolled())
            return quitWithoutSaving();
        auto topSpan = [list] { return list->getVisibleRectTopSpan(); };
        auto shownLayers = [list] {
            std::vector<int> rows;
            for (TpLayerLayout* row : list->rows())
                if (row->isVisible())
                    rows.push_back(row->getLayerIndex());
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        auto showing = [&](int layer) {
            const std::vector<int> rows = shownLayers();
            return std::find(rows.begin(), rows.end(), layer) != rows.end();
        };
        // The thumb as far down its travel as the window down the list, within a point, and the
        // screen showing the pane's picture.
        auto checkThumb = [&](const std::string& what) {
            view->repaint();
            settle(3);
            awUI::Rectangle track, thumb;
            TpPaneUtil::itemRegion(pane, bar->container(), track);
            TpPaneUtil::itemRegion(pane, bar->slider(), thumb);
            const double range = list->getFullHeight() - list->getVisibleRect().height();
            const double wanted = (track.height() - thumb.height()) * topSpan() / range;
            const double down = track.y() + track.height() - (thumb.y() + thumb.height());
            check(std::fabs(down - wanted) <= 1.0, what + ": the thumb stands where the list does (" + std::to_string(down) +
                                                       " points down its travel, the list " + std::to_string(wanted) + ")");
            checkPaneOnScreen(view, what, 6);
        };
        auto pause = [] {
            QTest::qWait(70); // the pane takes the latest move of a burst after a short pause
        };
        // The thumb pressed at its middle and dragged by dy view points in steps; the top spans
        // the list showed after each step.
        auto dragThumb = [&](int dy) {
            const QPoint from = viewPointOf(pane, view, bar->slider());
            QTest::mouseMove(view, from);
            pause();
            QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
            std::vector<int> spans;
            const int steps = 24;
            for (int i = 1; i <= steps; ++i) {
                QTest::mouseMove(view, from + QPoint(0, dy * i / steps));
                pause();
                spans.push_back(topSpan());
            }
            QTest::qWait(400); // the last move taken before the release, on a loaded machine too
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, dy));
            settle();
            return spans;
        };
        checkThumb("v0-opened");

        const int trackLength = int(bar->container()->getFrame().height());
        std::vector<int> spans = dragThumb(trackLength + 40);
        const bool follows = std::is_sorted(spans.begin(), spans.end()) &&
                             std::set<int>(spans.begin(), spans.end()).size() >= spans.size() / 2;
        check(follows, "the list follows the thumb dragged down at every move (" + std::to_string(spans.front()) + " .. " +
                           std::to_string(spans.back()) + ")");
        check(list->getVisibleRect().y() == 0 && showing(1),
              "the thumb dragged to the bar's end shows the last row (" + std::to_string(list->getVisibleRect().y()) + ")");
        checkThumb("v1-end");
        spans = dragThumb(-(trackLength + 40));
        check(std::is_sorted(spans.rbegin(), spans.rend()) && topSpan() == 0 && showing(layers),
              "dragged back up, the thumb brings the list to its top (" + std::to_string(topSpan()) + ")");
        checkThumb("v2-top");

        // From the middle: three clicks in the track below the thumb, then three above it.
        (void)dragThumb(trackLength / 2);
        const int page = int(list->getVisibleRect().height()) - pane->layerImageHeight();
        for (const bool down : {true, false}) {
            for (int i = 0; i < 3; ++i) {
                const std::vector<int> before = shownLayers();
                const int from = topSpan();
                const QPoint at = viewPointOf(pane, view, down ? bar->nextPage() : bar->prevPage());
                QTest::mouseMove(view, at);
                pause();
                QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
                settle();
                const std::vector<int> after = shownLayers();
                check(topSpan() - from == (down ? page : -page) &&
                          std::find(after.begin(), after.end(), down ? before.front() : before.back()) != after.end(),
                      std::string("a click ") + (down ? "below" : "above") + " the thumb moves the list by the rows shown " +
                          "less one, passing over no layer (" + std::to_string(from) + " -> " + std::to_string(topSpan()) + ")");
            }
            checkThumb(down ? "v3-paged-down" : "v4-paged-up");
        }

        // The wheel: five notches down over the list.
        const int wheelFrom = topSpan();
        const QPoint over = viewPointOf(pane, view, list);
        for (int i = 0; i < 5; ++i) {
            QWheelEvent wheel(QPointF(over), QPointF(view->mapToGlobal(over)), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
            settle(1);
        }
        check(topSpan() > wheelFrom, "the wheel scrolls the list (" + std::to_string(wheelFrom) + " -> " +
                                         std::to_string(topSpan()) + ")");
        checkThumb("v5-wheel");
        quitWithoutSaving();
    }

    void paneResizeRun()
    {
        QTest::keyClick(m_view, Qt::Key_L, Qt::ControlModifier);
        QTest::keyClick(m_view, Qt::Key_L, Qt::ControlModifier);
        const ShownPane shown = showLayerPane(true);
        if (shown.view == nullptr)
            return quitWithoutSaving();
        TpLayerPane* pane = shown.pane;
        awUI::QtPaneView* view = shown.view;
        auto pointer = [] {
            QTest::qWait(100); // the pane takes the latest move of a burst after a short pause
            const QCursor* shown = QGuiApplication::overrideCursor();
            return shown != nullptr ? shown->shape() : Qt::ArrowCursor;
        };
        const QPoint bar = viewPointOf(pane, view, pane->resizeBar());
        QTest::mouseMove(view, bar - QPoint(0, 60));
        QTest::mouseMove(view, bar);
        check(pointer() == Qt::SizeVerCursor, "over the resize bar the pointer is the up-down arrow");
        QTest::mouseMove(view, viewPointOf(pane, view, pane->list()->getLayer(2)));
        check(pointer() == Qt::ArrowCursor, "over a row it is the arrow again (" + std::to_string(int(pointer())) + ")");

        auto dragBar = [&](int dy) {
            const QPoint from = viewPointOf(pane, view, pane->resizeBar());
            QTest::mouseMove(view, from);
            QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
            for (int i = 1; i <= 6; ++i) {
                QTest::mouseMove(view, from + QPoint(0, dy * i / 6));
                QTest::qWait(70); // the pane takes the latest move of a burst after a short pause
            }
            // The last move must be taken before the release, on a loaded machine too.
            QTest::qWait(400);
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, dy));
            for (int t = 0; t < 5; ++t)
                QCoreApplication::processEvents();
        };
        const double before = pane->getFrame().height();
        const double top = pane->getFrame().y() + before;
        dragBar(-67);
        const double shorter = pane->getFrame().height();
        check(std::fabs(shorter - (before - 67)) < 1.5 && std::fabs(pane->getFrame().y() + shorter - top) < 1.5,
              "dragging the resize bar up shortens the pane by a row from below (" + std::to_string(before) +
                  " -> " + std::to_string(shorter) + ")");
        checkPaneOnScreen(view, "r1-shorter", 6);
        dragBar(67);
        check(std::fabs(pane->getFrame().height() - before) < 1.5,
              "dragging it down gives the row back (" + std::to_string(pane->getFrame().height()) + ")");
        checkPaneOnScreen(view, "r2-back", 6);
        quitWithoutSaving();
    }

    // The canvas as the screen shows it, not a fresh paint: what the window's own frames left,
    // after what is queued ran and the view's frame tick came once.
    QImage onScreen(const char* name)
    {
        QCoreApplication::processEvents();
        m_view->timerUpdate();
        QCoreApplication::processEvents();
        const QPoint origin = m_view->mapToGlobal(QPoint(0, 0));
        QImage shot = m_view->screen()
                          ->grabWindow(0, origin.x(), origin.y(), m_view->width(), m_view->height())
                          .toImage()
                          .convertToFormat(QImage::Format_RGBA8888);
        shot.save(QString::fromStdString(m_folder + "/" + name + ".png"));
        return shot;
    }

    // A window's box in the view's pixels counted from the bottom, as checkAgainstEngine skips.
    QRect viewBoxOf(const QWidget& window) const
    {
        const QRect frame = window.frameGeometry();
        const QPoint local = m_view->mapFromGlobal(frame.topLeft());
        return QRect(local.x(), m_view->height() - local.y() - frame.height(), frame.width(), frame.height());
    }

    // Triggers item and, once the modal dialog it opens is on screen, hands it to act (which
    // closes it); false when no dialog came.
    bool actOnDialog(QAction* item, const std::function<void(QDialog&)>& act)
    {
        if (item == nullptr)
            return false;
        bool acted = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (acted || dialog == nullptr || !dialog->isVisible())
                return;
            acted = true;
            poll.stop();
            (void)QTest::qWaitForWindowExposed(dialog);
            act(*dialog);
        });
        poll.start();
        item->trigger();
        return acted;
    }

    static QPushButton* buttonLabelled(QDialog& dialog, const QString& label)
    {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')) == label)
                return button;
        return nullptr;
    }

    // What the canvas shows through the colour dialog and the canvas size, and under the
    // dialogs that stay open over it.
    void displayRun()
    {
        mouseStroke(QPoint(150, 150), QPoint(450, 300), 30);
        tabletStroke(QPointF(200, 450), QPointF(650, 250), 40, 0.2, 0.9);
        checkAgainstEngine(onScreen("d0-painted"), "the strokes on screen", QRect(), true);

        check(actOnDialog(menuItem("onImageColorHS"),
                          [](QDialog& dialog) {
                              // The hue slider dragged two thirds along, as a person drags it.
                              auto* hue = dialog.findChild<QSlider*>(QStringLiteral("slider2"));
                              check(hue != nullptr, "the colour dialog has its hue slider");
                              if (hue != nullptr)
                                  hue->setValue(hue->minimum() + (hue->maximum() - hue->minimum()) * 2 / 3);
                              QPushButton* ok = buttonLabelled(dialog, QStringLiteral("OK"));
                              check(ok != nullptr, "the colour dialog has its OK button");
                              ok ? ok->click() : dialog.reject();
                          }),
              "Image > Hue / Saturation / Lightness opens its dialog");
        checkAgainstEngine(onScreen("d1-hue"), "after Hue / Saturation / Lightness", QRect(), true);

        check(actOnDialog(menuItem("onCanvasSize"),
                          [](QDialog& dialog) {
                              const QList<QLineEdit*> fields = dialog.findChildren<QLineEdit*>();
                              auto* buttons = dialog.findChild<QDialogButtonBox*>();
                              check(fields.size() >= 2 && buttons != nullptr, "the canvas size dialog has its fields");
                              if (fields.size() < 2 || buttons == nullptr)
                                  return dialog.reject();
                              for (int i = 0; i < 2; ++i) {
                                  fields[i]->setFocus();
                                  fields[i]->selectAll();
                                  QTest::keyClicks(fields[i], i == 0 ? QStringLiteral("1000") : QStringLiteral("800"));
                              }
                              buttons->button(QDialogButtonBox::Ok)->click();
                          }),
              "Image > Canvas Size opens its dialog");
        int left = 0, bottom = 0, width = 0, height = 0;
        PaintCore.GetCanvasBounds(left, bottom, width, height, PaintManager::kCurrentSlot);
        check(width == 1000 && height == 800,
              "the canvas is 1000 x 800, is " + std::to_string(width) + " x " + std::to_string(height));
        checkAgainstEngine(onScreen("d2-canvas-size"), "after Canvas Size the drawing shows", QRect(), true);

        // The window under a dialog keeps showing the drawing.
        check(actOnDialog(menuItem("onAbout"),
                          [this](QDialog& dialog) {
                              const QImage shot = onScreen("d3-under-about");
                              checkAgainstEngine(shot, "beside the About box", viewBoxOf(dialog), true);
                              dialog.reject();
                          }),
              "Help > About opens its box");
        bool panelShown = false;
        TpQtSystemFileBrowserControllerImpl::sSetDialogHook([this, &panelShown](QFileDialog& dialog) {
            QTimer::singleShot(0, &dialog, [this, &dialog, &panelShown] {
                (void)QTest::qWaitForWindowExposed(&dialog);
                panelShown = true;
                checkAgainstEngine(onScreen("d4-under-open"), "beside File > Open's panel",
                                   viewBoxOf(dialog), true);
                dialog.reject();
            });
        });
        // The drawing's changes are not saved first ("Don't Save"): the panel is the open one.
        m_alerts.answers = {awAlertMessage::eNo};
        QAction* open = menuItem("onFileOpen");
        if (open != nullptr)
            open->trigger();
        m_alerts.answers.clear();
        TpQtSystemFileBrowserControllerImpl::sSetDialogHook(nullptr);
        check(panelShown, "File > Open shows its panel");
        checkAgainstEngine(onScreen("d5-after-dialogs"), "after the dialogs", QRect(), true);
        quitWithoutSaving();
    }

    // Two strokes, a rectangle dragged over part of them (float after select), the float scaled
    // by a drag of the transform puck's inner disc and put down by the tool strip's Free brush
    // button: the canvas on the screen (not a fresh paint) is the drawing, with nothing of the
    // float left where it showed before or on the way; Ctrl+Z floats it again, and after
    // Ctrl+Shift+Z the same holds.
    void putDownRun()
    {
        auto* strip = dynamic_cast<TpToolPane*>(TpPaneMgr::instance()->slotPane(0));
        awUI::QtPaneView* stripView = paneViewOf(strip);
        TpToolLink* tools = TpToolLink::sInstalled();
        check(stripView != nullptr && tools != nullptr, "the tool strip shows");
        if (stripView == nullptr || tools == nullptr)
            return quitWithoutSaving();
        mouseStroke(QPoint(200, 150), QPoint(450, 275), 30);
        mouseStroke(QPoint(260, 450), QPoint(510, 325), 30);
        QTest::keyClick(m_view, Qt::Key_M);
        const QRect box(QPoint(170, 120), QPoint(360, 370));
        QTest::mouseMove(m_view, box.topLeft());
        mouseStroke(box.topLeft(), box.bottomRight(), 20);
        settle();
        auto* select = TpToolLink::sTool<TpSelectRole>(eToolRectSelect);
        check(select != nullptr && select->isReadyToTransform(), "the rectangle floats");
        if (select == nullptr || !select->isReadyToTransform())
            return quitWithoutSaving();
        // The pointer brought into the rectangle brings the transform puck up under it: its inner
        // disc pressed there and dragged right and up, as a hand drags.
        const QPoint at = box.center();
        QTest::mouseMove(m_view, at - QPoint(12, 0));
        settle(3);
        QTest::mouseMove(m_view, at);
        settle(3);
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(20);
        for (int i = 1; i <= 12; ++i) {
            QTest::mouseMove(m_view, at + QPoint(60, -24) * i / 12);
            QTest::qWait(15);
        }
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, at + QPoint(60, -24));
        settle();
        TpXFormMatrix xform, inverse;
        select->getXForm(xform, inverse);
        check(select->isReadyToTransform() && xform.a() > 1.2f && std::fabs(xform.b()) < 0.01f,
              "the drag of the inner disc scales the float (by " + std::to_string(xform.a()) + ")");
        clickToolButton(strip, stripView, TpToolPane::kFreeDrawingButton);
        settle();
        check(tools->isToolActive(eToolBrush) && !select->isReadyToTransform(),
              "the tool strip's Free brush button puts the float down");
        const QRect stripBox = viewBoxOf(*stripView->window());
        auto shows = [&](const char* shot, const char* what) {
            (void)QTest::qWaitFor([] { return TpPuck::sFadingPuck() == nullptr; }, 3000);
            settle(3);
            checkAgainstEngine(onScreen(shot), what, stripBox, true);
        };
        shows("p1-put-down", "after the put-down");
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
        settle();
        check(select->isReadyToTransform(), "Ctrl+Z floats the scaled selection again");
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        settle();
        check(!select->isReadyToTransform(), "Ctrl+Shift+Z puts it down again");
        shows("p3-redone", "after Ctrl+Shift+Z");
        quitWithoutSaving();
    }

    // The worst difference of one channel between two composites of the same size (255 when
    // their sizes differ).
    static int worstWords(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
    {
        if (a.size() != b.size())
            return 255;
        int worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
        return worst;
    }
    std::vector<std::uint32_t> composite()
    {
        int w = 0, h = 0;
        return compositeWords(w, h);
    }
    // Every step undone (or redone) by the Edit menu, as long as it offers one.
    void stepAll(bool undo)
    {
        for (int i = 0; i < 30 && (undo ? undoOffered() : redoOffered()); ++i) {
            menuItem(undo ? "onEditUndo" : "onEditRedo")->trigger();
            settle(2, 5);
        }
    }

    // A command that comes while a press is held (the pen still down) ends the press first, as if
    // let go there: the press's change is one step of its own before the command runs, and the
    // rest of the press does nothing. Each press below, held half-way over a saved drawing with one
    // stroke, meets each command; then Undo all gives the new drawing, Redo all a drawing that was
    // shown, and the edited mark and Quit's question say whether the drawing is its file.
    void heldPressRun()
    {
        TpToolLink* tools = TpToolLink::sInstalled();
        auto* warp = dynamic_cast<TpWarpTool*>(TpSketchToolManager::instance()->getTool(eToolWarp));
        check(tools != nullptr && warp != nullptr, "the tools are there");
        if (tools == nullptr || warp == nullptr)
            return quitWithoutSaving();
        const QPoint from(300, 260), to(420, 330);
        // Each press: what makes it ready (after the stroke is saved), where it is pressed and
        // where it goes, and whether its change shows in the composite while held.
        struct Press {
            const char* name;
            std::function<void()> ready;
            std::function<QPoint()> at;
            std::function<void()> after;  // once the press is over
            bool showsWhileHeld;
            // The pixels held are the pixels let go: no finer resampling at the release.
            bool exactWhileHeld;
            // Undos that take the press back after it ended: a key ending v's hold commits the
            // transform as a step of its own.
            int undos;
            // Once undone the screen shows the drawing alone (no puck, quad or marquee over it).
            bool screenIsDrawing;
        };
        QPoint grip;
        const Press presses[] = {
            {"a stroke", [] {}, [&] { return from; }, [] {}, true, true, 1, true},
            {"a rectangle", [&] { tools->activateShapeTool(eToolRectangle); }, [&] { return from; }, [] {}, false, false, 1,
             true},
            {"a selection outline", [&] { QTest::keyClick(m_view, Qt::Key_M); }, [&] { return QPoint(220, 180); }, [] {},
             false, false, 1, true},
            {"a float scaled",
             [&] {
                 QTest::keyClick(m_view, Qt::Key_M);
                 QTest::mouseMove(m_view, QPoint(170, 120));
                 mouseStroke(QPoint(170, 120), QPoint(360, 370), 20);
                 settle();
                 QTest::mouseMove(m_view, QPoint(253, 245));
                 settle(3);
             },
             [&] { return QPoint(265, 245); }, [] {}, true, false, 1, false},
            {"a layer moved with the transform tool",
             [&] {
                 tools->makeToolCurrent(eToolTransformLayer);
                 settle(3);
                 // The puck comes up under the pointer; outside its ring a drag moves the layer.
                 hoverView(from - QPoint(60, 0));
                 hoverView(from);
                 settle(3);
             },
             [&] { return from; }, [] {}, true, false, 1, false},
            {"a layer moved with v held",
             [&] {
                 QTest::keyPress(m_view, Qt::Key_V);
                 settle(3);
             },
             [&] { return from; },
             [&] {
                 // Let go of v (its release may wait a moment for a repeat's press): the tool ends.
                 QTest::keyRelease(m_view, Qt::Key_V);
                 (void)QTest::qWaitFor([tools] { return tools->momentaryToolId() == -1; }, 3000);
                 // Its release's pointer sample shows the brush's hover dab: not the drawing.
                 settle(6, 10);
                 PaintCore.ClearBrushPreview();
             },
             true, false, 2, false},
            {"a warp grip",
             [&] {
                 shownItem("onWarpTool")->trigger();
                 (void)QTest::qWaitFor([warp] { return warp->manip().isOpen(); }, 3000);
                 // Drag 1, let go.
                 const QPoint lower = warpPoint(WarpManip::eGrip11);
                 hoverView(lower);
                 dragInView(m_view, lower, lower + QPoint(40, 30), 6, 10);
                 grip = warpPoint(WarpManip::eGrip00);
                 hoverView(grip);
             },
             [&] { return grip; }, [] {}, true, false, 1, false},
        };
        enum Command { eUndo, eRedo, eSave, eNew, eQuit, eSignal, eToolKey };
        const struct {
            const char* name;
            Command command;
        } commands[] = {{"Ctrl+Z", eUndo},  {"Ctrl+Shift+Z", eRedo}, {"Ctrl+S", eSave},       {"Ctrl+N", eNew},
                        {"Ctrl+Q", eQuit}, {"SIGTERM", eSignal},    {"the lasso's key", eToolKey}};
        const char* kSaveQuestion = "Do you want to save changes to this document before closing?";
        int cell = 0;
        for (const Press& press : presses)
            for (const auto& command : commands) {
                const std::string what = std::string(press.name) + " held, " + command.name + ": ";
                if (const char* only = std::getenv("VQ_HELD_ROWS"); only != nullptr && what.find(only) == std::string::npos)
                    continue;
                // A folder of its own: the panel would complete a name from another file's.
                const std::string folder = m_folder + "/" + std::to_string(cell++);
                QDir().mkpath(QString::fromStdString(folder));
                // A new drawing (the last one's changes dropped) with one stroke, saved.
                m_alerts.answers = {awAlertMessage::eNo};
                menuItem("onFileNew")->trigger();
                m_alerts.answers.clear();
                settle(2, 5);
                tools->makeToolCurrent(eToolBrush);
                const std::vector<std::uint32_t> blank = composite();
                mouseStroke(QPoint(150, 150), QPoint(450, 300), 20);
                activateDrawingWindow();
                answerNextPanelIn(folder, "d");
                QTest::keyClick(m_view, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
                settle(2, 5);
                check(QFileInfo::exists(QString::fromStdString(folder + "/d.tif")) && !m_window->isWindowModified(),
                      what + "the stroke is saved");
                // Something to redo: a second stroke undone.
                mouseStroke(QPoint(150, 400), QPoint(450, 420), 10);
                menuItem("onEditUndo")->trigger();
                settle(2, 5);
                press.ready();
                const std::vector<std::uint32_t> start = composite();
                const bool editedAtStart = m_window->isWindowModified();
                const QPoint at = press.at(), mid = at + QPoint(60, 35), end = at + QPoint(120, 70);
                pressAndDrag(m_view, at, mid, 6, 10);
                const std::vector<std::uint32_t> held = composite();
                if (press.showsWhileHeld)
                    check(worstWords(held, start) > 16, what + "the press changes the drawing while held");
                m_alerts.titles.clear();
                switch (command.command) {
                case eUndo:
                    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
                    break;
                case eRedo:
                    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                    break;
                case eSave:
                    QTest::keyClick(m_view, Qt::Key_S, Qt::ControlModifier);
                    break;
                case eNew:
                    m_alerts.answers = {awAlertMessage::eNo};
                    QTest::keyClick(m_view, Qt::Key_N, Qt::ControlModifier);
                    break;
                case eQuit:
                    m_alerts.answers = {awAlertMessage::eCancel};
                    QTest::keyClick(m_view, Qt::Key_Q, Qt::ControlModifier);
                    break;
                case eSignal:
                    m_alerts.answers = {awAlertMessage::eCancel};
                    ::kill(::getpid(), SIGTERM);
                    (void)QTest::qWaitFor([this] { return !m_alerts.titles.empty(); }, 3000);
                    break;
                case eToolKey:
                    QTest::keyClick(m_view, Qt::Key_L);
                    break;
                }
                settle(2, 5);
                m_alerts.answers.clear();
                const bool asks = command.command == eNew || command.command == eQuit || command.command == eSignal;
                if (asks)
                    check(m_alerts.titles == std::vector<std::string>{kSaveQuestion},
                          what + "the question counts the press's change");
                const std::vector<std::uint32_t> commanded = composite();
                // The rest of the press: its moves and its release.
                for (int i = 1; i <= 6; ++i) {
                    const QPoint p = mid + (end - mid) * i / 6;
                    QMouseEvent move(QEvent::MouseMove, p, m_view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(m_view, &move);
                }
                QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, end);
                press.after();
                settle(2, 5);
                const std::vector<std::uint32_t> after = composite();
                check(worstWords(after, commanded) == 0,
                      what + "the rest of the press does nothing (worst " + std::to_string(worstWords(after, commanded)) + ")");
                if (command.command == eUndo) {
                    for (int i = 1; i < press.undos; ++i) {
                        menuItem("onEditUndo")->trigger();
                        settle(2, 5);
                    }
                    const std::vector<std::uint32_t> undone = composite();
                    check(worstWords(undone, start) <= 1,
                          what + "Undo takes back the press alone (worst " + std::to_string(worstWords(undone, start)) + ")");
                    // And the screen shows it.
                    const std::string shot = "held-" + std::to_string(cell - 1) + "-undone";
                    if (press.screenIsDrawing)
                        checkAgainstEngine(grab(shot.c_str()), (what + "on the screen after Undo").c_str(), QRect(), true);
                }
                // Unedited when saved during the press; the press undone, as before it.
                const bool newDrawing = command.command == eNew;
                const bool edited = command.command == eUndo ? editedAtStart : command.command != eSave && !newDrawing;
                TpSketchDocument* drawing = m_controller->document();
                check(m_window->isWindowModified() == edited && drawing != nullptr && drawing->isDirty() == edited,
                      what + (edited ? "the drawing shows edited" : "the drawing shows unedited"));
                if (newDrawing) {
                    check(worstWords(after, blank) == 0 && !undoOffered(), what + "the new drawing gets nothing of the press");
                    continue;
                }
                // (Quit's question goes by isDirty: asked only when edited, or the run would end.)
                if (edited)
                    (void)quitAskedAndCancelled(what + "after the press");
                if (command.command == eUndo) {
                    // Redo gives the press back whole, as it was let go: every pixel it had inked.
                    for (int i = 0; i < press.undos; ++i) {
                        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                        settle(2, 5);
                    }
                    const std::vector<std::uint32_t> redone = composite();
                    int lost = 0;
                    for (std::size_t i = 0; press.exactWhileHeld && i < held.size() && i < redone.size(); ++i)
                        lost += worstWords({held[i]}, {start[i]}) > 64 && worstWords({redone[i]}, {start[i]}) <= 64;
                    check(worstWords(redone, start) > 16 && lost == 0,
                          what + "Ctrl+Shift+Z gives the press back whole (" + std::to_string(lost) + " pixels lost)");
                }
                // The warp's drags are steps while it is open; put down, it is one.
                const bool putDown = warp->manip().isOpen();
                if (putDown) {
                    hoverView(warpPoint(WarpManip::eOK));
                    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, warpPoint(WarpManip::eOK));
                    (void)QTest::qWaitFor([warp] { return !warp->isReady(); }, 3000);
                }
                // Redo all ends at what was shown last.
                const std::vector<std::uint32_t> shown = composite();
                stepAll(true);
                check(worstWords(composite(), blank) == 0,
                      what + "Undo all gives the new drawing (worst " + std::to_string(worstWords(composite(), blank)) + ")");
                stepAll(false);
                check(worstWords(composite(), shown) == 0,
                      what + "Redo all gives the drawing shown (worst " + std::to_string(worstWords(composite(), shown)) + ")");
            }
        check(true, "every press was held through every command");
        quitWithoutSaving();
    }

    // The pane takes the latest move of a burst after a short pause, as a hand moves.
    static constexpr int kPaneDragPauseMs = 70;

    Phase m_phase;
    RecordingHUD m_hud;
};

} // namespace

int main(int argc, char** argv)
{
    return driverMain<Driver>(argc, argv, {std::begin(Driver::kPhaseNames), std::end(Driver::kPhaseNames)}, [](const std::string& phaseName) {
        const Driver::Phase phase = Driver::sPhase(phaseName);
        // As the program's start-up registers them: the panel link and the layer logic; the panes for
        // the tool pane's run, and the marking-menu tool, which carries out the pane's and the lagoon's
        // commands, with the lagoon for the lagoon's run.
        const bool editorPhase = phase == Driver::eEditor || phase == Driver::eEditorAgain;
        const bool lostWorkPhase = phase >= Driver::eClear;
        if (phase == Driver::eToolPane || phase == Driver::eLayerPane || editorPhase || lostWorkPhase)
            TpPaneMgr::sRegister();
        else
            TpPanelLinkRouter::sInstall();
        TpLayerPaneController::sRegister();
        // The brush editor answers the meta parameters the brush-resize pad changes.
        TpBrushEditorController::sRegister();
        // The brush pane and the editor's window, as the program installs them on a display.
        if (editorPhase) {
            TpBrushPaneController::sRegister();
            TpQtBrushEditorController::sInstall();
        }
        if (phase == Driver::eLagoon || phase == Driver::eToolPane || phase == Driver::eLayerPane || lostWorkPhase)
            TpMM::sRegister();
        if (phase == Driver::eLagoon)
            TpSketchLagoon::sRegister();
        // The layer pane's dialogs and introduction, as the program installs them on a display.
        if (phase == Driver::eLayerPane || lostWorkPhase)
            TpQtLayerDialogs::sRegister();
        // The program's dialogs (image colours, canvas size, about), as it registers them on a display.
        if (phase == Driver::eDisplay)
            TpQtDialogs::sRegister(false);
        // The Action menu, as a person who asks for it has it.
        if (phase == Driver::eRecordShapes)
            ::setenv("QVX_ACTION", "1", 1);
        // The runs compare pictures of an 800 x 600 view: the window keeps the size its factory gives.
        TpQtSketchWindowController::sKeepFactorySize(true);
    });
}
