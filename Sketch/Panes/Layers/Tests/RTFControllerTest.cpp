// A text layer's text through its RTF form: the exact bytes written, what reads back, and the
// damaged strings the reader must survive.

#include "RTFController.h"

#include "LayerTextObj.h"
#include "awReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the text form of a text layer in both directions: runs go through textOf into a
// LayerTextObj, writeBytes turns that into RTF bytes, and read brings the bytes back as a new
// object to compare. Some tests pin the exact bytes. Others compare only the joined text, because
// run boundaries may move on the way. The last two tests feed hand-written strings to the reader
// alone. The fields here are filled by position, so their order matters to the braced cases below,
// and a run given only a text gets black 36-point Helvetica.
struct TextRun {
    std::string text;
    std::string font = "Helvetica";
    float size = 36.0f;
    float r = 0, g = 0, b = 0;
    bool bold = false;
    int charset = 0;
};

// The name is cut to leave room for its terminator, which the cleared buffer supplies. The texts
// are passed as pointers into the caller's runs, so the runs must outlive the construction.
aw::Reference<LayerTextObj> textOf(const std::vector<TextRun>& runs)
{
    std::vector<TxtStyle> styles(runs.size());
    std::vector<const char*> texts;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::memset(styles[i].fontName, 0, sizeof styles[i].fontName);
        std::strncpy(styles[i].fontName, runs[i].font.c_str(), sizeof styles[i].fontName - 1);
        styles[i].size = runs[i].size;
        styles[i].color[0] = runs[i].r, styles[i].color[1] = runs[i].g, styles[i].color[2] = runs[i].b;
        styles[i].color[3] = 1.0f;
        styles[i].bold = runs[i].bold;
        styles[i].charSet = runs[i].charset;
        texts.push_back(runs[i].text.c_str());
    }
    return aw::Reference<LayerTextObj>(
        new LayerTextObj(texts.data(), styles.data(), static_cast<int>(runs.size()), 1, 1, 0, LayerTextObj::Point(0, 0)));
}

// The object comes from readBytes without a holder; the reference becomes its first one and
// releases it at the end of the test.
aw::Reference<LayerTextObj> read(const std::string& rtf, int* result = nullptr)
{
    return aw::Reference<LayerTextObj>(RTFController::readBytes(rtf, result));
}

// Copies each text into a string of its own, so the list may outlive the object, as it does in
// texts(*read(...)).
std::vector<std::string> texts(const LayerTextObj& text)
{
    std::vector<std::string> out;
    for (int i = 0; i < text.getRunCount(); ++i)
        out.push_back(text.getTextString(i));
    return out;
}

// Leaves the outermost group open, so a test string has to bring its own closing brace. Its one
// font is number 0, which the strings select with \f0. The raw line feed at the end is not text:
// none of the expected texts begins with one.
const char* kHeader = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 A;}}\n";

} // namespace

TEST(RTFController, OneRunIsWrittenByteForByteAndReadsBackEqual)
{
    // Sizes are written in half points, so 36 becomes \fs72. The colour table opens with an empty
    // entry, a lone ";", which takes number 0 and makes the first real colour \cf1.
    const std::string rtf = RTFController::writeBytes(textOf({{"ab"}}).get());
    EXPECT_EQ(rtf, "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Helvetica;}}\n"
                   "{\\colortbl ;\\red0\\green0\\blue0;}\n\\viewkind4\\uc1\\pard\\cf1\\f0\\fs72 ab}\n");
    // -1 is no ParseResult, so the check below also proves that the reader set the value.
    int result = -1;
    aw::Reference<LayerTextObj> back = read(rtf, &result);
    EXPECT_EQ(result, RTFController::eParseOK);
    ASSERT_EQ(back->getRunCount(), 1);
    EXPECT_STREQ(back->getTextString(0), "ab");
    const TxtStyle* style = back->getTextStyle(0);
    EXPECT_STREQ(style->fontName, "Helvetica");
    EXPECT_EQ(style->size, 36.0f);
    EXPECT_EQ(style->color[0], 0.0f);
    // The colour table carries only red, green and blue, so the opacity of 1 is filled in by the
    // reader, as are the scale and rotation checked below.
    EXPECT_EQ(style->color[3], 1.0f);
    EXPECT_EQ(style->charSet, 0);
    float sx = 0, sy = 0;
    back->getScales(sx, sy);
    EXPECT_EQ(sx, 1.0f);
    EXPECT_EQ(back->getRotation(), 0.0f);

    // Through the strings the callers hold.
    RTFController& rtfs = RTFController::theOne();
    aw::Reference<LayerTextObj> again(rtfs.GetTextObjectFromRTFString(rtfs.GetRTFStringFromTextObject(back.get())));
    EXPECT_EQ(texts(*again), std::vector<std::string>{"ab"});
}

