/*
 * Asks for a brush set's name and blocks until it is answered. sRun makes a new dialog for each
 * request and leaves the work to doModal, which fills the field, sizes and places the window, and
 * then runs it. The caller's name is both the text first shown and the result, and is written only
 * after OK.
 */
#include "TpQtBrushSetNameEditorDialog.h"

#include "TpBrushPaletteController.h"
#include "awQtScreen.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

TpQtBrushSetNameEditorDialog::TpQtBrushSetNameEditorDialog(QWidget* parent)
    : QDialog(parent), m_name(new QLineEdit(this))
{
    setWindowTitle(tr("Brush Set Name"));
    setModal(true);
    m_name->setObjectName(QStringLiteral("brushSetName"));
    m_name->setMinimumWidth(220);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_name);
    layout->addWidget(buttons);
}

bool TpQtBrushSetNameEditorDialog::doModal(int x, int y, awString::IString& name)
{
    m_name->setText(QString::fromUtf8(name.asUTF8()));
    m_name->selectAll();
    // The size has to be settled before the placing below, because centring works from the frame's
    // width and height.
    adjustSize();
    // One missing coordinate is enough to centre the dialog; the other is then ignored.
    if (x != TpBrushPaletteController::kNoCorner && y != TpBrushPaletteController::kNoCorner) {
        move(x, y);
    } else {
        QRect area;
        if (const QWidget* window = awQtScreen::dialogParent())
            area = window->frameGeometry();
        else if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        if (area.isValid()) {
            QRect frame = frameGeometry();
            frame.moveCenter(area.center());
            move(frame.topLeft());
        }
    }
    if (exec() != QDialog::Accepted)
        return false;
    name = awString::IString(m_name->text().toUtf8().constData(), awString::eUTF8);
    return true;
}

bool TpQtBrushSetNameEditorDialog::sRun(awString::IString& name, int x, int y)
{
    TpQtBrushSetNameEditorDialog dialog;
    return dialog.doModal(x, y, name);
}
