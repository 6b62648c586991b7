/*
 * Runs the open and save panels as Qt file dialogs. showOpen and showSave each set up a dialog and
 * hand it to run, which applies the starting folder, calls the hook, blocks until the dialog
 * closes and leaves the accepted path in m_filePath. In the save panel the format list, the filter
 * texts and the rows of the type list share one order, and that is how a chosen row leads back to
 * its format. The two hooks are shared by the whole process and stay set until replaced.
 */
#include "TpQtSystemFileBrowserControllerImpl.h"

#include "TpFileMessages.h"
#include "TpSavePanelFormats.h"
#include "TpSketchWindowController.h"
#include "awImageFileManager.h"
#include "awQtScreen.h"
#include "awQtString.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>

#include <vector>

namespace {

// The function-local static is built on the first call, whatever the order of static
// initialisation elsewhere. The returned reference is what the setter assigns through.
std::function<void(QFileDialog&)>& dialogHook()
{
    static std::function<void(QFileDialog&)> hook;
    return hook;
}

std::function<void(QDialog&)>& optionsHook()
{
    static std::function<void(QDialog&)> hook;
    return hook;
}

QString qt(const awString::IString& text) { return awQtString::fromIString(text); }

// Builds one row of the type list. A title "PNG" with the patterns "*.png" would give "PNG
// (*.png)"; Qt takes the patterns from the brackets, and showSave finds the format again by this
// exact text.
QString filterOf(const TpSavePanelFormats::Format& format)
{
    return qt(TpSavePanelFormats::shownTitle(format)) + QStringLiteral(" (") +
           qt(TpSavePanelFormats::filterPatterns(format)) + QLatin1Char(')');
}

} // namespace

TpQtSystemFileBrowserControllerImpl::TpQtSystemFileBrowserControllerImpl(QWidget* parent) : m_parent(parent) {}

TpQtSystemFileBrowserControllerImpl::~TpQtSystemFileBrowserControllerImpl() = default;

void TpQtSystemFileBrowserControllerImpl::sInstall(QWidget* parent)
{
    // The factory keeps a plain copy of the parent pointer and uses it for each panel made later,
    // so the widget has to outlive the installation.
    TpSystemFileBrowserControllerImpl::sSetFactory(
        [parent] { return std::make_unique<TpQtSystemFileBrowserControllerImpl>(parent); });
}

void TpQtSystemFileBrowserControllerImpl::sUninstall() { TpSystemFileBrowserControllerImpl::sSetFactory(nullptr); }

void TpQtSystemFileBrowserControllerImpl::sSetDialogHook(std::function<void(QFileDialog&)> hook)
{
    dialogHook() = std::move(hook);
}

void TpQtSystemFileBrowserControllerImpl::sSetOptionsDialogHook(std::function<void(QDialog&)> hook)
{
    optionsHook() = std::move(hook);
}

int TpQtSystemFileBrowserControllerImpl::run(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    awQtScreen::openOverApplication(&dialog);
    if (!m_defaultDirectory.isEmpty())
        dialog.setDirectory(qt(m_defaultDirectory));
    // The hook comes after the caller's set-up and the starting folder, so it sees the dialog as
    // the user would and can still change it before exec.
    if (dialogHook())
        dialogHook()(dialog);
    // A cancelled dialog and an accepted one without a file give the same result, and both leave
    // m_filePath as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return eCancelled;
    const QString chosen = dialog.selectedFiles().first();
    if (chosen.isEmpty())
        return eCancelled;
    m_filePath = awQtString::toIString(chosen);
    return eChosen;
}

int TpQtSystemFileBrowserControllerImpl::showOpen()
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    QStringList upper;
    for (const char* suffix : TpSavePanelFormats::openSuffixes()) {
        // Each suffix is listed as written and in upper case: png gives *.png and *.PNG. The
        // upper-case patterns follow all the others in the joined filter.
        patterns << QStringLiteral("*.") + QString::fromLatin1(suffix);
        upper << QStringLiteral("*.") + QString::fromLatin1(suffix).toUpper();
    }
    dialog.setNameFilter(qt(TpFileMessages::sLocalized("Images")) + QStringLiteral(" (") + (patterns + upper).join(QLatin1Char(' ')) +
                         QLatin1Char(')'));
    const int result = run(dialog);
    // m_filePath holds this panel's file only after eChosen; after a cancel it could still be an
    // earlier one.
    if (result == eChosen)
        TpSketchWindowController::addMRU(m_filePath);
    return result;
}

