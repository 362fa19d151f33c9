#pragma once

#include "runtime/integrations/chat/PlatformChatRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The construction every chat provider shares: a message with its source fields, labels
// and defaults, its system-wide identity, its split into text and image runs, and the
// reading of platform time stamps. Pure functions, callable from any thread.
namespace Orvex::Native::Integrations
{

// `createdAt` in Unix seconds, 0 for now (integrations clock). An empty platform id
// becomes "<createdAt>:<untrimmed text>".
PlatformChatMessageSnapshot MakePlatformChatMessage(const PlatformChatSourceConfig& source,
                                                    std::wstring platformMessageId, std::wstring authorName,
                                                    std::wstring text, PlatformChatMessageKind kind,
                                                    std::uint64_t createdAt);

// The label a message of `kind` is shown with: "Free" for text, else "Super Chat",
// "Super Sticker", "Member", "Gift" or "Paid".
std::wstring PlatformChatMessageTypeLabel(PlatformChatMessageKind kind);

// The identity a message delivered twice is recognised by; independent of the source id
// while the account id is known, so layouts reading one account agree.
std::wstring PlatformChatMessageIdentity(const PlatformChatSourceConfig& source, const std::wstring& platformMessageId);

// Rebuilds `message.parts` from `text`: replacements in start order, each applied unless
// it overlaps an earlier one or reaches past the text, with the text between them as text
// runs. An empty text gives no parts.
void ApplyImageReplacements(std::wstring_view text, std::vector<PlatformChatImageReplacement> replacements,
                            PlatformChatMessageSnapshot& message);

// One text run of the message text when the message has no parts and a text.
void AddTextPartIfNeeded(PlatformChatMessageSnapshot& message);

// "YYYY?MM?DD?hh?mm?ss..." read as UTC (separators and anything after the seconds are not
// examined); `fallback` when the digits are missing or the date is refused.
std::uint64_t ParseIso8601Utc(std::wstring_view text, std::uint64_t fallback);

// The code units of the character at `at`: 2 for a UTF-16 surrogate pair (which chat
// positions count as one character), else 1.
std::size_t PlatformChatCharacterUnits(std::wstring_view text, std::size_t at) noexcept;

// "h:mm AM" of the local calendar time of `unixSeconds` (hour 1 to 12 without a leading
// zero), written by fixed code whatever the process locale; empty when the time cannot be
// converted.
std::wstring PlatformChatCreatedLabel(std::uint64_t unixSeconds);

} // namespace Orvex::Native::Integrations
