#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderDataServices.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A chat message's properties written into the data fields of a template document
// copy: configured (each field's property and format chosen in the source settings)
// or automatic (each field takes the property of its own name, and nodes bound to a
// field are shown only when the field has something to show).
namespace Orvex::Native::Motion::Sources
{

inline constexpr std::wstring_view kChatBindingPrefix = L"dataBinding.field.";

// The value of the chat property `name` (compared normalized), or none for a name that
// is no chat property. Compact labels shorten the payment labels and the role.
std::optional<std::wstring> ChatPropertyValue(const Runtime::Providers::SourceProviderPlatformChatSnapshot& message,
                                              std::wstring_view name, bool compactLabels);
std::wstring ChatKindText(std::uint32_t kind);
// The parts' texts (an image part's emote text, or its fallback label) joined by spaces.
std::wstring ChatPartsText(const Runtime::Providers::SourceProviderPlatformChatSnapshot& message);

// "{0}" is the value, "{{" and "}}" one brace each; any other brace is invalid. A
// pattern around an empty value gives an empty text. `positions` (may be null) gains
// the position of every inserted value.
bool TryFormatChatValue(std::wstring_view format, std::wstring_view value, std::wstring& output,
                        std::vector<std::uint64_t>* positions);

// Without a message every field's value is empty. `changed` tells whether a field was
// rewritten. Fails with "A Platform Chat data binding is invalid." for a chosen
// property the message has no value for, and "... format is invalid." for a bad format.
Runtime::Providers::SourceProviderResult
ApplyChatBindings(const Runtime::Providers::SourceProviderSettings& settings,
                  const Runtime::Providers::SourceProviderPlatformChatSnapshot* message,
                  MotionTemplateDocumentSnapshot& document, bool& changed, bool automatic, bool compactLabels);

// Automatic bindings, then the visibility of every node bound to a field.
Runtime::Providers::SourceProviderResult
ApplyAutomaticPlatformChatBindings(MotionTemplateDocumentSnapshot& document,
                                   const Runtime::Providers::SourceProviderPlatformChatSnapshot* message,
                                   bool compactLabels);

} // namespace Orvex::Native::Motion::Sources
