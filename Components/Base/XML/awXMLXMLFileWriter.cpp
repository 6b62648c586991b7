#include "awXMLXMLFileWriter.h"

#include "awOSFileReplacement.h"
#include "awOSQuitSignals.h"
#include "awOSStorage.h"
#include "awOSTemporaryFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace awXML {

namespace {

// XML 1.0 Char: #x9 | #xA | #xD | [#x20-#xD7FF] | [#xE000-#xFFFD] | [#x10000-#x10FFFF].
bool isXmlChar(wchar_t w)
{
    const std::uint32_t c = static_cast<std::uint32_t>(w);
    if (c < 0x20)
        return c == 0x9 || c == 0xA || c == 0xD;
    if (c <= 0xD7FF)
        return true;
    if (c < 0xE000)
        return false;
    if (c <= 0xFFFD)
        return true;
    return c >= 0x10000 && c <= 0x10FFFF;
}

void appendUTF8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string nameUTF8(const awString::IString& name)
{
    return std::string(name.asUTF8());
}

} // namespace

class XMLFileWriter::Impl {
public:
    ~Impl() { finish(); }

    bool open(const awString::IString& path)
    {
        if (m_file)
            return false;
        m_inFlight.emplace();
        const bool opened = openTemporary(path);
        if (!opened)
            m_inFlight.reset();
        return opened;
    }
    bool openTemporary(const awString::IString& path);
    bool finish(const std::function<bool()>* beforeReplacing = nullptr);

    bool write(const std::string& text)
    {
        if (!m_file)
            return false;
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
            m_failed = true;
        return !m_failed;
    }
    std::string indent(std::size_t depth) const { return std::string(2 * depth, ' '); }
    bool closeAllElements();
    bool endElement();

    std::FILE* m_file = nullptr;
    bool m_failed = false;             // some output failed: the file is never put in place
    bool m_startTagOpen = false;
    bool m_documentBegun = false;
    std::vector<std::string> m_openElements;   // UTF-8 names, innermost last
    std::string m_path;                // the final place
    std::string m_tempPath;            // where the file is written until close
    // From the temporary's making until the file is in place or given up: a quit waits for it.
    std::optional<awOS::QuitSignals::SaveInFlight> m_inFlight;
};

bool XMLFileWriter::Impl::openTemporary(const awString::IString& path)
{
    if (m_file)
        return false;
    m_path = path.asUTF8();
    if (m_path.empty() || m_path.back() == '/')
        return false;
    // A file reached through a symbolic link is replaced where it really lives; the link stays.
    // Only a regular file is replaced: a folder, device or FIFO in its place (or behind the link)
    // is refused before anything is written.
    m_path = awOS::FileReplacement::sResolveTarget(m_path);
    if (!awOS::FileReplacement::sRefusal(m_path).empty())
        return false;
    struct stat existing;
    const bool exists = ::stat(m_path.c_str(), &existing) == 0;
    // A file its owner made read-only is not replaced, as it could not be opened for writing.
    if (exists && ::access(m_path.c_str(), W_OK) != 0)
        return false;

    // The temporary file sits in the same folder, so the final rename never crosses file systems.
    const std::size_t slash = m_path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : m_path.substr(0, slash);
    const std::string base = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    // The temporaries a killed writer of this file left go first.
    const std::string prefix = "." + base + ".tmp";
    (void)awOS::removeStaleTemporaries(folder.empty() ? std::string("/") : folder, prefix, "");
    // 0666 before the process's mask, as a newly made file would get.
    const int fd = awOS::makeTemporaryFile(folder, prefix, "", 0666, m_tempPath);
    if (fd < 0) {
        m_tempPath.clear();
        return false;
    }
    // A replaced file keeps its permissions.
    if (exists)
        (void)::fchmod(fd, existing.st_mode & 07777);   // best effort: the content matters more
    m_file = ::fdopen(fd, "w");
    if (!m_file) {
        ::close(fd);
        awOS::FileReplacement::sDiscardTemporary(m_tempPath);
        m_tempPath.clear();
        return false;
    }
    m_failed = false;
    m_startTagOpen = false;
    m_documentBegun = false;
    m_openElements.clear();
    return true;
}

bool XMLFileWriter::Impl::endElement()
{
    if (!m_file || m_openElements.empty())
        return false;
    const std::string name = m_openElements.back();
    m_openElements.pop_back();
    if (m_startTagOpen) {
        m_startTagOpen = false;
        return write("/>\n");
    }
    return write(indent(m_openElements.size()) + "</" + name + ">\n");
}

bool XMLFileWriter::Impl::closeAllElements()
{
    bool ok = true;
    while (!m_openElements.empty())
        if (!endElement())
            ok = false;
    return ok;
}

