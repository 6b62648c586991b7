/*
 * Checks that an id record copies its name and identifiers, so that callers may change their
 * strings afterwards, and that it cuts each to 127 bytes.
 */
#include "IdList.h"

#include <gtest/gtest.h>

#include <string>

TEST(IdList, KeepsCopiesOfNameAndIdentifiersCutAt127Bytes)
{
    std::string name = "SidStroke";
    IdList ids(name.c_str());
    name[0] = 'X'; // the record holds its own copy
    EXPECT_STREQ(ids.getName(), "SidStroke");
    EXPECT_EQ(ids.getCount(), 0);

    std::string id = "SidOper";
    ids.SetID(id.c_str());
    id[0] = 'X';
    const std::string longId(200, 'q');
    ids.SetID(longId.c_str());
    // A null identifier is not skipped: it takes an entry of its own as an empty string, which
    // brings the count to 3.
    ids.SetID(nullptr);
    ASSERT_EQ(ids.getCount(), 3);
    auto it = ids.getIDs().begin();
    EXPECT_STREQ(*it, "SidOper");
    ++it;
    EXPECT_EQ(std::string(*it), std::string(127, 'q'));
    ++it;
    EXPECT_STREQ(*it, "");
    EXPECT_TRUE(ids.hasID("SidOper"));
    EXPECT_FALSE(ids.hasID("XidOper"));
    EXPECT_FALSE(ids.hasID(longId.c_str())); // it was cut, so it is not held as given

    IdList longName(longId.c_str());
    EXPECT_EQ(std::string(longName.getName()), std::string(127, 'q'));
    IdList noName(nullptr);
    EXPECT_STREQ(noName.getName(), "");
}
