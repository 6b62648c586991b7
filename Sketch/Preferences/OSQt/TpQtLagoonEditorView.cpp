/*
 * Shows the lagoon editor page and turns mouse presses into calls on TpLagoonEditorController,
 * which holds the lagoon and its menus. The child views convert a press to points with y up, or to
 * a button's index, and pass it to TpQtLagoonEditorView; that asks the controller and redraws what
 * the answer calls for. The command list works both ways: a picked menu item selects its row, and
 * a chosen row gives the item its command. m_loading keeps the first from setting off the second.
 */
#include "TpQtLagoonEditorView.h"

#include "TpLagoonEditorController.h"
#include "TpMMControls.h"

#include "TpPenEvent.h"
#include "awMarkItem.h"
#include "awMarkMenu.h"
#include "awQtImageConversions.h"
#include "awQtMarkRender.h"
#include "awQtString.h"
#include "ilSPMemoryImg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// The view's backing scale: the pictures are made for it.
float backingScale(const QWidget* widget)
{
    // Only two scales are used, so a ratio in between takes the larger pictures: 1.25 and 1.5 both
    // give 2.
    const qreal ratio = widget->devicePixelRatioF();
    return ratio > 1.0 ? 2.0f : 1.0f;
}

// The scale goes into the conversion, and callers take the size in points from the pixmap's
// deviceIndependentSize, not its pixel size.
QPixmap pixmapOf(ilSPMemoryImg* image, float scale)
{
    QImage picture = awQtImageConversions::fromIlSPMemoryImg(image, scale, true, true, false, true);
    return QPixmap::fromImage(picture);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TpQtLagoonView::TpQtLagoonView(TpQtLagoonEditorView* editor) : m_editor(editor)
{
    // Keeps the picture's corner on the widget's corner, so that a mouse position is also a
    // position in the picture.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TpQtLagoonView::mousePressEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    // Qt counts y down from the top and the controller up from the bottom: in a view 200 high, a
    // press at y = 10 is passed on as 190.
    m_editor->onLagoonPenDown(static_cast<float>(p.x()), static_cast<float>(height() - p.y()));
}

// ---------------------------------------------------------------------------------------------

TpQtMMOverlaysView::TpQtMMOverlaysView(TpQtLagoonEditorView* editor) : m_editor(editor)
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kCount; ++i) {
        m_buttons[i] = new QToolButton(this);
        m_buttons[i]->setAutoRaise(true);
        m_buttons[i]->setObjectName(QStringLiteral("overlay%1").arg(i));
        // Five buttons to a row: index 7 goes to row 1, column 2.
        layout->addWidget(m_buttons[i], i / 5, i % 5);
        connect(m_buttons[i], &QToolButton::clicked, this, [this, i] { m_editor->onOverlaysPenDown(static_cast<unsigned>(i)); });
    }
}

void TpQtMMOverlaysView::setOverlayImage(ilSPMemoryImg* image, unsigned index)
{
    // The caller counts up to the controller's number of overlays, not kCount, so the index is
    // checked before it reaches the array. A null image leaves the button as it was.
    if (!image || index >= kCount)
        return;
    const float scale = backingScale(this);
    const QPixmap pixmap = pixmapOf(image, scale);
    // The button shows the picture at its size in points.
    m_buttons[index]->setIcon(QIcon(pixmap));
    m_buttons[index]->setIconSize(pixmap.deviceIndependentSize().toSize());
}

// ---------------------------------------------------------------------------------------------

TpQtMMItemsView::TpQtMMItemsView(TpQtLagoonEditorView* editor) : m_editor(editor) { setFixedSize(180, 180); }

// The pointer is kept for painting, so this is called again whenever the selected menu may have
// changed. The command list must already be filled, or there is no row to select.
void TpQtMMItemsView::setMM(awMarkMenu* menu)
{
    m_menu = menu;
    update();
    if (menu && menu->currentItem())
        m_editor->selectRowForCommand(static_cast<std::uint32_t>(menu->currentItem()->command()));
}

