#pragma once

// The help query commands ("help.search", "help.article.get", "help.excerpt.get")
// over the offline help catalog, the way code inside the library runs them through
// the registry, and the link QR command ("internal.link.qr.encode"), which draws
// nothing: it answers the modules of the runtime's QR code as text for the host.

#include "automation/src/CommandRegistry.h"

#include "orvex/automation/automation.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Automation
{

inline constexpr std::uint32_t HelpSearchCommandId = 0x3D5BF5C0u;
inline constexpr std::uint32_t HelpArticleCommandId = 0xE3E50014u;
inline constexpr std::uint32_t HelpExcerptCommandId = 0x9664D81Bu;
inline constexpr std::uint32_t LinkQrEncodeCommandId = 0x79E944E9u;

bool IsHelpCatalogQueryCommand(std::uint32_t commandId) noexcept;

// A zero-terminated payload text as UTF-8: null gives the empty text. "Invalid help
// text" when no terminator comes within limit + 1 code units or the UTF-8 form is
// over limit bytes; "Invalid UTF-16 text." for an unpaired surrogate.
std::string ReadHelpQueryText(const char16_t* text, std::size_t limit);

// The handler of the three help commands: payload kind 6, operation 186, the query
// fields of its command and every other field empty; code 1 with the invalid-query
// text for anything else, an unknown article or a page past the end.
OrvexAutomationCommandResult ExecuteHelpCatalogQuery(const OrvexAutomationCommandInvocation& invocation);

// Runs one help command through the registry from the viewer origin and returns its
// JSON. `text` is the query of "help.search" and the article id of the others;
// `secondText` the section of "help.search". std::invalid_argument("Invalid help
// request") for another command, a zero byte, text that is not UTF-8 or a refused
// query; std::runtime_error("Could not read Help resources") for any other failure.
std::string RunHelpCatalogQuery(CommandRegistry& registry, std::uint32_t commandId, std::string_view text,
                                std::string_view secondText, std::uint32_t offset, std::uint32_t limit);

// From the desktop origin with payload kind 6 and a link in text4 (1 to 4096 code
// units): response kind 5, the side length, ":" and one "1" (dark) or "0" a module.
OrvexAutomationCommandResult ExecuteLinkQrEncode(const OrvexAutomationCommandInvocation& invocation);

} // namespace Orvex::Native::Automation
