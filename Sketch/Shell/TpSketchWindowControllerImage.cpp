// The window controller's image commands (canvas size, image size, image colours), the
// recordings and the window state.

#include "TpSketchWindowController.h"

#include "PaintManager.h"
#include "TpApplication.h"
#include "TpCanvasLink.h"
#include "TpFileMessages.h"
#include "TpServiceLink.h"
#include "TpSketchDocument.h"
#include "TpSketchWindowTexts.h"
#include "TpToolLink.h"
#include "TpUnits.h"
#include "TpZazevaDeroController.h"
#include "awActionFactory.h"
#include "awActionIO.h"
#include "awBusyCursor.h"
#include "awDictionary.h"
#include "awNumberValue.h"
#include "awPlaybackManager.h"
#include "awStringValue.h"
#include "awUserPreference.h"

#include <cmath>

namespace {

// The marking-menu command that zooms the view to fit the canvas.
constexpr int kZoomToFitCommand = 501;
// TpImageColorAction's dialog kinds.
constexpr int kColorBrightnessContrast = 0;
// The kind is written into the action under "type", so these numbers must stay in step with the
// ones TpImageColorAction reads.
constexpr int kColorHueSaturation = 1;
constexpr int kColorBalance = 2;

// A size the dialog gave, rounded to whole pixels. Far beyond any canvas (or not a number) it
// stays out of range without overflowing the conversion: the action refuses it.
int dialogPixels(float value)
{
    // The limit is below the largest int (about 2.1e9), so the cast stays defined for a huge
    // entry.
    constexpr float kLimit = 1.0e9f;
    // Written as a negated comparison because any comparison with NaN is false: NaN lands here
    // along with values of -1e9 or less, and both become -1.
    if (!(value > -kLimit))
        return -1;
    // Adding 0.5 and truncating rounds a positive size to the nearest pixel: 99.6 becomes 100.1
    // and then 100, while 99.4 becomes 99.9 and then 99.
    return static_cast<int>(std::fmin(value, kLimit) + 0.5f);
}

// The canvas in pixels: the canvas controller's, else the current stack's.
void currentCanvasSize(int& width, int& height)
{
    // The installed canvas is asked first; PaintCore's current stack is only the fallback when no
    // canvas is installed.
    if (TpCanvasLink* canvas = TpCanvasLink::sInstalled()) {
        canvas->getCanvasSize(width, height);
        return;
    }
    int x = 0, y = 0;
    PaintCore.GetCanvasBounds(x, y, width, height, PaintCore.GetCurrentLayerStack());
}

// The outputs are preset to 100 pixels per inch, so they hold defined values whatever
// getResolution writes.
void documentResolution(const TpSketchDocument& document, float& resolution, TpUnits::ResolutionUnit& unit)
{
    resolution = 100.0f;
    unit = TpUnits::ePixelsPerInch;
    document.getResolution(resolution, unit);
}

void setInt(awDictionary* properties, const wchar_t* key, int value)
{
    properties->setValueForKey(key, new awNumberValue(value));
}

void showRecordingError(const char* title, const char* message, const awString::IString& path)
{
    TpFileMessages::sShow(TpFileMessages::sLocalized(title), TpFileMessages::sWithPath(message, path),
                          awAlertMessage::eWarning, awAlertMessage::eButtonsOK, awAlertMessage::eOK);
}

} // namespace

// --- Issuing actions

bool TpSketchWindowController::sIssueAction(const char* name, awDictionary* properties)
{
    // The properties are released right after the action is made, whether or not that succeeded. A
    // caller gives up its reference with the call and must not touch the dictionary afterwards.
    awAction* action = awActionFactory::instance()->createAction(name, properties, {});
    if (properties != nullptr)
        properties->release();
    if (action == nullptr)
        return false;
    awPlaybackManager::instance()->addAction(action, true);
    return true;
}

// Looks only at the registry and makes no action, so a command can be tested without side effects.
bool TpSketchWindowController::sCanIssueAction(const char* name)
{
    return awActionFactory::instance()->isRegistered(name);
}

// Packs the answers under the keys "type" and "parm1" to "parm4", the flag stored as a number like
// the rest. The dictionary passes to sIssueAction, which releases it.
bool TpSketchWindowController::sIssueImageColor(int kind, float first, float second, float third, bool flag)
{
    auto* properties = new awDictionary();
    setInt(properties, L"type", kind);
    properties->setValueForKey(L"parm1", new awNumberValue(first));
    properties->setValueForKey(L"parm2", new awNumberValue(second));
    properties->setValueForKey(L"parm3", new awNumberValue(third));
    properties->setValueForKey(L"parm4", new awNumberValue(flag));
    return sIssueAction("ImageColor", properties);
}

// --- Canvas and image size

