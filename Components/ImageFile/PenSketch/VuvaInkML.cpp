/*
 * Turns an InkML file into a tree of layers, strokes and points, and such a tree back into a file.
 * On reading, DocumentReader hands its path to DocumentSerializer::DeSerialize, which checks the
 * raw bytes, parses them, checks the counts on the parsed tree and only then fills the model. Each
 * level has a serializer that holds a reference to the object it fills, while the level above
 * creates that object and adds it to its own list. Writing walks the same levels, so both
 * directions must agree on element names, attributes and the order of a point's values.
 */
#include "VuvaInkML.h"

#include "awOSFileReplacement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

namespace Vuva {

namespace {

// A later annotation of the same type replaces an earlier one, and entries already in the map stay
// unless their type turns up again. One without text is kept as an empty string.
void inkAnnotationsInto(const TiXmlNode& context, std::map<std::string, std::string>& annotations)
{
    const ChildQuery found(context, "annotation");
    for (int i = 0; i < found.count(); ++i) {
        const TiXmlElement& element = *found.node(i);
        const char* type = element.Attribute("type");
        if (!type)
            continue;
        const char* text = element.GetText();
        annotations[type] = text ? text : "";
    }
}

// Written in the map's sorted order of types, which need not be the order they had in the file
// that was read.
void inkAnnotationsOut(TiXmlNode& node, const std::map<std::string, std::string>& annotations)
{
    for (const auto& [type, text] : annotations)
        IXmlSerializable::AppendElementWithTextChild(node, "annotation", text.c_str(), false)
            ->SetAttribute("type", type.c_str());
}

// The deepest element nesting of an XML text, read as the XML parser reads it: quoted
// attribute values, comments, CDATA sections, declarations and other "<!" or "<?" markup do not
// count. It stops counting once past limit.
int inkNestingDepth(const std::string& text, int limit)
{
    // A self-closing element adds no level: "<a><b/></a>" gives 1, "<a><b></b></a>" gives 2. As
    // depth grows by one at a time, the result is at most limit + 1.
    int depth = 0, deepest = 0;
    const std::size_t n = text.size();
    // Answers npos when the end mark is missing, which ends the scan with the depth found so far.
    auto skipPast = [&text](std::size_t from, const char* end) {
        const std::size_t at = text.find(end, from);
        return at == std::string::npos ? std::string::npos : at + std::strlen(end);
    };
    std::size_t i = 0;
    while (i < n && deepest <= limit) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        // Comments and CDATA must be tested before the general "<!" case: they may hold a '>' of
        // their own, and stopping there would count the tags inside them as elements.
        if (text.compare(i, 4, "<!--") == 0) {
            i = skipPast(i + 4, "-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            i = skipPast(i + 9, "]]>");
        } else if (i + 1 < n && (text[i + 1] == '!' || text[i + 1] == '?')) {
            i = skipPast(i + 2, ">");
        } else if (i + 1 < n && text[i + 1] == '/') {
            // Held at zero, so that surplus closing tags cannot go negative and hide the depth of
            // elements opened later.
            depth = std::max(0, depth - 1);
            i = skipPast(i + 2, ">");
        } else {
            // An opening tag: its quoted values may hold '>' and "/>".
            std::size_t j = i + 1;
            while (j < n && text[j] != '>') {
                if (text[j] == '"' || text[j] == '\'') {
                    const std::size_t close = text.find(text[j], j + 1);
                    j = close == std::string::npos ? n : close + 1;
                } else {
                    ++j;
                }
            }
            // A tag cut off by the end of the text, or by a quote that never closes, still counts
            // as opened. Otherwise a '/' just before the '>' marks the element as self-closing.
            if (j >= n || text[j - 1] != '/')
                deepest = std::max(deepest, ++depth);
            i = j >= n ? std::string::npos : j + 1;
        }
        if (i == std::string::npos)
            break;
    }
    return deepest;
}

// The file's bytes, refused (false, why set) when it is not a regular file or holds more than
// kMaxFileBytes: a larger file is no pen sketch, and its parsed tree would take many times its
// size. Nothing past the limit is read.
bool inkReadFile(const char* path, std::string& bytes, std::string& why)
{
    if (!path) {
        why = "it cannot be opened";
        return false;
    }
    if (awOS::readRegularFile(path, DocumentSerializer::kMaxFileBytes, bytes, &why))
        return true;
    // Matches the exact wording readRegularFile uses for a file over the limit, here "it is larger
    // than 33554432 bytes". With any other wording the reason is passed on without the addition.
    if (why == "it is larger than " + std::to_string(DocumentSerializer::kMaxFileBytes) + " bytes")
        why += ", the most an InkML pen sketch may take";
    return false;
}

