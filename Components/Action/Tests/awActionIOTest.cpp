/*
 * Tests that recordings survive saving and loading, both as plain XML with its attachments beside
 * it and as a zip package. A test installs carrier actions in the playback manager, saves them
 * into a temporary folder, loads the file and looks at what the manager then holds. The failure
 * cases also check what has to survive, such as the installed recording, the old file and its
 * attachments, and that no scratch folder stays behind. For conditions an ordinary save does not
 * produce, archives are laid out by hand and saves run in child processes that are held or killed
 * during the flush.
 */
#include "awActionIO.h"
#include "awActionXMLDataFile.h"

#include "ActionTestSupport.h"
#include "RecordingTestSupport.h"
#include "awArray.h"
#include "awDictionary.h"
#include "awImageValue.h"
#include "awNumberValue.h"
#include "awOSFileReplacement.h"
#include "awOSStorage.h"
#include "awPlaybackManager.h"
#include "awStringValue.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestChildProcess.h"
#include "awTestTempFolder.h"
#include "awVector.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace awActionIOTestLocal {

using awString::IString;
using recordingtest::CarrierAction;
using recordingtest::CarrierEvent;
using recordingtest::wide;

// Installs the carrier action and event, the seams, and a private temporary folder (TMPDIR) in
// which a package's scratch folder must not outlive the call.
class RecordingFile : public ::testing::Test {
protected:
    // The initialisers build on each other: the scratch path needs m_tmp, and TMPDIR needs the
    // scratch path. They run in the order the members are declared, so that order has to stay. The
    // folder itself is made in the body, before a test can save.
    RecordingFile() : m_scratch(m_tmp.path() + "/scratch"), m_tmpdir("TMPDIR", m_scratch.c_str())
    {
        std::filesystem::create_directories(m_scratch);
        CarrierAction::sRegister();
    }

    awPlaybackManager& manager() { return *awPlaybackManager::instance(); }
    std::string path(const std::string& name) const { return m_tmp / name; }
    // Lists the direct entries of the scratch folder. An empty result after a save or load means
    // that the call removed what it had unpacked or collected there.
    std::vector<std::string> scratchLeft() const
    {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(m_scratch))
            left.push_back(entry.path().filename().string());
        return left;
    }

    // A carrier action holding dictionary (one reference taken over), with events carrying the
    // given dictionaries (references taken over), started at start.
    static CarrierAction* carrier(awDictionary* dictionary, float start, std::vector<awDictionary*> events = {})
    {
        auto* action = new CarrierAction;
        if (dictionary) {
            // The action keeps a copy, so the reference taken over from the caller can go at once.
            // The events below follow the same rule.
            action->setProperties(dictionary);
            dictionary->release();
        }
        aw::vector<awActionEvent*> list;
        for (awDictionary* d : events) {
            auto* event = new CarrierEvent;
            event->setProperties(d);
            d->release();
            list.push_back(event);
        }
        // An action without events never gets a setEvents call. Its saved form then has no events
        // element, as the second action of the byte-for-byte test shows.
        if (!list.empty())
            action->setEvents(list);
        action->setStartTime(start);
        return action;
    }
    // Returns one reference, which carrier() takes over and releases. A dictionary that is not
    // passed on to it has to be released by the test.
    static awDictionary* dict(std::initializer_list<std::pair<const wchar_t*, awValue*>> entries)
    {
        auto* d = new awDictionary;
        d->retain();
        for (const auto& [key, value] : entries)
            d->setValueForKey(key, value);
        return d;
    }
    // Replaces the manager's recording with the actions (owned by it from then on).
    void install(std::vector<awAction*> actions, float duration)
    {
        // An empty vector is allowed and installs an empty recording. Tests use that to clear the
        // manager before a load, so that old actions cannot pass for loaded ones.
        awActionList list;
        for (awAction* a : actions)
            list.addAction(a);
        manager().startLoadFromFile();
        manager().setActions(list);
        manager().setRecordedDuration(duration);
        manager().stopLoadFromFile();
    }

    // The members go in reverse order: first the event factory is uninstalled, then the seams
    // reset the manager, and the folder goes last.
    awTest::TempFolder m_tmp;
    std::string m_scratch;
    awTest::ScopedEnv m_tmpdir;
    actiontest::ScopedActionSeams m_seams;
    recordingtest::ScopedCarrierEvents m_events;
};

// What the manager's recording holds, compared with what was installed.
std::string compareRecordings(const std::vector<awAction*>& expected, awActionList& actual)
{
    // The counts must match before the loop, since it uses one index for both lists. The first
    // action that differs ends the comparison and its text becomes the result.
    if (static_cast<int>(expected.size()) != actual.numItems())
        return "action count " + std::to_string(expected.size()) + " became " + std::to_string(actual.numItems());
    for (int i = 0; i < actual.numItems(); ++i) {
        std::string d = recordingtest::sameAction(expected[static_cast<unsigned>(i)], actual.at(i),
                                                  "action " + std::to_string(i));
        if (!d.empty())
            return d;
    }
    return {};
}

} // namespace awActionIOTestLocal

