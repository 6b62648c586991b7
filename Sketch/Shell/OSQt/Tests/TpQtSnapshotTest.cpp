// Screen captures handed over by the capture program: what taking one leaves in its hand-over
// folder, the local socket's messages sent from another thread as the capture program sends
// them (well-formed, damaged, too long), a second instance and a stale socket file, and the
// application opening a capture announced while it runs or found waiting at its start.

#include "PCoreMemMgr.h"
#include "PaintManager.h"
#include "TpDocumentManager.h"
#include "TpQtApplication.h"
#include "TpQtServer.h"
#include "TpQtSketchSnapshotImage.h"
#include "TpServiceLink.h"
#include "TpSketchDocument.h"
#include "TpSketchWindowController.h"
#include "TpSnapshotMessages.h"
#include "awAlertMessage.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QImageReader>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// In UTC this is 21:05:30 of its day, so a stamp of 22:05:25 +0100 lies 5 seconds before it.
constexpr std::int64_t kStart = 1797109530; // the application's start in these tests
// The pixels are read as 32-bit words with red in the lowest byte and alpha in the highest, so red
// is 0xFF0000FF and blue 0xFFFF0000.
constexpr std::uint32_t kOpaqueRed = 0xFF0000FFu;
constexpr std::uint32_t kOpaqueBlue = 0xFFFF0000u;

std::int64_t fixedStart() { return kStart; }

// The user's folders of one test: runtime, caches and data, all fresh.
class CaptureFolders {
public:
    // The variables are set from m_root's path, which works because m_root is declared, and so
    // built, before them.
    CaptureFolders()
        : m_runtime("XDG_RUNTIME_DIR", (m_root / "run").c_str()), m_caches("XDG_CACHE_HOME", (m_root / "cache").c_str()),
          m_data("XDG_DATA_HOME", (m_root / "data").c_str())
    {
        for (const char* sub : {"run", "cache", "data"})
            std::filesystem::create_directories(m_root / sub);
        // The XDG specification asks for a runtime folder that its owner alone can enter; this
        // replaces whatever mode the folder was created with.
        std::filesystem::permissions(m_root / "run", std::filesystem::perms::owner_all);
    }
    std::string handOver() const { return m_root / "cache/com.varnholt.VelloquineSnapshot"; }
    std::string socket() const { return m_root / "run/com.varnholt.VelloquinePro"; }
    std::string root() const { return m_root.path(); }

    // A capture of width by height: the top row red, the others blue; with a time stamp when
    // stamp is not null.
    void leaveCapture(int width, int height, const char* stamp) const
    {
        std::filesystem::create_directories(handOver());
        QImage image(width, height, QImage::Format_RGBA8888);
        image.fill(Qt::blue);
        // A single red row at the top makes the picture asymmetric, so a picture turned upside
        // down shows in one pixel. A failed ASSERT in this method leaves the method, not the
        // calling test.
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, 0, Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString(handOver() + "/image.png"), "PNG"));
        if (stamp) {
            ASSERT_TRUE(awTest::writeFile(handOver() + "/string.txt", stamp));
        }
    }
    std::vector<std::string> handOverEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(handOver()))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so the names are sorted to make two lists
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    // Declared first, hence destroyed last: the environment variables are dealt with before the
    // folder they point into goes away.
    awTest::TempFolder m_root{"vqSnapshot"};
    awTest::ScopedEnv m_runtime;
    awTest::ScopedEnv m_caches;
    awTest::ScopedEnv m_data;
};

sockaddr_un unixAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and one byte less than its size is copied, so the path stays
    // terminated; it has to fit in sun_path to arrive whole.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// QApplication keeps referring to argc and argv, so they live beside it and are declared ahead of
