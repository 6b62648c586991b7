// The XML reader over any bytes, once with each kind of content handler: the preference file's
// (which declares and sets typed entries from what it reads), a delegating handler that hands
// every element below the root to a child, and the base handler that accepts everything. The
// bytes are handed over as an in-memory file (memfd), read the way preference files are.

#include "awPersistentDataMap.h"
#include "awUserPreferenceContentHandler.h"
#include "awXMLSAXDelegatingContentHandler.h"
#include "awXMLSAXErrorHandler.h"
#include "awXMLSAXXMLReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Says nothing: the parser's diagnostics of a million damaged inputs are of no use.
class QuietErrors : public awXML::SAXErrorHandler {
public:
    using awXML::SAXErrorHandler::SAXErrorHandler;
    bool error(const awXML::SAXLocator&, const awString::IString&) override { return false; }
    void fatalError(const awXML::SAXLocator&, const awString::IString&) override {}
    bool ignorableWarning(const awXML::SAXLocator&, const awString::IString&) override { return true; }
};

// Hands each element directly below the root, with everything inside it, to a fresh preference
// handler, as a document that holds preferences among other things would.
class DelegatingToChildren : public awXML::SAXDelegatingContentHandler {
public:
    bool onStartElement(const awString::IString& uri, const awString::IString& localName,
                        const awString::IString& qName, const awXML::SAXAttributes& attributes) override
    {
        if (++m_depth != 2)
            return true;
        m_child = std::make_unique<awUserPreferenceContentHandler>(m_preferences);
        return startDelegateOnElement(m_child.get(), uri, localName, qName, attributes);
    }
    bool onEndElement(const awString::IString&, const awString::IString&, const awString::IString&) override
    {
        --m_depth;
        return true;
    }
    void delegateFinished(awXML::SAXContentHandler* child) override
    {
        if (child != m_child.get())
            __builtin_trap();
        --m_depth; // the delegated element's end went to the child
        m_child.reset();
    }

private:
    int m_depth = 0;
    awPersistentDataMap m_preferences;
    std::unique_ptr<awXML::SAXContentHandler> m_child;
};

bool parseWith(awXML::SAXContentHandler& handler, const awString::IString& path)
{
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    QuietErrors errors(&handler);
    reader->contentHandler = &handler;
    reader->errorHandler = &errors;
    return reader->parseURL(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = ::memfd_create("xml_reader", MFD_CLOEXEC);
    static const awString::IString path(("/proc/self/fd/" + std::to_string(fd)).c_str(), awString::eUTF8);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        __builtin_trap();

    awPersistentDataMap preferences;
    awUserPreferenceContentHandler preferenceHandler(preferences);
    (void)parseWith(preferenceHandler, path);

    DelegatingToChildren delegating;
    (void)parseWith(delegating, path);

    awXML::SAXContentHandler plain;
    (void)parseWith(plain, path);
    return 0;
}
