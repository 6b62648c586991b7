/*
 * Writes a tree of values as nested XML elements and rebuilds such a tree from parser events.
 * Writing is one recursive function that picks the element by the value's dynamic type. Reading is
 * a state machine: a start tag checks that the element may stand here and sets the state, text is
 * collected, and the end tag builds the value and passes it to store(), which puts it into the
 * open container or makes it the root. A handler fills one container at most; an array or
 * dictionary nested in it goes to a child handler, whose result returns through
 * delegateFinished().
 */
#include "awValueXML.h"

#include "awArray.h"
#include "awDictionary.h"
#include "awImageFileManager.h"
#include "awImageValue.h"
#include "awNumberValue.h"
#include "awOSFilename.h"
#include "awStringValue.h"
#include "awXMLConvert.h"
#include "awXMLSAXAttributes.h"
#include "awXMLXMLFileWriter.h"

#include "ilSPMemoryImg.h"

namespace {

// Leading and trailing white space off, as every text of the file is read.
awString::IString trimmed(const awString::IString& text)
{
    // The strip calls change the string they are called on, so they work on a copy.
    awString::IString out(text);
    out.stripSpaces();
    out.rstripSpaces();
    return out;
}

// Elements that hold no child elements. A name added here also needs a branch in onEndElement();
// without one its value stays null and is stored like a null element.
bool isSimpleValue(const awString::IString& name)
{
    static const wchar_t* const kNames[] = {L"string", L"integer", L"real", L"true", L"false", L"image", L"null"};
    for (const wchar_t* simple : kNames)
        if (awXML::StringIs(name, simple))
            return true;
    return false;
}

bool writeNumber(awXML::XMLFileWriter& writer, const awNumberValue& number)
{
    awString::IString text;
    switch (number.kind()) {
    case awNumberValue::eBoolean:
        writer.beginElement(number.booleanValue() ? L"true" : L"false");
        writer.endElement();
        return true;
    case awNumberValue::eReal:
        // Twenty significant digits are more than the 17 a double needs to come back unchanged:
        // 0.1 is written as 0.10000000000000000555.
        text.format("%0.20g", number.doubleValue());
        writer.addSingleLineElement(L"real", text);
        return true;
    case awNumberValue::eSigned:
        text.format("%ld", static_cast<long>(number.intValue()));
        writer.addSingleLineElement(L"integer", text);
        return true;
    case awNumberValue::eUnsigned:
        text.format("%lu", static_cast<unsigned long>(number.unsignedIntValue()));
        writer.addSingleLineElement(L"integer", text);
        return true;
    }
    // Reached for a kind outside the four cases; nothing has been written then.
    return false;
}

// The number an <integer> text holds: signed when it has a minus sign, else unsigned (base 16
// after "0x"), 0 when it holds none.
awNumberValue* readInteger(const awString::IString& text)
{
    // The text decides the sign, not the kind that was written: a signed -5 comes back signed, but
    // a signed 12 is written as 12 and takes the unsigned path.
    if (text.find(awString::IString(L"-"), 0) != awString::IString::npos)
        return new awNumberValue(awXML::StringToLongInteger(text, 0));
    return new awNumberValue(awXML::StringToUnsignedLongInteger(text, 0));
}

} // namespace

// --- AttachmentsHandler

awValueXML::AttachmentsHandler::AttachmentsHandler(const awString::IString& directory) : m_directory(directory)
{
}

void awValueXML::AttachmentsHandler::generateNextAttachment(const awString::IString& suffix,
                                                            awString::IString& fileName,
                                                            awString::IString& fullPath)
{
    // Counting before formatting makes the first number 1. The count lives in this object, so one
    // handler has to serve a whole file: a second one on the same directory would start at 1 again
    // and repeat the names.
    ++m_count;
    fileName.format(L"%08d.%S", m_count, suffix.asWChar());
    fullPath = awOS::Filename::join(m_directory, fileName);
}

awString::IString awValueXML::AttachmentsHandler::attachmentPath(const awString::IString& fileName) const
{
    const awString::IString name = trimmed(fileName);
    // Both kinds of slash are refused whatever the platform. " 00000001.tif " is trimmed and
    // joined to the directory; "sub/1.tif" gives the empty string, which onEndElement() reports as
    // an image it can't open.
    if (name.length() == 0 || name.find(awString::IString(L"/"), 0) != awString::IString::npos ||
        name.find(awString::IString(L"\\"), 0) != awString::IString::npos || name == awString::IString(L".") ||
        name == awString::IString(L".."))
        return awString::IString();
    return awOS::Filename::join(m_directory, name);
}

