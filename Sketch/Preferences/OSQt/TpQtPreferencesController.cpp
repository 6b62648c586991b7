/*
 * Builds and runs the modal preferences dialog and the controller that owns it. doModal fills the
 * widgets from the stored preferences and then blocks; edits on the general, brush and canvas
 * pages stay in the widgets until extractPrefsFromWindow writes them back. A page with typed
 * numbers is validated when the user leaves it or presses OK, so m_currentPage has to follow the
 * visible tab. OK, Cancel and the reset buttons all go to the controller, which ends the dialog
 * through exitModal and has it refilled through OnToUpdateUI. The dialog keeps plain pointers to
 * the controller and its data and must not outlive them.
 */
#include "TpQtPreferencesController.h"

#include "TpLagoonEditorController.h"
#include "TpQtLagoonEditorView.h"

#include "TpSketchLagoon.h"

#include "awAlertMessage.h"
#include "awQtString.h"
#include "awResourceManager.h"
#include "awUserPreference.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The values are tab indices, so they must match the order of the addTab calls in the dialog's
// constructor.
enum Page { eGeneral = 0, eBrush = 1, eCanvas = 2, eLagoon = 3 };

// Looks up the text for key, creating the shared resource manager first if nothing has done so
// yet, so it can be called at any time during construction.
awString::IString localized(const wchar_t* key)
{
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne->localizedString(awString::IString(key));
}

QString prefsText(const wchar_t* key) { return awQtString::fromIString(localized(key)); }

// Returns a reference to the stored value itself: reading it gives the current setting and
// assigning to it changes the preference at once.
bool& appPreference(const wchar_t* key) { return *awTypedUserPreference<bool>::sGet(awString::IString(key)); }

// A row of radio buttons, each with its id (the matrix cell's tag).
QButtonGroup* radioRow(QWidget* owner, QLayout* into, std::initializer_list<std::pair<int, const wchar_t*>> cells)
{
    // The group makes the buttons exclusive and maps each to its tag. Until one is checked,
    // checkedId() gives -1, which the code that reads a row back has to allow for.
    auto* group = new QButtonGroup(owner);
    for (const auto& [tag, text] : cells) {
        auto* button = new QRadioButton(prefsText(text), owner);
        group->addButton(button, tag);
        into->addWidget(button);
    }
    return group;
}

// Checks the button with this tag. A tag without a button changes nothing, so the row keeps its
// earlier choice.
void check(QButtonGroup* group, int tag)
{
    if (QAbstractButton* button = group->button(tag))
        button->setChecked(true);
}

// Makes a check box with localized text and appends it to the layout; owner becomes its parent and
// deletes it.
QCheckBox* checkBox(QWidget* owner, QLayout* into, const wchar_t* text)
{
    auto* box = new QCheckBox(prefsText(text), owner);
    into->addWidget(box);
    return box;
}

// A page in a frameless scroll area, so that the dialog keeps its fixed height on any screen and
// with any font.
QWidget* scrolled(QWidget* page)
{
    // The area takes ownership of page. Being resizable, it stretches the page to the viewport and
    // scrolls only when the page needs more room than that.
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(page);
    return area;
}

// Turns a stored unit into a combo box row. A value outside the list becomes -1, which a combo box
// shows as no selection: with 4 items, unit 3 stays 3 and unit 4 gives -1.
int clampedUnitItem(int unit, int count) { return unit >= 0 && unit < count ? unit : -1; }

} // namespace

// ---------------------------------------------------------------------------------------------

TpQtPreferencesDialog::TpQtPreferencesDialog(TpQtPreferencesController* controller)
    : m_controller(controller), m_prefs(&controller->data())
{
    // All pages are built before currentChanged is connected at the end. Adding the first tab
    // already emits that signal, and onPageChanged uses widgets such as m_resetButton that would
    // not exist yet.
    setWindowTitle(prefsText(L"Preferences"));
    setModal(true);
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(scrolled(makeGeneralPage()), prefsText(L"General"));
    m_tabs->addTab(scrolled(makeBrushPage()), prefsText(L"Brush"));
    m_tabs->addTab(scrolled(makeCanvasPage()), prefsText(L"Canvas"));
    m_tabs->addTab(scrolled(makeLagoonPage()), prefsText(L"Lagoon"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_ok->setDefault(true);
    // OK does not accept the dialog by itself: onOk validates the visible page first and then
    // leaves the closing to the controller.
    connect(m_ok, &QPushButton::clicked, this, [this] { onOk(); });
    // Goes through the overridden reject(), the same path that Escape and the window's close
    // button take, so every way of cancelling reaches the controller.
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buttons);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { onPageChanged(index); });
}

