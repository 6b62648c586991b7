#pragma once
// The lagoon page of the preferences: the lagoon picture with the six menu buttons (a click
// picks a menu), ten stock button pictures (a click gives one to the picked menu), the picked
// menu's items (a click picks an item) and the list of every command (a choice gives the item
// that command). Each click goes to the lagoon editor's model and the views refresh from it.
// Main thread only.

#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <cstdint>

class awMarkMenu;
class QListView;
class QStandardItemModel;
class TpLagoonEditorController;
class TpQtLagoonEditorView;

// The lagoon picture; a click goes to the model in points with y up.
class TpQtLagoonView final : public QLabel {
public:
    explicit TpQtLagoonView(TpQtLagoonEditorView* editor);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    TpQtLagoonEditorView* m_editor;
};

// The ten stock button pictures, each a tool button whose number is its index.
class TpQtMMOverlaysView final : public QWidget {
public:
    static constexpr int kCount = 10;
    explicit TpQtMMOverlaysView(TpQtLagoonEditorView* editor);
    // Shows image (the model's; copied) on button index; nothing for null or an index above 9.
    void setOverlayImage(class ilSPMemoryImg* image, unsigned index);
    QToolButton* button(int index) const { return m_buttons[index]; }

private:
    TpQtLagoonEditorView* m_editor;
    QToolButton* m_buttons[kCount] = {};
};

// The picked menu's items drawn round the view's centre; a click picks the item under it.
class TpQtMMItemsView final : public QWidget {
public:
    explicit TpQtMMItemsView(TpQtLagoonEditorView* editor);
    void setMM(awMarkMenu* menu);
    awMarkMenu* menu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TpQtLagoonEditorView* m_editor;
    awMarkMenu* m_menu = nullptr;
};

class TpQtLagoonEditorView final : public QWidget {
public:
    // The role of a command row's id in the list model.
    static constexpr int kCommandRole = Qt::UserRole + 1;

    TpQtLagoonEditorView(TpLagoonEditorController* model, QWidget* parent = nullptr);

    void setLagoonImage();
    void setOverlays();
    void loadCmdsText();
    // Selects and shows the row of command; nothing for a command the list lacks.
    void selectRowForCommand(std::uint32_t command);
    void onOverlaysPenDown(unsigned index);
    // Positions in points, y up: on the picture, and about the items view's centre.
    void onLagoonPenDown(float x, float y);
    void onMMItemsPenDown(float x, float y);
    // The model back to the factory lagoon, and every view with it.
    void onReset();
    // Every view from the model again (after a reset the dialog ran).
    void refresh();

    TpQtLagoonView* lagoonView() const { return m_lagoon; }
    TpQtMMOverlaysView* overlaysView() const { return m_overlays; }
    TpQtMMItemsView* itemsView() const { return m_items; }
    QListView* commandList() const { return m_commands; }
    QStandardItemModel* commandModel() const { return m_model; }
    TpLagoonEditorController* model() const { return m_controller; }

private:
    void onCommandChosen();

    TpLagoonEditorController* m_controller;
    TpQtLagoonView* m_lagoon = nullptr;
    TpQtMMOverlaysView* m_overlays = nullptr;
    TpQtMMItemsView* m_items = nullptr;
    QListView* m_commands = nullptr;
    QStandardItemModel* m_model = nullptr;
    bool m_loading = false;
};
