/*
 * Runs a modal Qt dialog on behalf of a portable base controller. doModal builds the dialog on the
 * stack, publishes it through m_dialog, lets onInitDialog fill it and then enters the event loop.
 * Clicks and selection changes go from the widgets to the inherited handlers, which can read and
 * change the dialog through the overrides here. Those overrides test m_dialog first, because it is
 * null unless doModal is running or a caller has attached a dialog.
 */
#include "TpQtBrushPersonalizationController.h"

#include "TpQtBrushEditorImages.h"

#include "awQtString.h"
#include "awResourceManager.h"
#include "awUIQtFakeMainWindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using awString::IString;

namespace {

TpBrushPersonalizationController* makeQtPersonalization() { return new TpQtBrushPersonalizationController(); }

// One hook is shared by all controllers. The static is built on first use, so the hook can be set
// at any time, even before the first dialog exists.
TpQtBrushPersonalizationController::ShownHook& personalizationShownHook()
{
    static TpQtBrushPersonalizationController::ShownHook s_hook;
    return s_hook;
}

QString personalizationText(const wchar_t* english)
{
    // A text may be asked for before there is a resource manager, so one is made on demand; the
    // next statement dereferences it.
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    return awQtString::fromIString(awResourceManager::_theOne->localizedString(IString(english)));
}

// The fixed size keeps the layout still when a well's picture is replaced or cleared.
QLabel* personalizationWell(QWidget* parent)
{
    auto* well = new QLabel(parent);
    well->setFixedSize(56, 56);
    well->setAlignment(Qt::AlignCenter);
    well->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return well;
}

} // namespace

// --- The dialog

