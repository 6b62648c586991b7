/*
 * Checks the XML writer from both ends: the exact bytes it produces and what happens to the file
 * on disk. A writer is used in the order open, beginDocument, elements and attributes,
 * endDocument, close; the new contents go into a temporary file next to the target, which takes
 * the target's place only at close. Most tests compare the target's contents with the expected
 * text and count the files in a private folder, so a forgotten temporary shows up. Others read the
 * result back through the SAX reader, or use child processes and resource limits to bring about
 * killed, simultaneous and failing writes.
 */
#include "awXMLXMLFileWriter.h"

#include "awXMLConvert.h"
#include "awXMLSAXAttributes.h"
#include "awXMLSAXContentHandler.h"
#include "awXMLSAXXMLReader.h"
#include "awOSFileReplacement.h"
#include "awOSQuitSignals.h"
#include "awOSStorage.h"
#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace awXMLXMLFileWriterTestLocal {

using awString::IString;
using awTest::readFile;
using awTest::TempFolder;
using awTest::writeFile;

// The bytes beginDocument puts at the head of a file; the expected contents below are built on it.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Counts the entries directly in the folder, whatever their kind. With one target file, 1 means no
// temporary and 2 means that one is present.
int filesIn(const std::string& folder)
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n;
}

TEST(XMLFileWriter, WritesTheDocumentedExampleByteForByte)
{
    TempFolder tmp;
    const std::string path = (tmp / "example.xml");
    awXML::XMLFileWriter w;
    ASSERT_TRUE(w.open(IString(path.c_str(), awString::eUTF8)));
    EXPECT_TRUE(w.beginDocument());
    EXPECT_TRUE(w.beginElement(IString(L"r")));
    EXPECT_TRUE(w.addAttribute(IString(L"v"), IString(L"1")));
    EXPECT_TRUE(w.beginElement(IString(L"c")));
    EXPECT_TRUE(w.addAttribute(IString(L"n"), IString(L"a&b")));
    EXPECT_TRUE(w.endElement());
    EXPECT_TRUE(w.addSingleLineElement(IString(L"t"), IString(L"x<y")));
    EXPECT_TRUE(w.endElement());
    EXPECT_TRUE(w.endDocument());
    EXPECT_TRUE(w.close());
    // The start tag of r is closed when its first child arrives, while c has no content and ends
    // in "/>". Each level adds two blanks, and special characters become numeric references.
    EXPECT_EQ(readFile(path), kDeclaration +
                                  "<r v=\"1\">\n"
                                  "  <c n=\"a&#38;b\"/>\n"
                                  "  <t>x&#60;y</t>\n"
                                  "</r>\n");
    EXPECT_EQ(filesIn(tmp.path()), 1);   // no temporary file left behind
}

TEST(XMLFileWriter, LayoutOfEmptyElementsAttributesAndEscapes)
{
    TempFolder tmp;
    const std::string path = (tmp / "layout.xml");
    const IString file(path.c_str(), awString::eUTF8);
    {
        awXML::XMLFileWriter w;
        ASSERT_TRUE(w.open(file));
        w.beginDocument();
        w.beginElement(IString(L"root"));
        // The root was not ended by the test; endDocument does it, and an element without content
        // takes the short form.
        w.endDocument();
        EXPECT_TRUE(w.close());
        EXPECT_EQ(readFile(path), kDeclaration + "<root/>\n");
    }
    {
        awXML::XMLFileWriter w;
        ASSERT_TRUE(w.open(file));
        w.beginDocument();
        w.beginElement(IString(L"a"));
        w.beginElement(IString(L"b"));
        // An empty value is still written, as empty="".
        w.addAttribute(IString(L"empty"), IString());
        w.addAttribute(IString(L"special"), IString(L"<>&\"'"));
        w.beginElement(IString(L"c"));
        w.addSingleLineElement(IString(L"d"), IString(L"caf\u00e9 \U0001F600"));
        // endDocument closes everything still open.
        EXPECT_TRUE(w.endDocument());
        EXPECT_TRUE(w.close());
        // The apostrophe stays as it is, because values stand in double quotes. The emoji is one
        // character outside the 16-bit range and becomes four UTF-8 bytes.
        EXPECT_EQ(readFile(path), kDeclaration +
                                      "<a>\n"
                                      "  <b empty=\"\" special=\"&#60;&#62;&#38;&#34;'\">\n"
                                      "    <c>\n"
                                      "      <d>caf\xc3\xa9 \xf0\x9f\x98\x80</d>\n"
                                      "    </c>\n"
                                      "  </b>\n"
                                      "</a>\n");
    }
}

