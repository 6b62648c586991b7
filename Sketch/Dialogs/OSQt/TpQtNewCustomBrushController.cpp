/*
 * Builds the dialog once in the constructor and runs it from doModal, which translates between the
 * caller's values and the checked radio button. The button group's ids are the media tags
 * themselves, so no separate lookup is needed. Import and Create both end in accept(); m_imported
 * is what tells them apart afterwards. The file chooser is a replaceable static shared by all
 * instances.
 */
#include "TpQtNewCustomBrushController.h"

#include "TpCustomBrushManager.h"
#include "TpFileMessages.h"
#include "awQtString.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString brushText(const char* key) { return awQtString::fromIString(TpFileMessages::sLocalized(key)); }

QString chooseBrushFile(const QString& folder)
{
    return QFileDialog::getOpenFileName(nullptr, brushText("Import"), folder, QStringLiteral("Brushes (*.zip *.xml)"),
                                        nullptr, QFileDialog::DontUseNativeDialog);
}

TpQtNewCustomBrushController::FileChooser& fileChooser()
{
    static TpQtNewCustomBrushController::FileChooser chooser = chooseBrushFile;
    return chooser;
}

} // namespace

void TpQtNewCustomBrushController::sSetFileChooser(FileChooser chooser)
{
    // An empty chooser brings back the Qt file dialog, so the Import handler can call it
    // unchecked.
    fileChooser() = chooser ? std::move(chooser) : FileChooser(chooseBrushFile);
}

TpQtNewCustomBrushController::TpQtNewCustomBrushController() : m_dialog(std::make_unique<QDialog>())
{
    m_dialog->setWindowTitle(brushText("New Custom Brush"));
    auto* layout = new QVBoxLayout(m_dialog.get());
    m_choices = new QButtonGroup(m_dialog.get());
    // Each tag becomes the button's id in the group and is what doModal hands back, so changing a
    // number here changes the result and not just the order on screen.
    const struct {
        int tag;
        const char* key;
    } choices[] = {{kCurrentBrushTag, "Based on the current brush"},
                   {0, "Brush"},
                   {1, "Smear"},
                   {2, "Marker"},
                   {3, "Soft Eraser"},
                   {4, "Smudge"},
                   {5, "Synthetic Paint"},
                   {6, "Colorless Blender"}};
    for (const auto& choice : choices) {
        auto* button = new QRadioButton(brushText(choice.key));
        m_choices->addButton(button, choice.tag);
        layout->addWidget(button);
    }
    auto* buttons = new QDialogButtonBox;
    m_import = buttons->addButton(brushText("Import..."), QDialogButtonBox::ActionRole);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_create = buttons->addButton(brushText("Create"), QDialogButtonBox::AcceptRole);
    m_create->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(m_create, &QPushButton::clicked, m_dialog.get(), &QDialog::accept);
    QObject::connect(m_cancel, &QPushButton::clicked, m_dialog.get(), &QDialog::reject);
    // Import has the action role, which closes nothing by itself; only the accept() below ends the
    // dialog.
    QObject::connect(m_import, &QPushButton::clicked, m_dialog.get(), [this] {
        TpCustomBrushManager& brushes = TpCustomBrushManager::sInstance();
        const QString file = fileChooser()(awQtString::fromIString(brushes.userBrushesDirectory()));
        if (file.isEmpty())
            return; // the dialog stays
        // Stored before accept(), because doModal reads it as soon as exec() returns. The radio
        // choice at that moment is returned along with the file.
        m_imported = file;
        brushes.setUserBrushesDirectory(awQtString::toIString(QFileInfo(file).absolutePath()));
        m_dialog->accept();
    });
}

TpQtNewCustomBrushController::~TpQtNewCustomBrushController() = default;

void TpQtNewCustomBrushController::sInstall()
{
    sInstallMaker([]() -> TpNewCustomBrushController* { return new TpQtNewCustomBrushController; });
}

// The three references are both the starting choice and the result. Cancel leaves them all as they
// were passed.
bool TpQtNewCustomBrushController::doModal(bool& currentBrush, int& tag, awString::IString& path)
{
    QAbstractButton* selected = m_choices->button(currentBrush ? kCurrentBrushTag : tag);
    // A tag without a button falls back to the current brush. With currentBrush false and tag 9,
    // that button is checked, and Create then returns currentBrush true with tag still 9.
    if (selected == nullptr)
        selected = m_choices->button(kCurrentBrushTag);
    selected->setChecked(true);
    // The dialog can be run again, and an earlier import must not come back as the path of this
    // run.
    m_imported.clear();
    if (m_dialog->exec() != QDialog::Accepted)
        return false;
    const int chosen = m_choices->checkedId();
    currentBrush = chosen == kCurrentBrushTag;
    // The tag keeps the caller's value when the current brush is chosen.
    if (!currentBrush)
        tag = chosen;
    // Without an import the path is left untouched, not emptied.
    if (!m_imported.isEmpty())
        path = awQtString::toIString(m_imported);
    return true;
}
