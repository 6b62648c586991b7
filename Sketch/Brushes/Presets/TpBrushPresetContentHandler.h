#pragma once
// Rebuilds a brush library from its file while it is parsed: groups (merged by name when loading,
// always new when importing), brushes with both their settings, and the quick list. Brushes found
// outside any group go into a new group. A stored id that no fresh id could follow (2147483647 or
// more, which "-1" also becomes) is given a fresh id once the whole file is read.

#include "awXMLSAXContentHandler.h"

#include "TpBrushPreset.h"

#include "awReference.h"

#include <utility>
#include <vector>

class TpBrushPresets;

class TpBrushPresetContentHandler : public awXML::SAXContentHandler {
public:
    TpBrushPresetContentHandler(TpBrushPresets& library, bool import);
    ~TpBrushPresetContentHandler() override;

    bool startDocument() override;
    bool endDocument() override;
    bool startElement(const awString::IString& uri, const awString::IString& localName,
                      const awString::IString& qName, const awXML::SAXAttributes& attributes) override;
    bool endElement(const awString::IString& uri, const awString::IString& localName,
                    const awString::IString& qName) override;

    // The root element was read and its version accepted.
    bool acceptedRoot() const { return m_acceptedRoot; }

private:
    void resetState();
    void endBrush();

    TpBrushPresets& m_library;
    bool m_import;
    bool m_acceptedRoot = false;
    int m_group = -1;
    aw::Reference<TpBrushPreset> m_brush;
    awBrushPreset* m_target = nullptr;
    awBrushPreset* m_defaultTarget = nullptr;
    bool m_inDefault = false;
    bool m_inQuickGroup = false;
    // Brushes whose stored ids are renumbered at the end: (group, brush).
    std::vector<std::pair<int, aw::Reference<TpBrushPreset>>> m_renumbered;
};