TEST(XMLFileWriter, LeavesOutCharactersThatXmlForbids)
{
    // The literal is split so that the "b" after \x1f is not read as a third hex digit.
    EXPECT_EQ(awXML::XMLFileWriter::escape(IString(L"a\x01\x08\x0b\x0c\x0e\x1f" L"b")), "ab");
    // These three control characters are allowed in XML and are kept as references.
    EXPECT_EQ(awXML::XMLFileWriter::escape(IString(L"\t\n\r")), "&#9;&#10;&#13;");
    const wchar_t nonChars[] = {L'x', 0xFFFE, 0xFFFF, 0xD800, 0x110000, L'y', 0};
    EXPECT_EQ(awXML::XMLFileWriter::escape(IString(nonChars)), "xy");

    // The file stays readable: the value comes back without the forbidden characters.
    TempFolder tmp;
    const IString path((tmp / "controls.xml").c_str(), awString::eUTF8);
    awXML::XMLFileWriter w;
    ASSERT_TRUE(w.open(path));
    w.beginDocument();
    w.beginElement(IString(L"r"));
    w.addAttribute(IString(L"v"), IString(L"one\x01two\x1b" L"three"));
    w.endDocument();
    ASSERT_TRUE(w.close());

    struct Handler : awXML::SAXContentHandler {
        IString value;
        bool startElement(const IString&, const IString&, const IString&,
                          const awXML::SAXAttributes& a) override
        {
            value = a.getValue(0);
            return true;
        }
    } handler;
    awXML::SAXXMLReader* reader = awXML::SAXXMLReader::createInstance();
    reader->contentHandler = &handler;
    EXPECT_TRUE(reader->parseURL(path));
    // createInstance hands ownership to the caller. The handler lives longer than the reader, so
    // the pointer stays valid until here.
    delete reader;
    EXPECT_STREQ(handler.value.asUTF8(), "onetwothree");
}

// Collects the value of every attribute and the text of the elements named t.
struct ValueCollector : awXML::SAXContentHandler {
    std::vector<std::string> values;
    std::string text;
    bool inText = false;
    bool startElement(const IString&, const IString& name, const IString&,
                      const awXML::SAXAttributes& a) override
    {
        for (int i = 0; i < a.getLength(); ++i)
            values.push_back(a.getValue(i).asUTF8());
        // The line breaks and indentation between elements are character data too; without this
        // switch they would be mixed into the collected text.
        inText = awXML::StringIs(name, L"t");
        return true;
    }
    bool endElement(const IString&, const IString&, const IString&) override
    {
        // Clearing the switch at any end tag is enough because t has no child elements here.
        inText = false;
        return true;
    }
    bool characters(const IString& t) override
    {
        if (inText)
            text += t.asUTF8();
        return true;
    }
};

TEST(XMLFileWriter, TabsAndLineBreaksReadBackUnchanged)
{
    // An XML parser turns a raw tab or line break in an attribute into a blank and a raw \r\n in
    // text into \n. Only as references do these characters survive reading.
    const wchar_t* const value = L"two\nlines\tand\r\na tab";
    TempFolder tmp;
    const std::string file = (tmp / "breaks.xml");
    awXML::XMLFileWriter w;
    ASSERT_TRUE(w.open(IString(file.c_str(), awString::eUTF8)));
    w.beginDocument();
    w.beginElement(IString(L"r"));
    w.addAttribute(IString(L"v"), IString(value));
    w.addSingleLineElement(IString(L"t"), IString(value));
    w.endDocument();
    ASSERT_TRUE(w.close());
    // The single-line element stays on one line.
    EXPECT_EQ(readFile(file), kDeclaration +
                                  "<r v=\"two&#10;lines&#9;and&#13;&#10;a tab\">\n"
                                  "  <t>two&#10;lines&#9;and&#13;&#10;a tab</t>\n"
                                  "</r>\n");

    ValueCollector handler;
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    reader->contentHandler = &handler;
    EXPECT_TRUE(reader->parseURL(IString(file.c_str(), awString::eUTF8)));
    const std::string expected = "two\nlines\tand\r\na tab";
    // Comparing the whole list also checks that there is exactly one attribute in the file.
    EXPECT_EQ(handler.values, std::vector<std::string>({expected}));
    EXPECT_EQ(handler.text, expected);
}

