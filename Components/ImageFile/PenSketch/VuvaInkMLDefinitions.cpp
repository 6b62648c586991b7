/*
 * Reads the trace formats, brushes and contexts of a "definitions" element into InkMLDefinitions
 * and writes them back. Trace formats and brushes stand on their own, while a context refers to
 * one of each by "#" and its id. In memory those references are plain pointers into the lists of
 * InkMLDefinitions, so both lists are filled before the contexts are resolved. On writing, the
 * pointers turn into "#id" texts again.
 */
#include "VuvaInkMLDefinitions.h"

#include <cstring>

namespace Vuva {

namespace {

const char* trueOrFalse(bool flag)
{
    return flag ? "True" : "False";
}

// Accepts the "True" that trueOrFalse writes and the lower-case form. Other texts, such as "TRUE",
// "1" or an empty one, count as false.
bool isTrueText(const std::string& text)
{
    return text == "True" || text == "true";
}

void definitionsLog(const std::string& message, Logger::eLevel level)
{
    Logger::WriteLog("InkMLDefinitions", "DeSerialize", message.c_str(), level);
}

} // namespace

bool Brush::Serialize(TiXmlNode& node)
{
    TiXmlElement* self = AppendSelf(node);
    self->SetAttribute("id", id.c_str());
    // The id is an attribute of the brush, but the settings are text children of this inner
    // element. Their names must match those DeSerialize asks for, spelling and case included.
    TiXmlElement* values = AppendElement(*self, "annotationXML");
    AppendElementWithTextChild(*values, "color", color.value.c_str(), false);
    AppendElementWithTextChild(*values, "width", std::to_string(width.value).c_str(), false);
    AppendElementWithTextChild(*values, "height", std::to_string(height.value).c_str(), false);
    AppendElementWithTextChild(*values, "transparency", std::to_string(transparency.value).c_str(), false);
    AppendElementWithTextChild(*values, "antialiased", trueOrFalse(antialiased.value), false);
    AppendElementWithTextChild(*values, "fittocurve", trueOrFalse(fitToCurve.value), false);
    AppendElementWithTextChild(*values, "ignorePressure", trueOrFalse(ignorePressure.value), false);
    AppendElementWithTextChild(*values, "pentip", penTip.value.c_str(), false);
    return true;
}

// The id is stored before the inner element is looked for, so a brush that answers false may
// already carry its new id. InkMLDefinitions drops such a brush.
bool Brush::DeSerialize(const TiXmlNode& node)
{
    const TiXmlElement* element = node.ToElement();
    const char* idText = element ? element->Attribute("id") : nullptr;
    if (!idText)
        return false;
    id = idText;
    const TiXmlElement* values = element->FirstChildElement("annotationXML");
    if (!values)
        return false;
    // Each setting is overwritten with whatever GetChildVal answers, so the defaults of the class,
    // such as "Black" and a height of 10, do not survive a successful read.
    color = GetChildVal(*values, "color");
    width = static_cast<unsigned int>(Str2Int(GetChildVal(*values, "width").c_str()));
    height = static_cast<unsigned int>(Str2Int(GetChildVal(*values, "height").c_str()));
    transparency = static_cast<unsigned int>(Str2Int(GetChildVal(*values, "transparency").c_str()));
    antialiased = isTrueText(GetChildVal(*values, "antialiased"));
    fitToCurve = isTrueText(GetChildVal(*values, "fittocurve"));
    ignorePressure = isTrueText(GetChildVal(*values, "ignorePressure"));
    penTip = GetChildVal(*values, "pentip");
    return true;
}

const char* Channel::TypeName(Type type)
{
    // The enum's value is the index, so the order here must follow Type: DECIMAL is 1 and gives
    // "DECIMAL". The strings are static because callers keep only a pointer to their text. A value
    // outside 0 to 2 gives an empty name.
    static const std::string names[3] = {"INTEGER", "DECIMAL", "BOOLEAN"};
    const int index = static_cast<int>(type);
    return index >= 0 && index < 3 ? names[index].c_str() : "";
}

bool Channel::Serialize(TiXmlNode& node)
{
    // The type is written too (after the name), so that a written channel reads back.
    TiXmlElement* self = AppendSelf(node);
    // DeSerialize refuses a channel that lacks one of these five attributes, so all are written,
    // even at their default values.
    self->SetAttribute("name", name.value.c_str());
    self->SetAttribute("type", TypeName(type.value));
    self->SetAttribute("min", static_cast<int>(min.value));
    self->SetAttribute("max", static_cast<int>(max.value));
    self->SetAttribute("units", units.value.c_str());
    return true;
}

bool Channel::DeSerialize(const TiXmlNode& node)
{
    const TiXmlElement* element = node.ToElement();
    if (!element)
        return false;
    const char* text = element->Attribute("name");
    if (!text)
        return false;
    name = std::string(text);
    if (!(text = element->Attribute("type")))
        return false;
    // A name that matches none of the three is no failure: type keeps its earlier value, INTEGER
    // for a new channel, and reading goes on with "min".
    for (const Type t : {INTEGER, DECIMAL, BOOLEAN})
        if (std::strcmp(text, TypeName(t)) == 0)
            type = t;
    if (!(text = element->Attribute("min")))
        return false;
    min = Str2Int(text);
    if (!(text = element->Attribute("max")))
        return false;
    max = Str2Int(text);
    if (!(text = element->Attribute("units")))
        return false;
    units = std::string(text);
    return true;
}

bool TraceFormat::Serialize(TiXmlNode& node)
{
    TiXmlElement* self = AppendSelf(node);
    self->SetAttribute("id", id.c_str());
    for (Channel& channel : channels)
        channel.Serialize(*self);
    return true;
}

// Only a missing id fails the format. A channel that cannot be read is left out, so a format may
// end up with fewer channels than the file lists, or with none. Channels are added to those
// already held.
bool TraceFormat::DeSerialize(const TiXmlNode& node)
{
    const TiXmlElement* element = node.ToElement();
    const char* idText = element ? element->Attribute("id") : nullptr;
    if (!idText) {
        Logger::WriteLog("TraceFormat", "DeSerialize", "failed to find id attribute in Trace format tag",
                         Logger::WARNING);
        return false;
    }
    id = idText;
    // The trace format's own channels.
    const ChildQuery found(node, "channel");
    for (int i = 0; i < found.count(); ++i) {
        Channel channel;
        if (channel.DeSerialize(*found.node(i)))
            channels.push_back(channel);
    }
    return true;
}

bool InkMLDefinitions::Serialize(TiXmlNode& node)
{
    TiXmlElement* self = AppendSelf(node);
    for (TraceFormat& format : traceFormats)
        format.Serialize(*self);
    for (Brush& brush : brushes)
        brush.Serialize(*self);
    // A brush with id "b1" is written as brushRef="#b1". An empty id or a null pointer leaves its
    // attribute out. The pointers are followed here, so the brushes and trace formats must still
    // be in their lists.
    for (const TraceContext& context : contexts) {
        TiXmlElement* element = AppendElement(*self, "context");
        if (!context.id.empty())
            element->SetAttribute("id", context.id.c_str());
        if (context.brush.value)
            element->SetAttribute("brushRef", ("#" + context.brush.value->id).c_str());
        if (context.traceFormat.value)
            element->SetAttribute("traceFormatRef", ("#" + context.traceFormat.value->id).c_str());
    }
    return true;
}

// Trace formats and brushes are read first wherever they stand in the file, so a context may come
// before the brush it names. The lists are added to, not cleared.
bool InkMLDefinitions::DeSerialize(const TiXmlNode& node)
{
    const ChildQuery formats(node, "traceFormat");
    for (int i = 0; i < formats.count(); ++i) {
        TraceFormat format;
        if (format.DeSerialize(*formats.node(i)))
            traceFormats.push_back(format);
    }
    const ChildQuery brushNodes(node, "brush");
    for (int i = 0; i < brushNodes.count(); ++i) {
        Brush brush;
        if (brush.DeSerialize(*brushNodes.node(i)))
            brushes.push_back(brush);
    }
    const ChildQuery contextNodes(node, "context");
    for (int i = 0; i < contextNodes.count(); ++i) {
        const TiXmlElement& element = *contextNodes.node(i);
        const char* idText = element.Attribute("id");
        if (!idText) {
            definitionsLog("failed to find id attbiute for trace context", Logger::WARNING);
            return false;
        }
        // A reference is "#" and the id; without the attribute the id is empty.
        auto referencedId = [&element](const char* attribute, std::string& id) {
            const char* ref = element.Attribute(attribute);
            if (ref && ref[0] != '#') {
                definitionsLog(std::string("invalid ") + attribute + " value found", Logger::SEVERE);
                return false;
            }
            id = ref ? ref + 1 : "";
            return true;
        };
        std::string brushId, formatId;
        // The brush reference is checked first, and if it is invalid the trace format reference is
        // neither looked at nor logged.
        if (!referencedId("brushRef", brushId) || !referencedId("traceFormatRef", formatId))
            return false;
        Brush* brush = nullptr;
        // When several brushes share an id, the first one read wins; the same holds for trace
        // formats below.
        for (Brush& b : brushes)
            if (b.id == brushId) {
                brush = &b;
                break;
            }
        if (!brush) {
            definitionsLog("failed to find brush ref id, " + brushId, Logger::SEVERE);
            return false;
        }
        TraceFormat* format = nullptr;
        for (TraceFormat& f : traceFormats)
            if (f.id == formatId) {
                format = &f;
                break;
            }
        if (!format) {
            definitionsLog("failed to find trace format ref id,  " + formatId, Logger::SEVERE);
            return false;
        }
        // The context owns neither object: both pointers lead into the deques of this
        // InkMLDefinitions. Adding at the end keeps them valid, but removing or reordering brushes
        // or trace formats would leave contexts pointing at the wrong entry or at none.
        TraceContext context;
        context.traceFormat = format;
        context.brush = brush;
        context.id = idText;
        contexts.push_back(context);
    }
    return true;
}

} // namespace Vuva
