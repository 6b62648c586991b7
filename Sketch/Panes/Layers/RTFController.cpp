/*
 * Reads and writes a text layer as RTF. Going in, the Reader walks the bytes and gathers fonts,
 * colours and runs in Lists, from which buildTextObject makes the text object. Going out,
 * writeBytes collects the distinct fonts and colours, encodes each run in its font's code page or
 * as code points, and then writes the file. The writer keeps track of how the Reader will split
 * the output into runs, so the two must be changed together. The string functions wrap the byte
 * functions, and reading also keeps the last parse result.
 */
#include "RTFController.h"

#include "LayerTextObj.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// --- Character sets

// The iconv name of an RTF character set; null for one without (the process locale's then).
const char* iconvNameFor(int charset)
{
    struct Row {
        int charset;
        const char* name;
    };
    static const Row rows[] = {
        {0, "CP1252"},     {77, "MACINTOSH"}, {78, "SHIFT_JIS"}, {79, "EUC-KR"},  {80, "GB2312"},
        {81, "BIG5"},      {88, "MAC-CENTRALEUROPE"}, {89, "MACCYRILLIC"}, {128, "CP932"}, {129, "CP949"},
        {130, "JOHAB"},    {134, "CP936"},    {136, "CP950"},    {161, "CP1253"}, {162, "CP1254"},
        {163, "CP1258"},   {177, "CP1255"},   {178, "CP1256"},   {186, "CP1257"}, {204, "CP1251"},
        {222, "CP874"},    {238, "CP1250"},   {254, "CP437"},    {255, "CP850"},
    };
    // A character set without a row, such as 1, gives null, and encodingFor falls back on the
    // locale.
    for (const Row& row : rows)
        if (row.charset == charset)
            return row.name;
    return nullptr;
}

const char* encodingFor(int charset)
{
    const char* name = iconvNameFor(charset);
    // This fallback depends on the locale of the process, so text in such a character set can read
    // differently under another locale.
    return name ? name : nl_langinfo(CODESET);
}

// Converts all of input; false when a character has no form in the target (strict) or the
// conversion cannot be made. Non-strict conversions put U+FFFD (or '?') for what they cannot read.
bool convert(const char* to, const char* from, const std::string& input, std::string& output, bool strict)
{
    // Cleared first, so an encoding that iconv does not know leaves an empty output along with the
    // false result.
    output.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // iconv wants a pointer to changeable input, hence the copy.
    std::string in = input;
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buffer[256];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // iconv moves inPtr and outPtr as far as it got, so what was converted before a stop is
        // kept and the next pass goes on from there.
        const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        output.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (done != static_cast<std::size_t>(-1))
            continue;
        // Only the 256-byte buffer is full; the next pass starts with an empty one.
        if (errno == E2BIG)
            continue;
        // What remains is input that cannot be converted or that ends inside a character. A strict
        // caller gets false, with the output holding just the part before it.
        if (strict) {
            ok = false;
            break;
        }
        output += std::strcmp(to, "UTF-8") == 0 ? "\xEF\xBF\xBD" : "?";
        // Skipping one byte makes sure that the loop moves on and ends.
        ++inPtr;
        --inLeft;
    }
    iconv_close(cd);
    return ok;
}

// Decoding is lenient: unreadable bytes become U+FFFD, and the text is empty if the encoding
// cannot be opened.
std::string decodeBytes(const std::string& bytes, int charset)
{
    std::string text;
    convert("UTF-8", encodingFor(charset), bytes, text, false);
    return text;
}

// Encoding is strict, because the false result is what tells writeBytes to use code points instead
// of bytes.
bool encodeText(const std::string& utf8, int charset, std::string& bytes)
{
    return convert(encodingFor(charset), "UTF-8", utf8, bytes, true);
}

// --- UTF-8

