#pragma once

// The parameter forms and payloads of the configured source commands: create a source
// of a kind in a scene, read its stored settings, edit them. The forms list the frame
// (target, create fields, the saved source whose file or capture target is reused) and
// then the kind's settings from its vocabulary; the payloads carry one setting record
// per given value.

#include "automation/src/commands/CommandFields.h"
#include "automation/src/sources/ConfiguredSourceModel.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Orvex::Native::Automation
{

class CommandRegistry;
class PayloadBuilder;

// No type: the untyped network input form. Throws "Workspace unavailable" when the
// workspace cannot be read.
CommandFieldList ConfiguredSourceCommandFields(CommandRegistry& registry, std::uint32_t commandId,
                                               std::optional<SourceType> type, std::wstring_view collectionId);

// Builds the payload of the command for the kind and hands it over. A missing
// "sceneId", "sourceId", "layoutId" or "name" throws std::out_of_range; a value that
// is not the JSON type of its field refuses the payload.
bool WithConfiguredSourcePayload(PayloadBuilder& builder, SourceType type);

// A saved transition that may switch the content of a slide show or dynamic media
// source: switched on, no stinger, of the collection.
bool ContentTransitionAvailable(const OrvexRuntimeCoreSavedSceneTransitionView& transition,
                                std::wstring_view collectionId) noexcept;

// An output profile of the collection that carries a broadcast, whose chat a live
// chat source may show.
bool LiveChatBroadcastAvailable(const OrvexRuntimeCoreOutputProfileView& profile,
                                std::wstring_view collectionId) noexcept;

// The page a saved browser source shows: its local file, its address, or the default
// page when it names neither.
std::wstring ConfiguredBrowserSourceAddress(SourceSettings settings);

// The kinds drawn from a motion template, whose forms, checks and documents read the
// runtime's motion source descriptor of the kind.
bool ReadsMotionTemplate(SourceType type) noexcept;

// The template, binding, language and guest info fields of a template-drawn kind; the
// descriptor is read only for an active collection.
void AppendMotionSourceFields(CommandRegistry& registry, CommandFieldList& fields, SourceType type, bool active,
                              bool create);
// The motion templates a live chat source may draw its cards with.
void AppendLiveChatTemplateChoices(CommandRegistry& registry, LocalControlCommandField& field, bool active);

} // namespace Orvex::Native::Automation
