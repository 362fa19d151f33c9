// Reading, drafting and saving settings through the core session, with the studio's
// rules on guest audio filters, the runtime-managed guest key, secret references and
// the studio mode duplication options.
#include "runtime/core/CoreSessionSettings.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/scenes/StudioTransitionSession.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/workspace/WorkspaceSession.h"

#include <algorithm>
#include <optional>

namespace Orvex::Native::Core
{
namespace
{

CoreResult ManagedGuestAudioKey()
{
    return CoreFailure(CoreErrorCode::InvalidArgument, L"Guest audio initialization is managed automatically.");
}

CoreResult NotOpenToCommit()
{
    return CoreFailure(CoreErrorCode::NotOpen, L"Core settings cannot be committed before Core opens.");
}

// A secret reference names a protected secret and changes only together with it.
bool IsSecretSetting(std::wstring_view key)
{
    const SettingDescriptor* descriptor = FindCoreSettingDescriptor(key);
    // An unknown key gives false, so it is not refused as a secret and goes on to the settings
    // session.
    return descriptor != nullptr && (descriptor->isSecret || descriptor->kind == SettingValueKind::SecretReference);
}

CoreResult SecretSettingRefused()
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.d28c5d3e39f1557e");
}

bool IsStudioDuplicationKey(std::wstring_view key)
{
    return key == kStudioDuplicateSceneSettingKey || key == kStudioDuplicateSourcesSettingKey;
}

// Applies the duplication options to the studio session, runs `save` and puts the
// options in force before back when it fails.
CoreResult SaveWithStudioOptions(const CoreSettingsContext& core, const DomainSnapshot& workspace,
                                 const StudioDuplicationOptions& options, const std::function<CoreResult()>& save)
{
    // Taken before the options change, since this is the only record of what to put back if the
    // save fails.
    const StudioTransitionSnapshot before = core.studio.Snapshot(workspace);
    // The studio judges the options first. If it refuses them, `save` is not called and nothing is
    // stored.
    if (CoreResult configured = core.studio.ConfigureOptions(workspace, options.duplicateScene, options.duplicateSources);
        configured.Failed())
    {
        return configured;
    }
    CoreResult saved = save();
    if (saved.Failed())
    {
        (void)core.studio.ConfigureOptions(workspace, before.duplicateScene, before.duplicateSources);
    }
    // The save's own error is returned, whatever the attempt to restore the options gave.
    return saved;
}

} // namespace

// Duplicating sources counts only while duplicating the scene is on: a stored pair of false and
// true is read as false and false. The save functions below read the two values separately, so the
// studio sees the pair as it was set.
StudioDuplicationOptions ReadStudioDuplicationOptions(const SettingsSession& settings)
{
    StudioDuplicationOptions options;
    options.duplicateScene = ReadBooleanSettingOrDefault(settings, kStudioDuplicateSceneSettingKey, false);
    options.duplicateSources =
        options.duplicateScene && ReadBooleanSettingOrDefault(settings, kStudioDuplicateSourcesSettingKey, false);
    return options;
}

CoreResult GetCoreSettingValue(const SettingsSession& settings, bool open, std::wstring_view key,
                               SettingValue& value)
{
    if (!open)
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core settings cannot be read before Core opens.");
    }
    return settings.GetValue(key, value);
}

CoreResult SetCoreSettingValue(SettingsSession& settings, bool open, std::wstring_view key,
                               const SettingValue& value)
{
    // Tested before the open check, so the managed key gets the same refusal whether or not the
    // core is open.
    if (key == kGuestAudioInitializedInputsSettingKey)
    {
        return ManagedGuestAudioKey();
    }
    if (!open)
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core settings cannot be edited before Core opens.");
    }
    if (IsSecretSetting(key))
    {
        return SecretSettingRefused();
    }
    return settings.SetDraftValue(key, value);
}

// Checks the guest audio choice as it would stand after the updates, without changing any setting.
// An empty update list checks the current values alone.
CoreResult ValidateGuestAudioPresetSelection(const SettingsSession& settings, const DomainSnapshot& workspace,
                                             const std::vector<SettingSnapshot>& updates)
{
    SettingValue enabled;
    SettingValue presetId;
    if (CoreResult read = settings.GetValue(kGuestAudioFiltersEnabledSettingKey, enabled); read.Failed())
    {
        return read;
    }
    if (CoreResult read = settings.GetValue(kGuestAudioFilterPresetSettingKey, presetId); read.Failed())
    {
        return read;
    }
    // Updates are laid over the current values, so a batch that only enables the filters is
    // checked against the preset already chosen. If a key appears twice, the last value counts.
    for (const SettingSnapshot& update : updates)
    {
        if (update.key == kGuestAudioFiltersEnabledSettingKey)
        {
            enabled = update.value;
        }
        else if (update.key == kGuestAudioFilterPresetSettingKey)
        {
            presetId = update.value;
        }
    }
    if (enabled.kind != SettingValueKind::Boolean || presetId.kind != SettingValueKind::Text)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.33dead46dbba17a0");
    }
    // No preset is fine while the filters are off, but turning them on needs one. A preset that is
    // named is checked in full below even when the filters are off.
    if (presetId.textValue.empty())
    {
        return enabled.booleanValue
                   ? Localization::Failure(CoreErrorCode::InvalidArgument, L"native.49ef2cb054a8d1ca")
                   : CoreOk();
    }
    const auto preset = std::find_if(workspace.filter_presets.begin(), workspace.filter_presets.end(),
                                     [&](const FilterPresetRecord& record) { return record.id == presetId.textValue; });
    // The preset must exist, hold at least one filter and belong to an audio input or an audio
    // mix.
    if (preset == workspace.filter_presets.end() || preset->items.empty() ||
        (preset->owner_kind != FilterNodeOwnerKinds::AudioInput && preset->owner_kind != FilterNodeOwnerKinds::AudioMix))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.d769a57f54a2385c");
    }
    for (const FilterPresetItemRecord& item : preset->items)
    {
        const std::shared_ptr<const FilterCatalogRecord> filter = FindCoreFilter(item.node_kind);
        // One unknown or non-audio filter refuses the whole preset, so it is never accepted in
        // part.
        if (!filter || filter->domain != FilterProcessingDomain::Audio)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.eb58c97efa76ec6e");
        }
    }
    return CoreOk();
}

