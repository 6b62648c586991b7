/*
 * Turns the raw bytes of a strings file into a key-to-value map in two stages. parse first decodes
 * the bytes to one wide string, choosing UTF-16 or UTF-8 by the leading bytes, then hands it to a
 * Parser, which walks it once with a single position shared by its methods. Failure at either
 * stage comes back as false, and the pairs read so far are dropped with the local map.
 */
#include "awStringsFileImpl.h"

#include "awStringCString.h"
#include "awStringIString.h"

#include <cwctype>

namespace awStringsFileImpl {

namespace {

bool decodeUTF16(const std::vector<unsigned char>& bytes, bool bigEndian, std::wstring& out)
{
    const std::size_t n = bytes.size() / 2;
    for (std::size_t i = 1; i < n; ++i) {  // unit 0 is the byte-order mark
        const auto unit = [&](std::size_t k) -> unsigned {
            return bigEndian ? (bytes[2 * k] << 8) | bytes[2 * k + 1] : (bytes[2 * k + 1] << 8) | bytes[2 * k];
        };
        unsigned u = unit(i);
        if (u >= 0xD800 && u < 0xDC00) {
            if (i + 1 >= n)
                return false;
            const unsigned lo = unit(++i);
            if (lo < 0xDC00 || lo >= 0xE000)
                return false;
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. A half without its partner fails the whole text.
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        } else if (u >= 0xDC00 && u < 0xE000) {
            return false;
        }
        out.push_back(static_cast<wchar_t>(u));
    }
    // n was rounded down, so an odd trailing byte has not been looked at; it makes the text
    // invalid here.
    return bytes.size() % 2 == 0;
}

class Parser {
public:
    explicit Parser(const std::wstring& text) : m_text(text) {}

    // Blanks and comments may stand between any two tokens, because skipBlank runs before each one
    // is read. The last pair needs its semicolon too.
    bool run(std::map<std::wstring, std::wstring>& table)
    {
        for (;;) {
            if (!skipBlank())
                return false;
            if (m_pos >= m_text.size())
                return true;
            std::wstring key, value;
            if (!token(key) || !skipBlank())
                return false;
            if (peek() == L'=') {
                ++m_pos;
                if (!skipBlank() || !token(value) || !skipBlank())
                    return false;
            } else {
                value = key;
            }
            if (peek() != L';')
                return false;
            ++m_pos;
            // A repeated key takes its latest value.
            table[key] = value;
        }
    }

private:
    // Answers 0 past the end, which matches none of the characters the callers test for, so they
    // need no bounds check.
    wchar_t peek() const { return m_pos < m_text.size() ? m_text[m_pos] : 0; }

    // Skips white space and comments; false on an unterminated comment.
    bool skipBlank()
    {
        while (m_pos < m_text.size()) {
            const wchar_t c = m_text[m_pos];
            if (std::iswspace(static_cast<wint_t>(c))) {
                ++m_pos;
            } else if (c == L'/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == L'*') {
                const std::size_t end = m_text.find(L"*/", m_pos + 2);
                if (end == std::wstring::npos)
                    return false;
                m_pos = end + 2;
            } else if (c == L'/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == L'/') {
                const std::size_t end = m_text.find(L'\n', m_pos);
                m_pos = end == std::wstring::npos ? m_text.size() : end + 1;
            } else {
                break;
            }
        }
        return true;
    }

    static bool isWordChar(wchar_t c)
    {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
               c == L'.' || c == L'-' || c == L'/' || c == L':' || c == L'$';
    }

    // The quoted branch appends to out, so callers pass an empty string. A quoted empty string is
    // a valid token, while an empty word is an error.
    bool token(std::wstring& out)
    {
        if (peek() != L'"') {
            const std::size_t start = m_pos;
            while (m_pos < m_text.size() && isWordChar(m_text[m_pos]))
                ++m_pos;
            out.assign(m_text, start, m_pos - start);
            return !out.empty();
        }
        ++m_pos;
        while (m_pos < m_text.size()) {
            wchar_t c = m_text[m_pos++];
            if (c == L'"')
                return true;
            if (c != L'\\') {
                out.push_back(c);
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            c = m_text[m_pos++];
            switch (c) {
            case L'n': out.push_back(L'\n'); break;
            case L't': out.push_back(L'\t'); break;
            case L'r': out.push_back(L'\r'); break;
            case L'U':
            case L'u': {
                unsigned v = 0;
                for (int i = 0; i < 4; ++i) {
                    if (m_pos >= m_text.size() || !std::iswxdigit(static_cast<wint_t>(m_text[m_pos])))
                        return false;
                    const wchar_t h = m_text[m_pos++];
                    // Setting bit 0x20 lowers a letter, so E and e both give 14; the digits 00E9
                    // build up as 0, 0, 14, 233.
                    v = v * 16 + static_cast<unsigned>(h <= L'9' ? h - L'0' : (h | 0x20) - L'a' + 10);
                }
                out.push_back(static_cast<wchar_t>(v));
                break;
            }
            default: out.push_back(c); break;  // \" \\ and any other escaped character
            }
        }
        return false;  // unterminated string
    }

    // A reference, so the text must outlive the parser.
    const std::wstring& m_text;
    std::size_t m_pos = 0;
};

}  // namespace

bool parse(const std::vector<unsigned char>& bytes, std::map<std::wstring, std::wstring>& table)
{
    table.clear();
    // An empty file leaves this empty, which parses successfully to an empty table.
    std::wstring text;
    if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        if (!decodeUTF16(bytes, bytes[0] == 0xFE, text))
            return false;
    } else if (!bytes.empty()) {
        bool ok = false;
        const awString::CString raw(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
        const awString::IString wide(raw, awString::eUTF8, &ok);
        if (!ok)
            return false;
        text.assign(wide.asWChar(), wide.length());
    }
    std::map<std::wstring, std::wstring> result;
    if (!Parser(text).run(result))
        return false;
    table.swap(result);
    return true;
}

}  // namespace awStringsFileImpl
