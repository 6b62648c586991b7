/*
 * Checks the text data a layer can carry: the defaults and byte layout of a style, and the
 * ownership rules of the text object. The object copies strings and styles out of the caller's
 * arrays, and copying the object copies them again, so later changes on one side must not show on
 * the other. Bad indexes, null strings and negative counts have defined results.
 */
#include "LayerTextObj.h"

#include "awReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(TxtStyle, DefaultsAndFixedLayout)
{
    const TxtStyle s;
    EXPECT_STREQ(s.fontName, "Arial");
    EXPECT_EQ(s.size, 36.0f);
    EXPECT_EQ(s.color[0], 1.0f);
    EXPECT_EQ(s.color[1], 0.0f);
    EXPECT_EQ(s.color[3], 1.0f);
    EXPECT_FALSE(s.bold || s.italic || s.underline || s.strikethrough);
    EXPECT_EQ(s.charSet, 0);
    // The offsets follow from the sizes: 100 bytes of font name, a 4 byte size, four floats from
    // 104 to 119, then four one-byte flags from 120. Moving or resizing a member breaks this.
    EXPECT_EQ(offsetof(TxtStyle, size), 100u);
    EXPECT_EQ(offsetof(TxtStyle, color), 104u);
    EXPECT_EQ(offsetof(TxtStyle, bold), 120u);
    EXPECT_EQ(offsetof(TxtStyle, charSet), 124u);
}

TEST(LayerTextObj, DefaultObjectHasNoRunsAndUnitScales)
{
    aw::Reference<LayerTextObj> t(new LayerTextObj());
    EXPECT_EQ(t->getRunCount(), 0);
    float sx = 0, sy = 0;
    t->getScales(sx, sy);
    EXPECT_EQ(sx, 1.0f);
    EXPECT_EQ(sy, 1.0f);
    EXPECT_EQ(t->getRotation(), 0.0f);
    // Index 0 is already out of range without runs, and -1 is below it. Both give null, so callers
    // have to check.
    EXPECT_EQ(t->getTextString(0), nullptr);
    EXPECT_EQ(t->getTextStyle(-1), nullptr);
}

TEST(LayerTextObj, RunsAreCopiedAndTheFontNameCut)
{
    TxtStyle styles[2];
    // All 100 bytes are filled, so the constructor must cut the name to 99 characters to make room
    // for the terminator.
    std::memset(styles[1].fontName, 'F', sizeof(styles[1].fontName)); // not terminated
    styles[1].bold = true;
    styles[1].charSet = 128;
    std::string first = "Hello";
    // A null string is accepted and stored as an empty one.
    const char* texts[2] = {first.c_str(), nullptr};
    aw::Reference<LayerTextObj> t(new LayerTextObj(texts, styles, 2, 2.0f, 0.5f, 30.0f, {4.0f, 5.0f}));
    first[0] = 'J'; // the object keeps its own copy
    ASSERT_EQ(t->getRunCount(), 2);
    EXPECT_STREQ(t->getTextString(0), "Hello");
    EXPECT_STREQ(t->getTextString(1), "");
    EXPECT_EQ(std::strlen(t->getTextStyle(1)->fontName), 99u);
    EXPECT_TRUE(t->getTextStyle(1)->bold);
    EXPECT_EQ(t->getTextStyle(1)->charSet, 128);
    EXPECT_EQ(t->getPivot(), LayerTextObj::Point(4.0f, 5.0f));
    float w = -1, h = -1;
    // The constructor takes no size, so it reads 0 by 0 until setSize is called.
    t->getSize(w, h);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
}

TEST(LayerTextObj, CopyIsDeepAndNegativeCountsMakeNoRuns)
{
    const char* texts[1] = {"abc"};
    TxtStyle style;
    aw::Reference<LayerTextObj> source(new LayerTextObj(texts, &style, 1, 1.0f, 1.0f, 0.0f, {}));
    source->setSize(100.0f, 50.0f);
    aw::Reference<LayerTextObj> copy(new LayerTextObj(*source));
    // Writes straight into the copy's buffer, which would change the source as well if both
    // pointed at one string.
    const_cast<char*>(copy->getTextString(0))[0] = 'x';
    EXPECT_STREQ(source->getTextString(0), "abc");
    EXPECT_NE(source->getTextStyle(0), copy->getTextStyle(0));
    float w = 0, h = 0;
    copy->getSize(w, h);
    EXPECT_EQ(w, 100.0f);
    EXPECT_NE(copy->ResourceID(), source->ResourceID());

    // A count of -3 is treated as 0, so the arrays are not read. Copying such an object has to
    // work too.
    aw::Reference<LayerTextObj> none(new LayerTextObj(texts, &style, -3, 1.0f, 1.0f, 0.0f, {}));
    EXPECT_EQ(none->getRunCount(), 0);
    aw::Reference<LayerTextObj> noneCopy(new LayerTextObj(*none));
    EXPECT_EQ(noneCopy->getRunCount(), 0);
}