TEST(RTFController, ALaterRunWritesOnlyWhatChanged)
{
    TextRun red{"cd"};
    red.r = 1.0f;
    red.bold = true;
    const std::string rtf = RTFController::writeBytes(textOf({{"ab"}, red}).get());
    EXPECT_NE(rtf.find("\\red255\\green0\\blue0;}"), std::string::npos);
    // The second run repeats neither \f0 nor \fs72, since font and size are unchanged. Red is the
    // second real colour, hence \cf2, and bold is switched off again before the closing brace.
    EXPECT_NE(rtf.find("\\fs72 ab\\cf2\\b cd\\b0}\n"), std::string::npos) << rtf;
    aw::Reference<LayerTextObj> back = read(rtf);
    ASSERT_EQ(back->getRunCount(), 2);
    EXPECT_STREQ(back->getTextString(1), "cd");
    EXPECT_TRUE(back->getTextStyle(1)->bold);
    EXPECT_EQ(back->getTextStyle(1)->color[0], 1.0f) << "255 reads back as 255";
    // And stays so through another edit.
    EXPECT_EQ(RTFController::writeBytes(back.get()), rtf);
}

TEST(RTFController, WhatTextsSurviveTheRoundTrip)
{
    struct Case {
        const char* name;
        TextRun run;
    };
    // The first cases hold characters with a meaning of their own in RTF, and the last does the
    // same for a font name, where a bare ";" would end the table entry. Under character set 0 the
    // accented letter and the euro sign fit the code page, while the Japanese text does not; with
    // character set 128 it does.
    const Case cases[] = {
        {"braces and backslashes", {"a{b}c\\d"}},
        {"a line feed inside", {"one\ntwo"}},
        {"a carriage return inside", {"one\r\ntwo\r"}},
        {"code page characters", {"caf\xC3\xA9 \xE2\x82\xAC"}},
        {"text the code page cannot hold", {"\xE6\x97\xA5\xE6\x9C\xAC x"}},
        {"and ends in a line feed", {"\xE6\x97\xA5\n\xE6\x9C\xAC\n"}},
        {"characters past 16 bits", {"\xF0\x9F\x98\x80"}},
        {"a Shift-JIS font", {"\xE6\x97\xA5\xE6\x9C\xAC", "MS Gothic", 12, 0, 0, 0, false, 128}},
        {"a name with braces", {"x", "A{b}\\c;d"}},
    };
    for (const Case& c : cases) {
        aw::Reference<LayerTextObj> back = read(RTFController::writeBytes(textOf({c.run}).get()));
        ASSERT_GE(back->getRunCount(), 1) << c.name;
        std::string joined; // a paragraph mark inside code points reads as a run of its own
        for (const std::string& t : texts(*back))
            joined += t;
        EXPECT_EQ(joined, c.run.text) << c.name;
        EXPECT_EQ(std::string(back->getTextStyle(0)->fontName), c.run.font) << c.name;
        EXPECT_EQ(back->getTextStyle(0)->charSet, c.run.charset) << c.name;
    }
    // Neighbouring runs of one style, the second starting after a control symbol or a code point.
    for (const char* second : {"x", " x"}) {
        // All four runs share one style, so no style change separates them. A space written as a
        // separator after "\{" or after the "?" of a code point would read back as text, and a
        // run's own leading space must not be swallowed as a separator. The two values of second
        // cover both mistakes.
        const std::string rtf =
            RTFController::writeBytes(textOf({{"a{", "F"}, {second, "F"}, {"\xE6\x97\xA5", "F"}, {second, "F"}}).get());
        std::string joined;
        aw::Reference<LayerTextObj> back = read(rtf);
        for (const std::string& t : texts(*back))
            joined += t;
        EXPECT_EQ(joined, std::string("a{") + second + "\xE6\x97\xA5" + second) << rtf;
    }
    const std::string unconvertible = RTFController::writeBytes(textOf({{"\xE6\x97\xA5\xE6\x9C\xAC"}}).get());
    EXPECT_NE(unconvertible.find("\\u26085?\\u26412?"), std::string::npos);
}