using namespace awActionIOTestLocal;

TEST_F(RecordingFile, WritesTheDocumentByteForByte)
{
    // The values are picked for their written form: a boolean becomes an element of its own, the
    // ampersand a numeric reference, and start times and duration get six decimals while the real
    // in a dictionary stays "2.5". The second action has neither properties nor events, so both
    // elements must be absent from it.
    install({carrier(dict({{L"flag", new awNumberValue(true)}, {L"name", new awStringValue(L"a&b")}}), 1.5f,
                     {dict({{L"x", new awNumberValue(2.5)}})}),
             carrier(nullptr, 2.25f)},
            12.5f);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(path("r.xml"))));
    // The whole file is compared, so a change in element order, indentation or number format shows
    // up here even if the reader would still accept it.
    EXPECT_EQ(awTest::readFile(path("r.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                               "<recording version=\"1.2\">\n"
                                               "  <duration>12.500000</duration>\n"
                                               "  <actions>\n"
                                               "    <action>\n"
                                               "      <type>Carrier</type>\n"
                                               "      <start>1.500000</start>\n"
                                               "      <properties>\n"
                                               "        <dict>\n"
                                               "          <key>flag</key>\n"
                                               "          <true/>\n"
                                               "          <key>name</key>\n"
                                               "          <string>a&#38;b</string>\n"
                                               "        </dict>\n"
                                               "      </properties>\n"
                                               "      <events>\n"
                                               "        <event>\n"
                                               "          <type>CarrierEvent</type>\n"
                                               "          <typeid>500</typeid>\n"
                                               "          <properties>\n"
                                               "            <dict>\n"
                                               "              <key>x</key>\n"
                                               "              <real>2.5</real>\n"
                                               "            </dict>\n"
                                               "          </properties>\n"
                                               "        </event>\n"
                                               "      </events>\n"
                                               "    </action>\n"
                                               "    <action>\n"
                                               "      <type>Carrier</type>\n"
                                               "      <start>2.250000</start>\n"
                                               "    </action>\n"
                                               "  </actions>\n"
                                               "</recording>\n");
}

TEST_F(RecordingFile, PlainAndPackagedRecordingsComeBackEqual)
{
    // The upper-case suffix also checks that a package is recognised when its extension is not in
    // lower case.
    for (const char* name : {"round.xml", "round.ZIP"}) {
        SCOPED_TRACE(name);
        aw::Reference<ilSPMemoryImg> picture = recordingtest::testPicture(9, 4, 5);
        // One list object serves both recordings, because build() captures the pointer and runs
        // twice. The negative number and the image inside it take signed values and attachments
        // through a nested container.
        auto* list = new awArray;
        list->addValue(new awNumberValue(-7));
        list->addValue(new awImageValue(recordingtest::testPicture(3, 3, 6).get()));
        // The expected recording, kept apart from the one the manager owns.
        auto build = [&] {
            // The start times and the duration have exact binary values that also fit in six
            // decimals, so the text form loses nothing. The actions cover a dictionary with
            // several kinds of value, events with and without entries, an action with no
            // dictionary and one with an empty dictionary.
            return std::vector<awAction*>{
                carrier(dict({{L"image", new awImageValue(picture.get())}, {L"list", list}, {L"text", new awStringValue(L"t")}}),
                        0.125f, {dict({{L"n", new awNumberValue(3u)}}), dict({})}),
                carrier(nullptr, 4.0f, {dict({{L"nested", new awDictionary}})}),
                carrier(dict({}), 5.5f),
            };
        };
        list->retain(); // two recordings hold it
        // Two separate sets are built because the manager owns the installed one and drops it at
        // the next install, while this one has to last until the comparison.
        std::vector<awAction*> expected = build();
        install(build(), 6.75f);
        list->release();
        ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(path(name))));
        EXPECT_TRUE(scratchLeft().empty());

        // Clears the manager first, so that an equal result can come only from the file.
        install({}, 0.0f);
        ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(wide(path(name))));
        EXPECT_EQ(compareRecordings(expected, manager().getActions()), "");
        EXPECT_FLOAT_EQ(manager().recordedDuration(), 6.75f);
        EXPECT_FALSE(manager().isRecording());
        EXPECT_TRUE(scratchLeft().empty());
        // This set was never handed to the manager, so the test has to destroy it.
        for (awAction* a : expected)
            awAction::destroy(a);
    }
    // The package holds the XML and the attachments side by side; the plain file's attachments
    // lie beside it.
    EXPECT_EQ(m_tmp.entries(), (std::vector<std::string>{"00000001.tif", "00000002.tif", "round.ZIP", "round.xml", "scratch"}));
}