void appendUtf8(std::string& out, std::uint32_t cp)
{
    // Surrogates and values above 0x10FFFF have no UTF-8 form, so U+FFFD takes their place.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For example 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::vector<std::uint32_t> codePoints(const std::string& utf8)
{
    std::vector<std::uint32_t> out;
    std::string clean;
    // UTF-32LE has four bytes for each character, and naming the byte order keeps iconv from
    // putting a byte order mark in front.
    convert("UTF-32LE", "UTF-8", utf8, clean, false);
    for (std::size_t i = 0; i + 4 <= clean.size(); i += 4) {
        std::uint32_t cp = 0;
        std::memcpy(&cp, clean.data() + i, 4);
        out.push_back(cp);
    }
    return out;
}

// The longest prefix of at most limit bytes that ends on a character boundary.
std::string cutAtCharacter(const std::string& utf8, std::size_t limit)
{
    if (utf8.size() <= limit)
        return utf8;
    std::size_t end = limit;
    // The byte at end is the first one dropped. While it is a continuation byte the cut would
    // split a character, so the cut moves back to the lead byte: "aé" (61 C3 A9) with limit 2
    // gives "a".
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return utf8.substr(0, end);
}

// --- What a string holds

struct FontInfo {
    // The N of the file's \fN word, which need not be the position in the list.
    int number = 0;
    std::string name; // bytes in the font's code page
    int charset = 0;
};

// One stretch of text in one style. With unicode set the characters are code points, otherwise
// bytes in the font's code page; a run does not mix the two, since they are decoded differently.
// size is in whole points. color counts from 1 into the colour list, and 0 means no entry.
struct StringInfo {
    std::vector<std::int32_t> characters;
    int font = 0;
    int size = 0;
    int color = 0;
    bool bold = false, italic = false, underline = false, strike = false;
    bool unicode = false;
};

struct ColorInfo {
    int red = 0, green = 0, blue = 0;
};

// What the Reader gathers and buildTextObject uses. The order of colors matters, because runs
// refer to it by position.
struct Lists {
    std::vector<FontInfo> fonts;
    std::vector<StringInfo> runs;
    std::vector<ColorInfo> colors;
};

// The first font with the number wins; null when the table has none.
const FontInfo* fontWithNumber(const std::vector<FontInfo>& fonts, int number)
{
    for (const FontInfo& font : fonts)
        if (font.number == number)
            return &font;
    return nullptr;
}

// --- The reader

enum Destination { eNormalText = 0, eSkipped = 1, eFontTable = 2, eColorTable = 3 };
// How the next byte is taken: as RTF syntax or text, as raw data after \bin, or as a digit of a
// \'hh byte.
enum InputState { eNormalInput = 0, eBinary = 1, eHex = 2 };
enum KeywordKind { eChar, eDest, eProp, eSpec };
enum Special { eSpecBin = 0, eSpecHex = 1, eSpecSkipDest = 2 };
// The gaps in the numbers are filled by layout properties, which kKeywords gives as bare numbers
// from 3 to 20; applyProperty accepts them without effect.
enum Property {
    ePropBold = 0, ePropItalic = 1, ePropUnderline = 2, ePropFont = 24, ePropFontSize = 25, ePropCharset = 26,
    ePropUnderlineNone = 27, ePropStrike = 28, ePropRed = 29, ePropGreen = 30, ePropBlue = 31, ePropColor = 32,
    ePropLastIndex = 32
};

// The meaning of index depends on kind: a character code, a Destination, a Property or a Special.
// With useDefault the defaultValue replaces even a number given in the file; otherwise it counts
// only when there is none, so "\b" means 1 and "\b0" means 0.
struct Keyword {
    const char* word;
    int defaultValue;
    bool useDefault;
    KeywordKind kind;
    int index;
};

// The layout words have rows although they change nothing: a word found here does not count as
// unknown, so after "\*" it does not cause its group to be skipped.
const Keyword kKeywords[] = {
    {"b", 1, false, eProp, ePropBold}, {"cf", 0, false, eProp, ePropColor}, {"f", 0, false, eProp, ePropFont},
    {"fs", 0, false, eProp, ePropFontSize}, {"fcharset", 0, false, eProp, ePropCharset},
    {"ul", 1, false, eProp, ePropUnderline}, {"ulnone", 0, false, eProp, ePropUnderlineNone},
    {"i", 1, false, eProp, ePropItalic}, {"strike", 1, false, eProp, ePropStrike},
    {"li", 0, false, eProp, 3}, {"ri", 0, false, eProp, 4}, {"fi", 0, false, eProp, 5}, {"cols", 1, false, eProp, 6},
    {"sbknone", 0, true, eProp, 16}, {"sbkcol", 1, true, eProp, 16}, {"sbkeven", 2, true, eProp, 16},
    {"sbkodd", 3, true, eProp, 16}, {"sbkpage", 4, true, eProp, 16}, {"pgnx", 0, false, eProp, 7},
    {"pgny", 0, false, eProp, 8}, {"pgndec", 0, true, eProp, 17}, {"pgnucrm", 1, true, eProp, 17},
    {"pgnlcrm", 2, true, eProp, 17}, {"pgnucltr", 3, true, eProp, 17}, {"pgnlcltr", 4, true, eProp, 17},
    {"qc", 2, true, eProp, 20}, {"ql", 0, true, eProp, 20}, {"qr", 1, true, eProp, 20}, {"qj", 3, true, eProp, 20},
    {"paperw", 12240, false, eProp, 9}, {"paperh", 15480, false, eProp, 10}, {"margl", 1800, false, eProp, 11},
    {"margr", 1800, false, eProp, 12}, {"margt", 1440, false, eProp, 13}, {"margb", 1440, false, eProp, 14},
    {"pgnstart", 1, true, eProp, 15}, {"facingp", 1, true, eProp, 18}, {"landscape", 1, true, eProp, 19},
    {"par", 0, false, eChar, 10}, {"\n", 0, false, eChar, 10}, {"\r", 0, false, eChar, 10},
    {"tab", 0, false, eChar, 9}, {"ldblquote", 0, false, eChar, 34}, {"rdblquote", 0, false, eChar, 34},
    {"bin", 0, false, eSpec, eSpecBin}, {"*", 0, false, eSpec, eSpecSkipDest}, {"'", 0, false, eSpec, eSpecHex},
    {"colortbl", 0, false, eDest, eColorTable}, {"fonttbl", 0, false, eDest, eFontTable},
    {"author", 0, false, eDest, eSkipped}, {"buptim", 0, false, eDest, eSkipped}, {"comment", 0, false, eDest, eSkipped},
    {"creatim", 0, false, eDest, eSkipped}, {"doccomm", 0, false, eDest, eSkipped}, {"footer", 0, false, eDest, eSkipped},
    {"footerf", 0, false, eDest, eSkipped}, {"footerl", 0, false, eDest, eSkipped}, {"footerr", 0, false, eDest, eSkipped},
    {"footnote", 0, false, eDest, eSkipped}, {"ftncn", 0, false, eDest, eSkipped}, {"ftnsep", 0, false, eDest, eSkipped},
    {"ftnsepc", 0, false, eDest, eSkipped}, {"header", 0, false, eDest, eSkipped}, {"headerf", 0, false, eDest, eSkipped},
    {"headerl", 0, false, eDest, eSkipped}, {"headerr", 0, false, eDest, eSkipped}, {"info", 0, false, eDest, eSkipped},
    {"keywords", 0, false, eDest, eSkipped}, {"operator", 0, false, eDest, eSkipped}, {"pict", 0, false, eDest, eSkipped},
    {"printim", 0, false, eDest, eSkipped}, {"private1", 0, false, eDest, eSkipped}, {"revtim", 0, false, eDest, eSkipped},
    {"rxe", 0, false, eDest, eSkipped}, {"stylesheet", 0, false, eDest, eSkipped}, {"subject", 0, false, eDest, eSkipped},
    {"tc", 0, false, eDest, eSkipped}, {"title", 0, false, eDest, eSkipped}, {"txe", 0, false, eDest, eSkipped},
    {"xe", 0, false, eDest, eSkipped}, {"red", 0, false, eProp, ePropRed}, {"green", 0, false, eProp, ePropGreen},
    {"blue", 0, false, eProp, ePropBlue}, {"{", 0, false, eChar, 123}, {"}", 0, false, eChar, 125},
    {"\\", 0, false, eChar, 92},
};
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 86, "the keyword table has 86 rows");