TEST(XMLFileWriter, OperationsOutOfOrderAnswerFalse)
{
    TempFolder tmp;
    const IString path((tmp / "order.xml").c_str(), awString::eUTF8);
    awXML::XMLFileWriter w;
    // Each refused call must leave the file as it was: the calls continue on the same writer, and
    // the contents are compared at the end.
    EXPECT_FALSE(w.beginDocument());             // no file
    EXPECT_FALSE(w.close());
    ASSERT_TRUE(w.open(path));
    EXPECT_FALSE(w.open(path));                  // already open
    EXPECT_FALSE(w.beginElement(IString(L"r")));  // before the declaration
    EXPECT_TRUE(w.beginDocument());
    EXPECT_FALSE(w.beginDocument());
    EXPECT_FALSE(w.endElement());                // nothing open
    EXPECT_FALSE(w.addAttribute(IString(L"a"), IString(L"b")));
    EXPECT_TRUE(w.beginElement(IString(L"r")));
    EXPECT_TRUE(w.addSingleLineElement(IString(L"t"), IString(L"x")));
    EXPECT_FALSE(w.addAttribute(IString(L"a"), IString(L"b")));   // start tag already closed
    // addSingleLineElement opens and closes its element in one call, so only r is still open.
    EXPECT_EQ(w.depth(), 1);
    // Neither endElement nor endDocument was called: close ends the open element itself, and the
    // file comes out whole.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isOpen());
    EXPECT_EQ(readFile((tmp / "order.xml")), kDeclaration + "<r>\n  <t>x</t>\n</r>\n");
}

TEST(XMLFileWriter, ReplacesAnOldFileOnlyWhenClosed)
{
    TempFolder tmp;
    const std::string path = (tmp / "prefs.xml");
    writeFile(path, "old contents");
    ::chmod(path.c_str(), 0640);
    {
        awXML::XMLFileWriter w;
        ASSERT_TRUE(w.open(IString(path.c_str(), awString::eUTF8)));
        w.beginDocument();
        w.beginElement(IString(L"r"));
        EXPECT_EQ(readFile(path), "old contents");   // untouched while writing
    }   // the destructor finishes the file
    EXPECT_EQ(readFile(path), kDeclaration + "<r/>\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The new contents come from a different file, so the old permissions have to be carried over
    // to it; otherwise each save would change who may read the file.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(filesIn(tmp.path()), 1);
}

TEST(XMLFileWriter, ADiscardedFileLeavesTheOldOneAndNoTemporary)
{
    TempFolder tmp;
    const std::string path = (tmp / "recording.xml");
    writeFile(path, "old contents");
    awXML::XMLFileWriter w;
    ASSERT_TRUE(w.open(IString(path.c_str(), awString::eUTF8)));
    EXPECT_TRUE(w.beginDocument());
    EXPECT_TRUE(w.beginElement(IString(L"r")));
    w.discard();
    // After discard the writer counts as closed, so close reports failure and cannot put the file
    // in place.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(readFile(path), "old contents");
    EXPECT_EQ(filesIn(tmp.path()), 1);
    w.discard(); // closed: nothing to give up
    EXPECT_FALSE(w.isOpen());
}

TEST(XMLFileWriter, TheStepBeforeReplacingSeesTheWholeFileAndMayRefuse)
{
    TempFolder tmp;
    const std::string path = (tmp / "recording.xml");
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree);
        writeFile(path, "old contents");
        awXML::XMLFileWriter w;
        ASSERT_TRUE(w.open(IString(path.c_str(), awString::eUTF8)));
        w.beginDocument();
        w.beginElement(IString(L"r"));
        std::string whole;
        int calls = 0;
        // The function given to close runs once before the replacement, and its answer decides:
        // false keeps the old file, removes the temporary and becomes the result of close.
        EXPECT_EQ(w.close([&] {
            ++calls;
            // The new file is complete on disk, the old one still in place.
            for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
                if (entry.path() != path)
                    whole = readFile(entry.path().string());
            return agree && readFile(path) == "old contents";
        }),
                  agree);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(whole, kDeclaration + "<r/>\n");
        EXPECT_EQ(readFile(path), agree ? kDeclaration + "<r/>\n" : "old contents");
        EXPECT_EQ(filesIn(tmp.path()), 1);
    }
    // Never called for a file given up.
    awXML::XMLFileWriter w;
    ASSERT_TRUE(w.open(IString(path.c_str(), awString::eUTF8)));
    w.discard();
    bool called = false;
    // The assignment also yields true, so the function would agree if it ran; the false answer
    // comes from the discard alone.
    EXPECT_FALSE(w.close([&] { return called = true; }));
    EXPECT_FALSE(called);
}

