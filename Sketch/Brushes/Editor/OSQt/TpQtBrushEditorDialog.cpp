/*
 * Builds and runs the brush editor window: a fixed header with previews and buttons, and below it
 * either a standard view of up to three slider rows or a custom view of four foldable sections.
 * Values arrive through setters that change the widgets without raising edit signals; user edits
 * go the other way, from a widget's signal to the controller and then to the previews. Heights are
 * kept by running differences: folding, hiding or switching moves the widgets below and passes the
 * same amount to resizeWindow(). A step that changes one without the other leaves the window the
 * wrong size from then on.
 */
#include "TpQtBrushEditorDialog.h"

#include "TpFerloColorlessBlenderBox.h"
#include "TpQtBrushEditorImages.h"

#include "TpBrushEditorController.h"
#include "TpCustomBrushManager.h"
#include "TpModelessDialogManager.h"
#include "TpQtBrushPreview.h"
#include "TpQtPenPanels.h"
#include "TpQtQuitWatch.h"
#include "TpZazevaDeroController.h"
#include "awQtScreen.h"
#include "awQtString.h"
#include "awResourceManager.h"
#include "awUIQtFakeMainWindow.h"
#include "awUserPreference.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using awString::IString;

namespace {

// The layout: rows of the standard view, the custom view's rows and section headers.
constexpr int kEditorMargin = 12;
constexpr int kEditorViewWidth = TpQtBrushEditorDialog::kWindowWidth - 2 * kEditorMargin;
constexpr int kEditorMetaRowHeight = 30;
constexpr int kEditorMetaRowGap = 6;
constexpr int kEditorPropertyRowHeight = 28;
constexpr int kEditorHeaderButtonHeight = 20;
// 20 + 5 = 25 pixels from a header's top to its box. switchToMediaView() and adjustColorBox()
// compute the same span as button height plus 5, so the two forms must change together.
constexpr int kEditorHeaderSpan = kEditorHeaderButtonHeight + 5;
constexpr int kEditorWetnessLabelHeight = 16;
constexpr int kEditorWetnessStepperHeight = 22;

// One flag for the whole process, not one for each window. The stored folding is applied on the
// first switch to the custom view; a window built later starts with its sections open unless
// sResetSectionStates() was called.
bool s_editorSectionStatesApplied = false;

QString editorDefaultSavePanel(QWidget* parent, const QString& folder, const QString& name)
{
    QFileDialog dialog(parent);
    // Qt's own dialog is chosen before the other settings are made, so they go to the dialog that
    // is actually run.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("*.zip"));
    dialog.setDirectory(folder);
    dialog.selectFile(name);
    // An empty string is the answer for a cancelled panel, and onExport() stops on it.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

QString editorTextOf(const char* english)
{
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    return awQtString::fromIString(awResourceManager::_theOne->localizedString(IString(english, awString::eUTF8)));
}

// Never null, since sSetSavePanel() turns null into the default; onExport() calls it without a
// test.
TpQtBrushEditorDialog::SavePanel s_editorSavePanel = &editorDefaultSavePanel;

QString editorText(const wchar_t* english)
{
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    return awQtString::fromIString(awResourceManager::_theOne->localizedString(IString(english)));
}

const wchar_t* editorSectionPreference(TpQtBrushEditorDialog::Section section)
{
    switch (section) {
    case TpQtBrushEditorDialog::eRadiusOpacitySection:
        return L"Brush Radius Opacity";
    case TpQtBrushEditorDialog::eColorSection:
        return L"Brush Color";
    case TpQtBrushEditorDialog::eAdvanceSection:
        return L"Brush Advance";
    // The default stands for the texture section, so a section added without its own case would
    // share that preference with it.
    default:
        return L"Brush Texture";
    }
}

bool& editorSectionState(TpQtBrushEditorDialog::Section section)
{
    // Returns a reference into the preference itself, which is how onSectionButton() records a new
    // state by plain assignment. The value passed with the name is true for the radius and opacity
    // section alone.
    return *awTypedUserPreference<bool>::sCreate(IString(editorSectionPreference(section)),
                                                  section == TpQtBrushEditorDialog::eRadiusOpacitySection);
}

// The stepper's increment of each property.
double editorIncrement(TpQtBrushEditorDialog::Property p)
{
    switch (p) {
    case TpQtBrushEditorDialog::eMaxOpacity:
    case TpQtBrushEditorDialog::eMinOpacity:
    case TpQtBrushEditorDialog::eRoundness:
    case TpQtBrushEditorDialog::eWetness:
        return 0.01;
    case TpQtBrushEditorDialog::eSlant:
        return 1.0;
    // Covers the sizes, stamp spacing, spacing noise and the jitters.
    default:
        return 0.1;
    }
}

// Sliders hold whole numbers, so a value is multiplied by kSliderScale and rounded to the nearest
// tick. Cutting off the fraction instead could lose a tick when a value goes through
// editorFromSlider() and back.
int editorSliderValue(float v) { return static_cast<int>(std::lround(v * TpQtBrushEditorDialog::kSliderScale)); }
float editorFromSlider(int v) { return static_cast<float>(v) / TpQtBrushEditorDialog::kSliderScale; }

void editorShift(QWidget* w, int dy)
{
    if (w != nullptr)
        w->move(w->x(), w->y() + dy);
}

} // namespace

TpQtBrushEditorDialog::TpQtBrushEditorDialog()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(editorText(L"Brush Editor"));
    awQtScreen::floatOverDrawingWindow(this);
    buildHeader();
    buildStandardView();
    buildCustomView();
    // Must be set before a switch can happen, because switchToMediaView() reads the old view's
    // position and height through it. The window starts on the standard view, which is also why
    // the export button is hidden below.
    m_currentMediaView = m_standardMediaView;
    m_customMediaView->hide();
    // The starting point of the running height; later changes are added by resizeWindow(). The
    // standard view is 102 high at this point.
    m_windowHeight = kHeaderHeight + m_standardMediaView->height();
    setFixedSize(kWindowWidth, m_windowHeight);
    m_exportButton->hide();
    m_strokePreview->setupStrokePreview(false);
    m_follower = std::make_unique<TpQtPanelFollower>(this);
    // The callback stores the frame's corner in the dialog manager, and positionDialog() reads it
    // from there the next time a window is placed.
    m_place = new awQtScreen::KeptPlace(this, [](const QPoint& frame) {
        TpModelessDialogManager::theOne().setBrushEditorPosition(frame.x(), frame.y());
    });
    TpQtQuitWatch::watch();
}