// Cannot be mistaken for input, since get() returns bytes as 0 to 255.
constexpr int kEnd = -1;
constexpr std::size_t kMaxKeyword = 29;

// Reads one RTF text in a single pass. It points into the input and refers to the lists, so both
// must outlive it. m_rds says where characters go and m_ris how bytes are read; the two are saved
// at "{" and restored at "}", which makes a destination such as the font table end with its group.
class Reader {
public:
    Reader(const std::string& input, Lists& lists)
        : m_p(reinterpret_cast<const unsigned char*>(input.data())), m_end(m_p + input.size()), m_lists(lists)
    {
    }

    // Returns 0 when all is well, 1 for a "}" too many, 3 when the input ends inside a group, 4
    // for a bad hex digit, and 5 to 7 for other errors. On an error the lists keep what was read
    // up to there.
    int parse()
    {
        for (;;) {
            const int ch = get();
            if (ch == kEnd)
                return m_depth < 0 ? 1 : m_depth > 0 ? 3 : 0;
            if (m_depth < 0)
                return 1;
            // Tested before the switch, so that braces and backslashes within binary data are not
            // taken for syntax.
            if (m_ris == eBinary) {
                parseChar(ch);
                continue;
            }
            int result = 0;
            switch (ch) {
            case '{':
                // The pair pushed here is what the matching "}" takes back, so m_saved and m_depth
                // grow and shrink together.
                m_saved.push_back({m_rds, m_ris});
                m_ris = eNormalInput;
                ++m_depth;
                break;
            case '}':
                if (m_saved.empty())
                    return 1;
                m_rds = m_saved.back().first;
                m_ris = m_saved.back().second;
                m_saved.pop_back();
                --m_depth;
                break;
            case '\\':
                result = parseKeyword();
                break;
            // Line breaks in the file are only layout; a paragraph mark in the text comes as \par.
            case '\r':
            case '\n':
                break;
            default:
                if (m_ris == eNormalInput) {
                    parseChar(ch);
                } else if (m_ris == eHex) {
                    const int digit = hexDigit(ch);
                    if (digit < 0)
                        return 4;
                    // The first digit moves up by one place: for \'E9 the value is 14, then 14 *
                    // 16 + 9 = 233. Both counters are set back for the next such byte.
                    m_hex = m_hex * 16 + digit;
                    if (++m_hexDigits == 2) {
                        m_ris = eNormalInput;
                        parseChar(m_hex);
                        m_hex = m_hexDigits = 0;
                    }
                } else {
                    return 6;
                }
            }
            if (result != 0)
                return result;
        }
    }

private:
    int get() { return m_p < m_end ? *m_p++ : kEnd; }
    // Allowed only after a get() that returned a byte; at the end of the input get() does not
    // advance, which is why callers test for kEnd first.
    void unget() { --m_p; }