// it.
struct SnapshotQtApp {
    int argc = 1;
    char name[24] = "TpQtSnapshotTest";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

// The capture program: connects to the socket from its own thread, sends its bytes and, when
// asked, waits for the application to close the connection.
class CaptureProgram {
public:
    // The thread starts here and gets its own copies of the path and the bytes, so the caller's
    // strings may go away while it runs.
    CaptureProgram(const std::string& socketPath, std::string bytes, bool waitForClose = false)
        : m_thread([this, socketPath, bytes = std::move(bytes), waitForClose] {
              run(socketPath, bytes, waitForClose);
          })
    {
    }
    ~CaptureProgram()
    {
        // Destroying a joinable std::thread ends the process, so a test that leaves early through
        // an ASSERT still has to join here.
        if (m_thread.joinable())
            m_thread.join();
    }
    // Pumps the application's events until the program is done; false when it never was.
    bool finish()
    {
        // The server runs in the test's thread. Waiting with qWaitFor keeps its events flowing
        // while the program connects and sends; a plain join would leave a program waiting for the
        // close stuck for good.
        const bool done = QTest::qWaitFor([this] { return m_done.load(); }, 5000);
        if (m_thread.joinable())
            m_thread.join();
        return done;
    }
    bool connected() const { return m_connected; }
    bool closedByServer() const { return m_closedByServer; }

private:
    void run(const std::string& path, const std::string& bytes, bool waitForClose)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = unixAddress(path);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            m_connected = true;
            std::size_t sent = 0;
            // send may take fewer bytes than offered, so the rest is offered again until all are
            // out or the connection fails.
            while (sent < bytes.size()) {
                // MSG_NOSIGNAL turns writing to a closed connection into an error return;
                // otherwise SIGPIPE would end the whole test process when the server hangs up on a
                // line that is too long.
                const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += std::size_t(n);
            }
            if (waitForClose) {
                char byte;
                // recv blocks until the server does something. Zero is an orderly end and a
                // negative value a broken connection; both count as closed, while a received byte
                // does not.
                m_closedByServer = ::recv(fd, &byte, 1, 0) <= 0;
            }
        }
        if (fd >= 0)
            ::close(fd);
        // Set last, after the other flags and the close, so that whoever sees it true can rely on
        // the results.
        m_done = true;
    }

    std::atomic<bool> m_done{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_closedByServer{false};
    // Declared last so that the three flags are initialised before the thread that writes them
    // starts.
    std::thread m_thread;
};

// The update checks' end of the link: the answers reported.
class PromptAnswers final : public TpServiceLink {
public:
    // Installs itself for its own lifetime; a test that needs it after the application has started
    // creates it at that point.
    PromptAnswers() { TpServiceLink::sInstall(this); }
    ~PromptAnswers() override { TpServiceLink::sInstall(nullptr); }
    bool canPerform(Service) override { return false; }
    void perform(Service, const awString::IString&) override {}
    // Answers are kept in order of arrival, duplicates included, so a test can compare the exact
    // sequence.
    void updatePromptResult(int answer) override { answers.push_back(answer); }
    std::vector<int> answers;
};

// Answers every question with one button and counts them.
class CaptureQuestion final : public awAlertBackend {
public:
    explicit CaptureQuestion(int answer) : m_answer(answer) { awAlertMessage::setBackend(this); }
    ~CaptureQuestion() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        // One title per question, so the size of the list is the number of times the user was
        // asked.
        titles.emplace_back(request.title.asUTF8());
        return m_answer;
    }
    void beep() override {}
    std::vector<std::string> titles;

private:
    int m_answer;
};

std::uint32_t layerPixel(int layer, int x, int y)
{
    const int slot = PaintCore.GetCurrentLayerStack();
    int ox = 0, oy = 0;
    // The offsets are filled in but not applied: x and y count in the layer image's own pixels.
    ilSmartImage* image = PaintCore.GetRawLayerImage(ox, oy, PaintCore.GetLayerHandle(layer, slot));
    std::uint32_t pixel = 0;
    // A layer without an image yields 0, which equals neither of the two opaque colours the tests
    // look for.
    if (image)
        (void)image->getTile3D(x, y, 0, 1, 1, 1, &pixel);
    return pixel;
}

} // namespace

// --- The capture in its hand-over folder

