#include "TpCommandPictures.h"

#include "TpLagoonTestSupport.h"

#include "awTestTempFolder.h"
#include "awTestFiles.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(TpCommandPictures, EveryImageTheTableNamesAtBothScales)
{
    CommandTableTestBase table;
    table.useSandbox();  // the pictures do not depend on what the sandbox answers
    std::set<std::string> names;
    for (const TpPicture& picture : TpCommandPictures::all(1)) {
        EXPECT_EQ(picture.width, 32);
        names.insert(picture.name);
    }
    for (const TpPicture& picture : TpCommandPictures::all(2)) {
        EXPECT_EQ(picture.width, 64);
        names.insert(picture.name);
    }
    for (const char* name : {"new.png", "new_over.png", "new@2x.png", "cut_disabled@2x.png", "prev.png",
                             "Smudge_Soft_round_brush2_MM_over.png", "blend_normal_over.png",
                             "layer_transparency_update_disabled.png", "pencil_MM.png"})
        EXPECT_EQ(names.count(name), 1u) << name;
    EXPECT_EQ(names.count(".png"), 0u);  // section rows have no pictures

    awTest::TempFolder tmp;
    ASSERT_FALSE(TpCommandPictures::writeAll(awString::IString(tmp.path().c_str(), awString::eUTF8)).failed());
    EXPECT_EQ(tmp.entries().size(), names.size());
}

} // namespace
