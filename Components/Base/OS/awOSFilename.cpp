#include "awOSFilename.h"

#include <string>
#include <sys/stat.h>

namespace awOS {

namespace {

// The rules work on std::wstring copies: paths are short and this keeps the index arithmetic in
// one well-defined type.
std::wstring toStd(const awString::IString& s)
{
    return std::wstring(s.asWChar(), s.length());
}

void canonicalizeStd(std::wstring& text, wchar_t sep);

// Resolves every "sep..sep" step that has a folder name before it. See the class comment for the
// rules at the root, at the start of a relative path and after ".".
void removeDotDotStd(std::wstring& text, wchar_t sep)
{
    const std::wstring pattern{sep, L'.', L'.', sep};
    std::wstring::size_type from = 0;
    for (;;) {
        const std::wstring::size_type p = text.find(pattern, from);
        if (p == std::wstring::npos)
            return;
        const std::wstring before = text.substr(0, p);
        const std::wstring rest = text.substr(p + 4);
        const std::wstring::size_type lastSep = before.rfind(sep);
        const std::wstring component =
            lastSep == std::wstring::npos ? before : before.substr(lastSep + 1);

        if (component == L"..") {
            // Nothing left to climb out of: keep this step and look further on
            // ("../../a/../b" still resolves its inner step).
            from = p + 3;
            continue;
        }
        if (component == L"." || (component.empty() && lastSep != std::wstring::npos)) {
            // "." (or an empty component) names the folder before it: drop it and let the ".."
            // apply to that folder on the next round. With nothing before, it becomes a plain
            // ".." at the start ("./../x" is "../x"); after the root it meets the root rule.
            if (lastSep == std::wstring::npos)
                text = std::wstring{L'.', L'.', sep} + rest;
            else
                text = before.substr(0, lastSep) + pattern + rest;
            from = 0;
            continue;
        }
        if (component.empty()) {
            // The text starts with the pattern: the parent of the root is the root.
            text = std::wstring(1, sep) + rest;
            from = 0;
            continue;
        }
        // A folder name: the step cancels it.
        text = (lastSep == std::wstring::npos ? std::wstring() : before.substr(0, lastSep + 1)) + rest;
        from = 0;
    }
}

void canonicalizeStd(std::wstring& text, wchar_t sep)
{
    const std::wstring doubled{sep, sep};
    for (std::wstring::size_type p = text.find(doubled); p != std::wstring::npos;
         p = text.find(doubled, p))
        text.erase(p, 1);
    while (text.size() > 1 && text.back() == sep)
        text.pop_back();
    removeDotDotStd(text, sep);
}

std::wstring joinStd(const std::wstring& a, const std::wstring& b, wchar_t sep)
{
    std::wstring out;
    if (a.empty())
        out = b;
    else if (b.empty())
        out = a;
    else
        out = a + sep + b;
    canonicalizeStd(out, sep);
    return out;
}

} // namespace

// The split parts of one path text.
class Filename::Impl {
public:
    Impl(const awString::IString& path, wchar_t sep);

    awString::IString dirname;
    awString::IString basename;
    awString::IString baseTrunk;
    awString::IString baseSuffix;
};

Filename::Impl::Impl(const awString::IString& path, wchar_t sep)
{
    const std::wstring text = toStd(path);
    if (text.empty())
        return;
    if (text.size() == 1 && text[0] == sep) {
        dirname = awString::IString(sep);
        return;
    }
    std::wstring dir, base;
    const std::wstring::size_type k = text.rfind(sep);
    if (k == std::wstring::npos) {
        base = text;
    } else if (k == 0) {
        dir.assign(1, sep);
        base = text.substr(1);
    } else {
        dir = text.substr(0, k);
        base = text.substr(k + 1);
    }
    dirname = dir.c_str();
    basename = base.c_str();
    if (base.empty() || base == L".")
        return;
    const std::wstring::size_type d = base.rfind(L'.');
    if (d == std::wstring::npos) {
        baseTrunk = base.c_str();
    } else if (d == 0) {
        baseSuffix = base.substr(1).c_str();
    } else {
        baseTrunk = base.substr(0, d).c_str();
        baseSuffix = base.substr(d + 1).c_str();
    }
}

Filename::Filename() : m_separator(L'/'), m_parts(nullptr) {}

Filename::Filename(const awString::IString& text) : m_separator(L'/'), m_parts(nullptr)
{
    canonicalize(text, m_separator, m_path);
}

Filename::Filename(const awString::IString& folder, const awString::IString& name)
    : m_separator(L'/'), m_path(join(folder, name)), m_parts(nullptr)
{
}

Filename::Filename(const Filename& folder, const Filename& name)
    : m_separator(L'/'), m_path(join(folder.m_path, name.m_path)), m_parts(nullptr)
{
}

Filename::Filename(const Filename& other)
    : m_separator(other.m_separator), m_path(other.m_path), m_parts(nullptr)
{
}

Filename::~Filename()
{
    delete m_parts;
}

Filename& Filename::operator=(const Filename& other)
{
    if (this != &other) {
        m_separator = other.m_separator;
        setPath(other.m_path);
    }
    return *this;
}

Filename& Filename::operator=(const awString::IString& text)
{
    awString::IString normal;
    canonicalize(text, m_separator, normal);
    setPath(normal);
    return *this;
}

void Filename::setPath(const awString::IString& text)
{
    delete m_parts;
    m_parts = nullptr;
    m_path = text;
}

const Filename::Impl& Filename::parts() const
{
    if (!m_parts)
        m_parts = new Impl(m_path, m_separator);
    return *m_parts;
}

const awString::IString& Filename::dirname() const { return parts().dirname; }
const awString::IString& Filename::basename() const { return parts().basename; }
const awString::IString& Filename::baseTrunk() const { return parts().baseTrunk; }
const awString::IString& Filename::baseSuffix() const { return parts().baseSuffix; }

bool Filename::makeDir() const
{
    return ::mkdir(m_path.asUTF8(), 0777) == 0;
}

awString::IString Filename::join(const awString::IString& a, const awString::IString& b)
{
    return awString::IString(joinStd(toStd(a), toStd(b), L'/').c_str());
}

void Filename::canonicalize(const awString::IString& text, wchar_t sep, awString::IString& out)
{
    std::wstring s = toStd(text);
    canonicalizeStd(s, sep);
    out = s.c_str();
}

void Filename::removeSlashDotDotSlash(awString::IString& text, wchar_t sep)
{
    std::wstring s = toStd(text);
    removeDotDotStd(s, sep);
    text = s.c_str();
}

} // namespace awOS
