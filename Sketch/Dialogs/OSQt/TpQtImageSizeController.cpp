/*
 * Lays out the image size dialog and carries values between its widgets and the base controller,
 * which does the arithmetic. Five rows, indexed by field, each pair a text field with a unit menu:
 * pixel width and height, document width and height, and resolution. Typing goes through typed()
 * to the Edited handlers, and the end of an edit through finishField() to the Changed handlers,
 * which may correct the value. The base writes results back through the setters, which do not set
 * off these handlers again. Once the dialog is cancelled, the field, menu and check box handlers
 * do nothing more.
 */
#include "TpQtImageSizeController.h"

#include "TpFileMessages.h"
#include "TpQtModalDialog.h"
#include "TpQtUnitMenus.h"
#include "awAlertMessage.h"
#include "awQtString.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The order must match the resolution menu built in the constructor and the numbers in
// sItemForResolutionUnit().
constexpr TpImageSizeController::Unit kResolutionItems[] = {TpImageSizeController::ePixelsPerInch,
                                                            TpImageSizeController::ePixelsPerCentimeter,
                                                            TpImageSizeController::ePixelsPerMillimeter};

QString localized(const char* key) { return awQtString::fromIString(TpFileMessages::sLocalized(key)); }

QComboBox* menuOf(std::initializer_list<const char*> keys)
{
    auto* menu = new QComboBox;
    for (const char* key : keys)
        menu->addItem(localized(key));
    return menu;
}

} // namespace

TpQtImageSizeController::TpQtImageSizeController()
    : m_dialog(std::make_unique<TpQtModalDialog>(localized("Image Size")))
{
    auto* grid = new QGridLayout;
    m_dimensions = new QLabel;
    grid->addWidget(m_dimensions, 0, 0, 1, 3);
    // Both tables are indexed by field. Width and Height occur twice, first for the pixel size and
    // then for the document size; row 3 is left out of the rows because the Document Size heading
    // stands there.
    const char* const labels[eFieldCount] = {"Width:", "Height:", "Width:", "Height:", "Resolution:"};
    const int rows[eFieldCount] = {1, 2, 4, 5, 6};
    grid->addWidget(new QLabel(localized("Document Size:")), 3, 0, 1, 3);
    for (int field = 0; field < eFieldCount; ++field) {
        m_fields[field] = new QLineEdit;
        m_menus[field] = field == eResolution ? menuOf({"pixels/inch", "pixels/cm", "pixels/mm"})
                                              : TpQtUnitMenus::sLengthMenu();
        grid->addWidget(new QLabel(localized(labels[field])), rows[field], 0);
        grid->addWidget(m_fields[field], rows[field], 1);
        grid->addWidget(m_menus[field], rows[field], 2);
        // textEdited comes only from the user's typing, not from setText(), so a value written by
        // setField() is not taken for input.
        QObject::connect(m_fields[field], &QLineEdit::textEdited, m_dialog.get(), [this, field](const QString& text) {
            if (!isCancelled())
                typed(field, awQtString::localizedFloatValue(text));
        });
        QObject::connect(m_fields[field], &QLineEdit::editingFinished, m_dialog.get(), [this, field] { finishField(field); });
        // activated likewise comes only from a choice by the user, so setCurrentIndex() in
        // setField() does not start a unit change. The focus then goes to the field the unit
        // belongs to.
        QObject::connect(m_menus[field], &QComboBox::activated, m_dialog.get(), [this, field](int item) {
            m_fields[field]->setFocus();
            if (isCancelled())
                return;
            switch (field) {
            case ePixelWidth: onDimensionsWidthUnitChanged(sLengthUnitForItem(item)); break;
            case ePixelHeight: onDimensionsHeightUnitChanged(sLengthUnitForItem(item)); break;
            case eDocumentWidth: onDocumentWidthUnitChanged(sLengthUnitForItem(item)); break;
            case eDocumentHeight: onDocumentHeightUnitChanged(sLengthUnitForItem(item)); break;
            default: onDocumentResolutionUnitChanged(sResolutionUnitForItem(item)); break;
            }
        });
    }
    m_keep = new QCheckBox(localized("Keep Proportions"));
    m_resample = new QCheckBox(localized("Resample Image"));
    grid->addWidget(m_keep, 7, 0, 1, 3);
    grid->addWidget(m_resample, 8, 0, 1, 3);
    // The widgets were made without a parent; adding the grid to the dialog's body puts them under
    // the dialog, which then owns them.
    m_dialog->body()->addLayout(grid);
    // clicked is sent for the user's clicks and not for setChecked(), so the two setters for these
    // boxes do not call back into the base.
    QObject::connect(m_keep, &QCheckBox::clicked, m_dialog.get(), [this](bool on) {
        if (!isCancelled())
            onKeepProportionsChanged(on);
    });
    QObject::connect(m_resample, &QCheckBox::clicked, m_dialog.get(), [this](bool on) {
        if (isCancelled())
            return;
        onResampleImageChanged(on);
        enableForResampling(on);
    });
    m_dialog->connectController(
        m_checking, [this] { return onOKClicked(); }, [this] { onCancelClicked(); }, [this] { onHelpClicked(); });
}

