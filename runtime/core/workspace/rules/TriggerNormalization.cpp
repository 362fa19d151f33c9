#include "runtime/core/workspace/rules/TriggerNormalization.h"

#include "foundation/json/Json.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/AutoSwitcherRules.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"
#include "runtime/core/workspace/rules/TriggerRules.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::uint32_t kLongestDelayMs = 30000;
constexpr std::uint32_t kLatestEventTimeMs = 86400000;
constexpr std::size_t kMostActions = 64;
constexpr std::int32_t kPlaybackTimeEvent = 111;
constexpr std::int32_t kPlaybackRemainingEvent = 112;
constexpr std::int32_t kApplicationEvent = 200;

// The command parameter value kinds (their own numbering, held in the value's kind field).
constexpr std::uint32_t kParameterBoolean = 2;
constexpr std::uint32_t kParameterInt64 = 3;
constexpr std::uint32_t kParameterDouble = 4;

// Action kinds and the one target each keeps.
constexpr std::int32_t kSwitchScene = 0;
constexpr std::int32_t kSetPreviewScene = 1;
constexpr std::int32_t kShowSource = 100;
constexpr std::int32_t kUnlockSource = 103;
constexpr std::int32_t kMuteSource = 104;
constexpr std::int32_t kUnmuteSource = 105;
constexpr std::int32_t kStartAutoSwitcher = 200;
constexpr std::int32_t kFadeTransition = 301;
constexpr std::int32_t kRunCommand = 900;

std::uint32_t Unsigned(std::int32_t value) noexcept
{
    return static_cast<std::uint32_t>(value);
}

const wchar_t* DefaultTriggerName(std::int32_t eventKind) noexcept
{
    switch (eventKind)
    {
    case 0:
        return L"On Scene Active";
    case 1:
        return L"On Scene Inactive";
    case 100:
        return L"On Source Selected";
    case 101:
        return L"On Source Shown";
    case 102:
        return L"On Source Hidden";
    case 103:
        return L"On Source Locked";
    case 104:
        return L"On Source Unlocked";
    case 105:
        return L"On Source Muted";
    case 106:
        return L"On Source Unmuted";
    case 107:
        return L"On Playback Started";
    case 108:
        return L"On Playback Paused";
    case 109:
        return L"On Playback Stopped";
    default:
        return L"Trigger";
    }
}

bool CompactTextList(std::wstring& text)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8))
    {
        return false;
    }
    Security::JsonValue document;
    std::wstring error;
    if (!Security::ParseJson(utf8, document, error, Security::kDefaultJsonMaxBytes))
    {
        return false;
    }
    const Security::JsonValue::Array* items = document.ArrayValue();
    std::string compact;
    std::wstring wide;
    if (items == nullptr || !Security::TrySerializeJsonStringArray(*items, compact) ||
        !Text::TryUtf8ToWide(compact, wide))
    {
        return false;
    }
    text = std::move(wide);
    return true;
}

CoreResult NormalizeParameters(std::vector<TriggerCommandParameterRecord>& parameters)
{
    std::set<std::wstring> keys;
    for (TriggerCommandParameterRecord& parameter : parameters)
    {
        parameter.parameter_key = TrimWhitespace(parameter.parameter_key);
        if (parameter.parameter_key.empty())
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Core Trigger command parameter key cannot be empty.");
        }
        const auto kind = static_cast<std::uint32_t>(parameter.value.kind);
        if (kind < kTriggerParameterText || kind > kTriggerParameterTextList)
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Core Trigger command parameter kind is not supported.");
        }
        if (!keys.insert(parameter.parameter_key).second)
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Core Trigger command parameter key is duplicated.");
        }
        SettingValue& value = parameter.value;
        if (kind != kParameterBoolean)
        {
            value.booleanValue = false;
        }
        if (kind != kParameterInt64)
        {
            value.int64Value = 0;
        }
        if (kind != kParameterDouble)
        {
            value.doubleValue = 0.0;
        }
        else if (!std::isfinite(value.doubleValue))
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Core Trigger command double parameter must be finite.");
        }
        if (kind == kTriggerParameterTextList)
        {
            if (!CompactTextList(value.textValue))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"automation.parameters.triggerList.invalid");
            }
        }
        else if (kind != kTriggerParameterText)
        {
            value.textValue.clear();
        }
    }
    return CoreOk();
}