TpQtPreferencesDialog::~TpQtPreferencesDialog() = default;

QWidget* TpQtPreferencesDialog::makeGeneralPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    m_defaultLocationGroup = new QGroupBox(prefsText(L"Default Location"), page);
    auto* location = new QVBoxLayout(m_defaultLocationGroup);
    m_isDefaultCloudLocation = checkBox(m_defaultLocationGroup, location, L"Save to the cloud by default");
    layout->addWidget(m_defaultLocationGroup);

    auto* pageGroup = new QGroupBox(prefsText(L"Page Up / Page Down"), page);
    auto* pageRow = new QHBoxLayout(pageGroup);
    // The ids stand for the stored flag: 1 is true (Page Up goes to the previous image) and 0 is
    // false.
    m_isPageUpPrevious = radioRow(pageGroup, pageRow, {{1, L"Page Up is previous image"}, {0, L"Page Up is next image"}});
    layout->addWidget(pageGroup);

    auto* formatGroup = new QGroupBox(prefsText(L"Default Save Format"), page);
    auto* formatRow = new QHBoxLayout(formatGroup);
    // Here the ids run against the flag: TIFF is 0 although the preference is true for TIFF.
    // populateGeneral and extractPrefsFromWindow both invert it and must change together with this
    // row.
    m_isDefaultSaveFormatTiff = radioRow(formatGroup, formatRow, {{0, L"TIFF"}, {1, L"PSD"}});
    layout->addWidget(formatGroup);

    auto* undoGroup = new QGroupBox(prefsText(L"Undo"), page);
    auto* undoRow = new QFormLayout(undoGroup);
    // The field accepts any text while typing; validateUndoQueueSize judges it when the page is
    // left or OK is pressed.
    m_undoQueueSize = new QLineEdit(undoGroup);
    m_undoQueueSize->setObjectName(QStringLiteral("undoQueueSize"));
    undoRow->addRow(prefsText(L"Undo Queue Size (1 - 75):"), m_undoQueueSize);
    layout->addWidget(undoGroup);

    auto* options = new QGroupBox(prefsText(L"Options"), page);
    auto* optionRows = new QVBoxLayout(options);
    m_displayLayersIntro = checkBox(options, optionRows, L"Display the layers introduction");
    m_addImageNewLayer = checkBox(options, optionRows, L"Add an image into a new layer");
    m_transparentBackground = checkBox(options, optionRows, L"New drawings have a transparent background");
    m_enableRotateCanvas = checkBox(options, optionRows, L"Enable canvas rotation");
    layout->addWidget(options);

    auto* symmetry = new QGroupBox(prefsText(L"Symmetry"), page);
    auto* symmetryRows = new QVBoxLayout(symmetry);
    m_symmetryStopAtCenter = checkBox(symmetry, symmetryRows, L"Symmetry strokes stop at the centre");
    layout->addWidget(symmetry);

    auto* resetAll = new QPushButton(prefsText(L"Reset All Preferences..."), page);
    // The dialog changes no widget here. The controller carries out the reset, and the fields
    // follow when it calls OnToUpdateUI.
    connect(resetAll, &QPushButton::clicked, this, [this] { m_controller->reset(TpPreferencesController::kResetAll); });
    layout->addWidget(resetAll, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

QWidget* TpQtPreferencesDialog::makeBrushPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* cursor = new QGroupBox(prefsText(L"Brush Cursor"), page);
    auto* cursorRow = new QHBoxLayout(cursor);
    m_brushCursor = radioRow(cursor, cursorRow, {{0, L"None"}, {1, L"Dot"}, {2, L"Crosshair"}});
    layout->addWidget(cursor);

    auto* outline = new QGroupBox(prefsText(L"Brush Outline"), page);
    auto* outlineRows = new QVBoxLayout(outline);
    // The order must match the outlines arrays in populateBrush and extractPrefsFromWindow,
    // because the boxes are tied to their preferences by index alone.
    const wchar_t* const outlines[5] = {L"Paint brushes", L"Erasers", L"Smear brushes", L"Shape brushes", L"Blur brushes"};
    for (int i = 0; i < 5; ++i)
        m_outlines[i] = checkBox(outline, outlineRows, outlines[i]);
    layout->addWidget(outline);

    auto* palette = new QGroupBox(prefsText(L"Brush Palette"), page);
    auto* paletteRows = new QVBoxLayout(palette);
    m_enableAutoCollapse = checkBox(palette, paletteRows, L"Collapse the palettes while painting");
    // There is no brush palette whose columns it could set: the width menu stays hidden.
    m_brushPaletteWidth = new QComboBox(palette);
    m_brushPaletteWidth->addItems({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    m_brushPaletteWidth->hide();
    paletteRows->addWidget(m_brushPaletteWidth);
    layout->addWidget(palette);

    auto* brushPuck = new QGroupBox(prefsText(L"Brush Puck"), page);
    auto* brushPuckRow = new QHBoxLayout(brushPuck);
    m_brushPuck = radioRow(brushPuck, brushPuckRow, {{0, L"Size only"}, {1, L"Size and opacity"}});
    layout->addWidget(brushPuck);

    auto* colorPuck = new QGroupBox(prefsText(L"Color Puck"), page);
    auto* colorPuckRow = new QHBoxLayout(colorPuck);
    // The three choices are stored as three separate flags, not as one number; the ids 0, 1 and 2
    // are translated in populateBrush and extractPrefsFromWindow.
    m_colorPuck = radioRow(colorPuck, colorPuckRow,
                           {{0, L"Brightness only"}, {1, L"Saturation only"}, {2, L"Brightness and saturation"}});
    layout->addWidget(colorPuck);

    auto* resets = new QHBoxLayout;
    auto* brushes = new QPushButton(prefsText(L"Reset Brushes..."), page);
    auto* colors = new QPushButton(prefsText(L"Reset Colors..."), page);
    connect(brushes, &QPushButton::clicked, this, [this] { m_controller->reset(TpPreferencesController::kResetBrushes); });
    connect(colors, &QPushButton::clicked, this, [this] { m_controller->reset(TpPreferencesController::kResetColors); });
    resets->addWidget(brushes);
    resets->addWidget(colors);
    resets->addStretch(1);
    layout->addLayout(resets);
    layout->addStretch(1);
    return page;
}

QWidget* TpQtPreferencesDialog::makeCanvasPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* view = new QGroupBox(prefsText(L"Canvas"), page);
    auto* viewRows = new QVBoxLayout(view);
    m_scrollBars = checkBox(view, viewRows, L"Show scroll bars");
    layout->addWidget(view);

    auto* size = new QGroupBox(prefsText(L"New Canvas Size"), page);
    auto* grid = new QGridLayout(size);
    m_sizeFromWindow = new QCheckBox(prefsText(L"Same as the window"), size);
    grid->addWidget(m_sizeFromWindow, 0, 0, 1, 3);
    // The row number is cast straight to TpUnits::LengthUnit when the fields are read, so the
    // order of these texts has to follow that enum.
    const QStringList lengths = {prefsText(L"pixels"), prefsText(L"inches"), prefsText(L"cm"), prefsText(L"mm")};
    m_widthLabel = new QLabel(prefsText(L"Width:"), size);
    m_width = new QLineEdit(size);
    m_widthUnit = new QComboBox(size);
    m_widthUnit->addItems(lengths);
    m_heightLabel = new QLabel(prefsText(L"Height:"), size);
    m_height = new QLineEdit(size);
    m_heightUnit = new QComboBox(size);
    m_heightUnit->addItems(lengths);
    m_resolution = new QLineEdit(size);
    m_resolutionUnit = new QComboBox(size);
    // As with the lengths, the row number is used as the TpUnits::ResolutionUnit value, so the
    // order matters.
    m_resolutionUnit->addItems({prefsText(L"pixels/inch"), prefsText(L"pixels/cm"), prefsText(L"pixels/mm")});
    grid->addWidget(m_widthLabel, 1, 0);
    grid->addWidget(m_width, 1, 1);
    grid->addWidget(m_widthUnit, 1, 2);
    grid->addWidget(m_heightLabel, 2, 0);
    grid->addWidget(m_height, 2, 1);
    grid->addWidget(m_heightUnit, 2, 2);
    grid->addWidget(new QLabel(prefsText(L"Resolution:"), size), 3, 0);
    grid->addWidget(m_resolution, 3, 1);
    grid->addWidget(m_resolutionUnit, 3, 2);
    layout->addWidget(size);
    layout->addStretch(1);

    // toggled also fires when code changes the box, which is why setNewCanvasSize blocks it. The
    // unit menus use activated, which fires only for a choice by the user, so setting their index
    // in code starts no handler.
    connect(m_sizeFromWindow, &QCheckBox::toggled, this, [this] { onNewCanvasSizeFromWindowChanged(); });
    connect(m_widthUnit, &QComboBox::activated, this, [this] { onNewCanvasSizeUnitChanged(true); });
    connect(m_heightUnit, &QComboBox::activated, this, [this] { onNewCanvasSizeUnitChanged(false); });
    connect(m_resolutionUnit, &QComboBox::activated, this, [this] { onNewCanvasResolutionUnitChanged(); });
    return page;
}

QWidget* TpQtPreferencesDialog::makeLagoonPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_lagoonEditor = new TpQtLagoonEditorView(m_controller->lagoonEditor(), page);
    layout->addWidget(m_lagoonEditor, 1);
    // The button is visible only while the lagoon tab is current; onPageChanged and doModal switch
    // it. Adding it to the layout below makes the page its parent.
    m_resetButton = new QPushButton(prefsText(L"Reset Lagoon..."), this);
    m_resetButton->setVisible(false);
    connect(m_resetButton, &QPushButton::clicked, this, [this] { m_controller->reset(TpPreferencesController::kResetLagoon); });
    layout->addWidget(m_resetButton, 0, Qt::AlignLeft);
    return page;
}

