/*
 * Checks the complete rule list of one scope against the published state and reports the first
 * fault found. ValidateTriggerActions wraps the snapshot in a Workspace, tests each rule's event
 * against the capabilities of the scope's source, and then takes the rule's actions in order.
 * Targets are checked first; commands and fades then have their request built and their parameters
 * checked. A fade ends with a check of its settings, a command with a validate-only call to the
 * executor. The fault helpers return null for a pass and a literal message otherwise.
 */
#include "runtime/session/ApplicationSession.h"

#include "foundation/format/TextFormattingDetail.h"
#include "runtime/core/CoreSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/triggers/TriggerExecution.h"
#include "runtime/session/triggers/TriggerParameters.h"
#include "runtime/session/triggers/TriggerVocabulary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace Orvex::Native::Runtime
{
namespace
{

// Values of source_type_value that SourceCommandFault requires for the image slide show, image
// sequence and PTZ commands.
constexpr std::uint32_t kImageSlideShowType = 23;
constexpr std::uint32_t kImageSequenceType = 24;
constexpr std::uint32_t kPtzType = 41;

// What the checks read of one published state for one collection.
class Workspace
{
public:
    // The snapshot is held by reference and the collection id as a view, so both must outlive the
    // object. The capability index is owned.
    Workspace(const Core::DomainSnapshot& domain, TriggerCapabilities capabilities, std::wstring_view collectionId)
        : domain_(domain), capabilities_(std::move(capabilities)), collectionId_(collectionId)
    {
    }

    // Returns a set of bits. A source missing from the index gets 0 and so fails every capability
    // test instead of raising an error.
    std::uint32_t Capabilities(std::wstring_view sourceId) const
    {
        const auto found = capabilities_.find(std::wstring(sourceId));
        return found == capabilities_.end() ? 0u : found->second;
    }

    // An id that exists but belongs to another collection counts as absent.
    bool SceneInCollection(std::wstring_view sceneId) const
    {
        const auto scene = std::find_if(domain_.scenes.begin(), domain_.scenes.end(),
                                        [&](const Core::SceneRecord& candidate) { return candidate.id == sceneId; });
        return scene != domain_.scenes.end() && scene->collection_id == collectionId_;
    }

    // An item is tied to a collection through its scene, so the lookup goes from item to scene to
    // collection.
    bool ItemInCollection(std::wstring_view itemId) const
    {
        const auto item = std::find_if(domain_.scene_items.begin(), domain_.scene_items.end(),
                                       [&](const Core::SceneItemRecord& candidate) { return candidate.id == itemId; });
        return item != domain_.scene_items.end() && SceneInCollection(item->scene_id);
    }

    // A source counts as part of the collection when at least one item in one of its scenes shows
    // it. A source definition that no such item uses does not pass.
    bool SourceShown(std::wstring_view sourceId) const
    {
        return std::any_of(domain_.scene_items.begin(), domain_.scene_items.end(),
                           [&](const Core::SceneItemRecord& item)
                           { return item.source_id == sourceId && SceneInCollection(item.scene_id); });
    }

    bool LayoutInCollection(std::wstring_view layoutId) const
    {
        return std::any_of(domain_.layouts.begin(), domain_.layouts.end(),
                           [&](const Core::LayoutRecord& layout)
                           { return layout.id == layoutId && layout.collection_id == collectionId_; });
    }

    // A saved transition that is in the collection but not active is refused just like an unknown
    // one.
    bool TransitionAvailable(std::wstring_view transitionId) const
    {
        return std::any_of(domain_.saved_scene_transitions.begin(), domain_.saved_scene_transitions.end(),
                           [&](const Core::SavedSceneTransitionRecord& transition) {
                               return transition.id == transitionId && transition.collection_id == collectionId_ &&
                                      transition.is_active;
                           });
    }

    // The pointer refers into the snapshot and is valid only as long as that is. Null means the id
    // is unknown or belongs to another collection.
    const Core::AutoSwitcherRecord* Switcher(std::wstring_view switcherId) const
    {
        const auto found = std::find_if(domain_.auto_switchers.begin(), domain_.auto_switchers.end(),
                                        [&](const Core::AutoSwitcherRecord& switcher) {
                                            return switcher.id == switcherId && switcher.collection_id == collectionId_;
                                        });
        return found == domain_.auto_switchers.end() ? nullptr : &*found;
    }

    // Accepts null so that the result of Switcher can be passed straight in. A true result also
    // proves the pointer is not null, which ActionFault relies on.
    static bool HasEnabledItem(const Core::AutoSwitcherRecord* switcher)
    {
        return switcher != nullptr &&
               std::any_of(switcher->items.begin(), switcher->items.end(),
                           [](const Core::AutoSwitcherItemRecord& item) { return item.is_enabled; });
    }

    // An unknown source gives no value, which compares unequal to every type constant, so the type
    // checks in SourceCommandFault refuse it.
    std::optional<std::uint32_t> SourceType(std::wstring_view sourceId) const
    {
        const auto found =
            std::find_if(domain_.source_definitions.begin(), domain_.source_definitions.end(),
                         [&](const Core::SourceDefinitionRecord& source) { return source.id == sourceId; });
        if (found == domain_.source_definitions.end())
        {
            return std::nullopt;
        }
        return found->source_type_value;
    }

    const Core::DomainSnapshot& Domain() const { return domain_; }

private:
    const Core::DomainSnapshot& domain_;
    TriggerCapabilities capabilities_;
    std::wstring_view collectionId_;
};

// The command checks of a source named by a "sourceId" or "inputId" parameter.
const wchar_t* SourceCommandFault(const Workspace& workspace, std::wstring_view commandId, std::wstring_view sourceId)
{
    // substr shortens itself to the text available, so an id shorter than the prefix simply
    // compares unequal.
    const auto begins = [&](std::wstring_view prefix) { return commandId.substr(0, prefix.size()) == prefix; };
    const std::optional<std::uint32_t> type = workspace.SourceType(sourceId);
    // The prefix of the command id decides what the source must offer. A command whose prefix is
    // not tested here passes with any source.
    if (begins(L"audio.") && (workspace.Capabilities(sourceId) & kTriggerAudioControlsCapability) == 0)
    {
        return L"Select a source with audio controls.";
    }
    if (begins(L"media.") && (workspace.Capabilities(sourceId) & kTriggerPlaybackControlsCapability) == 0)
    {
        return L"Select a source with playback controls.";
    }
    if (begins(L"imageSlideshow.") && type != kImageSlideShowType)
    {
        return L"Select an Image Slide Show source.";
    }
    if (begins(L"imageSequence.") && type != kImageSequenceType)
    {
        return L"Select an Image Sequence source.";
    }
    if (begins(L"ptz.") && type != kPtzType)
    {
        return L"Select a PTZ Camera source.";
    }
    return nullptr;
}

// Looks up the ids that an action's parameters name and returns the first fault. Keys without a
// branch here are passed over.
const wchar_t* ParameterFault(const Workspace& workspace, const Core::TriggerActionRecord& action)
{
    const bool runCommand = action.action_kind == static_cast<std::int32_t>(TriggerActionKind::RunCommand);
    // A fade has a fixed command id, which matches none of the prefixes in SourceCommandFault, so
    // its sources get no command-specific check.
    const std::wstring_view commandId = runCommand ? std::wstring_view(action.command_id) : L"transition.fade";
    for (const Core::TriggerCommandParameterRecord& parameter : action.command_parameters)
    {
        // Only non-empty text can name an object. Numbers, booleans, JSON lists and empty text are
        // skipped here; a command still goes to the executor for its own check afterwards.
        if (static_cast<std::uint32_t>(parameter.value.kind) != kTriggerParameterTextKind ||
            parameter.value.textValue.empty())
        {
            continue;
        }
        const std::wstring& key = parameter.parameter_key;
        const std::wstring& text = parameter.value.textValue;
        if (key == L"sceneId" || key == L"sceneNameOrId" || key == L"scene" || key == L"targetSceneId")
        {
            // The value is compared with scene ids under all four keys, so a scene's name is
            // refused even under "sceneNameOrId".
            if (!workspace.SceneInCollection(text))
            {
                return L"Select a scene in this collection using its scene ID.";
            }
        }
        else if (key == L"sceneItemId")
        {
            if (!workspace.ItemInCollection(text))
            {
                return L"Select a source card in this collection.";
            }
        }
        else if (key == L"sourceId" || key == L"inputId")
        {
            // Membership is tested before the command's demands, so a source from elsewhere is
            // reported as such whatever it can do.
            if (!workspace.SourceShown(text))
            {
                return L"Select a source in this collection.";
            }
            if (const wchar_t* fault = SourceCommandFault(workspace, commandId, text))
            {
                return fault;
            }
        }
        else if (key == L"layoutId")
        {
            if (!workspace.LayoutInCollection(text))
            {
                return L"Select a layout in this collection.";
            }
        }
        else if (key == L"transitionId" && runCommand)
        {
            // Reached for commands only. The transition a fade names has already been checked by
            // BuildTriggerTransitionRequest.
            if (!workspace.TransitionAvailable(text))
            {
                return L"Select an available transition in this collection.";
            }
        }
        else if (key == L"autoSwitcherId")
        {
            if (!Workspace::HasEnabledItem(workspace.Switcher(text)))
            {
                return L"Select an Auto Switcher with an enabled scene.";
            }
        }
    }
    return nullptr;
}

// Checks the targets that an action keeps in its own fields, as opposed to its command parameters.
const wchar_t* ActionFault(const Workspace& workspace, std::int32_t scopeKind, std::wstring_view scopeId,
                           const Core::TriggerActionRecord& action)
{
    switch (static_cast<TriggerActionKind>(action.action_kind))
    {
    case TriggerActionKind::MuteSource:
    case TriggerActionKind::UnmuteSource:
        // Capability is tested first, so a source lacking both audio controls and a place in the
        // collection gets the audio message.
        if ((workspace.Capabilities(action.target_source_definition_id) & kTriggerAudioControlsCapability) == 0)
        {
            return L"Choose an audio-capable target source.";
        }
        if (!workspace.SourceShown(action.target_source_definition_id))
        {
            return L"Choose a source in this collection.";
        }
        return nullptr;
    case TriggerActionKind::StartAutoSwitcher:
    {
        const Core::AutoSwitcherRecord* switcher = workspace.Switcher(action.target_auto_switcher_id);
        if (!Workspace::HasEnabledItem(switcher))
        {
            return L"Choose an Auto Switcher with at least one enabled scene.";
        }
        const bool outputStart =
            scopeId == L"recording.started" || scopeId == L"streaming.started" || scopeId == L"external.started";
        // The conflict exists only for application rules on the three output start scopes. Under
        // any other scope the same Auto Switcher is accepted. Reading run_trigger relies on the
        // HasEnabledItem check above having ruled out null.
        if (scopeKind == static_cast<std::int32_t>(Core::TriggerScopeKind::Application) && outputStart &&
            switcher->run_trigger == 1)
        {
            return L"This Auto Switcher already runs when output starts. Choose a manual Auto Switcher for this "
                   L"action.";
        }
        return nullptr;
    }
    // Other kinds have no target to check here. Commands and fades are examined through their
    // parameters in ValidateTriggerActions.
    default:
        return nullptr;
    }
}

// The transition a fade would send: a supported kind, then a duration, position and
// flags the transition can run with.
const wchar_t* TransitionSettingsFault(const TriggerCommandRequest& request)
{
    // Kinds 1 to 10 are accepted, both ends included, so a request left at its initial 0 fails.
    if (request.transitionKind < 1 || request.transitionKind > 10)
    {
        return L"Choose a supported transition.";
    }
    // The finite test is needed because NaN is neither below 0 nor above 1 and would slip through
    // both comparisons. A duration of 30000 passes and 30001 fails; being unsigned, it needs no
    // lower test. Non-zero flags are refused with the same message.
    if (request.durationMs > 30000 || !std::isfinite(request.position) || request.position < 0.0 ||
        request.position > 1.0 || request.flags != 0)
    {
        return L"Transition duration must be between 0 and 30000 ms, with a position between 0 and 1.";
    }
    return nullptr;
}

// Numbers rules from one in list order, so a fault at index 0 reads "Trigger 1: ...".
RuntimeResult RuleFault(std::size_t index, const wchar_t* fault)
{
    std::wstring message = L"Trigger ";
    Core::Text::Formatting::AppendInteger(message, index + 1);
    message += L": ";
    message += fault;
    return MakeResult(RuntimeCode::InvalidArgument, std::move(message));
}

} // namespace

// Stops at the first fault. Faults found here carry the rule's number, while failures from the
// transition builder and the executor are returned unchanged.
RuntimeResult ApplicationSession::ValidateTriggerActions(const std::wstring& collectionId, std::int32_t scopeKind,
                                                         const std::wstring& scopeId,
                                                         const std::vector<Core::TriggerRecord>& rules)
{
    // With no rules there is nothing to look up, so clearing a scope succeeds even without a core.
    if (rules.empty())
    {
        return RuntimeOk();
    }
    Core::CoreSession* core = CoreSession();
    std::shared_ptr<const Core::DomainSnapshot> published = core == nullptr ? nullptr : core->AcquireDomainState();
    // An empty snapshot stands in when no state is published: id lookups then fail with their
    // usual messages and no null case is needed further down. It is a local of the whole method
    // because the workspace keeps a reference to it.
    const Core::DomainSnapshot empty;
    const Core::DomainSnapshot& domain = published == nullptr ? empty : *published;
    const Providers::SourceProviderCatalog* catalog = SourceProviders();
    // A missing catalog is treated as one with no registered providers.
    const Workspace workspace(domain,
                              TriggerCapabilityIndex(domain, catalog == nullptr
                                                                 ? std::vector<Providers::SourceProviderCatalogEntry>{}
                                                                 : catalog->RegisteredProviders()),
                              collectionId);

    // Stays 0 for scopes other than a source card, so events that need audio or playback controls
    // are refused there.
    std::uint32_t scopeFlags = 0;
    if (scopeKind == static_cast<std::int32_t>(Core::TriggerScopeKind::SourceCard))
    {
        const auto item = std::find_if(domain.scene_items.begin(), domain.scene_items.end(),
                                       [&](const Core::SceneItemRecord& candidate) { return candidate.id == scopeId; });
        // The scope id names a scene item, whose source supplies the capabilities. An unknown item
        // has none.
        scopeFlags = item == domain.scene_items.end() ? 0u : workspace.Capabilities(item->source_id);
    }

    for (std::size_t index = 0; index < rules.size(); ++index)
    {
        const Core::TriggerRecord& rule = rules[index];
        // Event kinds 105 and 106 need audio controls on the scope's own source, not on the target
        // of an action.
        if ((rule.event_kind == 105 || rule.event_kind == 106) && (scopeFlags & kTriggerAudioControlsCapability) == 0)
        {
            return RuleFault(index, L"Choose an event supported by this source. It has no audio controls.");
        }
        // Kinds 107 to 112, both ends included, need playback controls in the same way.
        if (rule.event_kind >= 107 && rule.event_kind <= 112 && (scopeFlags & kTriggerPlaybackControlsCapability) == 0)
        {
            return RuleFault(index, L"Choose an event supported by this source. It has no playback controls.");
        }
        for (const Core::TriggerActionRecord& action : rule.actions)
        {
            if (const wchar_t* fault = ActionFault(workspace, scopeKind, scopeId, action))
            {
                return RuleFault(index, fault);
            }
            const auto kind = static_cast<TriggerActionKind>(action.action_kind);
            // The other kinds send no parameters, so ActionFault was their last check.
            if (kind != TriggerActionKind::RunCommand && kind != TriggerActionKind::FadeTransition)
            {
                continue;
            }
            // The payload the action would send, built as its execution builds it.
            TriggerCommandRequest request;
            if (kind == TriggerActionKind::RunCommand)
            {
                request.commandId = action.command_id;
                request.kind = TriggerPayloadKind::Command;
                request.parametersJson = TriggerParameterJson(action.command_parameters);
            }
            else
            {
                request.commandId = L"transition.fade";
                // Runs before ParameterFault, so parameters the builder rejects are reported in
                // its words. It also fills the kind, duration, position and flags that
                // TransitionSettingsFault reads below.
                if (RuntimeResult built = BuildTriggerTransitionRequest(request.commandId, action.command_parameters,
                                                                        &domain, collectionId, request);
                    built.Failed())
                {
                    return built;
                }
            }
            if (const wchar_t* fault = ParameterFault(workspace, action))
            {
                return RuleFault(index, fault);
            }
            if (kind == TriggerActionKind::FadeTransition)
            {
                if (const wchar_t* fault = TransitionSettingsFault(request))
                {
                    return RuleFault(index, fault);
                }
                // A fade is complete at this point and is not passed to the executor.
                continue;
            }
            // Must be set before the call, since it is what asks the executor to check the command
            // instead of carrying it out while rules are being saved.
            request.validateOnly = true;
            if (RuntimeResult checked = ExecuteExternalCommand(request); checked.Failed())
            {
                return checked;
            }
        }
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
