/*
 * Collects the values of one colour record over several parser callbacks and registers the record
 * only when its element ends. The start callbacks fill a scratch record and three strings; the end
 * callback passes them to awFerloPreset::sCreate and then clears them, so no value carries over
 * into the next record. The scratch record itself never enters the map.
 */
#include "awFerloPresetContentHandler.h"

#include "awXMLConvert.h"
#include "awXMLSAXAttributes.h"

using awXML::attributeText;
using awXML::attributeValue;

awFerloPresetContentHandler::awFerloPresetContentHandler() : m_scratch(awString::IString(L"Unnamed")) {}

void awFerloPresetContentHandler::resetScratch()
{
    // This assignment leaves the scratch name as it is, so the name read from the file has to be
    // held apart in m_name.
    m_scratch = awFerloPreset(awString::IString(L"Unnamed"));
    m_name = awString::IString();
    m_baseName = awString::IString();
    m_groupName = awString::IString();
}

bool awFerloPresetContentHandler::startDocument()
{
    resetScratch();
    return true;
}

bool awFerloPresetContentHandler::startElement(const awString::IString&, const awString::IString& localName,
                                               const awString::IString&, const awXML::SAXAttributes& attributes)
{
    if (awXML::StringIs(localName, L"ferloPresets")) {
        resetScratch();
    } else if (awXML::StringIs(localName, L"ferlo")) {
        m_name = attributeText(attributes, L"name");
        m_baseName = attributeText(attributes, L"baseColorName");
        m_groupName = attributeText(attributes, L"group");
        m_scratch.SetGroupName(m_groupName);
        m_scratch.SetBaseName(m_baseName);
    } else if (awXML::StringIs(localName, L"color")) {
        // Only the low 8 bits of each channel count.
        const auto channel = [&](const wchar_t* name) {
            // A missing channel counts as 0. The mask wraps larger numbers: 256 gives 0 and 300
            // gives 44.
            return static_cast<unsigned char>(awXML::StringToUnsignedInteger(attributeValue(attributes, name), 0) & 0xFFu);
        };
        m_scratch.Set(channel(L"r"), channel(L"g"), channel(L"b"), channel(L"a"));
    } else if (awXML::StringIs(localName, L"object")) {
        // Once this element is present, a missing enable attribute disables the record, whereas a
        // record without the element stays enabled.
        m_scratch.SetEnable(awXML::StringToBoolean(attributeValue(attributes, L"enable"), false));
        m_scratch.SetCmdID(awXML::StringToUnsignedInteger(attributeValue(attributes, L"cmdId"), 0));
    }
    return true;
}

bool awFerloPresetContentHandler::endElement(const awString::IString&, const awString::IString& localName,
                                             const awString::IString&)
{
    if (awXML::StringIs(localName, L"ferlo")) {
        awFerloPreset* record = awFerloPreset::sCreate(m_name, m_groupName, m_baseName);
        // sCreate changes only the group and base name of a record it finds, so the remaining
        // values are copied here; this is what lets a repeated name take the later ones.
        record->SetColor(m_scratch.GetColor());
        record->SetEnable(m_scratch.GetEnable());
        record->SetCmdID(m_scratch.GetCmdID());
        resetScratch();
    }
    return true;
}