// --- Running

void TpQtPreferencesDialog::doModal()
{
    // No page counts as current until the tabs are set. m_switchingBack keeps onPageChanged from
    // reacting to the two index changes, so nothing is validated against fields left from an
    // earlier run.
    m_currentPage = -1;
    // No cloud service here: its group stays hidden and its switch cleared.
    m_defaultLocationGroup->hide();
    {
        // The dialog opens on the general page whatever page was asked for.
        m_switchingBack = true;
        m_tabs->setCurrentIndex(eBrush);
        m_tabs->setCurrentIndex(eGeneral);
        m_switchingBack = false;
    }
    // Must be set before adjustWindowSize, which picks the width from it, and before exec, since
    // the first tab change validates the page named here.
    m_currentPage = eGeneral;
    m_resetButton->setVisible(false);
    adjustWindowSize();
    populate();
    m_isDefaultCloudLocation->setChecked(false);
    // Blocks until exitModal calls done(). The result is ignored, because the controller has
    // already acted on OK or Cancel by then.
    exec();
    hide();
}

// Sets the width for the current page and the fixed height, keeping the centre in place. For a
// centre at x = 800 and a width of 600, the left edge goes to 800 - 300 = 500.
void TpQtPreferencesDialog::adjustWindowSize()
{
    // Taken before the resize, which would otherwise move the centre that the dialog is to keep.
    const QRect before = geometry();
    const int width = m_currentPage == eLagoon ? kLagoonWidth : kNarrowWidth;
    setMinimumSize(0, 0);
    resize(width, kHeight);
    // Centred where it stood (or on the screen before it was first shown).
    QPoint centre = before.center();
    if (!isVisible()) {
        if (QWidget* parent = parentWidget())
            centre = parent->geometry().center();
        else if (QScreen* screen = QApplication::primaryScreen())
            centre = screen->availableGeometry().center();
    }
    move(centre.x() - width / 2, centre.y() - kHeight / 2);
}

