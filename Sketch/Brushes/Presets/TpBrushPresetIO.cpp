/*
 * Wraps library, group and brush data in one versioned root element and reads such files back
 * through a SAX parser. The write overloads differ only in the body they pass to writeDocument,
 * which opens the file, writes the root and closes it. Both read overloads end in readFile, where
 * a content handler fills the registry while the parser runs.
 */
#include "TpBrushPresetIO.h"

#include "TpBrushPresetContentHandler.h"
#include "TpBrushPresets.h"
#include "awBrushPreset.h"
#include "awBrushPresetIO.h"

#include "awXMLSAXErrorHandler.h"
#include "awXMLSAXXMLReader.h"
#include "awXMLXMLFileWriter.h"

#include <functional>
#include <memory>

const wchar_t* const TpBrushPresetIO::sm_documentTag = L"brushPresets";
const wchar_t* const TpBrushPresetIO::sm_versionTag = L"version";
const wchar_t* const TpBrushPresetIO::sm_version = L"1.3";

namespace {

using awString::IString;

// Writes the root element around body; true only when the whole file reached its place.
bool writeDocument(const IString& path, const std::function<void(awXML::XMLFileWriter&)>& body)
{
    // An empty path or a failed open returns before body runs, so nothing is written.
    if (path.length() == 0)
        return false;
    awXML::XMLFileWriter writer;
    if (!writer.open(path))
        return false;
    writer.beginDocument();
    writer.beginElement(IString(TpBrushPresetIO::sm_documentTag));
    writer.addAttribute(IString(TpBrushPresetIO::sm_versionTag), IString(TpBrushPresetIO::sm_version));
    body(writer);
    writer.endDocument();
    // The writer keeps the first failure of any step and refuses to put the file in place.
    return writer.close();
}

} // namespace

TpBrushPresetIO::TpBrushPresetIO(bool import) : m_import(import)
{
    IString base(sm_documentTag);
    base.append(L".xml");
    fileName = awOS::Filename(base);
}

bool TpBrushPresetIO::write(const TpBrushPresets& library) const { return write(library, fileName.path()); }

bool TpBrushPresetIO::write(const TpBrushPresets& library, const IString& path) const
{
    // The lambda captures by reference, which holds because writeDocument calls it before
    // returning and does not keep it.
    return writeDocument(path, [&](awXML::XMLFileWriter& writer) { library.write(&writer); });
}

bool TpBrushPresetIO::write(const TpBrushPresets& library, const int& groupIndex, const IString& path) const
{
    return writeDocument(path, [&](awXML::XMLFileWriter& writer) { library.write(groupIndex, &writer); });
}

bool TpBrushPresetIO::write(const IString& name, const awBrushPreset& preset, const awBrushPreset& defaultPreset,
                            const IString& path) const
{
    // The current settings come first inside "brush"; the factory settings follow in a nested
    // "default" element, which tells the two sets apart.
    return writeDocument(path, [&](awXML::XMLFileWriter& writer) {
        writer.beginElement(IString(L"brush"));
        writer.addAttribute(IString(L"name"), name);
        awBrushPresetIO::writeOne(writer, preset);
        writer.beginElement(IString(L"default"));
        awBrushPresetIO::writeOne(writer, defaultPreset);
        writer.endElement();
        writer.endElement();
    });
}

// Passes false rather than m_import, so the library's own file keeps its groups and ids even on an
// object made for importing.
bool TpBrushPresetIO::read(TpBrushPresets& library) const { return readFile(library, fileName.path(), false); }

bool TpBrushPresetIO::read(TpBrushPresets& library, const IString& path) const
{
    return readFile(library, path, m_import);
}

bool TpBrushPresetIO::readFile(TpBrushPresets& library, const IString& path, bool import) const
{
    if (path.length() == 0)
        return false;
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    awXML::SAXErrorHandler errors(nullptr);
    // The reader gets plain pointers to errors and handler, so both must outlive parseURL; as
    // locals of this method they do.
    TpBrushPresetContentHandler handler(library, import);
    reader->contentHandler = &handler;
    reader->errorHandler = &errors;
    // The root is asked about only after a complete parse. The handler writes into library during
    // parsing, so a false answer does not undo what was already added.
    return reader->parseURL(path) && handler.acceptedRoot();
}

bool TpBrushPresetIO::write(const awPersistentDataMap&) const { return false; }

bool TpBrushPresetIO::read(awPersistentDataMap&) const { return false; }