int TpQtSystemFileBrowserControllerImpl::showSave(bool asCopy)
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (asCopy)
        dialog.setWindowTitle(qt(TpFileMessages::sLocalized("Save a Copy As")));
    const std::vector<const TpSavePanelFormats::Format*> formats =
        TpSavePanelFormats::offered(*awImageFileManager::makeMeTheOne());
    // filters[i] is the text of formats[i]. Sorting or dropping entries in one list alone would
    // make select pick the wrong format.
    QStringList filters;
    for (const auto* format : formats)
        filters << filterOf(*format);
    dialog.setNameFilters(filters);

    // The Settings button beside the type list; enabled for formats with options.
    auto* settings = new QPushButton(qt(TpFileMessages::sLocalized("Settings...")), &dialog);
    settings->setObjectName(QStringLiteral("settingsButton"));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(settings, grid->rowCount(), 0, 1, grid->columnCount());
    // The lambdas run only while the dialog runs, inside this function.
    const TpSavePanelFormats::Format* current = nullptr;
    const std::unique_ptr<TpSavePanelFormats::Options> options = TpSavePanelFormats::makeOptions();
    // Makes the row with this text the current format, with its first suffix as the default. An
    // unknown text changes nothing, and of two equal texts the first would win.
    auto select = [&dialog, settings, &formats, &filters, &current, &options](const QString& filter) {
        const qsizetype at = filters.indexOf(filter);
        if (at < 0)
            return;
        current = formats[static_cast<std::size_t>(at)];
        dialog.setDefaultSuffix(QString::fromLatin1(current->suffixes[0]));
        settings->setEnabled(options ? options->hasSaveOption(awString::IString(current->optionsType, awString::eUTF8))
                                     : TpSavePanelFormats::hasSettings(*current));
    };
    // One change of type may reach select through this signal and through the combo box below; a
    // second run sets the same values again.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, select);
    // The type list is the format pop-up: its rows are the filters, in order.
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        QObject::connect(types, &QComboBox::currentIndexChanged, &dialog, [select, &filters](int at) {
            // Qt reports row -1 when a combo box has no current item, so the index is checked
            // before use.
            if (at >= 0 && at < filters.size())
                select(filters[at]);
        });
    // current stays null until select has matched a row, and until then a click does nothing.
    QObject::connect(settings, &QPushButton::clicked, &dialog, [&current, &dialog, &options] {
        if (current == nullptr)
            return;
        if (options)
            (void)options->showDialog(awString::IString(current->optionsType, awString::eUTF8));
        else
            (void)sRunOptionsDialog(current->optionsType, &dialog);
    });
    const int index = TpSavePanelFormats::indexOfTitle(formats, TpSavePanelFormats::defaultTitle());
    if (index >= 0) {
        dialog.selectNameFilter(filters[index]);
        // Called directly because a row that is already current, such as row 0, sends no change
        // signal; the suffix and the Settings button would then stay unset.
        select(filters[index]);
    }
    if (!m_defaultName.isEmpty())
        dialog.selectFile(qt(m_defaultName));
    return run(dialog);
}

bool TpQtSystemFileBrowserControllerImpl::sRunOptionsDialog(const char* optionsType, QWidget* parent)
{
    return sRunOptionsDialog(optionsType, awImageFileManager::makeMeTheOne()->exportSettings(), parent);
}

bool TpQtSystemFileBrowserControllerImpl::sRunOptionsDialog(const char* optionsType,
                                                           awQuickTimeImageIO::ExportSettings& stored, QWidget* parent)
{
    // As a std::string the type is compared by its characters, not by its address. Any type other
    // than "JPEG" is handled as PNG.
    const std::string type = optionsType;
    QDialog dialog(parent);
    dialog.setWindowTitle(qt(TpFileMessages::sLocalized(type == "JPEG" ? "JPEG Options" : "PNG Options")));
    auto* form = new QFormLayout(&dialog);
    auto* value = new QSpinBox(&dialog);
    value->setObjectName(QStringLiteral("optionValue"));
    if (type == "JPEG") {
        // The range has to come before the value: a new QSpinBox ends at 99, so a stored quality
        // of 100 would be cut to 99, and OK would then store 99.
        value->setRange(0, 100);
        value->setValue(stored.jpegQuality);
        form->addRow(qt(TpFileMessages::sLocalized("Quality:")), value);
    } else {
        value->setRange(0, 9);
        value->setValue(stored.pngCompression);
        form->addRow(qt(TpFileMessages::sLocalized("Compression:")), value);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (optionsHook())
        optionsHook()(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    (type == "JPEG" ? stored.jpegQuality : stored.pngCompression) = value->value();
    return true;
}
