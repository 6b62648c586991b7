/*
 * Checks the value classes on their own: number conversions and printing, and how dictionaries,
 * arrays and image values hold what they are given. Values are created with plain new at a count
 * of zero, and a container or image value takes one reference on what it receives. Nearly every
 * test therefore ends by calling release() on its outermost object and lets that take the rest
 * with it. ProbeValue makes the moment of deletion visible through a counter owned by the test, so
 * the counter has to outlive the probes.
 */
#include "awArray.h"
#include "awDictionary.h"
#include "awImageValue.h"
#include "awNumberValue.h"
#include "awStringValue.h"

#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string narrow(const awString::IString& s) { return s.asUTF8(); }

// Counts its own destructions, to see when a holder lets go.
class ProbeValue final : public awValue {
public:
    explicit ProbeValue(int* destroyed) : m_destroyed(destroyed) {}
    awString::IString stringValue() const override { return L"probe"; }

protected:
    // Protected, so a test cannot delete a probe directly and has to go through release(), the
    // path being tested.
    ~ProbeValue() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

// A number fresh from new was never retained, so a single release() deletes it. That lets
// unique_ptr own it without a retain() first.
struct ReleaseValue {
    void operator()(awValue* v) const { v->release(); }
};
using ValuePtr = std::unique_ptr<awNumberValue, ReleaseValue>;

} // namespace

