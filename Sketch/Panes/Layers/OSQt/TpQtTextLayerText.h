#pragma once
// A text layer's text and Qt's rich text: each run becomes text in its style (the font family at
// the run's point size, bold, italic, underline, strike-out, the colour), and back, each stretch
// of text in one style becomes a run. A style whose family is empty or unknown takes the
// application's font family. Main thread (Qt's fonts).

#include "awReference.h"

#include <QTextDocument>

class LayerTextObj;

namespace TpQtTextLayerText {

// The document holds text's runs; with no text or no runs, one space in the application's font
// at 36 points, opaque black.
void fill(QTextDocument& document, const LayerTextObj* text);
// A new text object of the document's runs (paragraphs joined by "\n"), scales 1, rotation 0,
// pivot (0, 0); an empty document gives an object without runs. Colour components within 0.0001
// of 0 or 1 become 0 or 1; font names are cut to 99 bytes; the character set is 0.
aw::Reference<LayerTextObj> toText(const QTextDocument& document);

} // namespace TpQtTextLayerText