CoreResult NormalizeAction(const DomainSnapshot& snapshot, const TriggerRecord& trigger, TriggerActionRecord& action,
                           DomainIdRandomSource& random)
{
    action.id = TrimWhitespace(action.id);
    if (action.id.empty())
    {
        action.id = GenerateDomainId(L"trga", random);
        if (action.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core could not allocate a Trigger action id.");
        }
    }
    action.trigger_id = trigger.id;
    for (std::wstring* text : {&action.target_scene_id, &action.target_scene_item_id,
                               &action.target_source_definition_id, &action.target_auto_switcher_id,
                               &action.command_id})
    {
        *text = TrimWhitespace(*text);
    }
    if (Unsigned(action.delay_ms) > kLongestDelayMs)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.183c5a75da90f9db");
    }
    const std::int32_t kind = action.action_kind;
    if (!IsKnownTriggerActionKind(kind))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Trigger action kind is not supported.");
    }
    const std::wstring& collectionId = trigger.collection_id;
    const bool sceneTarget = kind == kSwitchScene || kind == kSetPreviewScene;
    const bool itemTarget = kind >= kShowSource && kind <= kUnlockSource;
    const bool sourceTarget = kind == kMuteSource || kind == kUnmuteSource;
    const bool switcherTarget = kind == kStartAutoSwitcher;
    if (sceneTarget && !SceneBelongsToCollection(snapshot, action.target_scene_id, collectionId))
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core Trigger scene action references a missing target scene.");
    }
    if (itemTarget && !SceneItemBelongsToCollection(snapshot, action.target_scene_item_id, collectionId))
    {
        return CoreFailure(CoreErrorCode::NotFound,
                           L"Core Trigger source-card action references a missing target scene item.");
    }
    if (sourceTarget && FindSourceDefinition(snapshot, action.target_source_definition_id) == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound,
                           L"Core Trigger audio action references a missing source definition.");
    }
    if (switcherTarget && !AutoSwitcherExistsInCollection(snapshot, action.target_auto_switcher_id, collectionId))
    {
        return CoreFailure(CoreErrorCode::NotFound,
                           L"Core Trigger Auto Switcher action references a missing switcher.");
    }
    if (kind == kRunCommand && action.command_id.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core Trigger command action requires a typed native command id.");
    }
    if (kind == kFadeTransition || kind == kRunCommand)
    {
        CoreResult result = NormalizeParameters(action.command_parameters);
        if (result.Failed())
        {
            return result;
        }
    }
    else
    {
        action.command_parameters.clear();
    }
    if (!sceneTarget)
    {
        action.target_scene_id.clear();
    }
    if (!itemTarget)
    {
        action.target_scene_item_id.clear();
    }
    if (!sourceTarget)
    {
        action.target_source_definition_id.clear();
    }
    if (!switcherTarget)
    {
        action.target_auto_switcher_id.clear();
    }
    if (kind != kRunCommand)
    {
        action.command_id.clear();
    }
    return CoreOk();
}

// Checks the scope against the collection and fills in the scene and source it stands for.
CoreResult NormalizeScope(const DomainSnapshot& snapshot, TriggerRecord& trigger)
{
    const std::int32_t event = trigger.event_kind;
    const auto mismatch = [] {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Trigger event kind does not match its scope kind.");
    };
    switch (static_cast<TriggerScopeKind>(trigger.scope_kind))
    {
    case TriggerScopeKind::Scene:
        if (!TriggerEventMatchesScope(trigger.scope_kind, event))
        {
            return mismatch();
        }
        if (!SceneBelongsToCollection(snapshot, trigger.scope_id, trigger.collection_id))
        {
            return CoreFailure(CoreErrorCode::NotFound,
                               L"Core scene Trigger references a missing scene in its collection.");
        }
        trigger.scope_scene_id = trigger.scope_id;
        trigger.scope_source_definition_id.clear();
        return CoreOk();
    case TriggerScopeKind::SourceCard:
    {
        if (!TriggerEventMatchesScope(trigger.scope_kind, event))
        {
            return mismatch();
        }
        const SceneItemRecord* item = FindSceneItemById(snapshot, trigger.scope_id);
        if (item == nullptr || !SceneBelongsToCollection(snapshot, item->scene_id, trigger.collection_id))
        {
            return CoreFailure(CoreErrorCode::NotFound,
                               L"Core source Trigger references a missing source card in its collection.");
        }
        trigger.scope_scene_id = item->scene_id;
        trigger.scope_source_definition_id = item->source_id;
        return CoreOk();
    }
    default:
        if (event != kApplicationEvent)
        {
            return mismatch();
        }
        if (FindApplicationTrigger(trigger.scope_id) == nullptr)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.3b554d860c7de60f");
        }
        trigger.scope_scene_id.clear();
        trigger.scope_source_definition_id.clear();
        trigger.stop_when_scope_inactive = false;
        return CoreOk();
    }
}

bool NameTakenAmong(std::span<const TriggerRecord> triggers, std::wstring_view collectionId, std::int32_t scopeKind,
                    std::wstring_view scopeId, std::wstring_view name, std::wstring_view excludedId) noexcept
{
    return std::any_of(triggers.begin(), triggers.end(), [&](const TriggerRecord& trigger) {
        return trigger.collection_id == collectionId && trigger.scope_kind == scopeKind &&
               trigger.scope_id == scopeId && trigger.id != excludedId && EqualIgnoreCase(trigger.name, name);
    });
}