TEST(awNumberValue, ConvertsBetweenKindsWithSaturation)
{
    // One source value and the answer expected from each getter. make is a function so that the
    // number is built inside the loop, where ValuePtr owns it.
    struct Row {
        const char* name;
        std::function<awNumberValue*()> make;
        // As the rows show: 0 for bool, 1 for double and float, 2 for the signed types and char, 3
        // for the unsigned types.
        int kind;
        std::int32_t i;
        std::uint32_t u;
        std::int8_t c;
        std::int16_t s;
        std::uint16_t us;
        bool b;
    };
    // Fractions are cut towards zero (-2.5 gives -2) and values out of range stop at the nearest
    // limit, so -2.5 as unsigned is 0. NaN gives 0 as an integer yet counts as true. The char 0xFF
    // is taken as 255, not -1, and so reads as 127 through charValue(). A long is already limited
    // to 32 bits when stored: 5000000000 becomes 2147483647, and unsignedIntValue() then gives
    // that too, where the real 1e12 gives 4294967295.
    const Row rows[] = {
        {"real 3.7", [] { return new awNumberValue(3.7); }, 1, 3, 3, 3, 3, 3, true},
        {"real -2.5", [] { return new awNumberValue(-2.5); }, 1, -2, 0, -2, -2, 0, true},
        {"real 1e12", [] { return new awNumberValue(1e12); }, 1, 2147483647, 4294967295u, 127, 32767, 65535, true},
        {"real -1e12", [] { return new awNumberValue(-1e12); }, 1, -2147483647 - 1, 0, -128, -32768, 0, true},
        {"real NaN", [] { return new awNumberValue(std::nan("")); }, 1, 0, 0, 0, 0, 0, true},
        {"float 70000.5", [] { return new awNumberValue(70000.5f); }, 1, 70000, 70000, 127, 32767, 65535, true},
        {"char 0xFF", [] { return new awNumberValue(static_cast<char>(0xFF)); }, 2, 255, 255, 127, 255, 255, true},
        {"short -5", [] { return new awNumberValue(static_cast<short>(-5)); }, 2, -5, 0, -5, -5, 0, true},
        {"int 0", [] { return new awNumberValue(0); }, 2, 0, 0, 0, 0, 0, false},
        {"unsigned 3000000000", [] { return new awNumberValue(3000000000u); }, 3, 2147483647, 3000000000u, 127, 32767, 65535, true},
        {"unsigned short 65535", [] { return new awNumberValue(static_cast<unsigned short>(65535)); }, 3, 65535, 65535, 127, 32767, 65535, true},
        {"long 5000000000 saturates", [] { return new awNumberValue(5000000000L); }, 2, 2147483647, 2147483647, 127, 32767, 65535, true},
        {"long -5000000000 saturates", [] { return new awNumberValue(-5000000000L); }, 2, -2147483647 - 1, 0, -128, -32768, 0, true},
        {"unsigned long 5000000000 saturates", [] { return new awNumberValue(5000000000UL); }, 3, 2147483647, 4294967295u, 127, 32767, 65535, true},
        {"bool true", [] { return new awNumberValue(true); }, 0, 1, 1, 1, 1, 1, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ValuePtr v(r.make());
        EXPECT_EQ(v->kind(), r.kind);
        EXPECT_EQ(v->intValue(), r.i);
        EXPECT_EQ(v->unsignedIntValue(), r.u);
        EXPECT_EQ(v->charValue(), r.c);
        EXPECT_EQ(v->shortValue(), r.s);
        EXPECT_EQ(v->unsignedShortValue(), r.us);
        EXPECT_EQ(v->booleanValue(), r.b);
    }
    // Each temporary ValuePtr lives to the end of its statement, long enough for the getter to
    // run.
    EXPECT_EQ(ValuePtr(new awNumberValue(true))->doubleValue(), 1.0);
    EXPECT_EQ(ValuePtr(new awNumberValue(-7))->floatValue(), -7.0f);
    EXPECT_EQ(ValuePtr(new awNumberValue(3000000000u))->doubleValue(), 3000000000.0);
    // The float is widened as it is: the expected number is the double nearest to nothing but 0.1f
    // itself, which differs from the double 0.1.
    EXPECT_EQ(ValuePtr(new awNumberValue(0.1f))->doubleValue(), static_cast<double>(0.1f));
}

TEST(awNumberValue, PrintsEachKind)
{
    EXPECT_EQ(narrow(ValuePtr(new awNumberValue(true))->stringValue()), "true");
    EXPECT_EQ(narrow(ValuePtr(new awNumberValue(false))->stringValue()), "false");
    // Reals print with 20 digits after the point, enough to show that the double 0.1 lies slightly
    // above one tenth.
    EXPECT_EQ(narrow(ValuePtr(new awNumberValue(0.1))->stringValue()), "0.10000000000000000555");
    // Written as a subtraction because 2147483648 does not fit an int, and negating it would pick
    // another constructor.
    EXPECT_EQ(narrow(ValuePtr(new awNumberValue(-2147483647 - 1))->stringValue()), "-2147483648");
    EXPECT_EQ(narrow(ValuePtr(new awNumberValue(4294967295u))->stringValue()), "4294967295");
}

TEST(awValue, ReleaseDeletesBelowTwoAndHoldersCountOnce)
{
    int destroyed = 0;
    (new ProbeValue(&destroyed))->release(); // never retained
    EXPECT_EQ(destroyed, 1);

    // One retain() brings the count to 1, and release() at 1 deletes just as it does at 0.
    auto* once = new ProbeValue(&destroyed);
    once->retain();
    once->release();
    EXPECT_EQ(destroyed, 2);

    // Two holders: the value outlives the first and goes with the second.
    auto* shared = new ProbeValue(&destroyed);
    auto* first = new awDictionary;
    auto* second = new awArray;
    first->setValueForKey(L"k", shared);
    second->addValue(shared);
    EXPECT_EQ(shared->refCount(), 2);
    // The dictionary itself was never retained, so this deletes it and drops its reference on the
    // probe from 2 to 1.
    first->release();
    EXPECT_EQ(destroyed, 2);
    second->release();
    EXPECT_EQ(destroyed, 3);
}

TEST(awDictionary, ReplacesReleasesAndKeepsNullKeys)
{
    int destroyed = 0;
    auto* d = new awDictionary;
    // The dictionary will hold the only reference. Storing the same value again must not release
    // the old entry before retaining the new one, or the value would be deleted while being
    // stored.
    auto* a = new ProbeValue(&destroyed);
    d->setValueForKey(L"k", a);
    d->setValueForKey(L"k", a); // the same value again: count unchanged, not deleted
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(destroyed, 0);

    d->setValueForKey(L"k", new ProbeValue(&destroyed));
    EXPECT_EQ(destroyed, 1); // the first value was released

    // Storing null releases the old value but keeps the key, so the count stays 1. Lookups by key
    // alone don't show this: the text is empty for a null entry and for an absent key alike.
    d->setValueForKey(L"k", nullptr);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(d->count(), 1u);
    EXPECT_EQ(d->valueForKey(L"k"), nullptr);
    EXPECT_EQ(narrow(d->stringValueForKey(L"k")), "");
    EXPECT_EQ(narrow(d->stringValueForKey(L"absent")), "");

    // Typed lookups answer only for their class; a number reads back as its text.
    d->setValueForKey(L"n", new awNumberValue(42));
    d->setValueForKey(L"s", new awStringValue(L"text"));
    EXPECT_NE(d->numberValueForKey(L"n"), nullptr);
    EXPECT_EQ(d->numberValueForKey(L"s"), nullptr);
    EXPECT_EQ(d->arrayForKey(L"n"), nullptr);
    EXPECT_EQ(d->dictionaryForKey(L"n"), nullptr);
    EXPECT_EQ(narrow(d->stringValueForKey(L"n")), "42");
    EXPECT_EQ(narrow(d->stringValueForKey(L"s")), "text");
    d->release();
}

TEST(awDictionary, EnumeratesInCodeUnitOrder)
{
    auto* d = new awDictionary;
    // Each value repeats its key as text, so a key paired with the wrong value shows up in the
    // loop below.
    for (const wchar_t* key : {L"b", L"\u00e9", L"B", L"a", L"ab", L""})
        d->setValueForKey(key, new awStringValue(key));
    std::vector<std::string> keys;
    awDictionary::Enumerator e = d->enumerator();
    awString::IString key;
    awValue* value = nullptr;
    while (e.next(key, value)) {
        keys.push_back(narrow(key));
        EXPECT_EQ(narrow(value->stringValue()), narrow(key));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "ab", "b", "\u00e9"}));
    EXPECT_FALSE(e.next(key, value));
    d->release();
}

