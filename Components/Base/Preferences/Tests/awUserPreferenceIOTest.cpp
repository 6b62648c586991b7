/*
 * Drives the preference file object against real files and checks the exact text written, the
 * values read back and the answer on failure. A test fills an awPersistentDataMap through the
 * sCreateWithMap calls, points an awUserPreferenceIO at a path with fileAt, then writes or reads.
 * Pointers returned by a declaration stay tied to the live value, so they show afterwards how far
 * a read got. The tests for a read-only folder and a full disk run the write in a child process,
 * because the user and the file size limit belong to a whole process.
 */
#include "awUserPreferenceIO.h"

#include "awUserPreference.h"

#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace awUserPreferenceIOTestLocal {

using awString::IString;
using awTest::readFile;
using awTest::writeFile;

// Compared byte for byte, final newline included, so a change in the writer's first line shows up
// in the exact-text tests.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

std::string utf8(const IString& s)
{
    return std::string(s.asUTF8());
}

IString wide(const std::string& s)
{
    return IString(s.c_str(), awString::eUTF8);
}

// A preference file object pointed at path.
awUserPreferenceIO fileAt(const std::string& path)
{
    // Each of the two calls replaces one half of the path: ourSetLocation keeps the base name and
    // testSetFilename keeps the folder. Neither creates a folder, unlike setLocation, so the tests
    // decide what exists on disk.
    awUserPreferenceIO io;
    io.ourSetLocation(awOS::Filename(wide(std::filesystem::path(path).parent_path().string())));
    io.testSetFilename(awOS::Filename(wide(std::filesystem::path(path).filename().string())));
    return io;
}

TEST(awUserPreferenceIO, FileNameIsUserPreferencesXml)
{
    awUserPreferenceIO io;
    // Without a location the path is the bare file name, with no folder in front.
    EXPECT_EQ(utf8(io.testPath().path()), "userPreferences.xml");
}

TEST(awUserPreferenceIO, WritesOneChangedBoolAsThreeLines)
{
    awTest::TempFolder tmp;
    awPersistentDataMap map;
    // The returned pointer leads into the entry owned by map, so the assignment below is what
    // write sees. The default stays false, which is why the file shows both value="true" and
    // default="false".
    bool* leftHanded = awUserPreferenceBool::sCreateWithMap(IString(L"Left Handed"), false, map);
    *leftHanded = true;
    awUserPreferenceIO io = fileAt((tmp / "userPreferences.xml"));
    ASSERT_TRUE(io.write(map));
    EXPECT_EQ(readFile((tmp / "userPreferences.xml")),
              kDeclaration + "<userPreferences version=\"1.1\">\n"
                             "  <bool name=\"Left Handed\" value=\"true\" default=\"false\"/>\n"
                             "</userPreferences>\n");
}

TEST(awUserPreferenceIO, WritesAMapWithoutPreferencesAsAnEmptyRoot)
{
    awTest::TempFolder tmp;
    awPersistentDataMap map;
    // Neither a null entry nor a plain awPersistentData is a preference. The writer has to pass
    // over both and still succeed, leaving a root element that closes itself. The map deletes the
    // plain entry.
    map[IString(L"null entry")] = nullptr;
    map[IString(L"plain entry")] = new awPersistentData(IString(L"plain entry"));
    awUserPreferenceIO io = fileAt((tmp / "p.xml"));
    ASSERT_TRUE(io.write(map));
    EXPECT_EQ(readFile((tmp / "p.xml")), kDeclaration + "<userPreferences version=\"1.1\"/>\n");
}

