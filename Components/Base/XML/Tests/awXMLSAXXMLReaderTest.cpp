/*
 * Drives the SAX reader with short texts and files and checks which events, messages and results
 * come out. The reader passes events to its contentHandler; a handler that answers false ends the
 * parse and makes parseString or parseURL return false. Diagnostics go through a separate
 * errorHandler, which prints them to standard output and can take its wording from the content
 * handler's errorMessage. The tests therefore capture stdout around the parse and compare it with
 * the recorded events. The last tests put a delegating handler between the reader and a child
 * handler that receives one subtree.
 */
#include "awXMLSAXXMLReader.h"

#include "awXMLConvert.h"
#include "awXMLSAXAttributes.h"
#include "awXMLSAXContentHandler.h"
#include "awXMLSAXDelegatingContentHandler.h"
#include "awXMLSAXErrorHandler.h"
#include "awXMLSAXLocator.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace awXMLSAXXMLReaderTestLocal {

using awString::IString;

std::string utf8(const IString& s)
{
    return std::string(s.asUTF8());
}

// Takes UTF-8 bytes, so paths built as std::string reach parseURL with their non-ASCII characters
// intact.
IString wide(const std::string& s)
{
    return IString(s.c_str(), awString::eUTF8);
}

// Writes every event as one line; stops the parse at the element named stopAt.
class RecordingHandler : public awXML::SAXContentHandler {
public:
    // Recorded like the other events, so an empty event list proves that the parse did not even
    // begin.
    bool startDocument() override
    {
        events.push_back("startDocument");
        return true;
    }
    bool endDocument() override
    {
        events.push_back("endDocument");
        return true;
    }
    bool startElement(const IString& uri, const IString& localName, const IString& qName,
                      const awXML::SAXAttributes& attributes) override
    {
        // Builds a line such as "start a x=1", with the attributes in the order the reader lists
        // them.
        std::string line = "start " + utf8(localName);
        for (int i = 0; i < attributes.getLength(); ++i) {
            line += ' ';
            line += utf8(attributes.getLocalName(i));
            line += '=';
            line += utf8(attributes.getValue(i));
        }
        // The reader is expected to leave both empty; if it ever fills one, the mark makes the
        // comparison with the expected lines fail.
        if (uri.length() || qName.length())
            line += " (uri or qName set)";
        events.push_back(line);
        // The element is recorded before the refusal, so the stopping element is the last line.
        // With stopAt empty no element name matches and the parse runs on.
        return !awXML::StringIs(localName, stopAt.c_str());
    }
    bool endElement(const IString&, const IString& localName, const IString&) override
    {
        events.push_back("end " + utf8(localName));
        return true;
    }
    // The parser may split a run of text into several events; they are joined here.
    bool characters(const IString& text) override
    {
        // rfind with position 0 only looks at the beginning, so this asks whether the last line is
        // already a text line.
        if (!events.empty() && events.back().rfind("chars ", 0) == 0)
            events.back() += utf8(text);
        else
            events.push_back("chars " + utf8(text));
        return true;
    }
    bool processingInstruction(const IString& target, const IString& data) override
    {
        events.push_back("pi " + utf8(target) + " " + utf8(data));
        return true;
    }

    std::wstring stopAt = L"";
    std::vector<std::string> events;
};

typedef std::vector<std::string> Lines;

// Gives each test a fresh reader and a fresh recorder. A test sets contentHandler itself, either
// to m_handler or to a handler of its own.
class SAXXMLReaderTest : public ::testing::Test {
protected:
    SAXXMLReaderTest() : m_reader(awXML::SAXXMLReader::createInstance()) {}
    // m_handler is declared after m_reader and so is destroyed before it; clearing the pointer
    // here keeps the reader from holding a dead handler during its own destruction.
    ~SAXXMLReaderTest() override { m_reader->contentHandler = nullptr; }

    std::unique_ptr<awXML::SAXXMLReader> m_reader;
    RecordingHandler m_handler;
};

TEST_F(SAXXMLReaderTest, DeliversEveryEventOfAStringInOrder)
{
    m_reader->contentHandler = &m_handler;
    const IString text(L"<?xml version=\"1.0\"?><a x=\"1\" Y=\"&lt;&amp;&#38;\"><?go now?>"
                       L"<b/>Gr\u00fc\u00dfe &amp; \u4e16\u754c</a>");
    EXPECT_TRUE(m_reader->parseString(text));
    // In an attribute value an ampersand arrives as the text "&#38;", whether it was written as
    // &amp; or &#38;, while in element text it arrives as a plain "&". The XML declaration gives
    // no pi line. The literal is split before "e" because a hex escape would take that letter as
    // another digit.
    EXPECT_EQ(m_handler.events,
              Lines({"startDocument", "start a x=1 Y=<&#38;&#38;", "pi go now", "start b", "end b",
                     "chars Gr\xc3\xbc\xc3\x9f" "e & \xe4\xb8\x96\xe7\x95\x8c",
                     "end a", "endDocument"}));
}