TEST(RTFController, AParagraphMarkThatEndsTheTextSurvivesAsARunOfItsOwn)
{
    // The reader drops a last run holding one paragraph mark as the closing mark of the file;
    // a text whose last run reads back as just that mark must keep it all the same.
    TextRun red{"\n"};
    red.r = 1.0f;
    TextRun redReturn{"\r"};
    redReturn.r = 1.0f;
    TextRun boldMark{"\n"};
    boldMark.bold = true;
    struct Case {
        const char* name;
        std::vector<TextRun> runs;
    };
    // What differs is what stands before the mark. A change of colour or weight puts it in a run
    // of its own, which the reader would drop, whereas after text of the same style it can join
    // that run, as "ab\par" does in ReadingForeignStrings.
    const Case cases[] = {
        {"a line feed after a colour change", {{"ab"}, red}},
        {"a carriage return after a colour change", {{"ab"}, redReturn}},
        {"a line feed after an empty run", {{""}, {"\n"}}},
        {"a line feed after code points", {{"\xE6\x97\xA5"}, {"\n"}}},
        {"a line feed alone", {{"\n"}}},
        {"a bold line feed", {{"ab"}, boldMark}},
        {"a line feed after text of one style", {{"ab"}, {"\n"}}},
    };
    for (const Case& c : cases) {
        const std::string rtf = RTFController::writeBytes(textOf(c.runs).get());
        int result = -1;
        aw::Reference<LayerTextObj> back = read(rtf, &result);
        EXPECT_EQ(result, RTFController::eParseOK) << c.name;
        // Whole texts are compared, not runs, so the mark may come back in a different run.
        // Writing the result once more must give the same bytes, or whatever protects the mark
        // would grow with each edit.
        std::string before, after;
        for (const TextRun& run : c.runs)
            before += run.text;
        for (const std::string& t : texts(*back))
            after += t;
        EXPECT_EQ(after, before) << c.name << ": " << rtf;
        // And the next edit writes the same again.
        EXPECT_EQ(RTFController::writeBytes(back.get()), rtf) << c.name;
    }
}

TEST(RTFController, EachWriteStandsAlone)
{
    // Fonts and colours of one text never number another's.
    RTFController::writeBytes(textOf({{"x", "Times"}, {"y", "Courier", 12, 0.5f, 0.5f, 0.5f}}).get());
    // Had the lists of the previous write survived, Helvetica would come after Times and Courier
    // as \f2, and the grey would still be in the colour table.
    EXPECT_EQ(RTFController::writeBytes(textOf({{"ab"}}).get()),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Helvetica;}}\n"
              "{\\colortbl ;\\red0\\green0\\blue0;}\n\\viewkind4\\uc1\\pard\\cf1\\f0\\fs72 ab}\n");
    // An empty text: the tables and nothing else, read back as no runs.
    const std::string empty = RTFController::writeBytes(textOf({}).get());
    EXPECT_EQ(empty, "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl}\n{\\colortbl ;}\n\\viewkind4\\uc1\\pard}\n");
    EXPECT_EQ(read(empty)->getRunCount(), 0);
}

