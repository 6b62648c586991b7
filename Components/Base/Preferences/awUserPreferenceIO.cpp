/*
 * Saves a preference map as XML and loads it back. Writing emits one element per typed preference
 * and lets the writer's close decide whether the new file takes effect; reading runs a SAX parser
 * whose handler fills the map, then dumps the result to the trace. Both use the path set in the
 * constructor and refuse an empty one.
 */
#include "awUserPreferenceIO.h"

#include "awDebugOutput.h"
#include "awUserPreference.h"
#include "awUserPreferenceContentHandler.h"
#include "awXMLSAXErrorHandler.h"
#include "awXMLSAXXMLReader.h"
#include "awXMLXMLFileWriter.h"

#include <memory>

// Also the base of the file name, so a change here moves the file as well.
const wchar_t* const awUserPreferenceIO::sm_documentTag = L"userPreferences";
const wchar_t* const awUserPreferenceIO::sm_versionTag = L"version";

awUserPreferenceIO::awUserPreferenceIO()
{
    awString::IString base(sm_documentTag);
    base.append(L".xml");
    fileName = awOS::Filename(base);
}

awUserPreferenceIO::~awUserPreferenceIO() = default;

bool awUserPreferenceIO::write(const awPersistentDataMap& map) const
{
    if (fileName.isEmpty())
        return false;
    awXML::XMLFileWriter writer;
    if (!writer.open(fileName.path()))
        return false;
    // Every step is checked: a file that did not reach the disk whole must not replace the old one.
    bool ok = writer.beginDocument();
    // The call stands left of && so that it runs even after a failure, which keeps begin and end
    // calls paired.
    ok = writer.beginElement(awString::IString(sm_documentTag)) && ok;
    ok = writer.addAttribute(awString::IString(sm_versionTag), awString::IString(L"1.1")) && ok;
    for (const auto& entry : map) {
        // Entries of other classes have no kind or text to write; a null entry fails the cast too
        // and is skipped.
        const awUserPreference* pref = dynamic_cast<const awUserPreference*>(entry.second);
        if (!pref)
            continue;
        ok = writer.beginElement(pref->typeName()) && ok;
        ok = writer.addAttribute(awString::IString(sm_nameTag), entry.first) && ok;
        ok = writer.addAttribute(awString::IString(sm_valueTag), pref->asString()) && ok;
        ok = writer.addAttribute(awString::IString(sm_defaultTag), pref->defaultAsString()) && ok;
        ok = writer.endElement() && ok;
    }
    ok = writer.endElement() && ok;
    ok = writer.endDocument() && ok;
    // close() puts the file in place only when nothing failed before, so it must run last.
    return writer.close() && ok;
}

bool awUserPreferenceIO::read(awPersistentDataMap& map) const
{
    if (fileName.isEmpty())
        return false;
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    awXML::SAXErrorHandler errors(nullptr);
    awUserPreferenceContentHandler handler(map);
    reader->contentHandler = &handler;
    reader->errorHandler = &errors;
    const bool ok = reader->parseURL(fileName.path());
    // The handlers are destroyed before the reader, which was declared first, so it must not keep
    // pointers to them.
    reader->contentHandler = nullptr;
    reader->errorHandler = nullptr;
    awUserPreference::sDump(map, sIOTrace());
    return ok;
}
