/*
 * Validates the collections of a snapshot and the two-channel Replay setup they depend on. One
 * step requires a single active collection and leaves a pointer to it in the context; another
 * counts the Replay sources of the whole snapshot; a third checks each collection's settings, its
 * preview and program scenes and, if it has a layout, its Replay scenes. The scene transform step
 * only forwards to a check defined elsewhere. Each step returns its first failure or an empty
 * outcome.
 */
#include "runtime/core/scenes/SceneTransformSync.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

namespace Orvex::Native::Core::Validation
{
namespace
{

constexpr std::uint32_t kReplaySourceType = static_cast<std::uint32_t>(SourceType::Replay);

// Needs the type, the exact name and a text setting "sourceFrameId" equal to the frame id. A
// setting that is absent or of another kind counts as no match; the kind is tested before the text
// is read.
bool IsNativeReplaySource(const SourceDefinitionRecord& source, std::wstring_view name, std::wstring_view frameId)
{
    if (source.source_type_value != kReplaySourceType || source.name != name)
    {
        return false;
    }
    const SourceSettingRecord* setting = FindSourceSetting(source.settings, L"sourceFrameId");
    return setting != nullptr && setting->value.kind == SettingValueKind::Text && setting->value.textValue == frameId;
}

bool HasLayout(const DomainSnapshot& snapshot, const std::wstring& collectionId)
{
    return FirstLayoutForCollection(snapshot, collectionId) != nullptr;
}

// Requires one managed scene named for each channel and no other managed scene in the collection.
// Two scenes named for channel A give a total of 2 but counts of 2 and 0, so they fail; a third
// managed scene with any name fails on the total.
bool ReplaySceneCountHolds(const DomainSnapshot& snapshot, const CollectionRecord& collection)
{
    if (snapshot.scenes.empty())
    {
        return false;
    }
    int managed = 0;
    int channelA = 0;
    int channelB = 0;
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.collection_id != collection.id || scene.scene_type != kSceneTypeManagedChannel)
        {
            continue;
        }
        ++managed;
        channelA += scene.name == kReplaySuiteChannelASceneName ? 1 : 0;
        channelB += scene.name == kReplaySuiteChannelBSceneName ? 1 : 0;
    }
    return managed == 2 && channelA == 1 && channelB == 1;
}

// Takes the first managed scene and the first Replay source with the given names, then counts how
// often that source is placed in that scene. CheckCollection calls it after ReplaySceneCountHolds,
// which has already shown that the scene name occurs once.
bool ReplayChannelSceneHoldsItsSource(const DomainSnapshot& snapshot, const CollectionRecord& collection,
                                      std::wstring_view sceneName, std::wstring_view sourceName)
{
    const SceneRecord* scene = nullptr;
    for (const SceneRecord& candidate : snapshot.scenes)
    {
        if (candidate.collection_id == collection.id && candidate.scene_type == kSceneTypeManagedChannel &&
            candidate.name == sceneName)
        {
            scene = &candidate;
            break;
        }
    }
    // The scene search is limited to the collection, but this one is not: the same Replay sources
    // serve every collection.
    const SourceDefinitionRecord* source = nullptr;
    for (const SourceDefinitionRecord& candidate : snapshot.source_definitions)
    {
        if (candidate.source_type_value == kReplaySourceType && candidate.name == sourceName)
        {
            source = &candidate;
            break;
        }
    }
    if (scene == nullptr || source == nullptr)
    {
        return false;
    }
    // Exactly one placement is required, so a source placed twice fails too. Items of other
    // sources in the scene are ignored.
    int placements = 0;
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        placements += item.scene_id == scene->id && item.source_id == source->id ? 1 : 0;
    }
    return placements == 1;
}

