/*
 * Checks how marker colour records store their channels and how they are read from and written to
 * ferloPresets.xml. Reading fills the static map behind awFerloPreset::sFerloPresetMap, sGet then
 * finds records by name, and writing saves a selection of the same map. Records stay in that map
 * after a read, so the steps of the second test build on each other in order.
 */
#include "awFerloPreset.h"
#include "awFerloPresetIO.h"

#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using awString::IString;

IString ferloPath(const std::string& s) { return IString(s.c_str(), awString::eUTF8); }

// Reads text as the marker colours file of a folder of its own.
bool readFerloFile(const std::string& text)
{
    awTest::TempFolder folder;
    awTest::writeFile(folder / "ferloPresets.xml", text);
    awFerloPresetIO io;
    // The location is the folder, not the file: the reader itself looks for ferloPresets.xml in
    // it. It has to be set before read.
    io.ourSetLocation(awOS::Filename(ferloPath(folder.path())));
    return io.read(awFerloPreset::sFerloPresetMap());
}

} // namespace

TEST(awFerloPreset, ChannelsAsBytes)
{
    awFerloPreset record(IString(L"x"));
    record.Set(0, 128, 255, 1);
    EXPECT_EQ(record.GetColor().r, 0.0f);
    // Channels are held as floats, each byte times about 1/255; 128 gives roughly 0.502.
    EXPECT_EQ(record.GetColor().g, 128 * 0.003921569f);
    EXPECT_EQ(record.GetColor().b, 1.0f);
    // Starting at 9 shows up a channel that Get fails to write.
    unsigned char r = 9, g = 9, b = 9, a = 9;
    record.Get(r, g, b, a);
    EXPECT_EQ(int(r), 0);
    EXPECT_EQ(int(g), 128);
    EXPECT_EQ(int(b), 255);
    EXPECT_EQ(int(a), 1);
}

TEST(awFerloPresetIO, ReadingAndWritingTheUsersMarkerColours)
{
    ASSERT_TRUE(readFerloFile(R"(<?xml version="1.0"?><ferloPresets version="9.9">
        <ferlo name="Sky" baseColorName="B02" group="Blues"><color r="300" g="128" b="0" a="255"/><object cmdId="77" enable="true"/></ferlo>
        <ferlo name="Bare" baseColorName="R1" group="Reds"><color r="1" g="2" b="3" a="255"/></ferlo>
        <ferlo name="Off" baseColorName="G1" group="Greens"><object cmdId="5"/></ferlo>
        <ferlo name="Twice" baseColorName="Y1" group="A"><object enable="yes"/></ferlo>
        <ferlo name="Twice" baseColorName="Y2" group="B"><object enable="yes" cmdId="8"/></ferlo>
        </ferloPresets>)"));
    awFerloPreset* sky = awFerloPreset::sGet(IString(L"Sky"));
    ASSERT_NE(sky, nullptr);
    unsigned char r = 0, g = 0, b = 0, a = 0;
    sky->Get(r, g, b, a);
    EXPECT_EQ(int(r), 44) << "the low 8 bits of 300";
    EXPECT_EQ(int(g), 128);
    EXPECT_EQ(sky->GetCmdID(), 77u);
    EXPECT_EQ(std::string(sky->GetGroupName().asUTF8()), "Blues");
    const awFerloPreset* bare = awFerloPreset::sGet(IString(L"Bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->GetEnable()) << "no object: enabled";
    EXPECT_EQ(bare->GetCmdID(), 0u) << "no object: command 0";
    EXPECT_FALSE(awFerloPreset::sGet(IString(L"Off"))->GetEnable()) << "an object without enable: disabled";
    // Two records in the file share this name; the later one wins, with its base name and command.
    const awFerloPreset* twice = awFerloPreset::sGet(IString(L"Twice"));
    EXPECT_EQ(std::string(twice->GetBaseName().asUTF8()), "Y2");
    EXPECT_EQ(twice->GetCmdID(), 8u);
    // The text breaks off inside a tag. Sky is still written further down, so the failed read
    // keeps records already in the map.
    EXPECT_FALSE(readFerloFile("<ferloPresets><ferlo name=\"cut\"")) << "a damaged file reads false";

    // Disabled records and those not made from a library colour are not written.
    awFerloPreset::sCreate(IString(L"Loose"), IString(L"G"), IString())->SetEnable(true);
    awTest::TempFolder folder;
    awFerloPresetIO io;
    io.ourSetLocation(awOS::Filename(ferloPath(folder.path())));
    ASSERT_TRUE(io.write(awFerloPreset::sFerloPresetMap()));
    const std::string text = awTest::readFile(folder / "ferloPresets.xml");
    // The writer puts its own version here; the 9.9 from the input isn't carried over.
    EXPECT_NE(text.find("<ferloPresets version=\"1.2\">"), std::string::npos);
    EXPECT_NE(text.find("<ferlo name=\"Sky\" baseColorName=\"B02\" group=\"Blues\">"), std::string::npos);
    EXPECT_NE(text.find("<color r=\"44\" g=\"128\" b=\"0\" a=\"255\"/>"), std::string::npos);
    EXPECT_NE(text.find("<object cmdId=\"77\" enable=\"true\"/>"), std::string::npos);
    EXPECT_EQ(text.find("\"Off\""), std::string::npos);
    // Loose is enabled, so it is left out for its origin alone.
    EXPECT_EQ(text.find("\"Loose\""), std::string::npos);

    // Read back, the same file is written again.
    ASSERT_TRUE(io.read(awFerloPreset::sFerloPresetMap()));
    awTest::TempFolder again;
    awFerloPresetIO second;
    second.ourSetLocation(awOS::Filename(ferloPath(again.path())));
    ASSERT_TRUE(second.write(awFerloPreset::sFerloPresetMap()));
    // Equal text means that order and number formatting are stable too: 300 became 44 on the first
    // read and stays 44.
    EXPECT_EQ(awTest::readFile(again / "ferloPresets.xml"), text);
}
