// The core session's edits of filter chains: nodes and their parameters, the quick
// source controls, the filter clipboard, linked visual filters, filter presets and draw
// tool presets. Every edit that changes a chain commits through SaveFilterMutation, so
// linked visual filters are brought into step within the same commit and undo step.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/CoreSessionSettings.h"
#include "runtime/core/filterchains/QuickSourceFilter.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>

namespace Orvex::Native::Core
{

namespace
{

// Each refusal pairs a subject with a verb, and Result() turns the pair into the failure a method
// returns while the session is closed. kFilterPresets serves both making and removing a preset,
// while kFilterPresetAdd is for putting a preset's nodes into a chain.
constexpr NotOpenRefusal kFilterNodes{EditSubject::FilterNodes, EditVerb::BeChanged};
constexpr NotOpenRefusal kFilterNodeOrder{EditSubject::FilterNodeOrder, EditVerb::BeChanged};
constexpr NotOpenRefusal kFilterNames{EditSubject::FilterNames, EditVerb::BeChanged};
constexpr NotOpenRefusal kFilterParameters{EditSubject::FilterParameters, EditVerb::BeChanged};
constexpr NotOpenRefusal kFilterChainCopy{EditSubject::FilterChains, EditVerb::BeCopied};
constexpr NotOpenRefusal kFilterChainPaste{EditSubject::FilterChains, EditVerb::BePasted};
constexpr NotOpenRefusal kFilterSync{EditSubject::Filters, EditVerb::BeSynchronized};
constexpr NotOpenRefusal kFilterPresets{EditSubject::FilterPresets, EditVerb::BeChanged};
constexpr NotOpenRefusal kFilterPresetAdd{EditSubject::FilterPresets, EditVerb::BeAdded};
// Plain text instead of a subject and verb pair; RunDomainEdit takes either form.
constexpr wchar_t kFilterEdgesNotOpen[] = L"Core is unavailable.";
constexpr wchar_t kQuickSourceUnavailable[] = L"quickSource.unavailable";
// The face list parameters of the selected-face blur: only face analysis commits write them.
constexpr wchar_t kSelectedFacesParameterId[] = L"selected_faces";
// Quick source controls may not set parameters with this editor flag.
constexpr std::uint32_t kQuickControlForbiddenFlag = 16;

// The frame of the edits that change a chain: lock, refuse while closed, keep the
// previous snapshot, apply `edit(workspace, previous)` and commit through the filter
// commit. A failed edit reinstalls the previous snapshot and is returned unchanged.
template <typename Edit> CoreResult RunFilterEdit(CoreSession& core, const NotOpenRefusal& refusal, Edit&& edit)
{
    // Held until the commit returns, so the previous snapshot, the edit and the save all belong to
    // one state. SaveFilterMutation takes no lock itself and relies on this one.
    std::lock_guard lock(core.SessionMutex());
    if (!core.IsOpen())
    {
        return refusal.Result();
    }
    WorkspaceSession& workspace = core.Workspace();
    // A copy taken before the edit touches anything. It is what a failed edit goes back to, and
    // SaveFilterMutation needs it as the state before the change.
    const DomainSnapshot previous = workspace.Snapshot();
    CoreResult result = edit(workspace, previous);
    if (result.Failed())
    {
        // An edit may fail halfway: if the second of three parameters is refused, the first is
        // already in the workspace. Restoring the whole snapshot means the lambdas need no cleanup
        // of their own.
        workspace.RestoreSnapshot(previous);
        return result;
    }
    return core.SaveFilterMutation(previous);
}

// Replaces the value with the same parameter id in `parameters` or appends it.
void PutParameter(std::vector<FilterParameterValueRecord>& parameters, const FilterParameterValueRecord& value)
{
    // Only the id is compared, and the first match is overwritten in place, so the order of the
    // rows stays. With {a=1, b=2}, putting b=5 gives {a=1, b=5}, and putting c=3 appends a third
    // row.
    const auto found = std::find_if(parameters.begin(), parameters.end(), [&](const FilterParameterValueRecord& row) {
        return row.parameter_id == value.parameter_id;
    });
    if (found != parameters.end())
    {
        *found = value;
    }
    else
    {
        parameters.push_back(value);
    }
}

// SetFilterNodeParameters asks this for each value and refuses the whole edit on a match. The
// comparison is exact, including case.
bool IsFaceListParameter(std::wstring_view parameterId)
{
    return parameterId == FaceAnalysisAssetParameterId || parameterId == kSelectedFacesParameterId;
}

// Whether a quick control may set the parameter of the filter.
bool QuickControlMaySet(const FilterCatalogRecord* filter, std::wstring_view parameterId)
{
    // A filter that the catalog lookup did not find has no known parameters, so nothing may be set
    // on it.
    if (filter == nullptr)
    {
        return false;
    }
    const auto& definitions = filter->parameters;
    const auto definition = std::find_if(definitions.begin(), definitions.end(),
                                         [&](const auto& row) { return row.id == parameterId; });
    // An id missing from the filter's definitions is refused, and testing for end() first keeps
    // the iterator from being read then. The flag is one bit: editorFlags 17 (16 + 1) gives 17 &
    // 16 = 16 and is refused, while 3 gives 0 and is allowed.
    return definition != definitions.end() && (definition->editorFlags & kQuickControlForbiddenFlag) == 0;
}

} // namespace

// The shared last step of the edits that change a chain. The caller must hold the session lock,
// and `previous` must date from before its first change, since both the linked filter step and the
// restore work from it.
CoreResult CoreSession::SaveFilterMutation(const DomainSnapshot& previous)
{
    // Runs before the save so that the changes it makes to linked filters are part of what is
    // saved. Swapping the two would leave them out of the commit.
    CoreResult result = workspace_.SyncLinkedVisualFilters(previous);
    if (result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
}

// The node and its initial values form one edit: if one value is refused, the node goes too.
// Nothing here clears `created` after a failure, so callers may use it only when the result
// succeeded.
CoreResult CoreSession::CreateFilterNode(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                                         std::wstring_view nodeKind, FilterNodeRecord& created,
                                         const std::vector<FilterParameterValueRecord>& initialValues)
{
    return RunFilterEdit(*this, kFilterNodes, [&](WorkspaceSession& workspace, const DomainSnapshot&) {
        CoreResult result = workspace.CreateFilterNode(ownerKind, ownerId, nodeKind, created);
        // The loop condition tests the result first, so no value is set if the creation failed,
        // and the first refused value ends the loop with its failure kept in `result`.
        for (auto value = initialValues.begin(); result.Succeeded() && value != initialValues.end(); ++value)
        {
            result = workspace.SetFilterNodeParameter(created.id, *value);
            if (result.Succeeded())
            {
                // The workspace gets only the node's id, so it cannot update the caller's record.
                // The value is mirrored here, or `created` would be handed back without the
                // initial values.
                PutParameter(created.parameters, *value);
            }
        }
        return result;
    });
}

CoreResult CoreSession::RemoveFilterNode(std::wstring_view nodeId)
{
    return RunFilterEdit(*this, kFilterNodes, [&](WorkspaceSession& workspace, const DomainSnapshot&) {
        return workspace.RemoveFilterNode(nodeId);
    });
}

CoreResult CoreSession::MoveFilterNode(std::wstring_view nodeId, DomainMoveKind move)
{
    return RunFilterEdit(*this, kFilterNodeOrder, [&](WorkspaceSession& workspace, const DomainSnapshot&) {
        return workspace.MoveFilterNode(nodeId, move);
    });
}

CoreResult CoreSession::RenameFilterNode(std::wstring_view nodeId, std::wstring_view name)
{
    return RunFilterEdit(*this, kFilterNames, [&](WorkspaceSession& workspace, const DomainSnapshot&) {
        return workspace.RenameFilterNode(nodeId, name);
    });
}

CoreResult CoreSession::SetFilterNodeEnabled(std::wstring_view nodeId, bool enabled)
{
    return RunFilterEdit(*this, kFilterNodes, [&](WorkspaceSession& workspace, const DomainSnapshot&) {
        return workspace.SetFilterNodeEnabled(nodeId, enabled);
    });
}

CoreResult CoreSession::SetFilterNodeParameters(std::wstring_view nodeId,
                                                const std::vector<FilterParameterValueRecord>& values)
{
    // An empty list still commits: the caller asked for one edit.
    return RunFilterEdit(*this, kFilterParameters, [&](WorkspaceSession& workspace, const DomainSnapshot&) {
        // Values are applied in list order and checked one at a time, so a refusal can come after
        // earlier values were written. RunFilterEdit then puts the previous snapshot back, which
        // makes the list all or nothing.
        for (const FilterParameterValueRecord& value : values)
        {
            if (IsFaceListParameter(value.parameter_id))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.dc0a9b891575cba5");
            }
            CoreResult result = workspace.SetFilterNodeParameter(nodeId, value);
            if (result.Failed())
            {
                return result;
            }
        }
        return CoreOk();
    });
}

// A list of one, so a single value meets the same face list refusal and the same commit as a
// batch.
CoreResult CoreSession::SetFilterNodeParameter(std::wstring_view nodeId, const FilterParameterValueRecord& value)
{
    return SetFilterNodeParameters(nodeId, {value});
}

// Asks the workspace without changing it, so there is no snapshot and no commit. The lock is still
// needed because another thread may be editing the workspace.
CoreResult CoreSession::ValidateFilterNodeParameter(std::wstring_view nodeId, const FilterParameterValueRecord& value,
                                                    FilterProcessingDomain domain) const
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.cd3134b5456e6459");
    }
    return workspace_.ValidateFilterNodeParameter(nodeId, value, domain);
}

