/*
 * Edits a text layer's text in a modal rich-text dialog. doModal turns the given text object into
 * the editor's document, selects it all and waits for OK or Cancel; getText then builds a new
 * object from the document, and getDialogPosition answers where the text area stood. The two tool
 * buttons change the selection's colour and font through replaceable chooser functions, and the
 * colour button's background follows the text under the cursor.
 */
#include "TpQtEditTextDialog.h"

#include "LayerTextObj.h"
#include "TpQtTextLayerText.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

TpQtEditTextDialog::TpQtEditTextDialog(QWidget* parent)
    : QDialog(parent),
      m_editor(new QTextEdit(this)),
      m_color(new QPushButton(this)),
      m_fonts(new QPushButton(tr("Fonts..."), this))
{
    setWindowTitle(tr("Text Layer"));
    setModal(true);
    m_editor->setObjectName(QStringLiteral("layerText"));
    m_editor->setAcceptRichText(true);
    m_editor->setMinimumSize(420, 200);
    m_color->setObjectName(QStringLiteral("textColor"));
    m_color->setFixedSize(44, 26);
    m_fonts->setObjectName(QStringLiteral("textFonts"));
    auto* tools = new QHBoxLayout;
    tools->addWidget(m_color);
    tools->addWidget(m_fonts);
    tools->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(m_editor, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The selection collapses to its start.
        QTextCursor cursor = m_editor->textCursor();
        if (cursor.hasSelection()) {
            cursor.setPosition(cursor.selectionStart());
            m_editor->setTextCursor(cursor);
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_color, &QPushButton::clicked, this, [this] {
        QColor colour = m_editor->textColor();
        // A chooser that answers false was cancelled, and the text and the button keep their
        // colour.
        if (!sColorChooser()(colour))
            return;
        m_editor->setTextColor(colour);
        showColor(colour);
    });
    connect(m_fonts, &QPushButton::clicked, this, [this] {
        QFont font = m_editor->currentFont();
        if (sFontChooser()(font))
            m_editor->setCurrentFont(font);
    });
    // Moving the cursor into differently coloured text changes the current format, and the button
    // follows.
    connect(m_editor, &QTextEdit::currentCharFormatChanged, this,
            [this](const QTextCharFormat& format) { showColor(format.foreground().color()); });
}

TpQtEditTextDialog::~TpQtEditTextDialog() = default;

// Made without a parent, so no Qt object deletes it; that is left to whoever holds the pointer.
TpEditTextLayerController::Dialog* TpQtEditTextDialog::sMake() { return new TpQtEditTextDialog; }

// Answers a reference to the stored function, so that a caller can put another in its place; the
// change holds for every dialog.
std::function<bool(QColor&)>& TpQtEditTextDialog::sColorChooser()
{
    static std::function<bool(QColor&)> chooser = [](QColor& colour) {
        const QColor chosen = QColorDialog::getColor(colour, nullptr, QString(), QColorDialog::ShowAlphaChannel);
        // Qt answers an invalid colour when its dialog is cancelled; the caller's colour is then
        // left as it was.
        if (!chosen.isValid())
            return false;
        colour = chosen;
        return true;
    };
    return chooser;
}

std::function<bool(QFont&)>& TpQtEditTextDialog::sFontChooser()
{
    static std::function<bool(QFont&)> chooser = [](QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font);
        if (ok)
            font = chosen;
        return ok;
    };
    return chooser;
}

void TpQtEditTextDialog::showColor(const QColor& colour)
{
    // The name has the form #AARRGGBB, so a translucent colour shows as such.
    m_color->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name(QColor::HexArgb)));
}

bool TpQtEditTextDialog::doModal(const LayerTextObj* text)
{
    TpQtTextLayerText::fill(*m_editor->document(), text);
    QTextCursor cursor(m_editor->document());
    // A cursor's format is that of the character before it, so it has to stand at the end to give
    // the last character's colour.
    cursor.movePosition(QTextCursor::End);
    // The colour button shows the last character's colour; the whole text is selected.
    showColor(cursor.charFormat().foreground().color());
    // The anchor stays at the end while the cursor goes to the start, which selects everything;
    // the first key typed replaces it.
    cursor.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
    m_editor->setFocus();
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    const bool ok = exec() == QDialog::Accepted;
    // The text area's top-left corner, with y up from the screen's bottom.
    const QPoint corner = m_editor->mapToGlobal(QPoint(0, 0));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // QRect's bottom is top + height - 1, hence the 1. On a screen 1080 high starting at 0, bottom
    // is 1080, and a corner at y 300 gives 780.
    const int bottom = screen != nullptr ? screen->geometry().bottom() + 1 : 0;
    m_dx = static_cast<float>(corner.x());
    m_dy = static_cast<float>(bottom - corner.y());
    return ok;
}

aw::Reference<LayerTextObj> TpQtEditTextDialog::getText() { return TpQtTextLayerText::toText(*m_editor->document()); }

// The values are those stored when doModal last ended, by OK or by Cancel, so call this after it.
void TpQtEditTextDialog::getDialogPosition(float& x, float& y)
{
    x = m_dx;
    y = m_dy;
}