CoreResult CommitCoreSettings(const CoreSettingsContext& core, bool open)
{
    if (!open)
    {
        return NotOpenToCommit();
    }
    const DomainSnapshot workspace = core.workspace.Snapshot();
    // Runs on every commit, not only when guest audio was drafted. A chosen preset that the
    // workspace no longer holds therefore stops the commit until the choice changes.
    if (CoreResult valid = ValidateGuestAudioPresetSelection(core.settings, workspace, {}); valid.Failed())
    {
        return valid;
    }
    const auto commit = [&]() { return core.settings.Commit(core.persistence); };
    // The studio session is involved only when one of its two options has a draft; all other
    // commits go straight to the database.
    if (!core.settings.IsDirty(kStudioDuplicateSceneSettingKey) &&
        !core.settings.IsDirty(kStudioDuplicateSourcesSettingKey))
    {
        return commit();
    }
    // Drafted duplication options are checked and applied as a batch of them would be,
    // so a pair the studio refuses is never stored.
    const StudioDuplicationOptions drafted{
        ReadBooleanSettingOrDefault(core.settings, kStudioDuplicateSceneSettingKey, false),
        ReadBooleanSettingOrDefault(core.settings, kStudioDuplicateSourcesSettingKey, false)};
    return SaveWithStudioOptions(core, workspace, drafted, commit);
}

// All checks run before anything is applied, so one bad entry refuses the whole batch. The order
// is open state, collection, managed key, secrets, guest audio, then the studio options.
CoreResult ApplyCoreSettingsAtomically(const CoreSettingsContext& core, bool open, const DomainSnapshot* published,
                                       const std::vector<SettingSnapshot>& updates,
                                       std::wstring_view expectedCollectionId)
{
    if (!open)
    {
        return NotOpenToCommit();
    }
    // An empty expected id skips this check. Otherwise the published active collection must match,
    // and having none published counts as a mismatch.
    if (!expectedCollectionId.empty())
    {
        const CollectionRecord* active = published == nullptr ? nullptr : FindActiveCollection(*published);
        if (active == nullptr || active->id != expectedCollectionId)
        {
            return Localization::Failure(CoreErrorCode::NotFound,
                                         L"audio.collection.changed.CoreSession.ApplySettingsAtomically");
        }
    }
    if (std::any_of(updates.begin(), updates.end(), [](const SettingSnapshot& update)
                    { return update.key == kGuestAudioInitializedInputsSettingKey; }))
    {
        return ManagedGuestAudioKey();
    }
    if (std::any_of(updates.begin(), updates.end(),
                    [](const SettingSnapshot& update) { return IsSecretSetting(update.key); }))
    {
        return SecretSettingRefused();
    }

    // Filled only when a check needs it, so a batch without guest audio or studio keys takes no
    // workspace snapshot.
    std::optional<DomainSnapshot> workspace;
    if (std::any_of(updates.begin(), updates.end(),
                    [](const SettingSnapshot& update)
                    {
                        return update.key == kGuestAudioFiltersEnabledSettingKey ||
                               update.key == kGuestAudioFilterPresetSettingKey;
                    }))
    {
        workspace = core.workspace.Snapshot();
        if (CoreResult valid = ValidateGuestAudioPresetSelection(core.settings, *workspace, updates); valid.Failed())
        {
            return valid;
        }
    }

    // Starts from the current values, so a batch naming one option keeps the other. With both on,
    // a batch that turns off only the scene option hands the studio the pair false and true to
    // judge.
    StudioDuplicationOptions options{ReadBooleanSettingOrDefault(core.settings, kStudioDuplicateSceneSettingKey, false),
                                     ReadBooleanSettingOrDefault(core.settings, kStudioDuplicateSourcesSettingKey, false)};
    bool touchesStudio = false;
    for (const SettingSnapshot& update : updates)
    {
        if (!IsStudioDuplicationKey(update.key))
        {
            continue;
        }
        // The kind is tested before booleanValue is read, since only a Boolean value carries a
        // meaningful flag.
        if (update.value.kind != SettingValueKind::Boolean)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.a33c8fb16387e962");
        }
        (update.key == kStudioDuplicateSceneSettingKey ? options.duplicateScene : options.duplicateSources) =
            update.value.booleanValue;
        touchesStudio = true;
    }
    const auto apply = [&]() { return core.settings.ApplyAndCommit(core.persistence, updates); };
    if (!touchesStudio)
    {
        return apply();
    }
    // Reuses the snapshot from the guest audio check when there is one, so both checks see the
    // same workspace.
    if (!workspace)
    {
        workspace = core.workspace.Snapshot();
    }
    return SaveWithStudioOptions(core, *workspace, options, apply);
}

} // namespace Orvex::Native::Core