// Sets values and the on/off state of one quick filter in a single commit. `enabledRequest` is -1
// to leave the state alone, 0 for off and 1 for on. `node` is first filled with the existing node,
// or with just its owner when there is none yet; in that case the node is created before the
// values are set.
CoreResult CoreSession::SetQuickSourceFilterParameters(std::wstring_view targetId, std::wstring_view quickFilterId,
                                                       const std::vector<FilterParameterValueRecord>& values,
                                                       FilterNodeRecord& node, std::int32_t enabledRequest)
{
    std::lock_guard lock(sessionMutex_);
    constexpr std::int32_t kKeepEnabled = -1;
    // Refuses numbers outside -1 to 1, such as 2, and also -1 with no values, which would ask for
    // nothing. A closed session gets the same failure as a bad argument.
    if (enabledRequest < kKeepEnabled || enabledRequest > 1 || !IsOpen() ||
        (enabledRequest == kKeepEnabled && values.empty()))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, kQuickSourceUnavailable);
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    // Reads the snapshot, not the live workspace, so a failure here can return directly with
    // nothing to restore.
    CoreResult result = ResolveQuickSourceFilter(previous, targetId, quickFilterId, node);
    if (result.Failed())
    {
        return result;
    }
    // From here on the workspace may have been changed, so error exits before the commit go
    // through this helper to put the snapshot back.
    const auto failed = [&](CoreResult failure) {
        workspace_.RestoreSnapshot(previous);
        return failure;
    };

    // Switching an audio control off never creates a node: it switches off every enabled
    // node of that filter on the input.
    if (enabledRequest == 0 && node.owner_kind == FilterNodeOwnerKinds::AudioInput && values.empty())
    {
        bool switchedOff = false;
        // Walks the copy in `previous`, so switching nodes off in the workspace cannot disturb the
        // loop.
        for (const FilterNodeRecord& candidate : previous.filter_nodes)
        {
            // A candidate must be enabled and match in owner kind, owner id and filter kind. If an
            // input has two enabled nodes of this filter and one disabled, the two are switched
            // off and the third is skipped.
            if (!candidate.is_enabled || candidate.owner_kind != node.owner_kind ||
                candidate.owner_id != node.owner_id || candidate.node_kind != quickFilterId)
            {
                continue;
            }
            result = workspace_.SetFilterNodeEnabled(candidate.id, false);
            if (result.Failed())
            {
                return failed(std::move(result));
            }
            switchedOff = true;
        }
        // If no node was enabled, the request already holds: it succeeds without a save and so
        // without an empty undo step.
        return switchedOff ? SaveFilterMutation(previous) : CoreOk();
    }

    // An empty id means that the lookup found the owner but no node of this filter.
    if (node.id.empty())
    {
        // The owner is copied out first because `node` is also the output of the call. A view into
        // node.owner_id could change or dangle while the new record is written over it.
        const FilterNodeOwnerKind ownerKind = node.owner_kind;
        const std::wstring ownerId = node.owner_id;
        result = workspace_.CreateFilterNode(ownerKind, ownerId, quickFilterId, node);
        if (result.Failed())
        {
            return failed(std::move(result));
        }
    }
    // Looked up once for the whole list; the shared pointer keeps the record alive during the
    // loop. A null result matters only if there are values, since QuickControlMaySet then refuses
    // the first one.
    const std::shared_ptr<const FilterCatalogRecord> filter = FindCoreFilter(quickFilterId);
    for (const FilterParameterValueRecord& value : values)
    {
        if (!QuickControlMaySet(filter.get(), value.parameter_id))
        {
            // The refusal can come after a node was created or earlier values were set, and the
            // restore removes those as well.
            return failed(Localization::Failure(CoreErrorCode::InvalidArgument, L"quickSource.unavailable.CoreSession1"));
        }
        result = workspace_.SetFilterNodeParameter(node.id, value);
        if (result.Failed())
        {
            return failed(std::move(result));
        }
    }
    // With -1 the node keeps the state it was found or created with. Otherwise only 0 or 1 can
    // arrive here, so comparing with 1 gives the flag.
    if (enabledRequest != kKeepEnabled)
    {
        result = workspace_.SetFilterNodeEnabled(node.id, enabledRequest == 1);
        if (result.Failed())
        {
            return failed(std::move(result));
        }
    }
    return SaveFilterMutation(previous);
}