// A writer killed in its flush to the disk leaves its temporary, listed in its instance's record;
// once that instance has ended the temporary goes when the file is written again (the record and
// lock file then with the next start's sweep), or at the next start with the record and lock file.
TEST(XMLFileWriter, TemporariesOfAKilledWriterGoWhenTheFileIsWrittenAgain)
{
    for (const bool writtenAgain : {true, false}) {
        SCOPED_TRACE(writtenAgain ? "written again" : "the next start");
        TempFolder tmp, caches;
        // Points the records at a folder of the test's own, so the counts below see no files of
        // other instances.
        awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
        const std::string records = caches / "Velloquine Pro/temporaries";
        const std::string path = (tmp / "prefs.xml");
        writeFile(path, "old contents");
        const awTest::ChildOutcome killed = awTest::runInChild([&] {
            // Set inside the child only: the first flush kills it, when the temporary is written
            // but not yet in place. SIGKILL cannot be caught, so no destructor gets to clean up.
            awOS::Storage::sSetSyncFunction([](int) -> int { return ::raise(SIGKILL); });
            awXML::XMLFileWriter w;
            return w.open(IString(path.c_str(), awString::eUTF8)) && w.beginDocument() && w.close() ? 0 : 1;
        });
        ASSERT_EQ(killed.signal, SIGKILL);
        // The old file and the temporary the killed child left.
        ASSERT_EQ(filesIn(tmp.path()), 2);
        ASSERT_EQ(filesIn(records), 2); // the record and the lock file
        if (writtenAgain) {
            awXML::XMLFileWriter w;
            // No document is begun here; opening and closing the same target is enough to clear
            // the leftover.
            ASSERT_TRUE(w.open(IString(path.c_str(), awString::eUTF8)));
            EXPECT_TRUE(w.close());
            EXPECT_EQ(filesIn(tmp.path()), 1);
            // The temporary is already gone, so the sweep has none left to count.
            EXPECT_EQ(awOS::FileReplacement::sRemoveLeftTemporaries(), 0);
        } else {
            // Without a new write the sweep itself finds and removes the one temporary, and the
            // target keeps its old contents.
            EXPECT_EQ(awOS::FileReplacement::sRemoveLeftTemporaries(), 1);
            EXPECT_EQ(readFile(path), "old contents");
        }
        EXPECT_EQ(filesIn(tmp.path()), 1);
        EXPECT_EQ(filesIn(records), writtenAgain ? 1 : 0) << "only this instance's lock file may stay";
    }
}

// Another instance writes the same file from a PID namespace of its own (as in a sandbox or a
// container, where this instance's process id names no process) while this one's write is in
// flight, its flush slow: both writes end whole, and this one's temporary is not removed meanwhile.
TEST(XMLFileWriter, AnotherInstanceInAnotherPidNamespaceLeavesAWriteInFlightWhole)
{
    TempFolder tmp, caches;
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    const std::string path = (tmp / "prefs.xml");
    writeFile(path, "old contents");
    // The root element's name tells afterwards whose file is in place.
    const auto write = [&](const wchar_t* root) {
        awXML::XMLFileWriter w;
        return w.open(IString(path.c_str(), awString::eUTF8)) && w.beginDocument() &&
               w.beginElement(IString(root)) && w.close();
    };
    // The child stops in its flush and stays there until release, so its temporary exists for as
    // long as the second writer runs.
    awTest::HeldChild a([&] {
        awOS::Storage::sSetSyncFunction(awTest::HeldChild::sHeldSync);
        return write(L"a") ? 0 : 1;
    });
    ASSERT_TRUE(a.waitUntilHeld());
    ASSERT_EQ(filesIn(tmp.path()), 2);

    const awTest::ChildOutcome b = awTest::runInChild(
        [&] {
            // Process id 1 proves that the child really is in a new PID namespace; otherwise the
            // test would pass without testing anything, so it answers 9.
            if (::getpid() != 1)
                return 9;
            (void)awOS::FileReplacement::sRemoveLeftTemporaries();
            return write(L"b") ? 0 : 1;
        },
        awTest::ChildLimits{-1, false, true});
    // Not every system lets a test create such a namespace; then the test is skipped, not failed.
    if (!b.notRun.empty())
        GTEST_SKIP() << b.notRun;
    EXPECT_EQ(b.exitCode, 0) << "B's write";
    // B finishes first and its file is in place while A still waits; the second file in the folder
    // is A's temporary.
    EXPECT_EQ(readFile(path), kDeclaration + "<b/>\n");
    EXPECT_EQ(filesIn(tmp.path()), 2) << "A's temporary was removed";
    EXPECT_EQ(a.release().exitCode, 0) << "A's write";
    // A finishes last, so its contents replace B's: the last writer to close wins, and neither
    // file is a mixture.
    EXPECT_EQ(readFile(path), kDeclaration + "<a/>\n");
    EXPECT_EQ(filesIn(tmp.path()), 1);
}

