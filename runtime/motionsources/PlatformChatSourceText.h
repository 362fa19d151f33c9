#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/session/MotionSession.h"

#include <string>
#include <string_view>

// The text rules the chat sources share: settings read by their first entry, the
// POSIX white space trimmed and only ASCII letters lower-cased, numbers in the C
// locale, and the template overrides over provider settings.
namespace Orvex::Native::Motion::Sources
{

inline constexpr std::wstring_view kPlatformChatSourceProviderKey = L"PlatformChat";

// The text of the first setting of the key when it is a Text or Path, else `fallback`;
// as stored.
std::wstring ChatTextSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key,
                             std::wstring_view fallback);
// The whole trimmed text as one finite number (decimal, exponent or hexadecimal form).
// `number` takes the converted value whatever the outcome (0 when nothing converted).
bool TryParseChatNumber(std::wstring_view text, double& number);
// Without the POSIX white space (space, tab, line feed, vertical tab, form feed,
// carriage return) at both ends.
std::wstring TrimChatText(std::wstring_view text);
// Trimmed and ASCII lower-cased.
std::wstring NormalizeChatText(std::wstring_view text);
// NormalizeChatText without spaces, hyphens, full stops and underscores: the form chat
// property names compare in.
std::wstring NormalizeChatProperty(std::wstring_view text);

// A failed provider result without a localization key.
Runtime::Providers::SourceProviderResult ChatFailure(OrvexRuntimeStatusCode code, std::wstring message);

// The one catalog entry whose id equals the trimmed, lower-cased `templateId`; none when
// there is none, or more than one (an ambiguous id finds nothing).
const MotionTemplatePackageRecord* FindChatTemplate(const MotionTemplateCatalogSnapshot& catalog,
                                                    std::wstring_view templateId);

// The element and effect overrides of the settings applied to the document; every
// failure is "Platform Chat template settings are invalid." and leaves the document
// partly changed.
Runtime::Providers::SourceProviderResult
ApplyPlatformChatTemplateOverrides(const Runtime::Providers::SourceProviderSettings& settings,
                                   MotionTemplateDocumentSnapshot& document);

} // namespace Orvex::Native::Motion::Sources
