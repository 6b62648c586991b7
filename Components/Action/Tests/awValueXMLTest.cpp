/*
 * Checks that value trees survive the trip to XML and back, and that bad input is turned down with
 * a clear message. writeFile() sends a value through an XML writer, with pictures going to
 * numbered files beside the XML, and readFile() feeds such a file through a SAX reader into a
 * content handler that rebuilds the tree. Both take the attachment folder from the path of the XML
 * file, so the two must agree on where it lies. The tests compare whole trees, exact text, error
 * messages, or the names in a temporary folder.
 */
#include "awValueXML.h"

#include "RecordingTestSupport.h"
#include "awArray.h"
#include "awDictionary.h"
#include "awImageValue.h"
#include "awNumberValue.h"
#include "awStringValue.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"
#include "awXMLSAXErrorHandler.h"
#include "awXMLSAXXMLReader.h"
#include "awXMLXMLFileWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>

namespace awValueXMLTestLocal {

using awString::IString;
using recordingtest::difference;
using recordingtest::wide;

// Gives up one reference. A value at count 0 or 1 is deleted by it, so a Held can own a fresh
// value as well as one that was retained once.
struct Release {
    void operator()(awValue* v) const
    {
        if (v)
            v->release();
    }
};
using Held = std::unique_ptr<awValue, Release>;

// The value written alone into a file at path (with attachments beside it); the writer's answer.
bool writeFile(const std::string& path, awValue* value, int* depthAfter = nullptr)
{
    awXML::XMLFileWriter writer;
    if (!writer.open(wide(path)))
        return false;
    writer.beginDocument();
    // The folder is everything before the last slash. A path without a slash would be used whole
    // as the folder, so callers pass full paths.
    awValueXML::AttachmentsHandler attachments(wide(path.substr(0, path.rfind('/'))));
    const bool ok = awValueXML::writeValue(writer, attachments, value);
    // Read before close(), to show how many elements writeValue() left open.
    if (depthAfter)
        *depthAfter = writer.depth();
    // close() stands first so that it runs even when the value failed; with ok in front, the short
    // circuit would skip it.
    return writer.close() && ok;
}

// The value read from the file at path with the value reader alone; message gets its error text.
Held readFile(const std::string& path, bool& parsed, std::string* message = nullptr)
{
    awValueXML::AttachmentsHandler attachments(wide(path.substr(0, path.rfind('/'))));
    // The reader keeps only a pointer to the handler, so the handler is declared first and
    // outlives it.
    awValueXML::ContentHandler handler(attachments);
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    reader->contentHandler = &handler;
    parsed = reader->parseURL(wide(path));
    if (message)
        *message = handler.errorMessage.asUTF8();
    // The caller owns the result. After a failed read it is null, as the tests on misplaced
    // elements expect.
    return Held(handler.takeResult());
}

// Every kind of value, nested, with the texts that need care.
Held everyKind()
{
    auto* root = new awDictionary;
    // A root still at count 0 would be deleted by any retain() and release() pair made while it is
    // in use, since release() at 1 deletes. One reference of its own prevents that, and Held gives
    // it back.
    root->retain();
    root->setValueForKey(L"text", new awStringValue(L"a <b> & \"c\""));
    root->setValueForKey(L"empty text", new awStringValue(L""));
    root->setValueForKey(L"yes", new awNumberValue(true));
    root->setValueForKey(L"no", new awNumberValue(false));
    root->setValueForKey(L"real", new awNumberValue(0.1));
    root->setValueForKey(L"float", new awNumberValue(-3.25e-7f));
    // The lowest signed and highest unsigned 32-bit numbers. The signed one is negative for a
    // reason: integer text without a minus sign reads back as unsigned, so a positive signed
    // number would change its kind on the way.
    root->setValueForKey(L"signed", new awNumberValue(-2147483647 - 1));
    root->setValueForKey(L"unsigned", new awNumberValue(4294967295u));
    root->setValueForKey(L"nothing", nullptr);
    root->setValueForKey(L"empty array", new awArray);
    root->setValueForKey(L"empty dict", new awDictionary);
    auto* list = new awArray;
    list->addValue(new awNumberValue(1.5f));
    list->addValue(nullptr);
    auto* inner = new awDictionary;
    inner->setValueForKey(L"deep", new awStringValue(L"x"));
    list->addValue(inner);
    auto* innerList = new awArray;
    innerList->addValue(new awStringValue(L"y"));
    list->addValue(innerList);
    root->setValueForKey(L"list", list);
    return Held(root);
}

} // namespace awValueXMLTestLocal

