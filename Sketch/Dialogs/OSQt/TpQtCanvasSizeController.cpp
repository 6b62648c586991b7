/*
 * Puts the canvas size dialog on Qt widgets and leaves the sizes, limits and messages to the base
 * class. Edits, unit choices and anchor clicks are turned into calls of the base's on... methods,
 * and results come back through setters such as setNewSize and setAnchorArrows. The signals used
 * for this are sent for user actions only, so filling the widgets does not call the base again. A
 * finished field is checked under m_checking, because a correction alert moves the focus and would
 * start the check anew.
 */
#include "TpQtCanvasSizeController.h"

#include "TpFileMessages.h"
#include "TpQtModalDialog.h"
#include "TpQtUnitMenus.h"
#include "awAlertMessage.h"
#include "awQtString.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The anchor grid's pictures as arrows drawn with text (no picture for the anchor and the
// empty cells).
QString arrowText(TpCanvasSizeController::Arrow arrow)
{
    // Indexed by the Arrow value: 1 to 3 are the upward arrows from left to right, 4 and 6 point
    // left and right, 7 to 9 are the downward ones. 0 and 5 have no text.
    static const char16_t* const texts[10] = {u"", u"\u2196", u"\u2191", u"\u2197", u"\u2190",
                                              u"", u"\u2192", u"\u2199", u"\u2193", u"\u2198"};
    const int i = static_cast<int>(arrow);
    // A value outside the table gives an empty string instead of reading past it.
    return i >= 0 && i < 10 ? QString::fromUtf16(texts[i]) : QString();
}

void showCorrection(const awString::IString& title, const awString::IString& message)
{
    (void)awAlertMessage::showMessageDialog(title, message, awAlertMessage::eWarning, awAlertMessage::eButtonsOK,
                                            awAlertMessage::eOK, awString::IString());
}

} // namespace

TpQtCanvasSizeController::TpQtCanvasSizeController()
    : m_dialog(std::make_unique<TpQtModalDialog>(awQtString::fromIString(TpFileMessages::sLocalized("Canvas Size"))))
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(awQtString::fromIString(TpFileMessages::sLocalized("Current Size:"))), 0, 0);
    m_currentSize = new QLabel;
    grid->addWidget(m_currentSize, 0, 1, 1, 2);
    grid->addWidget(new QLabel(awQtString::fromIString(TpFileMessages::sLocalized("Width:"))), 1, 0);
    m_currentWidth = new QLabel;
    grid->addWidget(m_currentWidth, 1, 1);
    grid->addWidget(new QLabel(awQtString::fromIString(TpFileMessages::sLocalized("Height:"))), 2, 0);
    m_currentHeight = new QLabel;
    grid->addWidget(m_currentHeight, 2, 1);
    grid->addWidget(new QLabel(awQtString::fromIString(TpFileMessages::sLocalized("New Size:"))), 3, 0);
    m_newSize = new QLabel;
    grid->addWidget(m_newSize, 3, 1, 1, 2);
    grid->addWidget(new QLabel(awQtString::fromIString(TpFileMessages::sLocalized("Width:"))), 4, 0);
    m_width = new QLineEdit;
    m_widthUnit = TpQtUnitMenus::sLengthMenu();
    grid->addWidget(m_width, 4, 1);
    grid->addWidget(m_widthUnit, 4, 2);
    grid->addWidget(new QLabel(awQtString::fromIString(TpFileMessages::sLocalized("Height:"))), 5, 0);
    m_height = new QLineEdit;
    m_heightUnit = TpQtUnitMenus::sLengthMenu();
    grid->addWidget(m_height, 5, 1);
    grid->addWidget(m_heightUnit, 5, 2);
    m_dialog->body()->addLayout(grid);

    auto* anchors = new QGridLayout;
    auto* group = new QButtonGroup(m_dialog.get());
    // Tags run row by row from the top left and serve as button id and as cell: tag 5 lies in row
    // 1, column 2.
    for (int tag = 0; tag < 9; ++tag) {
        m_anchors[tag] = new QToolButton;
        m_anchors[tag]->setCheckable(true);
        m_anchors[tag]->setFixedSize(28, 28);
        // A button group is exclusive by default, so checking one anchor unchecks the one before.
        group->addButton(m_anchors[tag], tag);
        anchors->addWidget(m_anchors[tag], tag / 3, tag % 3);
    }
    auto* anchorRow = new QGridLayout;
    anchorRow->addWidget(new QLabel(awQtString::fromIString(TpFileMessages::sLocalized("Anchor:"))), 0, 0);
    anchorRow->addLayout(anchors, 0, 1);
    m_dialog->body()->addLayout(anchorRow);

    // Turns the tag into a direction from the centre, with x growing to the right and y upwards:
    // tag 2, top right, gives (1, 1), and tag 7, bottom middle, gives (0, -1).
    QObject::connect(group, &QButtonGroup::idClicked, m_dialog.get(), [this](int tag) {
        if (!isCancelled())
            onAnchorChanged(tag % 3 - 1, 1 - tag / 3);
    });
    // Makes the slot for either field. The inner lambda copies width, as it lives on in the
    // connection after this call has returned.
    const auto typed = [this](bool width) {
        return [this, width](const QString& text) {
            if (isCancelled())
                return;
            const float value = awQtString::localizedFloatValue(text);
            width ? onNewWidthEdited(value) : onNewHeightEdited(value);
        };
    };
    // textEdited reports typing but not setText, so setNewSize can rewrite a field without being
    // taken for an edit.
    QObject::connect(m_width, &QLineEdit::textEdited, m_dialog.get(), typed(true));
    QObject::connect(m_height, &QLineEdit::textEdited, m_dialog.get(), typed(false));
    // Sent on Return and when the field loses the focus. While typing, the value goes to the
    // Edited calls; only here does it go to the Changed calls, which may correct it.
    QObject::connect(m_width, &QLineEdit::editingFinished, m_dialog.get(), [this] { finishField(true); });
    QObject::connect(m_height, &QLineEdit::editingFinished, m_dialog.get(), [this] { finishField(false); });
    // activated is sent for the user's choice, not for setCurrentIndex. The focus goes to the
    // number that belongs to the unit, so the user can type on.
    QObject::connect(m_widthUnit, &QComboBox::activated, m_dialog.get(), [this](int item) {
        m_width->setFocus();
        if (!isCancelled())
            onNewWidthUnitChanged(sUnitForItem(item));
    });
    QObject::connect(m_heightUnit, &QComboBox::activated, m_dialog.get(), [this](int item) {
        m_height->setFocus();
        if (!isCancelled())
            onNewHeightUnitChanged(sUnitForItem(item));
    });
    // The result of onOKClicked is passed back to the dialog, while Cancel and Help only report
    // the click.
    m_dialog->connectController(
        m_checking, [this] { return onOKClicked(); }, [this] { onCancelClicked(); }, [this] { onHelpClicked(); });
}