TEST_F(SAXXMLReaderTest, AHandlerThatAnswersFalseStopsTheParse)
{
    m_reader->contentHandler = &m_handler;
    m_handler.stopAt = L"stop";
    EXPECT_FALSE(m_reader->parseString(IString(L"<r><stop>text</stop><after/></r>")));
    // After the refusal neither the text, the end tags nor endDocument are delivered.
    EXPECT_EQ(m_handler.events, Lines({"startDocument", "start r", "start stop"}));

    // The reader can parse again; the stop does not carry over.
    m_handler.events.clear();
    m_handler.stopAt = L"";
    EXPECT_TRUE(m_reader->parseString(IString(L"<r/>")));
    EXPECT_EQ(m_handler.events, Lines({"startDocument", "start r", "end r", "endDocument"}));
}

TEST_F(SAXXMLReaderTest, ParsesAFileWithAttributesFoundByNameInAnyCase)
{
    struct Handler : awXML::SAXContentHandler {
        std::vector<std::string> names, values, texts;
        bool startElement(const IString&, const IString& localName, const IString&,
                          const awXML::SAXAttributes& a) override
        {
            if (awXML::StringIs(localName, L"item")) {
                // Taken as delivered, without UnescapeAmpersands, to show the form a handler gets
                // when it skips that step.
                names.push_back(utf8(a.getValueFromName(IString(), IString(L"name"))));
                // The name is asked for in capitals to show that case does not matter, and the
                // value is unescaped, as a handler must do to get real ampersands.
                values.push_back(utf8(awXML::UnescapeAmpersands(a.getValueFromName(IString(), IString(L"VALUE")))));
                // A lookup with a namespace finds nothing, even though the local name exists.
                // Unknown names and indexes outside the list give an empty string, so a caller
                // cannot tell them from an empty attribute by the value alone.
                EXPECT_EQ(a.getValueFromName(IString(L"urn:x"), IString(L"name")).length(), 0u);
                EXPECT_EQ(a.getValueFromName(IString(), IString(L"missing")).length(), 0u);
                EXPECT_EQ(a.getValue(-1).length(), 0u);
                EXPECT_EQ(a.getValue(2).length(), 0u);
                // The reader sets no qualified names, so a search by one fails even for an
                // attribute that is there.
                EXPECT_EQ(a.getIndexFromQName(IString(L"name")), -1);
            }
            return true;
        }
        bool characters(const IString& text) override
        {
            texts.push_back(utf8(text));
            return true;
        }
    } handler;
    m_reader->contentHandler = &handler;
    EXPECT_TRUE(m_reader->parseURL(wide(TESTDATA_DIR "/sample.xml")));
    ASSERT_EQ(handler.names.size(), 1u);
    EXPECT_EQ(handler.names[0], "caf\xc3\xa9 &#38; cr\xc3\xa8me");   // as the parser hands it over
    EXPECT_EQ(handler.values[0], "&<>\"");
    // The text may come in several pieces, and the words looked for could lie across two of them,
    // so the pieces are joined first.
    std::string all;
    for (const std::string& t : handler.texts)
        all += t;
    EXPECT_NE(all.find("Gr\xc3\xbc\xc3\x9f" "e & more"), std::string::npos);
}

TEST_F(SAXXMLReaderTest, AMissingFileFailsWithoutAnyEvent)
{
    m_reader->contentHandler = &m_handler;
    awTest::TempFolder tmp;
    EXPECT_FALSE(m_reader->parseURL(wide((tmp / "none.xml"))));
    // Not even startDocument is sent, so a handler sees no half-begun document.
    EXPECT_TRUE(m_handler.events.empty());
}

