#pragma once
// InkML pen files (WAC): read into a pen document and its definitions, and written back.
//
//   <ink>
//     <definitions>...</definitions>              trace formats, brushes, contexts
//     <annotation type="...">text</annotation>    the document's annotations
//     <tracegroup id="layer0">                     one per layer
//       <annotation type="...">text</annotation>
//       <trace contextRef="#default-context">x y z pressure tiltX tiltY time, x y ...</trace>
//     </tracegroup>
//   </ink>
//
// A trace's values are read as decimal integers (the leading integer part of each), as many as
// a point holds; the rest stay 0. Faulty tracegroups, traces and annotations are skipped, never
// failing the document; only a file that is not XML or has no "ink" element fails (logged), or
// one that is not a regular file (opened without waiting: a FIFO is refused at once), is larger
// than kMaxFileBytes or holds more than SketchLimits allow.

#include "VuvaInkMLDefinitions.h"
#include "VuvaModel.h"
#include "VuvaXml.h"

#include <string>

namespace Vuva {

class PointSerializer {
public:
    explicit PointSerializer(Point& point) : m_point(point) {}
    // "x y z pressure tiltX tiltY timestamp", x, y and z as a stream prints a double.
    bool Serialize(std::string& text);
    // True when the piece held at least one value.
    bool DeSerialize(const std::string& text);

private:
    Point& m_point;
};

class StrokeSerializer : public IXmlSerializable {
public:
    StrokeSerializer(Stroke& stroke, std::string context)
        : IXmlSerializable("trace"), m_stroke(stroke), m_context(std::move(context))
    {
    }
    bool Serialize(TiXmlNode& node) override;
    // False without text or without "contextRef": the stroke is then not added.
    bool DeSerialize(const TiXmlNode& node) override;
    const std::string& context() const { return m_context; }

private:
    Stroke& m_stroke;
    std::string m_context;
};

class LayerSerializer : public IXmlSerializable {
public:
    LayerSerializer(std::string name, Layer& layer, int index)
        : IXmlSerializable(std::move(name)), m_layer(layer), m_index(index)
    {
    }
    bool Serialize(TiXmlNode& node) override;
    // Always true: a tracegroup without an id "layer<n>" stays an empty layer.
    bool DeSerialize(const TiXmlNode& node) override;
    int index() const { return m_index; }

private:
    Layer& m_layer;
    int m_index;
};

class DocumentSerializer {
public:
    explicit DocumentSerializer(Document& document) : m_document(document) {}
    virtual ~DocumentSerializer() = default;
    virtual bool Serialize(const char* path, InkMLDefinitions& definitions);
    virtual bool DeSerialize(const char* path, InkMLDefinitions& definitions);

    // Deeper nesting is refused before the XML parser sees it, whose recursion would otherwise
    // follow the file's depth.
    static constexpr int kMaxElementDepth = 200;
    // A file larger than this is refused unread: pen sketches take a few megabytes at most, and
    // the parsed tree of a file of small elements takes tens of times the file's size.
    static constexpr std::size_t kMaxFileBytes = std::size_t(32) << 20;

    // Why the last DeSerialize failed, for the person opening the file ("it is a FIFO"); empty
    // after a success.
    const std::string& failure() const { return m_failure; }

private:
    Document& m_document;
    std::string m_failure;
};

class DocumentReader {
public:
    explicit DocumentReader(const char* path);
    // Answers the document's loaded flag.
    bool readDocFromFile();
    // Why the read failed (DocumentSerializer::failure).
    const std::string& failure() const { return m_serializer.failure(); }

    const SmartPointer<Document>& document() const { return m_document; }
    const SmartPointer<InkMLDefinitions>& definitions() const { return m_definitions; }

private:
    std::string m_path;
    SmartPointer<Document> m_document;
    SmartPointer<InkMLDefinitions> m_definitions;
    DocumentSerializer m_serializer;
};

} // namespace Vuva
