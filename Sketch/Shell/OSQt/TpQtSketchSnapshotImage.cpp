#include "TpQtSketchSnapshotImage.h"

#include "TpQtBoundedPicture.h"
#include "TpSnapshotMessages.h"
#include "awFileSystemManager.h"
#include "awOSFileReplacement.h"
#include "awQtImageConversions.h"
#include "ilSPMemoryImg.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <unistd.h>

namespace {

// More than any time stamp needs; a longer file is not one.
constexpr qint64 kLongestTimeFile = 64;

std::optional<std::int64_t> readTime(const QString& path)
{
    // Whatever else takes the name (a FIFO nobody writes, a device) is no time.
    std::string bytes;
    if (!awOS::readRegularFile(path.toStdString(), kLongestTimeFile, bytes))
        return std::nullopt;
    return TpSnapshotMessages::parseTime(bytes);
}

} // namespace

QString TpQtSketchSnapshotImage::handOverFolder()
{
    const awString::IString caches = awFileSystemManager::makeMeTheOne()->defaultUserCachesDirectory();
    if (caches.length() == 0)
        return {};
    return QDir(QString::fromUtf8(caches.asUTF8())).filePath(QStringLiteral("com.varnholt.VelloquineSnapshot"));
}

TpQtSketchSnapshotImage::TpQtSketchSnapshotImage(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    const QString picture = dir.filePath(QStringLiteral("image.png"));
    // Only a regular file is read: a FIFO of that name would otherwise block every start.
    std::string why;
    const int fd = awOS::openRegularFile(picture.toStdString(), &why);
    if (fd < 0) {
        if (QFileInfo::exists(picture) || QFileInfo(picture).isSymLink())
            m_refusal = QStringLiteral("%1: %2").arg(picture, QString::fromStdString(why));
        return;
    }
    QFile pictureFile;
    if (!pictureFile.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        m_refusal = QStringLiteral("%1: %2").arg(picture, pictureFile.errorString());
        return;
    }
    // The size first: a picture no canvas can hold is not decoded at all.
    QString refused;
    QImage image = TpQtBoundedPicture::read(pictureFile, "png", refused);
    if (image.isNull()) {
        m_refusal = QStringLiteral("%1: %2").arg(picture, refused);
        return;
    }
    m_image = std::move(image);
    const QString stamp = dir.filePath(QStringLiteral("string.txt"));
    m_time = readTime(stamp);
    // The answer the capture program waits for.
    (void)QFile::remove(picture);
    QSaveFile answer(stamp);
    if (answer.open(QIODevice::WriteOnly)) {
        answer.write("OK");
        (void)answer.commit();
    }
}

bool TpQtSketchSnapshotImage::copyToClipboard()
{
    // Only a window-system application has a clipboard.
    if (m_image.isNull() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setImage(m_image);
    return true;
}

aw::Reference<ilSPMemoryImg> TpQtSketchSnapshotImage::copyToMemoryImage()
{
    return awQtImageConversions::toIlSPMemoryImg(m_image);
}