// --- Writing

bool awValueXML::writeValue(awXML::XMLFileWriter& writer, AttachmentsHandler& attachments, awValue* value)
{
    if (!value) {
        writer.beginElement(L"null");
        writer.endElement();
        return true;
    }
    if (auto* text = dynamic_cast<awStringValue*>(value)) {
        writer.addSingleLineElement(L"string", text->value());
        return true;
    }
    if (auto* number = dynamic_cast<awNumberValue*>(value))
        return writeNumber(writer, *number);
    if (auto* array = dynamic_cast<awArray*>(value)) {
        bool ok = true;
        writer.beginElement(L"array");
        for (unsigned i = 0; ok && i < array->count(); ++i)
            ok = writeValue(writer, attachments, array->valueAtIndex(i));
        writer.endElement();
        return ok;
    }
    if (auto* dictionary = dynamic_cast<awDictionary*>(value)) {
        bool ok = true;
        writer.beginElement(L"dict");
        awDictionary::Enumerator entries = dictionary->enumerator();
        awString::IString key;
        awValue* entry = nullptr;
        while (ok && entries.next(key, entry)) {
            // The key goes out before its value is tried. If the value is of no known type,
            // nothing follows the key, and the reader would refuse that dictionary, so a caller
            // must heed the false result.
            writer.addSingleLineElement(L"key", key);
            ok = writeValue(writer, attachments, entry);
        }
        writer.endElement();
        return ok;
    }
    if (auto* image = dynamic_cast<awImageValue*>(value)) {
        awString::IString fileName;
        awString::IString fullPath;
        // The name is used up and the element written before the image is saved. After a failure
        // the XML therefore still names the file, and the false result is what tells the caller.
        attachments.generateNextAttachment(L"tif", fileName, fullPath);
        writer.beginElement(L"image");
        writer.addAttribute(L"path", fileName);
        writer.endElement();
        if (!image->image())
            return false;
        return awImageFileManager::makeMeTheOne()->saveFlattenedImageToFile(*image->image(), awOS::Filename(fullPath),
                                                                            "TIFF", nullptr);
    }
    return false;
}

// --- Reading

awValueXML::ContentHandler::ContentHandler(AttachmentsHandler& attachments) : m_attachments(attachments)
{
}

awValueXML::ContentHandler::~ContentHandler()
{
    // Not null when the parse stopped inside a container or nobody took the result.
    if (m_root)
        m_root->release();
}

awValue* awValueXML::ContentHandler::takeResult()
{
    // A container still being filled is not handed out; it stays in m_root for the destructor.
    // After a successful call the state remains eDone with m_root null, so a second call returns
    // null.
    if (m_state != eDone)
        return nullptr;
    awValue* root = m_root;
    m_root = nullptr;
    return root;
}

bool awValueXML::ContentHandler::fail(const wchar_t* message)
{
    // The false result lets an event method record the message and stop the parse in one return
    // statement. m_state and m_root stay as they are.
    errorMessage = awString::IString(message);
    return false;
}

void awValueXML::ContentHandler::store(awValue* value)
{
    // The casts rely on the state: eInDictValue follows from a dictionary root and eInArrayValue
    // from an array root. In the default case the value is itself the root; retaining it raises a
    // new value's count from 0 to 1, the reference takeResult() gives away.
    switch (m_state) {
    case eInDictValue:
        static_cast<awDictionary*>(m_root)->setValueForKey(m_key, value);
        m_key = awString::IString();
        m_state = eDictWantsKey;
        break;
    case eInArrayValue:
        static_cast<awArray*>(m_root)->addValue(value);
        m_state = eInArray;
        break;
    default:
        m_root = value ? value->retain() : nullptr;
        m_state = eDone;
        break;
    }
}

bool awValueXML::ContentHandler::onCharacters(const awString::IString& text)
{
    // A parser may deliver one text in several calls, so the pieces are joined: "12" and "3" make
    // "123".
    m_text.append(text);
    return true;
}

