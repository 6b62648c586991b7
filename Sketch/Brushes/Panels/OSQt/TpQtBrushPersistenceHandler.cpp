/*
 * Asks for the path of a brush file to import or export and remembers the folder it was found in.
 * The two prompts set up their own dialog and then share run, which adds the filter and start
 * folder, waits for the answer and completes the path. The folder is kept in TpCustomBrushManager,
 * so an export also decides where the next import starts.
 */
#include "TpQtBrushPersistenceHandler.h"

#include "TpCustomBrushManager.h"
#include "TpQtBrushSetNameEditorDialog.h"
#include "TpRenameBrushSetController.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

QString toQt(const awString::IString& text) { return QString::fromUtf8(text.asUTF8()); }

awString::IString fromQt(const QString& text)
{
    return awString::IString(text.toUtf8().constData(), awString::eUTF8);
}

TpBrushPersistenceHandler* makeQtBrushPersistenceHandler() { return new TpQtBrushPersistenceHandler; }

} // namespace

void TpQtBrushPersistenceHandler::sRegister()
{
    TpBrushPersistenceHandler::sInstallMaker(&makeQtBrushPersistenceHandler);
    TpRenameBrushSetController::sInstallRunner(&TpQtBrushSetNameEditorDialog::sRun);
}

void TpQtBrushPersistenceHandler::sUnregister()
{
    TpBrushPersistenceHandler::sInstallMaker(nullptr);
    TpRenameBrushSetController::sInstallRunner(nullptr);
}

const char* TpQtBrushPersistenceHandler::sSuffix(TpBrushPaletteController::AMOUNT amount)
{
    return amount == TpBrushPaletteController::eOneBrush ? ".xml" : ".zip";
}

bool TpQtBrushPersistenceHandler::run(QFileDialog& dialog, awString::IString& path,
                                      TpBrushPaletteController::AMOUNT amount)
{
    const QString suffix = QString::fromLatin1(sSuffix(amount));
    // The tests look up the child "fileNameEdit" and type into it; a desktop dialog has no such
    // widget.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilter(QStringLiteral("*") + suffix);
    dialog.setDirectory(toQt(TpCustomBrushManager::sInstance().userBrushesDirectory()));
    // A cancel leaves here before path or the kept folder is written.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    QString chosen = dialog.selectedFiles().front();
    // The case is ignored, so "Inks.ZIP" stays as typed while "Inks" becomes "Inks.zip".
    if (!chosen.endsWith(suffix, Qt::CaseInsensitive))
        chosen += suffix;
    path = fromQt(chosen);
    TpCustomBrushManager::sInstance().setUserBrushesDirectory(fromQt(QFileInfo(chosen).absolutePath()));
    return true;
}

bool TpQtBrushPersistenceHandler::promptForImportFile(awString::IString& path, TpBrushPaletteController::AMOUNT amount)
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog, path, amount);
}

bool TpQtBrushPersistenceHandler::promptForExportFile(awString::IString& path, TpBrushPaletteController::AMOUNT amount)
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The + 1 skips the dot, giving "zip" from ".zip".
    dialog.setDefaultSuffix(QString::fromLatin1(sSuffix(amount) + 1));
    dialog.selectFile(QStringLiteral("Custom Brush Set"));
    return run(dialog, path, amount);
}