bool TpSketchWindowController::onCanvasSize()
{
    // The dialog is checked for before anything is prepared, so without a document or an offered
    // dialog the command ends with no tool disturbed.
    if (m_document == nullptr || !TpServiceLink::sCanPerform(TpServiceLink::eCanvasSizeDialog))
        return false;
    TpServiceLink::CanvasSizeDialog dialog;
    currentCanvasSize(dialog.width, dialog.height);
    TpUnits::ResolutionUnit unit = TpUnits::ePixelsPerInch;
    documentResolution(*m_document, dialog.resolution, unit);
    dialog.resolutionUnit = unit;
    if (!TpServiceLink::sRunCanvasSizeDialog(dialog))
        return false;

    // Rounding comes before the comparison below: for a 1000 pixel wide canvas, an entry of 1000.3
    // gives 1000 and counts as unchanged.
    const int width = dialogPixels(dialog.newWidth);
    const int height = dialogPixels(dialog.newHeight);
    // The same size with another anchor moves nothing.
    if (width == dialog.width && height == dialog.height)
        return true;
    // The tools leave their problem modes only once a real change is certain, so neither Cancel
    // nor an unchanged size interrupts the user's tool.
    TpToolLink::sExitProblemModes(true);
    auto* properties = new awDictionary();
    setInt(properties, L"width", width);
    setInt(properties, L"height", height);
    setInt(properties, L"anchorX", dialog.anchorX);
    setInt(properties, L"anchorY", dialog.anchorY);
    (void)sIssueAction("CanvasSize", properties);
    // True reports that the user pressed OK, not that the canvas changed; the result of issuing
    // the action is deliberately dropped.
    return true;
}

bool TpSketchWindowController::onImageSize()
{
    if (m_document == nullptr || !TpServiceLink::sCanPerform(TpServiceLink::eImageSizeDialog))
        return false;
    TpServiceLink::ImageSizeDialog dialog;
    currentCanvasSize(dialog.width, dialog.height);
    TpUnits::ResolutionUnit unit = TpUnits::ePixelsPerInch;
    documentResolution(*m_document, dialog.resolution, unit);
    dialog.resolutionUnit = unit;
    // The dialog gets the resolution twice: in the document's own unit and converted to pixels per
    // inch.
    dialog.pixelsPerInch = TpUnits::convertResolution(dialog.resolution, unit, TpUnits::ePixelsPerInch);
    if (!TpServiceLink::sRunImageSizeDialog(dialog))
        return false;

    const int width = dialogPixels(dialog.newWidth);
    const int height = dialogPixels(dialog.newHeight);
    const auto newUnit = static_cast<TpUnits::ResolutionUnit>(dialog.newResolutionUnit);
    // All four values must match for nothing to be recorded. The floats are compared exactly, so
    // the smallest edit of the resolution counts, and a new unit alone is a change even when both
    // pixel sizes stay the same.
    if (width == dialog.width && height == dialog.height && dialog.newResolution == dialog.resolution &&
        newUnit == unit)
        return true;
    TpToolLink::sExitProblemModes(true);
    auto* properties = new awDictionary();
    setInt(properties, L"width", width);
    setInt(properties, L"height", height);
    properties->setValueForKey(L"resolution", new awNumberValue(dialog.newResolution));
    properties->setValueForKey(L"resolutionUnit", new awStringValue(TpUnits::stringForResolutionUnit(newUnit)));
    // The view is fitted only after the action was made and handed over, since the old zoom suited
    // the old size. Without a marking-menu tool the zoom is left alone.
    if (sIssueAction("ImageSize", properties))
        if (TpMarkingMenuRole* menus = TpToolLink::sTool<TpMarkingMenuRole>(eToolMarkingMenu))
            menus->OnMMCmd(kZoomToFitCommand);
    return true;
}

// --- Image colours

bool TpSketchWindowController::onImageColorBC() { return onImageColor(kColorBrightnessContrast); }

bool TpSketchWindowController::onImageColorHS() { return onImageColor(kColorHueSaturation); }

bool TpSketchWindowController::onImageColorBalance() { return onImageColor(kColorBalance); }

// Shared by the three colour commands; the kind selects the dialog and decides which of its values
// count. Unlike the size commands, it makes the tools leave their problem modes before the dialog
// runs, so that happens even when the user then cancels.
bool TpSketchWindowController::onImageColor(int kind)
{
    if (m_document == nullptr || !TpServiceLink::sCanPerform(TpServiceLink::eImageColorDialog))
        return false;
    TpToolLink::sExitProblemModes(true);
    TpServiceLink::ImageColorDialog dialog;
    dialog.kind = kind;
    if (!TpServiceLink::sRunImageColorDialog(dialog))
        return false;
    // Brightness and contrast are two values; only the balance carries the flag, and the flag
    // alone changes nothing.
    const float* v = dialog.values;
    // The third value is forced to zero for brightness and contrast before the test below. Values
    // of 0, 0 and 0.3 thus record nothing for that kind, but do record an action for hue and
    // saturation.
    const float third = kind == kColorBrightnessContrast ? 0.0f : v[2];
    const bool flag = kind == kColorBalance && dialog.flag;
    if (v[0] != 0.0f || v[1] != 0.0f || third != 0.0f)
        (void)sIssueImageColor(kind, v[0], v[1], third, flag);
    return true;
}

