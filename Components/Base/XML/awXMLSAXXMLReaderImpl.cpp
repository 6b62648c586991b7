#include "awXMLSAXXMLReaderImpl.h"

#include "awXMLSAXAttributesImpl.h"
#include "awXMLSAXContentHandler.h"
#include "awXMLSAXErrorHandler.h"
#include "awXMLSAXLocator.h"
#include "awOSFileReplacement.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cassert>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace awXML {

namespace {

awString::IString fromUTF8(const unsigned char* text)
{
    return awString::IString(reinterpret_cast<const char*>(text), awString::eUTF8);
}

awString::IString fromUTF8(const unsigned char* text, int length)
{
    if (!text || length <= 0)
        return awString::IString();
    return awString::IString(awString::CString(reinterpret_cast<const char*>(text), length),
                             awString::eUTF8);
}

// Only the five predefined entities exist for this reader: declared entities are never looked
// up, so no document can make it expand or fetch anything.
xmlEntityPtr readerGetEntity(void*, const xmlChar* name)
{
    return xmlGetPredefinedEntity(name);
}

// The first-version handler record: no namespace processing, plain start and end tags.
xmlSAXHandler makeReaderHandler()
{
    xmlSAXHandler h;
    std::memset(&h, 0, sizeof h);
    h.getEntity = &readerGetEntity;
    h.setDocumentLocator = &SAXXMLReaderImpl::setDocumentLocatorFunc;
    h.startDocument = &SAXXMLReaderImpl::startDocumentFunc;
    h.endDocument = &SAXXMLReaderImpl::endDocumentFunc;
    h.startElement = &SAXXMLReaderImpl::startElementFunc;
    h.endElement = &SAXXMLReaderImpl::endElementFunc;
    h.characters = &SAXXMLReaderImpl::charactersFunc;
    h.ignorableWhitespace = &SAXXMLReaderImpl::ignorableWhitespaceFunc;
    h.processingInstruction = &SAXXMLReaderImpl::processingInstructionFunc;
    h.warning = &SAXXMLReaderImpl::warningFunc;
    h.error = &SAXXMLReaderImpl::errorFunc;
    h.fatalError = &SAXXMLReaderImpl::fatalErrorFunc;
    h.initialized = 1;   // not XML_SAX2_MAGIC
    return h;
}

const xmlSAXHandler g_readerHandler = makeReaderHandler();

SAXXMLReaderImpl* readerOf(void* ctx)
{
    return static_cast<SAXXMLReaderImpl*>(ctx);
}

} // namespace

// The parser's position for one diagnostic, answered by the parser's own locator record.
class SAXLocatorImpl final : public SAXLocator {
public:
    SAXLocatorImpl(xmlParserCtxtPtr context, xmlSAXLocatorPtr locator)
        : m_parserContext(context), m_documentLocator(locator)
    {
    }

    int getColumnNumber() const override
    {
        return valid() && m_documentLocator->getColumnNumber
                   ? m_documentLocator->getColumnNumber(m_parserContext)
                   : 0;
    }
    int getLineNumber() const override
    {
        return valid() && m_documentLocator->getLineNumber
                   ? m_documentLocator->getLineNumber(m_parserContext)
                   : 0;
    }
    awString::IString getPublicId() const override
    {
        return valid() && m_documentLocator->getPublicId
                   ? fromUTF8(m_documentLocator->getPublicId(m_parserContext))
                   : awString::IString();
    }
    awString::IString getSystemId() const override
    {
        return valid() && m_documentLocator->getSystemId
                   ? fromUTF8(m_documentLocator->getSystemId(m_parserContext))
                   : awString::IString();
    }

private:
    bool valid() const { return m_parserContext && m_documentLocator; }

    xmlParserCtxtPtr m_parserContext;
    xmlSAXLocatorPtr m_documentLocator;
};

SAXXMLReader::~SAXXMLReader() = default;

SAXXMLReader* SAXXMLReader::createInstance()
{
    // The library's global tables must be set up once before parsers run on several threads.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    return new SAXXMLReaderImpl();
}

SAXXMLReaderImpl::SAXXMLReaderImpl() = default;
SAXXMLReaderImpl::~SAXXMLReaderImpl() = default;

bool SAXXMLReaderImpl::parseURL(const awString::IString& path)
{
    m_stopped = false;
    // A missing file is an ordinary answer (a first start has no preference file); asking first
    // keeps the parser library from printing its own warning about it. Only a regular file is
    // read: the parser would wait forever on a FIFO in the file's place.
    const char* utf8 = path.asUTF8();
    const int fd = awOS::openRegularFile(utf8);
    if (fd < 0)
        return false;
    ::close(fd);
    xmlParserCtxtPtr context = xmlCreateFileParserCtxt(utf8);
    if (!context)
        return false;
    return parse(context);
}

bool SAXXMLReaderImpl::parseString(const awString::IString& text)
{
    m_stopped = false;
    // The parser reads the bytes in place, so this copy lives until the parse is over.
    awString::CString utf8(text.asUTF8());
    xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(utf8.asChar(), static_cast<int>(utf8.length()));
    if (!context)
        return false;
    return parse(context);
}

void SAXXMLReaderImpl::answer(bool ok)
{
    if (ok || m_stopped)
        return;
    m_stopped = true;
    if (errorHandler && contentHandler && contentHandler->errorMessage.length() != 0) {
        SAXLocatorImpl locator(m_parserContext, m_documentLocator);
        errorHandler->fatalError(locator, contentHandler->errorMessage);
    }
}

