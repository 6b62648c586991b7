#pragma once
// A small marker colour catalogue in a resource folder of its own, installed for one test: the
// store and the controller are built from it on first use and taken down after, with the
// registry of custom colours emptied on both sides.
//
// Colours: A1 "Alpha One" (ff0000 written 0xff), A2, B1, B2, C1 (seven complementaries), Q1
// (complementary " B1" with a blank). Illustration: "Warm" (A1 A2 A1), "Cool" (B1 B2);
// Design: "Warm Design" (A1), "Cool Design" (B1 B2 Z9, Z9 unknown).

#include "TpFerloLibraryController.h"
#include "TpFerloPresets.h"

#include "awFerloPreset.h"
#include "awFolderResourceManager.h"
#include "awResourceManager.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace markercolors {

inline const char* kFixtureColors = R"(<?xml version="1.0" encoding="UTF-8"?>
<FerloColors>
  <Color Number="A1" Name="Alpha One" R="0xff" G="0" B="0"><Complementary>B1</Complementary><Complementary>B2</Complementary></Color>
  <Color Number="A2" Name="Alpha Two" R="200" G="100" B="50"><Complementary>B2</Complementary></Color>
  <Color Number="B1" Name="Beta One" R="0" G="0" B="255"><Complementary>A1</Complementary></Color>
  <Color Number="B2" Name="Beta Two" R="0" G="128" B="255"/>
  <Color Number="C1" Name="Gamma" R="1" G="2" B="3"><Complementary>A1</Complementary><Complementary>A2</Complementary><Complementary>B1</Complementary><Complementary>B2</Complementary><Complementary>Z9</Complementary><Complementary>A1</Complementary><Complementary>B1</Complementary></Color>
  <Color Number="Q1" Name="Quirk" R="9" G="9" B="9"><Complementary> B1</Complementary></Color>
</FerloColors>
)";

inline const char* kFixtureGroups = R"(<?xml version="1.0" encoding="UTF-8"?>
<FerloColorGroups>
  <ColorGroup Name="Warm" Category="Illustration" R="255" G="0" B="0"><Color>A1</Color><Color>A2</Color><Color>A1</Color></ColorGroup>
  <ColorGroup Name="Cool" Category="Illustration" R="0" G="0" B="255"><Color>B1</Color><Color>B2</Color><Color>C1</Color></ColorGroup>
  <ColorGroup Name="Warm Design" Category="Design" R="255" G="0" B="0"><Color>A1</Color></ColorGroup>
  <ColorGroup Name="Cool Design" Category="Design" R="0" G="0" B="255"><Color>B1</Color><Color>B2</Color><Color>Z9</Color></ColorGroup>
  <ColorGroup Name="Elsewhere" Category="design" R="1" G="1" B="1"><Color>A1</Color></ColorGroup>
</FerloColorGroups>
)";

inline awString::IString utf8(const std::string& text) { return awString::IString(text.c_str(), awString::eUTF8); }
inline std::string narrow(const awString::IString& text) { return std::string(text.asUTF8()); }

inline void clearCustomRegistry()
{
    awPersistentDataMap& map = awFerloPreset::sFerloPresetMap();
    for (auto& [name, entry] : map)
        delete entry;
    map.clear();
}

// A custom colour stored by an earlier run.
inline awFerloPreset* storeCustom(const char* name, std::uint32_t id, const char* baseName, bool enabled = true)
{
    awFerloPreset* record = awFerloPreset::sCreate(utf8(name), awString::IString(L"Custom"), utf8(baseName));
    record->SetCmdID(id);
    record->SetEnable(enabled);
    return record;
}

} // namespace markercolors

class MarkerColorsFixture : public testing::Test {
protected:
    void SetUp() override
    {
        markercolors::clearCustomRegistry();
        TpFerloLibraryController::sDestroy();
        TpFerloPresets::sDestroy();
        useCatalogue(markercolors::kFixtureColors, markercolors::kFixtureGroups);
    }
    void TearDown() override
    {
        TpFerloLibraryController::sDestroy();
        TpFerloPresets::sDestroy();
        markercolors::clearCustomRegistry();
        awResourceManager::_theOne = m_before;
    }
    // The resource folder holds these two files; null leaves a file out.
    void useCatalogue(const char* colors, const char* groups)
    {
        m_folder = std::make_unique<awTest::TempFolder>();
        if (colors)
            awTest::writeFile(*m_folder / "FerloColors.xml", colors);
        if (groups)
            awTest::writeFile(*m_folder / "FerloColorGroups_Pro.xml", groups);
        m_resources = std::make_unique<awFolderResourceManager>(markercolors::utf8(m_folder->path()));
        awResourceManager::_theOne = m_resources.get();
    }
    TpFerloPresets& store() { return TpFerloPresets::theOne(); }
    // The resource folder of this test (the pictures a test needs go there too).
    std::string resourceFolder() const { return m_folder->path(); }
    TpFerloPreset* byId(std::uint32_t id) { return store().GetPreset(id, true); }

private:
    awResourceManager* m_before = awResourceManager::_theOne;
    std::unique_ptr<awTest::TempFolder> m_folder;
    std::unique_ptr<awFolderResourceManager> m_resources;
};