TEST_F(RecordingFile, OtherSuffixesAreRefused)
{
    install({carrier(nullptr, 1.0f)}, 2.0f);
    // What counts is the end of the name: "r.xml.bak" merely contains the suffix, and "xml" has no
    // dot before it.
    for (const char* name : {"r.txt", "r", "r.xml.bak", "xml"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(awActionIO::instance()->saveActionsToFile(wide(path(name))));
        // The file is there and has the right root element, so the load is refused for its name
        // and not because nothing could be opened.
        awTest::writeFile(path(name), "<recording/>");
        EXPECT_FALSE(awActionIO::instance()->loadActionsFromFile(wide(path(name))));
    }
    // Neither the refused saves nor the refused loads touched the installed action.
    EXPECT_EQ(manager().getActions().numItems(), 1);
}

TEST_F(RecordingFile, ReaderErrorsKeepTheInstalledRecordingAndSayWhy)
{
    // Each row pairs a document with the exact text it must produce. Element names are matched in
    // any case but reported as the file spells them, hence "multiple Dict elements" for a DICT
    // followed by a Dict. In the last row a good action comes before the bad one, which shows that
    // a partly read recording is not installed.
    const struct {
        const char* xml;
        const char* message;
    } rows[] = {
        {"<actions/>", "expected recording element"},
        {"<recording><actions><action><type>Carrier</type><events><event><type>E</type></event></events></action></actions></recording>",
         "missing or invalid typeid element"},
        {"<recording><actions><action><type>Carrier</type><events><event><typeid>2</typeid></event></events></action></actions></recording>",
         "invalid event typeid: 2"},
        {"<recording><actions><action><type>Foo</type></action></actions></recording>", "invalid action type: Foo"},
        {"<recording><actions><action><type>  </type></action></actions></recording>", "missing or empty type element"},
        {"<recording><actions><action><start>1</start></action></actions></recording>", "missing or empty type element"},
        {"<recording><actions><action><type>Carrier</type><properties><dict/><dict/></properties></action></actions></recording>",
         "multiple dict elements not permitted"},
        {"<recording><actions><action><type>Carrier</type><properties><DICT/><Dict/></properties></action></actions></recording>",
         "multiple Dict elements not permitted"},
        {"<recording><action/></recording>", "unexpected element: action"},
        {"<recording><actions><Event/></actions></recording>", "expected action element"},
        {"<recording><actions><action><events><action/></events></action></actions></recording>", "expected event element"},
        {"<recording><actions><action><Typeid>1</Typeid></action></actions></recording>", "unexpected element: Typeid"},
        {"<recording><actions><action><type>C<b/></type></action></actions></recording>", "unexpected element: b"},
        {"<recording><duration><x/></duration></recording>", "unexpected element: x"},
        {"<recording><actions><action><type>Carrier</type><properties><type/></properties></action></actions></recording>",
         "unexpected element: type"},
        {"<recording><actions><action><type>Carrier</type><properties><dict><key>k</key></dict></properties></action></actions></recording>",
         "unexpected end of dictionary"},
        {"<recording><actions><action><type>Carrier</type></action><action><type>Foo</type></action></actions></recording>",
         "invalid action type: Foo"},
    };
    install({carrier(nullptr, 3.0f)}, 9.0f);
    // The pointer is kept to show that the very same action stays installed, and not an equal one
    // built anew.
    awAction* installed = manager().getActions().at(0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.xml);
        awTest::writeFile(path("bad.xml"), row.xml);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(awActionIO::instance()->loadActionsFromFile(wide(path("bad.xml"))));
        const std::string printed = testing::internal::GetCapturedStdout();
        // The full output is compared, so a second message would fail the row. The position is 1
        // throughout because each document is a single line.
        EXPECT_EQ(printed, path("bad.xml") + "(1): fatal error: " + row.message + "\n");
        ASSERT_EQ(manager().getActions().numItems(), 1);
        EXPECT_EQ(manager().getActions().at(0), installed);
        EXPECT_FLOAT_EQ(manager().recordedDuration(), 9.0f);
    }
}