// Copying needs no snapshot, undo step or save. The clipboard cache is refreshed only after a
// successful copy, and under the same lock, so it is not rebuilt from a copy that failed.
CoreResult CoreSession::CopyFilterChain(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                                        FilterProcessingDomain domain, std::uint64_t& copiedCount)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kFilterChainCopy.Result();
    }
    CoreResult result = workspace_.CopyFilterChain(ownerKind, ownerId, domain, copiedCount);
    if (result.Succeeded())
    {
        RefreshFilterClipboardCache();
    }
    return result;
}

// `pastedCount` is written during the edit, before the linked filter step and the save, so it
// counts only if the returned result succeeded.
CoreResult CoreSession::PasteFilterChain(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                                         FilterProcessingDomain domain, std::uint64_t& pastedCount)
{
    return RunFilterEdit(*this, kFilterChainPaste, [&](WorkspaceSession& workspace, const DomainSnapshot&) {
        return workspace.PasteFilterChain(ownerKind, ownerId, domain, pastedCount);
    });
}

CoreResult CoreSession::SetSourceVisualFilterSync(std::wstring_view sourceId, bool on)
{
    return RunDomainEdit(kFilterSync,
                         [&](WorkspaceSession& workspace) { return workspace.SetSourceVisualFilterSync(sourceId, on); });
}