// Runs from the collection's own fields to its scenes and then the Replay setup, and reports only
// the first broken rule.
RuleOutcome CheckCollection(const DomainSnapshot& snapshot, const CollectionRecord& collection)
{
    if (!ValidCollectionAssetsDirectory(collection.assets_directory))
    {
        return Keyed(CoreErrorCode::InvalidArgument, L"collection.assets.invalidState");
    }
    // Both ends are allowed: 1 and 60000 pass, 0 and 60001 fail.
    if (collection.transition_duration_seed_ms < 1 || collection.transition_duration_seed_ms > 60000)
    {
        return Keyed(CoreErrorCode::InvalidArgument,
                     L"collection.transition.invalidDuration.WorkspaceSession.ValidateState");
    }
    // The level must be one of the two known values, and floating UI and glass blur are accepted
    // only at the Pro level. A collection lowered to Normal must therefore have both flags
    // cleared.
    const bool pro = collection.functionality_level == kProFunctionalityLevel;
    if ((collection.functionality_level != kNormalFunctionalityLevel && !pro) ||
        (!pro && (collection.use_floating_ui || collection.use_glass_blur)))
    {
        return Keyed(CoreErrorCode::InvalidArgument, L"collection.functionality.invalid");
    }
    // The brand font and host name must hold text; the headline and the default device ids may be
    // empty and have only a length limit. Lengths count wchar_t units, and the limits themselves
    // are allowed.
    if (IsBlank(collection.brand_font) || collection.brand_font.size() > 256 || IsBlank(collection.host_name) ||
        collection.host_name.size() > 256 || collection.host_headline.size() > 1024 ||
        collection.default_camera_id.size() > 4096 || collection.default_audio_input_id.size() > 4096)
    {
        return Keyed(CoreErrorCode::InvalidArgument, L"native.467acf1881cf57f0");
    }
    // Pairs each colour with its own default so one loop can check all four; the pointers avoid
    // copying the strings.
    const std::pair<const std::wstring*, const wchar_t*> colours[] = {
        {&collection.brand_primary_color, kDefaultCollectionBrandPrimaryColor},
        {&collection.brand_secondary_color, kDefaultCollectionBrandSecondaryColor},
        {&collection.brand_primary_text_color, kDefaultCollectionBrandPrimaryTextColor},
        {&collection.brand_secondary_text_color, kDefaultCollectionBrandSecondaryTextColor},
    };
    for (const auto& [colour, fallback] : colours)
    {
        // A colour is valid when normalizing returns it unchanged, so the stored text must already
        // be in the normal form.
        if (*colour != NormalizeCollectionBrandColor(*colour, fallback))
        {
            return Plain(CoreErrorCode::InvalidState, L"Core collection brand color is not normalized.", collection.id);
        }
    }
    // Existence is tested before ownership, so an unknown scene gives NotFound, while a scene of
    // another collection gives InvalidState further down.
    if (FindSceneByIdOrName(snapshot, collection.preview_scene_id) == nullptr)
    {
        return Plain(CoreErrorCode::NotFound,
                     L"Core collection preview scene id does not exist in the Core scene graph.",
                     collection.preview_scene_id);
    }
    if (FindSceneByIdOrName(snapshot, collection.program_scene_id) == nullptr)
    {
        return Plain(CoreErrorCode::NotFound,
                     L"Core collection program scene id does not exist in the Core scene graph.",
                     collection.program_scene_id);
    }
    if (collection.instant_replay_maximum_seconds < 1 || collection.instant_replay_maximum_seconds > 600)
    {
        return Plain(CoreErrorCode::InvalidState,
                     L"Core collection Instant Replay duration is outside the supported range.", collection.id);
    }
    if (collection.instant_replay_output_folder.size() > 32767)
    {
        return Plain(CoreErrorCode::InvalidState, L"Core collection Instant Replay output folder is too long.",
                     collection.id);
    }
    if (!SceneBelongsToCollection(snapshot, collection.preview_scene_id, collection.id))
    {
        return Plain(CoreErrorCode::InvalidState, L"Core collection preview scene must belong to the collection.",
                     collection.preview_scene_id);
    }
    if (!SceneBelongsToCollection(snapshot, collection.program_scene_id, collection.id))
    {
        return Plain(CoreErrorCode::InvalidState, L"Core collection program scene must belong to the collection.",
                     collection.program_scene_id);
    }
    // A collection without a layout needs no Replay scenes, so it passes here once its own
    // settings and scene references hold.
    if (!HasLayout(snapshot, collection.id))
    {
        return std::nullopt;
    }
    if (!ReplaySceneCountHolds(snapshot, collection))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.b8cc1b63fadde961", collection.id);
    }
    if (!ReplayChannelSceneHoldsItsSource(snapshot, collection, kReplaySuiteChannelASceneName,
                                          kReplaySuiteChannelASourceName) ||
        !ReplayChannelSceneHoldsItsSource(snapshot, collection, kReplaySuiteChannelBSceneName,
                                          kReplaySuiteChannelBSourceName))
    {
        return Plain(CoreErrorCode::InvalidState,
                     L"Each Replay channel scene must contain its matching native Replay channel source.",
                     collection.id);
    }
    return std::nullopt;
}

} // namespace

RuleOutcome CheckSceneTransformSync(ValidationContext& context)
{
    return Forward(ValidateSceneTransformSync(context.snapshot));
}

// Counts the active collections and remembers the first in the context. The pointer refers into
// the snapshot's vector, so it is usable only while that vector is left unchanged.
RuleOutcome CheckCollectionPresence(ValidationContext& context)
{
    const DomainSnapshot& snapshot = context.snapshot;
    if (snapshot.collections.empty())
    {
        return Plain(CoreErrorCode::InvalidState, L"Core domain requires at least one collection.");
    }
    int active = 0;
    for (const CollectionRecord& collection : snapshot.collections)
    {
        if (collection.is_active)
        {
            // The old count is compared before it is raised, so only the first active collection
            // is stored. With two active, the pointer is set although the step fails.
            if (active++ == 0)
            {
                context.activeCollection = &collection;
            }
        }
    }
    if (active != 1)
    {
        return Plain(CoreErrorCode::InvalidState, L"Core domain requires exactly one active collection.");
    }
    return std::nullopt;
}

// Counts Replay sources by type and, separately, those that fully match channel A or B. The total
// rules out extras: a third Replay source under another name makes it 3 and fails, even with both
// channels present.
RuleOutcome CheckNativeReplaySources(ValidationContext& context)
{
    const DomainSnapshot& snapshot = context.snapshot;
    int channelA = 0;
    int channelB = 0;
    int replay = 0;
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        replay += source.source_type_value == kReplaySourceType ? 1 : 0;
        channelA += IsNativeReplaySource(source, kReplaySuiteChannelASourceName, kReplayChannelASourceFrameId) ? 1 : 0;
        channelB += IsNativeReplaySource(source, kReplaySuiteChannelBSourceName, kReplayChannelBSourceFrameId) ? 1 : 0;
    }
    if (snapshot.source_definitions.empty() || replay != 2 || channelA != 1 || channelB != 1)
    {
        return Plain(CoreErrorCode::InvalidState,
                     L"Darara Didir requires exactly one native source for each Replay channel.");
    }
    return std::nullopt;
}

// Collections are checked in list order, so the earliest faulty one is reported.
RuleOutcome CheckCollections(ValidationContext& context)
{
    for (const CollectionRecord& collection : context.snapshot.collections)
    {
        if (RuleOutcome failure = CheckCollection(context.snapshot, collection))
        {
            return failure;
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core::Validation
