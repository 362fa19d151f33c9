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
#include <string_view>

namespace Orvex::Native::Automation
{

class CommandRegistry;

// No document for a payload that is no settings read, a collection that is not the
// active one, or a source that is not of the command's kind. Throws "Workspace unavailable" when the workspace cannot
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
// Their choices: LAN inputs, game capture, capture methods, match priorities, cameras.
void AppendCaptureChoiceFields(SourceType type, SourceSettings settings, SettingsObject& object);
// The text as a JSON string unless the name is written already; left out when the text
// has no UTF-8 form.
void PutDocumentText(SettingsObject& object, std::string_view name, std::wstring_view text);
// The Boolean defaults that depend on the machine or the protocol rather than on the
// kind: a game capture's sound (whether this machine captures per-process audio) and a
// network input's no-delay flag.
void AppendMachineDefaults(CommandRegistry& registry, SourceType type, SourceSettings settings,
                           SettingsObject& object);

// The option in force of every choice setting of an NDI or OMT input, a camera or
// device screen, or a media file, never the raw stored text.
void VisitLanInputChoices(SourceType type, SourceSettings settings, SettingsObject& object);
void VisitCameraSettingChoices(SourceType type, SourceSettings settings, SettingsObject& object);
void VisitPlaybackFileChoices(SourceType type, SourceSettings settings, SettingsObject& object);

// The template-drawn kinds: a motion template's or widget's template with its data
// and elements, a platform chat source's template and bindings, an instant replay's
// fitting or a subtitle's template, audio bus and language, a camera grid's guest
// info template with its fields (none without a template the runtime describes).
void AppendConfiguredMotionTemplateSettings(CommandRegistry& registry, SourceType type, SourceSettings settings,
                                            SettingsObject& object);
void AppendPlatformChatSettings(CommandRegistry& registry, SourceSettings settings, SettingsObject& object);
void AppendSubtitleReplaySourceSettings(CommandRegistry& registry, SourceType type, SourceSettings settings,
                                        SettingsObject& object);
void AppendCameraGridTemplateFields(CommandRegistry& registry, SourceSettings settings, SettingsObject& object);

// The layout choices of a camera grid, and the text fields of a live chat source.
void AppendCameraGridChoices(SourceSettings settings, SettingsObject& object);
void AppendLiveChatFields(SourceSettings settings, SettingsObject& object);
// The file, media and layout fields of the kind; false when the kind's settings cannot
// form a document (inconsistent gradient stops, a slide show choice without UTF-8).
bool AppendMediaAndLayoutFields(CommandRegistry& registry, const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                std::wstring_view collectionId, SourceType type,
                                const OrvexRuntimeCoreSourceView& source, SettingsObject& object);

// The texts of a text source, each within its length; the content is left out of a
// source that reads its text from a file, and an over-long one is marked omitted.
void VisitTextSourceStrings(SourceType type, bool readsFromFile, SourceSettings settings, SettingsObject& object);
// The gradient's extra stops as "offset:#AARRGGBB" texts; none when a stop of the
// count is missing or its offset is not strictly between 0 and 1.
std::optional<Core::Security::JsonValue::Array> GradientStopsDocument(SourceSettings settings);

// A real as the document writes it: 17 significant digits in the classic form, with
// ".0" added when the text has no point or exponent.
std::string FormatDocumentReal(double value);
// Compact JSON with members in byte order of their names and reals as above.
std::string EncodeSettingsDocument(const Core::Security::JsonValue& value);

} // namespace Orvex::Native::Automation