TpQtImageSizeController::~TpQtImageSizeController() = default;

void TpQtImageSizeController::sInstall()
{
    sInstallMaker([]() -> TpImageSizeController* { return new TpQtImageSizeController; });
}

// The length menus are shared with other dialogs through TpQtUnitMenus, so its unit is cast to
// this controller's own type.
TpImageSizeController::Unit TpQtImageSizeController::sLengthUnitForItem(int item)
{
    return static_cast<Unit>(TpQtUnitMenus::sLengthUnitForItem(item));
}

int TpQtImageSizeController::sItemForLengthUnit(Unit unit) { return TpQtUnitMenus::sItemForLengthUnit(unit); }

TpImageSizeController::Unit TpQtImageSizeController::sResolutionUnitForItem(int item)
{
    // An index outside the menu, such as the -1 of a combo box with no selection, gives pixels per
    // inch. Item 1 gives pixels per centimetre.
    return item >= 0 && item < 3 ? kResolutionItems[item] : ePixelsPerInch;
}

// The inverse of sResolutionUnitForItem(). Any unit other than the two tested selects item 0,
// pixels per inch.
int TpQtImageSizeController::sItemForResolutionUnit(Unit unit)
{
    return unit == ePixelsPerCentimeter ? 1 : unit == ePixelsPerMillimeter ? 2
                                                                           : 0;
}

bool TpQtImageSizeController::doModal()
{
    // The base fills the fields first, so that selectAll() below finds the text it is to select.
    // The enabled state is set before the focus, because a disabled field cannot take it.
    onInitDialog();
    enableForResampling(resampleImage());
    m_fields[ePixelWidth]->setFocus();
    m_fields[ePixelWidth]->selectAll();
    return m_dialog->exec() == QDialog::Accepted;
}

// Runs at each keystroke with whatever the text holds so far, so the value may be half typed.
// Nothing is corrected here; that waits for finishField().
void TpQtImageSizeController::typed(int field, float value)
{
    switch (field) {
    case ePixelWidth: onDimensionsWidthEdited(value); break;
    case ePixelHeight: onDimensionsHeightEdited(value); break;
    case eDocumentWidth: onDocumentWidthEdited(value); break;
    case eDocumentHeight: onDocumentHeightEdited(value); break;
    default: onDocumentResolutionEdited(value); break;
    }
}

// Hands the finished value to the field's Changed handler, which returns true when it had to
// correct it. The field then gets the focus back with its text selected, ready to be typed over.
void TpQtImageSizeController::finishField(int field)
{
    // The alert's own focus change ends the field's editing again: that must not check twice.
    if (m_checking || isCancelled())
        return;
    m_checking = true;
    const float value = awQtString::localizedFloatValue(m_fields[field]->text());
    bool corrected = false;
    switch (field) {
    case ePixelWidth: corrected = onDimensionsWidthChanged(value); break;
    case ePixelHeight: corrected = onDimensionsHeightChanged(value); break;
    case eDocumentWidth: corrected = onDocumentWidthChanged(value); break;
    case eDocumentHeight: corrected = onDocumentHeightChanged(value); break;
    default: corrected = onDocumentResolutionChanged(value); break;
    }
    if (corrected) {
        m_fields[field]->setFocus();
        m_fields[field]->selectAll();
    }
    // Cleared only after the focus has moved back, since setFocus() can end another field's edit
    // and would otherwise start a second check inside this one.
    m_checking = false;
}

