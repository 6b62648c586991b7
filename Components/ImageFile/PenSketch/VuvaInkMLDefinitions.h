#pragma once
// The "definitions" element of an InkML pen file: trace formats (what a trace's values stand
// for), brushes, and contexts that pair a trace format with a brush. Read and written with the
// document (VuvaInkML.h); the importer draws only the document.

#include "VuvaModel.h"
#include "VuvaXml.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Vuva {

class Brush : public IXmlSerializable {
public:
    Brush() : IXmlSerializable("brush") {}
    bool Serialize(TiXmlNode& node) override;
    // False without an "id" or an "annotationXML" child; the values come from the brush's own
    // "annotationXML".
    bool DeSerialize(const TiXmlNode& node) override;

    Property<std::string> color{std::string("Black")};
    Property<unsigned int> width{1u};
    Property<unsigned int> height{10u};
    Property<unsigned int> transparency{100u};
    Property<bool> antialiased{false};
    Property<bool> fitToCurve{true};
    Property<bool> ignorePressure{true};
    Property<std::string> penTip{std::string("Ball")};
    std::string id = "none";
};

class Channel : public IXmlSerializable {
public:
    enum Type { INTEGER = 0, DECIMAL = 1, BOOLEAN = 2 };

    Channel() : IXmlSerializable("channel") {}
    bool Serialize(TiXmlNode& node) override;
    // Reads "name", "type", "min", "max", "units" in order; false at the first one missing,
    // keeping those before it.
    bool DeSerialize(const TiXmlNode& node) override;

    static const char* TypeName(Type type);

    Property<std::string> name{std::string("none")};
    Property<Type> type{INTEGER};
    Property<std::int32_t> min{0};
    Property<std::int32_t> max{0};
    Property<std::string> units{std::string("0.01mm")};
};

class TraceFormat : public IXmlSerializable {
public:
    explicit TraceFormat(std::string id = std::string()) : IXmlSerializable("traceFormat"), id(std::move(id)) {}
    bool Serialize(TiXmlNode& node) override;
    bool DeSerialize(const TiXmlNode& node) override;

    std::vector<Channel> channels;
    std::string id;
};

struct TraceContext {
    Property<TraceFormat*> traceFormat{nullptr};
    Property<Brush*> brush{nullptr};
    std::string id;
};

class InkMLDefinitions : public IXmlSerializable {
public:
    InkMLDefinitions() : IXmlSerializable("definitions") {}
    InkMLDefinitions(const InkMLDefinitions&) = delete;
    InkMLDefinitions& operator=(const InkMLDefinitions&) = delete;

    bool Serialize(TiXmlNode& node) override;
    // Faulty trace formats and brushes are skipped; a faulty context ends the contexts (logged)
    // and answers false, keeping what was read before it.
    bool DeSerialize(const TiXmlNode& node) override;

    // Deques, so that the contexts' pointers stay valid as the lists grow.
    std::deque<Brush> brushes;
    std::deque<TraceFormat> traceFormats;
    std::deque<TraceContext> contexts;
};

} // namespace Vuva
