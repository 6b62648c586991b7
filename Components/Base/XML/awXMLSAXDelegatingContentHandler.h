#pragma once

#include "awXMLSAXContentHandler.h"

namespace awXML {

// A content handler that can hand one element and everything inside it to a child handler.
// Subclasses handle their own elements in the on... operations and, in onStartElement, call
// startDelegateOnElement for an element the child is to read; when that element ends the child
// comes back through delegateFinished, and its lifetime is the subclass's business. A child's
// errorMessage is copied into this handler's when the child stops the parse.
class SAXDelegatingContentHandler : public SAXContentHandler {
public:
    SAXDelegatingContentHandler();
    ~SAXDelegatingContentHandler() override;

    bool characters(const awString::IString& text) override;
    bool endElement(const awString::IString& uri, const awString::IString& localName,
                    const awString::IString& qName) override;
    bool endPrefixMapping(const awString::IString& prefix) override;
    bool ignorableWhitespace(const awString::IString& text) override;
    bool processingInstruction(const awString::IString& target, const awString::IString& data) override;
    bool skippedEntity(const awString::IString& name) override;
    bool startElement(const awString::IString& uri, const awString::IString& localName,
                      const awString::IString& qName, const SAXAttributes& attributes) override;
    bool startPrefixMapping(const awString::IString& prefix, const awString::IString& uri) override;

    // The child handed over by startDelegateOnElement, after the end of its element.
    virtual void delegateFinished(SAXContentHandler* child) = 0;
    virtual bool onCharacters(const awString::IString& text);
    virtual bool onEndElement(const awString::IString& uri, const awString::IString& localName,
                              const awString::IString& qName) = 0;
    virtual bool onEndPrefixMapping(const awString::IString& prefix);
    virtual bool onIgnorableWhitespace(const awString::IString& text);
    virtual bool onProcessingInstruction(const awString::IString& target, const awString::IString& data);
    virtual bool onSkippedEntity(const awString::IString& name);
    virtual bool onStartElement(const awString::IString& uri, const awString::IString& localName,
                                const awString::IString& qName, const SAXAttributes& attributes) = 0;
    virtual bool onStartPrefixMapping(const awString::IString& prefix, const awString::IString& uri);

    // Makes child the delegate for this element's subtree and gives it this element's start.
    // False (and no delegate) when child is null, a delegate is already active, or the child
    // refuses the element.
    bool startDelegateOnElement(SAXContentHandler* child, const awString::IString& uri,
                                const awString::IString& localName, const awString::IString& qName,
                                const SAXAttributes& attributes);

protected:
    SAXContentHandler* delegate() const { return m_delegate; }
    int delegateDepth() const { return m_delegateDepth; }

private:
    bool delegateAnswer(bool ok);

    SAXContentHandler* m_delegate = nullptr;
    int m_delegateDepth = 0;   // elements open inside the delegated subtree, its root included
};

} // namespace awXML
