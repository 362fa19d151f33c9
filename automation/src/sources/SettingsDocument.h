#pragma once

// The answer of the "source.<kind>.settings.get" commands: the compact JSON document
// {"settings": {...}, "sourceId": "..."} with every field of the source's kind, holding
// the source's value or, where it holds none or an unusable one, the field's default.

#include "automation/src/sources/ConfiguredSourceModel.h"

#include "foundation/json/Json.h"
#include "orvex/automation/automation.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Orvex::Native::Automation
{

class CommandRegistry;

// No document for a payload that is no settings read, a collection that is not the
// active one, a source that is not of the command's kind, or a kind whose document
// this build cannot complete. Throws "Workspace unavailable" when the workspace cannot
// be read.
std::optional<std::wstring> ConfiguredSourceSettingsDocument(CommandRegistry& registry, std::uint32_t commandId,
                                                             const OrvexAutomationCoreDomainMutationPayload& payload);

// The settings object of a document: members by name, the first writer of a name wins.
using SettingsObject = Core::Security::JsonValue::Object;

// The plain value fields of the kind from the source's settings.
void AppendValueFields(SourceType type, SourceSettings settings, SettingsObject& object);

// The derived fields of built-in browser captures, browser pages and remote guests.
void AppendWebAndRemoteFields(CommandRegistry& registry, SourceType type, const OrvexRuntimeCoreSourceView& source,
                              SettingsObject& object);
// The target, credential and choice fields of capture sources.
void AppendCaptureFields(SourceType type, SourceSettings settings, SettingsObject& object);

// A real as the document writes it: 17 significant digits in the classic form, with
// ".0" added when the text has no point or exponent.
std::string FormatDocumentReal(double value);
// Compact JSON with members in byte order of their names and reals as above.
std::string EncodeSettingsDocument(const Core::Security::JsonValue& value);

} // namespace Orvex::Native::Automation