TEST(awUserPreferenceIO, EveryKindRoundTrips)
{
    awTest::TempFolder tmp;
    // Mixes markup characters, text that looks like a character reference, non-ASCII letters, and
    // a carriage return, line feed and tab. An XML parser turns those last three into spaces when
    // they stand literally in an attribute, so they survive only if written as references.
    const IString tricky(L"caf\u00e9 & \"quotes\" <tag> #38; &#38; \u4e16\r\nsecond\tline");
    const awRect rect{-3, 4, 640, 480};
    const awTimeOfDay date(2026, 3, 7, 9, 5, 0);
    // A year of three digits is padded with a space, giving " 999-12-31:23:59:58". The leading
    // space has to survive the file too.
    const awTimeOfDay dateDefault(999, 12, 31, 23, 59, 58);
    // These fractions are exact in binary and fit in six decimals, so the comparison after the
    // round trip can be for equality.
    const PaintColor color{0.25f, 0.5f, 0.75f, 1.0f};
    const awPoint point{-12, 34};
    {
        // The inner scope destroys this map before the read, so what is found later can come from
        // nowhere but the file.
        awPersistentDataMap map;
        *awUserPreferenceBool::sCreateWithMap(IString(L"Bool"), false, map) = true;
        *awUserPreferenceString::sCreateWithMap(IString(L"String"), IString(L"plain"), map) = tricky;
        *awUserPreferenceUInt::sCreateWithMap(IString(L"UInt"), 1u, map) = 4000000000u;
        *awUserPreferenceInt::sCreateWithMap(IString(L"Int"), 30, map) = -75;
        *awUserPreferenceFloat::sCreateWithMap(IString(L"Float"), 1.0f, map) = 0.125f;
        *awUserPreferenceRect::sCreateWithMap(IString(L"Rect"), awRect{}, map) = rect;
        *awUserPreferenceDate::sCreateWithMap(IString(L"Date"), dateDefault, map) = date;
        *awUserPreferenceColor::sCreateWithMap(IString(L"Color"), PaintColor{0, 0, 0, 1}, map) = color;
        *awUserPreferencePoint::sCreateWithMap(IString(L"Point"), awPoint{1, 2}, map) = point;
        *awUserPreferenceInt::sCreateWithMap(IString(L"Fill & Stroke <1>"), 0, map) = 12;
        ASSERT_TRUE(fileAt((tmp / "all.xml")).write(map));
    }
    // The text is checked as well as the values, since a writer and a reader that share a mistake
    // would still round-trip.
    const std::string text = readFile((tmp / "all.xml"));
    EXPECT_NE(text.find("<date name=\"Date\" value=\"2026-03-07:09:05:00\" default=\" 999-12-31:23:59:58\"/>"),
              std::string::npos) << text;
    EXPECT_NE(text.find("<color name=\"Color\" value=\"0.250000,0.500000,0.750000,1.000000\" "
                        "default=\"0.000000,0.000000,0.000000,1.000000\"/>"),
              std::string::npos) << text;
    EXPECT_NE(text.find("<rect name=\"Rect\" value=\"-3,4,640,480\" default=\"0,0,0,0\"/>"), std::string::npos);

    awPersistentDataMap map;
    ASSERT_TRUE(fileAt((tmp / "all.xml")).read(map));
    // Nine kinds plus the second int, whose key holds markup characters.
    EXPECT_EQ(map.size(), 10);
    // The defaults stored in the file came back too (declaring the keys below replaces them).
    auto* date2 = dynamic_cast<awUserPreferenceDate*>(map[IString(L"Date")]);
    ASSERT_NE(date2, nullptr);
    EXPECT_EQ(utf8(date2->defaultAsString()), " 999-12-31:23:59:58");
    auto* str = dynamic_cast<awUserPreferenceString*>(map[IString(L"String")]);
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(utf8(str->defaultValue()), "plain");

    // Declaring a key whose entry has the same kind keeps the value that was read and replaces the
    // default. Bool shows it: the declared default is false, yet the answer is true from the file.
    EXPECT_TRUE(*awUserPreferenceBool::sCreateWithMap(IString(L"Bool"), false, map));
    EXPECT_EQ(utf8(*awUserPreferenceString::sCreateWithMap(IString(L"String"), IString(), map)), utf8(tricky));
    EXPECT_EQ(*awUserPreferenceUInt::sCreateWithMap(IString(L"UInt"), 0u, map), 4000000000u);
    EXPECT_EQ(*awUserPreferenceInt::sCreateWithMap(IString(L"Int"), 0, map), -75);
    EXPECT_EQ(*awUserPreferenceFloat::sCreateWithMap(IString(L"Float"), 0.0f, map), 0.125f);
    EXPECT_EQ(*awUserPreferenceRect::sCreateWithMap(IString(L"Rect"), awRect{}, map), rect);
    EXPECT_EQ(*awUserPreferenceDate::sCreateWithMap(IString(L"Date"), date, map), date);
    EXPECT_EQ(*awUserPreferenceColor::sCreateWithMap(IString(L"Color"), PaintColor{}, map), color);
    EXPECT_EQ(*awUserPreferencePoint::sCreateWithMap(IString(L"Point"), awPoint{}, map), point);
    // A key with an ampersand finds its entry again.
    EXPECT_EQ(*awUserPreferenceInt::sCreateWithMap(IString(L"Fill & Stroke <1>"), 0, map), 12);
    // Still ten: the declarations found their entries instead of adding new ones.
    EXPECT_EQ(map.size(), 10);
}

