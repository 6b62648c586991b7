#include "TpQtBoundedPicture.h"

#include "PaintManager.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdint>

namespace TpQtBoundedPicture {

QImage read(QIODevice& device, const QByteArray& format, QString& why)
{
    why.clear();
    QImageReader reader(&device, format);
    // The size first: nothing is decoded of a picture that cannot be kept.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        why = format.isEmpty() ? QStringLiteral("not a picture of a known kind (%1)").arg(reader.errorString())
                               : QStringLiteral("not a %1 picture (%2)")
                                     .arg(QString::fromLatin1(format.toUpper()), reader.errorString());
        return {};
    }
    why = sizeRefusal(size);
    if (!why.isEmpty())
        return {};
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        why = QStringLiteral("cannot be decoded (%1)").arg(reader.errorString());
        return {};
    }
    // Some formats tell one size and decode another (a GIF's screen around its first frame).
    why = sizeRefusal(image.size());
    if (!why.isEmpty())
        return {};
    return image;
}

QString sizeRefusal(QSize size)
{
    if (!PaintCore.isValidSize(size.width(), size.height()))
        return QStringLiteral("%1 x %2 pixels is larger than a drawing may be").arg(size.width()).arg(size.height());
    // The reader's own limit (in MiB, 0 for none) would fail the decode with no word of the cause;
    // 8 bytes a pixel covers 16 bits a channel.
    const std::int64_t limit = QImageReader::allocationLimit();
    const std::int64_t needed = (std::int64_t(size.width()) * size.height() * 8) >> 20;
    if (limit > 0 && needed >= limit)
        return QStringLiteral("%1 x %2 pixels needs more memory to decode than a picture may take (%3 MiB)")
            .arg(size.width())
            .arg(size.height())
            .arg(limit);
    return {};
}

QImage fromBytes(const QByteArray& bytes, const QByteArray& format, QString& why)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("cannot be read");
        return {};
    }
    return read(buffer, format, why);
}

} // namespace TpQtBoundedPicture