using namespace awValueXMLTestLocal;

TEST(awValueXML, EveryKindOfValueComesBackEqual)
{
    awTest::TempFolder tmp;
    Held written = everyKind();
    ASSERT_TRUE(writeFile(tmp / "values.xml", written.get()));
    // The opposite of the hoped-for result, so success has to come from the reader.
    bool parsed = false;
    std::string message;
    Held read = readFile(tmp / "values.xml", parsed, &message);
    ASSERT_TRUE(parsed) << message;
    // Equal trees give an empty text; otherwise the text lands in the test's failure output.
    EXPECT_EQ(difference(written.get(), read.get()), "");
}

TEST(awValueXML, WritesTheDocumentedElements)
{
    awTest::TempFolder tmp;
    Held root(new awDictionary);
    root->retain();
    auto* dict = static_cast<awDictionary*>(root.get());
    dict->setValueForKey(L"a", new awNumberValue(-5));
    dict->setValueForKey(L"b", new awNumberValue(12u));
    dict->setValueForKey(L"c", new awNumberValue(0.5));
    dict->setValueForKey(L"d", new awNumberValue(true));
    dict->setValueForKey(L"e", nullptr);
    dict->setValueForKey(L"f", new awArray);
    dict->setValueForKey(L"g", new awStringValue(L" s "));
    ASSERT_TRUE(writeFile(tmp / "v.xml", root.get()));
    // The exact layout: entries in key order, two spaces of indent, and one integer element for
    // signed and unsigned numbers alike. The blanks in " s " are written out, although the reader
    // trims strings, so such a text would not come back the same.
    EXPECT_EQ(awTest::readFile(tmp / "v.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                               "<dict>\n"
                                               "  <key>a</key>\n"
                                               "  <integer>-5</integer>\n"
                                               "  <key>b</key>\n"
                                               "  <integer>12</integer>\n"
                                               "  <key>c</key>\n"
                                               "  <real>0.5</real>\n"
                                               "  <key>d</key>\n"
                                               "  <true/>\n"
                                               "  <key>e</key>\n"
                                               "  <null/>\n"
                                               "  <key>f</key>\n"
                                               "  <array/>\n"
                                               "  <key>g</key>\n"
                                               "  <string> s </string>\n"
                                               "</dict>\n");
}

TEST(awValueXML, ReadsTextsTolerantly)
{
    // Number text is read leniently: 0x1F gives 31, 99999999999 stops at 4294967295, a decimal
    // comma works like a point, and text that is no number gives 0. A minus sign makes an integer
    // signed; the others here become unsigned. Tag names match in upper case too.
    const struct {
        const char* xml;
        const char* key;
        int kind; // -1: a string value, -2: absent or null
        // A double holds every 32-bit integer exactly, so one column serves all the number kinds.
        double number;
        const char* text;
    } rows[] = {
        {"<integer>-5</integer>", "v", awNumberValue::eSigned, -5, nullptr},
        {"<integer>0x1F</integer>", "v", awNumberValue::eUnsigned, 31, nullptr},
        {"<integer>12</integer>", "v", awNumberValue::eUnsigned, 12, nullptr},
        {"<integer>many</integer>", "v", awNumberValue::eUnsigned, 0, nullptr},
        {"<integer>99999999999</integer>", "v", awNumberValue::eUnsigned, 4294967295.0, nullptr},
        {"<real>2,5</real>", "v", awNumberValue::eReal, 2.5, nullptr},
        {"<real></real>", "v", awNumberValue::eReal, 0, nullptr},
        {"<TRUE/>", "v", awNumberValue::eBoolean, 1, nullptr},
        {"<string>  spaced out \n</string>", "v", -1, 0, "spaced out"},
        {"<null/>", "v", -2, 0, nullptr},
    };
    awTest::TempFolder tmp;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.xml);
        const std::string path = tmp / "t.xml";
        // The blanks around the key are part of the test, as the lookup below uses the bare key.
        awTest::writeFile(path, std::string("<dict><key> ") + row.key + " </key>" + row.xml + "</dict>");
        bool parsed = false;
        Held read = readFile(path, parsed);
        ASSERT_TRUE(parsed);
        auto* dict = dynamic_cast<awDictionary*>(read.get());
        ASSERT_NE(dict, nullptr);
        ASSERT_EQ(dict->count(), 1u); // the key is trimmed and kept even for a null entry
        awValue* value = dict->valueForKey(wide(row.key));
        if (row.kind == -2) {
            EXPECT_EQ(value, nullptr);
        } else if (row.kind == -1) {
            ASSERT_NE(dynamic_cast<awStringValue*>(value), nullptr);
            EXPECT_EQ(std::string(value->stringValue().asUTF8()), row.text);
        } else {
            auto* number = dynamic_cast<awNumberValue*>(value);
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->kind(), row.kind);
            EXPECT_EQ(number->doubleValue(), row.number);
        }
    }
}

