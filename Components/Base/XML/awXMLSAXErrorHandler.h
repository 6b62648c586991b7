#pragma once

#include "awStringIString.h"

namespace awXML {

class SAXContentHandler;
class SAXLocator;

// Receives the parser's diagnostics and prints each on standard output as
// "<file>(<line>): error: <message>", "... fatal error: ..." or "... warning: ...".
// Bound to a content handler (not owned, may be null) whose errorMessage, when set, replaces the
// parser's text in the fatal-error line.
class SAXErrorHandler {
public:
    explicit SAXErrorHandler(SAXContentHandler* contentHandler = nullptr);
    virtual ~SAXErrorHandler();

    // Prints the error; answers false, which stops the parse.
    virtual bool error(const SAXLocator& locator, const awString::IString& message);
    // Prints the fatal error; the parse stops in any case.
    virtual void fatalError(const SAXLocator& locator, const awString::IString& message);
    // Prints the warning; answers true, so the parse goes on.
    virtual bool ignorableWarning(const SAXLocator& locator, const awString::IString& message);

protected:
    SAXContentHandler* contentHandler() const { return m_contentHandler; }

private:
    SAXContentHandler* m_contentHandler;
};

} // namespace awXML