// Writes a number and its unit together, because the text is formatted for that unit. The
// resolution row has its own unit list, so its menu index comes from a different table.
void TpQtImageSizeController::setField(int field, float value, Unit unit)
{
    m_fields[field]->setText(awQtString::fromIString(sFieldText(value, unit)));
    m_menus[field]->setCurrentIndex(field == eResolution ? sItemForResolutionUnit(unit) : sItemForLengthUnit(unit));
}

void TpQtImageSizeController::setDimensionsWidth(float value, Unit unit) { setField(ePixelWidth, value, unit); }

void TpQtImageSizeController::setDimensionsHeight(float value, Unit unit) { setField(ePixelHeight, value, unit); }

// Reads the widgets as they stand, with no stored copy, so an edit still in progress is included.
void TpQtImageSizeController::getDimensions(float& width, Unit& widthUnit, float& height, Unit& heightUnit)
{
    width = awQtString::localizedFloatValue(m_fields[ePixelWidth]->text());
    widthUnit = sLengthUnitForItem(m_menus[ePixelWidth]->currentIndex());
    height = awQtString::localizedFloatValue(m_fields[ePixelHeight]->text());
    heightUnit = sLengthUnitForItem(m_menus[ePixelHeight]->currentIndex());
}

void TpQtImageSizeController::setDimensionsText(const awString::IString& text)
{
    m_dimensions->setText(awQtString::fromIString(text));
}

void TpQtImageSizeController::setDocumentWidth(float value, Unit unit) { setField(eDocumentWidth, value, unit); }

void TpQtImageSizeController::setDocumentHeight(float value, Unit unit) { setField(eDocumentHeight, value, unit); }

void TpQtImageSizeController::getDocumentSize(float& width, Unit& widthUnit, float& height, Unit& heightUnit)
{
    width = awQtString::localizedFloatValue(m_fields[eDocumentWidth]->text());
    widthUnit = sLengthUnitForItem(m_menus[eDocumentWidth]->currentIndex());
    height = awQtString::localizedFloatValue(m_fields[eDocumentHeight]->text());
    heightUnit = sLengthUnitForItem(m_menus[eDocumentHeight]->currentIndex());
}

void TpQtImageSizeController::setDocumentResolution(float value, Unit unit) { setField(eResolution, value, unit); }

void TpQtImageSizeController::getDocumentResolution(float& value, Unit& unit)
{
    // The resolution menu's index must go through the resolution table; the length table would
    // turn the same index into a length unit.
    value = awQtString::localizedFloatValue(m_fields[eResolution]->text());
    unit = sResolutionUnitForItem(m_menus[eResolution]->currentIndex());
}

void TpQtImageSizeController::setKeepProportions(bool on) { m_keep->setChecked(on); }

// Updates the dependent widgets itself, because setChecked() does not run the click handler that
// does so for the user.
void TpQtImageSizeController::setResampleImage(bool on)
{
    m_resample->setChecked(on);
    enableForResampling(on);
}

// Without resampling the pixel size is fixed, so its two fields are locked, and the proportions
// box is ticked and locked too. The document size and resolution stay open to change. Turning
// resampling on again unlocks the box but leaves it ticked.
void TpQtImageSizeController::enableForResampling(bool on)
{
    if (!on)
        m_keep->setChecked(true);
    m_keep->setEnabled(on);
    m_fields[ePixelWidth]->setEnabled(on);
    m_fields[ePixelHeight]->setEnabled(on);
}

// One message serves all five fields. It has a single button, so the answer is dropped; giving the
// focus back is left to finishField().
void TpQtImageSizeController::showCorrectionMessage(const awString::IString& title, const awString::IString& message)
{
    (void)awAlertMessage::showMessageDialog(title, message, awAlertMessage::eWarning, awAlertMessage::eButtonsOK,
                                            awAlertMessage::eOK, awString::IString());
}
