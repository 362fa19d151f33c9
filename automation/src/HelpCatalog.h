#pragma once

// The offline help catalog's three read operations and the query rules that help
// search, the public command search and the assistant's capability search share.
// Every answer is compact JSON; bad input throws std::invalid_argument with a short
// fixed text. The catalog is constant data: any thread may call these at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Automation
{

// The distinct terms of a query in the order they first appear: runs of ASCII
// letters and digits and of bytes from 0x80 up (so a multi-byte character stays in
// its term), A-Z lowered; every other byte separates.
std::vector<std::string> CommandSearchTerms(std::string_view query);

// Lowers A-Z of `text` in place, then: 0 without terms, -1 when no term occurs in
// it, otherwise 10 for each term found plus 1000 when every term was found.
std::int32_t CommandSearchScore(const std::vector<std::string>& terms, std::string& text);

} // namespace Orvex::Native::Automation

namespace Orvex::Native::Automation::Help
{

// The article written for MCP agents.
inline constexpr std::string_view AgentGuideId = "features/mcp-agent-guide.md";

// The ranked page of matching articles: {"language","sections","catalogCount",
// "total","articles":[{"id","title","section"}],"offset","nextOffset"}. An empty
// query lists the section (or the catalog) in catalog order; an empty section means
// every section. "Invalid help search" for a query or section over 160 bytes, an
// offset over 100000 or a limit outside 1 to 40.
std::string Search(std::string_view query, std::string_view section, std::uint32_t offset, std::uint32_t limit);

// The article's document. "Unknown help article" when no id equals `id` exactly.
std::string Article(std::string_view id);

// One page of at most 6000 bytes of the article's plain text, cut on character
// boundaries, from the byte `offset`: {"id","title","text","nextOffset","complete"},
// and from offset 0 also "links" (at most 24, "README.md" left out). "Unknown help
// article", or "Invalid help page" for an offset past the end of the text.
std::string ReadForAssistant(std::string_view id, std::uint32_t offset);

} // namespace Orvex::Native::Automation::Help