bool SAXXMLReaderImpl::parse(xmlParserCtxtPtr context)
{
    // Every event goes to the content handler without a test: parsing without one is a bug.
    assert(contentHandler && "set contentHandler before parsing");
    if (!contentHandler) {
        xmlFreeParserCtxt(context);
        return false;
    }
    m_parserContext = context;
    m_documentLocator = nullptr;
    xmlSAXHandlerPtr saved = context->sax;
    // A copy per parse, so that parses on other threads never share a record the parser may touch.
    xmlSAXHandler handler = g_readerHandler;
    context->sax = &handler;
    // The context was made for the second-version handler; switch it to plain start and end tags.
    context->sax2 = 0;
    // Ampersands in attributes arrive as "&#38;", no external DTD is loaded, nothing is validated,
    // whatever the library's process-wide defaults say.
    context->replaceEntities = 0;
    context->loadsubset = 0;
    context->validate = 0;
    context->userData = this;

    xmlParseDocument(context);

    const bool wellFormed = context->wellFormed != 0;
    context->sax = saved;
    context->userData = context;
    xmlFreeParserCtxt(context);
    m_parserContext = nullptr;
    m_documentLocator = nullptr;
    return wellFormed && !m_stopped;
}

void SAXXMLReaderImpl::setDocumentLocatorFunc(void* ctx, xmlSAXLocatorPtr locator)
{
    readerOf(ctx)->m_documentLocator = locator;
}

void SAXXMLReaderImpl::startDocumentFunc(void* ctx)
{
    SAXXMLReaderImpl* r = readerOf(ctx);
    if (r->m_stopped)
        return;
    r->answer(r->contentHandler->startDocument());
}

void SAXXMLReaderImpl::endDocumentFunc(void* ctx)
{
    SAXXMLReaderImpl* r = readerOf(ctx);
    if (r->m_stopped)
        return;
    r->answer(r->contentHandler->endDocument());
}

void SAXXMLReaderImpl::startElementFunc(void* ctx, const xmlChar* name, const xmlChar** attributes)
{
    SAXXMLReaderImpl* r = readerOf(ctx);
    if (r->m_stopped)
        return;
    SAXAttributesImpl list(attributes);
    const awString::IString none;
    r->answer(r->contentHandler->startElement(none, fromUTF8(name), none, list));
}

void SAXXMLReaderImpl::endElementFunc(void* ctx, const xmlChar* name)
{
    SAXXMLReaderImpl* r = readerOf(ctx);
    if (r->m_stopped)
        return;
    const awString::IString none;
    r->answer(r->contentHandler->endElement(none, fromUTF8(name), none));
}

void SAXXMLReaderImpl::charactersFunc(void* ctx, const xmlChar* text, int length)
{
    SAXXMLReaderImpl* r = readerOf(ctx);
    if (r->m_stopped)
        return;
    r->answer(r->contentHandler->characters(fromUTF8(text, length)));
}

void SAXXMLReaderImpl::ignorableWhitespaceFunc(void* ctx, const xmlChar* text, int length)
{
    SAXXMLReaderImpl* r = readerOf(ctx);
    if (r->m_stopped)
        return;
    r->answer(r->contentHandler->ignorableWhitespace(fromUTF8(text, length)));
}

void SAXXMLReaderImpl::processingInstructionFunc(void* ctx, const xmlChar* target, const xmlChar* data)
{
    SAXXMLReaderImpl* r = readerOf(ctx);
    if (r->m_stopped)
        return;
    r->answer(r->contentHandler->processingInstruction(fromUTF8(target), fromUTF8(data)));
}

void SAXXMLReaderImpl::report(DiagnosticKind kind, const char* format, std::va_list args)
{
    // The message is cut to 255 bytes, back to the start of a UTF-8 sequence so it still decodes.
    char buffer[256];
    buffer[0] = '\0';
    if (format)
        std::vsnprintf(buffer, sizeof buffer, format, args);
    std::size_t n = std::strlen(buffer);
    if (n == sizeof buffer - 1) {
        std::size_t start = n;
        while (start > 0 && (static_cast<unsigned char>(buffer[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0 && (static_cast<unsigned char>(buffer[start - 1]) & 0x80)) {
            const unsigned char lead = static_cast<unsigned char>(buffer[start - 1]);
            const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (n - (start - 1) < need)
                buffer[start - 1] = '\0';
        }
    }
    const awString::IString message(buffer, awString::eUTF8);

    if (m_stopped || !errorHandler)
        return;
    SAXLocatorImpl locator(m_parserContext, m_documentLocator);
    switch (kind) {
    case eWarning:
        answer(errorHandler->ignorableWarning(locator, message));
        break;
    case eError:
        answer(errorHandler->error(locator, message));
        break;
    case eFatalError:
        errorHandler->fatalError(locator, message);
        m_stopped = true;
        break;
    }
}

void SAXXMLReaderImpl::warningFunc(void* ctx, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    readerOf(ctx)->report(eWarning, format, args);
    va_end(args);
}

void SAXXMLReaderImpl::errorFunc(void* ctx, const char* format, ...)
{
    // The parser sends fatal errors (broken well-formedness) through this same callback; the
    // level it has just recorded tells them apart.
    SAXXMLReaderImpl* r = readerOf(ctx);
    const bool fatal = r->m_parserContext && r->m_parserContext->lastError.level == XML_ERR_FATAL;
    std::va_list args;
    va_start(args, format);
    r->report(fatal ? eFatalError : eError, format, args);
    va_end(args);
}

void SAXXMLReaderImpl::fatalErrorFunc(void* ctx, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    readerOf(ctx)->report(eFatalError, format, args);
    va_end(args);
}

} // namespace awXML