TEST_F(RecordingFile, DamagedFilesAreRefusedWhole)
{
    // A complete recording from which several rows are derived. Dropping its last 3 characters
    // leaves "</recordi", so everything but the end of the root element is intact.
    const std::string good = "<recording><duration>1</duration><actions><action><type>Carrier</type>"
                             "<properties><dict><key>k</key><integer>1</integer></dict></properties>"
                             "<events><event><typeid>500</typeid><properties><dict/></properties></event></events>"
                             "</action></actions></recording>";
    const struct {
        const char* name;
        // A std::string with a given length, because the junk row contains null bytes at which a
        // plain C string would end.
        std::string bytes;
    } rows[] = {
        {"empty file", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"cut before the root ends", good.substr(0, good.size() - 3)},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0", 12)},
        {"unclosed element", "<recording><actions><action><type>Carrier</type></actions></recording>"},
        {"two roots", good + good},
        {"bad character reference", "<recording><duration>&#0;</duration></recording>"},
        {"undeclared entity", "<recording><duration>&nbsp;</duration></recording>"},
    };
    install({carrier(nullptr, 3.0f)}, 9.0f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        awTest::writeFile(path("damaged.xml"), row.bytes);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(awActionIO::instance()->loadActionsFromFile(wide(path("damaged.xml"))));
        // Position and wording depend on the kind of damage, so the checks ask just for the file
        // name and the fatal error marker.
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(path("damaged.xml") + "("), std::string::npos) << printed;
        EXPECT_NE(printed.find("): fatal error: "), std::string::npos) << printed;
        EXPECT_EQ(manager().getActions().numItems(), 1);
    }
    // A file that is not there, and a package that is no archive, fail quietly.
    EXPECT_FALSE(awActionIO::instance()->loadActionsFromFile(wide(path("missing.xml"))));
    EXPECT_FALSE(awActionIO::instance()->loadActionsFromFile(wide(path("missing.zip"))));
    // The content is the undamaged recording, yet the load must fail: the suffix makes it a
    // package, and the reader does not fall back to plain XML.
    awTest::writeFile(path("junk.zip"), good);
    EXPECT_FALSE(awActionIO::instance()->loadActionsFromFile(wide(path("junk.zip"))));
    EXPECT_EQ(manager().getActions().numItems(), 1);
    EXPECT_TRUE(scratchLeft().empty());
}

TEST_F(RecordingFile, ReadsTolerantly)
{
    // The expected start is 0 both when the element is absent and when its text is no number. An
    // array directly inside properties counts as no properties. In the row with unknown elements,
    // the type, typeid and dict nested in them would cause errors or a wrong action if the reader
    // looked inside instead of skipping them whole.
    const struct {
        const char* name;
        const char* xml;
        float start;
        bool hasProperties;
    } rows[] = {
        {"capital root", "<Recording><actions><action><type>Carrier</type><start>2</start></action></actions></Recording>", 2.0f, false},
        {"any version", "<recording version=\"9.9\"><actions><action><type>Carrier</type></action></actions></recording>", 0.0f, false},
        {"type with spaces", "<recording><actions><action><type>  Carrier </type><start>0.5</start></action></actions></recording>", 0.5f, false},
        {"no start", "<recording><actions><action><type>Carrier</type></action></actions></recording>", 0.0f, false},
        {"start without a number", "<recording><actions><action><type>Carrier</type><start>soon</start></action></actions></recording>", 0.0f, false},
        {"array directly in properties", "<recording><actions><action><type>Carrier</type><properties><array><string>x</string></array></properties></action></actions></recording>", 0.0f, false},
        {"unknown elements skipped with their contents",
         "<recording><note><action/><b>x</b></note><actions><action><type>Carrier</type><extra><type>Foo</type></extra>"
         "<properties><comment><dict/></comment><dict><key>k</key><true/></dict></properties>"
         "<events><event><typeid>500</typeid><more><typeid>1</typeid></more></event></events></action></actions></recording>",
         0.0f, true},
        {"names in any case", "<RECORDING><ACTIONS><Action><TYPE>Carrier</TYPE><Start>1.25</Start></Action></ACTIONS></RECORDING>", 1.25f, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        awTest::writeFile(path("ok.xml"), row.xml);
        // Nothing is cleared between rows: a successful load replaces the recording before it, so
        // the count stays at 1 instead of growing.
        ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(wide(path("ok.xml"))));
        ASSERT_EQ(manager().getActions().numItems(), 1);
        auto* action = dynamic_cast<CarrierAction*>(manager().getActions().at(0));
        ASSERT_NE(action, nullptr);
        // Exact comparison works here because 2, 0.5 and 1.25 have exact float values.
        EXPECT_EQ(action->startTime(), row.start);
        // held() is null until setProperties has run, so this tells whether the reader passed a
        // dictionary on.
        EXPECT_EQ(action->held() != nullptr, row.hasProperties);
    }
    // A recording with no actions installs an empty recording.
    awTest::writeFile(path("empty.xml"), "<recording><duration>3</duration></recording>");
    ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(wide(path("empty.xml"))));
    EXPECT_EQ(manager().getActions().numItems(), 0);
    EXPECT_FLOAT_EQ(manager().recordedDuration(), 3.0f);
}

