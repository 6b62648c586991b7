/*
 * Turns the lagoon menu map into an XML file and back. Writing walks the map and streams one
 * element per menu. Reading runs a SAX parser whose callbacks gather one menu at a time and store
 * it in TpLagoonMMData when its end tag arrives. A file that fails to parse is moved aside, so the
 * next write does not destroy it.
 */
#include "TpLagoonMMIO.h"

#include "TpLagoonMMData.h"

#include "awOSFileUtils.h"
#include "awXMLConvert.h"
#include "awXMLSAXAttributes.h"
#include "awXMLSAXErrorHandler.h"
#include "awXMLSAXXMLReader.h"
#include "awXMLXMLFileWriter.h"


const wchar_t* const TpLagoonMMIO::sm_documentTag = L"LagoonMMDefinition";
const wchar_t* const TpLagoonMMIO::sm_versionTag = L"version";
const wchar_t* const TpLagoonMMIO::sm_versionValue = L"1.1";

namespace {

// The stored command id that stands for "no command" in positions a short menu lacks.
constexpr std::uint32_t kMissingCommand = 9999;
constexpr int kMenuCommandCount = 8;

// An index past the end gives an empty string, so write() puts out all four overlay attributes
// even for a definition with fewer overlays.
awString::IString overlay(const TpMMDefinition& definition, int index)
{
    return index < definition.overlays().size() ? definition.overlays()[index] : awString::IString();
}

} // namespace

TpLagoonMMIO::TpLagoonMMIO()
{
    awString::IString base(sm_documentTag);
    base.append(L".xml");
    fileName = awOS::Filename(base);
}

TpLagoonMMIO::~TpLagoonMMIO() = default;

bool TpLagoonMMIO::write(const awPersistentDataMap& map) const
{
    if (fileName.isEmpty())
        return false;
    awXML::XMLFileWriter writer;
    if (!writer.open(fileName.path()))
        return false;
    // Each writer call stands to the left of "&& ok", so it still runs after an earlier failure.
    // The begin and end calls stay paired, and one failure keeps ok false to the end. With the
    // operands swapped, the first failure would skip the calls after it.
    bool ok = writer.beginDocument();
    ok = writer.beginElement(awString::IString(sm_documentTag)) && ok;
    ok = writer.addAttribute(awString::IString(sm_versionTag), awString::IString(sm_versionValue)) && ok;
    for (const auto& entry : map) {
        // An entry of another kind gives null here and is left out of the file.
        const auto* data = dynamic_cast<const TpLagoonMMData*>(entry.second);
        // Entries only made by a look-up carry nothing of the user's.
        if (!data || data->definition().name() == awString::IString(TpMMDefinition::kNoName))
            continue;
        const TpMMDefinition& definition = data->definition();
        ok = writer.beginElement(awString::IString(TpLagoonMMData::sm_tag)) && ok;
        ok = writer.addAttribute(awString::IString(sm_nameTag), entry.first) && ok;
        ok = writer.beginElement(awString::IString(TpLagoonMMData::sm_MMTooltip)) && ok;
        ok = writer.addAttribute(awString::IString(sm_valueTag), definition.tooltip()) && ok;
        ok = writer.endElement() && ok;
        ok = writer.beginElement(awString::IString(TpLagoonMMData::sm_MMLagoonOverlay)) && ok;
        const wchar_t* const overlayNames[] = {
            TpLagoonMMData::sm_MMLagoonOverlayNormal, TpLagoonMMData::sm_MMLagoonOverlayDisabled,
            TpLagoonMMData::sm_MMLagoonOverlayRolledOver, TpLagoonMMData::sm_MMLagoonOverlayPressed};
        for (int i = 0; i < 4; ++i)
            ok = writer.addAttribute(awString::IString(overlayNames[i]), overlay(definition, i)) && ok;
        ok = writer.endElement() && ok;
        // The position goes out as the name attribute, but the reader does not look at it: it
        // takes the commands in the order of their elements. That order must therefore stay
        // ascending.
        for (int i = 0; i < definition.cmds().size(); ++i) {
            ok = writer.beginElement(awString::IString(TpLagoonMMData::sm_MMCmd)) && ok;
            ok = writer.addAttribute(awString::IString(sm_nameTag), awXML::IntegerToString(i)) && ok;
            ok = writer.addAttribute(awString::IString(sm_valueTag),
                                     awXML::UnsignedIntegerToString(definition.cmds()[i])) &&
                 ok;
            ok = writer.endElement() && ok;
        }
        ok = writer.endElement() && ok;
    }
    ok = writer.endElement() && ok;
    ok = writer.endDocument() && ok;
    // The discard has to come before close(), which still runs after a failure. The result is true
    // only when every step and the close succeeded.
    if (!ok)
        writer.discard();
    return writer.close() && ok;
}

