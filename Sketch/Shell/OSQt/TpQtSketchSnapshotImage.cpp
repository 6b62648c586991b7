#include "TpQtSketchSnapshotImage.h"

#include "PaintManager.h"
#include "TpSnapshotMessages.h"
#include "awFileSystemManager.h"
#include "awQtImageConversions.h"
#include "ilSPMemoryImg.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QSaveFile>

namespace {

// More than any time stamp needs; a longer file is not one.
constexpr qint64 kLongestTimeFile = 64;

std::optional<std::int64_t> readTime(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kLongestTimeFile + 1);
    if (bytes.size() > kLongestTimeFile)
        return std::nullopt;
    return TpSnapshotMessages::parseTime(std::string_view(bytes.constData(), std::size_t(bytes.size())));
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
    QImageReader reader(picture, "png");
    // The size first: a picture no canvas can hold is not decoded at all.
    const QSize size = reader.size();
    if (!size.isValid() || !PaintCore.isValidSize(size.width(), size.height()))
        return;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return;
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
