// The system clipboard's "is there a picture?" as the Edit menu asks it, each time its items are
// enabled, while another X client holds the clipboard (label gl: a real X server).

#include "TpQtClipboard.h"

#include "awTestDisplay.h"
#include "ilSPMemoryImg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <xcb/xcb.h>

namespace {

// The atoms of names, asked for all at once; XCB_ATOM_NONE for any not answered.
std::vector<xcb_atom_t> atoms(xcb_connection_t* connection, const std::vector<const char*>& names)
{
    std::vector<xcb_intern_atom_cookie_t> asked;
    for (const char* name : names)
        asked.push_back(xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    std::vector<xcb_atom_t> out;
    for (const xcb_intern_atom_cookie_t cookie : asked) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        out.push_back(reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE));
        std::free(reply);
    }
    return out;
}

// Another program holding the clipboard: an X client of its own that offers the given formats
// (answering only the question which formats it has) and counts every question put to it.
class ClipboardOwner {
public:
    explicit ClipboardOwner(const std::vector<const char*>& formats) : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        if (screens.rem == 0)
            return;
        std::vector<const char*> names{"CLIPBOARD", "TARGETS"};
        names.insert(names.end(), formats.begin(), formats.end());
        const std::vector<xcb_atom_t> named = atoms(m_connection, names);
        m_selection = named[0];
        m_targets = named[1];
        m_offered.assign(named.begin() + 1, named.end());
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        // Taken at a time of the server's clock later than the one the last owner took it at (no
        // earlier than now): a take-over stamped with the same millisecond is not news to it.
        const xcb_timestamp_t now = serverTime();
        xcb_timestamp_t later = now;
        while (later != XCB_CURRENT_TIME && later <= now)
            later = serverTime();
        xcb_set_selection_owner(m_connection, m_window, m_selection, later);
        xcb_flush(m_connection);
        m_answering = std::thread([this] { answer(); });
    }
    ~ClipboardOwner()
    {
        m_stop = true;
        if (m_answering.joinable())
            m_answering.join();
        xcb_disconnect(m_connection);
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    bool started() const { return m_answering.joinable(); }
    int questions() const { return m_questions; }

private:
    // The server's time now, read from the notice of a change to a property of the window;
    // XCB_CURRENT_TIME when none came.
    xcb_timestamp_t serverTime()
    {
        const xcb_atom_t stamp = atoms(m_connection, {"VQ_TEST_TIME_STAMP"})[0];
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, stamp, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(m_connection);
        while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
            const bool notice = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY;
            const xcb_timestamp_t time = notice ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
            std::free(event);
            if (notice)
                return time;
        }
        return XCB_CURRENT_TIME;
    }

    void answer()
    {
        while (!m_stop && !xcb_connection_has_error(m_connection)) {
            pollfd wait{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            (void)::poll(&wait, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
                    const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
                    ++m_questions;
                    xcb_selection_notify_event_t notify{};
                    notify.response_type = XCB_SELECTION_NOTIFY;
                    notify.time = request->time;
                    notify.requestor = request->requestor;
                    notify.selection = request->selection;
                    notify.target = request->target;
                    notify.property = XCB_ATOM_NONE;
                    const xcb_atom_t property = request->property != XCB_ATOM_NONE ? request->property : request->target;
                    if (request->target == m_targets) {
                        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM,
                                            32, static_cast<std::uint32_t>(m_offered.size()), m_offered.data());
                        notify.property = property;
                    }
                    xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                                   reinterpret_cast<const char*>(&notify));
                    xcb_flush(m_connection);
                }
                std::free(event);
            }
        }
    }

    xcb_connection_t* m_connection;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> m_offered;
    xcb_window_t m_window = XCB_NONE;
    std::atomic<int> m_questions{0};
    std::atomic<bool> m_stop{false};
    std::thread m_answering;
};

} // namespace

class TpQtClipboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (QCoreApplication::instance() == nullptr)
            application = std::make_unique<QGuiApplication>(argc, argv);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            VQ_SKIP_WITHOUT_DISPLAY("no X display");
    }
    // Another client takes the clipboard; true once this program has heard of it.
    bool takenBy(const std::unique_ptr<ClipboardOwner>& owner, QSignalSpy& changes)
    {
        return owner->started() && QTest::qWaitFor([&changes] { return !changes.isEmpty(); }, 3000);
    }

    int argc = 1;
    char name[24] = "TpQtClipboardTest";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> application;
};

// The Edit menu asks again and again while another program holds the clipboard: the owner is asked
// once, and no connection is opened for the repeats; when the clipboard changes hands the next ask
// goes to the new owner and the answer follows it, at once.
TEST_F(TpQtClipboardTest, RepeatedAsksReachTheOwnerOnceUntilTheClipboardChanges)
{
    TpQtClipboard clipboard;
    aw::Reference<ilSPMemoryImg> picture(new ilSPMemoryImg(ilSize(4, 3, 1, 4), ilUChar, ilInterleaved));
    std::memset(picture->getDataPtr(), 0x80, 4 * 3 * 4);
    ASSERT_TRUE(clipboard.copyImgToClipboard(picture.get()));
    EXPECT_TRUE(clipboard.hasImage()) << "this program's own copy";

    QSignalSpy changes(QGuiApplication::clipboard(), &QClipboard::changed);
    auto painter = std::make_unique<ClipboardOwner>(std::vector<const char*>{"image/png"});
    ASSERT_TRUE(takenBy(painter, changes));
    const int connections = TpQtClipboard::ownerQuestions();
    EXPECT_TRUE(clipboard.hasImage()) << "a program offering PNG";
    const int asked = painter->questions();
    EXPECT_GE(asked, 1);
    EXPECT_EQ(TpQtClipboard::ownerQuestions(), connections + 1);
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(clipboard.hasImage());
    EXPECT_EQ(painter->questions(), asked) << "the repeats ask the owner nothing";
    EXPECT_EQ(TpQtClipboard::ownerQuestions(), connections + 1) << "nor open a connection";

    changes.clear();
    auto editor = std::make_unique<ClipboardOwner>(std::vector<const char*>{"UTF8_STRING", "text/plain"});
    ASSERT_TRUE(takenBy(editor, changes));
    EXPECT_FALSE(clipboard.hasImage()) << "text only, asked within the moment the last answer was kept";
    EXPECT_GE(editor->questions(), 1);
    const int editorAsked = editor->questions();
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(clipboard.hasImage());
    EXPECT_EQ(editor->questions(), editorAsked);
    EXPECT_EQ(painter->questions(), asked);

    // This program's copy again: answered without asking anyone.
    ASSERT_TRUE(clipboard.copyImgToClipboard(picture.get()));
    EXPECT_TRUE(clipboard.hasImage());
    EXPECT_EQ(editor->questions(), editorAsked);
}