TpQtCanvasSizeController::~TpQtCanvasSizeController() = default;

void TpQtCanvasSizeController::sInstall()
{
    sInstallMaker([]() -> TpCanvasSizeController* { return new TpQtCanvasSizeController; });
}

// Goes through the shared length menu's own mapping, so no menu order is assumed here;
// sItemForUnit is the way back.
TpCanvasSizeController::Unit TpQtCanvasSizeController::sUnitForItem(int item)
{
    return static_cast<Unit>(TpQtUnitMenus::sLengthUnitForItem(item));
}

int TpQtCanvasSizeController::sItemForUnit(Unit unit) { return TpQtUnitMenus::sItemForLengthUnit(unit); }

// selectAll marks the text present at that moment, so onInitDialog has to come first. Typing then
// replaces the whole width.
bool TpQtCanvasSizeController::doModal()
{
    onInitDialog();
    m_width->setFocus();
    m_width->selectAll();
    return m_dialog->exec() == QDialog::Accepted;
}

void TpQtCanvasSizeController::finishField(bool width)
{
    // The alert's own focus change ends the field's editing again: that must not check twice.
    if (m_checking || isCancelled())
        return;
    // Raised before the base is called, since that call can show the correction alert while it is
    // still running.
    m_checking = true;
    QLineEdit* field = width ? m_width : m_height;
    const float value = awQtString::localizedFloatValue(field->text());
    // True means that the entered value was corrected; the field then takes the focus back with
    // its text selected, ready to be typed over.
    const bool corrected = width ? onNewWidthChanged(value) : onNewHeightChanged(value);
    if (corrected) {
        field->setFocus();
        field->selectAll();
    }
    // Cleared only after the focus has been moved, so that an editingFinished caused by that move
    // is ignored too.
    m_checking = false;
}

void TpQtCanvasSizeController::setCurrentSizeText(const awString::IString& width, const awString::IString& height,
                                                  const awString::IString& size)
{
    m_currentWidth->setText(awQtString::fromIString(width));
    m_currentHeight->setText(awQtString::fromIString(height));
    m_currentSize->setText(awQtString::fromIString(size));
}

// Each number is formatted for its own unit, so width and height may be shown in different units.
void TpQtCanvasSizeController::setNewSize(float width, Unit widthUnit, float height, Unit heightUnit)
{
    m_width->setText(awQtString::fromIString(sFieldText(width, widthUnit)));
    m_widthUnit->setCurrentIndex(sItemForUnit(widthUnit));
    m_height->setText(awQtString::fromIString(sFieldText(height, heightUnit)));
    m_heightUnit->setCurrentIndex(sItemForUnit(heightUnit));
}

// Reads the numbers back from the displayed text in the user's number format, so they are only as
// precise as what the fields show.
void TpQtCanvasSizeController::getNewSize(float& width, Unit& widthUnit, float& height, Unit& heightUnit)
{
    width = awQtString::localizedFloatValue(m_width->text());
    widthUnit = sUnitForItem(m_widthUnit->currentIndex());
    height = awQtString::localizedFloatValue(m_height->text());
    heightUnit = sUnitForItem(m_heightUnit->currentIndex());
}

void TpQtCanvasSizeController::setNewSizeText(const awString::IString& text)
{
    m_newSize->setText(awQtString::fromIString(text));
}

// The array follows the tags, row by row from the top left. An exclusive group refuses to uncheck
// its checked button directly, so when the anchor moves from tag 0 to tag 4, the false for 0 has
// no effect and checking 4 releases it.
void TpQtCanvasSizeController::setAnchorArrows(const Arrow arrows[9])
{
    for (int tag = 0; tag < 9; ++tag) {
        m_anchors[tag]->setText(arrowText(arrows[tag]));
        m_anchors[tag]->setChecked(arrows[tag] == eAnchor);
    }
}

// When finishField led here, m_checking is still set, so the focus lost to this alert does not
// start a second check.
void TpQtCanvasSizeController::showWidthCorrectionMessage(const awString::IString& title,
                                                          const awString::IString& message)
{
    showCorrection(title, message);
}

void TpQtCanvasSizeController::showHeightCorrectionMessage(const awString::IString& title,
                                                           const awString::IString& message)
{
    showCorrection(title, message);
}
