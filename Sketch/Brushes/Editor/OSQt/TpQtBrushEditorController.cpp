/*
 * Passes the brush editor's display calls on to a window that the controller creates in its
 * constructor and destroys in its destructor. sInstall() registers a factory, and the base class
 * then builds the controller through that function pointer. After that, traffic runs from the
 * setters to m_dialog, while the window calls back through the pointer given to setController().
 * The numeric properties share two window calls, setPropertyValue and setPropertyRange, told apart
 * by a Dialog enumerator, so a setter and its range partner must name the same one.
 */
#include "TpQtBrushEditorController.h"

#include "TpQtBrushEditorDialog.h"
#include "TpQtBrushEditorImages.h"
#include "TpQtBrushPersonalizationController.h"

#include "TpModelessDialogManager.h"

using awString::IString;
using Dialog = TpQtBrushEditorDialog;

namespace {
// Returns a bare new object through the maker's signature, so the receiver of the pointer takes
// charge of deleting it.
TpBrushEditorController* makeQtBrushEditor() { return new TpQtBrushEditorController(); }
} // namespace

void TpQtBrushEditorController::sInstall()
{
    // The personalisation dialog is registered here too, so one call prepares both; sUninstall()
    // clears the same two makers.
    TpBrushEditorController::sSetMaker(&makeQtBrushEditor);
    TpQtBrushPersonalizationController::sInstall();
}

void TpQtBrushEditorController::sUninstall()
{
    TpBrushEditorController::sSetMaker(nullptr);
    // Cleared through the base class's sSetMaker, with null standing for no maker, just as for the
    // editor above.
    TpBrushPersonalizationController::sSetMaker(nullptr);
}

// The window is built in the initialiser list, before the body runs. This matters because
// setController() calls prepareControls() on this object straight away, and a display call made
// from there goes through m_dialog.
TpQtBrushEditorController::TpQtBrushEditorController() : m_dialog(std::make_unique<TpQtBrushEditorDialog>())
{
    m_dialog->setController(this);
}

// reset() empties the pointer before it deletes the window, so isVisible() and OnToUpdateUI(),
// which test m_dialog, find null if they are reached while the window is being torn down. The
// destructor has to be in this file, where the window's type is complete.
TpQtBrushEditorController::~TpQtBrushEditorController() { m_dialog.reset(); }

void TpQtBrushEditorController::OnToUpdateUI(awPersistentData::PrefResetType type)
{
    // Only types with bit 0x01 or bit 0x10 set go further: 0x10 & 0x11 is 0x10 and passes, while
    // 0x04 & 0x11 is 0 and returns. The cast to unsigned lets the enumeration be tested as a bit
    // mask.
    if (!m_dialog || (static_cast<unsigned>(type) & 0x11u) == 0)
        return;
    // The visibility kept by the dialog manager decides, not the window's present state, so the
    // window is brought into line with it. updateUI() follows in either case, so a hidden window
    // is refreshed as well.
    if (TpModelessDialogManager::theOne().getBrushEditorVisible())
        show();
    else
        hide();
    m_dialog->updateUI();
}

