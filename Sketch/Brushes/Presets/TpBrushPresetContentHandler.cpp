/*
 * Builds library content from parser events, keeping the open group, the open brush and the block
 * being read as state between calls. A brush is filled element by element and reaches the library
 * at its end tag, when its id is known. Ids too high to continue from wait in a list until
 * endDocument. The same handler serves loading and importing; the import flag decides whether
 * groups merge and whether ids and group capacities come from the file.
 */
#include "TpBrushPresetContentHandler.h"

#include "TpBrushPresets.h"
#include "awBrushPresetContentHandler.h"

#include "awXMLConvert.h"
#include "awXMLSAXAttributes.h"

namespace {

using awString::IString;

using awXML::attributeText;
using awXML::attributeValue;

// A group's capacity when the file gives none, or none that holds a brush.
constexpr int kStoredMaxCount = 18;

} // namespace

TpBrushPresetContentHandler::TpBrushPresetContentHandler(TpBrushPresets& library, bool import)
    : m_library(library), m_import(import)
{
}

TpBrushPresetContentHandler::~TpBrushPresetContentHandler() = default;

void TpBrushPresetContentHandler::resetState()
{
    m_group = -1;
    m_brush = aw::Reference<TpBrushPreset>();
    m_target = nullptr;
    m_defaultTarget = nullptr;
    m_inDefault = false;
    m_inQuickGroup = false;
}

bool TpBrushPresetContentHandler::startDocument()
{
    resetState();
    m_acceptedRoot = false;
    m_renumbered.clear();
    return true;
}

bool TpBrushPresetContentHandler::endDocument()
{
    // Numbered after every other brush of the file, so no fresh id can run into a stored one.
    for (auto& [group, brush] : m_renumbered)
        m_library.addBrush(group, brush.get(), true);
    m_renumbered.clear();
    return true;
}

bool TpBrushPresetContentHandler::startElement(const IString&, const IString& localName, const IString&,
                                               const awXML::SAXAttributes& attributes)
{
    if (awXML::StringIs(localName, L"brushPresets")) {
        resetState();
        const IString version = attributeValue(attributes, L"version");
        // Only these two versions are accepted; a missing version attribute is refused like an
        // unknown one.
        m_acceptedRoot = version.compare(IString(L"1.2")) == 0 || version.compare(IString(L"1.3")) == 0;
        return m_acceptedRoot;
    }
    if (awXML::StringIs(localName, L"groups")) {
        m_group = 0;
    } else if (awXML::StringIs(localName, L"group")) {
        int index = -1;
        m_library.addGroup(attributeText(attributes, L"name"), index, !m_import);
        m_group = index;
        // Anything but an explicit "false" or "no" keeps the group folded.
        m_library.collapseGroup(index, awXML::StringToBoolean(attributeValue(attributes, L"collapsed"), true));
        m_library.setGroupDisplayName(index, attributeText(attributes, L"displayName"));
        if (!m_import) {
            // A missing capacity, or one below 1 such as "0" or "-3", becomes 18. An import skips
            // this step, so the file's capacity is not applied.
            const int maxCount = awXML::StringToInteger(attributeValue(attributes, L"maxCount"), kStoredMaxCount);
            m_library.setBrushMaxCount(index, maxCount >= 1 ? maxCount : kStoredMaxCount);
        }
    } else if (awXML::StringIs(localName, L"brush")) {
        m_brush = aw::Reference<TpBrushPreset>(new TpBrushPreset);
        m_brush->setName(attributeText(attributes, L"name"));
        const IString displayName = attributeText(attributes, L"displayName");
        if (displayName.length() != 0)
            m_brush->setDisplayName(displayName);
        // Both pointers point into the brush held by m_brush, so they must be cleared whenever
        // that reference is dropped, as endBrush and resetState do.
        m_target = &m_brush->getPreset();
        m_defaultTarget = &m_brush->getPresetDefault();
        m_inDefault = false;
    } else if (awXML::StringIs(localName, L"default")) {
        m_inDefault = true;
    } else if (awXML::StringIs(localName, L"quickGroup")) {
        m_inQuickGroup = true;
    } else if (awXML::StringIs(localName, L"cmdId")) {
        if (m_inQuickGroup)
            m_library.addQuickBrush(awXML::StringToUnsignedInteger(attributeValue(attributes, L"value"), 0));
    } else {
        // Any other element is taken as a setting: of the factory settings inside a default block,
        // otherwise of the current ones. Outside a brush the target is null.
        awBrushPresetContentHandler::readPresetElement(localName, attributes, m_inDefault ? m_defaultTarget : m_target);
    }
    return true;
}

void TpBrushPresetContentHandler::endBrush()
{
    if (m_brush) {
        // The new group stays the open one, so several loose brushes in a row share it instead of
        // getting a group each.
        if (m_group < 0) {
            int index = -1;
            m_library.addGroup(IString(), index, false);
            m_group = index;
        }
        // Only loading needs the detour. An import asks addBrush for fresh ids anyway, so its
        // brushes go in at once.
        if (!m_import && m_brush->getId() >= TpBrushPresets::kIdLimit)
            m_renumbered.emplace_back(m_group, m_brush);
        else
            m_library.addBrush(m_group, m_brush.get(), m_import);
    }
    m_brush = aw::Reference<TpBrushPreset>();
    m_target = nullptr;
    m_defaultTarget = nullptr;
    m_inDefault = false;
}

bool TpBrushPresetContentHandler::endElement(const IString&, const IString& localName, const IString&)
{
    if (awXML::StringIs(localName, L"group")) {
        m_group = -1;
    } else if (awXML::StringIs(localName, L"brush")) {
        endBrush();
    } else if (awXML::StringIs(localName, L"default")) {
        m_inDefault = false;
        // Dropped after the first block, so a second default block in the same brush has no target
        // and cannot replace the factory settings.
        m_defaultTarget = nullptr;
    } else if (awXML::StringIs(localName, L"quickGroup")) {
        m_inQuickGroup = false;
    }
    return true;
}