void TpQtMMItemsView::paintEvent(QPaintEvent*)
{
    // The model always gives the view a menu; without one there is nothing to draw.
    if (!m_menu)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The centre of the view is the origin here, the same one mousePressEvent measures from; the
    // two must agree for a press to hit the item drawn there.
    awQtMarkRender render(&painter, static_cast<float>(width()) / 2.0f, static_cast<float>(height()) / 2.0f,
                          static_cast<float>(height()), this);
    for (int i = 0; i < m_menu->itemCount(); ++i)
        if (awMarkItem* item = m_menu->item(i))
            item->draw(render, false);
}

void TpQtMMItemsView::mousePressEvent(QMouseEvent* event)
{
    // Measured from the centre with y up: in the 180 by 180 view a press at (120, 60) becomes (30,
    // 30).
    const QPointF p = event->position();
    m_editor->onMMItemsPenDown(static_cast<float>(p.x() - width() / 2.0),
                               static_cast<float>((height() - p.y()) - height() / 2.0));
}

// ---------------------------------------------------------------------------------------------

TpQtLagoonEditorView::TpQtLagoonEditorView(TpLagoonEditorController* model, QWidget* parent)
    : QWidget(parent), m_controller(model)
{
    m_lagoon = new TpQtLagoonView(this);
    m_overlays = new TpQtMMOverlaysView(this);
    m_items = new TpQtMMItemsView(this);
    m_commands = new QListView(this);
    m_model = new QStandardItemModel(this);
    m_commands->setModel(m_model);
    m_commands->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_commands->setSelectionMode(QAbstractItemView::SingleSelection);
    m_commands->setObjectName(QStringLiteral("commands"));

    // The picture with the picked menu's items beside it, the stock pictures below them, the
    // command list on the right.
    auto* top = new QHBoxLayout;
    top->addWidget(m_lagoon, 0, Qt::AlignTop);
    top->addWidget(m_items, 0, Qt::AlignTop);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(m_overlays);
    left->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left);
    layout->addWidget(m_commands, 1);

    // The list is filled before setMM, which looks up a row in it. The signal is connected last,
    // so nothing done while building reaches onCommandChosen. It belongs to the selection model
    // made by setModel, so later reloads refill the same model and do not set a new one.
    setLagoonImage();
    setOverlays();
    loadCmdsText();
    m_items->setMM(m_controller->GetSelectedMM());
    connect(m_commands->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { onCommandChosen(); });
}

void TpQtLagoonEditorView::setLagoonImage()
{
    const float scale = backingScale(this);
    // The cast gives null both for no image and for an image of another kind; both end in the
    // message and an empty view.
    auto* image = dynamic_cast<ilSPMemoryImg*>(m_controller->GetLagoonImage(scale));
    if (!image) {
        // The lagoon's pictures are part of the program: a missing one is a broken installation.
        std::fprintf(stderr, "Lagoon Editor: couldn't get lagoon image\n");
        m_lagoon->clear();
        return;
    }
    const QPixmap pixmap = pixmapOf(image, scale);
    m_lagoon->setPixmap(pixmap);
    // The view is made exactly as high as the picture, which mousePressEvent relies on when it
    // turns y over.
    m_lagoon->setFixedSize(pixmap.deviceIndependentSize().toSize());
}

void TpQtLagoonEditorView::setOverlays()
{
    for (int i = 0; i < m_controller->GetOverlaysCount(); ++i)
        m_overlays->setOverlayImage(m_controller->GetOverlayImage(static_cast<unsigned>(i)), static_cast<unsigned>(i));
}