// --- Recordings

void TpSketchWindowController::onLoadRecording()
{
    awString::IString path;
    if (!promptForOpenRecordingFile(path) || path.isEmpty())
        return;
    bool loaded = false;
    {
        // The inner block ends the busy cursor before an error message can appear. A dismissed
        // file dialog has already returned above without a message.
        awBusyCursor busy;
        loaded = awActionIO::instance()->loadActionsFromFile(path);
    }
    if (!loaded)
        showRecordingError("Recording Load Error", "Sorry, couldn't load a recording from the file:\n%S", path);
}

void TpSketchWindowController::onSaveRecording()
{
    awString::IString path;
    if (!promptForSaveRecordingFile(path) || path.isEmpty())
        return;
    bool saved = false;
    {
        awBusyCursor busy;
        saved = awActionIO::instance()->saveActionsToFile(path);
    }
    if (!saved)
        showRecordingError("Recording Save Error", "Sorry, couldn't save the recording to the file:\n%S", path);
}

// --- Window state

void TpSketchWindowController::setZoomLevel(float level)
{
    // The level is stored before the title is updated because windowTitleText reads m_zoomLevel;
    // the other order would show the previous zoom.
    m_zoomLevel = level;
    updateWindowTitle();
}

awString::IString TpSketchWindowController::windowTitleText() const
{
    // An unsaved document and no document at all are treated alike: named is false, the name is
    // empty, and the short-circuit below keeps isReadOnly from being called through a null
    // pointer.
    const bool named = m_document != nullptr && !m_document->path().isEmpty();
    const awString::IString& path = named ? m_document->path() : awString::IString();
    return TpSketchWindowTexts::windowTitle(named ? TpSketchWindowTexts::displayName(path) : awString::IString(),
                                            named && m_document->isReadOnly(), named && isCloudFile(path),
                                            m_zoomLevel);
}

bool TpSketchWindowController::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return true;
    TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
    float oldX = 0.0f, oldY = 0.0f;
    bool wasBlocked = false;
    if (canvas != nullptr) {
        // The screen position of the view's origin has to be taken before the window changes, as
        // it is the reference for the shift below. Redrawing is blocked after that, and the
        // earlier blocking state is kept so that it can be put back on both ways out.
        canvas->convertViewportToScreenCoord(oldX, oldY);
        wasBlocked = canvas->blockRedraw(true);
    }
    if (!makeWindowFullScreen(on)) {
        if (canvas != nullptr)
            (void)canvas->blockRedraw(wasBlocked);
        return false;
    }
    if (canvas != nullptr) {
        // The view's origin moved on the screen with the window's frame: the canvas moves with
        // it the other way (its offset is subtracted), so the drawing stays where it was.
        float newX = 0.0f, newY = 0.0f;
        // If the origin goes from (100, 80) to (0, 0), the canvas is moved by -100 in x and by -80
        // in y, or by +80 in y where the screen's y axis is flipped.
        canvas->convertViewportToScreenCoord(newX, newY);
        canvas->moveCanvas(newX - oldX, canvas->isScreenCoordYAxisFlipped() ? oldY - newY : newY - oldY);
        (void)canvas->blockRedraw(wasBlocked);
        canvas->showScrollBarsIfOn();
        canvas->redrawAll();
    }
    // Member and preference change only after the window agreed, so a refusal leaves both as they
    // were.
    m_fullScreen = on;
    *awUserPreferenceBool::sGet(L"IsFullScreen") = on;
    return true;
}

bool TpSketchWindowController::rotateCanvasInForce() { return TpApplication::theOne()->rotateCanvasInForce(); }

void TpSketchWindowController::onSetCursor()
{
    if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController())
        canvas->setCursor();
}

void TpSketchWindowController::onMouseWheel(int x, int y, int delta)
{
    // Zooming in the middle of a stroke would move the canvas under the pen, so the notch is
    // dropped, not kept for later.
    if (PaintCore.InBrushStroke())
        return;
    // With no tool link installed the wheel still reaches the canvas; only an active brush resize
    // tool holds it back.
    if (TpToolLink* tools = TpToolLink::sInstalled(); tools != nullptr && tools->isToolActive(eToolBrushResize))
        return;
    if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController())
        canvas->onMouseWheel(x, y, delta, true);
}
