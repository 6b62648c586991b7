#pragma once
// The box of the brush editor's standard view that switches a marker-colour marker into
// colourless-blender mode: a frame holding the picture "palette_colorless_blender" (46 by 46, at
// the left, centred vertically) and a check box titled "Colorless Blender mode" (localised), its
// text right-aligned with the box on its right, filling the rest of the width less 3. Main thread.

#include <QFrame>

#include <functional>

class QCheckBox;
class QLabel;

class TpFerloColorlessBlenderBox : public QFrame {
public:
    // 273 by 74.
    static QSize suggestedSize();

    explicit TpFerloColorlessBlenderBox(const QRect& frame, QWidget* parent = nullptr);

    // Called with the new state whenever the user toggles the check box.
    void connect(std::function<void()> action);
    void setChecked(bool on);
    // True only when fully checked (a partial state answers false).
    bool checked() const;

    QCheckBox* checkBox() const { return m_checkBox; }
    QLabel* imageView() const { return m_imageView; }

private:
    QLabel* m_imageView;
    QCheckBox* m_checkBox;
};