// The first limit of SketchLimits the parsed document passes, as the cause; empty within them.
// Counted on the tree as DeSerialize reads it, before any point is made.
std::string inkPastLimits(const TiXmlElement& ink)
{
    // Strokes and points are summed over all layers, not per layer. Each counter is raised before
    // it is compared, so a sketch holding exactly the maximum passes.
    std::size_t layers = 0, strokes = 0, points = 0;
    for (const TiXmlElement* group = ink.FirstChildElement("tracegroup"); group;
         group = group->NextSiblingElement("tracegroup")) {
        if (++layers > SketchLimits::kMaxLayers)
            return SketchLimits::sLimitCause(SketchLimits::kMaxLayers, "layers");
        for (const TiXmlElement* trace = group->FirstChildElement("trace"); trace;
             trace = trace->NextSiblingElement("trace")) {
            if (++strokes > SketchLimits::kMaxStrokes)
                return SketchLimits::sLimitCause(SketchLimits::kMaxStrokes, "strokes");
            // Looks at the first child only, as StrokeSerializer::DeSerialize does. Traces and
            // groups which are later skipped for a missing contextRef or an unfit id are counted
            // too, so the count can exceed what is kept.
            const TiXmlNode* text = trace->FirstChild();
            if (!text)
                continue;
            // The points are the pieces between commas that hold anything (tokenize's count).
            bool inPiece = false;
            for (const char c : text->ValueStr()) {
                if (c == ',') {
                    inPiece = false;
                } else if (!inPiece) {
                    inPiece = true;
                    if (++points > SketchLimits::kMaxPoints)
                        return SketchLimits::sLimitCause(SketchLimits::kMaxPoints, "pen points");
                }
            }
        }
    }
    return {};
}

} // namespace

// The values carry no names, so their order here must stay the one DeSerialize assigns by
// position.
bool PointSerializer::Serialize(std::string& text)
{
    std::ostringstream out;
    out << m_point.x.value << ' ' << m_point.y.value << ' ' << m_point.z.value << ' ' << m_point.pressure.value << ' '
        << m_point.tiltX.value << ' ' << m_point.tiltY.value << ' ' << m_point.timestamp.value;
    text = out.str();
    return true;
}

// Values are taken by position as far as they go: "10 20" sets x and y and leaves the other fields
// as the point held them. Values after the seventh are ignored.
bool PointSerializer::DeSerialize(const std::string& text)
{
    std::vector<std::string> values;
    tokenize(text, values, " \t\r\n");
    const std::size_t n = values.size();
    if (n > 0)
        m_point.x = static_cast<double>(Str2Int(values[0].c_str()));
    if (n > 1)
        m_point.y = static_cast<double>(Str2Int(values[1].c_str()));
    if (n > 2)
        m_point.z = static_cast<double>(Str2Int(values[2].c_str()));
    if (n > 3)
        m_point.pressure = static_cast<unsigned int>(Str2Int(values[3].c_str()));
    if (n > 4)
        m_point.tiltX = Str2Int(values[4].c_str());
    if (n > 5)
        m_point.tiltY = Str2Int(values[5].c_str());
    if (n > 6)
        m_point.timestamp = static_cast<std::uint32_t>(Str2Int(values[6].c_str()));
    return n > 0;
}

bool StrokeSerializer::Serialize(TiXmlNode& node)
{
    std::string text;
    for (Point& point : m_stroke.elements) {
        std::string one;
        PointSerializer(point).Serialize(one);
        // A written point is never empty, so an empty text means the first point. Commas therefore
        // stand only between points.
        if (!text.empty())
            text += ',';
        text += one;
    }
    AppendElementWithTextChild(node, GetNode().c_str(), text.c_str(), false)->SetAttribute("contextRef", m_context.c_str());
    return true;
}

bool StrokeSerializer::DeSerialize(const TiXmlNode& node)
{
    const TiXmlNode* first = node.FirstChild();
    if (!first)
        return false;
    std::vector<std::string> pieces;
    tokenize(first->ValueStr(), pieces, ",");
    for (const std::string& piece : pieces) {
        // A piece of nothing but blanks still becomes a point with its initial values, because the
        // answer is ignored. That matches inkPastLimits, which counts such a piece as well.
        Point point;
        (void)PointSerializer(point).DeSerialize(piece);
        m_stroke.addElement(point);
    }
    const TiXmlElement* element = node.ToElement();
    // Checked after the points are added, so a stroke can hold points even when the answer is
    // false; the caller must drop it.
    const char* context = element ? element->Attribute("contextRef") : nullptr;
    if (!context)
        return false;
    m_context = context;
    return true;
}

bool LayerSerializer::Serialize(TiXmlNode& node)
{
    TiXmlElement* self = AppendSelf(node);
    self->SetAttribute("id", ("layer" + Int2Str(m_index)).c_str());
    inkAnnotationsOut(*self, m_layer.annotations);
    for (Stroke& stroke : m_layer.elements)
        StrokeSerializer(stroke, "#default-context").Serialize(*self);
    return true;
}