TpQtBrushPersonalizationDialog::TpQtBrushPersonalizationDialog(TpQtBrushPersonalizationController* controller,
                                                               QWidget* parent)
    : QDialog(parent), m_controller(controller)
{
    setWindowTitle(personalizationText(L"Personalize Brush"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(personalizationText(L"Name:"), this));
    m_name = new QLineEdit(this);
    layout->addWidget(m_name);
    layout->addWidget(new QLabel(personalizationText(L"Icon:"), this));
    m_icons = new QListWidget(this);
    m_icons->setSelectionMode(QAbstractItemView::SingleSelection);
    m_icons->setMinimumHeight(140);
    layout->addWidget(m_icons);
    auto* wells = new QGridLayout();
    m_normal = personalizationWell(this);
    m_rolledOver = personalizationWell(this);
    m_pressed = personalizationWell(this);
    // The two arrays run in parallel: index i puts a well in row 0 and its caption below it in row
    // 1 of the same column.
    const wchar_t* captions[3] = {L"Normal", L"Rolled Over", L"Pressed"};
    QLabel* all[3] = {m_normal, m_rolledOver, m_pressed};
    for (int i = 0; i < 3; ++i) {
        wells->addWidget(all[i], 0, i, Qt::AlignCenter);
        wells->addWidget(new QLabel(personalizationText(captions[i]), this), 1, i, Qt::AlignCenter);
    }
    layout->addLayout(wells);
    m_useTexture = new QCheckBox(personalizationText(L"Use the brush texture as the icon"), this);
    layout->addWidget(m_useTexture);
    auto* buttons = new QDialogButtonBox(this);
    m_help = buttons->addButton(QDialogButtonBox::Help);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    // Return pressed in the name field therefore acts as OK.
    m_ok->setDefault(true);
    layout->addWidget(buttons);

    // The dialog closes only if onOKClicked returns true; a refusal leaves it open with its
    // contents as they are. Without a controller OK just accepts.
    connect(m_ok, &QPushButton::clicked, this, [this]() {
        if (m_controller == nullptr || m_controller->onOKClicked())
            accept();
    });
    // The controller hears of the cancel before reject() ends the event loop, while m_dialog is
    // still set.
    connect(m_cancel, &QPushButton::clicked, this, [this]() {
        if (m_controller != nullptr)
            m_controller->onCancelClicked();
        reject();
    });
    connect(m_help, &QPushButton::clicked, this, [this]() {
        if (m_controller != nullptr)
            m_controller->onHelpClicked();
    });
    // clicked is not emitted by setChecked, so setTextureIconChecked can be called from the logic
    // without coming back into onTextureIconSelected.
    connect(m_useTexture, &QCheckBox::clicked, this, [this](bool) {
        if (m_controller != nullptr)
            m_controller->onTextureIconSelected(m_useTexture->checkState() != Qt::Unchecked);
    });
    // Unlike the check box's signal, this one also fires for changes made in code, so
    // selectIconInList and clearSelectionInList can re-enter the logic here.
    connect(m_icons, &QListWidget::itemSelectionChanged, this, [this]() {
        if (m_controller != nullptr)
            m_controller->onIconListSelectionChanged();
    });
}

QString TpQtBrushPersonalizationDialog::brushIcon() const
{
    // Row 0 is recognised by its position and not by its text, so its caption may be translated.
    // It is reported as empty, and setBrushIcon maps empty back to row 0.
    const QList<QListWidgetItem*> selected = m_icons->selectedItems();
    if (selected.isEmpty() || m_icons->row(selected.front()) == 0)
        return QString();
    return selected.front()->text();
}

void TpQtBrushPersonalizationDialog::setBrushIcon(const QString& name)
{
    // An empty list has no row 0 to fall back to.
    if (m_icons->count() == 0)
        return;
    // In a list of Default, A and B, "B" gives row 2 and an unlisted "C" stays at 0. The search
    // starts at 1, so the caption of row 0 is not matched as a name; of duplicates the first wins.
    int row = 0;
    if (!name.isEmpty())
        for (int i = 1; i < m_icons->count(); ++i)
            if (m_icons->item(i)->text() == name) {
                row = i;
                break;
            }
    // The explicit command selects the row even when it is already the current one, as it can be
    // after clearSelection, which leaves the current row in place.
    m_icons->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    m_icons->scrollToItem(m_icons->item(row));
}

int TpQtBrushPersonalizationDialog::viewScale() const { return TpQtBrushEditorImages::scaleOf(m_icons); }

// --- The controller

void TpQtBrushPersonalizationController::sInstall() { TpBrushPersonalizationController::sSetMaker(&makeQtPersonalization); }

// An empty function removes the hook, as doModal tests it before use.
void TpQtBrushPersonalizationController::sSetShownHook(ShownHook hook) { personalizationShownHook() = std::move(hook); }

bool TpQtBrushPersonalizationController::doModal(TpSketchWindowController*)
{
    // Without a main window the dialog has no parent.
    QWidget* parent = nullptr;
    if (awUI::QtFakeMainWindow* main = awUI::QtFakeMainWindow::instance())
        parent = main->documentWindow();
    TpQtBrushPersonalizationDialog dialog(this, parent);
    // Must be set before onInitDialog, whose calls to fill the list and fields would otherwise do
    // nothing.
    m_dialog = &dialog;
    {
        // The selection handler waits until the list is filled; onInitDialog shows the images.
        const QSignalBlocker blocker(dialog.iconList());
        onInitDialog();
    }
    // A zero timer fires once exec() runs the event loop, so the hook gets a dialog that is
    // already up. The hook is tested again then because it may have been changed in between.
    if (personalizationShownHook())
        QTimer::singleShot(0, &dialog, [&dialog]() {
            if (personalizationShownHook())
                personalizationShownHook()(dialog);
        });
    const int answer = dialog.exec();
    // Cleared before the dialog goes out of scope, so no later call reaches a destroyed widget.
    m_dialog = nullptr;
    // Closing with Escape yields Rejected without a click on Cancel, so the dialog's answer counts
    // as well as the flag.
    return answer == QDialog::Accepted && !cancelled;
}

void TpQtBrushPersonalizationController::setNameText(const IString& text)
{
    if (m_dialog != nullptr)
        m_dialog->nameField()->setText(awQtString::fromIString(text));
}

void TpQtBrushPersonalizationController::getNameText(IString& text)
{
    // Without a dialog the caller's string is emptied, not left at its old value.
    text = m_dialog != nullptr ? awQtString::toIString(m_dialog->nameField()->text()) : IString();
}

void TpQtBrushPersonalizationController::addIconToList(const IString& name)
{
    if (m_dialog != nullptr)
        m_dialog->iconList()->addItem(awQtString::fromIString(name));
}

void TpQtBrushPersonalizationController::getSelectedIconInList(IString& icon)
{
    icon = IString();
    if (m_dialog != nullptr)
        icon = awQtString::toIString(m_dialog->brushIcon());
}

void TpQtBrushPersonalizationController::selectIconInList(const IString& icon)
{
    if (m_dialog != nullptr)
        m_dialog->setBrushIcon(awQtString::fromIString(icon));
}

void TpQtBrushPersonalizationController::clearSelectionInList()
{
    if (m_dialog != nullptr)
        m_dialog->iconList()->clearSelection();
}

bool TpQtBrushPersonalizationController::showIn(QLabel* well, const IString& name, const IString& toolTip)
{
    // The picture is loaded even without a dialog, so the result still tells whether it exists. In
    // that case well is null and must not be touched.
    const QPixmap pixmap = TpQtBrushEditorImages::load(name, m_dialog != nullptr ? m_dialog->viewScale() : 1);
    if (m_dialog == nullptr)
        return !pixmap.isNull();
    // Clearing removes the picture of the icon chosen before.
    if (pixmap.isNull())
        well->clear();
    else
        well->setPixmap(pixmap);
    well->setToolTip(awQtString::fromIString(toolTip));
    return !pixmap.isNull();
}

bool TpQtBrushPersonalizationController::setNormalIcon(const IString& name, const IString& toolTip)
{
    return showIn(m_dialog != nullptr ? m_dialog->normalWell() : nullptr, name, toolTip);
}

bool TpQtBrushPersonalizationController::setRolledOverIcon(const IString& name, const IString& toolTip)
{
    return showIn(m_dialog != nullptr ? m_dialog->rolledOverWell() : nullptr, name, toolTip);
}

bool TpQtBrushPersonalizationController::setPressedIcon(const IString& name, const IString& toolTip)
{
    return showIn(m_dialog != nullptr ? m_dialog->pressedWell() : nullptr, name, toolTip);
}

void TpQtBrushPersonalizationController::setOKButtonEnabled(bool on)
{
    if (m_dialog != nullptr)
        m_dialog->okButton()->setEnabled(on);
}

void TpQtBrushPersonalizationController::setIconListEnabled(bool on)
{
    if (m_dialog != nullptr)
        m_dialog->iconList()->setEnabled(on);
}

void TpQtBrushPersonalizationController::setTextureIconEnabled(bool on)
{
    if (m_dialog != nullptr)
        m_dialog->textureIcon()->setEnabled(on);
}

void TpQtBrushPersonalizationController::setTextureIconChecked(bool on)
{
    if (m_dialog != nullptr)
        m_dialog->textureIcon()->setChecked(on);
}