// Runs after the tab widget has already switched. If the page being left holds a bad entry, the
// old tab is put back. For example, going from Canvas (2) to Brush (1) with an invalid width
// returns to tab 2, and m_currentPage stays 2.
void TpQtPreferencesDialog::onPageChanged(int index)
{
    if (m_switchingBack)
        return;
    const int old = m_currentPage;
    if (old >= 0 && old != index && !mayLeave(old)) {
        // Setting the index emits currentChanged again; without the flag the handler would run a
        // second time for its own correction.
        m_switchingBack = true;
        m_tabs->setCurrentIndex(old);
        m_switchingBack = false;
        return;
    }
    // Updated before adjustWindowSize, which reads it to choose between the lagoon width and the
    // narrow one.
    m_currentPage = index;
    if (old == eLagoon || index == eLagoon) {
        adjustWindowSize();
        // Set both on entering and on leaving the lagoon page, whether or not anything was edited
        // there.
        m_controller->setLagoonChanged(true);
    }
    m_resetButton->setVisible(index == eLagoon);
    if (index == eLagoon)
        populateLagoon();
}

// Only the canvas and general pages have typed numbers that can be wrong. A false result means
// that the user has already seen an alert and the field holds a substitute.
bool TpQtPreferencesDialog::mayLeave(int page)
{
    if (page == eCanvas)
        return validateNewCanvasSize();
    if (page == eGeneral)
        return validateUndoQueueSize();
    return true;
}

