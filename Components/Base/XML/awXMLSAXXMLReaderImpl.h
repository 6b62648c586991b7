#pragma once

#include "awXMLSAXXMLReader.h"

#include <cstdarg>

struct _xmlParserCtxt;
struct _xmlSAXLocator;

namespace awXML {

// The reader over libxml2's first-version SAX parser. The parser context exists only while a
// parse runs; callbacks reach the reader through the context's user data.
class SAXXMLReaderImpl final : public SAXXMLReader {
public:
    SAXXMLReaderImpl();
    ~SAXXMLReaderImpl() override;

    bool parseURL(const awString::IString& path) override;
    bool parseString(const awString::IString& text) override;

    // Parser callbacks; ctx is the reader.
    static void setDocumentLocatorFunc(void* ctx, _xmlSAXLocator* locator);
    static void startDocumentFunc(void* ctx);
    static void endDocumentFunc(void* ctx);
    static void startElementFunc(void* ctx, const unsigned char* name, const unsigned char** attributes);
    static void endElementFunc(void* ctx, const unsigned char* name);
    static void charactersFunc(void* ctx, const unsigned char* text, int length);
    static void ignorableWhitespaceFunc(void* ctx, const unsigned char* text, int length);
    static void processingInstructionFunc(void* ctx, const unsigned char* target, const unsigned char* data);
    static void warningFunc(void* ctx, const char* format, ...);
    static void errorFunc(void* ctx, const char* format, ...);
    static void fatalErrorFunc(void* ctx, const char* format, ...);

private:
    enum DiagnosticKind { eWarning, eError, eFatalError };

    bool parse(_xmlParserCtxt* context);
    void report(DiagnosticKind kind, const char* format, std::va_list args);
    // Records a handler's answer: false stops every later event. A content handler that stops
    // the parse with a reason in its errorMessage has it reported once, as a fatal error at the
    // place where it stopped.
    void answer(bool ok);

    _xmlParserCtxt* m_parserContext = nullptr;
    _xmlSAXLocator* m_documentLocator = nullptr;
    bool m_stopped = false;
};

} // namespace awXML
