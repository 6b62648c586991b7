/*
 * Checks preferences in memory: declaring, fetching, resetting, their text forms, the debug dump
 * and who deletes the entries. The tests that call sCreate and sGet work on the process-wide map,
 * whose entries outlive a test, so their keys are not shared between tests. The others use a local
 * awPersistentDataMap and leave nothing behind.
 */
#include "awUserPreference.h"

#include "awDebugOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace awUserPreferenceTestLocal {

using awString::IString;

TEST(awUserPreference, SameKeyGivesTheSameLiveValue)
{
    int* first = awUserPreferenceInt::sCreate(IString(L"Test Undo Queue Size"), 30);
    EXPECT_EQ(*first, 30);
    *first = 50;
    // Declaring again keeps the value and puts the owner's default back.
    int* again = awUserPreferenceInt::sCreate(IString(L"Test Undo Queue Size"), 40);
    EXPECT_EQ(again, first);
    EXPECT_EQ(*again, 50);
    // The reset gives 40, the default of the second declaration, and not the first one's 30. It
    // works on the entry in place, so the pointer from the first call sees the change.
    awUserPreference::reset(IString(L"Test Undo Queue Size"));
    EXPECT_EQ(*first, 40);
    awUserPreference::reset(IString(L"Test key nobody declared"));   // nothing happens
    // Resetting an unknown key looks it up without inserting, so the map does not grow.
    EXPECT_FALSE(awUserPreference::sPreferenceMap().contains(IString(L"Test key nobody declared")));
}

TEST(awUserPreference, SGetMakesAnEmptyEntryWhenNoneExists)
{
    // Fetching an undeclared key makes an entry holding the kind's empty value: false, an empty
    // string or 0.
    bool* flag = awUserPreferenceBool::sGet(IString(L"Test Flag"));
    EXPECT_FALSE(*flag);
    *flag = true;
    EXPECT_EQ(awUserPreferenceBool::sGet(IString(L"Test Flag")), flag);
    // A declaration that comes after sGet finds the entry already there and keeps its true,
    // although the declared default is false.
    EXPECT_TRUE(*awUserPreferenceBool::sCreate(IString(L"Test Flag"), false));
    EXPECT_TRUE(awUserPreferenceString::sGet(IString(L"Test Text"))->length() == 0);
    EXPECT_EQ(*awUserPreferenceInt::sGet(IString(L"Test Number")), 0);
}

TEST(awUserPreference, TextsOfEveryKind)
{
    awPersistentDataMap map;
    struct Case {
        awPersistentData* entry;
        const char* type;
        const char* value;
    };
    // A fresh entry has its value equal to its default, so one expected text serves for both in
    // the loop below.
    awUserPreferenceDate::sCreateWithMap(IString(L"d"), awTimeOfDay(2026, 3, 7, 9, 5, 0), map);
    awUserPreferenceColor::sCreateWithMap(IString(L"c"), PaintColor{1.0f, 0.5f, 0.0f, 1.0f}, map);
    awUserPreferenceRect::sCreateWithMap(IString(L"r"), awRect{1, 2, 3, 4}, map);
    awUserPreferencePoint::sCreateWithMap(IString(L"p"), awPoint{-5, 6}, map);
    awUserPreferenceFloat::sCreateWithMap(IString(L"f"), 0.1f, map);
    // The largest 32-bit unsigned value; formatted as a signed number it would read -1.
    awUserPreferenceUInt::sCreateWithMap(IString(L"u"), 4294967295u, map);
    awUserPreferenceInt::sCreateWithMap(IString(L"i"), -1, map);
    awUserPreferenceBool::sCreateWithMap(IString(L"b"), true, map);
    awUserPreferenceString::sCreateWithMap(IString(L"s"), IString(L"text"), map);
    // Numbers are padded as the file needs them: month 3 becomes 03, and 0.1 gets six decimals.
    const struct { const wchar_t* key; const char* type; const char* value; } cases[] = {
        {L"d", "date", "2026-03-07:09:05:00"}, {L"c", "color", "1.000000,0.500000,0.000000,1.000000"},
        {L"r", "rect", "1,2,3,4"},             {L"p", "point", "-5,6"},
        {L"f", "float", "0.100000"},           {L"u", "uint", "4294967295"},
        {L"i", "int", "-1"},                   {L"b", "bool", "true"},
        {L"s", "string", "text"},
    };
    for (const auto& c : cases) {
        // Names the kind in a failure message, since the loop reports the same lines for each row.
        SCOPED_TRACE(c.type);
        auto* pref = dynamic_cast<awUserPreference*>(map[IString(c.key)]);
        ASSERT_NE(pref, nullptr);
        EXPECT_STREQ(pref->typeName().asUTF8(), c.type);
        EXPECT_STREQ(pref->asString().asUTF8(), c.value);
        EXPECT_STREQ(pref->defaultAsString().asUTF8(), c.value);
    }
}

// Counts destructions so the map's ownership can be checked.
class CountedEntry : public awPersistentData {
public:
    CountedEntry(const wchar_t* name, int* deaths) : awPersistentData(IString(name)), m_deaths(deaths) {}
    ~CountedEntry() override { ++*m_deaths; }

private:
    // Must outlive the entry, because the destructor writes through it.
    int* m_deaths;
};

TEST(awPersistentDataMap, DeletesEachEntryOnceAndSkipsNulls)
{
    // Declared outside the inner scope so that it is still alive when the map's destructor deletes
    // the entries and counts them.
    int deaths = 0;
    {
        awPersistentDataMap map;
        map[IString(L"a")] = new CountedEntry(L"a", &deaths);
        map[IString(L"b")] = nullptr;
        map[IString(L"c")] = new CountedEntry(L"c", &deaths);
    }
    // Two deletions for three keys: the null under "b" is passed over, and a second deletion of
    // either entry would not leave the count at 2.
    EXPECT_EQ(deaths, 2);
}

TEST(awUserPreference, DumpWritesOneLinePerEntry)
{
    awPersistentDataMap map;
    awUserPreferenceInt::sCreateWithMap(IString(L"Count"), 3, map);
    map[IString(L"Empty")] = nullptr;
    // Aimed at standard output so that the capture can see it; the channel starts switched off.
    awDebugTools::awDebugOutput trace("test", "stdout");
    // Capturing begins before the first dump, so the exact comparison also proves that the
    // disabled channel wrote nothing.
    testing::internal::CaptureStdout();
    awUserPreference::sDump(map, trace);   // disabled: silent
    trace.setEnabled(true);
    awUserPreference::sDump(map, trace);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "User Preferences\n{\n   Count (int) = 3\n   Empty = NULL\n}\n");
}

} // namespace awUserPreferenceTestLocal