TEST(XMLFileWriter, ReplacesTheFileBehindASymbolicLink)
{
    TempFolder tmp;
    ASSERT_EQ(::mkdir((tmp / "real").c_str(), 0755), 0);
    writeFile((tmp / "real/prefs.xml"), "old");
    // The link's target is relative, so it has to be resolved from the folder the link is in.
    ASSERT_EQ(::symlink("real/prefs.xml", (tmp / "link.xml").c_str()), 0);
    awXML::XMLFileWriter w;
    ASSERT_TRUE(w.open(IString((tmp / "link.xml").c_str(), awString::eUTF8)));
    w.beginDocument();
    w.beginElement(IString(L"r"));
    ASSERT_TRUE(w.close());
    // Replacing the path by name would have put a regular file where the link was and left the
    // real file old.
    EXPECT_TRUE(std::filesystem::is_symlink((tmp / "link.xml")));
    EXPECT_EQ(readFile((tmp / "real/prefs.xml")), kDeclaration + "<r/>\n");
}

TEST(XMLFileWriter, CannotOpenWhereNoFileCanBeMade)
{
    TempFolder tmp;
    writeFile((tmp / "plain"), "x");
    const std::string cases[] = {
        (tmp / "missing/folder/x.xml"),   // no such folder
        (tmp / "plain/x.xml"),            // the parent is a regular file
        tmp.path(),                         // a folder
        "",
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        awXML::XMLFileWriter w;
        EXPECT_FALSE(w.open(IString(c.c_str(), awString::eUTF8)));
        // A failed open leaves the writer closed, with nothing to clean up.
        EXPECT_FALSE(w.isOpen());
    }
}

// Opens path in a child process, as an unprivileged user when the test runs as root (where
// permissions do not block). ran is false when privileges could not be dropped.
bool openAsUnprivileged(const std::string& path, bool& ran)
{
    ran = true;
    // Empties the output buffers first; otherwise text waiting in them would exist in both
    // processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to go first: once the user is changed, the process may no longer change
        // its group. Exit code 2 is kept for a failure here, so it is not mistaken for a refused
        // open.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        awXML::XMLFileWriter w;
        const bool opened = w.open(IString(path.c_str(), awString::eUTF8));
        if (opened) {
            w.beginDocument();
            w.beginElement(IString(L"r"));
            w.close();
        }
        ::_exit(opened ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a child ended by a signal and code 2 all mean that there is no answer; only
    // codes 0 (opened) and 1 (refused) count.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 2) {
        ran = false;
        return false;
    }
    return WEXITSTATUS(status) == 0;
}

TEST(XMLFileWriter, AReadOnlyFileIsNotReplaced)
{
    TempFolder tmp;
    ::chmod(tmp.path().c_str(), 0777);   // the folder itself stays writable for anyone
    const std::string path = (tmp / "locked.xml");
    writeFile(path, "locked");
    // Replacing a file needs write access to the folder, not to the file. With the folder open to
    // everyone, a refusal can only come from the file's own mode, which the writer has to respect
    // by itself.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    bool ran = false;
    const bool opened = openAsUnprivileged(path, ran);
    if (!ran)
        GTEST_SKIP() << "cannot drop privileges to test a read-only file";
    EXPECT_FALSE(opened);
    EXPECT_EQ(readFile(path), "locked");
    EXPECT_EQ(filesIn(tmp.path()), 1);

    // Made writable again, the same file is replaced.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    EXPECT_TRUE(openAsUnprivileged(path, ran));
    EXPECT_EQ(readFile(path), kDeclaration + "<r/>\n");
}

