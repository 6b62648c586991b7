#pragma once
// A pane text item the user renames in place: a double click hides the drawn text and puts the
// pane's shared edit box over the item (on the next turn of the run loop); when the edit box
// loses its activation the edited text is reported through textEditedSignal and the drawn text
// comes back. The item never changes its own text: the receiver decides and calls
// setContentText. Without an edit box nothing edits. Main thread only.

#include "TpPanItems.h"
#include "awReference.h"
#include "awRTBSignal.h"

class TpPane;
namespace awUI {
class EditBox;
class Timer;
} // namespace awUI

class TpPanEditableTextItem : public TpPanTextItem {
public:
    TpPanEditableTextItem(awString::CString const& name, aw::Reference<awUI::EditBox> const& editBox, TpPane* pane);
    ~TpPanEditableTextItem() override;

    // Stored; they take effect at the next setContentText or edit.
    void setTextColor(awUI::Color* colour);
    void setFontName(awString::IString const& name) { m_fontName = name; }
    void setFontSize(int size) { m_fontSize = size; }
    void setFontSizeForDrawImage(int size) { m_drawnFontSize = size; }
    // Stores the text and draws it (left aligned, the drawn size, the font and colour).
    void setContentText(awString::IString const& text);
    awString::IString const& contentText() const { return m_content; }

    // A double click starts the edit (true); another initial press emits pressedSignal and goes
    // on to the pane (false).
    bool onMouseEvent(awUI::MouseEvent& event) override;
    // The edit begins: the item hides, the edit box shows over it.
    void onSetFocus(awUI::Timer* timer);
    // The edit box takes the item's colours, text, font name and edit font size.
    void bindEditbox();
    // A deactivation ends the edit.
    void onActivated(awUI::EditBox* box, bool active);
    // done: deactivates the edit box, which ends the edit.
    void onDone(bool done);

    bool isEditing() const { return m_editing; }
    awUI::EditBox* editBox() const { return m_editBox.get(); }
    awUI::Timer* focusTimer() const { return m_focusTimer.get(); }
    int fontSize() const { return m_fontSize; }
    int drawnFontSize() const { return m_drawnFontSize; }
    awString::IString const& fontName() const { return m_fontName; }

    awRTB::Signal2Args<TpPanEditableTextItem const*, awString::IString const&> textEditedSignal;
    awRTB::SignalArg<TpPanEditableTextItem const*> pressedSignal;

private:
    TpPane* m_pane;
    aw::Reference<awUI::EditBox> m_editBox;
    bool m_editing = false;
    aw::Reference<awUI::Color> m_textColor;
    aw::Reference<awUI::Color> m_bkColor;
    aw::Reference<awUI::Color> m_borderColor;
    awString::IString m_content;
    awString::IString m_fontName{L"Helvetica"};
    int m_fontSize = 18;
    int m_drawnFontSize = 18;
    aw::Reference<awUI::Timer> m_focusTimer;
    awRTB::Connection* m_activation = nullptr;
};