TEST(awUserPreferenceIO, ReadsAwkwardEntriesAsDocumented)
{
    awPersistentDataMap map;
    // Declared before the read, so the read must update this entry in place; a new entry would
    // leave the pointer at the old value 0.
    const int* after = awUserPreferenceInt::sCreateWithMap(IString(L"After Unknown"), 0, map);
    awUserPreferenceIO io = fileAt(TESTDATA_DIR "/mixed.xml");
    ASSERT_TRUE(io.read(map));

    // The cast yields null for an entry of another kind, so the assertion below it stops the test
    // before a wrong entry is used.
    auto* amp = dynamic_cast<awUserPreferenceString*>(map[IString(L"Ampersand")]);
    ASSERT_NE(amp, nullptr);
    EXPECT_EQ(utf8(amp->value()), "A & B");
    EXPECT_EQ(utf8(amp->defaultValue()), "x#38;y");   // text that merely looks like a reference stays
    auto* comma = dynamic_cast<awUserPreferenceFloat*>(map[IString(L"Comma Float")]);
    ASSERT_NE(comma, nullptr);
    EXPECT_FLOAT_EQ(comma->value(), 0.25f);
    auto* color = dynamic_cast<awUserPreferenceColor*>(map[IString(L"Wild Color")]);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->value(), (PaintColor{1.0f, 0.0f, 0.5f, 1.0f}));
    // Three numbers: alpha keeps its starting 1; near-limit components snap to 0 and 1.
    EXPECT_EQ(color->defaultValue(), (PaintColor{0.0f, 1.0f, 0.5f, 1.0f}));
    auto* upper = dynamic_cast<awUserPreferenceBool*>(map[IString(L"Upper Case Kind")]);
    ASSERT_NE(upper, nullptr);
    EXPECT_TRUE(upper->value());
    // No entry is made for this key, yet the read as a whole still answers true.
    EXPECT_FALSE(map.contains(IString(L"Newer Kind")));
    EXPECT_EQ(*after, -7);   // the declared entry got the file's value
}

TEST(awUserPreferenceIO, AValueThatDoesNotParseStopsTheRead)
{
    awPersistentDataMap map;
    // The distinct defaults 100 and 200 mark where the read stopped: the first becomes 5, the
    // second stays 200. Values taken before the stop are kept, so a failed read is not rolled
    // back.
    int* before = awUserPreferenceInt::sCreateWithMap(IString(L"Before"), 100, map);
    int* after = awUserPreferenceInt::sCreateWithMap(IString(L"After"), 200, map);
    EXPECT_FALSE(fileAt(TESTDATA_DIR "/brokenRect.xml").read(map));
    EXPECT_EQ(*before, 5);
    EXPECT_EQ(*after, 200);
    EXPECT_FALSE(map.contains(IString(L"Broken")));
}

TEST(awUserPreferenceIO, MissingAndMalformedFilesAnswerFalse)
{
    awTest::TempFolder tmp;
    awPersistentDataMap map;
    int* before = awUserPreferenceInt::sCreateWithMap(IString(L"Before"), 100, map);
    int* after = awUserPreferenceInt::sCreateWithMap(IString(L"After"), 200, map);
    // A missing file answers false and leaves the declared values as they were.
    EXPECT_FALSE(fileAt((tmp / "none.xml")).read(map));
    EXPECT_EQ(*before, 100);

    const std::string path = TESTDATA_DIR "/malformed.xml";
    // The parser reports to standard output, so it is captured here and must begin with the path,
    // the line number in brackets and the severity. Searching backwards from position 0 is a test
    // for a prefix.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(fileAt(path).read(map));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind(path + "(5): fatal error: ", 0), 0u) << out;
    // The parser hands over elements as it meets them, so the entry ahead of the fatal error has
    // already been applied.
    EXPECT_EQ(*before, 5);
    EXPECT_EQ(*after, 200);

    awUserPreferenceIO empty;
    // With no folder and an empty name the path is empty, and both directions must refuse it.
    empty.testSetFilename(awOS::Filename());
    EXPECT_FALSE(empty.write(map));
    EXPECT_FALSE(empty.read(map));
}

