// Dump lines: numbering, indentation, entities written once, class names from type names.

#include "awUIDumpFile.h"
#include "awStringCString.h"
#include "awUICursor.h"
#include "awUIRecordingFactory.h"
#include "awUIRectangle.h"
#include "awUITestStream.h"
#include "awUITimer.h"
#include "awUIToolkitImpl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Copies the result into a std::string, so that comparisons look at characters rather than
// pointers and nothing refers to the CString once it is gone.
std::string demangled(char const* name)
{
    awString::CString out;
    awUI::demangleCppTypeidName(out, name);
    return out.asChar();
}

} // namespace

TEST(awUIDemangle, NestedNamesOnly)
{
    // Between N and E each part is a decimal length followed by that many characters: 4 takes
    // "awUI", 6 takes "Window", and the parts are joined with "::".
    EXPECT_EQ(demangled("N4awUI6WindowE"), "awUI::Window");
    EXPECT_EQ(demangled("N4awUI6CursorE"), "awUI::Cursor");
    EXPECT_EQ(demangled("N4awUIE"), "awUI");
    // Names outside that form come back as they went in: template arguments, no N, no closing E,
    // no parts, a length of 60 that runs past the end, text after the E, and the empty string.
    const char* unchanged[] = {"N5awRTB11FunctionArgIPN4awUI6WindowEEE", "6TpPane", "N4awUI6Window",
                               "NE", "N4awUI60WindowE", "N4awUI6WindowEX", ""};
    for (const char* name : unchanged) {
        SCOPED_TRACE(name);
        EXPECT_EQ(demangled(name), name);
    }
    // Holds with compilers whose type_info::name() gives Itanium ABI names, as GCC and Clang do.
    EXPECT_EQ(demangled(typeid(awUI::Cursor).name()), "awUI::Cursor");
}

TEST(awUIDumpFile, NumbersAndIndentsLines)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    awUI::DumpFile file(f);
    file.printf(0, "a\n");
    file.printf(3, "b");
    file.printf(3, "c\n\n");
    file.printf(1, "%s=%d\n", "x", 4);
    // The number belongs to the printf call, not to the newline. "b" ends without one and "c"
    // still gets its own 00001, while the two newlines after "c" use up no extra number.
    EXPECT_EQ(awUITest::streamText(f), "00000: a\n00001: |   | b00001: |   | c\n\n00002: | x=4\n");
    EXPECT_EQ(file.lineNumber(), 3);
    std::fclose(f);
}

TEST(awUIDumpFile, WritesAnEntityOnceAndNamesItsLineAfterwards)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    awUI::DumpFile file(f);
    aw::Reference<awUI::Cursor> cursor(new awUI::Cursor(awUI::Cursor::eCross));
    file.printf(0, "start\n");
    // True means that the fields were written, false that a line pointing back to the first dump
    // was enough.
    EXPECT_TRUE(cursor->dump(file, 0, "cross"));
    EXPECT_FALSE(cursor->dump(file, 1, nullptr));
    awUI::Rectangle(1, 2, 3, 4).dump(file, 0, nullptr);

    char address[32];
    // The text of %p depends on the C library, so the expected address is made with the same
    // format.
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(cursor.get()));
    const std::string a = address;
    const std::string text = awUITest::streamText(f);
    const std::string expectedStart = "00000: start\n"
                                      "00001: entity awUI::Cursor \"cross\" (refs = 1, ptr = " +
                                      a + ")\n"
                                          "00002: | name: com.vrnh.qvx.cursors.cross\n"
                                          "00003: | resource name: \n"
                                          "00004: | hotspot: (0.000000, 0.000000)\n"
                                          "00005: | size: (0.000000, 0.000000)\n"
                                          "00006: | valid: false\n"
                                          "00007: | entity awUI::Cursor (refs = 1, ptr = " +
                                      a + ") written on line 1\n"
                                          "00008: Rectangle ";
    // The rest of the Rectangle line is left open, so the comparison stops after its first word
    // and the search below resumes at its colon.
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(text.find(":\n00009: | Origin = (1.000000, 2.000000)\n00010: | Size = (3.000000, 4.000000)\n"),
              std::string::npos);
    std::fclose(f);
}

TEST(awUIDumpFile, ImplementationsNameTheirClassAndAddress)
{
    // Declared before the timer, so it is destroyed after it.
    awUI::RecordingFactory factory;
    aw::Reference<awUI::Timer> timer(new awUI::Timer(1));
    timer->start();
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    awUI::DumpFile file(f);
    timer->getToolkitImpl()->dump(file, 1);
    char expected[128];
    std::snprintf(expected, sizeof expected, "00000: | ToolkitImpl awUI::RecordingFactory::FakeTimerImpl (ptr = %p)\n",
                  static_cast<void*>(timer->getToolkitImpl()));
    EXPECT_EQ(awUITest::streamText(f), expected);
    std::fclose(f);
}