bool TpQtBrushEditorController::isCaptureMode() { return m_dialog->isCaptureMode(); }
void TpQtBrushEditorController::show() { m_dialog->showWindow(); }
void TpQtBrushEditorController::hide() { m_dialog->hideWindow(); }
// Tests m_dialog first and so answers false during destruction; the plain forwarding calls around
// it have no such test and need a live window.
bool TpQtBrushEditorController::isVisible() { return m_dialog && m_dialog->isEditorVisible(); }
void TpQtBrushEditorController::setBrushName(const IString& name) { m_dialog->setBrushName(name); }
bool TpQtBrushEditorController::setBrushIcon(const IString& name) { return m_dialog->setBrushImage(name); }
void TpQtBrushEditorController::setBrushIsPersonalizable(bool on) { m_dialog->setBrushIsPersonalizable(on); }
void TpQtBrushEditorController::setPreview() { m_dialog->setPreview(); }
void TpQtBrushEditorController::setCapturePreview() { m_dialog->setCapturePreview(); }
// The count is the number of slider rows wanted; the window clamps it to 0 to 3.
void TpQtBrushEditorController::showStandardMediaTypeView(int count) { m_dialog->showStandardMediaView(count); }
void TpQtBrushEditorController::showCustomMediaTypeView() { m_dialog->showCustomMediaView(); }
void TpQtBrushEditorController::setMetaParameterRange(int index, float min, float max, float step)
{
    m_dialog->setMetaParamRange(index, min, max, step);
}
void TpQtBrushEditorController::setMetaParameterSliderValue(int index, float value)
{
    m_dialog->setMetaParamValue(index, value);
}
void TpQtBrushEditorController::setMetaParameterText(int index, const IString& text)
{
    m_dialog->setMetaParamText(index, text);
}
void TpQtBrushEditorController::setAdvParameterText(int index, const IString& text)
{
    m_dialog->setAdvParamText(index, text);
}
void TpQtBrushEditorController::setMaxSize(float v) { m_dialog->setPropertyValue(Dialog::eMaxSize, v); }
void TpQtBrushEditorController::setMinSize(float v) { m_dialog->setPropertyValue(Dialog::eMinSize, v); }
void TpQtBrushEditorController::setMaxOpacity(float v) { m_dialog->setPropertyValue(Dialog::eMaxOpacity, v); }
void TpQtBrushEditorController::setMinOpacity(float v) { m_dialog->setPropertyValue(Dialog::eMinOpacity, v); }
void TpQtBrushEditorController::setRoundness(float v) { m_dialog->setPropertyValue(Dialog::eRoundness, v); }
void TpQtBrushEditorController::setSlant(float v) { m_dialog->setPropertyValue(Dialog::eSlant, v); }
void TpQtBrushEditorController::setStampSpacing(float v) { m_dialog->setPropertyValue(Dialog::eStampSpacing, v); }
void TpQtBrushEditorController::setSpaceNoise(float v) { m_dialog->setPropertyValue(Dialog::eSpaceNoise, v); }
void TpQtBrushEditorController::setOpacityJitter(float v) { m_dialog->setPropertyValue(Dialog::eOpacityJitter, v); }
void TpQtBrushEditorController::setRadiusJitter(float v) { m_dialog->setPropertyValue(Dialog::eRadiusJitter, v); }
void TpQtBrushEditorController::setColorJitterH(float v) { m_dialog->setPropertyValue(Dialog::eColorJitterH, v); }
void TpQtBrushEditorController::setColorJitterS(float v) { m_dialog->setPropertyValue(Dialog::eColorJitterS, v); }
void TpQtBrushEditorController::setColorJitterL(float v) { m_dialog->setPropertyValue(Dialog::eColorJitterL, v); }
void TpQtBrushEditorController::setRotationJitter(float v) { m_dialog->setPropertyValue(Dialog::eRotationJitter, v); }
// Shows or hides the wetness controls, whereas setWetness() below only changes the value they
// hold.
void TpQtBrushEditorController::setUseMarkerBlend(bool on) { m_dialog->setUseMarkerBlend(on); }
void TpQtBrushEditorController::setWetness(float v) { m_dialog->setPropertyValue(Dialog::eWetness, v); }
void TpQtBrushEditorController::setBrushEdgeType(int index) { m_dialog->setBrushEdgeType(index); }
void TpQtBrushEditorController::setBrushRotate(bool on) { m_dialog->setBrushRotate(on); }
void TpQtBrushEditorController::setCaptureType(const IString& type) { m_dialog->setCaptureType(type); }
void TpQtBrushEditorController::setCaptureMode(bool on) { m_dialog->setCaptureMode(on); }
void TpQtBrushEditorController::setColorlessBlenderMode(bool on) { m_dialog->setColorlessBlenderMode(on); }
// Set a range before a value that lies outside the old one, because the slider and stepper clamp a
// value to the limits they have at that moment.
void TpQtBrushEditorController::setMaxSizeRange(float a, float b) { m_dialog->setPropertyRange(Dialog::eMaxSize, a, b); }
void TpQtBrushEditorController::setMinSizeRange(float a, float b) { m_dialog->setPropertyRange(Dialog::eMinSize, a, b); }
void TpQtBrushEditorController::setMaxOpacityRange(float a, float b)
{
    m_dialog->setPropertyRange(Dialog::eMaxOpacity, a, b);
}
void TpQtBrushEditorController::setMinOpacityRange(float a, float b)
{
    m_dialog->setPropertyRange(Dialog::eMinOpacity, a, b);
}
void TpQtBrushEditorController::setRoundnessRange(float a, float b)
{
    m_dialog->setPropertyRange(Dialog::eRoundness, a, b);
}
void TpQtBrushEditorController::setSlantRange(float a, float b) { m_dialog->setPropertyRange(Dialog::eSlant, a, b); }
void TpQtBrushEditorController::setStampSpacingRange(float a, float b)
{
    m_dialog->setPropertyRange(Dialog::eStampSpacing, a, b);
}
void TpQtBrushEditorController::setSpaceNoiseRange(float a, float b)
{
    m_dialog->setPropertyRange(Dialog::eSpaceNoise, a, b);
}
void TpQtBrushEditorController::setOpacityJitterRange(float a, float b)
{
    m_dialog->setPropertyRange(Dialog::eOpacityJitter, a, b);
}
void TpQtBrushEditorController::setRadiusJitterRange(float a, float b)
{
    m_dialog->setPropertyRange(Dialog::eRadiusJitter, a, b);
}
void TpQtBrushEditorController::setColorJitterHRange(float a, float b)
{
    m_dialog->setPropertyRange(Dialog::eColorJitterH, a, b);
}
void TpQtBrushEditorController::setColorJitterSRange(float a, float b)
{
    m_dialog->setPropertyRange(Dialog::eColorJitterS, a, b);
}
void TpQtBrushEditorController::setColorJitterLRange(float a, float b)
{
    m_dialog->setPropertyRange(Dialog::eColorJitterL, a, b);
}
void TpQtBrushEditorController::setUseColorProperties(bool on) { m_dialog->setUseColorBox(on); }
void TpQtBrushEditorController::setRotationJitterRange(float a, float b)
{
    m_dialog->setPropertyRange(Dialog::eRotationJitter, a, b);
}
void TpQtBrushEditorController::setWetnessRange(float a, float b) { m_dialog->setPropertyRange(Dialog::eWetness, a, b); }
void TpQtBrushEditorController::addBrushEdgeType(const IString& title) { m_dialog->addBrushEdgeType(title); }
void TpQtBrushEditorController::addCaptureType(const IString& title) { m_dialog->addBrushCaptureType(title); }
void TpQtBrushEditorController::deleteCaptureType(const IString& title) { m_dialog->deleteBrushCaptureType(title); }
// The position in the window's list of capture types, counted from 0, or -1 when the list is
// empty.
int TpQtBrushEditorController::getCaptureType() { return m_dialog->getBrushCaptureType(); }
