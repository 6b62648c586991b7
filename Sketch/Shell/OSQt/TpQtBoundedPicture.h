#pragma once
// Pictures that come from outside the program (a screen capture handed over, a clipboard owned by
// another program) read with their size checked first: a picture no drawing can hold (the canvas
// limits), or one that would need more memory than the image reader is allowed, is refused
// before any pixel is decoded, naming its size. Main thread or any other: nothing shared.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace TpQtBoundedPicture {

// The picture on device; format is the image reader's format name ("png"), or empty to know the
// format by the bytes. A null image when refused, and why says what is wrong, without a name
// ("not a PNG picture (...)", "40000 x 1 pixels is larger than a drawing may be", "cannot be
// decoded (...)"); why is emptied when a picture was read.
QImage read(QIODevice& device, const QByteArray& format, QString& why);
// The same over bytes held in memory.
QImage fromBytes(const QByteArray& bytes, const QByteArray& format, QString& why);
// Why a picture of size cannot be taken (larger than a drawing may be, or than a decode may
// take); empty when it can.
QString sizeRefusal(QSize size);

} // namespace TpQtBoundedPicture
