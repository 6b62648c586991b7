#pragma once

#include "awStringIString.h"

namespace awXML {

// Where the parser is, for diagnostics; valid for the duration of one error-handler call.
class SAXLocator {
public:
    virtual ~SAXLocator();

    virtual int getColumnNumber() const = 0;
    virtual int getLineNumber() const = 0;
    virtual awString::IString getPublicId() const = 0;
    // The parsed file's name; empty for text parsed from memory.
    virtual awString::IString getSystemId() const = 0;
};

} // namespace awXML