TEST(awArray, IndexesAndKeepsNullEntries)
{
    auto* a = new awArray;
    a->addValue(new awNumberValue(1));
    a->addValue(nullptr);
    a->addValue(new awStringValue(L"x"));
    EXPECT_EQ(a->count(), 3u);
    EXPECT_NE(a->numberValueAtIndex(0), nullptr);
    EXPECT_EQ(a->valueAtIndex(1), nullptr);
    EXPECT_EQ(a->numberValueAtIndex(2), nullptr);
    // The count is the first index past the end. It answers null instead of failing, so null alone
    // does not tell an empty entry from a bad index.
    EXPECT_EQ(a->valueAtIndex(a->count()), nullptr);
    EXPECT_EQ(a->numberValueAtIndex(a->count()), nullptr);
    EXPECT_NE(narrow(a->stringValue()).find("{3 entries}"), std::string::npos);
    a->release();
}

TEST(awImageValue, HoldsOneReferenceOnItsImage)
{
    auto* image = new ilSPMemoryImg(ilSize(5, 3, 1, 4), ilUChar, ilInterleaved);
    // With this reference the image survives the value's release, and its count can still be read
    // afterwards: 2 while the value lives, then 1.
    image->ref(); // the test's own reference
    auto* v = new awImageValue(image);
    EXPECT_EQ(image->getRefCount(), 2);
    EXPECT_NE(narrow(v->stringValue()).find("{width=5 height=3}"), std::string::npos);
    v->release();
    EXPECT_EQ(image->getRefCount(), 1);

    // As the only holder the value deletes the image (ASan reports a leak otherwise).
    image->unref();
    (new awImageValue(image))->release();

    // A value without an image is allowed and describes itself with a size of zero.
    auto* empty = new awImageValue(nullptr);
    EXPECT_NE(narrow(empty->stringValue()).find("{width=0 height=0}"), std::string::npos);
    empty->release();
}
