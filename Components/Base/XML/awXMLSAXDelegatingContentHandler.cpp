/*
 * Lets a handler pass a whole element, with everything inside it, to another handler. While a
 * delegate is set, events go to it; otherwise they go to the matching on... method of this object.
 * startDelegateOnElement begins the hand-over by replaying the start tag to the child, and a depth
 * counter finds the matching end tag, after which delegateFinished is called. A refusal by the
 * delegate is returned to the caller together with its errorMessage.
 */
#include "awXMLSAXDelegatingContentHandler.h"

namespace awXML {

SAXDelegatingContentHandler::SAXDelegatingContentHandler() = default;
SAXDelegatingContentHandler::~SAXDelegatingContentHandler() = default;

// Copies the delegate's reason up before passing a refusal on, since the caller sees only this
// object. When delegates are nested, each level does the same, so the reason reaches the outermost
// handler.
bool SAXDelegatingContentHandler::delegateAnswer(bool ok)
{
    if (!ok && m_delegate)
        errorMessage = m_delegate->errorMessage;
    return ok;
}

// Call this while handling the start tag that the child is to take over, with that tag's own
// arguments. It fails without changing anything if child is null or a delegate is already active.
// Nothing here deletes child, so it must stay alive until delegateFinished has received it.
bool SAXDelegatingContentHandler::startDelegateOnElement(SAXContentHandler* child,
                                                         const awString::IString& uri,
                                                         const awString::IString& localName,
                                                         const awString::IString& qName,
                                                         const SAXAttributes& attributes)
{
    if (!child || m_delegate)
        return false;
    m_delegate = child;
    // Counts the element being handed over, whose end tag also belongs to the child.
    m_delegateDepth = 1;
    if (!child->startElement(uri, localName, qName, attributes)) {
        errorMessage = child->errorMessage;
        // Undone on refusal, so that later events do not reach a child that never started.
        m_delegate = nullptr;
        m_delegateDepth = 0;
        return false;
    }
    return true;
}

bool SAXDelegatingContentHandler::startElement(const awString::IString& uri,
                                               const awString::IString& localName,
                                               const awString::IString& qName,
                                               const SAXAttributes& attributes)
{
    // If onStartElement starts a delegate, the depth is already 1 on return; this path must not
    // count the same tag again.
    if (!m_delegate)
        return onStartElement(uri, localName, qName, attributes);
    // Counts open elements inside the delegate. For <a><b/></a> handed over at a, the depth goes
    // 1, 2 at <b>, 1 at its end, and 0 at </a>.
    ++m_delegateDepth;
    return delegateAnswer(m_delegate->startElement(uri, localName, qName, attributes));
}

bool SAXDelegatingContentHandler::endElement(const awString::IString& uri,
                                             const awString::IString& localName,
                                             const awString::IString& qName)
{
    if (!m_delegate || m_delegateDepth == 0)
        return onEndElement(uri, localName, qName);
    // The delegate sees the end tag before the depth drops, so it also receives the end of its own
    // root element. This object's onEndElement is not called for that element; delegateFinished
    // takes its place.
    if (!delegateAnswer(m_delegate->endElement(uri, localName, qName)))
        return false;
    if (--m_delegateDepth == 0) {
        SAXContentHandler* child = m_delegate;
        m_delegate = nullptr;   // cleared first: delegateFinished may start a new delegate
        delegateFinished(child);
    }
    return true;
}

// Text inside the delegated element goes to the delegate alone; onCharacters gets only what lies
// outside it, such as blanks between child elements.
bool SAXDelegatingContentHandler::characters(const awString::IString& text)
{
    if (!m_delegate)
        return onCharacters(text);
    return delegateAnswer(m_delegate->characters(text));
}

bool SAXDelegatingContentHandler::ignorableWhitespace(const awString::IString& text)
{
    if (!m_delegate)
        return onIgnorableWhitespace(text);
    return delegateAnswer(m_delegate->ignorableWhitespace(text));
}

bool SAXDelegatingContentHandler::processingInstruction(const awString::IString& target,
                                                        const awString::IString& data)
{
    if (!m_delegate)
        return onProcessingInstruction(target, data);
    return delegateAnswer(m_delegate->processingInstruction(target, data));
}

bool SAXDelegatingContentHandler::skippedEntity(const awString::IString& name)
{
    if (!m_delegate)
        return onSkippedEntity(name);
    return delegateAnswer(m_delegate->skippedEntity(name));
}

bool SAXDelegatingContentHandler::startPrefixMapping(const awString::IString& prefix,
                                                     const awString::IString& uri)
{
    if (!m_delegate)
        return onStartPrefixMapping(prefix, uri);
    return delegateAnswer(m_delegate->startPrefixMapping(prefix, uri));
}

bool SAXDelegatingContentHandler::endPrefixMapping(const awString::IString& prefix)
{
    if (!m_delegate)
        return onEndPrefixMapping(prefix);
    return delegateAnswer(m_delegate->endPrefixMapping(prefix));
}

// This and the defaults below accept and ignore events that arrive with no delegate active, so a
// derived class overrides only those it reads. Returning false from an override stops the parse.
bool SAXDelegatingContentHandler::onCharacters(const awString::IString&)
{
    return true;
}

bool SAXDelegatingContentHandler::onEndPrefixMapping(const awString::IString&)
{
    return true;
}

bool SAXDelegatingContentHandler::onIgnorableWhitespace(const awString::IString&)
{
    return true;
}

bool SAXDelegatingContentHandler::onProcessingInstruction(const awString::IString&,
                                                          const awString::IString&)
{
    return true;
}

bool SAXDelegatingContentHandler::onSkippedEntity(const awString::IString&)
{
    return true;
}

bool SAXDelegatingContentHandler::onStartPrefixMapping(const awString::IString&,
                                                       const awString::IString&)
{
    return true;
}

} // namespace awXML