TEST(TpQtSketchSnapshotImage, TakingACaptureLeavesOKAndNoPicture)
{
    SnapshotQtApp qt;
    // With a limit of 30000, the last case below is wider than a canvas by a single pixel.
    PaintCore.SetCanvasLimits(30000, 40960000);
    struct Case {
        const char* what;
        int width, height;
        const char* stamp; // null: no string.txt
        bool valid;
        std::optional<std::int64_t> time;
    };
    // The first row's stamp reads 22:05:25 at +0100, which is 21:05:25 UTC and so kStart - 5. A
    // stamp that cannot be used costs the capture its time but not its validity.
    const Case cases[] = {
        {"with its time", 4, 3, "2026-12-12 22:05:25 +0100", true, kStart - 5},
        {"without a time", 4, 3, nullptr, true, std::nullopt},
        {"a time that does not parse", 4, 3, "yesterday", true, std::nullopt},
        {"a time file too long for one", 4, 3, "2026-12-12 22:05:25 +0100                                         x",
         true, std::nullopt},
        {"wider than a canvas", 30001, 1, "2026-12-12 22:05:25 +0100", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh folders for each case, set up before the capture object, which finds its files
        // through the environment.
        CaptureFolders folders;
        folders.leaveCapture(c.width, c.height, c.stamp);
        const std::vector<std::string> before = folders.handOverEntries();
        const std::string stampBefore = c.stamp ? awTest::readFile(folders.handOver() + "/string.txt") : "";
        // The constructor does the taking; everything after this line looks at what it left
        // behind.
        TpQtSketchSnapshotImage capture;
        EXPECT_EQ(capture.isValid(), c.valid);
        EXPECT_EQ(capture.time(), c.time);
        // A picture not taken is named with the cause.
        EXPECT_EQ(capture.refusal().isEmpty(), c.valid);
        // One check covers both outcomes: a valid capture has an empty refusal, which cannot start
        // with the path.
        EXPECT_EQ(capture.refusal().startsWith(QString::fromStdString(folders.handOver() + "/image.png: ")), !c.valid);
        if (!c.valid) {
            // Nothing was taken: the capture program's files are as it left them.
            EXPECT_EQ(folders.handOverEntries(), before);
            EXPECT_EQ(awTest::readFile(folders.handOver() + "/string.txt"), stampBefore);
            EXPECT_EQ(capture.copyToMemoryImage().get(), nullptr);
            EXPECT_FALSE(capture.copyToClipboard());
            continue;
        }
        // The picture is gone, and string.txt is there even in the case that left no time file,
        // because the answer is written into it.
        EXPECT_EQ(folders.handOverEntries(), std::vector<std::string>{"string.txt"});
        EXPECT_EQ(awTest::readFile(folders.handOver() + "/string.txt"), "OK");
    }
}

TEST(TpQtSketchSnapshotImage, NoPictureOrADamagedOneIsNoCaptureAndTheFolderIsUntouched)
{
    SnapshotQtApp qt;
    PaintCore.SetCanvasLimits(30000, 40960000);
    CaptureFolders folders;
    {
        // No folder at all.
        TpQtSketchSnapshotImage capture;
        EXPECT_FALSE(capture.isValid());
        // Looking for a capture must not create the folder as a side effect.
        EXPECT_FALSE(std::filesystem::exists(folders.handOver()));
    }
    std::filesystem::create_directories(folders.handOver());
    ASSERT_TRUE(awTest::writeFile(folders.handOver() + "/string.txt", "2026-12-12 22:05:25 +0100"));
    // A PNG claiming width x height at 16 bits a channel whose pixel data is empty.
    auto bigEndian = [](std::uint32_t v) {
        std::string out;
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>(v >> shift));
        return out;
    };
    // A PNG chunk is length, kind, data and checksum. The length counts the data alone, while the
    // checksum covers kind and data.
    auto chunk = [&](const std::string& kind, const std::string& data) {
        const std::string body = kind + data;
        std::uint32_t crc = 0xFFFFFFFFu;
        for (const char ch : body) {
            crc ^= static_cast<unsigned char>(ch);
            // One step of the CRC-32 for each bit: 0u - (crc & 1u) is all ones when the low bit is
            // set and zero otherwise, so the polynomial is applied without a branch.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return bigEndian(static_cast<std::uint32_t>(data.size())) + body + bigEndian(~crc);
    };
    auto headerOnly = [&](std::uint32_t width, std::uint32_t height) {
        // The checksums are right, so a reader gets past the header and learns the size. The
        // lengths 8 and 5 are spelled out because the second string holds zero bytes, where a
        // plain C string would end.
        return std::string("\x89PNG\r\n\x1a\n", 8) +
               chunk("IHDR", bigEndian(width) + bigEndian(height) + std::string("\x10\x06\x00\x00\x00", 5)) +
               chunk("IDAT", std::string()) + chunk("IEND", std::string());
    };
    struct Case {
        const char* what;
        std::string picture; // empty: none there
        const char* refusal; // after "<folder>/image.png: "; null: none (nothing there to refuse)
    };
    // The last case is 36 million pixels at 8 bytes each, 288,000,000 bytes or about 275 MiB, just
    // over the limit of 256 set below. Neither of its sides exceeds 30000, so the reason given is
    // memory and not size.
    const Case cases[] = {
        {"no picture", std::string(), nullptr},
        {"the signature alone", std::string("\x89PNG\r\n\x1a\n", 8), "not a PNG picture"},
        {"not a picture", "not a picture", "not a PNG picture"},
        {"a header without pixels", headerOnly(4, 3), "cannot be decoded"},
        {"wider than a drawing", headerOnly(30001, 1), "30001 x 1 pixels is larger than a drawing may be"},
        {"more than a decode may take", headerOnly(6000, 6000),
         "6000 x 6000 pixels needs more memory to decode than a picture may take (256 MiB)"},
    };
    // The limit belongs to the whole process, so the old value is kept here and put back after the
    // loop.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(256);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is shared by all cases, and each picture overwrites the one before. The case
        // without a picture therefore has to stay first, while no image.png exists yet.
        if (!c.picture.empty()) {
            ASSERT_TRUE(awTest::writeFile(folders.handOver() + "/image.png", c.picture));
        }
        TpQtSketchSnapshotImage capture;
        EXPECT_FALSE(capture.isValid());
        EXPECT_EQ(awTest::readFile(folders.handOver() + "/string.txt"), "2026-12-12 22:05:25 +0100");
        // A refused picture stays where it was, and none appears where there was none.
        EXPECT_EQ(std::filesystem::exists(folders.handOver() + "/image.png"), !c.picture.empty());
        const std::string refusal = capture.refusal().toStdString();
        if (c.refusal == nullptr) {
            EXPECT_EQ(refusal, "");
        } else {
            // rfind with position 0 asks whether the text starts with the expected words; further
            // detail may follow them.
            EXPECT_EQ(refusal.rfind(folders.handOver() + "/image.png: " + c.refusal, 0), 0u) << refusal;
        }
    }
    QImageReader::setAllocationLimit(limit);
}