TEST_F(SAXXMLReaderTest, AFifoOrDeviceFailsAtOnceWithoutAnyEvent)
{
    m_reader->contentHandler = &m_handler;
    awTest::TempFolder tmp;
    // Nobody ever writes the FIFO: reading it as a file would wait forever.
    ASSERT_EQ(::mkfifo((tmp / "prefs.xml").c_str(), 0600), 0);
    // The device is the opposite case of the FIFO: it opens and delivers bytes without end, so a
    // reader that went on to the end of its input would never return.
    for (const std::string& path : {tmp / "prefs.xml", std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(m_reader->parseURL(wide(path)));
        EXPECT_TRUE(m_handler.events.empty());
    }
}

TEST_F(SAXXMLReaderTest, AMalformedFilePrintsTheFatalErrorLine)
{
    // The error handler is given the content handler so that it can look up that handler's
    // errorMessage; this recorder sets none, so the parser's own wording is printed.
    awXML::SAXErrorHandler errors(&m_handler);
    m_reader->contentHandler = &m_handler;
    m_reader->errorHandler = &errors;
    const std::string path = TESTDATA_DIR "/malformed.xml";
    testing::internal::CaptureStdout();
    const bool ok = m_reader->parseURL(wide(path));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    // Only the beginning is compared: path, line and kind are fixed, while the words after them
    // come from the parser.
    EXPECT_EQ(out.rfind(path + "(6): fatal error: ", 0), 0u) << out;
    // The elements before the error were delivered.
    ASSERT_GE(m_handler.events.size(), 3u);
    // Index 0 holds startDocument, so the root element is at index 1.
    EXPECT_EQ(m_handler.events[1], "start root version=1.0");
}

TEST_F(SAXXMLReaderTest, FatalErrorLinePrintsTheHandlersMessageWhenSet)
{
    struct Handler : awXML::SAXContentHandler {
        bool startElement(const IString&, const IString&, const IString&,
                          const awXML::SAXAttributes&) override
        {
            // The message is set but the answer stays true, so the parse goes on to the mismatched
            // end tag; the line printed there must carry this message in place of the parser's.
            errorMessage = IString(L"can only handle a single root value");
            return true;
        }
    } handler;
    awXML::SAXErrorHandler errors(&handler);
    m_reader->contentHandler = &handler;
    m_reader->errorHandler = &errors;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_reader->parseString(IString(L"<a><b></a>")));
    const std::string out = testing::internal::GetCapturedStdout();
    // Text from memory has no file name.
    EXPECT_EQ(out, "(1): fatal error: can only handle a single root value\n");
}