bool LayerSerializer::DeSerialize(const TiXmlNode& node)
{
    const TiXmlElement* element = node.ToElement();
    const char* id = element ? element->Attribute("id") : nullptr;
    // "layer3" gives index 3. An unfit id answers true before any trace or annotation is read, so
    // the group still takes its place among the layers.
    if (!id || std::string(id).compare(0, 5, "layer") != 0)
        return true;
    m_index = Str2Int(id + 5);
    const ChildQuery traces(node, "trace");
    for (int i = 0; i < traces.count(); ++i) {
        Stroke stroke;
        // The "none" given here is replaced by the trace's contextRef, which stays in this
        // temporary serializer and is not stored in the stroke. On writing, each stroke gets
        // "#default-context".
        if (StrokeSerializer(stroke, "none").DeSerialize(*traces.node(i)))
            m_layer.addElement(stroke);
    }
    inkAnnotationsInto(node, m_layer.annotations);
    return true;
}

bool DocumentSerializer::Serialize(const char* path, InkMLDefinitions& definitions)
{
    TiXmlDocument xml;
    // The document takes ownership of the linked node and frees it.
    xml.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* ink = IXmlSerializable::AppendElement(xml, "ink");
    definitions.Serialize(*ink);
    inkAnnotationsOut(*ink, m_document.annotations);
    // Ids are numbered afresh by position: the third layer is written as "layer2" whatever id it
    // was read with.
    int index = 0;
    for (Layer& layer : m_document.elements)
        LayerSerializer("tracegroup", layer, index++).Serialize(*ink);
    // A null path still builds the whole tree but answers false, as does a file that cannot be
    // written.
    return path && xml.SaveFile(path);
}

// Every failure returns before the document or the definitions are touched. The lists are not
// cleared first, so reading twice into one document adds the second file's layers to the first's.
bool DocumentSerializer::DeSerialize(const char* path, InkMLDefinitions& definitions)
{
    // Texts are taken byte for byte, whatever the declaration says: the parser's UTF-8 mode
    // reads a byte that is no proper UTF-8 as the start of a longer sequence and loses what
    // follows, so a text read and written back would not read again.
    static const char utf8Mark[] = "\xEF\xBB\xBF";
    std::string bytes;
    TiXmlDocument xml;
    m_failure.clear();
    bool parsed = inkReadFile(path, bytes, m_failure);
    // The scan must come before the parse, as it is the only check on nesting. Its answer never
    // passes 201 here, which is enough for the comparison.
    if (parsed && inkNestingDepth(bytes, kMaxElementDepth) > kMaxElementDepth) {
        m_failure = "its elements are nested more than " + std::to_string(kMaxElementDepth) + " deep";
        parsed = false;
    }
    if (parsed) {
        const std::size_t start = bytes.compare(0, 3, utf8Mark) == 0 ? 3 : 0;
        xml.Parse(bytes.c_str() + start, nullptr, TIXML_ENCODING_LEGACY);
        parsed = !xml.Error();
        if (!parsed)
            m_failure = "it is no InkML pen sketch that can be read (not well-formed XML)";
    }
    if (!parsed) {
        Logger::WriteLog("DocumentSerializer", "DeSerialize", "failed to load document from file ", Logger::WARNING);
        return false;
    }
    const TiXmlElement* ink = xml.FirstChildElement("ink");
    if (!ink) {
        Logger::WriteLog("DocumentSerializer", "DeSerialize", "invalid doc format - no ink tag found ",
                         Logger::WARNING);
        m_failure = "it is no InkML pen sketch that can be read (no \"ink\" element)";
        return false;
    }
    // An empty answer also clears m_failure for the successful return. From here on nothing makes
    // the read fail.
    m_failure = inkPastLimits(*ink);
    if (!m_failure.empty()) {
        Logger::WriteLog("DocumentSerializer", "DeSerialize", "the sketch is past its limits", Logger::WARNING);
        return false;
    }
    // The answer is ignored: without definitions, or with faulty ones, the strokes are still read.
    if (const TiXmlElement* defs = ink->FirstChildElement("definitions"))
        (void)definitions.DeSerialize(*defs);
    const ChildQuery groups(*ink, "tracegroup");
    for (int i = 0; i < groups.count(); ++i) {
        Layer layer;
        if (LayerSerializer("tracegroup", layer, 0).DeSerialize(*groups.node(i)))
            m_document.addElement(layer);
    }
    inkAnnotationsInto(*ink, m_document.annotations);
    // Set last, because this flag is what DocumentReader::readDocFromFile answers instead of the
    // serializer's own result.
    m_document.loaded = true;
    return true;
}

// The serializer keeps a reference to the document, so m_document must stay declared before
// m_serializer: members are built in declaration order. A null path becomes an empty one.
DocumentReader::DocumentReader(const char* path)
    : m_path(path ? path : ""), m_document(new Document), m_definitions(new InkMLDefinitions),
      m_serializer(*m_document)
{
}

bool DocumentReader::readDocFromFile()
{
    (void)m_serializer.DeSerialize(m_path.c_str(), *m_definitions);
    return m_document->loaded.value;
}

} // namespace Vuva