// Closes the elements and the file and puts it in place; true only when all of it reached the disk.
bool XMLFileWriter::Impl::finish(const std::function<bool()>* beforeReplacing)
{
    if (!m_file)
        return false;
    closeAllElements();
    m_documentBegun = false;
    m_startTagOpen = false;
    bool ok = false;
    ok = !m_failed && std::fflush(m_file) == 0 && !std::ferror(m_file);
    ok = ok && awOS::Storage::sSync(::fileno(m_file));
    if (std::fclose(m_file) != 0)
        ok = false;
    m_file = nullptr;
    if (ok && beforeReplacing && *beforeReplacing && !(*beforeReplacing)())
        ok = false;
    // sReplace makes the rename durable too.
    if (ok && !awOS::FileReplacement::sReplace(m_tempPath, m_path))
        ok = false;
    if (!ok)
        awOS::FileReplacement::sDiscardTemporary(m_tempPath);
    m_tempPath.clear();
    m_inFlight.reset();
    return ok;
}

XMLFileWriter::XMLFileWriter() : m_impl(new Impl())
{
}

XMLFileWriter::~XMLFileWriter() = default;

bool XMLFileWriter::open(const awString::IString& path)
{
    return m_impl->open(path);
}

bool XMLFileWriter::isOpen() const
{
    return m_impl->m_file != nullptr;
}

int XMLFileWriter::depth() const
{
    return static_cast<int>(m_impl->m_openElements.size());
}

bool XMLFileWriter::beginDocument()
{
    if (!m_impl->m_file || m_impl->m_documentBegun)
        return false;
    m_impl->m_documentBegun = true;
    return m_impl->write("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
}

bool XMLFileWriter::beginElement(const awString::IString& name)
{
    Impl& d = *m_impl;
    if (!d.m_file || !d.m_documentBegun)
        return false;
    const std::string utf8 = nameUTF8(name);
    if (d.m_startTagOpen && !d.write(">\n")) {
        d.m_openElements.push_back(utf8);
        return false;
    }
    const bool ok = d.write(d.indent(d.m_openElements.size()) + "<" + utf8);
    d.m_openElements.push_back(utf8);
    d.m_startTagOpen = true;
    return ok;
}

bool XMLFileWriter::addAttribute(const awString::IString& name, const awString::IString& value)
{
    Impl& d = *m_impl;
    if (!d.m_file || !d.m_startTagOpen)
        return false;
    std::string attribute(1, ' ');
    attribute += nameUTF8(name);
    attribute += "=\"";
    attribute += escape(value);
    attribute += '"';
    return d.write(attribute);
}

bool XMLFileWriter::addSingleLineElement(const awString::IString& name, const awString::IString& text)
{
    Impl& d = *m_impl;
    if (!beginElement(name))
        return false;
    d.m_startTagOpen = false;
    bool ok = d.write(">");
    ok = d.write(escape(text)) && ok;
    const std::string utf8 = d.m_openElements.back();
    d.m_openElements.pop_back();
    return d.write("</" + utf8 + ">\n") && ok;
}

bool XMLFileWriter::endElement()
{
    return m_impl->endElement();
}

bool XMLFileWriter::endDocument()
{
    Impl& d = *m_impl;
    if (!d.m_file)
        return false;
    const bool ok = d.closeAllElements();
    d.m_documentBegun = false;
    return ok;
}

bool XMLFileWriter::close()
{
    return m_impl->finish();
}

bool XMLFileWriter::close(const std::function<bool()>& beforeReplacing)
{
    return m_impl->finish(&beforeReplacing);
}

void XMLFileWriter::discard()
{
    if (m_impl->m_file)
        m_impl->m_failed = true;
}

std::string XMLFileWriter::escape(const awString::IString& text)
{
    std::string out;
    const std::uint32_t n = text.length();
    out.reserve(n);
    const wchar_t* s = text.asWChar();
    for (std::uint32_t i = 0; i < n; ++i) {
        const wchar_t c = s[i];
        switch (c) {
        case L'&': out += "&#38;"; break;
        case L'"': out += "&#34;"; break;
        case L'<': out += "&#60;"; break;
        case L'>': out += "&#62;"; break;
        // A reader turns a literal tab or line break in an attribute value into a blank and a
        // carriage return anywhere into a line feed; as references they read back unchanged.
        case L'\t': out += "&#9;"; break;
        case L'\n': out += "&#10;"; break;
        case L'\r': out += "&#13;"; break;
        default:
            // A character XML does not allow would make the whole file unreadable: leave it out.
            if (isXmlChar(c))
                appendUTF8(out, static_cast<std::uint32_t>(c));
            break;
        }
    }
    return out;
}

} // namespace awXML
