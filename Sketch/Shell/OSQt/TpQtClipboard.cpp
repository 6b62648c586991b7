#include "TpQtClipboard.h"

#include "TpQtBoundedPicture.h"
#include "awQtImageConversions.h"
#include "awQtString.h"
#include "ilSPMemoryImg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

// The image format the clipboard offers that Qt reads, PNG first (lossless, the usual one);
// empty when it offers none.
QString readableImageFormat(const QMimeData& data)
{
    const QStringList offered = data.formats();
    if (offered.contains(QStringLiteral("image/png")))
        return QStringLiteral("image/png");
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& format : offered)
        if (format.startsWith(QLatin1String("image/")) && readable.contains(format.toLatin1()))
            return format;
    return {};
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

namespace {

// The owner that last gave no answer, and when: it is not asked again for a while, so that the
// paste after the menu's question does not wait a second time.
struct SilentOwner {
    xcb_window_t window = XCB_NONE;
    std::chrono::steady_clock::time_point when;
};
SilentOwner s_silent;
constexpr auto kSilentRemembered = std::chrono::seconds(10);
int s_ownerQuestions = 0;

} // namespace

bool TpQtClipboard::ownerAnswers(int milliseconds)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || clipboard->ownsClipboard())
        return true;
    // A connection of its own: the application's is Qt's, whose events must not be taken here.
    ++s_ownerQuestions;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (connection == nullptr || xcb_connection_has_error(connection)) {
        if (connection != nullptr)
            xcb_disconnect(connection);
        return true;
    }
    bool answered = true;
    const xcb_atom_t selection = internAtom(connection, "CLIPBOARD");
    const xcb_atom_t targets = internAtom(connection, "TARGETS");
    const xcb_atom_t property = internAtom(connection, "VQ_CLIPBOARD_QUESTION");
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    const auto now = std::chrono::steady_clock::now();
    if (owner != nullptr && owner->owner != XCB_NONE && owner->owner == s_silent.window &&
        now - s_silent.when < kSilentRemembered) {
        answered = false;
    } else if (owner != nullptr && owner->owner != XCB_NONE && selection != XCB_ATOM_NONE && targets != XCB_ATOM_NONE &&
        property != XCB_ATOM_NONE && screens.rem > 0) {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_convert_selection(connection, window, selection, targets, property, XCB_CURRENT_TIME);
        xcb_flush(connection);
        answered = false;
        const auto deadline = now + std::chrono::milliseconds(milliseconds);
        while (!answered && !xcb_connection_has_error(connection)) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
                    reinterpret_cast<xcb_selection_notify_event_t*>(event)->requestor == window)
                    answered = true;
                std::free(event);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (answered || left.count() <= 0)
                break;
            pollfd wait{xcb_get_file_descriptor(connection), POLLIN, 0};
            (void)::poll(&wait, 1, static_cast<int>(left.count()));
        }
        xcb_destroy_window(connection, window);
        xcb_flush(connection);
        if (!answered)
            s_silent = SilentOwner{owner->owner, std::chrono::steady_clock::now()};
    }
    std::free(owner);
    xcb_disconnect(connection);
    return answered;
}

int TpQtClipboard::ownerQuestions() { return s_ownerQuestions; }

TpQtClipboard::TpQtClipboard() : m_watcher(std::make_unique<QObject>()) {}

TpQtClipboard::~TpQtClipboard() = default;

void TpQtClipboard::watchClipboard()
{
    QClipboard* clipboard = QCoreApplication::instance() ? QGuiApplication::clipboard() : nullptr;
    if (clipboard == m_watched)
        return;
    // A new application's clipboard: what was known of the last one says nothing of it.
    forgetAnswer();
    m_watched = clipboard;
    if (clipboard != nullptr)
        QObject::connect(clipboard, &QClipboard::changed, m_watcher.get(), [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                forgetAnswer();
        });
}

bool TpQtClipboard::copyImgToClipboard(ilSPMemoryImg* image)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || image == nullptr || image->getDataPtr() == nullptr)
        return false;
    // Top row first for Qt; the caller's picture is put back as it was.
    QImage picture = awQtImageConversions::fromIlSPMemoryImg(image, true, true, false, true);
    if (picture.isNull())
        return false;
    clipboard->setImage(picture.copy());
    forgetAnswer();
    return true;
}

QImage TpQtClipboard::decode(const QByteArray& bytes, QString& why)
{
    return TpQtBoundedPicture::fromBytes(bytes, QByteArray(), why);
}

aw::Reference<ilSPMemoryImg> TpQtClipboard::getImage()
{
    m_refusal = awString::IString();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return aw::Reference<ilSPMemoryImg>();
    // An owner that stopped answering would hold every question for the window system's own
    // time-out (seconds each, over a minute for the picture's formats in turn).
    if (!ownerAnswers(kAnswerMilliseconds)) {
        m_refusal = awString::IString(L"The program holding the clipboard did not answer within 2 seconds; nothing "
                                      L"was pasted.");
        return aw::Reference<ilSPMemoryImg>();
    }
    const QMimeData* data = clipboard->mimeData();
    if (data == nullptr)
        return aw::Reference<ilSPMemoryImg>();
    QImage picture;
    QString why;
    const QString format = readableImageFormat(*data);
    if (!format.isEmpty()) {
        // Another program's bytes: their size is read before anything is decoded.
        picture = decode(data->data(format), why);
    } else if (data->hasImage()) {
        // This program's own copy, held as a picture already.
        picture = qvariant_cast<QImage>(data->imageData());
        if (!picture.isNull())
            why = TpQtBoundedPicture::sizeRefusal(picture.size());
    }
    if (!why.isEmpty()) {
        m_refusal = awQtString::toIString(QStringLiteral("The picture on the clipboard cannot be pasted: %1.").arg(why));
        return aw::Reference<ilSPMemoryImg>();
    }
    if (picture.isNull())
        return aw::Reference<ilSPMemoryImg>();
    return awQtImageConversions::toIlSPMemoryImg(picture);
}

bool TpQtClipboard::hasImage()
{
    watchClipboard();
    const auto now = std::chrono::steady_clock::now();
    if (m_answerKnown && now - m_answeredAt < std::chrono::milliseconds(kAnswerKeptMilliseconds))
        return m_answer;
    // An owner that does not answer may hold one: the paste then says why nothing came.
    bool answer = true;
    if (ownerAnswers(kAnswerMilliseconds)) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        answer = data != nullptr && (data->hasImage() || !readableImageFormat(*data).isEmpty());
    }
    m_answer = answer;
    m_answerKnown = true;
    m_answeredAt = std::chrono::steady_clock::now();
    return answer;
}
