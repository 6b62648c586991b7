/*
 * Finds the resources folder beside the running executable. The path is empty when that folder
 * does not exist; without a QCoreApplication, which applicationDirPath needs, the base class
 * answers instead.
 */
#include "TpQtVersionManager.h"

#include "awOSFilename.h"

#include <QCoreApplication>
#include <QDir>

awString::IString TpQtVersionManager::webLinkPath() const
{
    if (!QCoreApplication::instance())
        return TpVersionManager::webLinkPath();
    const QString resources = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources"));
    if (!QDir(resources).exists())
        return {};
    return awString::IString(resources.toUtf8().constData(), awString::eUTF8);
}

void TpQtVersionManager::makeMeTheOne()
{
    if (!_theOne)
        installManager(new TpQtVersionManager);
}
