// The two resource readers on well-formed and damaged text.

#include "FerloColorResources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text goes through c_str(), so it would end at a NUL byte. None of the tables below holds
// one.
awString::IString wide(const std::string& s) { return awString::IString(s.c_str(), awString::eUTF8); }
std::string asText(const awString::IString& s) { return std::string(s.asUTF8()); }

// "number:name:r,g,b:complementaries|" for each colour in map order.
std::string describeRead(const FerloColorMap& colors)
{
    std::string out;
    // The map key is printed, not a field of the colour, so the expected text shows what each
    // entry is filed under. An unset name prints as nothing and an unset byte as 0: a bare colour
    // A reads "A::0,0,0:|".
    for (const auto& [number, c] : colors) {
        out += asText(number) + ":" + asText(c.name) + ":" + std::to_string(c.red) + "," + std::to_string(c.green) +
               "," + std::to_string(c.blue) + ":";
        // The brackets keep blanks visible, so "[ C]" and "[C]" differ.
        for (const Complementary& other : c.complementaries)
            out += "[" + asText(other.number) + "]";
        // Written even when the colour has no complementaries, which tells one empty colour from
        // an empty map, whose text is "".
        out += "|";
    }
    return out;
}

// The same form for groups, "name/category:r,g,b:[number]|", in vector order. Two groups of one
// name print twice, since nothing here merges them.
std::string describeRead(const std::vector<ColorGroup>& groups)
{
    std::string out;
    for (const ColorGroup& g : groups) {
        out += asText(g.name) + "/" + asText(g.category) + ":" + std::to_string(g.red) + "," + std::to_string(g.green) +
               "," + std::to_string(g.blue) + ":";
        for (const ColorGroupItem& item : g.colors)
            out += "[" + asText(item.number) + "]";
        out += "|";
    }
    return out;
}

} // namespace

TEST(FerloColorResources, TheCatalogueReaderOnGoodAndDamagedText)
{
    struct Case {
        const char* name;
        const char* xml;
        const char* expected;
    };
    // Channels may be decimal or hex with a blank in front: "0xff" gives 255, "0X10" 16 and " 7"
    // 7, while 256, "abc" and a missing channel give 0. In the nested row the inner A replaces the
    // outer one, so R ends as 6 and the B after it is dropped. In the cut row the unfinished
    // Complementary still counts.
    const Case cases[] = {
        {"bytes: hex, past 255, letters, missing",
         R"(<c><Color Number="A" Name="n" R="0xff" G="256" B="abc"/><Color Number="B" R="0X10" G=" 7"/></c>)",
         "A:n:255,0,0:|B::16,7,0:|"},
        {"names match exactly",
         R"(<c><color Number="A"/><Color number="B" Number="C" name="x"/></c>)", "C::0,0,0:|"},
        {"a repeated number keeps the later entry",
         R"(<c><Color Number="A" Name="first" R="1"><Complementary>X</Complementary></Color>
             <Color Number="A" Name="second" R="2"/></c>)",
         "A:second:2,0,0:|"},
        {"complementary numbers as written, blanks and all",
         R"(<c><Color Number="A"><Complementary>B</Complementary><Complementary> C</Complementary></Color></c>)",
         "A::0,0,0:[B][ C]|"},
        {"an orphan complementary is ignored",
         R"(<c><Complementary>X</Complementary><Color Number="A"/><Complementary>Y</Complementary></c>)",
         "A::0,0,0:|"},
        {"a colour repeating its number inside its own complementary",
         R"(<c><Color Number="A" R="5"><Complementary><Color Number="A" R="6"/>B</Complementary></Color></c>)",
         "A::6,0,0:|"},
        {"a colour group inside a colour is nothing here",
         R"(<c><Color Number="A"><ColorGroup Name="g"><Color Number="B"/></ColorGroup></Color></c>)",
         "A::0,0,0:|B::0,0,0:|"},
        {"a cut file keeps what came before",
         R"(<c><Color Number="A" R="1"/><Color Number="B"><Complementary>A</Compl)", "A::1,0,0:|B::0,0,0:[A]|"},
        {"not XML", "Color Number=A", ""},
        {"empty", "", ""},
    };
    // The optional second argument is left out here, so damaged text must give a usable map
    // without anyone asking about faults. EXPECT lets the later rows run after a failure.
    for (const Case& c : cases)
        EXPECT_EQ(describeRead(FerloColorResources::readColors(wide(c.xml))), c.expected) << c.name;
}

TEST(FerloColorResources, TheGroupReaderOnGoodAndDamagedText)
{
    struct Case {
        const char* name;
        const char* xml;
        const char* expected;
    };
    // Here a colour's number is the element's text, not its Number attribute. In the nested row,
    // closing B leaves no group current although A is still open in the text, so 3 goes to
    // neither. In the cut row the unfinished "2" is kept.
    const Case cases[] = {
        {"groups in file order, repeated names kept",
         R"(<g><ColorGroup Name="W" Category="Illustration" R="0x0a" G="300" B="x"><Color>A</Color><Color>B</Color></ColorGroup>
             <ColorGroup Name="W" Category="Illustration"><Color>C</Color></ColorGroup></g>)",
         "W/Illustration:10,0,0:[A][B]|W/Illustration:0,0,0:[C]|"},
        {"a colour outside a group is ignored",
         R"(<g><Color>X</Color><ColorGroup Name="W" Category="Design"/><Color>Y</Color></g>)", "W/Design:0,0,0:|"},
        {"a group inside a group starts a new one",
         R"(<g><ColorGroup Name="A"><Color>1</Color><ColorGroup Name="B"><Color>2</Color></ColorGroup><Color>3</Color></ColorGroup></g>)",
         "A/:0,0,0:[1]|B/:0,0,0:[2]|"},
        {"a cut file keeps what came before",
         R"(<g><ColorGroup Name="A"><Color>1</Color><Color>2</Co)", "A/:0,0,0:[1][2]|"},
        {"not XML", "<<<", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeRead(FerloColorResources::readGroups(wide(c.xml))), c.expected) << c.name;
}

TEST(FerloColorResources, EachReaderTellsAFaultOrAMissingFile)
{
    // One well-formed text holds both a Color and a ColorGroup, so it has to be whole for either
    // reader. An empty text stands for a missing file and must not count as whole.
    const struct {
        const char* name;
        const char* xml;
        bool whole;
    } cases[] = {
        {"well-formed", "<c><Color Number=\"A\"/><ColorGroup Name=\"W\"/></c>", true},
        {"cut", "<c><Color Number=\"A\"/><Col", false},
        {"not XML", "<<<", false},
        {"missing (empty)", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags start as the opposite of what is expected, so a reader that never writes its
        // flag fails the row.
        bool colorsWhole = !c.whole, groupsWhole = !c.whole;
        (void)FerloColorResources::readColors(wide(c.xml), &colorsWhole);
        (void)FerloColorResources::readGroups(wide(c.xml), &groupsWhole);
        EXPECT_EQ(colorsWhole, c.whole);
        EXPECT_EQ(groupsWhole, c.whole);
    }
}
