#pragma once
// What the InkML side of the pen-sketch library needs over TinyXML: the base of the objects
// that map to one XML element, the child-element queries they read with, and the text helpers.
//
// The queries are the one form the readers use: the child elements of a context node that have
// a given name, in document order, never the whole document's.

#include <tinyxml.h>

#include <string>
#include <vector>

namespace Vuva {

// The child elements of context named name, in document order.
class ChildQuery {
public:
    ChildQuery(const TiXmlNode& context, const char* name);
    int count() const { return static_cast<int>(m_nodes.size()); }
    // Null outside 0 .. count() - 1.
    const TiXmlElement* node(int index) const;

private:
    std::vector<const TiXmlElement*> m_nodes;
};

class IXmlSerializable {
public:
    explicit IXmlSerializable(std::string node) : m_node(std::move(node)) {}
    virtual ~IXmlSerializable() = default;
    virtual bool Serialize(TiXmlNode& node) = 0;
    virtual bool DeSerialize(const TiXmlNode& node) = 0;
    virtual std::string GetNode() const { return m_node; }

    // A new element of that name as the node's last child.
    static TiXmlElement* AppendElement(TiXmlNode& node, const char* name);
    static TiXmlElement* AppendElementWithTextChild(TiXmlNode& node, const char* name, const char* text, bool);
    TiXmlElement* AppendSelf(TiXmlNode& node);
    // The text of node's first child element named name; empty when there is none or it has no
    // text.
    static std::string GetChildVal(const TiXmlNode& node, const char* name);

protected:
    std::string m_node;
};

std::string Int2Str(int value);
// The leading decimal integer of text (after white space, with an optional sign), 0 for none;
// digits past the int range saturate at INT_MIN or INT_MAX.
int Str2Int(const char* text);
// Appends the pieces of text between runs of the delimiter characters; no empty pieces.
void tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters);
std::string operator<<(std::string left, const std::string& right);

} // namespace Vuva