// Checking the visible page is enough, because any other page was checked when the user left it.
void TpQtPreferencesDialog::onOk()
{
    if (!mayLeave(m_currentPage))
        return;
    m_controller->onOk();
}

// Does not call QDialog::reject, so the dialog stays open until the controller ends it through
// exitModal.
void TpQtPreferencesDialog::reject() { m_controller->onCancel(); }

// --- Filling and reading

void TpQtPreferencesDialog::populate()
{
    populateCanvas();
    populateGeneral();
    populateBrush();
}

void TpQtPreferencesDialog::populateGeneral()
{
    // Translates the stored flags to radio ids; the save format is inverted because TIFF has id 0.
    check(m_isPageUpPrevious, *m_prefs->pageUpIsPrevious ? 1 : 0);
    check(m_isDefaultSaveFormatTiff, *m_prefs->defaultSaveFormatIsTiff ? 0 : 1);
    m_isDefaultCloudLocation->setChecked(false);
    m_undoQueueSize->setText(QString::number(*m_prefs->undoQueueSize));
    m_displayLayersIntro->setChecked(*m_prefs->displayLayersIntroduction);
    m_addImageNewLayer->setChecked(*m_prefs->importImageIntoNewLayer);
    m_transparentBackground->setChecked(*m_prefs->defaultBackgroundIsTransparent);
    m_symmetryStopAtCenter->setChecked(*m_prefs->defaultSymmetryStopAtCenter);
    m_enableRotateCanvas->setChecked(appPreference(L"Enable Rotate Canvas"));
    // After a general reset updateUI calls only this method, so the canvas page is refilled from
    // here as well.
    populateCanvas();
}

void TpQtPreferencesDialog::populateCanvas()
{
    m_scrollBars->setChecked(*m_prefs->useScrollBar);
    setNewCanvasSize();
}

void TpQtPreferencesDialog::populateBrush()
{
    // Clamped so that some button is always checked: a stored 7 shows as 2, the crosshair.
    check(m_brushCursor, std::clamp(*m_prefs->showBrushCursor, 0, 2));
    bool* const outlines[5] = {m_prefs->displayBrushOutline, m_prefs->displayBrushOutlineForEraser,
                               m_prefs->displayBrushOutlineForSmear, m_prefs->displayBrushOutlineForShape,
                               m_prefs->displayBrushOutlineForBlur};
    for (int i = 0; i < 5; ++i)
        m_outlines[i]->setChecked(*outlines[i]);
    m_enableAutoCollapse->setChecked(*m_prefs->autoCollapse);
    check(m_brushPuck, appPreference(L"Enable Brush Resize Opacity") ? 1 : 0);
    // The first flag that is set wins if several are. With none set no button is checked, and the
    // row keeps what it showed before.
    if (appPreference(L"Enable Color Brightness Only"))
        check(m_colorPuck, 0);
    else if (appPreference(L"Enable Color Saturation Only"))
        check(m_colorPuck, 1);
    else if (appPreference(L"Enable Color Brightness Saturation"))
        check(m_colorPuck, 2);
}

// Reloads the button pictures of the current lagoon, not the widgets of the editor page; without a
// current lagoon it does nothing.
void TpQtPreferencesDialog::populateLagoon()
{
    if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent())
        lagoon->reloadMMOverlays();
}

// kind is a set of bits, so one call can refill several pages. The texts and switches are
// overwritten from the preferences, and unsaved edits on those pages are lost.
void TpQtPreferencesDialog::updateUI(awPersistentData::PrefResetType kind)
{
    if (kind & TpPreferencesController::kResetGeneral)
        populateGeneral();
    // The brush branch reloads the lagoon pictures too; the else keeps them from being loaded
    // twice when both bits are set.
    if (kind & TpPreferencesController::kResetBrushes) {
        populateBrush();
        populateLagoon();
    } else if (kind & TpPreferencesController::kResetLagoon) {
        populateLagoon();
    }
    // The editor's own pictures and rows follow its model after a reset of the menus.
    if (kind & (TpPreferencesController::kResetLagoon | TpPreferencesController::kResetGeneral))
        m_lagoonEditor->refresh();
}