TpQtBrushEditorDialog::~TpQtBrushEditorDialog()
{
    // The application object may already be gone at shutdown, so it is tested first.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    // The previews are child widgets, still alive here and deleted later by the base class; with
    // updates off they do not repaint in between.
    m_brushPreview->setUpdatesEnabled(false);
    m_strokePreview->setUpdatesEnabled(false);
}

// --- Building

void TpQtBrushEditorDialog::buildHeader()
{
    m_mediaTypeImage = new QLabel(this);
    m_mediaTypeImage->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_mediaTypeImage->setAlignment(Qt::AlignCenter);
    m_mediaTypeImage->setGeometry(kEditorMargin, 10, 56, 56);
    m_brushNameText = new QLabel(this);
    m_brushNameText->setGeometry(78, 10, 240, 22);
    QFont bold = m_brushNameText->font();
    bold.setBold(true);
    m_brushNameText->setFont(bold);
    m_editButton = new QPushButton(editorText(L"Edit"), this);
    m_editButton->setGeometry(78, 38, 76, 26);
    m_exportButton = new QPushButton(editorText(L"Export"), this);
    m_exportButton->setGeometry(160, 38, 76, 26);
    // The brush preview spans 12 to 212 and the stroke preview 218 to 318, a gap of 6. Both end at
    // 174, 8 above the row of buttons.
    m_brushPreview = new TpQtBrushPreview(this, 200, 100);
    m_brushPreview->move(kEditorMargin, 74);
    m_strokePreview = new TpQtBrushPreview(this, 100, 100);
    m_strokePreview->move(218, 74);
    m_resetButton = new QPushButton(editorText(L"Reset"), this);
    m_resetButton->setGeometry(kEditorMargin, 182, 90, 26);
    m_cancelButton = new QPushButton(editorText(L"Cancel"), this);
    m_cancelButton->setGeometry(130, 182, 90, 26);
    m_closeButton = new QPushButton(editorText(L"Close"), this);
    m_closeButton->setGeometry(228, 182, 90, 26);
    m_closeButton->setDefault(true);
    connect(m_editButton, &QPushButton::clicked, this, [this]() { onEdit(); });
    connect(m_exportButton, &QPushButton::clicked, this, [this]() { onExport(); });
    connect(m_resetButton, &QPushButton::clicked, this, [this]() { onReset(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this]() { onCancel(); });
    connect(m_closeButton, &QPushButton::clicked, this, [this]() { onClose(); });
}

void TpQtBrushEditorDialog::buildStandardView()
{
    m_standardMediaView = new QWidget(this);
    // 3 * 30 + 2 * 6 = 102, with the rows starting at 0, 36 and 72. showStandardMediaView() later
    // resizes the view to the rows in use.
    const int height = 3 * kEditorMetaRowHeight + 2 * kEditorMetaRowGap;
    m_standardMediaView->setGeometry(kEditorMargin, kHeaderHeight, kEditorViewWidth, height);
    for (int i = 0; i < 3; ++i) {
        MetaRow& row = m_metaRows[i];
        row.box = new QWidget(m_standardMediaView);
        row.box->setGeometry(0, i * (kEditorMetaRowHeight + kEditorMetaRowGap), kEditorViewWidth, kEditorMetaRowHeight);
        row.slider = new awSlider(row.box, this);
        row.slider->setGeometry(0, 4, 112, 22);
        row.text = new QLabel(row.box);
        row.text->setGeometry(118, 4, 134, 22);
        row.down = new QPushButton(QStringLiteral("\u2212"), row.box);
        row.down->setGeometry(256, 4, 24, 22);
        row.up = new QPushButton(QStringLiteral("+"), row.box);
        row.up->setGeometry(282, 4, 24, 22);
        for (QPushButton* nudge : {row.down, row.up}) {
            // A button held down sends clicked again and again, first after 500 ms and then at 100
            // ms intervals, and each click is one nudge of the parameter.
            nudge->setAutoRepeat(true);
            nudge->setAutoRepeatDelay(500);
            nudge->setAutoRepeatInterval(100);
        }
        // valueChanged is also raised by changes made from code, so setMetaParamValue() and
        // setMetaParamRange() block the slider's signals to avoid sending the value back to the
        // controller.
        connect(row.slider, &QSlider::valueChanged, this, [this, i](int) { onMetaParamValueChanged(i); });
        connect(row.down, &QPushButton::clicked, this, [this, i]() { onMetaParamNudged(i, false); });
        connect(row.up, &QPushButton::clicked, this, [this, i]() { onMetaParamNudged(i, true); });
    }
}

// Builds a header and its box at y and moves y on past both, so consecutive calls stack the
// sections. For the first section y goes from 0 to 25 for the box and, with a box 60 high, to 85
// on return. Sections are built unfolded, a state applyStoredSectionStates() counts on.
QWidget* TpQtBrushEditorDialog::makeSection(Section section, const char* title, int& y, int boxHeight)
{
    SectionParts& parts = m_sections[section];
    parts.button = new QToolButton(m_customMediaView);
    parts.button->setCheckable(true);
    parts.button->setChecked(true);
    parts.button->setArrowType(Qt::DownArrow);
    parts.button->setAutoRaise(true);
    parts.button->setGeometry(0, y, kEditorHeaderButtonHeight, kEditorHeaderButtonHeight);
    parts.text = new QLabel(editorTextOf(title), m_customMediaView);
    parts.text->setGeometry(kEditorHeaderButtonHeight + 4, y, 200, kEditorHeaderButtonHeight);
    connect(parts.button, &QToolButton::clicked, this, [this, section]() { onSectionButton(section); });
    y += kEditorHeaderSpan;
    parts.box = new QFrame(m_customMediaView);
    static_cast<QFrame*>(parts.box)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    parts.box->setGeometry(0, y, kEditorViewWidth, boxHeight);
    y += boxHeight;
    return parts.box;
}

// Gives a property three inputs, slider, text field and stepper, which meet in
// onPropertyChanged(). An edit in one does not move the other two here; they follow when
// setPropertyValue() is called.
void TpQtBrushEditorDialog::addPropertyRow(Property property, QWidget* box, const char* title, int y)
{
    PropertyRow& row = m_props[property];
    row.label = new QLabel(editorTextOf(title), box);
    row.label->setGeometry(6, y + 3, 100, 22);
    row.slider = new awSlider(box, this);
    row.slider->setGeometry(108, y + 3, 110, 22);
    row.text = new QLineEdit(box);
    row.text->setGeometry(222, y + 3, 56, 22);
    row.stepper = new QDoubleSpinBox(box);
    row.stepper->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // Only 20 wide, leaving room for the arrows; the number itself is shown in the text field to
    // the left.
    row.stepper->setGeometry(280, y + 3, 20, 22);
    row.stepper->setSingleStep(editorIncrement(property));
    row.stepper->setDecimals(3);
    // Typed digits raise valueChanged once the entry is finished, not at each keystroke.
    row.stepper->setKeyboardTracking(false);
    connect(row.slider, &QSlider::valueChanged, this,
            [this, property](int v) { onPropertyChanged(property, editorFromSlider(v)); });
    // editingFinished comes on Return or when the field loses focus, and setText() does not raise
    // it.
    connect(row.text, &QLineEdit::editingFinished, this, [this, property]() {
        onPropertyChanged(property, awQtString::localizedFloatValue(m_props[property].text->text()));
    });
    connect(row.stepper, &QDoubleSpinBox::valueChanged, this,
            [this, property](double v) { onPropertyChanged(property, static_cast<float>(v)); });
}

void TpQtBrushEditorDialog::buildCustomView()
{
    m_customMediaView = new QWidget(this);
    int y = 0;
    // Radius and opacity: the header, then the radius box and the opacity box.
    QWidget* radius = makeSection(eRadiusOpacitySection, "Radius & Opacity", y, 2 * kEditorPropertyRowHeight + 4);
    addPropertyRow(eMaxSize, radius, "Max Size", 0);
    addPropertyRow(eMinSize, radius, "Min Size", kEditorPropertyRowHeight);
    // A second box belonging to the first section but kept outside SectionParts. sectionHeight()
    // and setSectionShown() therefore handle it by name, and moveSections() leaves it alone.
    m_brushOpacityBox = new QFrame(m_customMediaView);
    static_cast<QFrame*>(m_brushOpacityBox)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_brushOpacityBox->setGeometry(0, y, kEditorViewWidth, 2 * kEditorPropertyRowHeight + 4);
    y += m_brushOpacityBox->height();
    addPropertyRow(eMaxOpacity, m_brushOpacityBox, "Max Opacity", 0);
    addPropertyRow(eMinOpacity, m_brushOpacityBox, "Min Opacity", kEditorPropertyRowHeight);

    QWidget* colour = makeSection(eColorSection, "Color", y, 3 * kEditorPropertyRowHeight + 4);
    addPropertyRow(eColorJitterH, colour, "Hue Jitter", 0);
    addPropertyRow(eColorJitterS, colour, "Saturation Jitter", kEditorPropertyRowHeight);
    addPropertyRow(eColorJitterL, colour, "Lightness Jitter", 2 * kEditorPropertyRowHeight);

    // Advanced: seven property rows, the edge type, the rotation, and the wetness row at the bottom.
    const int advanceHeight = 9 * kEditorPropertyRowHeight + kEditorWetnessLabelHeight + kEditorWetnessStepperHeight + 8;
    // The height is 9 * 28 + 16 + 22 + 8 = 298. The rows laid out below end at 290, leaving 8 as
    // the bottom margin.
    QWidget* advance = makeSection(eAdvanceSection, "Advanced", y, advanceHeight);
    // Paired with the titles by index, so the two arrays must keep the same order and length.
    const Property rows[] = {eRoundness, eSlant, eStampSpacing, eSpaceNoise, eOpacityJitter, eRadiusJitter, eRotationJitter};
    const char* titles[] = {"Roundness", "Slant", "Stamp Spacing", "Spacing Noise", "Opacity Jitter", "Radius Jitter",
                            "Rotation Jitter"};
    int ry = 0;
    for (int i = 0; i < 7; ++i, ry += kEditorPropertyRowHeight)
        addPropertyRow(rows[i], advance, titles[i], ry);
    auto* edgeLabel = new QLabel(editorText(L"Edges"), advance);
    edgeLabel->setGeometry(6, ry + 3, 100, 22);
    m_brushEdgesComboBox = new QComboBox(advance);
    m_brushEdgesComboBox->setGeometry(108, ry + 3, 150, 22);
    ry += kEditorPropertyRowHeight;
    m_rotateStokeButton = new QCheckBox(editorText(L"Rotate with stroke"), advance);
    m_rotateStokeButton->setGeometry(6, ry + 3, 250, 22);
    ry += kEditorPropertyRowHeight;
    m_wetnessTextField = new QLabel(advance);
    m_wetnessTextField->setGeometry(6, ry, 200, kEditorWetnessLabelHeight);
    ry += kEditorWetnessLabelHeight;
    // Built by hand because its caption stands above the controls and is filled by
    // setAdvParamText(). It must stay the lowest row: adjustAdvanceBox() removes it by cutting 16
    // + 22 = 38 pixels off the bottom of the box, without moving the other rows.
    PropertyRow& wet = m_props[eWetness];
    wet.slider = new awSlider(advance, this);
    wet.slider->setGeometry(108, ry, 110, kEditorWetnessStepperHeight);
    wet.text = new QLineEdit(advance);
    wet.text->setGeometry(222, ry, 56, kEditorWetnessStepperHeight);
    wet.stepper = new QDoubleSpinBox(advance);
    wet.stepper->setGeometry(280, ry, 20, kEditorWetnessStepperHeight);
    wet.stepper->setSingleStep(editorIncrement(eWetness));
    wet.stepper->setDecimals(3);
    wet.stepper->setKeyboardTracking(false);
    connect(wet.slider, &QSlider::valueChanged, this, [this](int v) { onPropertyChanged(eWetness, editorFromSlider(v)); });
    connect(wet.text, &QLineEdit::editingFinished, this, [this]() {
        onPropertyChanged(eWetness, awQtString::localizedFloatValue(m_props[eWetness].text->text()));
    });
    connect(wet.stepper, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { onPropertyChanged(eWetness, static_cast<float>(v)); });
    // activated and clicked come from the user alone, so filling or setting these controls from
    // code does not reach the handlers.
    connect(m_brushEdgesComboBox, &QComboBox::activated, this, [this](int) { onBrushEdgeTypeChanged(); });
    connect(m_rotateStokeButton, &QCheckBox::clicked, this, [this](bool) { onBrushRotateChanged(); });

    QWidget* texture = makeSection(eTextureSection, "Texture", y, 2 * kEditorPropertyRowHeight + 4);
    m_captureButton = new QPushButton(editorText(L"Capture"), texture);
    m_captureButton->setCheckable(true);
    m_captureButton->setGeometry(6, 3, 120, 24);
    m_brushCaptureTypeComboBox = new QComboBox(texture);
    m_brushCaptureTypeComboBox->setGeometry(132, 3, 160, 24);
    // Enabled only while capture is on; setCaptureMode() and onCapture() keep the two in step.
    m_brushCaptureTypeComboBox->setEnabled(false);
    connect(m_captureButton, &QPushButton::clicked, this, [this](bool) { onCapture(); });
    connect(m_brushCaptureTypeComboBox, &QComboBox::activated, this, [this](int) { onBrushCaptureTypeChanged(); });

    // y is now 666: four headers of 25 and boxes of 60 + 60, 88, 298 and 60. The view keeps this
    // full height for good, and effectiveHeight() subtracts whatever is folded or hidden.
    m_customMediaView->setGeometry(kEditorMargin, kHeaderHeight, kEditorViewWidth, y);
}

void TpQtBrushEditorDialog::setController(TpBrushEditorController* controller)
{
    // Stored before prepareControls() runs, since that call may come back into this window. The
    // pointer is not owned, and null disconnects the window: the handlers test for it.
    m_controller = controller;
    if (m_controller != nullptr)
        m_controller->prepareControls();
}

// --- Showing and placing

bool TpQtBrushEditorDialog::showWindow()
{
    m_follower->follow();
    // Placed before its native window is made: a move after that, before a window manager framed
    // it, would place the window's content where its frame should go.
    const bool first = !m_wasPositioned;
    if (first) {
        // Set once per window, so later calls leave the window where the user moved it.
        m_wasPositioned = true;
        positionDialog();
    }
    // hideWindow() switched the updates off; they must be on again before the previews are
    // redrawn.
    m_brushPreview->setUpdatesEnabled(true);
    m_strokePreview->setUpdatesEnabled(true);
    // Both previews are drawn for the brush shown; edits then mark them as they change.
    m_brushPreview->updatePreview();
    m_strokePreview->updatePreview();
    show();
    // Placed again with the frame when the window system framed it as it showed it. A window
    // manager frames it later: a move before that would place the window's content where its
    // frame should go.
    if (first && frameGeometry() != geometry())
        positionDialog();
    raise();
    activateWindow();
    return true;
}

bool TpQtBrushEditorDialog::hideWindow()
{
    awUI::QtFakeMainWindow::hideHandingBackActivation(this);
    // A hidden window needs no preview painting. showWindow() turns it back on.
    m_brushPreview->setUpdatesEnabled(false);
    m_strokePreview->setUpdatesEnabled(false);
    return true;
}

void TpQtBrushEditorDialog::positionDialog()
{
    // If the manager leaves these untouched, the point lies far beyond ordinary screens, so the
    // title bar test below rejects it and the default place is used.
    int x = 32767, y = 32767;
    TpModelessDialogManager::theOne().getBrushEditorPosition(x, y);
    const QPoint stored(x, y);
    TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
    QWidget* document = nullptr;
    if (awUI::QtFakeMainWindow* main = awUI::QtFakeMainWindow::instance())
        document = main->documentWindow();
    // The screen is that of the document window, else the one under the canvas's top left corner,
    // else the primary one. With neither a document nor a canvas it stays null, and the stored
    // place is used unchecked.
    QScreen* screen = document != nullptr ? document->screen() : nullptr;
    if (screen == nullptr && canvas != nullptr) {
        float cx = 0.0f, cy = 0.0f;
        canvas->topLeftCornerScreenCoords(cx, cy);
        screen = awQtScreen::screenForPoint(QPoint(static_cast<int>(cx), static_cast<int>(cy)));
        if (screen == nullptr)
            screen = QGuiApplication::primaryScreen();
    }
    QPoint place = stored;
    // The stored place is kept if the title bar would be on that screen. Otherwise the window goes
    // 188 in from the canvas's side and 16 down. With a canvas 1000 wide at (100, 50), that is
    // (288, 66); for a left-handed user and a frame 330 wide, x is 100 + 1000 - 188 - 330 = 582,
    // so its right edge is 188 short of the canvas's.
    if (screen != nullptr && !awQtScreen::containsTitleBarOfWindow(screen, this, stored)) {
        float cx = 0.0f, cy = 0.0f;
        int canvasWidth = 0;
        if (canvas != nullptr) {
            canvas->topLeftCornerScreenCoords(cx, cy);
            canvasWidth = canvas->width();
        }
        const bool leftHanded = *awTypedUserPreference<bool>::sGet(IString(L"Left Handed"));
        const int left = leftHanded ? static_cast<int>(cx) + canvasWidth - 188 - frameGeometry().width()
                                    : static_cast<int>(cx) + 188;
        // From there, where it hides nothing a person needs.
        place = awQtScreen::clearPlace(this, QRect(QPoint(left, static_cast<int>(cy) + 16), awQtScreen::framedSize(this)));
    }
    m_place->place(place);
}

bool TpQtBrushEditorDialog::isApplicationQuitting() const { return TpQtQuitWatch::quitting(); }

void TpQtBrushEditorDialog::closeEvent(QCloseEvent* event)
{
    // When the application quits, the close must go through, because ignoring it would hold up the
    // quit. The previews then stop painting as they do in hideWindow().
    if (TpQtQuitWatch::quitting()) {
        QWidget::closeEvent(event);
        m_brushPreview->setUpdatesEnabled(false);
        m_strokePreview->setUpdatesEnabled(false);
        return;
    }
    // The window only goes away through the controller's hideDialog.
    event->ignore();
    // In capture mode the window stays open and a warning is raised instead; its argument names
    // the action that was interrupted, as in onReset() and onExport().
    if (isCaptureMode())
        TpBrushEditorController::quitCaptureWarning(TpBrushEditorController::eCloseDialogWarning);
    else
        TpBrushEditorController::hideDialog();
}

int TpQtBrushEditorDialog::viewScale() const { return TpQtBrushEditorImages::scaleOf(m_mediaTypeImage); }

// --- Header

void TpQtBrushEditorDialog::setBrushName(const IString& name) { m_brushNameText->setText(awQtString::fromIString(name)); }

bool TpQtBrushEditorDialog::setBrushImage(const IString& name)
{
    const QPixmap pixmap = TpQtBrushEditorImages::load(name, viewScale());
    if (pixmap.isNull()) {
        // Clears the old picture, so a failed load does not leave the previous brush's icon beside
        // the new name.
        m_mediaTypeImage->clear();
        return false;
    }
    m_mediaTypeImage->setPixmap(pixmap);
    return true;
}

void TpQtBrushEditorDialog::setBrushIsPersonalizable(bool on) { m_editButton->setVisible(on); }

void TpQtBrushEditorDialog::setPreview() { m_brushPreview->updatePreview(); }

void TpQtBrushEditorDialog::setCapturePreview()
{
    m_strokePreview->updatePreview();
    m_brushPreview->updatePreview();
}

// --- The standard view

void TpQtBrushEditorDialog::showStandardMediaView(int count)
{
    count = std::clamp(count, 0, 3);
    // Made on the first call and kept for later ones. Until then setColorlessBlenderMode() and
    // onColorlessBlenderModeChanged() do nothing.
    if (m_ferloColorlessBlenderBox == nullptr) {
        const QSize size = TpFerloColorlessBlenderBox::suggestedSize();
        m_ferloColorlessBlenderBox = new TpFerloColorlessBlenderBox(
            QRect(m_metaRows[0].box->x(), 0, size.width(), size.height()), m_standardMediaView);
        m_ferloColorlessBlenderBox->connect([this]() { onColorlessBlenderModeChanged(); });
    }
    const bool withBox = m_controller != nullptr && m_controller->isFerloMarkerBrushWithColorlessBlender();
    m_ferloColorlessBlenderBox->setVisible(withBox);
    for (int i = 0; i < 3; ++i)
        m_metaRows[i].box->setVisible(i < count);

    const int H = kEditorMetaRowHeight;
    const int G = kEditorMetaRowGap;
    const int boxHeight = m_ferloColorlessBlenderBox->height();
    // No row: the box alone when shown, else nothing (never a negative height).
    int T = count > 0 ? (count - 1) * G + count * H : 0;
    // Three rows give 2 * 6 + 3 * 30 = 102. With the box, 74 high, they give 102 + 74 + 6 = 182;
    // with no rows the box stands alone at 74 and needs no gap.
    if (withBox)
        T += count > 0 ? boxHeight + G : boxHeight;
    // Taken before the resize, because resizeWindow() further down still needs the difference.
    const int d = T - m_standardMediaView->height();
    if (d != 0)
        m_standardMediaView->resize(m_standardMediaView->width(), T);
    const int x = m_metaRows[0].box->x();
    const int w = m_metaRows[0].box->width();
    if (withBox) {
        // The box takes the top and the rows move down to 80, 116 and 152. Hidden rows are placed
        // too, so a later call with a higher count finds them in order.
        m_ferloColorlessBlenderBox->move(x, 0);
        for (int k = 0; k < 3; ++k)
            m_metaRows[k].box->setGeometry(x, boxHeight + G + k * (H + G), w, H);
    } else {
        for (int k = 0; k < 3; ++k)
            m_metaRows[k].box->setGeometry(x, k * (H + G), w, H);
    }
    // Cleared before the switch, so a signal raised as the custom view goes away, such as
    // editingFinished when a field loses focus, is ignored by onPropertyChanged().
    m_isCustomMediaView = false;
    // A real switch has already resized the window to the view's new height, so adding d as well
    // would count it twice. Only when the standard view was already showing is d still owed.
    if (!switchToMediaView(m_standardMediaView))
        resizeWindow(d);
}

void TpQtBrushEditorDialog::setMetaParamRange(int index, float min, float max, float step)
{
    if (index < 0 || index > 2)
        return;
    awSlider* slider = m_metaRows[index].slider;
    // Narrowing the range can clamp the current value, which would otherwise reach the controller
    // as a user edit.
    const QSignalBlocker blocker(slider);
    slider->setRange(editorSliderValue(min), editorSliderValue(max));
    // At least one tick, since a small step could round to 0 and the slider's keys would then do
    // nothing. The exact step is kept separately for onMetaParamNudged().
    slider->setSingleStep(std::max(1, editorSliderValue(step)));
    m_metaParamStepValue[index] = step;
}

void TpQtBrushEditorDialog::setMetaParamValue(int index, float value)
{
    if (index < 0 || index > 2)
        return;
    const QSignalBlocker blocker(m_metaRows[index].slider);
    m_metaRows[index].slider->setValue(editorSliderValue(value));
}

void TpQtBrushEditorDialog::setMetaParamText(int index, const IString& text)
{
    if (index < 0 || index > 2)
        return;
    m_metaRows[index].text->setText(localizedValueText(awQtString::fromIString(text), preferredLanguage()));
}

// The index is ignored: the wetness caption is the one text of this kind.
void TpQtBrushEditorDialog::setAdvParamText(int, const IString& text)
{
    m_wetnessTextField->setText(localizedValueText(awQtString::fromIString(text), preferredLanguage()));
}

QString TpQtBrushEditorDialog::localizedValueText(const QString& text, const QString& language)
{
    if (language != QStringLiteral("fr"))
        return text;
    const int percent = text.lastIndexOf(QLatin1Char('%'));
    if (percent < 0)
        return text;
    QString out = text;
    // French puts a space before the percent sign, so "50%" becomes "50 %". Only the last sign in
    // the text is treated.
    out.insert(percent, QLatin1Char(' '));
    return out;
}

QString TpQtBrushEditorDialog::preferredLanguage()
{
    // Keeps the part before the first hyphen or underscore, so "fr-CA" gives "fr". With no
    // language listed, value(0) yields an empty string, and the text is then left as it is.
    const QString first = QLocale::system().uiLanguages().value(0);
    const int cut = first.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return cut < 0 ? first : first.left(cut);
}

void TpQtBrushEditorDialog::onMetaParamValueChanged(int index)
{
    if (m_controller == nullptr)
        return;
    m_controller->updateMetaParameter(index, editorFromSlider(m_metaRows[index].slider->value()), false);
    m_brushPreview->updatePreview();
}

void TpQtBrushEditorDialog::onMetaParamNudged(int index, bool up)
{
    if (m_controller == nullptr || index < 0 || index > 2)
        return;
    // Starts from the slider's position but adds the exact step, not one rounded to ticks: at 0.5
    // with a step of 0.05 it sends 0.55 or 0.45. The slider is not moved here; setMetaParamValue()
    // does that.
    const float value = editorFromSlider(m_metaRows[index].slider->value());
    const float step = m_metaParamStepValue[index];
    m_controller->updateMetaParameter(index, up ? value + step : value - step, false);
    m_brushPreview->updatePreview();
}

// --- The custom view

void TpQtBrushEditorDialog::showCustomMediaView()
{
    m_isCustomMediaView = true;
    m_strokePreview->setupStrokePreview(true);
    // The switch must come before the two adjustments. They pass their own differences to
    // resizeWindow(), and if they ran first the switch would subtract the same hidden heights a
    // second time.
    switchToMediaView(m_customMediaView);
    adjustColorBox();
    adjustAdvanceBox();
}

// Writes the value to all three inputs of the row. The slider and stepper are blocked, as their
// valueChanged would send the value back as an edit; the text field needs no blocker.
void TpQtBrushEditorDialog::setPropertyValue(Property property, float value)
{
    PropertyRow& row = m_props[property];
    {
        const QSignalBlocker blocker(row.slider);
        row.slider->setValue(editorSliderValue(value));
    }
    {
        const QSignalBlocker blocker(row.stepper);
        row.stepper->setValue(value);
    }
    // The slant is shown without decimals and the rest with two, so 0.256 reads 0.26. The user's
    // locale supplies the decimal mark, and the edit handler reads the text back with a localised
    // parser.
    row.text->setText(QLocale().toString(static_cast<double>(value), 'f', property == eSlant ? 0 : 2));
}

// Both inputs clamp their current value to the new limits and would signal that change, hence the
// two blockers. The text field keeps its old text until setPropertyValue() is called.
void TpQtBrushEditorDialog::setPropertyRange(Property property, float min, float max)
{
    PropertyRow& row = m_props[property];
    const QSignalBlocker sliderBlocker(row.slider);
    const QSignalBlocker stepperBlocker(row.stepper);
    row.slider->setRange(editorSliderValue(min), editorSliderValue(max));
    row.stepper->setRange(min, max);
    row.stepper->setSingleStep(editorIncrement(property));
}

void TpQtBrushEditorDialog::onPropertyChanged(Property property, float value)
{
    // Edits count only while the custom view is the active one.
    if (!m_isCustomMediaView || m_controller == nullptr)
        return;
    // any redraws the brush preview and both adds the stroke preview, which only roundness and
    // slant ask for. The three colour jitters redraw neither.
    bool both = false;
    bool any = true;
    switch (property) {
    case eMaxSize: m_controller->updateMaxSize(value); break;
    case eMinSize: m_controller->updateMinSize(value); break;
    case eMaxOpacity: m_controller->updateMaxOpacity(value); break;
    case eMinOpacity: m_controller->updateMinOpacity(value); break;
    case eRoundness: m_controller->updateRoundness(value); both = true; break;
    case eSlant: m_controller->updateSlant(value); both = true; break;
    case eStampSpacing: m_controller->updateStampSpacing(value); break;
    case eSpaceNoise: m_controller->updateSpaceNoise(value); break;
    case eOpacityJitter: m_controller->updateOpacityJitter(value); break;
    case eRadiusJitter: m_controller->updateRadiusJitter(value); break;
    case eColorJitterH: m_controller->updateColorJitterH(value); any = false; break;
    case eColorJitterS: m_controller->updateColorJitterS(value); any = false; break;
    case eColorJitterL: m_controller->updateColorJitterL(value); any = false; break;
    case eRotationJitter: m_controller->updateRotationJitter(value); break;
    case eWetness: m_controller->updateWetness(value); break;
    default: any = false; break;
    }
    if (any)
        m_brushPreview->updatePreview();
    if (both)
        m_strokePreview->updatePreview();
}

// Only shows or hides the four widgets. The space they take is settled by adjustAdvanceBox(),
// which showCustomMediaView() calls, so this has to be set before that call.
void TpQtBrushEditorDialog::setUseMarkerBlend(bool on)
{
    PropertyRow& wet = m_props[eWetness];
    for (QWidget* w : {static_cast<QWidget*>(m_wetnessTextField), static_cast<QWidget*>(wet.slider),
                       static_cast<QWidget*>(wet.text), static_cast<QWidget*>(wet.stepper)})
        w->setVisible(on);
}

void TpQtBrushEditorDialog::setBrushEdgeType(int index)
{
    const QSignalBlocker blocker(m_brushEdgesComboBox);
    m_brushEdgesComboBox->setCurrentIndex(index);
}

void TpQtBrushEditorDialog::setBrushRotate(bool on)
{
    const QSignalBlocker blocker(m_rotateStokeButton);
    m_rotateStokeButton->setChecked(on);
}

void TpQtBrushEditorDialog::setCaptureType(const IString& type)
{
    const QSignalBlocker blocker(m_brushCaptureTypeComboBox);
    // Case is ignored: "Texture" selects entry 1 and any other name entry 0. This relies on the
    // texture type being second in the list.
    const bool texture = awQtString::fromIString(type).compare(QStringLiteral("texture"), Qt::CaseInsensitive) == 0;
    m_brushCaptureTypeComboBox->setCurrentIndex(texture ? 1 : 0);
}

void TpQtBrushEditorDialog::setCaptureMode(bool on)
{
    const QSignalBlocker blocker(m_captureButton);
    m_captureButton->setChecked(on);
    m_brushCaptureTypeComboBox->setEnabled(on);
}

// The button's checked state is the one record of capture mode in this window; closing, resetting
// and exporting consult it.
bool TpQtBrushEditorDialog::isCaptureMode() const { return m_captureButton->isChecked(); }

void TpQtBrushEditorDialog::setColorlessBlenderMode(bool on)
{
    if (m_ferloColorlessBlenderBox != nullptr)
        m_ferloColorlessBlenderBox->setChecked(on);
}

void TpQtBrushEditorDialog::addBrushEdgeType(const IString& title)
{
    // The first item added to an empty list becomes current by itself, which would raise a change
    // signal.
    const QSignalBlocker blocker(m_brushEdgesComboBox);
    m_brushEdgesComboBox->addItem(awQtString::fromIString(title));
}

void TpQtBrushEditorDialog::addBrushCaptureType(const IString& title)
{
    const QString text = awQtString::fromIString(title);
    // A title already listed is not added again, so repeated calls are harmless.
    if (m_brushCaptureTypeComboBox->findText(text) >= 0)
        return;
    const QSignalBlocker blocker(m_brushCaptureTypeComboBox);
    m_brushCaptureTypeComboBox->addItem(text);
}

void TpQtBrushEditorDialog::deleteBrushCaptureType(const IString& title)
{
    const int index = m_brushCaptureTypeComboBox->findText(awQtString::fromIString(title));
    if (index < 0)
        return;
    const QSignalBlocker blocker(m_brushCaptureTypeComboBox);
    // Entries after the removed one drop by one index, which also changes the capture mode number
    // computed from that index.
    m_brushCaptureTypeComboBox->removeItem(index);
}

int TpQtBrushEditorDialog::getBrushCaptureType() const { return m_brushCaptureTypeComboBox->currentIndex(); }

void TpQtBrushEditorDialog::onBrushEdgeTypeChanged()
{
    if (!m_isCustomMediaView || m_controller == nullptr)
        return;
    m_controller->updateBrushEdgeType(m_brushEdgesComboBox->currentIndex());
    m_brushPreview->updatePreview();
    m_strokePreview->updatePreview();
}

void TpQtBrushEditorDialog::onBrushCaptureTypeChanged()
{
    if (!m_isCustomMediaView || m_controller == nullptr)
        return;
    // Sends 0 when capture is off and the list index plus 1 when it is on, so the first type is 1
    // and the second 2.
    m_controller->updateCaptureMode(isCaptureMode() ? m_brushCaptureTypeComboBox->currentIndex() + 1 : 0);
}

void TpQtBrushEditorDialog::onCapture()
{
    if (!m_isCustomMediaView || m_controller == nullptr)
        return;
    // The button has already toggled when clicked arrives, so this reads the new state.
    const bool on = isCaptureMode();
    m_brushCaptureTypeComboBox->setEnabled(on);
    m_controller->updateCaptureMode(on ? m_brushCaptureTypeComboBox->currentIndex() + 1 : 0);
}

void TpQtBrushEditorDialog::onBrushRotateChanged()
{
    if (!m_isCustomMediaView || m_controller == nullptr)
        return;
    m_controller->updateBrushRotate(m_rotateStokeButton->checkState() != Qt::Unchecked);
    m_brushPreview->updatePreview();
}

void TpQtBrushEditorDialog::onColorlessBlenderModeChanged()
{
    if (m_controller == nullptr || m_ferloColorlessBlenderBox == nullptr)
        return;
    m_controller->updateColorlessBlenderMode(m_ferloColorlessBlenderBox->checked());
    m_brushPreview->updatePreview();
    m_strokePreview->updatePreview();
}

// --- Views and sections

int TpQtBrushEditorDialog::sectionHeight(Section section) const
{
    // Hiding a box does not change its height, so the figure is the same whether the section is
    // folded or not, and unfolding restores exactly what folding took. The first section counts
    // both its boxes, 60 + 60 = 120.
    int h = m_sections[section].box->height();
    if (section == eRadiusOpacitySection)
        h += m_brushOpacityBox->height();
    return h;
}

// Asks isHidden() and not isVisible(), because the latter is also false for an unfolded box whose
// view is not on screen.
bool TpQtBrushEditorDialog::sectionExpanded(Section section) const { return !m_sections[section].box->isHidden(); }

// Changes the boxes and the arrow only. Moving the sections below and resizing the window are left
// to the caller.
void TpQtBrushEditorDialog::setSectionShown(Section section, bool shown)
{
    m_sections[section].box->setVisible(shown);
    if (section == eRadiusOpacitySection)
        m_brushOpacityBox->setVisible(shown);
    m_sections[section].button->setChecked(shown);
    m_sections[section].button->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
}

int TpQtBrushEditorDialog::wetnessRowHeight() const
{
    return m_wetnessTextField->height() + m_props[eWetness].stepper->height();
}

void TpQtBrushEditorDialog::moveSections(Section first, int dy)
{
    // Relies on the enumerators running from top to bottom. Callers start at the second section or
    // later, so the opacity box in the first never has to move.
    for (int s = first; s < eSectionCount; ++s) {
        editorShift(m_sections[s].box, dy);
        editorShift(m_sections[s].text, dy);
        editorShift(m_sections[s].button, dy);
    }
}

int TpQtBrushEditorDialog::effectiveHeight(const QWidget* view) const
{
    if (view != m_customMediaView)
        return view->height();
    // Starts from the full height and takes off folded boxes: with only the first section open,
    // 666 - 88 - 298 - 60 = 220, which is four headers of 25 plus 120.
    int h = view->height();
    for (int s = 0; s < eSectionCount; ++s)
        if (!sectionExpanded(static_cast<Section>(s)))
            h -= sectionHeight(static_cast<Section>(s));
    // Hiding the wetness row shortens the advanced box to 260 but leaves the view's height alone,
    // so these 38 pixels are taken off separately, whether that section is folded or not.
    if (m_bLastStatusWetnessPropIsHidden)
        h -= wetnessRowHeight();
    return h;
}

void TpQtBrushEditorDialog::applyStoredSectionStates()
{
    // Each folded section pulls up the ones below it by its height, from top to bottom. The window
    // is not resized here, because switchToMediaView() measures the view right afterwards.
    if (!editorSectionState(eRadiusOpacitySection)) {
        setSectionShown(eRadiusOpacitySection, false);
        moveSections(eColorSection, -sectionHeight(eRadiusOpacitySection));
    }
    if (!editorSectionState(eColorSection)) {
        setSectionShown(eColorSection, false);
        moveSections(eAdvanceSection, -sectionHeight(eColorSection));
    }
    if (!editorSectionState(eAdvanceSection)) {
        setSectionShown(eAdvanceSection, false);
        moveSections(eTextureSection, -sectionHeight(eAdvanceSection));
    }
    if (!editorSectionState(eTextureSection))
        setSectionShown(eTextureSection, false);
}

bool TpQtBrushEditorDialog::switchToMediaView(QWidget* view)
{
    // False tells the caller that nothing was resized; showStandardMediaView() depends on this.
    if (view == m_currentMediaView)
        return false;
    QWidget* old = m_currentMediaView;
    view->move(old->x(), old->y());
    if (view == m_customMediaView && !s_editorSectionStatesApplied) {
        s_editorSectionStatesApplied = true;
        applyStoredSectionStates();
    }
    // Measured after the stored folding is applied, so the first switch already uses the folded
    // height.
    const int oldHeight = effectiveHeight(old);
    const int newHeight = effectiveHeight(view);
    // Without its colour header the custom view is that much shorter (the sections below moved up).
    if (m_sections[eColorSection].button->isHidden()) {
        // effectiveHeight() deducts the folded colour box but not its missing header. These 25
        // pixels are taken off on entering the custom view and given back on leaving it.
        const int e = m_sections[eColorSection].button->height() + 5;
        resizeWindow(view == m_customMediaView ? -e : e);
    }
    old->hide();
    view->show();
    // Set before the last resize, because resizeWindow() decides from the current view whether the
    // export button shows.
    m_currentMediaView = view;
    resizeWindow(newHeight - oldHeight);
    return true;
}

void TpQtBrushEditorDialog::resizeWindow(int d)
{
    // The height is tracked in a member and fixed for both minimum and maximum, so the user cannot
    // resize the window and d is always relative to the last layout.
    m_windowHeight += d;
    setFixedSize(kWindowWidth, m_windowHeight);
    m_exportButton->setHidden(m_currentMediaView == m_standardMediaView);
}

void TpQtBrushEditorDialog::onSectionButton(Section section)
{
    // Reads the box, not the button, which has already toggled itself by now; setSectionShown()
    // then sets the button to match.
    const bool shown = m_sections[section].box->isHidden();
    setSectionShown(section, shown);
    const int d = sectionHeight(section);
    // Written straight into the preference, so this is the state applied by
    // applyStoredSectionStates() next time.
    editorSectionState(section) = shown;
    if (section + 1 < eSectionCount)
        moveSections(static_cast<Section>(section + 1), shown ? d : -d);
    // Unfolding the colour section, for example, moves the two sections below down by 88 and makes
    // the window 88 taller.
    resizeWindow(shown ? d : -d);
}

void TpQtBrushEditorDialog::adjustColorBox()
{
    SectionParts& colour = m_sections[eColorSection];
    const int e = colour.button->height() + 5;
    // Only the header comes back, 25 pixels, since the box was folded when the header was hidden.
    // The user's stored folding preference is not touched either way.
    if (m_bUseColorBox && colour.button->isHidden()) {
        colour.button->show();
        colour.text->show();
        moveSections(eAdvanceSection, e);
        resizeWindow(e);
    } else if (!m_bUseColorBox && !colour.button->isHidden()) {
        int x = 0;
        if (colour.button->isChecked()) {
            // An open box goes along with the header, 88 + 25 = 113 in total; a folded one was
            // deducted earlier, so only 25 is left to remove.
            x = colour.box->height();
            setSectionShown(eColorSection, false);
        }
        colour.button->hide();
        colour.text->hide();
        moveSections(eAdvanceSection, -(x + e));
        resizeWindow(-(x + e));
    }
}

void TpQtBrushEditorDialog::adjustAdvanceBox()
{
    // The slider stands for the whole wetness row, as setUseMarkerBlend() hides its widgets
    // together. Comparing with the last state applied makes repeated calls harmless.
    const bool hidden = m_props[eWetness].slider->isHidden();
    if (hidden == m_bLastStatusWetnessPropIsHidden)
        return;
    const int w = wetnessRowHeight();
    QWidget* box = m_sections[eAdvanceSection].box;
    box->resize(box->width(), box->height() + (hidden ? -w : w));
    // With the section folded the box still changes height, ready for unfolding, but nothing on
    // screen moves.
    if (m_sections[eAdvanceSection].button->isChecked()) {
        moveSections(eTextureSection, hidden ? -w : w);
        resizeWindow(hidden ? -w : w);
    }
    m_bLastStatusWetnessPropIsHidden = hidden;
}

void TpQtBrushEditorDialog::sResetSectionStates() { s_editorSectionStatesApplied = false; }

void TpQtBrushEditorDialog::sSetSavePanel(SavePanel panel)
{
    s_editorSavePanel = panel != nullptr ? panel : &editorDefaultSavePanel;
}

// --- Buttons

void TpQtBrushEditorDialog::onCancel()
{
    if (m_controller != nullptr)
        m_controller->cancelDialog();
}

void TpQtBrushEditorDialog::onClose()
{
    if (m_controller != nullptr)
        m_controller->closeDialog();
}

void TpQtBrushEditorDialog::onReset()
{
    if (m_controller == nullptr)
        return;
    // While capturing, the brush is not reset; the warning is raised and the handler returns.
    if (isCaptureMode()) {
        TpBrushEditorController::quitCaptureWarning(TpBrushEditorController::eResetBrushWarning);
        return;
    }
    m_controller->resetDialog();
    m_brushPreview->updatePreview();
    m_strokePreview->updatePreview();
}

void TpQtBrushEditorDialog::onEdit()
{
    if (m_controller != nullptr)
        m_controller->onEditButtonClicked();
}

void TpQtBrushEditorDialog::onExport()
{
    if (m_controller == nullptr)
        return;
    if (isCaptureMode()) {
        TpBrushEditorController::quitCaptureWarning(TpBrushEditorController::eExportBrushWarning);
        return;
    }
    // The manager must exist before sInstance() hands out a reference to it.
    TpCustomBrushManager::makeMeTheOne();
    TpCustomBrushManager& brushes = TpCustomBrushManager::sInstance();
    QString chosen = s_editorSavePanel(this, awQtString::fromIString(brushes.userBrushesDirectory()),
                                       m_brushNameText->text());
    if (chosen.isEmpty())
        return;
    // "MyBrush" becomes "MyBrush.zip", while "MyBrush.ZIP" is kept because case is ignored.
    if (!chosen.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".zip");
    m_controller->exportDialog(awQtString::toIString(chosen));
    // Remembers the chosen folder, so the next export opens there; a cancelled panel returns
    // earlier and leaves it unchanged.
    brushes.setUserBrushesDirectory(awQtString::toIString(QFileInfo(chosen).absolutePath()));
}

// Turns the preview's blur and sharpen step off for the length of a drag; sliderStoppedTracking()
// must follow to turn it on again. The sliders receive this window when they are built.
void TpQtBrushEditorDialog::sliderStartedTracking() { m_brushPreview->enableBlurSharpen(false); }

void TpQtBrushEditorDialog::sliderStoppedTracking() { m_brushPreview->enableBlurSharpen(true); }
