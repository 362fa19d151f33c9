/*
 * Creates, changes, deletes or moves one action in the list of a trigger rule. The work is done on
 * a copy of all the rules in the rule's scope, and the stored ones are touched only when that copy
 * goes to ReplaceCoreTriggersForScope, so an earlier refusal just drops it. Creating and updating
 * share ApplyActionEdit, which decides the fields an action kind may carry; deleting and moving
 * change only the list. Whatever the operation, the actions are then numbered afresh from their
 * place in the list.
 */
#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/sound/SoundEffectsSession.h"
#include "runtime/session/triggers/TriggerParameters.h"
#include "runtime/session/triggers/TriggerRuleEditing.h"
#include "runtime/session/triggers/TriggerVocabulary.h"

#include <algorithm>
#include <functional>

namespace Orvex::Native::Runtime
{
namespace
{

// One answer serves for a missing session, snapshot, collection, rule or action and for an unknown
// operation, so the caller cannot tell these apart.
RuntimeResult ActionUnavailable()
{
    return MakeResult(RuntimeCode::NotFound,
                      UiMessage(L"automation.triggers.action.unavailable.ApplicationSession.EditCoreTriggerAction"));
}

RuntimeResult ActionRefused(std::wstring_view key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

// The field an action kind keeps its target in, or null for a kind without one.
std::wstring* TargetField(Core::TriggerActionRecord& action)
{
    // The pointer leads into the given action and holds only while that action stays where it is.
    // Kinds such as RunCommand and FadeTransition end in the default, as do unknown numbers.
    switch (static_cast<TriggerActionKind>(action.action_kind))
    {
    case TriggerActionKind::SwitchScene:
    case TriggerActionKind::SetPreviewScene:
        return &action.target_scene_id;
    case TriggerActionKind::ShowSource:
    case TriggerActionKind::HideSource:
    case TriggerActionKind::LockSource:
    case TriggerActionKind::UnlockSource:
        return &action.target_scene_item_id;
    case TriggerActionKind::MuteSource:
    case TriggerActionKind::UnmuteSource:
        return &action.target_source_definition_id;
    case TriggerActionKind::StartAutoSwitcher:
        return &action.target_auto_switcher_id;
    default:
        return nullptr;
    }
}

Core::TriggerCommandParameterRecord Integer(std::wstring key, std::int64_t value)
{
    Core::TriggerCommandParameterRecord parameter;
    parameter.parameter_key = std::move(key);
    parameter.value.kind = static_cast<Core::SettingValueKind>(kTriggerParameterIntegerKind);
    parameter.value.int64Value = value;
    return parameter;
}

Core::TriggerCommandParameterRecord Text(std::wstring key, std::wstring value)
{
    Core::TriggerCommandParameterRecord parameter;
    parameter.parameter_key = std::move(key);
    parameter.value.kind = static_cast<Core::SettingValueKind>(kTriggerParameterTextKind);
    parameter.value.textValue = std::move(value);
    return parameter;
}

using SoundCheck = std::function<RuntimeResult(const std::wstring&)>;

// Changes the action in place and may stop halfway, so it must be given a copy that is dropped
// after a failure. A field missing from the edit keeps its present value. The kind is settled
// first because the later checks go by the new kind.
RuntimeResult ApplyActionEdit(const Core::TriggerActionEdit& edit, Core::TriggerActionRecord& action,
                              const SoundCheck& checkSound)
{
    // Targets, command and parameters belong to the old kind, so a real change clears them all:
    // going from SwitchScene to MuteSource loses the scene id, and the same edit must bring a
    // source id. Sending the present kind again clears nothing.
    if (edit.action_kind && *edit.action_kind != action.action_kind)
    {
        action.action_kind = *edit.action_kind;
        action.target_scene_id.clear();
        action.target_scene_item_id.clear();
        action.target_source_definition_id.clear();
        action.target_auto_switcher_id.clear();
        action.command_id.clear();
        action.command_parameters.clear();
    }
    std::wstring* target = TargetField(action);
    if (target == nullptr)
    {
        // It is the presence of a target that is refused, so even an empty id fails for a kind
        // without one.
        if (edit.target_id)
        {
            return ActionRefused(L"automation.triggers.action.targetMismatch");
        }
    }
    else
    {
        if (edit.target_id)
        {
            *target = *edit.target_id;
        }
        // This also runs when the edit brings no target, so an action whose stored target is empty
        // cannot even be switched on or off without naming one. Only emptiness is tested, not
        // whether the target exists.
        if (target->empty())
        {
            return ActionRefused(L"automation.triggers.action.targetMismatch");
        }
    }
    if (edit.is_enabled)
    {
        action.is_enabled = *edit.is_enabled;
    }
    if (edit.delay_ms)
    {
        action.delay_ms = static_cast<std::int32_t>(*edit.delay_ms);
    }
    const bool runCommand = action.action_kind == static_cast<std::int32_t>(TriggerActionKind::RunCommand);
    // Command fields for another kind are refused rather than ignored, so the caller learns that
    // they had no effect.
    if ((edit.command_id || edit.parameters) && !runCommand)
    {
        return ActionRefused(L"automation.triggers.action.runCommandOnly");
    }
    // Parameters belong to their command, so a different command drops them. This must come before
    // the next step, or parameters sent along with the new command would be lost.
    if (edit.command_id && *edit.command_id != action.command_id)
    {
        action.command_id = *edit.command_id;
        action.command_parameters.clear();
    }
    if (edit.parameters)
    {
        action.command_parameters = *edit.parameters;
    }
    // Checked after the edit is applied, so a stored command is enough for an update, while a new
    // action or a changed kind must bring its own.
    if (runCommand && action.command_id.empty())
    {
        return ActionRefused(L"automation.triggers.action.runCommandInvalid");
    }
    if (edit.fade_duration_ms || edit.fade_transition_id || edit.fade_sound_id)
    {
        if (action.action_kind != static_cast<std::int32_t>(TriggerActionKind::FadeTransition))
        {
            return ActionRefused(L"automation.triggers.action.fadeOnly");
        }
        // The sound is checked before any fade parameter is written. An empty id names no sound
        // and skips the check.
        if (edit.fade_sound_id && !edit.fade_sound_id->empty())
        {
            if (RuntimeResult checked = checkSound(*edit.fade_sound_id); checked.Failed())
            {
                return checked;
            }
        }
        if (edit.fade_duration_ms)
        {
            UpdateTriggerActionParameter(action.command_parameters,
                                         Integer(L"durationMilliseconds", *edit.fade_duration_ms), false);
        }
        if (edit.fade_transition_id)
        {
            // An empty id is marked by the last argument, here and for the sound below; the
            // duration passes false for every value, 0 included.
            UpdateTriggerActionParameter(action.command_parameters, Text(L"transitionId", *edit.fade_transition_id),
                                         edit.fade_transition_id->empty());
        }
        if (edit.fade_sound_id)
        {
            UpdateTriggerActionParameter(action.command_parameters, Text(L"transitionSoundId", *edit.fade_sound_id),
                                         edit.fade_sound_id->empty());
        }
    }
    return RuntimeOk();
}

} // namespace

RuntimeResult ApplicationSession::EditCoreTriggerAction(const Core::TriggerActionEdit& edit, std::wstring& newActionId)
{
    // Filled only when a new action has really been stored, so after a failure, and after an
    // update, delete or move, the caller finds it empty.
    newActionId.clear();
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return ActionUnavailable();
    }
    // This reference is held to the end of the call: the iterators found below point into the
    // snapshot, and the final replacement is passed the same one.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    if (domain == nullptr)
    {
        return ActionUnavailable();
    }
    const auto active = std::find_if(domain->collections.begin(), domain->collections.end(),
                                     [](const Core::CollectionRecord& collection) { return collection.is_active; });
    // Only the active collection can be edited; an edit made for another one is turned away even
    // if its rule exists.
    if (active == domain->collections.end() || active->id != edit.collection_id)
    {
        return ActionUnavailable();
    }
    const auto stored = std::find_if(domain->triggers.begin(), domain->triggers.end(),
                                     [&](const Core::TriggerRecord& rule)
                                     { return rule.collection_id == edit.collection_id && rule.id == edit.rule_id; });
    if (stored == domain->triggers.end())
    {
        return ActionUnavailable();
    }
    // The edit names only the rule, so its scope is read from the stored record. The other rules
    // of the scope are copied along unchanged, because the replacement takes the list of the whole
    // scope.
    std::vector<Core::TriggerRecord> rules =
        CopyTriggerScopeRules(*domain, edit.collection_id, stored->scope_kind, stored->scope_id);
    const auto rule = std::find_if(rules.begin(), rules.end(),
                                   [&](const Core::TriggerRecord& candidate) { return candidate.id == edit.rule_id; });
    if (rule == rules.end())
    {
        return ActionUnavailable();
    }
    // A reference into the copied rule, so every change below lands in the list that is handed
    // over at the end.
    std::vector<Core::TriggerActionRecord>& actions = rule->actions;
    // Stable, like the rule list: actions of equal order keep their stored order.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const Core::TriggerActionRecord& left, const Core::TriggerActionRecord& right)
                     { return left.display_order < right.display_order; });