TEST(awValueXML, MisplacedElementsStopTheReadWithTheirMessage)
{
    // Both the place and the tag decide the message. Inside a string, an array tag gives "can't
    // declare array here", dict and integer tags give "can't have nested simple values", and an
    // unknown tag like b gives "can't have nested element within simple value". An empty path
    // attribute counts as a missing one.
    const struct {
        const char* xml;
        const char* message;
    } rows[] = {
        {"<dict><string>x</string></dict>", "next element must be a key"},
        {"<dict><key><b/></key></dict>", "can't have nested element in key element"},
        {"<dict><key>k</key></dict>", "unexpected end of dictionary"},
        {"<string>a<b/></string>", "can't have nested element within simple value"},
        {"<array><widget/></array>", "unrecognized tag"},
        {"<dict><key>k</key><string><integer>1</integer></string></dict>", "can't have nested simple values"},
        {"<array><string><array/></string></array>", "can't declare array here"},
        {"<array><string><dict/></string></array>", "can't have nested simple values"},
        {"<array><image/></array>", "missing path attribute"},
        {"<array><image path=\"\"/></array>", "missing path attribute"},
        {"<array><image path=\"00000009.tif\"/></array>", "can't open image file"},
        {"<array><image path=\"../outside.tif\"/></array>", "can't open image file"},
        {"<array><image path=\"/etc/outside.tif\"/></array>", "can't open image file"},
        {"<array><array><dict><key>k</key></dict></array></array>", "unexpected end of dictionary"},
    };
    awTest::TempFolder tmp;
    // A readable picture one folder up: a name that steps out of the folder must not reach it.
    Held picture(new awImageValue(recordingtest::testPicture(2, 2, 1).get()));
    ASSERT_TRUE(writeFile(tmp / "x.xml", picture.get()));
    // The writer named the picture 00000001.tif. The XML files go into inner, so ../outside.tif
    // names a picture that really exists, and the row can't pass merely because there was nothing
    // to open.
    ASSERT_EQ(::rename((tmp / "00000001.tif").c_str(), (tmp / "outside.tif").c_str()), 0);
    ASSERT_EQ(::mkdir((tmp / "inner").c_str(), 0700), 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.xml);
        const std::string path = tmp / "inner/t.xml";
        awTest::writeFile(path, row.xml);
        bool parsed = true;
        std::string message;
        Held read = readFile(path, parsed, &message);
        EXPECT_FALSE(parsed);
        EXPECT_EQ(message, row.message);
        // Containers finished or begun before the error are not handed out as a partial tree.
        EXPECT_EQ(read.get(), nullptr);
    }
}

TEST(awValueXML, ImagesBecomeNumberedAttachments)
{
    awTest::TempFolder tmp;
    aw::Reference<ilSPMemoryImg> first = recordingtest::testPicture(7, 5, 1);
    aw::Reference<ilSPMemoryImg> second = recordingtest::testPicture(3, 9, 2);
    // A copy, because getDataPtr() points into the live picture and would show any change on both
    // sides of the comparison. The size is 7 * 5 pixels of 4 bytes, 140 bytes in all.
    const std::vector<std::uint8_t> before(static_cast<std::uint8_t*>(first->getDataPtr()),
                                           static_cast<std::uint8_t*>(first->getDataPtr()) + 7 * 5 * 4);
    Held list(new awArray);
    list->retain();
    static_cast<awArray*>(list.get())->addValue(new awImageValue(first.get()));
    static_cast<awArray*>(list.get())->addValue(new awImageValue(second.get()));
    ASSERT_TRUE(writeFile(tmp / "images.xml", list.get()));
    // Numbers follow the order in the array: the first picture gets 1 and the second 2, and
    // nothing else is left in the folder.
    EXPECT_EQ(tmp.entries(), (std::vector<std::string>{"00000001.tif", "00000002.tif", "images.xml"}));
    EXPECT_NE(awTest::readFile(tmp / "images.xml").find("<image path=\"00000002.tif\"/>"), std::string::npos);
    // The saved picture is the user's: the save changes nothing in it.
    EXPECT_EQ(before, std::vector<std::uint8_t>(static_cast<std::uint8_t*>(first->getDataPtr()),
                                                static_cast<std::uint8_t*>(first->getDataPtr()) + 7 * 5 * 4));
    bool parsed = false;
    Held read = readFile(tmp / "images.xml", parsed);
    ASSERT_TRUE(parsed);
    // Compared only after the pixel check above, so a picture altered by saving can't pass by
    // matching its own altered file.
    EXPECT_EQ(difference(list.get(), read.get()), "");
}