TEST(TpQtSketchSnapshotImage, AFifoInTheHandOverFolderIsNeverWaitedOn)
{
    SnapshotQtApp qt;
    PaintCore.SetCanvasLimits(30000, 40960000);
    {
        // A FIFO nobody writes in the picture's place: no capture, and the FIFO stays.
        CaptureFolders folders;
        std::filesystem::create_directories(folders.handOver());
        // Opening a FIFO for reading normally blocks until somebody writes, so code that simply
        // opened the file would hang this test instead of failing it.
        ASSERT_EQ(::mkfifo((folders.handOver() + "/image.png").c_str(), 0600), 0);
        TpQtSketchSnapshotImage capture;
        EXPECT_FALSE(capture.isValid());
        EXPECT_EQ(capture.refusal().toStdString(), folders.handOver() + "/image.png: it is a FIFO");
        EXPECT_TRUE(std::filesystem::is_fifo(folders.handOver() + "/image.png"));
    }
    {
        // One in the time file's place: the capture is taken without a time.
        CaptureFolders folders;
        folders.leaveCapture(4, 3, nullptr);
        ASSERT_EQ(::mkfifo((folders.handOver() + "/string.txt").c_str(), 0600), 0);
        TpQtSketchSnapshotImage capture;
        // The unreadable time file costs the time alone; the picture beside it is still taken.
        EXPECT_TRUE(capture.isValid());
        EXPECT_EQ(capture.time(), std::nullopt);
    }
}