CoreResult CoreSession::SetSourceVisualFilterEdges(std::wstring_view sourceId, bool useCurrentEdges)
{
    return RunDomainEdit(kFilterEdgesNotOpen, [&](WorkspaceSession& workspace) {
        return workspace.SetSourceVisualFilterEdges(sourceId, useCurrentEdges);
    });
}

// Making a preset leaves the chains as they are, so it uses RunDomainEdit. The opposite way,
// CreateFilterNodeFromPreset, adds to a chain and goes through RunFilterEdit.
CoreResult CoreSession::CreateFilterPresetFromNodes(const std::vector<std::wstring>& nodeIds,
                                                    std::wstring_view presetName, FilterPresetRecord& created)
{
    return RunDomainEdit(kFilterPresets, [&](WorkspaceSession& workspace) {
        return workspace.CreateFilterPresetFromNodes(nodeIds, presetName, created);
    });
}

// A preset can bring in several nodes, but only the first is handed back.
CoreResult CoreSession::CreateFilterNodeFromPreset(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                                                   std::wstring_view presetId, FilterNodeRecord& firstCreated)
{
    return RunFilterEdit(*this, kFilterPresetAdd, [&](WorkspaceSession& workspace, const DomainSnapshot&) {
        return workspace.CreateFilterNodeFromPreset(ownerKind, ownerId, presetId, firstCreated);
    });
}