// Copies the widgets into the preferences without validating them; onOk does the checking before
// it hands over to the controller.
void TpQtPreferencesDialog::extractPrefsFromWindow()
{
    *m_prefs->pageUpIsPrevious = m_isPageUpPrevious->checkedId() == 1;
    *m_prefs->defaultSaveFormatIsTiff = m_isDefaultSaveFormatTiff->checkedId() == 0;
    // With no button checked the id is -1, and the stored cursor is kept.
    if (m_brushCursor->checkedId() >= 0)
        *m_prefs->showBrushCursor = m_brushCursor->checkedId();
    appPreference(L"Enable Brush Resize Opacity") = m_brushPuck->checkedId() == 1;
    // One id becomes three flags: id 1 gives false, true, false. With nothing checked (-1) all
    // three become false.
    const int colorPuck = m_colorPuck->checkedId();
    appPreference(L"Enable Color Brightness Only") = colorPuck == 0;
    appPreference(L"Enable Color Saturation Only") = colorPuck == 1;
    appPreference(L"Enable Color Brightness Saturation") = colorPuck == 2;
    *m_prefs->displayLayersIntroduction = m_displayLayersIntro->isChecked();
    *m_prefs->importImageIntoNewLayer = m_addImageNewLayer->isChecked();
    *m_prefs->defaultBackgroundIsTransparent = m_transparentBackground->isChecked();
    *m_prefs->defaultSymmetryStopAtCenter = m_symmetryStopAtCenter->isChecked();
    appPreference(L"Enable Rotate Canvas") = m_enableRotateCanvas->isChecked();
    *m_prefs->useScrollBar = m_scrollBars->isChecked();
    bool ok = false;
    // Text that is not a whole number leaves the stored size alone. The clamp only makes the
    // number fit 32 bits, so 5000000000 becomes 4294967295; the allowed range is the concern of
    // validateUndoQueueSize.
    const long long undo = m_undoQueueSize->text().trimmed().toLongLong(&ok);
    if (ok)
        *m_prefs->undoQueueSize = static_cast<std::uint32_t>(std::clamp<long long>(undo, 0, 0xFFFFFFFFll));
    // Same order as in makeBrushPage, since m_outlines is matched by index.
    bool* const outlines[5] = {m_prefs->displayBrushOutline, m_prefs->displayBrushOutlineForEraser,
                               m_prefs->displayBrushOutlineForSmear, m_prefs->displayBrushOutlineForShape,
                               m_prefs->displayBrushOutlineForBlur};
    for (int i = 0; i < 5; ++i)
        *outlines[i] = m_outlines[i]->isChecked();
    *m_prefs->autoCollapse = m_enableAutoCollapse->isChecked();
    // (No cloud service takes the hidden default-location switch; no brush palette the width.)
    getNewCanvasSize();
}

// --- The new canvas size

void TpQtPreferencesDialog::setFieldValue(QLineEdit* field, float value, bool resolution, int unit)
{
    // The unit decides how the number is written, and unit is read as a resolution or a length
    // unit depending on the flag. The trimming is set on a local copy of the formatter.
    const awNumberFormatter formatter =
        resolution ? TpUnits::formatterForResolutionUnit(static_cast<TpUnits::ResolutionUnit>(unit))
                   : TpUnits::formatterForLengthUnit(static_cast<TpUnits::LengthUnit>(unit));
    awNumberFormatter trimmed = formatter;
    trimmed.trimTrailingZeros = true;
    field->setText(awQtString::fromIString(trimmed.format(value, true)));
}

// Covers width and height with their units and labels. The resolution is left out because it still
// applies when the size comes from the window.
void TpQtPreferencesDialog::setNewCanvasWidthAndHeightEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_width, m_height, m_widthUnit, m_heightUnit, m_widthLabel, m_heightLabel})
        w->setEnabled(enabled);
}