TEST(TpQtSketchSnapshotImage, ThePictureComesBackBottomRowFirstAndGoesOntoTheClipboard)
{
    SnapshotQtApp qt;
    PaintCore.SetCanvasLimits(30000, 40960000);
    CaptureFolders folders;
    folders.leaveCapture(4, 3, nullptr);
    TpQtSketchSnapshotImage capture;
    ASSERT_TRUE(capture.isValid());
    const aw::Reference<ilSPMemoryImg> picture = capture.copyToMemoryImage();
    ASSERT_NE(picture.get(), nullptr);
    ASSERT_EQ(picture->getWidth(), 4);
    ASSERT_EQ(picture->getHeight(), 3);
    const auto* pixels = static_cast<const std::uint32_t*>(picture->getDataPtr());
    EXPECT_EQ(pixels[0], kOpaqueBlue);
    // Row 2, column 3 of a picture 4 wide is index 2 * 4 + 3 = 11, the last pixel. Rows count from
    // the bottom, so that is the red top row, and index 0 is blue.
    EXPECT_EQ(pixels[2 * 4 + 3], kOpaqueRed);

    // Emptied first, so that an image found afterwards must come from this capture.
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(capture.copyToClipboard());
    const QImage pasted = QGuiApplication::clipboard()->image();
    ASSERT_EQ(pasted.size(), QSize(4, 3));
    // A QImage counts its rows from the top, so here row 0 is the red one, unlike in the memory
    // image above.
    EXPECT_EQ(pasted.pixelColor(1, 0), QColor(Qt::red));
    EXPECT_EQ(pasted.pixelColor(1, 2), QColor(Qt::blue));
}

// --- The local socket