    // A fade's sound must be in the sound effects library; without a player none can be
    // confirmed to be there.
    const SoundCheck checkSound = [this](const std::wstring& soundId)
    {
        // The player is fetched only when a sound has to be checked, so edits without one work
        // even when there is no player.
        const std::shared_ptr<SoundEffects::Session> player = AcquireSoundEffects();
        return player
                   ? player->ValidateSoundChoice(soundId)
                   : MakeResult(RuntimeCode::NotFound, UiMessage(L"automation.triggers.action.fadeSoundUnavailable"));
    };
    std::wstring createdId;
    if (edit.operation == Core::TriggerActionOperation::Create)
    {
        Core::TriggerActionRecord action;
        // Set before the edit is applied, so a new action is enabled unless the edit says
        // otherwise.
        action.is_enabled = true;
        if (RuntimeResult applied = ApplyActionEdit(edit, action, checkSound); applied.Failed())
        {
            return applied;
        }
        // The id is made only after the edit has passed its checks. An empty one means that none
        // could be made, and the action is not added.
        createdId = Core::GenerateDomainId(L"trga");
        if (createdId.empty())
        {
            return MakeResult(RuntimeCode::Failed, UiMessage(L"automation.triggers.action.identityUnavailable"));
        }
        action.id = createdId;
        action.trigger_id = rule->id;
        // A new action goes to the end of the list, whatever position the edit holds.
        actions.push_back(std::move(action));
    }
    else
    {
        const auto found =
            std::find_if(actions.begin(), actions.end(),
                         [&](const Core::TriggerActionRecord& action) { return action.id == edit.action_id; });
        if (found == actions.end())
        {
            return ActionUnavailable();
        }
        switch (edit.operation)
        {
        case Core::TriggerActionOperation::Update:
            if (RuntimeResult applied = ApplyActionEdit(edit, *found, checkSound); applied.Failed())
            {
                return applied;
            }
            break;
        case Core::TriggerActionOperation::Delete:
            actions.erase(found);
            break;
        case Core::TriggerActionOperation::Move:
        {
            // The position is an index in the finished list, so with four actions 3 is the last
            // one allowed.
            if (edit.position >= actions.size())
            {
                return ActionRefused(L"automation.triggers.action.positionUnavailable");
            }
            // Removing first makes the position right in both directions: moving A to 2 in A, B,
            // C, D leaves B, C, D and then gives B, C, A, D. The highest position equals the
            // shortened list's size, which inserts at the end.
            Core::TriggerActionRecord moved = std::move(*found);
            actions.erase(found);
            actions.insert(actions.begin() + static_cast<std::ptrdiff_t>(edit.position), std::move(moved));
            break;
        }
        default:
            return ActionUnavailable();
        }
    }
    // Closes gaps and removes equal numbers, so that orders such as 5, 5, 9 become 0, 1, 2 and the
    // next sort gives this same list.
    for (std::size_t index = 0; index < actions.size(); ++index)
    {
        actions[index].display_order = static_cast<std::int64_t>(index);
    }
    RuntimeResult result = ReplaceCoreTriggersForScope(edit.collection_id, stored->scope_kind, stored->scope_id, rules,
                                                       domain.get(), nullptr);
    if (result.Succeeded())
    {
        newActionId = std::move(createdId);
    }
    return result;
}

} // namespace Orvex::Native::Runtime
