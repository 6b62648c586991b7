/*
 * Runs the in-place edit of a text item as a small cycle. A double click starts a zero-delay
 * timer, its tick enters onSetFocus, which hides the item and lays the edit box over it, and the
 * box's deactivation enters onActivated, which restores the item and sends the text out. m_editing
 * marks the time between the two, and m_activation holds the connection to the box for just that
 * time.
 */
#include "TpPanEditableTextItem.h"

#include "TpPane.h"
#include "TpPaneUtil.h"
#include "awUIColor.h"
#include "awUIEvent.h"
#include "awUINativeControl.h"
#include "awUITimer.h"

TpPanEditableTextItem::TpPanEditableTextItem(awString::CString const& name, aw::Reference<awUI::EditBox> const& editBox,
                                             TpPane* pane)
    : TpPanTextItem(name), m_pane(pane), m_editBox(editBox), m_textColor(awUI::Color::fromRGBA(0, 0, 0, 255)),
      m_bkColor(awUI::Color::fromRGBA(255, 255, 255, 255)), m_borderColor(awUI::Color::fromRGBA(146, 175, 207, 255)),
      m_focusTimer(new awUI::Timer(0))
{
    m_focusTimer->setRepeating(false);
    m_focusTimer->tickSignal.connect(this, &TpPanEditableTextItem::onSetFocus, client());
}

// A double click may have left the timer pending; it is stopped so that no tick is due while the
// item goes away.
TpPanEditableTextItem::~TpPanEditableTextItem() { m_focusTimer->stop(); }

void TpPanEditableTextItem::setTextColor(awUI::Color* colour) { m_textColor = colour; }

void TpPanEditableTextItem::setContentText(awString::IString const& text)
{
    m_content = text;
    setText(text, static_cast<float>(m_drawnFontSize), m_fontName, m_textColor.get(), eLeft);
}

bool TpPanEditableTextItem::onMouseEvent(awUI::MouseEvent& event)
{
    if (event.isDoubleClick()) {
        m_focusTimer->start();
        return true;
    }
    if (event.isInitialPress())
        pressedSignal.send(this);
    return false;
}

void TpPanEditableTextItem::onSetFocus(awUI::Timer* timer)
{
    if (timer != nullptr)
        timer->stop();
    if (!m_editBox)
        return;
    m_editing = true;
    setHitable(false);
    setVisible(false);
    if (m_pane != nullptr)
        m_pane->updateItem(this, true, true);
    // Connected once per edit and before the box is activated, so that its deactivation cannot be
    // missed.
    if (m_activation == nullptr)
        m_activation = m_editBox->activatedSignal.connect(this, &TpPanEditableTextItem::onActivated, client());
    awUI::Rectangle r;
    (void)TpPaneUtil::itemRegion(m_pane, this, r);
    const int th = TpPanTextItemRep::getTextHeight(m_content, static_cast<float>(m_drawnFontSize), m_fontName);
    bindEditbox();
    // Half of the height the text does not need is taken off, with the origin unchanged: a region
    // 30 high with text 20 high gives a box of 30 - (30 - 20) * 0.5 = 25.
    m_editBox->setFrame(awUI::Rectangle(r.x(), r.y(), r.width(), r.height() - (r.height() - th) * 0.5));
    m_editBox->activate(true);
    m_editBox->show(true);
    m_editBox->update();
}

void TpPanEditableTextItem::bindEditbox()
{
    if (!m_editBox)
        return;
    m_editBox->setTextColor(m_textColor.get());
    m_editBox->setBkColor(m_bkColor.get());
    m_editBox->setBorderColor(m_borderColor.get());
    m_editBox->setText(m_content);
    m_editBox->setFontName(m_fontName);
    m_editBox->setFontSize(static_cast<float>(m_fontSize));
}

void TpPanEditableTextItem::onActivated(awUI::EditBox* box, bool active)
{
    if (active || !m_editing)
        return;
    // The box is shared, so the connection is given up when the edit ends; otherwise edits of
    // other items would call in here too.
    if (m_activation != nullptr && m_editBox) {
        m_editBox->activatedSignal.disconnect(m_activation);
        m_activation = nullptr;
    }
    // Cleared before the box is hidden, so that a further deactivation during the steps below
    // returns at the top and the text is sent once.
    m_editing = false;
    setHitable(true);
    setVisible(true);
    awUI::EditBox* edit = box != nullptr ? box : m_editBox.get();
    if (edit != nullptr)
        edit->show(false);
    const awString::IString text = edit != nullptr ? edit->text() : awString::IString();
    textEditedSignal.send(this, text);
    if (m_pane != nullptr)
        m_pane->updateItem(this, true, true);
}

void TpPanEditableTextItem::onDone(bool done)
{
    if (done && m_editBox)
        m_editBox->activate(false);
}
