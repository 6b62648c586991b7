#pragma once
// A screen capture left by the screen-capture program in its hand-over folder
// "com.varnholt.VelloquineSnapshot" in the user's caches folder: "image.png" and, perhaps,
// "string.txt" with the time it was taken ("YYYY-MM-DD HH:MM:SS +HHMM"). Making the object
// takes the capture: the picture is read, "image.png" removed and "OK" written into
// "string.txt", which tells the capture program it arrived. Without a readable picture, or with
// one larger than a canvas may be, nothing is taken, the folder stays as it was and the object
// is not valid. Main thread (the clipboard is the application's).

#include "TpSketchSnapshotImage.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

class TpQtSketchSnapshotImage final : public TpSketchSnapshotImage {
public:
    explicit TpQtSketchSnapshotImage(const QString& folder = handOverFolder());

    bool copyToClipboard() override;
    aw::Reference<ilSPMemoryImg> copyToMemoryImage() override;
    bool isValid() override { return !m_image.isNull(); }
    // When the capture was taken (seconds since 1970, UTC); none when not told or not readable.
    std::optional<std::int64_t> time() const { return m_time; }

    // The hand-over folder in the user's caches folder (empty when there is none).
    static QString handOverFolder();
    // Why a picture that is there was not taken, naming it ("…/image.png: it is a FIFO", its
    // size beyond a drawing's, a damaged picture); empty when it was taken or there is none.
    const QString& refusal() const { return m_refusal; }

private:
    QImage m_image;
    std::optional<std::int64_t> m_time;
    QString m_refusal;
};