// A full disk, simulated by a file size limit: the writes fail after open succeeded.
TEST(XMLFileWriter, AFailedWriteKeepsTheOldFileAndAnswersFalse)
{
    TempFolder tmp;
    const std::string path = (tmp / "full.xml");
    writeFile(path, "precious");

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
    // write fail with an error instead.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    awXML::XMLFileWriter w;
    // Opened before the limit is lowered, so that the failure falls into the writing.
    ASSERT_TRUE(w.open(IString(path.c_str(), awString::eUTF8)));
    struct rlimit tiny = saved;
    // Only the soft limit is lowered, so the test can raise it again. The declaration (56 bytes)
    // and "<root>" with its line break (7) just fit, at 63 bytes; the 20 entries of 60 bytes each
    // do not.
    tiny.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    w.beginDocument();
    w.beginElement(IString(L"root"));
    for (int i = 0; i < 20; ++i) {
        w.beginElement(IString(L"entry"));
        w.addAttribute(IString(L"value"), IString(L"0123456789012345678901234567890123456789"));
        w.endElement();
    }
    w.endDocument();
    // The result is kept and checked only after the limit and the signal handler are restored,
    // since the limit holds for the whole process, including a report file the test program may
    // write.
    const bool closed = w.close();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(closed);
    EXPECT_EQ(readFile(path), "precious");
    EXPECT_EQ(filesIn(tmp.path()), 1);
}

TEST(XMLFileWriter, NeverReplacesAFifoOrADeviceNorWritesThroughALinkToOne)
{
    TempFolder tmp;
    ASSERT_EQ(::mkfifo((tmp / "prefs.xml").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("prefs.xml", (tmp / "to-pipe.xml").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (tmp / "to-device.xml").c_str()), 0);
    // The links are followed before the check: one leads to the pipe, the other to a device, and
    // neither target is a regular file.
    for (const char* name : {"prefs.xml", "to-pipe.xml", "to-device.xml"}) {
        SCOPED_TRACE(name);
        awXML::XMLFileWriter w;
        EXPECT_FALSE(w.open(IString((tmp / name).c_str(), awString::eUTF8)));
    }
    // Had the writer replaced by name, a regular file would now stand where the pipe was, and
    // programs using the pipe would lose it.
    EXPECT_TRUE(std::filesystem::is_fifo((tmp / "prefs.xml")));
    EXPECT_TRUE(std::filesystem::is_symlink((tmp / "to-pipe.xml")));
    EXPECT_TRUE(std::filesystem::is_symlink((tmp / "to-device.xml")));
    EXPECT_EQ(filesIn(tmp.path()), 3);   // no temporary made
}

// A quit waits for a file being written (awOS::QuitSignals): it is a save in flight from open until
// it is in place or given up, however it ends, and never after; an open refused leaves none.
TEST(XMLFileWriter, AFileIsASaveInFlightFromOpenUntilItEnds)
{
    enum class End { eClosed, eDiscarded, eDestroyed, eRefused };
    for (const End end : {End::eClosed, End::eDiscarded, End::eDestroyed, End::eRefused}) {
        SCOPED_TRACE(static_cast<int>(end));
        TempFolder tmp;
        // The state belongs to the whole process, so each round first makes sure that nothing is
        // left from before.
        ASSERT_FALSE(awOS::QuitSignals::sSaveInFlight());
        {
            awXML::XMLFileWriter w;
            // A folder in the file's place is refused before anything is written.
            const std::string path = end == End::eRefused ? tmp.path() : tmp / "settings.xml";
            const bool opened = w.open(IString(path.c_str(), awString::eUTF8));
            EXPECT_EQ(opened, end != End::eRefused);
            EXPECT_EQ(awOS::QuitSignals::sSaveInFlight(), opened);
            if (opened) {
                EXPECT_TRUE(w.beginDocument());
                EXPECT_TRUE(w.beginElement(IString(L"r")));
                EXPECT_TRUE(awOS::QuitSignals::sSaveInFlight());
            }
            if (end == End::eDiscarded)
                w.discard();
            if (end == End::eClosed || end == End::eDiscarded) {
                // After discard, close answers false and must not begin or end a save a second
                // time.
                EXPECT_EQ(w.close(), end == End::eClosed);
            }
            // With eDestroyed nothing has ended the file yet; the destructor does so at the end of
            // the block, and the check after it covers that case.
            if (end != End::eDestroyed) {
                EXPECT_FALSE(awOS::QuitSignals::sSaveInFlight());
            }
        }
        EXPECT_FALSE(awOS::QuitSignals::sSaveInFlight());
    }
}

} // namespace awXMLXMLFileWriterTestLocal
