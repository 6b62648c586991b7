#include "awXMLSAXErrorHandler.h"

#include "awXMLSAXContentHandler.h"
#include "awXMLSAXLocator.h"

#include <cstdio>

namespace awXML {

namespace {

// The file name and message are printed as UTF-8, the bytes that "%S" gives in a UTF-8 locale,
// so a name or message beyond ASCII never cuts the line short.
void printDiagnostic(const SAXLocator& locator, const char* kind, const awString::IString& message)
{
    awString::IString systemId = locator.getSystemId();
    std::printf("%s(%d): %s: %s\n", systemId.asUTF8(), locator.getLineNumber(), kind,
                message.asUTF8());
    std::fflush(stdout);
}

} // namespace

SAXErrorHandler::SAXErrorHandler(SAXContentHandler* contentHandler) : m_contentHandler(contentHandler)
{
}

SAXErrorHandler::~SAXErrorHandler() = default;

bool SAXErrorHandler::error(const SAXLocator& locator, const awString::IString& message)
{
    printDiagnostic(locator, "error", message);
    return false;
}

void SAXErrorHandler::fatalError(const SAXLocator& locator, const awString::IString& message)
{
    if (m_contentHandler && m_contentHandler->errorMessage.length() != 0)
        printDiagnostic(locator, "fatal error", m_contentHandler->errorMessage);
    else
        printDiagnostic(locator, "fatal error", message);
}

bool SAXErrorHandler::ignorableWarning(const SAXLocator& locator, const awString::IString& message)
{
    printDiagnostic(locator, "warning", message);
    return true;
}

} // namespace awXML
