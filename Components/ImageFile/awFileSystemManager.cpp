/*
 * Puts file names in the order a person counts and derives the next name of a numbered series.
 * Both jobs share one digit test and one reader of digit runs. Sorting goes through the functor to
 * compareFileNames and on to compareStrings. The series name is built by splitting the trunk into
 * prefix and number, counting up and, on request, testing against a folder listing that the
 * platform class supplies.
 */
#include "awFileSystemManager.h"

#include "awStringCharClass.h"
#include "awXdgFileSystemManager.h"

#include <cstdint>
#include <cstdio>
#include <limits>

awFileSystemManager* awFileSystemManager::_theOne = nullptr;

awFileSystemManager* awFileSystemManager::makeMeTheOne()
{
    // Built on the first call only; later calls store the same address again. Until that first
    // call _theOne is null.
    static awXdgFileSystemManager theManager;
    _theOne = &theManager;
    return _theOne;
}

bool awFileSystemManager::associateFileWithApplicationIfApplicable(const awString::IString&)
{
    return false;
}

namespace {

// A digit only within the 8-bit range: other scripts' digits sort as ordinary characters.
bool isLogicalDigit(wchar_t c)
{
    // The range test comes first, so isDigit is only asked about 8-bit values.
    return static_cast<std::uint32_t>(c) <= 255 && awString::isDigit(c);
}

// The decimal run starting at pos, moving pos past it; saturates at the 32-bit maximum.
std::uint32_t readRun(const awString::IString& s, std::uint32_t& pos)
{
    std::uint64_t value = 0;
    const std::uint32_t n = s.length();
    for (; pos < n && isLogicalDigit(s.at(pos)); ++pos) {
        value = value * 10 + static_cast<std::uint64_t>(s.at(pos) - L'0');
        // Clamping at each digit keeps the next multiplication far inside 64 bits however long the
        // run is. The loop still goes on, so pos ends behind the whole run.
        if (value > std::numeric_limits<std::uint32_t>::max())
            value = std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

// Walks both names with separate indexes. For "img2" and "img10" the letters match pairwise, then
// the runs give 2 and 10, so the result is -1.
int awOS::FileNameLessLogical::compareStrings(const awString::IString& lhs, const awString::IString& rhs)
{
    std::uint32_t i = 0, j = 0;
    const std::uint32_t nl = lhs.length(), nr = rhs.length();
    for (;;) {
        // A name that ends first sorts first: "img" comes before "img1".
        if (i >= nl)
            return j >= nr ? 0 : -1;
        if (j >= nr)
            return 1;
        const wchar_t a = lhs.at(i), b = rhs.at(j);
        const bool da = isLogicalDigit(a), db = isLogicalDigit(b);
        if (!da && !db) {
            const auto la = static_cast<std::int64_t>(awString::toLower(a));
            const auto lb = static_cast<std::int64_t>(awString::toLower(b));
            if (la != lb)
                return la < lb ? -1 : 1;
            ++i;
            ++j;
        } else if (!da) {
            return 1;
        } else if (!db) {
            return -1;
        } else {
            // Both runs are consumed whole, so the indexes may part: "007" against "7" moves i by
            // three and j by one. Equal values let the comparison go on with what follows.
            const std::uint32_t va = readRun(lhs, i), vb = readRun(rhs, j);
            if (va != vb)
                return va < vb ? -1 : 1;
        }
    }
}

int awFileSystemManager::compareFileNames(const awOS::Filename& a, const awOS::Filename& b)
{
    // The folder decides only between base names that compare equal, such as "a07" and "A7".
    const int byName = awOS::FileNameLessLogical::compareStrings(a.basename(), b.basename());
    return byName != 0 ? byName : a.dirname().compareNoCase(b.dirname());
}

void awFileSystemManager::sortFileNameList(std::list<awOS::Filename>& files)
{
    files.sort(awOS::FileNameLessLogical());
}

awString::IString awFileSystemManager::generateAutoSaveFileName(const awString::IString& folder,
                                                                const awString::IString& name,
                                                                const awString::IString& suffix, bool checkExisting)
{
    if (name.isEmpty())
        return {};
    const awOS::Filename file(folder, name);
    if (file.basename().isEmpty())
        return {};
    const awString::IString trunk = file.baseTrunk();
    const awString::IString& ownSuffix = file.baseSuffix();

    // Counts the digits back from the end of the trunk. "Sketch007" gives 3, so pos is 6, readRun
    // returns 7 and the prefix is "Sketch".
    std::uint32_t digits = 0;
    while (digits < trunk.length() && isLogicalDigit(trunk.at(trunk.length() - 1 - digits)))
        ++digits;
    std::uint32_t pos = trunk.length() - digits;
    std::uint64_t number = digits > 0 ? readRun(trunk, pos) : 0;
    // The text is built directly rather than through a format string, so a "%" in the name is
    // only ever text.
    const awString::IString prefix = trunk.substr(0, trunk.length() - digits);
    awString::IString tail;
    // The dot is added here, so suffix is expected without one.
    if (!suffix.isEmpty()) {
        tail.append(L'.');
        tail.append(suffix);
    } else if (!ownSuffix.isEmpty()) {
        tail.append(L'.');
        tail.append(ownSuffix);
    }
    // Two or more digits keep their width through zero padding: width 3 turns 8 into "008". The
    // cap of 20 keeps the text within the buffer.
    auto candidate = [&](std::uint64_t n) {
        char digitsText[32];
        if (digits >= 2)
            std::snprintf(digitsText, sizeof digitsText, "%0*llu", static_cast<int>(digits > 20 ? 20 : digits),
                          static_cast<unsigned long long>(n));
        else
            std::snprintf(digitsText, sizeof digitsText, "%llu", static_cast<unsigned long long>(n));
        awString::IString result(prefix);
        result.append(awString::IString(digitsText, awString::eUTF8));
        result.append(tail);
        return result;
    };

    // A trunk without digits starts from 0, so its first candidate carries 1.
    ++number;
    awString::IString result = candidate(number);
    std::list<awOS::Filename> existing;
    // The folder is listed only when asked for; if listing fails, the first candidate is returned
    // unchecked.
    if (checkExisting && getFilesForDirectory(folder, existing)) {
        // Compared against the listing taken once, before the search.
        for (bool taken = true; taken;) {
            taken = false;
            const awOS::Filename wanted(folder, result);
            for (const awOS::Filename& f : existing)
                if (f.path().compareNoCase(wanted.path()) == 0) {
                    taken = true;
                    break;
                }
            // Each round raises the number and scans the list again from its start. With
            // Sketch008.tif present, Sketch009.tif is tried next.
            if (taken)
                result = candidate(++number);
        }
    }
    return result;
}
