/*
 * Keeps a toolkit edit box and a Qt line edit in step. realizeImpl() creates the field, and until
 * then the other operations do nothing. Text, colour and font flow from the box to the field in
 * updateImpl(), while user edits and focus changes flow back through the box's notify calls. The
 * field is held by a QPointer, because a parent widget may delete it first.
 */
#include "awUIQtEditBox.h"

#include "awQtString.h"
#include "awUINativeControl.h"
#include "awUIQtUtil.h"
#include "awUIWindow.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace awUI {

QtEditBoxImpl::QtEditBoxImpl(EditBox* box, QWidget* parent) : QLineEdit(parent), m_box(box)
{
    setFrame(false);
    // textEdited fires for user edits but not for setText(), so text pushed by updateImpl() is not
    // reported back to the box.
    QObject::connect(this, &QLineEdit::textEdited, [this](QString const& text) {
        if (m_box)
            m_box->notifyTextChanged(awQtString::toIString(text));
    });
}

bool QtEditBoxImpl::isEditing() const
{
    return hasFocus() && window()->isActiveWindow();
}

void QtEditBoxImpl::focusInEvent(QFocusEvent* event)
{
    if (m_box)
        m_box->notifyActivated(true);
    QLineEdit::focusInEvent(event);
}

void QtEditBoxImpl::focusOutEvent(QFocusEvent* event)
{
    if (m_box)
        m_box->notifyActivated(false);
    QLineEdit::focusOutEvent(event);
}

void QtEditBoxImpl::paintEvent(QPaintEvent* event)
{
    // During editing QLineEdit paints itself, since the drawing below shows neither caret nor
    // selection. A field that has lost its box has no colours to ask for and takes the same path.
    if (isEditing() || !m_box) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect bounds = rect();
    if (Color* bk = m_box->bkColor())
        painter.fillRect(bounds, awUIQtUtil::toQColor(bk));
    // Without a border colour the outline takes the text's colour, as a field's frame would.
    painter.setPen(m_box->borderColor() ? awUIQtUtil::toQColor(m_box->borderColor()) : palette().color(QPalette::Text));
    // drawRect() with a one-wide pen reaches one past the rectangle's width and height. For a 100
    // by 20 field the 99 by 19 rectangle puts the outline on columns 0 to 99 and rows 0 to 19,
    // just inside.
    painter.drawRect(bounds.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    painter.drawText(QRect(3, 1, bounds.width() - 6, bounds.height() - 2), Qt::AlignLeft | Qt::AlignVCenter, text());
}

QtEditBox::QtEditBox(EditBox* box) : m_box(box) {}

QtEditBox::~QtEditBox()
{
    // The link is cut before the delete, so the field's handlers, which test m_box, report nothing
    // more to the box. If the parent widget has already deleted the field, the QPointer is null
    // and nothing is deleted twice.
    if (m_field) {
        m_field->forgetBox();
        delete m_field.data();
    }
}

QObject* QtEditBox::qtObject() const
{
    return m_field.data();
}

void QtEditBox::realizeImpl()
{
    // A second call keeps the existing field; after the parent has deleted it, a call makes a new
    // one.
    if (m_field || !m_box)
        return;
    QWidget* parent = qtWidgetOf(m_box->parentWnd());
    m_field = new QtEditBoxImpl(m_box, parent);
    setFrameImpl(m_box->getFrame());
    // Without a parent the field would appear as a window of its own, so it stays hidden.
    if (parent)
        m_field->show();
    activateImpl();
    updateImpl();
}

void QtEditBox::raiseImpl()
{
    if (m_field && m_field->parentWidget())
        m_field->show();
}

void QtEditBox::hideImpl()
{
    if (!m_field)
        return;
    // The keyboard goes on to the next widget, which ends the editing.
    if (m_field->hasFocus())
        if (QWidget* next = m_field->nextInFocusChain(); next && next != m_field)
            next->setFocus(Qt::TabFocusReason);
    m_field->hide();
}

void QtEditBox::setFrameImpl(Rectangle const& frame)
{
    if (!m_field)
        return;
    m_field->setGeometry(awUIQtUtil::toControlRect(frame, m_field->parentWidget()));
    if (m_field->isVisible())
        m_field->repaint();
}

void QtEditBox::updateImpl()
{
    if (!m_field)
        return;
    const QString text = awQtString::fromIString(m_box->text());
    // setText() moves the caret to the end and drops the selection and undo history, so equal text
    // is left alone.
    if (m_field->text() != text)
        m_field->setText(text);
    // With no text colour the palette stays as it is, including a colour set by an earlier update.
    if (Color* color = m_box->textColor()) {
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Text, awUIQtUtil::toQColor(color));
        m_field->setPalette(palette);
    }
    QFont font(awQtString::fromIString(m_box->fontName()));
    // Qt accepts only point sizes above 0; otherwise the font keeps its default size.
    if (m_box->fontSize() > 0)
        font.setPointSizeF(m_box->fontSize());
    m_field->setFont(font);
    m_field->update();
}

void QtEditBox::displayImpl()
{
    // repaint() draws at once, whereas the update() in updateImpl() only schedules a paint.
    if (m_field && m_field->isVisible())
        m_field->repaint();
}

void QtEditBox::activateImpl()
{
    if (m_field && !m_field->hasFocus())
        m_field->setFocus(Qt::OtherFocusReason);
}

void QtEditBox::deactivateImpl()
{
    if (m_field && m_field->hasFocus())
        m_field->clearFocus();
}

void QtEditBox::selectTextImpl(int start, int end)
{
    if (!m_field)
        return;
    const int n = static_cast<int>(m_field->text().size());
    // In a text of 5 characters, 2 to 9 becomes 2 to 5 and selects three. 4 to 1 becomes 4 to 4,
    // which selects nothing and puts the caret at 4. A start of -1 puts it at 5, whatever the end.
    const int s = start == -1 ? n : std::clamp(start, 0, n);
    const int e = end == -1 ? n : std::clamp(end, s, n);
    activateImpl();
    if (e > s)
        m_field->setSelection(s, e - s);
    else
        m_field->setCursorPosition(s);
}

} // namespace awUI