TEST_F(RecordingFile, PlainRecordingsInOneFolderShareAttachmentNames)
{
    // The pictures differ in width, 4 against 6, so the width alone tells later which of them was
    // loaded.
    aw::Reference<ilSPMemoryImg> first = recordingtest::testPicture(4, 4, 1);
    aw::Reference<ilSPMemoryImg> second = recordingtest::testPicture(6, 2, 2);
    install({carrier(dict({{L"image", new awImageValue(first.get())}}), 0.0f)}, 1.0f);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(path("one.xml"))));
    install({carrier(dict({{L"image", new awImageValue(second.get())}}), 0.0f)}, 1.0f);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(path("two.xml"))));
    // Numbering starts anew with each save, so both recordings name 00000001.tif and the second
    // save replaces the first one's picture.
    EXPECT_EQ(m_tmp.entries(), (std::vector<std::string>{"00000001.tif", "one.xml", "scratch", "two.xml"}));
    // The first recording now finds the second's picture.
    ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(wide(path("one.xml"))));
    auto* action = dynamic_cast<CarrierAction*>(manager().getActions().at(0));
    ASSERT_NE(action, nullptr);
    auto* image = dynamic_cast<awImageValue*>(action->held()->valueForKey(L"image"));
    ASSERT_NE(image, nullptr);
    // 6 is the width of the second picture, although the file loaded is the first recording.
    EXPECT_EQ(image->image()->getXsize(), 6);
}

namespace awActionIOTestLocal {

// Low byte first, the order that zip fields use: 0x0102 is written as 02 01.
void put16(std::string& s, unsigned v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}
// Low half first as well, so 0x04034b50 comes out as the bytes 50 4B 03 04, the "PK" mark at the
// start of an entry.
void put32(std::string& s, std::uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
// The bitwise CRC-32 that zip uses, without a table. Subtracting the low bit from 0 gives a mask
// of all ones or all zeros, so the polynomial is applied just when that bit is set. Empty data
// gives 0.
std::uint32_t crc32(const std::string& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A zip archive of stored entries, laid out byte by byte (no tool would write "../x").
std::string craftZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The entries go straight to out, while their directory records gather in a second string,
    // since the directory has to follow the last entry.
    std::string out, directory;
    for (const auto& [name, data] : entries) {
        // Taken before the header is written, because the directory must point at the start of the
        // entry's header and not at its data.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        put32(out, 0x04034b50);
        put16(out, 10);
        put16(out, 0);
        // Method 0 means stored. The data stays readable in the archive, and the compressed and
        // plain sizes below are the same number.
        put16(out, 0);
        put16(out, 0);
        // An entry date packs day, month and years since 1980. 0x21 is day 1 and month 1 with year
        // 0, so 1 January 1980, the earliest valid date.
        put16(out, 0x21);
        put32(out, crc);
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<unsigned>(name.size()));
        put16(out, 0);
        out += name + data;
        // The directory record repeats the fields of the entry's own header. Checksum, sizes and
        // name must agree in both places, which is why they come from the same variables.
        put32(directory, 0x02014b50);
        // The high byte 3 marks the entry as made on Unix, which gives the upper half of the
        // attributes below the meaning of a file mode.
        put16(directory, (3u << 8) | 30u);
        put16(directory, 10);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, static_cast<unsigned>(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        // Octal 0100644 is a regular file with mode 0644, shifted into the upper 16 bits where
        // Unix archives keep it.
        put32(directory, 0100644u << 16);
        put32(directory, offset);
        directory += name;
    }
    const auto dirOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    // The end record closes the archive. The entry count appears twice, for this disk and for the
    // whole archive, followed by the size and offset by which a reader finds the directory.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(entries.size()));
    put16(out, static_cast<unsigned>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, dirOffset);
    put16(out, 0);
    return out;
}

} // namespace awActionIOTestLocal

TEST_F(RecordingFile, APackageReachingOutsideItsFolderIsRefused)
{
    const std::string xml = "<recording><actions><action><type>Carrier</type></action></actions></recording>";
    // The well-formed package reads, so the refusal below is the unsafe name's doing.
    awTest::writeFile(path("fine.zip"), craftZip({{"recording.xml", xml}}));
    ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(wide(path("fine.zip"))));
    // Without this the action from the good package would still be installed, and the count of 0
    // below would say nothing about the refused one.
    install({}, 0.0f);

    awTest::writeFile(path("evil.zip"), craftZip({{"recording.xml", xml}, {"../x", "gotcha"}}));
    // The recording in this package is the one that just loaded, and it does not mention the
    // second entry. The name alone makes the whole package fail.
    EXPECT_FALSE(awActionIO::instance()->loadActionsFromFile(wide(path("evil.zip"))));
    EXPECT_EQ(manager().getActions().numItems(), 0);
    // Looks one level above the scratch folder. The next check would show an "x" left directly
    // inside it.
    EXPECT_FALSE(awTest::exists(path("x")));
    EXPECT_TRUE(scratchLeft().empty());

    // A package without the recording inside.
    awTest::writeFile(path("other.zip"), craftZip({{"notes.txt", xml}}));
    // The output is captured to keep it out of the test log and then dropped, as its wording is
    // not tested here.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(awActionIO::instance()->loadActionsFromFile(wide(path("other.zip"))));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(scratchLeft().empty());
}