void TpQtLagoonEditorView::loadCmdsText()
{
    // While this is set onCommandChosen returns at once, so refilling the list cannot change the
    // menu item's command.
    m_loading = true;
    m_model->clear();
    const aw::map<std::uint32_t, TpMMCmdInfo>& cmds = m_controller->GetCmdsInfo();
    // Every row position exists; one no command claims stays empty.
    int rows = static_cast<int>(cmds.size());
    // Orders may have gaps: five commands with a highest order of 7 need 8 rows.
    for (const auto& pair : cmds)
        rows = std::max(rows, pair.second.order + 1);
    for (int r = 0; r < rows; ++r) {
        auto* row = new QStandardItem();
        // A command of 0 marks a row that stands for none; onCommandChosen ignores it.
        row->setData(0, kCommandRole);
        row->setFlags(Qt::ItemIsEnabled);
        m_model->appendRow(row);
    }
    for (const auto& pair : cmds) {
        // An order without a row, such as a negative one, gives null and the command is left out.
        QStandardItem* row = m_model->item(pair.second.order);
        if (!row)
            continue;
        row->setText(awQtString::fromIString(pair.second.label));
        row->setData(static_cast<uint>(pair.first), kCommandRole);
        // Section headings and empty rows cannot be chosen.
        const bool command = TpMMControls::sIsValidCmd(pair.first);
        row->setFlags(command ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
        // The list is narrower than its longer names: the pointer resting on one reads it whole.
        if (command)
            row->setToolTip(row->text().trimmed());
    }
    m_loading = false;
}

void TpQtLagoonEditorView::selectRowForCommand(std::uint32_t command)
{
    const aw::map<std::uint32_t, TpMMCmdInfo>& cmds = m_controller->GetCmdsInfo();
    // A command that is not in the list leaves the selection where it was.
    const TpMMCmdInfo* info = cmds.findValue(command);
    if (!info || !m_model->item(info->order))
        return;
    const QModelIndex index = m_model->index(info->order, 0);
    // This selection only shows what the item already has, so it must not go back to the
    // controller as a new choice.
    m_loading = true;
    m_commands->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    m_commands->setCurrentIndex(index);
    m_loading = false;
    m_commands->scrollTo(index);
}

void TpQtLagoonEditorView::onCommandChosen()
{
    if (m_loading)
        return;
    // A selection change also comes when the selection is cleared, and then there is no row to
    // read.
    const QModelIndexList chosen = m_commands->selectionModel()->selectedIndexes();
    if (chosen.isEmpty())
        return;
    const uint command = chosen.first().data(kCommandRole).toUInt();
    if (command > 0) {
        m_controller->OnSelectedRowChange(command);
        // The selected item now has another command, so the menu's items are drawn again.
        m_items->update();
    }
}

void TpQtLagoonEditorView::onOverlaysPenDown(unsigned index)
{
    if (m_controller->OnOverlaysPenDown(index))
        setLagoonImage();
}

void TpQtLagoonEditorView::onLagoonPenDown(float x, float y)
{
    // A press that changes nothing answers false and draws nothing. Otherwise the selected menu
    // may be another one, so its items, its row in the list and the stock pictures are all brought
    // up to date.
    if (m_controller->OnPenDown(TpPenEvent(x, y, 0.0f, 0u, TpPenEvent::eDeviceMouse, 1.0f))) {
        setLagoonImage();
        m_items->setMM(m_controller->GetSelectedMM());
        setOverlays();
    }
}

void TpQtLagoonEditorView::onMMItemsPenDown(float x, float y)
{
    // When the controller takes the press, setMM also moves the command list to the current item's
    // command. The items are redrawn either way.
    if (m_controller->OnMMItemsPenDown(TpPenEvent(x, y, 0.0f, 0u, TpPenEvent::eDeviceMouse, 1.0f)))
        m_items->setMM(m_controller->GetSelectedMM());
    m_items->update();
}

void TpQtLagoonEditorView::onReset()
{
    m_controller->OnReset();
    refresh();
}

void TpQtLagoonEditorView::refresh()
{
    setLagoonImage();
    loadCmdsText();
    // This comes after loadCmdsText because emptying the list drops its selection, and setMM
    // selects the current item's row again.
    m_items->setMM(m_controller->GetSelectedMM());
}