bool TpLagoonMMIO::read(awPersistentDataMap&) const
{
    if (fileName.isEmpty())
        return false;
    // Checked before anything opens the path, because opening a FIFO for reading can block until
    // some process writes to it.
    const awString::IString nonRegular = nonRegularCause();
    if (nonRegular.length() != 0) {
        (void)keepDamagedAside(nonRegular);
        return false;
    }
    // A missing file is not damage: the answer is false, but nothing is set aside.
    if (!awOS::doesFileExist(fileName))
        return false;
    // The reader is declared before the two handlers, so it is destroyed after them. That is why
    // its pointers to them are cleared as soon as the parse ends.
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    awXML::SAXErrorHandler errors(nullptr);
    TpLagoonMMContentHandler handler;
    reader->contentHandler = &handler;
    reader->errorHandler = &errors;
    const bool ok = reader->parseURL(fileName.path());
    reader->contentHandler = nullptr;
    reader->errorHandler = nullptr;
    if (ok)
        return true;
    // The file is kept for the user before the menus written at the next store replace it.
    (void)keepDamagedAside(awString::IString(handler.refusedVersion() ? L"its version 1.0 is not read"
                                                                      : L"the file is damaged"));
    return false;
}

TpLagoonMMContentHandler::TpLagoonMMContentHandler() = default;

TpLagoonMMContentHandler::~TpLagoonMMContentHandler() = default;

// Clears the three parts of the menu being gathered together. A non-null m_definition therefore
// means that the parse is inside an "MM" element, which startElement and endElement both rely on.
void TpLagoonMMContentHandler::dropMenu()
{
    m_definition.reset();
    m_name = awString::IString();
    m_cmds.clear();
}

bool TpLagoonMMContentHandler::startDocument()
{
    dropMenu();
    return true;
}

bool TpLagoonMMContentHandler::startElement(const awString::IString&, const awString::IString& localName,
                                            const awString::IString&, const awXML::SAXAttributes& attributes)
{
    if (awXML::StringIs(localName, TpLagoonMMIO::sm_documentTag)) {
        dropMenu();
        const awString::IString version = awXML::attributeText(attributes, TpLagoonMMIO::sm_versionTag);
        // Only the exact text "1.0" is refused; another version is read like the current one.
        // Returning false stops the parse, and the flag lets read() give the version as the reason
        // instead of damage.
        if (version == awString::IString(L"1.0")) {
            m_refusedVersion = true;
            errorMessage = L"the lagoon menu file of version 1.0 is not read";
            return false;
        }
        return true;
    }
    if (awXML::StringIs(localName, TpLagoonMMData::sm_tag)) {
        // A menu starting inside another one discards the outer menu's gathered parts. Once the
        // inner menu is stored, the outer end tag finds no definition and stores nothing.
        dropMenu();
        m_name = awXML::attributeText(attributes, awPersistentDataIO::sm_nameTag);
        m_definition = std::make_unique<TpMMDefinition>();
        // write() decides by this name, not by the map key, whether an entry is skipped as
        // unfilled, so a menu read from the file has to carry its name here too.
        m_definition->setName(m_name);
        return true;
    }
    // The parts of a menu mean nothing outside one.
    if (!m_definition)
        return true;
    if (awXML::StringIs(localName, TpLagoonMMData::sm_MMTooltip)) {
        m_definition->setTooltip(awXML::attributeText(attributes, awPersistentDataIO::sm_valueTag));
    } else if (awXML::StringIs(localName, TpLagoonMMData::sm_MMLagoonOverlay)) {
        m_definition->setOverlays(awXML::attributeText(attributes, TpLagoonMMData::sm_MMLagoonOverlayNormal),
                                  awXML::attributeText(attributes, TpLagoonMMData::sm_MMLagoonOverlayDisabled),
                                  awXML::attributeText(attributes, TpLagoonMMData::sm_MMLagoonOverlayRolledOver),
                                  awXML::attributeText(attributes, TpLagoonMMData::sm_MMLagoonOverlayPressed));
    } else if (awXML::StringIs(localName, TpLagoonMMData::sm_MMCmd)) {
        // An id's position is its place among the "MMCmd" elements of the menu. Leaving one out in
        // the file moves the later ones forward.
        const awString::IString value = awXML::attributeValue(attributes, awPersistentDataIO::sm_valueTag);
        m_cmds.push_back(awXML::StringToUnsignedInteger(value, 0));
    }
    return true;
}

bool TpLagoonMMContentHandler::endElement(const awString::IString&, const awString::IString& localName,
                                          const awString::IString&)
{
    // A menu is stored only at its end tag. If the file breaks off later, the menus finished so
    // far stay stored and the half-read one is never entered.
    if (!awXML::StringIs(localName, TpLagoonMMData::sm_tag) || !m_definition)
        return true;
    std::uint32_t ids[kMenuCommandCount];
    // With five commands read, positions 0 to 4 take them and 5 to 7 get 9999. With ten, the last
    // two are not used.
    for (int i = 0; i < kMenuCommandCount; ++i)
        ids[i] = i < m_cmds.size() ? m_cmds[i] : kMissingCommand;
    m_definition->setCmds(ids);
    // sCreate returns an existing entry unchanged, so a menu already stored wins over the file,
    // and the first of two menus with the same name wins over the second. The stored entry is
    // built from the definition before dropMenu frees it.
    TpLagoonMMData::sCreate(m_name, *m_definition);
    dropMenu();
    return true;
}