void TpQtPreferencesDialog::setNewCanvasSize()
{
    bool fromWindow = true;
    float width = 0, height = 0, resolution = 0;
    TpUnits::LengthUnit widthUnit = TpUnits::ePixel, heightUnit = TpUnits::ePixel;
    TpUnits::ResolutionUnit resolutionUnit = TpUnits::ePixelsPerInch;
    m_prefs->getNewCanvasSize(fromWindow, width, widthUnit, height, heightUnit, resolution, resolutionUnit);
    {
        // Keeps the toggled handler quiet while the fields are only half filled; the last line of
        // the method sets the enabled state instead.
        const QSignalBlocker block(m_sizeFromWindow);
        m_sizeFromWindow->setChecked(fromWindow);
    }
    setFieldValue(m_width, width, false, widthUnit);
    setFieldValue(m_height, height, false, heightUnit);
    setFieldValue(m_resolution, resolution, true, resolutionUnit);
    m_widthUnit->setCurrentIndex(clampedUnitItem(widthUnit, 4));
    m_heightUnit->setCurrentIndex(clampedUnitItem(heightUnit, 4));
    m_resolutionUnit->setCurrentIndex(clampedUnitItem(resolutionUnit, 3));
    // Remembers the unit in which the resolution text is written. onNewCanvasResolutionUnitChanged
    // converts from it, so it has to be updated whenever the text and menu are set together.
    m_resolutionUnitItem = m_resolutionUnit->currentIndex();
    m_sizeFromWindow->setEnabled(true);
    m_resolution->setEnabled(true);
    m_resolutionUnit->setEnabled(true);
    setNewCanvasWidthAndHeightEnabled(!m_sizeFromWindow->isChecked());
}

void TpQtPreferencesDialog::getNewCanvasSize()
{
    bool fromWindow = true;
    float width = 0, height = 0, resolution = 0;
    TpUnits::LengthUnit widthUnit = TpUnits::ePixel, heightUnit = TpUnits::ePixel;
    TpUnits::ResolutionUnit resolutionUnit = TpUnits::ePixelsPerInch;
    // Starts from the stored values, so that with "Same as the window" checked the saved width and
    // height are written back unchanged and the disabled fields are ignored.
    m_prefs->getNewCanvasSize(fromWindow, width, widthUnit, height, heightUnit, resolution, resolutionUnit);
    fromWindow = m_sizeFromWindow->isChecked();
    if (!fromWindow) {
        width = awQtString::localizedFloatValue(m_width->text());
        height = awQtString::localizedFloatValue(m_height->text());
        widthUnit = static_cast<TpUnits::LengthUnit>(m_widthUnit->currentIndex());
        heightUnit = static_cast<TpUnits::LengthUnit>(m_heightUnit->currentIndex());
    }
    // Read in both cases, as the resolution fields stay enabled even when the size follows the
    // window.
    resolution = awQtString::localizedFloatValue(m_resolution->text());
    resolutionUnit = static_cast<TpUnits::ResolutionUnit>(m_resolutionUnit->currentIndex());
    m_prefs->setNewCanvasSize(fromWindow, width, widthUnit, height, heightUnit, resolution, resolutionUnit);
}

void TpQtPreferencesDialog::onNewCanvasSizeFromWindowChanged()
{
    setNewCanvasWidthAndHeightEnabled(!m_sizeFromWindow->isChecked());
}

void TpQtPreferencesDialog::onNewCanvasSizeUnitChanged(bool width)
{
    // Width and height share one unit; the numbers stay as typed.
    QComboBox* changed = width ? m_widthUnit : m_heightUnit;
    QComboBox* other = width ? m_heightUnit : m_widthUnit;
    // Setting the index in code does not emit activated, so the two menus do not call each other
    // in a loop. With 10 typed in inches, choosing cm sets both menus to cm and leaves the 10.
    other->setCurrentIndex(changed->currentIndex());
    (width ? m_width : m_height)->setFocus();
}

// Unlike the lengths, the resolution number is converted so that it means the same density: 300
// pixels/inch becomes about 118.11 pixels/cm (300 / 2.54).
void TpQtPreferencesDialog::onNewCanvasResolutionUnitChanged()
{
    m_resolution->setFocus();
    const int item = m_resolutionUnit->currentIndex();
    // activated also fires when the same row is picked again; returning here leaves the typed text
    // untouched.
    if (item == m_resolutionUnitItem)
        return;
    // The menu already shows the new unit, so the old one must come from m_resolutionUnitItem,
    // which is updated only after the conversion.
    const float value = TpUnits::convertResolution(awQtString::localizedFloatValue(m_resolution->text()),
                                                   static_cast<TpUnits::ResolutionUnit>(m_resolutionUnitItem),
                                                   static_cast<TpUnits::ResolutionUnit>(item));
    setFieldValue(m_resolution, value, true, item);
    m_resolutionUnitItem = item;
}

// Shows a warning with a single OK button, so the answer is ignored. title is a key and is
// localized here; message is shown as it is given.
void TpQtPreferencesDialog::alert(const wchar_t* title, const awString::IString& message)
{
    (void)awAlertMessage::showMessageDialog(localized(title), message, awAlertMessage::eWarning,
                                            awAlertMessage::eButtonsOK, awAlertMessage::eOK, awString::IString());
}

