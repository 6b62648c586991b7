#pragma once

#include "awXMLSAXContentHandler.h"

// Base of the SAX handlers that read user-data files.
class awPersistentDataContentHandler : public awXML::SAXContentHandler {
public:
    awPersistentDataContentHandler();
    ~awPersistentDataContentHandler() override;
};
