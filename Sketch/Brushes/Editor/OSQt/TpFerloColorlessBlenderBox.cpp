/*
 * Draws a framed picture beside a check box and reports the user's clicks to one callback. The
 * constructor lays both children out from the frame's contents rectangle, connect() ties the
 * callback to the check box, and setChecked() and checked() write and read its state. Setting the
 * state from code does not run the callback, since clicked comes from user action alone.
 */
#include "TpFerloColorlessBlenderBox.h"

#include "TpQtBrushEditorImages.h"

#include "awResourceManager.h"
#include "awQtString.h"

#include <QCheckBox>
#include <QLabel>

QSize TpFerloColorlessBlenderBox::suggestedSize() { return QSize(273, 74); }

TpFerloColorlessBlenderBox::TpFerloColorlessBlenderBox(const QRect& frame, QWidget* parent) : QFrame(parent)
{
    setGeometry(frame);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // Read after the frame style is set, because the border shrinks the contents rectangle.
    const QRect content = contentsRect();
    const int x = content.x();
    const int w = content.width();
    const int m = content.height() / 2;
    m_imageView = new QLabel(this);
    m_imageView->setGeometry(x, content.y() + m - 23, 46, 46);
    m_imageView->setPixmap(TpQtBrushEditorImages::load(awString::IString(L"palette_colorless_blender.png"),
                                                       TpQtBrushEditorImages::scaleOf(this)));
    m_checkBox = new QCheckBox(this);
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    m_checkBox->setText(
        awQtString::fromIString(awResourceManager::_theOne->localizedString(awString::IString(L"Colorless Blender mode"))));
    // The title right-aligned, the box on its right.
    m_checkBox->setLayoutDirection(Qt::RightToLeft);
    m_checkBox->setGeometry(x + 49, content.y() + m - 9, w - 3 - (x + 49), 18);
}

void TpFerloColorlessBlenderBox::connect(std::function<void()> action)
{
    // The member named connect hides QObject's, hence the qualified call.
    QObject::connect(m_checkBox, &QCheckBox::clicked, m_checkBox, [action = std::move(action)](bool) { action(); });
}

void TpFerloColorlessBlenderBox::setChecked(bool on) { m_checkBox->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

bool TpFerloColorlessBlenderBox::checked() const { return m_checkBox->checkState() == Qt::Checked; }
