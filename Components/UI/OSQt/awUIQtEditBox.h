#pragma once
// A toolkit edit box as a QLineEdit placed in its window's panel above the pane view. Every
// edit the user makes reports the whole text; gaining and losing the focus report the start and
// end of editing. While not being edited the field draws itself in the toolkit's colours: the
// background, a one-point outline, the text inset 3 points left and right, 1 top and bottom.

#include "awUIQtToolkitImpl.h"
#include "awUIToolkitImpl.h"

#include <QLineEdit>
#include <QPointer>

namespace awUI {

class EditBox;
class QtEditBox;

class QtEditBoxImpl : public QLineEdit {
public:
    QtEditBoxImpl(EditBox* box, QWidget* parent);
    void forgetBox() { m_box = nullptr; }
    // Whether the field is being edited (it has the keyboard in the active window).
    bool isEditing() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    EditBox* m_box;
};

class QtEditBox : public ToolkitEditBoxImpl, public QtToolkitImpl {
public:
    explicit QtEditBox(EditBox* box);
    ~QtEditBox() override;

    void realizeImpl() override;
    void raiseImpl() override;
    void hideImpl() override;
    void setFrameImpl(Rectangle const& frame) override;
    void updateImpl() override;
    void displayImpl() override;
    void activateImpl() override;
    void deactivateImpl() override;
    // Selects from start to end (-1 meaning the end of the text for either), both kept within the
    // text and the end not before the start; editing begins.
    void selectTextImpl(int start, int end);
    QObject* qtObject() const override;
    QtEditBoxImpl* field() const { return m_field.data(); }

private:
    EditBox* m_box;
    QPointer<QtEditBoxImpl> m_field;
};

} // namespace awUI
