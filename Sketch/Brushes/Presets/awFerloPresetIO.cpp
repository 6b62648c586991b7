/*
 * Saves the user's marker colours to an XML file and loads them again. Writing walks the given map
 * and skips whatever is not a storable colour record; reading hands the file to a content handler
 * that registers each record as its element ends. The two directions share the file name set in
 * the constructor, and both return false when it is empty.
 */
#include "awFerloPresetIO.h"

#include "awFerloPreset.h"
#include "awFerloPresetContentHandler.h"

#include "awXMLConvert.h"
#include "awXMLSAXErrorHandler.h"
#include "awXMLSAXXMLReader.h"
#include "awXMLXMLFileWriter.h"

#include <memory>

// Both tags are constant-initialized pointers to literals, so they are ready even for an object
// constructed during static initialization.
const wchar_t* const awFerloPresetIO::sm_documentTag = L"ferloPresets";
const wchar_t* const awFerloPresetIO::sm_versionTag = L"version";

awFerloPresetIO::awFerloPresetIO()
{
    awString::IString base(sm_documentTag);
    base.append(L".xml");
    fileName = awOS::Filename(base);
}

bool awFerloPresetIO::write(const awPersistentDataMap& map) const
{
    using awString::IString;
    if (fileName.isEmpty())
        return false;
    awXML::XMLFileWriter writer;
    if (!writer.open(fileName.path()))
        return false;
    writer.beginDocument();
    writer.beginElement(IString(sm_documentTag));
    writer.addAttribute(IString(sm_versionTag), IString(L"1.2"));
    for (const auto& [name, data] : map) {
        const auto* record = dynamic_cast<const awFerloPreset*>(data);
        // The map holds base-class pointers, so an entry of another kind gives null here and is
        // passed over like a disabled record or one without a base colour.
        if (record == nullptr || !record->isSaved())
            continue;
        writer.beginElement(IString(L"ferlo"));
        writer.addAttribute(IString(sm_nameTag), name);
        writer.addAttribute(IString(L"baseColorName"), record->GetBaseName());
        writer.addAttribute(IString(L"group"), record->GetGroupName());
        unsigned char r = 0, g = 0, b = 0, a = 0;
        record->Get(r, g, b, a);
        writer.beginElement(IString(L"color"));
        writer.addAttribute(IString(L"r"), awXML::UnsignedIntegerToString(r));
        writer.addAttribute(IString(L"g"), awXML::UnsignedIntegerToString(g));
        writer.addAttribute(IString(L"b"), awXML::UnsignedIntegerToString(b));
        writer.addAttribute(IString(L"a"), awXML::UnsignedIntegerToString(a));
        writer.endElement();
        writer.beginElement(IString(L"object"));
        writer.addAttribute(IString(L"cmdId"), awXML::UnsignedIntegerToString(record->GetCmdID()));
        writer.addAttribute(IString(L"enable"), awXML::BooleanToString(record->GetEnable()));
        writer.endElement();
        writer.endElement();
    }
    writer.endDocument();
    // The result of close is the result of the whole save, so a caller must not take a successful
    // open as success.
    return writer.close();
}

bool awFerloPresetIO::read(awPersistentDataMap&) const
{
    if (fileName.isEmpty())
        return false;
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    awXML::SAXErrorHandler errors(nullptr);
    awFerloPresetContentHandler handler;
    reader->contentHandler = &handler;
    reader->errorHandler = &errors;
    // The handler and error objects are locals the reader only points to; they have to live until
    // this call returns. Records completed before a parse error stay in the map even though the
    // result is false.
    return reader->parseURL(fileName.path());
}
