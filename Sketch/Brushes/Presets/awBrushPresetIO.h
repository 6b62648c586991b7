#pragma once
// A brush preset stored as XML: a run of six kinds of empty sibling elements ("strokeParameters",
// "brushParameters", "mediaType", one "metaParameter" per entry, then "personalized" and
// "customBrush" when the preset has a personal name or icon, or a texture). The preset file and
// brush exports wrap the run in their own elements; awBrushPresetContentHandler reads it back.
//
// Floats are written "%.6f" in the C locale, so files read the same under every user locale.

class awBrushPreset;
namespace awXML {
class XMLFileWriter;
}

class awBrushPresetIO {
public:
    awBrushPresetIO() = delete;

    // Appends the run for preset to the element open in writer. The eraser flag is not stored.
    static void writeOne(awXML::XMLFileWriter& writer, const awBrushPreset& preset);
};