TEST(RTFController, ReadingForeignStrings)
{
    struct Case {
        const char* name;
        std::string rtf;
        std::vector<std::string> texts;
    };
    const std::string head = kHeader;
    const Case cases[] = {
        {"a group's properties outlast it", head + "{\\b x}y}", {"xy"}},
        {"no font table: runs without text", "{\\rtf1 abc}", {""}},
        {"a closing paragraph mark alone is dropped", head + "\\f0 ab\\b\\par}", {"ab"}},
        {"a paragraph mark after text stays", head + "\\f0 ab\\par}", {"ab\n"}},
        {"skipped destinations keep only u characters", head + "{\\*\\unknown hidden}{\\info x\\u65?}\\f0 z}", {"A", "z"}},
        {"hexadecimal bytes", head + "\\f0 \\'e9t\\'E9}", {"\xC3\xA9t\xC3\xA9"}},
        {"a negative u is a code point above 32767", head + "\\f0\\u-3?}", {"\xEF\xBF\xBD"}},
        {"binary data of 0 or less is no data", head + "\\f0 a\\bin-5 b\\bin0 c}", {"abc"}},
        {"binary bytes are characters", head + "\\f0 a\\bin2 {}b}", {"a{}b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(*read(c.rtf)), c.texts) << c.name;
    aw::Reference<LayerTextObj> bold = read(head + "{\\b x}y}");
    EXPECT_TRUE(bold->getTextStyle(0)->bold);
    // Half of 25 is cut to the whole point, 12 and not 12.5. An \fs without a number counts as 0.
    EXPECT_EQ(read(head + "\\fs25 x}")->getTextStyle(0)->size, 12.0f);
    EXPECT_EQ(read(head + "\\fs x}")->getTextStyle(0)->size, 0.0f);
}

TEST(RTFController, DamagedStringsEndWithTheirCodeAndKeepWhatCameBefore)
{
    const std::string head = kHeader;
    struct Case {
        const char* name;
        std::string rtf;
        int code;
    };
    // Each string puts "ab" before the damage, so that text has to survive whatever code is
    // returned. Overlong words and numbers are no faults: the parse goes on and ends with
    // eParseOK.
    const Case cases[] = {
        {"a close without an open group", head + "\\f0 ab}}", RTFController::eParseUnmatchedClose},
        {"open groups at the end", head + "\\f0 ab{{", RTFController::eParseOpenGroups},
        {"not a hexadecimal digit", head + "\\f0 ab\\'zz}", RTFController::eParseBadHex},
        {"the end after a backslash", head + "\\f0 ab\\", RTFController::eParseEndAfterBackslash},
        {"the end after a minus", head + "\\f0 ab\\fs-", RTFController::eParseEndAfterBackslash},
        {"a 40-letter word", head + "\\f0 ab\\" + std::string(40, 'q') + "12 }", RTFController::eParseOK},
        {"a 25-digit number", head + "\\f0\\fs" + std::string(25, '9') + " ab}", RTFController::eParseOK},
        {"a 25-digit negative u", head + "\\f0 ab\\u-" + std::string(25, '9') + "?}", RTFController::eParseOK},
    };
    for (const Case& c : cases) {
        int result = -1;
        aw::Reference<LayerTextObj> text = read(c.rtf, &result);
        EXPECT_EQ(result, c.code) << c.name;
        // Guards the access to run 0 below; a failure here ends the whole test, not just this
        // case.
        ASSERT_GE(text->getRunCount(), 1) << c.name;
        EXPECT_EQ(std::string(text->getTextString(0)).substr(0, 2), "ab") << c.name;
    }
    // One damaged string does not change the next.
    read(head + "{{{\\fonttbl");
    // The string before this one breaks off inside a font table with several groups open. If that
    // state carried over, "ok" could be taken for part of the table instead of text.
    EXPECT_EQ(texts(*read(head + "\\f0 ok}")), std::vector<std::string>{"ok"});
}
