/*
 * Looks up direct children by name in TinyXML trees, appends new elements to them, and converts
 * between text, integers and token lists.
 */
#include "VuvaXml.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace Vuva {

ChildQuery::ChildQuery(const TiXmlNode& context, const char* name)
{
    // Matches are kept in document order as bare pointers, so the tree must outlive their use.
    for (const TiXmlElement* e = context.FirstChildElement(name); e; e = e->NextSiblingElement(name))
        m_nodes.push_back(e);
}

const TiXmlElement* ChildQuery::node(int index) const
{
    return index >= 0 && index < count() ? m_nodes[static_cast<std::size_t>(index)] : nullptr;
}

TiXmlElement* IXmlSerializable::AppendElement(TiXmlNode& node, const char* name)
{
    // LinkEndChild hands the new element to the tree, which deletes it; callers must not.
    return node.LinkEndChild(new TiXmlElement(name))->ToElement();
}

TiXmlElement* IXmlSerializable::AppendElementWithTextChild(TiXmlNode& node, const char* name, const char* text, bool)
{
    TiXmlElement* element = AppendElement(node, name);
    element->LinkEndChild(new TiXmlText(text ? text : ""));
    return element;
}

TiXmlElement* IXmlSerializable::AppendSelf(TiXmlNode& node)
{
    return AppendElement(node, GetNode().c_str());
}

std::string IXmlSerializable::GetChildVal(const TiXmlNode& node, const char* name)
{
    const TiXmlElement* child = node.FirstChildElement(name);
    // GetText is null when the element's first child is not text; that and a missing child both
    // give an empty string.
    const char* text = child ? child->GetText() : nullptr;
    return text ? text : "";
}

std::string Int2Str(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

int Str2Int(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long long magnitude = 0;
    // The negative limit is one larger, so INT_MIN can be reached. Clamping after each digit keeps
    // magnitude from overflowing: 99999999999 ends as 2147483647.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; *text >= '0' && *text <= '9'; ++text)
        magnitude = std::min(limit, magnitude * 10 + (*text - '0'));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

void tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters)
{
    // Runs of delimiters make no empty tokens: "a,,b" split at commas gives a and b. Tokens
    // already in the vector stay.
    std::string::size_type start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        const std::string::size_type end = text.find_first_of(delimiters, start);
        tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
}

std::string operator<<(std::string left, const std::string& right)
{
    left += right;
    return left;
}

} // namespace Vuva