// A package may hold entries besides the recording and its attachments: only those are
// unpacked (here the others could not be), and one whose entries list gigabytes is refused.
TEST_F(RecordingFile, APackageUnpacksOnlyTheRecordingAndTheAttachmentsItNames)
{
    // A real plain save supplies the XML and the attachment, which are then packed by hand
    // together with other entries.
    aw::Reference<ilSPMemoryImg> picture = recordingtest::testPicture(5, 4, 3);
    install({carrier(dict({{L"image", new awImageValue(picture.get())}}), 0.5f)}, 1.0f);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(path("plain.xml"))));
    const std::string xml = awTest::readFile(path("plain.xml"));
    const std::string attachment = awTest::readFile(path("00000001.tif"));
    // Guards the premise of this test: the recording has to name the attachment exactly as the
    // archive entry below is called.
    ASSERT_NE(xml.find("path=\"00000001.tif\""), std::string::npos);

    // An entry the recording does not name, whose stored bytes do not match their checksum.
    std::string package = craftZip({{"recording.xml", xml}, {"00000001.tif", attachment}, {"junk.bin", "0123456789"}});
    package[package.find("0123456789")] = 'X';
    // The first digit was changed after craftZip had computed the checksum. The search finds it
    // because entries are stored uncompressed.
    awTest::writeFile(path("extra.zip"), package);
    install({}, 0.0f);
    ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(wide(path("extra.zip"))));
    ASSERT_EQ(manager().getActions().numItems(), 1);
    EXPECT_TRUE(scratchLeft().empty());

    // The recording alone while its attachment is missing fails as before.
    awTest::writeFile(path("missing.zip"), craftZip({{"recording.xml", xml}, {"junk.bin", "x"}}));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(awActionIO::instance()->loadActionsFromFile(wide(path("missing.zip"))));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(scratchLeft().empty());
}

TEST_F(RecordingFile, AnUnwritableAttachmentFailsTheSaveAndKeepsTheOldFile)
{
    // Both formats run the same steps with a different obstacle. The first save holds just a
    // number and needs no attachment, so it leaves a good file to protect.
    for (const char* name : {"keep.xml", "keep.zip"}) {
        SCOPED_TRACE(name);
        install({carrier(dict({{L"n", new awNumberValue(1)}}), 0.0f)}, 1.0f);
        ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(path(name))));
        const std::string before = awTest::readFile(path(name));
        ASSERT_FALSE(before.empty());

        // As root file modes refuse nothing: a folder where the attachment goes does.
        const bool plain = std::string(name).ends_with(".xml");
        // The folder made here stays for the second round. It is harmless there, as a package
        // collects its attachments in the scratch folder.
        if (plain) {
            ASSERT_EQ(::mkdir(path("00000001.tif").c_str(), 0700), 0);
        } else {
            // The package's scratch folder cannot be made: TMPDIR names a file.
            awTest::writeFile(path("not-a-folder"), "x");
            ::setenv("TMPDIR", path("not-a-folder").c_str(), 1);
        }
        // A further value and a second action lie behind the image, so the save fails with content
        // still to come. A file written in place would be left cut short.
        install({carrier(dict({{L"image", new awImageValue(recordingtest::testPicture(2, 2, 1).get())},
                               {L"z", new awStringValue(L"after")}}),
                         0.0f),
                 carrier(nullptr, 1.0f)},
                2.0f);
        EXPECT_FALSE(awActionIO::instance()->saveActionsToFile(wide(path(name))));
        // Read back in full: the old file must keep its bytes, and not merely exist.
        EXPECT_EQ(awTest::readFile(path(name)), before);
        ::setenv("TMPDIR", m_scratch.c_str(), 1);
    }
    // The two obstacles belong to the test itself. Apart from them there are just the saved files
    // and the scratch folder, so no temporary file was left next to the recordings.
    EXPECT_EQ(m_tmp.entries(), (std::vector<std::string>{"00000001.tif", "keep.xml", "keep.zip", "not-a-folder", "scratch"}));
}