// Writes its own commit because the removal and the reset of guest audio settings that name the
// preset must succeed or fail together. The workspace changes first, then ApplyAndCommit saves
// settings and domain, and only after that is the new state published, recorded for undo and
// reported.
CoreResult CoreSession::RemoveFilterPreset(std::wstring_view presetId)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kFilterPresets.Result();
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    CoreResult result = workspace_.RemoveFilterPreset(presetId);
    if (result.Failed())
    {
        return result;
    }
    // No collection keeps automatic guest audio filters on with a preset that is gone.
    const std::vector<SettingSnapshot> guestPresetReset{
        SettingSnapshot{kGuestAudioFiltersEnabledSettingKey, SettingValue::Boolean(false)},
        SettingSnapshot{kGuestAudioFilterPresetSettingKey, SettingValue::Text(L"")},
    };
    SettingValue activePreset;
    result = settings_.GetValue(kGuestAudioFilterPresetSettingKey, activePreset);
    if (result.Failed())
    {
        // The preset is already gone from the workspace at this point, so even a failed read has
        // to put it back.
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    const std::wstring activeCollectionId = ActiveCollectionId(previous);
    // The kind is tested first because textValue counts only for a text setting.
    const bool activeNamesPreset = activePreset.kind == SettingValueKind::Text && activePreset.textValue == presetId;
    // If the active collection does not use the preset, the list of setting changes is empty, but
    // the call is still needed: its body saves the domain and visits the other collections.
    result = settings_.ApplyAndCommit(
        persistence_, activeNamesPreset ? guestPresetReset : std::vector<SettingSnapshot>{}, [&]() -> CoreResult {
            CoreResult body = SaveAgainstPublished();
            for (auto collection = previous.collections.begin();
                 body.Succeeded() && collection != previous.collections.end(); ++collection)
            {
                // The active collection's reset is already in the list given to ApplyAndCommit, so
                // only the others are rewritten row by row.
                if (collection->id == activeCollectionId)
                {
                    continue;
                }
                std::vector<PersistedSettingRow> rows;
                body = persistence_.LoadCollectionSettings(collection->id, rows);
                // Collections without this row, or with another preset in it, stay untouched. With
                // A active and B and C inactive, where only B names the preset, B gets both resets
                // and C none.
                const bool namesPreset = std::any_of(rows.begin(), rows.end(), [&](const PersistedSettingRow& row) {
                    return row.key == kGuestAudioFilterPresetSettingKey &&
                           row.value.kind == SettingValueKind::Text && row.value.textValue == presetId;
                });
                // Testing `body` first keeps a failed load from leading to writes, and a failed
                // write stops both loops with its failure returned to ApplyAndCommit.
                for (auto change = guestPresetReset.begin();
                     body.Succeeded() && namesPreset && change != guestPresetReset.end(); ++change)
                {
                    body = persistence_.UpsertCollectionSetting(collection->id, *change);
                }
            }
            return body;
        });
    if (result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    // Reached only once the commit has succeeded, so neither readers nor the undo history see a
    // removal that was not saved.
    PublishDomainState();
    workspace_.RecordDomainMutation(previous);
    // Taken anew so that the studio transition and the observer get the state after the removal,
    // beside `previous` from before it.
    const DomainSnapshot current = workspace_.Snapshot();
    studioTransition_.SynchronizeDomain(current, false);
    if (domainObserver_)
    {
        domainObserver_(previous, current);
    }
    return CoreOk();
}

CoreResult CoreSession::CreateDrawToolPresetFromSource(std::wstring_view collectionId, std::wstring_view sourceId,
                                                       std::wstring_view presetName, DrawToolPresetRecord& created)
{
    // The four draw tool preset edits each name one message key for the closed session instead of
    // a subject and verb pair.
    return RunDomainEdit(NotOpenRefusal::Key(L"native.053acfb73a79e268"), [&](WorkspaceSession& workspace) {
        return workspace.CreateDrawToolPresetFromSource(collectionId, sourceId, presetName, created);
    });
}

CoreResult CoreSession::UpdateDrawToolPresetFromSource(std::wstring_view presetId, std::wstring_view sourceId)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.CoreSession.ef44ad560227"), [&](WorkspaceSession& workspace) {
        return workspace.UpdateDrawToolPresetFromSource(presetId, sourceId);
    });
}

CoreResult CoreSession::ApplyDrawToolPresetToSource(std::wstring_view presetId, std::wstring_view sourceId)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.f2631e215aa73722"), [&](WorkspaceSession& workspace) {
        return workspace.ApplyDrawToolPresetToSource(presetId, sourceId);
    });
}

CoreResult CoreSession::RemoveDrawToolPreset(std::wstring_view presetId)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.CoreSession.b510d49bb558"),
                         [&](WorkspaceSession& workspace) { return workspace.RemoveDrawToolPreset(presetId); });
}

} // namespace Orvex::Native::Core