TEST(awUserPreferenceIO, ADeclarationOfAnotherKindReplacesTheFilesEntry)
{
    awTest::TempFolder tmp;
    // Sets up a stored float under a key that the program later declares as an int.
    writeFile((tmp / "p.xml"), kDeclaration + "<userPreferences version=\"1.1\">\n"
                                                "  <float name=\"Size\" value=\"2.500000\" default=\"1.000000\"/>\n"
                                                "</userPreferences>\n");
    awPersistentDataMap map;
    ASSERT_TRUE(fileAt((tmp / "p.xml")).read(map));
    // Same kind as in the file, so the stored 2.5 wins over the declared default 1.
    float* asFloat = awUserPreferenceFloat::sCreateWithMap(IString(L"Size"), 1.0f, map);
    EXPECT_EQ(*asFloat, 2.5f);
    // A different kind cannot reuse the float entry. A new int entry with its default 7 takes the
    // key, and the float's 2.5 is not converted.
    int* asInt = awUserPreferenceInt::sCreateWithMap(IString(L"Size"), 7, map);
    EXPECT_EQ(*asInt, 7);
    *asFloat = 3.0f;   // the old entry stays alive for its owner
    // Although the old float was just changed to 3, the file gets the int entry alone under this
    // key, because the float has left the map.
    ASSERT_TRUE(fileAt((tmp / "p.xml")).write(map));
    EXPECT_NE(readFile((tmp / "p.xml")).find("<int name=\"Size\" value=\"7\" default=\"7\"/>"),
              std::string::npos);
}

// The folder and the file belong to the user who writes (as root, in CI, the write runs as an
// unprivileged user who is given both), so nothing but the folder's mode can refuse the write.
TEST(awUserPreferenceIO, AWriteIntoAReadOnlyFolderKeepsTheOldFile)
{
    // The temporary folder is opened up with mode 0755 so that a child running as another user can
    // pass through it to the folder inside.
    awTest::TempFolder tmp;
    ::chmod(tmp.path().c_str(), 0755);
    const std::string folder = tmp / "ro";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/userPreferences.xml";
    writeFile(path, "old preferences");
    // Root is not held back by mode bits, so the folder and the file are given away and the write
    // runs under a user whom the mode does bind.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }

    awPersistentDataMap map;
    awUserPreferenceBool::sCreateWithMap(IString(L"Left Handed"), true, map);
    // The child turns the result into an exit code, 0 for written and 1 for refused, which also
    // tells a refusal from a crash.
    const auto writeAsOwner = [&] {
        return awTest::runInChild([&] { return fileAt(path).write(map) ? 0 : 1; }, awTest::ChildLimits{-1, true});
    };

    // Mode 0555 forbids creating or renaming anything in the folder, while the file inside stays
    // writable. A writer that opened the old file directly would therefore get through and fail
    // the test.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    awTest::ChildOutcome outcome = writeAsOwner();
    if (!outcome.ran)
        GTEST_SKIP() << "cannot run the write as an unprivileged user";
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(readFile(path), "old preferences");
    // One entry means that no temporary file was left beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // The same write into the folder made writable again goes through: the mode alone refused it.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    outcome = writeAsOwner();
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_NE(readFile(path).find("Left Handed"), std::string::npos);
}

TEST(awUserPreferenceIO, AWriteBelowARegularFileAnswersFalse)
{
    awTest::TempFolder tmp;
    writeFile((tmp / "plain"), "not a folder");
    awPersistentDataMap map;
    awUserPreferenceBool::sCreateWithMap(IString(L"Left Handed"), true, map);
    // The parent in this path is a regular file, so the system cannot create anything below it,
    // whichever user runs the test.
    EXPECT_FALSE(fileAt((tmp / "plain") + "/userPreferences.xml").write(map));
    EXPECT_EQ(readFile((tmp / "plain")), "not a folder");
}

// A full disk, simulated by a file size limit that the write runs into after open.
TEST(awUserPreferenceIO, AWriteOntoAFullDiskKeepsTheOldFile)
{
    awTest::TempFolder tmp;
    const std::string path = tmp / "userPreferences.xml";
    writeFile(path, "old preferences");
    awPersistentDataMap map;
    // Each entry takes at least 58 bytes as a line, so fifty make 2900 or more, far beyond the
    // limit of 200 that the child gets. The write must fail partway.
    for (int i = 0; i < 50; ++i)
        awUserPreferenceInt::sCreateWithMap(wide("Preference number " + std::to_string(i)), i, map);

    // The limit is set in a child so that the test process itself can still write freely
    // afterwards.
    const awTest::ChildOutcome outcome =
        awTest::runInChild([&] { return fileAt(path).write(map) ? 0 : 1; }, awTest::ChildLimits{200, false});
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 1);   // written: 0
    EXPECT_EQ(readFile(path), "old preferences");
    // The partly written text must be gone as well: the old file is the sole entry left in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), std::filesystem::directory_iterator()), 1);

    // Without the limit the same write replaces the file.
    EXPECT_TRUE(fileAt(path).write(map));
    EXPECT_NE(readFile(path).find("Preference number 49"), std::string::npos);
}

} // namespace awUserPreferenceIOTestLocal