TEST_F(RecordingFile, APlainSaveFailingPartwayKeepsTheOldAttachments)
{
    using Picture = aw::Reference<ilSPMemoryImg>;
    // Each case saves old, puts an obstacle in place if asked, and then tries to save next, which
    // has to fail after its first picture was dealt with.
    struct Case {
        const char* what;
        bool folderInTheWay;      // a folder where the second attachment goes
        std::vector<Picture> old; // the saved recording's pictures
        std::vector<Picture> next;
    };
    const Case cases[] = {
        // The second picture cannot be saved after the first was written.
        {"second picture missing", false, {recordingtest::testPicture(4, 4, 1), recordingtest::testPicture(6, 2, 2)}, {recordingtest::testPicture(3, 3, 3), Picture()}},
        // Both are written but the second cannot be moved in after the first was.
        {"second place taken", true, {recordingtest::testPicture(4, 4, 1)}, {recordingtest::testPicture(3, 3, 3), recordingtest::testPicture(5, 5, 4)}},
    };
    // Each picture gets an action of its own, started at 0, 1 and so on. Attachments are numbered
    // in that order, so the first picture becomes 00000001.tif.
    const auto carrying = [](const std::vector<Picture>& pictures) {
        std::vector<awAction*> actions;
        for (std::size_t i = 0; i < pictures.size(); ++i)
            actions.push_back(carrier(dict({{L"image", new awImageValue(pictures[i].get())}}), float(i)));
        return actions;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so that its listing holds nothing from the case before.
        awTest::TempFolder folder;
        const std::string xml = folder / "keep.xml";
        install(carrying(c.old), 2.0f);
        ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(xml)));
        std::vector<std::string> before = {awTest::readFile(xml)};
        // Reads as many attachments as the old recording has. In the second case that is one,
        // since 00000002.tif is about to become a folder.
        for (std::size_t i = 1; i <= c.old.size(); ++i)
            before.push_back(awTest::readFile(folder / ("0000000" + std::to_string(i) + ".tif")));
        // Made after the first save, whose single picture took 00000001.tif. The next save has two
        // pictures and so finds its second place occupied.
        if (c.folderInTheWay) {
            ASSERT_EQ(::mkdir((folder / "00000002.tif").c_str(), 0700), 0);
        }
        // Listed after the obstacle is in place, so that the folder counts as expected and
        // anything else new does not.
        const std::vector<std::string> entries = folder.entries();

        install(carrying(c.next), 2.0f);
        EXPECT_FALSE(awActionIO::instance()->saveActionsToFile(wide(xml)));
        std::vector<std::string> after = {awTest::readFile(xml)};
        for (std::size_t i = 1; i <= c.old.size(); ++i)
            after.push_back(awTest::readFile(folder / ("0000000" + std::to_string(i) + ".tif")));
        // Comparing inside EXPECT_TRUE keeps the raw attachment bytes out of the failure text.
        EXPECT_TRUE(after == before) << "the old recording changed";
        // Nothing added: no new attachment, no temporary file or folder.
        EXPECT_EQ(folder.entries(), entries);
        // Equal bytes are not the whole aim: the old XML and its pictures must also still load
        // together, with one action per old picture.
        ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(wide(xml)));
        EXPECT_EQ(manager().getActions().numItems(), static_cast<int>(c.old.size()));
    }
    // A save that succeeds moves its attachments in and leaves nothing else; the folder of a
    // killed save of the same recording goes too.
    awTest::TempFolder folder, caches;
    // Lock files of saving instances lie under the cache folder. A private one keeps those of the
    // user's own sessions apart from this test.
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    // The killed save's instance has ended: its lock file is there, and nobody holds its lock.
    const std::string killedSave = "0123456789abcdef";
    ASSERT_TRUE(std::filesystem::create_directories(caches / "Velloquine Pro/temporaries"));
    ASSERT_TRUE(awTest::writeFile(caches / ("Velloquine Pro/temporaries/" + killedSave + ".lock"), ""));
    // The folder's name joins the recording's file name, the id of the saving instance and a
    // suffix. The id matches the lock file made above, which is how the leftover can be tied to an
    // instance that has ended.
    const std::string stale = folder / (".fine.xml-vq" + killedSave + "-aB3xYz");
    ASSERT_EQ(::mkdir(stale.c_str(), 0700), 0);
    ASSERT_TRUE(awTest::writeFile(stale + "/00000001.tif", "half"));
    install(carrying({recordingtest::testPicture(4, 4, 1)}), 1.0f);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(folder / "fine.xml")));
    // The exact listing shows that the stale folder went together with the half-written picture in
    // it, and that this save's own temporary folder is gone as well.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"00000001.tif", "fine.xml"}));
}

