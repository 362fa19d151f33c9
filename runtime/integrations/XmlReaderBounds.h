#pragma once

#include <pugixml.hpp>

// The structural limit every parsed XML document of the readers passes before it is
// used: the XML reader, the feed reader and each part of a workbook.
namespace Orvex::Native::Integrations
{

inline constexpr std::size_t MaxXmlNodes = 100000;
inline constexpr int MaxXmlDepth = 64;

// At most 100,000 nodes (attributes do not count), none deeper than 64 (the document
// element has depth 0).
bool XmlWithinBounds(const pugi::xml_document& document);

} // namespace Orvex::Native::Integrations
