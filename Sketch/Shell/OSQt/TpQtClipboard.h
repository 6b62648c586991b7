#pragma once
// The system clipboard through Qt: a copy goes on as an image (Qt offers it as PNG, TIFF or BMP
// to other programs); a picture comes back from any image format Qt reads. Main thread only.
//
// A picture another program holds is asked for with a bound on the wait: on X the owner is asked
// first, on a connection of its own, which formats it has; one that gives no answer within
// kAnswerMilliseconds has nothing to paste, and the refusal says so. hasImage answers true for it
// (Paste stays offered and explains); it is not asked again for ten seconds. The picture's bytes are then
// read with their size checked before anything is decoded (TpQtBoundedPicture).
//
// hasImage is asked each time the Edit menu's items are enabled: its answer is kept until the
// clipboard changes (QClipboard::changed, which X reports for other programs' copies too) and at
// most kAnswerKeptMilliseconds, so that asking again opens no connection and asks no owner.

#include "TpClipboard.h"

#include <QByteArray>
#include <QImage>
#include <QClipboard>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

class TpQtClipboard final : public TpClipboard {
public:
    static constexpr int kAnswerMilliseconds = 2000;
    static constexpr int kAnswerKeptMilliseconds = 3000;

    TpQtClipboard();
    ~TpQtClipboard() override;
    TpQtClipboard(const TpQtClipboard&) = delete;
    TpQtClipboard& operator=(const TpQtClipboard&) = delete;

    bool copyImgToClipboard(ilSPMemoryImg* image) override;
    aw::Reference<ilSPMemoryImg> getImage() override;
    bool hasImage() override;
    awString::IString refusal() const override { return m_refusal; }

    // The picture in the bytes another program put on the clipboard, as a paste reads it (the
    // format known by the bytes, whatever name the owner gave them); null with why set when
    // refused (see TpQtBoundedPicture::read).
    static QImage decode(const QByteArray& bytes, QString& why);
    // Whether the clipboard's owner answers a question within milliseconds (true without an X
    // display, without an owner, or when this program owns it).
    static bool ownerAnswers(int milliseconds);
    // How many times ownerAnswers has opened a connection to ask the owner, since the start.
    static int ownerQuestions();

private:
    void forgetAnswer() { m_answerKnown = false; }
    // Follows the application's clipboard (made with the application, so looked up when asked).
    void watchClipboard();

    awString::IString m_refusal;
    // Receives the clipboard's change signal for as long as this object lives.
    std::unique_ptr<QObject> m_watcher;
    QPointer<QClipboard> m_watched;
    bool m_answerKnown = false;
    bool m_answer = false;
    std::chrono::steady_clock::time_point m_answeredAt;
};