// Another instance saves the same plain recording from a PID namespace of its own (as in a sandbox
// or a container, where this instance's process id names no process) while this one's save is in
// flight, its flush slow: both saves end whole, and nothing of this one's (its folder of
// attachments, its temporary) is removed meanwhile.
TEST_F(RecordingFile, AnotherInstanceInAnotherPidNamespaceLeavesASaveInFlightWhole)
{
    awTest::TempFolder folder, caches;
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    const std::string xml = folder / "shared.xml";
    // Runs inside the children, where the size tells the two saves apart: A writes a 4 by 4
    // picture and B a 6 by 6 one to the same path.
    const auto save = [&](int size) {
        install({carrier(dict({{L"image", new awImageValue(recordingtest::testPicture(size, size, 1).get())}}), 0.0f)},
                1.0f);
        return awActionIO::instance()->saveActionsToFile(wide(xml));
    };
    // The sync function is replaced within this child alone, so neither the test process nor B is
    // held up by it.
    awTest::HeldChild a([&] {
        awOS::Storage::sSetSyncFunction(awTest::HeldChild::sHeldSync);
        return save(4) ? 0 : 1;
    });
    // From here on A stands in its flush with its temporaries on disk. Listing the folder earlier
    // could find nothing, and the check after B's save would then prove nothing.
    ASSERT_TRUE(a.waitUntilHeld());
    const std::vector<std::string> inFlight = folder.entries();
    ASSERT_FALSE(inFlight.empty());

    const awTest::ChildOutcome b = awTest::runInChild(
        [&] {
            // The first process of a new PID namespace has id 1. Any other id means that B does
            // not run in one, and the exit code 9 sets that apart from a failed save, which gives
            // 1.
            if (::getpid() != 1)
                return 9;
            (void)awOS::FileReplacement::sRemoveLeftTemporaries();
            return save(6) ? 0 : 1;
        },
        awTest::ChildLimits{-1, false, true});
    // Where such a child cannot be started, the test is skipped with the reason given instead of
    // failing.
    if (!b.notRun.empty())
        GTEST_SKIP() << b.notRun;
    EXPECT_EQ(b.exitCode, 0) << "B's save";
    // Checked while A is still held. Once released, A moves its attachments in and clears its
    // temporaries itself, so a missing name would no longer point to B.
    for (const std::string& name : inFlight)
        EXPECT_TRUE(awTest::exists(folder / name)) << name << " of A's save was removed";

    EXPECT_EQ(a.release().exitCode, 0) << "A's save";
    // Both saves use the same names, so one attachment and one recording remain, and no temporary
    // of either.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"00000001.tif", "shared.xml"}));
    // Shows that the XML and the attachment left in the folder can be read together after the two
    // saves overlapped.
    ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(wide(xml)));
    EXPECT_EQ(manager().getActions().numItems(), 1);
}

// A save killed in its flush to the disk leaves its folder of attachments (and what else it made),
// listed in its instance's record: the next start's sweep removes all of it, the record and the
// lock file.
TEST_F(RecordingFile, WhatAKilledSaveLeftGoesAtTheNextStart)
{
    awTest::TempFolder folder, caches;
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());
    const std::string xml = folder / "killed.xml";
    install({carrier(dict({{L"image", new awImageValue(recordingtest::testPicture(4, 4, 1).get())}}), 0.0f)}, 1.0f);
    // The kill comes from inside the sync function, so the process ends in the middle of the flush
    // without running destructors or other cleanup.
    const awTest::ChildOutcome killed = awTest::runInChild([&] {
        awOS::Storage::sSetSyncFunction([](int) -> int { return ::raise(SIGKILL); });
        return awActionIO::instance()->saveActionsToFile(wide(xml)) ? 0 : 1;
    });
    // Ending by this signal proves that the save reached its flush. A save that returned would
    // have ended the child with an exit code instead.
    ASSERT_EQ(killed.signal, SIGKILL);
    const std::vector<std::string> left = folder.entries();
    ASSERT_FALSE(left.empty());
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // name begins with the prefix.
    EXPECT_EQ(left[0].rfind(".killed.xml-vq", 0), 0u) << left[0];

    // The result equals the number of entries that were left beside the recording. The record and
    // the lock file lie in the cache folder and are not part of it.
    EXPECT_EQ(awOS::FileReplacement::sRemoveLeftTemporaries(), static_cast<int>(left.size()));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{});
    // An empty folder here means that the sweep also dropped its own bookkeeping, so a later start
    // has nothing to go through again.
    EXPECT_EQ(awTest::entriesOf(caches / "Velloquine Pro/temporaries"), std::vector<std::string>{});
}

TEST_F(RecordingFile, APackageWhoseAttachmentFailsKeepsTheOldPackage)
{
    // A first good package without attachments, whose bytes are kept to compare after the failed
    // save.
    install({carrier(dict({{L"n", new awNumberValue(1)}}), 0.0f)}, 1.0f);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(path("p.zip"))));
    const std::string before = awTest::readFile(path("p.zip"));
    // An image value without a picture cannot be saved.
    install({carrier(dict({{L"image", new awImageValue(nullptr)}}), 0.0f)}, 1.0f);
    EXPECT_FALSE(awActionIO::instance()->saveActionsToFile(wide(path("p.zip"))));
    EXPECT_EQ(awTest::readFile(path("p.zip")), before);
    // The save failed after it had begun to collect the package, so its scratch folder has to go
    // on the failing path too.
    EXPECT_TRUE(scratchLeft().empty());
    // A package is rebuilt whole: an older package's entries do not survive in it.
    install({carrier(nullptr, 0.0f)}, 1.0f);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(path("p.zip"))));
    // The second package first gets a picture and is then saved again without one. If the save
    // added to the existing archive, the old attachment would still be in it.
    install({carrier(dict({{L"image", new awImageValue(recordingtest::testPicture(2, 2, 1).get())}}), 0.0f)}, 1.0f);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(path("q.zip"))));
    install({carrier(nullptr, 0.0f)}, 1.0f);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(path("q.zip"))));
    // Entry names stand uncompressed in a zip archive's headers, so a plain search of the bytes
    // finds the attachment if it is still there.
    EXPECT_EQ(awTest::readFile(path("q.zip")).find("00000001.tif"), std::string::npos);
}
