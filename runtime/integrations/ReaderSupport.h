#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

// What the structured readers share: the structural limit every parsed XML document
// passes before it is used (the XML reader, the feed reader and each part of a
// workbook), and the conversions between wide text and UTF-8 they make.
namespace Orvex::Native::Integrations
{

inline constexpr std::size_t MaxXmlNodes = 100000;
inline constexpr int MaxXmlDepth = 64;

// At most 100,000 nodes (attributes do not count), none deeper than 64 (the document
// element has depth 0).
bool XmlWithinBounds(const pugi::xml_document& document);

// UTF-8 of the text; empty when it holds a value that is not a Unicode scalar.
std::string Utf8OrEmpty(std::wstring_view text);
// Wide text of strict UTF-8; empty when the bytes are not valid UTF-8.
std::wstring WideOrEmpty(std::string_view utf8);

} // namespace Orvex::Native::Integrations