TEST_F(SAXXMLReaderTest, DiagnosticsAfterAStopAreNotReported)
{
    // The same broken text as in the test before, but the parse ends at <a>, ahead of the
    // mismatch. The recorder leaves errorMessage empty, so its stop prints nothing either.
    m_handler.stopAt = L"a";
    awXML::SAXErrorHandler errors(&m_handler);
    m_reader->contentHandler = &m_handler;
    m_reader->errorHandler = &errors;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_reader->parseString(IString(L"<a><b></a>")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SAXXMLReaderTest, AHandlerThatStopsWithAReasonHasItReportedOnce)
{
    struct Handler : awXML::SAXContentHandler {
        bool startElement(const IString&, const IString& localName, const IString&,
                          const awXML::SAXAttributes&) override
        {
            if (localName != IString(L"bad"))
                return true;
            // Here the handler sets a reason and also refuses, which is what gets a stop reported.
            errorMessage = IString(L"unexpected element: bad");
            return false;
        }
    } handler;
    awXML::SAXErrorHandler errors(&handler);
    m_reader->contentHandler = &handler;
    m_reader->errorHandler = &errors;
    testing::internal::CaptureStdout();
    // The broken end tag after the stop is not reported: the parse ended at the handler's stop.
    EXPECT_FALSE(m_reader->parseString(IString(L"<a>\n<b/>\n<bad/>\n</c>")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(3): fatal error: unexpected element: bad\n");
}

TEST_F(SAXXMLReaderTest, DeclaredEntitiesAreNeverExpanded)
{
    m_reader->contentHandler = &m_handler;
    const IString text(L"<!DOCTYPE r [<!ENTITY lol \"lollollol\">]><r>&lol;</r>");
    // The parse as a whole must fail at the reference, and the replacement text must not show up
    // in what was delivered until then.
    EXPECT_FALSE(m_reader->parseString(text));
    for (const std::string& e : m_handler.events)
        EXPECT_EQ(e.find("lollol"), std::string::npos) << e;
}

// A locator with fixed answers for the error handler's own lines.
class FixedLocator : public awXML::SAXLocator {
public:
    int getColumnNumber() const override { return 3; }
    int getLineNumber() const override { return 12; }
    IString getPublicId() const override { return IString(); }
    IString getSystemId() const override { return IString(L"/tmp/caf\u00e9.xml"); }
};

TEST(SAXErrorHandler, PrintsEachKindOfDiagnostic)
{
    FixedLocator where;
    // Without a content handler there is no errorMessage to prefer, so the text passed in is
    // printed.
    awXML::SAXErrorHandler handler(nullptr);
    testing::internal::CaptureStdout();
    // The answers differ by kind: an error gives false, a warning true. The column is not part of
    // the printed line, and the file name is printed as UTF-8.
    EXPECT_FALSE(handler.error(where, IString(L"bad thing")));
    EXPECT_TRUE(handler.ignorableWarning(where, IString(L"odd thing")));
    handler.fatalError(where, IString(L"broken"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "/tmp/caf\xc3\xa9.xml(12): error: bad thing\n"
              "/tmp/caf\xc3\xa9.xml(12): warning: odd thing\n"
              "/tmp/caf\xc3\xa9.xml(12): fatal error: broken\n");
}

// Reads <group> elements itself and hands each <item> subtree to a child handler.
class ParentHandler : public awXML::SAXDelegatingContentHandler {
public:
    bool onStartElement(const IString& uri, const IString& localName, const IString& qName,
                        const awXML::SAXAttributes& attributes) override
    {
        own.push_back("start " + utf8(localName));
        // The parent has already noted the start itself; startDelegateOnElement passes the same
        // event on, so the child sees its root element as well.
        if (awXML::StringIs(localName, L"item"))
            return startDelegateOnElement(&child, uri, localName, qName, attributes);
        return true;
    }
    bool onEndElement(const IString&, const IString& localName, const IString&) override
    {
        own.push_back("end " + utf8(localName));
        return true;
    }
    bool onCharacters(const IString& text) override
    {
        own.push_back("chars " + utf8(text));
        return true;
    }
    void delegateFinished(awXML::SAXContentHandler* finished) override
    {
        // Comparing the pointer checks that the handler reported as finished is the one that was
        // handed in.
        own.push_back(finished == &child ? "finished child" : "finished ?");
    }

    RecordingHandler child;
    std::vector<std::string> own;
};

TEST(SAXDelegatingContentHandler, HandsOneSubtreeToTheChild)
{
    ParentHandler parent;
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    reader->contentHandler = &parent;
    EXPECT_TRUE(reader->parseString(IString(L"<group><item><sub>t</sub></item>x<other/></group>")));
    // The parent has "start item" but no "end item": the closing tag belongs to the child, and
    // delegateFinished follows in its place. From "chars x" on, the parent receives the events
    // again.
    EXPECT_EQ(parent.own, Lines({"start group", "start item", "finished child", "chars x",
                                 "start other", "end other", "end group"}));
    EXPECT_EQ(parent.child.events, Lines({"start item", "start sub", "chars t", "end sub", "end item"}));
}

TEST(SAXDelegatingContentHandler, ChildRefusalStopsTheParseWithItsMessage)
{
    struct Refusing : awXML::SAXContentHandler {
        bool startElement(const IString&, const IString& localName, const IString&,
                          const awXML::SAXAttributes&) override
        {
            if (awXML::StringIs(localName, L"bad")) {
                errorMessage = IString(L"bad element");
                return false;
            }
            return true;
        }
    } child;
    struct Parent : awXML::SAXDelegatingContentHandler {
        awXML::SAXContentHandler* child = nullptr;
        int finished = 0;
        bool onStartElement(const IString& uri, const IString& localName, const IString& qName,
                            const awXML::SAXAttributes& attributes) override
        {
            if (awXML::StringIs(localName, L"item")) {
                // A second delegate while one is active is refused.
                return startDelegateOnElement(child, uri, localName, qName, attributes);
            }
            return true;
        }
        bool onEndElement(const IString&, const IString&, const IString&) override { return true; }
        void delegateFinished(awXML::SAXContentHandler*) override { ++finished; }
    } parent;
    parent.child = &child;
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    reader->contentHandler = &parent;
    EXPECT_FALSE(reader->parseString(IString(L"<r><item><bad/></item></r>")));
    // The child's reason is copied to the parent, the only handler the reader knows, so the error
    // handler could report it.
    EXPECT_STREQ(parent.errorMessage.asUTF8(), "bad element");
    // The child refused inside the item, so the item never ended and delegateFinished must not be
    // called.
    EXPECT_EQ(parent.finished, 0);

    // Refused at its own start element: no delegate stays behind.
    struct Null : awXML::SAXContentHandler {
        bool startElement(const IString&, const IString&, const IString&,
                          const awXML::SAXAttributes&) override
        {
            errorMessage = IString(L"no");
            return false;
        }
    } refuseAll;
    // A fresh parent, so that neither the message nor the counter of the first parse can affect
    // the result.
    Parent second;
    second.child = &refuseAll;
    reader->contentHandler = &second;
    EXPECT_FALSE(reader->parseString(IString(L"<r><item/></r>")));
    EXPECT_STREQ(second.errorMessage.asUTF8(), "no");
    second.child = nullptr;
    reader->contentHandler = &second;
    EXPECT_FALSE(reader->parseString(IString(L"<r><item/></r>")));   // null child refused
}

} // namespace awXMLSAXXMLReaderTestLocal