TEST(TpQtServer, MessagesFromTheCaptureProgramAndDamagedOnes)
{
    SnapshotQtApp qt;
    CaptureFolders folders;
    PromptAnswers link;
    TpQtServer server;
    int captures = 0;
    // Messages end in two places the test can count: captures here, and prompt answers in link.
    server.setSnapshotReceiver([&captures] { ++captures; });
    ASSERT_TRUE(server.start());
    EXPECT_EQ(TpQtServer::socketPath().toStdString(), folders.socket());
    struct stat status {};
    ASSERT_EQ(::stat(folders.socket().c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // The mask 077 covers all rights of group and others, and none of them may be set on the
    // socket.
    EXPECT_EQ(status.st_mode & 077, 0u) << std::oct << status.st_mode;

    struct Case {
        std::string bytes;
        int captures;
        std::vector<int> answers;
        bool closed; // the server ends the connection
    };
    const std::string tooLong(300, 'x');
    // Lines may end in LF or CRLF, and several may come in one go. Answers 0, 1 and 2 pass; 3, -1,
    // "1x" and a name with a trailing space are dropped without ending the connection. The length
    // 17 keeps the zero byte inside "receive\0Snapshot\n".
    const Case cases[] = {
        {"receiveSnapshot\n", 1, {}, false},
        {"updatePromptResult 2\n", 0, {2}, false},
        {"updatePromptResult 0\r\nupdatePromptResult 1\nreceiveSnapshot\r\n", 1, {0, 1}, false},
        {"updatePromptResult 3\nupdatePromptResult -1\nfoo\n\nreceiveSnapshot \nupdatePromptResult 1x\n", 0, {}, false},
        {std::string("receive\0Snapshot\n", 17) + "\xff\xfe\n", 0, {}, false},
        // No line end before the connection closes: not a message.
        {"receiveSnapshot", 0, {}, false},
        // A line too long ends the connection; what follows it is never read.
        {"updatePromptResult 1\n" + tooLong + "\nreceiveSnapshot\n", 0, {1}, true},
        {tooLong, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 60));
        captures = 0;
        link.answers.clear();
        // The program waits for the close just where one is expected. In the other cases the
        // server keeps the connection open, and waiting would block both sides.
        CaptureProgram program(folders.socket(), c.bytes, c.closed);
        ASSERT_TRUE(program.finish());
        EXPECT_TRUE(program.connected());
        if (c.closed) {
            EXPECT_TRUE(program.closedByServer());
        }
        // A well-formed message after it on a new connection is the sign that it was handled.
        CaptureProgram marker(folders.socket(), "updatePromptResult 0\n");
        ASSERT_TRUE(marker.finish());
        // Sending is finished before handling is, so the test waits for the marker's own answer 0
        // before it counts anything.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !link.answers.empty() && link.answers.back() == 0; }, 5000));
        // Takes the marker's answer off again: a case that sent 2 has collected {2, 0} and is
        // compared as {2}.
        link.answers.pop_back();
        EXPECT_EQ(captures, c.captures);
        EXPECT_EQ(link.answers, c.answers);
    }

    server.stop();
    EXPECT_FALSE(server.isRunning());
    // Stopping also removes the socket file, so the next start finds a free path.
    EXPECT_FALSE(std::filesystem::exists(folders.socket()));
}

TEST(TpQtServer, ASecondInstanceStaysOutAndAStaleSocketIsTakenOver)
{
    SnapshotQtApp qt;
    CaptureFolders folders;
    {
        TpQtServer first;
        ASSERT_TRUE(first.start());
        EXPECT_TRUE(first.start()); // already listening
        TpQtServer second;
        // The second server finds the path in use by a live one and gives way, leaving the first
        // one's socket alone.
        EXPECT_FALSE(second.start());
        EXPECT_FALSE(second.isRunning());
        // The first still answers.
        int captures = 0;
        first.setSnapshotReceiver([&captures] { ++captures; });
        CaptureProgram program(folders.socket(), "receiveSnapshot\n");
        ASSERT_TRUE(program.finish());
        EXPECT_TRUE(QTest::qWaitFor([&] { return captures == 1; }, 5000));
    }
    // Leaving the block destroyed the first server without a call to stop(), and its socket file
    // went with it.
    EXPECT_FALSE(std::filesystem::exists(folders.socket()));

    // A program that ended without closing its socket left the file behind.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = unixAddress(folders.socket());
    // bind creates the socket file, and closing the descriptor does not remove it. What remains is
    // a path that exists but refuses connections, which is how the server can tell it from a
    // running instance.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(std::filesystem::exists(folders.socket()));
    TpQtServer server;
    ASSERT_TRUE(server.start());
    int captures = 0;
    server.setSnapshotReceiver([&captures] { ++captures; });
    CaptureProgram program(folders.socket(), "receiveSnapshot\n");
    ASSERT_TRUE(program.finish());
    // A connection that succeeds shows that the file now belongs to a listening server and is no
    // longer the leftover.
    EXPECT_TRUE(program.connected());
    EXPECT_TRUE(QTest::qWaitFor([&] { return captures == 1; }, 5000));
}

// --- The application

namespace {

// A headless application started over the test's folders, at kStart by its clock.
class StartedApplication {
public:
    // alerts answers the application's questions from its start on (the application installs
    // its own backend when it is made).
    explicit StartedApplication(const std::vector<std::string>& files = {}, awAlertBackend* alerts = nullptr)
    {
        PCoreMemMgr::startup();
        // The clock is replaced before start(), so the age of a waiting capture is counted from
        // kStart and not from the real time.
        TpQtApplication::sSetClock(&fixedStart);
        m_app = std::make_unique<TpQtApplication>(m_argc, m_argv, true);
        // The offscreen clipboard outlives an application.
        QGuiApplication::clipboard()->clear();
        // It has to be in place before start(), because a capture found waiting is asked about
        // during that call.
        if (alerts)
            awAlertMessage::setBackend(alerts);
        m_started = m_app->start(files);
    }
    ~StartedApplication()
    {
        // Marked as unchanged so that finishing has no unsaved drawing to deal with.
        if (TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument())
            document->setDirty(false);
        // finish() pairs with a successful start; after a failed one the application is just
        // destroyed.
        if (m_started)
            (void)m_app->finish();
        m_app.reset();
        TpQtApplication::sSetClock(nullptr);
    }
    bool started() const { return m_started; }
    TpQtApplication& app() { return *m_app; }
    // Looked up at each call, since opening a capture replaces the document; a pointer kept from
    // earlier shows the old one.
    TpSketchDocument* document() const { return m_app->windowController()->document(); }

private:
    // As in SnapshotQtApp, argc and argv have to outlive the application and so stand ahead of
    // m_app.
    int m_argc = 1;
    char m_name[24] = "TpQtSnapshotTest";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<TpQtApplication> m_app;
    bool m_started = false;
};

void expectSnapshotDrawing()
{
    const int slot = PaintCore.GetCurrentLayerStack();
    // Layers are numbered from 1 here: the locked capture is below and the open layer for notes
    // above it. A failed ASSERT ends this function but not the test that called it.
    ASSERT_EQ(PaintCore.GetLayerCount(slot), 2);
    EXPECT_STREQ(PaintCore.GetLayerName(1, slot), "Velloquine Snapshot Layer");
    EXPECT_TRUE(PaintCore.isLayerLocked(1, slot));
    EXPECT_STREQ(PaintCore.GetLayerName(2, slot), "Annotation Layer");
    EXPECT_FALSE(PaintCore.isLayerLocked(2, slot));
    // Row 0 is the bottom row.
    EXPECT_EQ(layerPixel(1, 0, 0), kOpaqueBlue);
    EXPECT_EQ(layerPixel(1, 3, 2), kOpaqueRed);
}

} // namespace

TEST(TpQtApplicationSnapshot, AnAnnouncedCaptureOpensAsANewDrawing)
{
    CaptureFolders folders;
    // The folders are made first and destroyed last, so the application finds its socket and
    // caches inside them for its whole life.
    StartedApplication run;
    ASSERT_TRUE(run.started());
    ASSERT_NE(run.app().server(), nullptr);
    // Created after the start, so it counts questions asked while running. Its answer 2 is the one
    // that discards, so a question asked by mistake could not pass for an opened capture.
    CaptureQuestion question(2);
    TpSketchDocument* first = run.document();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isFromSnapshot());

    folders.leaveCapture(4, 3, "2026-12-12 21:05:30 +0000");
    CaptureProgram program(folders.socket(), "receiveSnapshot\n");
    ASSERT_TRUE(program.finish());
    // The document is checked for null at each turn, because the wait may look while one drawing
    // is being replaced by another.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.document() && run.document()->isFromSnapshot(); }, 5000));
    expectSnapshotDrawing();
    // Announced while running: never asked, even for an old capture.
    EXPECT_TRUE(question.titles.empty());
    EXPECT_EQ(awTest::readFile(folders.handOver() + "/string.txt"), "OK");

    // Announced again with nothing waiting: nothing happens.
    TpSketchDocument* snapshot = run.document();
    CaptureProgram again(folders.socket(), "receiveSnapshot\n");
    ASSERT_TRUE(again.finish());
    CaptureProgram marker(folders.socket(), "updatePromptResult 0\n");
    ASSERT_TRUE(marker.finish());
    QCoreApplication::processEvents();
    // The same pointer means that no new drawing was made and the annotated one is still open.
    EXPECT_EQ(run.document(), snapshot);
}

