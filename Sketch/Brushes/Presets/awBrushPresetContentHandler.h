#pragma once
// Reads the elements of a stored brush preset (awBrushPresetIO) back into a preset. Each reader
// takes the attributes of one element and assigns every field that element covers: an absent or
// unreadable value (and a number that is not finite, such as "1e39") takes that field's default.
// A null preset makes every reader do nothing. Attribute names compare ignoring case.

#include "awStringIString.h"

class awBrushPreset;
namespace awXML {
class SAXAttributes;
}

class awBrushPresetContentHandler {
public:
    awBrushPresetContentHandler() = delete;

    static void readStrokeParams(const awXML::SAXAttributes& attributes, awBrushPreset* preset);
    static void readBrushParams(const awXML::SAXAttributes& attributes, awBrushPreset* preset);
    static void readMediaType(const awXML::SAXAttributes& attributes, awBrushPreset* preset);
    static void readMetaParams(const awXML::SAXAttributes& attributes, awBrushPreset* preset);
    static void readPersonalizedIcon(const awXML::SAXAttributes& attributes, awBrushPreset* preset);
    static void readTextureInfo(const awXML::SAXAttributes& attributes, awBrushPreset* preset);

    // Hands an element of the run to its reader by its local name (any case); false, reading
    // nothing, for any other element. Documents that wrap presets dispatch through this.
    static bool readPresetElement(const awString::IString& localName, const awXML::SAXAttributes& attributes,
                                  awBrushPreset* preset);
};
