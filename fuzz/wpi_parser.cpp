// The WPI parser over any bytes, as a file. A loaded document holds no empty layer or stroke,
// no more points than the file has coordinate packets (memory in proportion to the input), and
// every point inside its layer's and the document's binding rectangle.

#include "FuzzInputFile.h"
#include "PenSketch/VuvaWpi.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The log would only slow the run down.
    Vuva::Logger::_level = -1;
    FuzzInputFile input("vq-fuzz-wpi-", data, size);
    if (!input.ok())
        return 0;
    Vuva::WpiParser parser(input.path().c_str());
    const Vuva::WpiDocument& document = *parser.document();
    std::size_t points = 0;
    const Vuva::Point& low = document.bindingRectangle.minCorner.value;
    const Vuva::Point& high = document.bindingRectangle.maxCorner.value;
    for (const Vuva::Layer& layer : document.elements) {
        if (layer.elements.empty())
            __builtin_trap();
        const Vuva::Point& layerLow = layer.bindingRectangle.minCorner.value;
        const Vuva::Point& layerHigh = layer.bindingRectangle.maxCorner.value;
        for (const Vuva::Stroke& stroke : layer.elements) {
            if (stroke.elements.empty())
                __builtin_trap();
            for (const Vuva::Point& p : stroke.elements) {
                ++points;
                const double x = p.x.value, y = p.y.value;
                if (x < layerLow.x.value || y < layerLow.y.value || x > layerHigh.x.value || y > layerHigh.y.value ||
                    x < low.x.value || y < low.y.value || x > high.x.value || y > high.y.value)
                    __builtin_trap();
            }
        }
    }
    if (points > size / 6)
        __builtin_trap();
    return 0;
}