TEST(awValueXML, AFailedValueFailsItsContainersAndClosesTheirElements)
{
    awTest::TempFolder tmp;
    // A folder where the first attachment goes: the picture cannot be saved there.
    ASSERT_EQ(::mkdir((tmp / "00000001.tif").c_str(), 0700), 0);
    Held root(new awDictionary);
    root->retain();
    auto* list = new awArray;
    // The reference from testPicture() ends with this statement; the image value's own reference
    // keeps the picture alive.
    list->addValue(new awImageValue(recordingtest::testPicture(2, 2, 3).get()));
    list->addValue(new awStringValue(L"after"));
    static_cast<awDictionary*>(root.get())->setValueForKey(L"list", list);
    // Entries are written in key order, so "zlater" comes after "list" and would be reached only
    // if writing went on past the failure.
    static_cast<awDictionary*>(root.get())->setValueForKey(L"zlater", new awStringValue(L"after the list"));

    awXML::XMLFileWriter writer;
    ASSERT_TRUE(writer.open(wide(tmp / "v.xml")));
    writer.beginDocument();
    // An element opened by the caller, to show that a failing writeValue() closes what it opened
    // itself and no more. The dict and array are closed again, and the depth goes back to 1.
    writer.beginElement(L"properties");
    awValueXML::AttachmentsHandler attachments(wide(tmp.path()));
    EXPECT_FALSE(awValueXML::writeValue(writer, attachments, root.get()));
    EXPECT_EQ(writer.depth(), 1); // only the caller's own element is still open
    // The file itself is still closed successfully. A failed value and a failed file are separate
    // answers, which is why writeFile() combines both.
    EXPECT_TRUE(writer.close());
    const std::string text = awTest::readFile(tmp / "v.xml");
    // Neither the rest of the array nor the later dictionary entry is written once the picture has
    // failed.
    EXPECT_EQ(text.find("after"), std::string::npos);
    EXPECT_EQ(text.find("zlater"), std::string::npos);

    // An image value without a picture fails the same way.
    Held empty(new awImageValue(nullptr));
    // writeFile() leaves this untouched if the file can't be opened, so a 0 afterwards proves that
    // the failure came from the value.
    int depth = -1;
    EXPECT_FALSE(writeFile(tmp / "w.xml", empty.get(), &depth));
    EXPECT_EQ(depth, 0);
}

TEST(awValueXML, AttachmentNamesCountUpInTheirFolder)
{
    awValueXML::AttachmentsHandler attachments(L"/data/rec");
    IString name, path;
    // The number goes up before use, so the first name is 1, padded to eight digits. name is what
    // the XML refers to, and path is the same name inside the folder.
    attachments.generateNextAttachment(L"tif", name, path);
    EXPECT_EQ(std::string(name.asUTF8()), "00000001.tif");
    EXPECT_EQ(std::string(path.asUTF8()), "/data/rec/00000001.tif");
    // Nine more calls reach 10. The extension changes here but the numbering carries on, so one
    // counter serves all extensions.
    for (int i = 0; i < 9; ++i)
        attachments.generateNextAttachment(L"png", name, path);
    EXPECT_EQ(std::string(name.asUTF8()), "00000010.png");
    EXPECT_EQ(attachments.count(), 10);
    // Only plain names lead to files, and only inside the folder.
    EXPECT_EQ(std::string(attachments.attachmentPath(L" 00000002.tif ").asUTF8()), "/data/rec/00000002.tif");
    // A refused name gives an empty path. Besides the empty name and the dot names, a separator at
    // any place is enough to refuse it, the backslash included.
    for (const wchar_t* bad : {L"", L"..", L".", L"../a.tif", L"sub/a.tif", L"/a.tif", L"..\\a.tif"})
        EXPECT_EQ(attachments.attachmentPath(bad).length(), 0u) << IString(bad).asUTF8();
}