// NormalizeTrigger with its name rule tested against `others` only.
CoreResult NormalizeAgainst(const DomainSnapshot& snapshot, std::span<const TriggerRecord> others,
                            const TriggerRecord& input, TriggerRecord& output, std::wstring_view fallbackId,
                            DomainIdRandomSource& random)
{
    output = input;
    for (std::wstring* text : {&output.id, &output.collection_id, &output.scope_id, &output.scope_scene_id,
                               &output.scope_source_definition_id, &output.name})
    {
        *text = TrimWhitespace(*text);
    }
    if (output.name.empty())
    {
        output.name = DefaultTriggerName(output.event_kind);
    }
    if (output.id.empty())
    {
        output.id = !fallbackId.empty() ? std::wstring(fallbackId) : GenerateDomainId(L"trg", random);
        if (output.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core could not allocate a Trigger id.");
        }
    }
    if (output.collection_id.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Trigger collection id cannot be empty.");
    }
    if (!CollectionExists(snapshot, output.collection_id))
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core Trigger references a missing collection.");
    }
    if (Unsigned(output.scope_kind) > 2 || !IsKnownTriggerEventKind(output.event_kind))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Trigger contains an unsupported scope or event kind.");
    }
    if (CoreResult scope = NormalizeScope(snapshot, output); scope.Failed())
    {
        return scope;
    }
    if (NameTakenAmong(others, output.collection_id, output.scope_kind, output.scope_id, output.name, fallbackId))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Trigger name already exists for this scope.");
    }
    if (Unsigned(output.delay_ms) > kLongestDelayMs || Unsigned(output.cooldown_ms) > kLongestDelayMs)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.e62c5b93db9aef01");
    }
    if (output.display_order < 0 || Unsigned(output.event_time_ms) > kLatestEventTimeMs)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.37eb1aa84580350e");
    }
    if (output.event_kind != kPlaybackTimeEvent && output.event_kind != kPlaybackRemainingEvent)
    {
        output.event_time_ms = 0;
    }
    if (output.actions.size() > kMostActions)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"A trigger can have at most 64 actions.");
    }
    for (TriggerActionRecord& action : output.actions)
    {
        if (CoreResult result = NormalizeAction(snapshot, output, action, random); result.Failed())
        {
            return result;
        }
    }
    std::stable_sort(output.actions.begin(), output.actions.end(),
                     [](const TriggerActionRecord& left, const TriggerActionRecord& right) {
                         return left.display_order != right.display_order ? left.display_order < right.display_order
                                                                          : left.id < right.id;
                     });
    for (std::size_t i = 0; i < output.actions.size(); ++i)
    {
        output.actions[i].display_order = static_cast<std::int64_t>(i);
    }
    std::set<std::wstring_view> actionIds;
    for (const TriggerActionRecord& action : output.actions)
    {
        if (!actionIds.insert(action.id).second)
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Core Trigger action id is duplicated.");
        }
    }
    return CoreOk();
}

} // namespace

bool TriggerNameExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::int32_t scopeKind,
                       std::wstring_view scopeId, std::wstring_view name, std::wstring_view excludedId) noexcept
{
    return NameTakenAmong(snapshot.triggers, collectionId, scopeKind, scopeId, name, excludedId);
}

CoreResult NormalizeTrigger(const DomainSnapshot& snapshot, const TriggerRecord& input, TriggerRecord& output,
                            std::wstring_view fallbackId, DomainIdRandomSource& random)
{
    return NormalizeAgainst(snapshot, snapshot.triggers, input, output, fallbackId, random);
}

CoreResult EnsureTriggers(DomainSnapshot& snapshot, DomainIdRandomSource& random)
{
    std::vector<TriggerRecord> kept;
    kept.reserve(snapshot.triggers.size());
    for (const TriggerRecord& stored : snapshot.triggers)
    {
        // The pass reports repeats in its own words below, so the normaliser's name rule
        // sees no other trigger.
        TriggerRecord normalized;
        if (CoreResult result = NormalizeAgainst(snapshot, {}, stored, normalized, stored.id, random);
            result.Failed())
        {
            return result;
        }
        for (const TriggerRecord& retained : kept)
        {
            if (retained.id == normalized.id)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.7d862ca69d89d5ef");
            }
            if (retained.collection_id == normalized.collection_id && retained.scope_kind == normalized.scope_kind &&
                retained.scope_id == normalized.scope_id && EqualIgnoreCase(retained.name, normalized.name))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.26216b03e45d7661");
            }
        }
        kept.push_back(std::move(normalized));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const TriggerRecord& left, const TriggerRecord& right) {
        return std::tie(left.collection_id, left.scope_kind, left.scope_id, left.display_order, left.id) <
               std::tie(right.collection_id, right.scope_kind, right.scope_id, right.display_order, right.id);
    });
    snapshot.triggers = std::move(kept);
    return CoreOk();
}

} // namespace Orvex::Native::Core