    static int hexDigit(int ch)
    {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        return -1;
    }
    static bool isLetter(int ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

    // Reads what follows a backslash: either one symbol or a word of letters with an optional
    // signed number and an optional space. "\fs48 Hi" gives the word fs with 48, and the text goes
    // on at "Hi".
    int parseKeyword()
    {
        int ch = get();
        if (ch == kEnd)
            return 7;
        if (!isLetter(ch)) {
            // A symbol such as "\{" has neither number nor delimiter, so a space after it stays
            // text.
            const char symbol[2] = {static_cast<char>(ch), 0};
            return translate(symbol, 0, false);
        }
        // Letters past the longest keyword are read and the word stays unknown.
        std::string word;
        bool tooLong = false;
        for (; ch != kEnd && isLetter(ch); ch = get()) {
            if (word.size() < kMaxKeyword)
                word += static_cast<char>(ch);
            else
                tooLong = true;
        }
        bool negative = false;
        if (ch == '-') {
            negative = true;
            ch = get();
            if (ch == kEnd)
                return 7;
        }
        bool hasParameter = false;
        long long value = 0;
        for (; ch != kEnd && ch >= '0' && ch <= '9'; ch = get()) {
            hasParameter = true;
            value = std::min<long long>(value * 10 + (ch - '0'), INT_MAX); // saturates
        }
        const int parameter = static_cast<int>(negative ? -value : value);
        if (hasParameter)
            m_lastParameter = parameter;
        // The replacement is not made of letters, so it matches no row and translate treats the
        // word as unknown.
        if (tooLong)
            word = "\x01"; // no keyword
        if (word == "u" && hasParameter) {
            if (ch == '?') {
                const int next = get(); // the delimiter after the replacement character
                if (next != kEnd && next != ' ')
                    unget();
            } else if (ch != kEnd) {
                unget();
            }
            // Writers give code points above 32767 as negative 16-bit numbers.
            const int codePoint = parameter < 0 ? parameter + 65536 : parameter;
            // For example -4096 becomes 61440. Numbers below -65536 would still be negative and
            // become 0.
            addCharacter(std::max(codePoint, 0), true);
            return 0;
        }
        // One space after a word is its delimiter and is swallowed. Other characters go back, so
        // the backslash in "\b\i" starts the next word.
        if (ch != kEnd && ch != ' ')
            unget();
        return translate(word.c_str(), parameter, hasParameter);
    }

    // Looks the word up exactly, with upper and lower case distinct, and carries it out. The
    // result is 0 or the error code that ends parse().
    int translate(const char* word, int parameter, bool hasParameter)
    {
        const Keyword* found = nullptr;
        for (const Keyword& k : kKeywords)
            if (std::strcmp(k.word, word) == 0) {
                found = &k;
                break;
            }
        if (found == nullptr) {
            // "\*" marks a destination that may be ignored: in "{\*\generator ...}" the word has
            // no row, so the rest of the group is skipped. Without the mark an unknown word is
            // passed over and the text after it is kept.
            if (m_skipDestinationIfUnknown)
                m_rds = eSkipped;
            m_skipDestinationIfUnknown = false;
            return 0;
        }
        m_skipDestinationIfUnknown = false;
        switch (found->kind) {
        case eChar:
            parseChar(found->index);
            return 0;
        case eDest:
            // A skipped group stays skipped until it closes, even if it contains a table.
            if (m_rds != eSkipped)
                m_rds = found->index;
            return 0;
        case eProp:
            if (found->useDefault || !hasParameter)
                parameter = found->defaultValue;
            return m_rds == eSkipped ? 0 : applyProperty(found->index, parameter);
        case eSpec:
            // \bin must be obeyed even in a skipped group, since its raw data may contain braces
            // that would upset the group count.
            if (m_rds == eSkipped && found->index != eSpecBin)
                return 0;
            if (found->index == eSpecBin) {
                // Binary data of that many bytes; a count of 0 or less is no data.
                if (hasParameter && parameter > 0) {
                    m_ris = eBinary;
                    m_binaryLeft = parameter;
                }
            } else if (found->index == eSpecHex) {
                m_ris = eHex;
            } else {
                m_skipDestinationIfUnknown = true;
            }
            return 0;
        }
        return 0;
    }

    // Gives the run that a property word should change. If characters came since the last property
    // word, a new run starts with a copy of the style; otherwise the same run is changed further.
    // In "\b\i Hi\b0 you" the first two words share one run, and \b0 opens a second that is still
    // italic.
    StringInfo& runForProperty()
    {
        std::vector<StringInfo>& runs = m_lists.runs;
        if (runs.empty() || m_charactersSinceProperty) {
            StringInfo next;
            if (!runs.empty()) {
                const StringInfo& last = runs.back();
                next.font = last.font, next.size = last.size, next.color = last.color;
                next.bold = last.bold, next.italic = last.italic, next.underline = last.underline,
                next.strike = last.strike;
            }
            runs.push_back(next);
        }
        m_charactersSinceProperty = false;
        return runs.back();
    }

    int applyProperty(int index, int p)
    {
        std::vector<FontInfo>& fonts = m_lists.fonts;
        switch (index) {
        case ePropBold:
            runForProperty().bold = p != 0;
            break;
        case ePropItalic:
            runForProperty().italic = p != 0;
            break;
        case ePropUnderline:
            runForProperty().underline = p != 0;
            break;
        case ePropUnderlineNone:
            runForProperty().underline = false;
            break;
        case ePropStrike:
            runForProperty().strike = p != 0;
            break;
        case ePropFont:
            // In the font table \fN declares a font, to which the following name bytes and
            // \fcharset belong; elsewhere it chooses the run's font.
            if (m_rds == eFontTable) {
                if (fontWithNumber(fonts, p) == nullptr) {
                    fonts.push_back(FontInfo{p, std::string(), 0});
                    m_currentFont = p;
                }
            } else {
                runForProperty().font = p;
            }
            break;
        case ePropFontSize:
            // \fs counts half points: 48 gives 24 points, and 25 is cut to 12.
            runForProperty().size = p / 2;
            break;
        case ePropCharset:
            if (m_rds == eFontTable)
                for (FontInfo& font : fonts)
                    if (font.number == m_currentFont)
                        font.charset = p;
            break;
        case ePropRed:
            // \red opens a colour and \green and \blue complete the newest one, so the empty entry
            // at the head of a colour table adds nothing and \cf1 means colors[0].
            m_lists.colors.push_back(ColorInfo{p, 0, 0});
            break;
        case ePropGreen:
            if (!m_lists.colors.empty())
                m_lists.colors.back().green = p;
            break;
        case ePropBlue:
            if (!m_lists.colors.empty())
                m_lists.colors.back().blue = p;
            break;
        case ePropColor:
            runForProperty().color = p;
            break;
        default:
            if (index < 0 || index > ePropLastIndex)
                return 5;
            break; // layout properties change nothing that is read
        }
        return 0;
    }

    // Sends a character to where the current destination wants it: a font's name or the text. In
    // the colour table and in skipped groups it is dropped.
    void parseChar(int ch)
    {
        // The state returns to normal on the last byte: \bin3 counts 2, 1, 0 and so takes exactly
        // three.
        if (m_ris == eBinary && --m_binaryLeft <= 0)
            m_ris = eNormalInput;
        if (m_rds == eFontTable) {
            for (FontInfo& font : m_lists.fonts)
                if (font.number == m_currentFont) {
                    // The name also collects the ";" that ends its entry; fontNameOf removes it.
                    font.name += static_cast<char>(ch);
                    break;
                }
        } else if (m_rds == eNormalText) {
            addCharacter(ch, false);
        }
    }

    // Appends to the last run, but starts a new one with the same style when the kind changes
    // between byte and code point. An empty last run, fresh from a property word, simply takes the
    // new kind.
    void addCharacter(int ch, bool unicode)
    {
        m_charactersSinceProperty = true;
        std::vector<StringInfo>& runs = m_lists.runs;
        if (runs.empty()) {
            StringInfo first;
            first.unicode = unicode;
            runs.push_back(first);
        } else if (runs.back().unicode != unicode) {
            if (!runs.back().characters.empty()) {
                const StringInfo last = runs.back();
                StringInfo next;
                next.font = last.font, next.size = last.size, next.color = last.color;
                next.bold = last.bold, next.italic = last.italic, next.underline = last.underline,
                next.strike = last.strike;
                runs.push_back(next);
            }
            runs.back().unicode = unicode;
        }
        runs.back().characters.push_back(ch);
    }

    const unsigned char* m_p;
    const unsigned char* m_end;
    Lists& m_lists;
    int m_rds = eNormalText;
    int m_ris = eNormalInput;
    int m_depth = 0;
    std::vector<std::pair<int, int>> m_saved;
    bool m_skipDestinationIfUnknown = false;
    long m_binaryLeft = 0;
    int m_lastParameter = 0;
    int m_hex = 0, m_hexDigits = 0;
    int m_currentFont = 0;
    // Set when the last run has received characters, which a property word must not restyle any
    // more.
    bool m_charactersSinceProperty = false;
};

// 51 gives 0.2; numbers outside 0 to 255, which a file may contain, end up at 0 or 1.
float channel(int value)
{
    const float c = static_cast<float>(value) / 255.0f;
    if (c < 0.0001f)
        return 0.0f;
    if (c > 0.9999f)
        return 1.0f;
    return c;
}

std::string fontNameOf(const FontInfo& font)
{
    std::string name = decodeBytes(font.name, font.charset);
    if (!name.empty() && name.back() == ';')
        name.pop_back();
    return name;
}

// Makes the text object, which the caller owns, from the gathered lists. It may remove the last
// run from the lists, so they serve for one call.
LayerTextObj* buildTextObject(Lists& lists)
{
    std::vector<StringInfo>& runs = lists.runs;
    if (!runs.empty()) {
        const StringInfo& last = runs.back();
        // Files commonly close with a paragraph mark that is not part of the text. It is dropped
        // only when it is a run by itself: "abc\par" in one style is a single run of four
        // characters and keeps its break.
        if (last.characters.empty() ||
            (last.characters.size() == 1 && (last.characters[0] == 10 || last.characters[0] == 13)))
            runs.pop_back();
    }
    if (runs.empty())
        return new LayerTextObj();
    std::vector<std::string> texts(runs.size());
    std::vector<TxtStyle> styles(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const StringInfo& run = runs[i];
        const FontInfo* font = fontWithNumber(lists.fonts, run.font);
        if (font != nullptr) {
            if (run.unicode) {
                for (std::int32_t cp : run.characters)
                    appendUtf8(texts[i], static_cast<std::uint32_t>(cp));
            } else {
                std::string bytes;
                // The whole run is decoded at once, because in code pages such as CP932 one
                // character can take two bytes.
                for (std::int32_t b : run.characters)
                    bytes += static_cast<char>(b);
                texts[i] = decodeBytes(bytes, font->charset);
            }
        }
        TxtStyle& style = styles[i];
        // Cut between characters to leave room for the terminating zero, which the memset
        // provides.
        const std::string name = font ? cutAtCharacter(fontNameOf(*font), TxtStyle::kFontNameBytes - 1) : std::string();
        std::memset(style.fontName, 0, sizeof style.fontName);
        std::memcpy(style.fontName, name.data(), name.size());
        style.size = static_cast<float>(run.size);
        // Colour 0 and numbers beyond the table give black; \cf2 takes colors[1].
        if (run.color >= 1 && static_cast<std::size_t>(run.color) <= lists.colors.size()) {
            const ColorInfo& c = lists.colors[static_cast<std::size_t>(run.color - 1)];
            style.color[0] = channel(c.red), style.color[1] = channel(c.green), style.color[2] = channel(c.blue);
        } else {
            style.color[0] = style.color[1] = style.color[2] = 0.0f;
        }
        // The colour table has no alpha, so text read from RTF is opaque.
        style.color[3] = 1.0f;
        style.bold = run.bold, style.italic = run.italic, style.underline = run.underline, style.strikethrough = run.strike;
        style.charSet = font ? font->charset : 0;
    }
    std::vector<const char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(text.c_str());
    return new LayerTextObj(pointers.data(), styles.data(), static_cast<int>(runs.size()), 1.0f, 1.0f, 0.0f,
                            LayerTextObj::Point(0.0f, 0.0f));
}

// --- The writer

struct FontEntry {
    // Serves as the key by which runs find their font; bytes is the same name as it is written to
    // the file.
    std::string name; // as the style gives it (UTF-8)
    std::string bytes;
    int charset = 0;
};

int toByteComponent(float c)
{
    // Written with a negation so that NaN, like a negative value, gives 0. Fractions are cut off
    // below: 0.5 gives 127.
    if (!(c > 0.0f))
        return 0;
    return c >= 1.0f ? 255 : static_cast<int>(c * 255.0f);
}

int wholePoints(float size)
{
    // NaN and negative sizes give 0, and 12.7 gives 12. The upper bound keeps both the conversion
    // to int and the doubling for \fs in range.
    if (!(size > 0.0f))
        return 0;
    return size >= 1.0e6f ? 1000000 : static_cast<int>(size);
}

// Writes the form that the Reader's hex state takes back: 0xE9 becomes \'E9.
void appendEscapedByte(std::string& out, unsigned char byte)
{
    static const char hex[] = "0123456789ABCDEF";
    out += "\\'";
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
}

void appendFormatted(std::string& out, const char* format, int value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

} // namespace

RTFController& RTFController::theOne()
{
    // One object for the whole process, so the last parse result is shared by its callers.
    static RTFController controller;
    return controller;
}

// Works in three steps: collect the distinct fonts and colours, turn each run into numbers that
// refer to them, then write tables and text. A null text has no runs and gives a document with
// empty tables.
std::string RTFController::writeBytes(const LayerTextObj* text)
{
    std::vector<FontEntry> fonts;
    std::vector<ColorInfo> colors;
    std::vector<StringInfo> runs;
    std::vector<std::string> runBytes;
    const int count = text ? text->getRunCount() : 0;
    for (int i = 0; i < count; ++i) {
        const TxtStyle* style = text->getTextStyle(i);
        // strnlen stops at the array's end, so a name that fills it without a terminating zero is
        // still read correctly.
        const std::string name(style->fontName, strnlen(style->fontName, sizeof style->fontName));
        // Fonts are told apart by name alone. The first run with a name decides the character set,
        // and later runs of that name are encoded in it too, as the file declares one per font.
        if (std::none_of(fonts.begin(), fonts.end(), [&](const FontEntry& f) { return f.name == name; })) {
            FontEntry entry{name, std::string(), style->charSet};
            // A name its code page cannot hold keeps its UTF-8 bytes.
            if (!encodeText(name, style->charSet, entry.bytes))
                entry.bytes = name;
            fonts.push_back(entry);
        }
        const ColorInfo color{toByteComponent(style->color[0]), toByteComponent(style->color[1]),
                              toByteComponent(style->color[2])};
        if (std::none_of(colors.begin(), colors.end(), [&](const ColorInfo& c) {
                return c.red == color.red && c.green == color.green && c.blue == color.blue;
            }))
            colors.push_back(color);
    }
    for (int i = 0; i < count; ++i) {
        const TxtStyle* style = text->getTextStyle(i);
        const std::string name(style->fontName, strnlen(style->fontName, sizeof style->fontName));
        StringInfo run;
        for (std::size_t f = 0; f < fonts.size(); ++f)
            if (fonts[f].name == name) {
                // The position in fonts is also the number written as \fN.
                run.font = static_cast<int>(f);
                break;
            }
        const std::string utf8 = text->getTextString(i) ? text->getTextString(i) : "";
        std::string bytes;
        // A run is written as bytes if its whole text fits the font's code page; a single
        // character that does not fit turns the whole run into code points.
        if (encodeText(utf8, fonts[static_cast<std::size_t>(run.font)].charset, bytes)) {
            for (unsigned char b : bytes)
                run.characters.push_back(b);
        } else {
            run.unicode = true;
            for (std::uint32_t cp : codePoints(utf8))
                run.characters.push_back(static_cast<std::int32_t>(cp));
        }
        run.size = wholePoints(style->size);
        const int r = toByteComponent(style->color[0]), g = toByteComponent(style->color[1]),
                  b = toByteComponent(style->color[2]);
        // A difference of 1 in a channel is accepted, and the first such entry is taken. The run's
        // own colour was added above, so an entry is found; numbers start at 1.
        for (std::size_t c = 0; c < colors.size(); ++c)
            if (std::abs(colors[c].red - r) <= 1 && std::abs(colors[c].green - g) <= 1 && std::abs(colors[c].blue - b) <= 1) {
                run.color = static_cast<int>(c) + 1;
                break;
            }
        run.bold = style->bold, run.italic = style->italic, run.underline = style->underline,
        run.strike = style->strikethrough;
        runs.push_back(run);
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        appendFormatted(out, "{\\f%d\\fnil", static_cast<int>(f));
        appendFormatted(out, "\\fcharset%d ", fonts[f].charset);
        for (unsigned char byte : fonts[f].bytes) {
            // Raw line breaks would be ignored on reading, so they are escaped too. A backslash
            // can also be the second byte of a character in CP932; written with another backslash
            // in front it reads back as the same byte.
            if (byte >= 0x80 || byte == '\r' || byte == '\n')
                appendEscapedByte(out, byte);
            else if (byte == '\\' || byte == '{' || byte == '}')
                (out += '\\') += static_cast<char>(byte);
            else
                out += static_cast<char>(byte);
        }
        out += ";}";
    }
    // The empty first entry stands for colour 0, which is why the real colours count from 1.
    out += "}\n{\\colortbl ;";
    for (const ColorInfo& c : colors) {
        appendFormatted(out, "\\red%d", c.red);
        appendFormatted(out, "\\green%d", c.green);
        appendFormatted(out, "\\blue%d;", c.blue);
    }
    out += "}\n\\viewkind4\\uc1\\pard";
    // A run's text needs a space before it only where a control word (or a "\uN?", whose
    // reader takes one space after the "?") would otherwise run into it.
    bool afterControlWord = true;
    // The run the reader is collecting at this point of the output. The reader takes a last run
    // of one paragraph mark for the file's closing mark and drops it: a text that would end so
    // gets a property word after it that changes nothing, so that the mark is no longer last.
    std::size_t readRunLength = 0;
    std::int32_t readRunFirst = 0;
    bool readRunUnicode = false;
    // Follows what the Reader's addCharacter will do with each character written, and must be kept
    // in step with it.
    const auto readsBack = [&](std::int32_t character, bool unicode) {
        if (readRunLength > 0 && unicode != readRunUnicode)
            readRunLength = 0; // the reader starts a new run where the kind of character changes
        readRunUnicode = unicode;
        if (readRunLength++ == 0)
            readRunFirst = character;
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const StringInfo& run = runs[i];
        const std::size_t lengthBefore = out.size();
        // The Reader starts with every style switched off, so the first run writes only those that
        // are on, and its colour, font and size in any case.
        if (i == 0) {
            appendFormatted(out, "\\cf%d", run.color);
            if (run.underline)
                out += "\\ul";
            if (run.bold)
                out += "\\b";
            if (run.italic)
                out += "\\i";
            if (run.strike)
                out += "\\strike";
            appendFormatted(out, "\\f%d", run.font);
            appendFormatted(out, "\\fs%d", run.size * 2);
        } else {
            // The Reader copies the style into each new run, so only differences are written. Two
            // runs without a difference read back as one.
            const StringInfo& before = runs[i - 1];
            if (run.color != before.color)
                appendFormatted(out, "\\cf%d", run.color);
            if (run.underline != before.underline)
                out += run.underline ? "\\ul" : "\\ulnone";
            if (run.bold != before.bold)
                out += run.bold ? "\\b" : "\\b0";
            if (run.italic != before.italic)
                out += run.italic ? "\\i" : "\\i0";
            if (run.strike != before.strike)
                out += run.strike ? "\\strike" : "\\strike0";
            if (run.font != before.font)
                appendFormatted(out, "\\f%d", run.font);
            if (run.size != before.size)
                appendFormatted(out, "\\fs%d", run.size * 2);
        }
        // Any property word makes the Reader start a new run after text, so the count begins
        // again.
        if (out.size() != lengthBefore) {
            afterControlWord = true;
            readRunLength = 0;
        }
        if (run.unicode && !run.characters.empty()) {
            for (std::size_t c = 0; c < run.characters.size(); ++c) {
                const std::int32_t cp = run.characters[c];
                // A paragraph mark reads back as a byte run of its own, and one that ends the
                // text would be dropped as the closing mark: the last character stays a code point.
                const bool endsText = i + 1 == runs.size() && c + 1 == run.characters.size();
                if (cp == 10 && !endsText) {
                    out += "\\par";
                    readsBack(cp, false);
                } else {
                    appendFormatted(out, "\\u%d?", cp);
                    readsBack(cp, true);
                }
            }
            afterControlWord = true;
        } else if (!run.characters.empty()) {
            // A first byte of 0x80 or more is written with a backslash, which ends the control
            // word by itself, so no space is needed.
            if (afterControlWord && run.characters.front() < 0x80)
                out += ' ';
            afterControlWord = false;
            for (std::int32_t value : run.characters) {
                const auto byte = static_cast<unsigned char>(value);
                readsBack(byte, false);
                // A carriage return as it is would be taken for a line break of the file.
                if (byte >= 0x80 || byte == '\r')
                    appendEscapedByte(out, byte);
                else if (byte == '\n')
                    out += "\\par\n";
                else if (byte == '\\' || byte == '{' || byte == '}')
                    (out += '\\') += static_cast<char>(byte);
                else
                    out += static_cast<char>(byte);
            }
        }
    }
    if (!runs.empty()) {
        const StringInfo& last = runs.back();
        const std::size_t lengthBefore = out.size();
        // These words come after the last text, so the Reader opens an empty run for them.
        // buildTextObject drops that run and leaves the real last one alone.
        if (last.underline)
            out += "\\ulnone";
        if (last.bold)
            out += "\\b0";
        if (last.italic)
            out += "\\i0";
        if (last.strike)
            out += "\\strike0";
        // Only needed when no word was written above. A plain text of just "\n" gives one run with
        // the single character 10, and repeating its colour puts an empty run behind it.
        if (out.size() == lengthBefore && readRunLength == 1 && (readRunFirst == 10 || readRunFirst == 13))
            appendFormatted(out, "\\cf%d", last.color);
    }
    out += "}\n";
    return out;
}

// Returns a text object even when parsing fails, made from what was read before the error; the
// caller owns it and can learn the result through parseResult, which may be null.
LayerTextObj* RTFController::readBytes(const std::string& rtf, int* parseResult)
{
    Lists lists;
    Reader reader(rtf, lists);
    const int result = reader.parse();
    if (parseResult)
        *parseResult = result;
    return buildTextObject(lists);
}

awString::IString RTFController::GetRTFStringFromTextObject(const LayerTextObj* text)
{
    const std::string bytes = writeBytes(text);
    // The bytes are plain ASCII, since writeBytes escapes everything from 0x80 up, so taking them
    // as UTF-8 changes nothing.
    return awString::IString(awString::CString(bytes.data(), static_cast<int>(bytes.size())), awString::eUTF8);
}

LayerTextObj* RTFController::GetTextObjectFromRTFString(const awString::IString& rtf)
{
    LayerTextObj* text = readBytes(std::string(rtf.asUTF8()), &m_lastParseResult);
    // An error is only reported; the text read so far is still returned, and the code stays in
    // m_lastParseResult until the next read.
    if (m_lastParseResult != eParseOK)
        std::fprintf(stderr, "error %d parsing rtf\n", m_lastParseResult);
    return text;
}