// Stops at the first bad field: puts the substitute in it, gives it the focus, shows the message
// and returns false, so the user sees the new value before trying again. The resolution comes
// first because both length checks need a valid one.
bool TpQtPreferencesDialog::validateNewCanvasSize()
{
    const float resolution = awQtString::localizedFloatValue(m_resolution->text());
    const auto resolutionUnit = static_cast<TpUnits::ResolutionUnit>(m_resolutionUnitItem);
    float substitute = 0;
    awString::IString message;
    if (!TpPreferencesController::validateNewCanvasResolution(resolution, resolutionUnit, substitute, message)) {
        setFieldValue(m_resolution, substitute, true, resolutionUnit);
        m_resolution->setFocus();
        alert(L"Invalid Resolution", message);
        return false;
    }
    // When the size comes from the window, the width and height fields are disabled and their
    // contents do not matter.
    if (m_sizeFromWindow->isChecked())
        return true;
    const float width = awQtString::localizedFloatValue(m_width->text());
    const auto widthUnit = static_cast<TpUnits::LengthUnit>(m_widthUnit->currentIndex());
    if (!TpPreferencesController::validateNewCanvasDimension(width, widthUnit, resolution, resolutionUnit, substitute,
                                                             message, 0.0f)) {
        setFieldValue(m_width, substitute, false, widthUnit);
        m_width->setFocus();
        alert(L"Invalid Width", message);
        return false;
    }
    const float height = awQtString::localizedFloatValue(m_height->text());
    const auto heightUnit = static_cast<TpUnits::LengthUnit>(m_heightUnit->currentIndex());
    // The height check also receives the width in pixels: 8 inches at 300 pixels/inch are passed
    // as 2400. The width check has no other side yet and passes 0.
    const float widthPixels = TpUnits::convertLength(width, widthUnit, TpUnits::ePixel, resolution, resolutionUnit);
    if (!TpPreferencesController::validateNewCanvasDimension(height, heightUnit, resolution, resolutionUnit, substitute,
                                                             message, widthPixels)) {
        setFieldValue(m_height, substitute, false, heightUnit);
        m_height->setFocus();
        alert(L"Invalid Height", message);
        return false;
    }
    return true;
}

bool TpQtPreferencesDialog::validateUndoQueueSize()
{
    bool ok = false;
    // Read as a signed 64-bit number so that negative and very large entries can be told apart:
    // "abc" and "-3" both become 0, and " 20 " is read as 20.
    const long long typed = m_undoQueueSize->text().trimmed().toLongLong(&ok);
    // A negative or unreadable entry counts as below 1.
    const unsigned value = !ok || typed < 1 ? 0u : static_cast<unsigned>(std::min<long long>(typed, 0xFFFFFFFFll));
    unsigned substitute = 0;
    awString::IString message;
    if (TpPreferencesController::validateUndoQueueSize(value, substitute, message))
        return true;
    // The substitute replaces the entry before the alert appears, and the false result keeps the
    // user on the page.
    m_undoQueueSize->setText(QString::number(substitute));
    m_undoQueueSize->setFocus();
    alert(L"Invalid Undo Queue Size", message);
    return false;
}

// ---------------------------------------------------------------------------------------------

TpQtPreferencesController::TpQtPreferencesController() : m_dialog(std::make_unique<TpQtPreferencesDialog>(this)) {}

TpQtPreferencesController::~TpQtPreferencesController() = default;

// Both arguments are unused. The call returns only when the dialog has ended.
void TpQtPreferencesController::doModal(TpSketchWindowController*, PreferencePage) { m_dialog->doModal(); }

// Ends the exec() running in doModal. The code is Accepted however the dialog was closed, and
// doModal does not look at it.
void TpQtPreferencesController::exitModal() { m_dialog->done(QDialog::Accepted); }

void TpQtPreferencesController::extractPrefsFromWindow() { m_dialog->extractPrefsFromWindow(); }

// If the window layout bit is set, the whole update is skipped, even when other bits are set with
// it.
void TpQtPreferencesController::OnToUpdateUI(awPersistentData::PrefResetType kind)
{
    if (!(kind & kResetWindowLayout))
        m_dialog->updateUI(kind);
}

// Registers the maker of this Qt controller with the base class, so it has to run before a
// preferences controller is asked for. Each call of the maker returns a new object that the caller
// owns.
void TpQtPreferencesController::sInstall()
{
    TpPreferencesController::sInstallMaker([]() -> TpPreferencesController* { return new TpQtPreferencesController(); });
}