TEST(TpQtApplicationSnapshot, ACaptureAnnouncedUnderAModalWindowWaitsForIt)
{
    CaptureFolders folders;
    StartedApplication run;
    ASSERT_TRUE(run.started());
    PromptAnswers link;
    folders.leaveCapture(4, 3, nullptr);
    QDialog modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);

    // Both messages travel in one connection. The answer behind the announcement shows that the
    // announcement has been read, so the checks below don't pass merely because it had not
    // arrived.
    CaptureProgram program(folders.socket(), "receiveSnapshot\nupdatePromptResult 1\n");
    ASSERT_TRUE(program.finish());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.answers.empty(); }, 5000));
    // Still the capture program's: not taken, not opened.
    EXPECT_TRUE(std::filesystem::exists(folders.handOver() + "/image.png"));
    EXPECT_FALSE(run.document()->isFromSnapshot());

    modal.close();
    // No second announcement is sent: the one received under the dialog must be remembered and
    // carried out once the dialog closes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.document()->isFromSnapshot(); }, 5000));
    expectSnapshotDrawing();
    EXPECT_EQ(awTest::readFile(folders.handOver() + "/string.txt"), "OK");
}

TEST(TpQtApplicationSnapshot, ASecondInstanceRunsWithoutAServer)
{
    CaptureFolders folders;
    // Another instance listening on the socket.
    const int other = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = unixAddress(folders.socket());
    ASSERT_EQ(::bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Nobody accepts on this socket, but a listening one lets a connection succeed through its
    // backlog, which is enough to look like a running instance.
    ASSERT_EQ(::listen(other, 4), 0);
    {
        StartedApplication run;
        EXPECT_TRUE(run.started());
        // Having no server does not keep the application from starting; it still gets a document.
        EXPECT_EQ(run.app().server(), nullptr);
        EXPECT_NE(run.document(), nullptr);
    }
    // Its socket is still its own.
    EXPECT_TRUE(std::filesystem::exists(folders.socket()));
    ::close(other);
}

TEST(TpQtApplicationSnapshot, ACaptureWaitingAtStartOpensWhenFreshElseTheUserChooses)
{
    struct Case {
        const char* what;
        std::int64_t age; // seconds before the start it was taken
        bool openFile;    // a file named on the command line
        int answer;       // the button pressed when asked
        bool asked;
        bool opened; // became the drawing
        bool onClipboard;
    };
    // The answers mean 0 open, 1 copy to the clipboard, 2 discard. The first two rows carry 2
    // although nobody should be asked, so a needless question would show as a missing drawing. At
    // 5 and 20 seconds the capture opens unasked, at 300 it does not, and a file on the command
    // line brings the question even at 5.
    const Case cases[] = {
        {"fresh", 5, false, 2, false, true, false},
        {"20 s old", 20, false, 2, false, true, false},
        {"5 min old, discarded", 300, false, 2, true, false, false},
        {"5 min old, copied", 300, false, 1, true, false, true},
        {"5 min old, opened", 300, false, 0, true, true, false},
        {"fresh, but a file was opened", 5, true, 0, true, true, false},
        {"fresh, a file was opened, discarded", 5, true, 2, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureFolders folders;
        // An age of 300 seconds puts the stamp at 21:00:30 UTC, five minutes before the start at
        // 21:05:30.
        folders.leaveCapture(4, 3, TpSnapshotMessages::formatTime(kStart - c.age, 60).c_str());
        std::vector<std::string> files;
        if (c.openFile) {
            // At 6 by 5 this picture cannot be confused with the 4 by 3 capture.
            QImage picture(6, 5, QImage::Format_RGBA8888);
            picture.fill(Qt::green);
            const std::string path = folders.root() + "/picture.png";
            ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
            files.push_back(path);
        }
        // Declared ahead of the application, so it is still there to answer while the application
        // shuts down.
        CaptureQuestion question(c.answer);
        StartedApplication run(files, &question);
        ASSERT_TRUE(run.started());
        ASSERT_NE(run.document(), nullptr);
        EXPECT_EQ(question.titles.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(run.document()->isFromSnapshot(), c.opened);
        if (c.opened) {
            expectSnapshotDrawing();
        } else {
            // When the capture is not opened, the drawing has a path exactly when a file was
            // named: the file stays open, or else an untitled drawing does.
            EXPECT_EQ(run.document()->path().length() != 0, c.openFile);
        }
        // The clipboard was emptied when the application was made, so an image found here was put
        // there during this start.
        const QImage pasted = QGuiApplication::clipboard()->image();
        EXPECT_EQ(!pasted.isNull(), c.onClipboard);
        if (c.onClipboard) {
            EXPECT_EQ(pasted.size(), QSize(4, 3));
        }
        // Taken in every case: the capture program hears "OK".
        EXPECT_EQ(awTest::readFile(folders.handOver() + "/string.txt"), "OK");
    }
}
