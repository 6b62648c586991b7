// The InkML reader (TinyXML's parse included) over any bytes, as a file. A loaded document holds
// no more points than the file has bytes (memory in proportion to the input), the contexts point
// into their own definitions, and writing the document back and reading it again keeps its
// layers.

#include "FuzzInputFile.h"
#include "PenSketch/VuvaInkML.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Vuva::Logger::_level = -1;
    FuzzInputFile input("vq-fuzz-inkml-", data, size);
    if (!input.ok())
        return 0;
    Vuva::DocumentReader reader(input.path().c_str());
    if (!reader.readDocFromFile())
        return 0;
    Vuva::Document& document = *reader.document();
    Vuva::InkMLDefinitions& definitions = *reader.definitions();
    std::size_t points = 0;
    for (const Vuva::Layer& layer : document.elements)
        for (const Vuva::Stroke& stroke : layer.elements)
            points += stroke.elements.size();
    if (points > size)
        __builtin_trap();
    for (const Vuva::TraceContext& context : definitions.contexts) {
        bool brushFound = false, formatFound = false;
        for (const Vuva::Brush& brush : definitions.brushes)
            brushFound = brushFound || &brush == context.brush.value;
        for (const Vuva::TraceFormat& format : definitions.traceFormats)
            formatFound = formatFound || &format == context.traceFormat.value;
        if (!brushFound || !formatFound)
            __builtin_trap();
    }

    const std::string written = input.path() + ".out";
    if (Vuva::DocumentSerializer(document).Serialize(written.c_str(), definitions)) {
        Vuva::DocumentReader again(written.c_str());
        if (!again.readDocFromFile() || again.document()->elements.size() != document.elements.size())
            __builtin_trap();
    }
    std::remove(written.c_str());
    return 0;
}