bool awValueXML::ContentHandler::onStartElement(const awString::IString& uri, const awString::IString& localName,
                                                const awString::IString& qName,
                                                const awXML::SAXAttributes& attributes)
{
    // Drops the white space between tags, which would otherwise end up in front of the next key or
    // value.
    m_text = awString::IString();
    switch (m_state) {
    case eDictWantsKey:
        if (!awXML::StringIs(localName, L"key"))
            return fail(L"next element must be a key");
        m_state = eInKey;
        return true;
    case eInKey:
        return fail(L"can't have nested element in key element");
    case eInRootValue:
        return fail(L"can't have nested element within simple value");
    case eDone:
        return fail(L"can only handle a single root value");
    default:
        break;
    }

    if (isSimpleValue(localName)) {
        if (m_state == eInDictValue || m_state == eInArrayValue)
            return fail(L"can't have nested simple values");
        if (awXML::StringIs(localName, L"image")) {
            // The path is kept until the end tag, where the file is opened. A path of blanks
            // passes this check but fails there, once attachmentPath() has trimmed it to nothing.
            m_imagePath = awXML::attributeValue(attributes, L"path");
            if (m_imagePath.length() == 0)
                return fail(L"missing path attribute");
        }
        // Three states can still arrive here: before the root, waiting for a dictionary value, and
        // inside an array. The last branch therefore stands for eInArray.
        m_state = m_state == eBeforeRoot ? eInRootValue : m_state == eDictWantsValue ? eInDictValue
                                                                                     : eInArrayValue;
        return true;
    }

    const bool isArray = awXML::StringIs(localName, L"array");
    const bool isDict = awXML::StringIs(localName, L"dict");
    if (!isArray && !isDict)
        return fail(L"unrecognized tag");
    if (m_state == eInDictValue || m_state == eInArrayValue)
        return fail(isArray ? L"can't declare array here" : L"can't have nested simple values");
    if (m_state == eBeforeRoot) {
        m_root = isArray ? static_cast<awValue*>(new awArray) : static_cast<awValue*>(new awDictionary);
        // Takes the handler's one reference, which takeResult() passes on or the destructor
        // releases.
        m_root->retain();
        m_state = isArray ? eInArray : eDictWantsKey;
        return true;
    }
    // A container inside a container: a reader of its own takes it.
    m_state = m_state == eDictWantsValue ? eInDictValue : eInArrayValue;
    // The child starts in eBeforeRoot and is given this same element, so the container becomes its
    // root. This handler's state already tells store() where the result belongs: for an array
    // after the key "a" it is eInDictValue, with "a" in m_key.
    m_child = std::make_unique<ContentHandler>(m_attachments);
    return startDelegateOnElement(m_child.get(), uri, localName, qName, attributes);
}

bool awValueXML::ContentHandler::onEndElement(const awString::IString&, const awString::IString& localName,
                                              const awString::IString&)
{
    switch (m_state) {
    case eInDictValue:
    case eInArrayValue:
    case eInRootValue: {
        awValue* value = nullptr;
        // The element name picks the type. The image branch alone can fail, and value is still
        // null there, so its early return leaks nothing.
        if (awXML::StringIs(localName, L"string")) {
            value = new awStringValue(trimmed(m_text));
        } else if (awXML::StringIs(localName, L"integer")) {
            value = readInteger(m_text);
        } else if (awXML::StringIs(localName, L"real")) {
            value = new awNumberValue(awXML::StringToDouble(m_text, 0.0));
        } else if (awXML::StringIs(localName, L"true")) {
            value = new awNumberValue(true);
        } else if (awXML::StringIs(localName, L"false")) {
            value = new awNumberValue(false);
        } else if (awXML::StringIs(localName, L"image")) {
            const awString::IString path = m_attachments.attachmentPath(m_imagePath);
            awString::CString type;
            aw::Reference<ilSPMemoryImg> image;
            // With a refused name the image stays null and ends in the same error as a file that
            // can't be opened.
            if (path.length() != 0)
                image = awImageFileManager::makeMeTheOne()->openFlattenedImageFile(awOS::Filename(path), type, nullptr);
            if (!image)
                return fail(L"can't open image file");
            value = new awImageValue(image.get());
        }
        // <null/> leaves value null: a null entry.
        store(value);
        return true;
    }
    case eInKey:
        m_key = trimmed(m_text);
        m_state = eDictWantsValue;
        return true;
    // The dictionary was closed after a key that has no value.
    case eDictWantsValue:
        return fail(L"unexpected end of dictionary");
    case eDictWantsKey:
    // Between entries an end tag is the container's own, so the container is complete, even when
    // empty.
    case eInArray:
        m_state = eDone;
        return true;
    default:
        return true;
    }
}

void awValueXML::ContentHandler::delegateFinished(awXML::SAXContentHandler* child)
{
    if (child != m_child.get())
        return;
    // Moving the child out empties m_child for the next nested container; the local deletes the
    // child on return.
    std::unique_ptr<ContentHandler> finished = std::move(m_child);
    awValue* value = finished->takeResult(); // one reference, now ours
    store(value);
    if (value)
        value->release(); // the container holds its own
}
