/*
 * Sets up the first collection of an empty workspace with its layout and source groups, and adds
 * layouts to collections that exist. InitializeCollection works under one StateLock and one
 * DomainMutationGuard, which it commits only after ValidateState succeeds. CreateInitialLayout
 * first adapts a layout and then hands it to CreateLayout, which does not adapt but refuses what
 * ValidateLayoutConfiguration rejects. Both setup paths share NormalizeInitialLayoutLocked, which
 * may add a custom preset to state_; a catalog built before that call lacks the new preset, so the
 * later check builds its own.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/workspace/LayoutPresetCatalogForState.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/LayoutConfiguration.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

// The first-run setup of a workspace and the creation of layouts.
namespace Orvex::Native::Core
{
namespace
{

constexpr wchar_t kDefaultCollectionName[] = L"Default";
// The longest default transition duration a setup accepts.
constexpr std::uint32_t kHighestTransitionDurationSeedMs = 60000;
// The side lengths an initial layout may have, both bounds included.
constexpr std::uint32_t kSmallestLayoutSide = 16;
constexpr std::uint32_t kLargestLayoutSide = 16384;
// The frame rate an initial layout falls back to.
constexpr std::uint32_t kFallbackFrameRate = 30;

struct SeedDynamicSourceGroup
{
    const wchar_t* name;
    std::int32_t behavior;
};

// The default group, one that shows all its sources and one that shows one at a time.
constexpr std::array<SeedDynamicSourceGroup, 3> kSeedDynamicSourceGroups = {{
    {kDefaultDynamicSourceGroupName, 0},
    {L"Show All", 2},
    {L"Show One", 1},
}};

// A preset with the scope Any serves layouts as well as one made for layouts alone.
bool IsLayoutPresetScope(PresetScopeKind scope) noexcept
{
    return scope == PresetScopeKind::Any || scope == PresetScopeKind::Layout;
}

bool IsLayoutSide(std::uint32_t side) noexcept
{
    return side >= kSmallestLayoutSide && side <= kLargestLayoutSide;
}

// Appends the three seed groups of a new collection, or nothing when an id cannot be had.
template <typename NewId>
CoreResult SeedDynamicSourceGroups(const std::wstring& collectionId, std::vector<DynamicSourceGroupRecord>& groups,
                                   NewId&& newId)
{
    // The groups are built in a local vector and appended together at the end, so a missing id for
    // the second or third group leaves the target vector as it was.
    std::vector<DynamicSourceGroupRecord> made;
    made.reserve(kSeedDynamicSourceGroups.size());
    for (const SeedDynamicSourceGroup& seed : kSeedDynamicSourceGroups)
    {
        DynamicSourceGroupRecord group;
        group.id = newId(L"dsg");
        if (group.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"native.a4cac841fdef971c");
        }
        group.collection_id = collectionId;
        group.name = seed.name;
        group.behavior = seed.behavior;
        // The count of groups made so far serves as the position, which gives the orders 0, 1 and
        // 2 in the sequence of the seed table.
        group.display_order = static_cast<std::int64_t>(made.size());
        made.push_back(std::move(group));
    }
    groups.insert(groups.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    return CoreOk();
}

} // namespace

// Makes size, type, frame rate and video preset of a layout agree. The caller must hold the
// StateLock, since this reads state_ and may append to its custom presets. A named preset of the
// right size wins, then a catalog preset of that size at 30 fps, then a newly made one.
CoreResult WorkspaceSession::NormalizeInitialLayoutLocked(LayoutRecord& layout)
{
    if (!IsLayoutSide(layout.width) || !IsLayoutSide(layout.height))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.3e824d882d94e47c");
    }
    // The type is derived from the size, so whatever layout type the caller filled in is
    // overwritten.
    const LayoutType layoutType = InferLayoutType(layout.width, layout.height);
    layout.layout_type = static_cast<std::int32_t>(layoutType);
    const std::vector<LayoutPresetOptionRecord> catalog = BuildLayoutPresetCatalogForState(state_);
    const auto fitsLayout = [&](const LayoutPresetOptionRecord& option)
    {
        return option.kind == LayoutPresetOptionKind::VideoPreset && IsLayoutPresetScope(option.scope) &&
               option.width == layout.width && option.height == layout.height;
    };
    const LayoutPresetOptionRecord* chosen =
        FindLayoutPresetOption(catalog, LayoutPresetOptionKind::VideoPreset, layout.video_preset_id);
    // The named preset counts only if its size is exactly that of the layout. A 1280 x 720 layout
    // that names a 1920 x 1080 preset loses that choice and goes on to the fallback.
    if (chosen != nullptr && fitsLayout(*chosen))
    {
        // The rate comes from the preset and not from the caller: a preset at 60 gives 60 over 1.
        layout.frame_rate_num = static_cast<std::int32_t>(chosen->frameRate);
        layout.frame_rate_den = 1;
        return CoreOk();
    }
    layout.frame_rate_num = static_cast<std::int32_t>(kFallbackFrameRate);
    layout.frame_rate_den = 1;
    // Size and rate must both match. If the catalog has 1000 x 500 only at 60 fps, the search
    // finds nothing, and a preset named "Custom 1000 x 500" with the details "1000 x 500 at 30
    // fps" is made below.
    const auto fallback = std::find_if(catalog.begin(), catalog.end(),
                                       [&](const LayoutPresetOptionRecord& option)
                                       { return fitsLayout(option) && option.frameRate == kFallbackFrameRate; });
    if (fallback != catalog.end())
    {
        layout.video_preset_id = fallback->id;
        return CoreOk();
    }
    // No preset of that size: one of the user's own, at the fallback rate. An empty id is
    // refused by the layout check that follows every normalization.
    const std::wstring size = std::to_wstring(layout.width) + L" x " + std::to_wstring(layout.height);
    CustomLayoutPresetRecord preset;
    preset.kind = static_cast<std::int32_t>(LayoutPresetOptionKind::VideoPreset);
    preset.id = NewDomainId(L"video");
    preset.name = L"Custom " + size;
    preset.details = size + L" at " + std::to_wstring(kFallbackFrameRate) + L" fps";
    preset.layout_type = static_cast<std::int32_t>(layoutType);
    preset.width = static_cast<std::int32_t>(layout.width);
    preset.height = static_cast<std::int32_t>(layout.height);
    preset.frame_rate = static_cast<std::int32_t>(kFallbackFrameRate);
    // The id has to be copied into the layout before the preset is moved into state_, because the
    // move may leave preset.id empty.
    layout.video_preset_id = preset.id;
    state_.custom_layout_presets.push_back(std::move(preset));
    return CoreOk();
}

CoreResult WorkspaceSession::InitializeCollection(const CollectionRecord& collection, const LayoutRecord& layout,
                                                  std::uint32_t transitionDurationSeedMs)
{
    const StateLock lock(*this);
    if (transitionDurationSeedMs > kHighestTransitionDurationSeedMs)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"collection.transition.invalidDuration");
    }
    // Setup is for a workspace without collections; one that already holds a collection is refused
    // before the guard is created.
    if (!state_.collections.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.bc8bb0d8329569f9");
    }
    // From here on every early return leaves the guard uncommitted. That matters because presets,
    // groups, the collection and the layout are written to state_ one after another.
    DomainMutationGuard guard(state_);

    CollectionRecord created = collection;
    // The view is taken from the parameter and not from the copy, so assigning created.name does
    // not overwrite the text being read. "  Studio " becomes "Studio", and a name of blanks only
    // becomes "Default".
    const std::wstring_view name = TrimWhitespaceView(collection.name);
    created.name = name.empty() ? std::wstring(kDefaultCollectionName) : std::wstring(name);
    // Zero keeps the seed that the passed record already carries.
    if (transitionDurationSeedMs != 0)
    {
        created.transition_duration_seed_ms = transitionDurationSeedMs;
    }
    // The id and the active flag of the passed record are replaced. The id is needed before the
    // record is stored, because the layout and the seed groups refer to it.
    created.id = NewDomainId(L"col");
    created.is_active = true;

    LayoutRecord initial = layout;
    if (CoreResult result = NormalizeInitialLayoutLocked(initial); result.Failed())
    {
        return result;
    }
    initial.id = NewDomainId(L"lay");
    initial.collection_id = created.id;
    initial.is_active = true;
    if (created.id.empty() || initial.id.empty())
    {
        return Localization::Failure(CoreErrorCode::InternalError, L"native.ef622d2e6e0640a8");
    }
    // The normalized layout must still name presets that exist and match its size, as
    // every created layout must; the seed state would not repair it.
    if (CoreResult result = ValidateLayoutConfiguration(initial, BuildLayoutPresetCatalogForState(state_));
        result.Failed())
    {
        return result;
    }
    if (CoreResult result = SeedDynamicSourceGroups(created.id, state_.dynamic_source_groups,
                                                    [this](const wchar_t* prefix) { return NewDomainId(prefix); });
        result.Failed())
    {
        return result;
    }
    // Both records are moved from here, so created and initial must not be read after these two
    // lines.
    state_.collections.push_back(std::move(created));
    state_.layouts.push_back(std::move(initial));

    // Seeding runs after the collection and layout are in state_, and validation comes last so
    // that it also covers what seeding added.
    CoreResult result = EnsureSeedState();
    if (result.Succeeded())
    {
        result = ValidateState();
    }
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

// The layout is taken by value because normalization rewrites it. The inner block ends the lock
// before CreateLayout starts its own edit, and CreateLayout then checks the adapted layout against
// a catalog that includes any preset just added.
CoreResult WorkspaceSession::CreateInitialLayout(std::wstring_view collectionId, LayoutRecord layout,
                                                 LayoutRecord& createdLayout)
{
    {
        const StateLock lock(*this);
        if (CoreResult result = NormalizeInitialLayoutLocked(layout); result.Failed())
        {
            return result;
        }
    }
    return CreateLayout(collectionId, layout, createdLayout);
}

CoreResult WorkspaceSession::CreateLayout(std::wstring_view collectionId, const LayoutRecord& layout,
                                          LayoutRecord& createdLayout)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            if (CoreResult result = RequireNonEmpty(layout.name, L"layout.name"); result.Failed())
            {
                return result;
            }
            if (CoreResult result = ValidateLayoutConfiguration(layout, BuildLayoutPresetCatalogForState(state_));
                result.Failed())
            {
                return result;
            }
            if (!CollectionExists(state_, collectionId))
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core layout collection was not found.",
                                   std::wstring(collectionId));
            }
            // The record is built field by field, so the caller's id, collection and active flag
            // are ignored. A member added to LayoutRecord has to be copied here as well, or new
            // layouts get its default.
            LayoutRecord created;
            static_cast<DirectRenderSettings&>(created) = static_cast<const DirectRenderSettings&>(layout);
            created.id = NewDomainId(L"lay");
            created.collection_id = std::wstring(collectionId);
            created.name = layout.name;
            created.layout_type = layout.layout_type;
            created.width = layout.width;
            created.height = layout.height;
            created.frame_rate_num = layout.frame_rate_num;
            created.frame_rate_den = layout.frame_rate_den;
            created.video_preset_id = layout.video_preset_id;
            created.audio_preset_id = layout.audio_preset_id;
            created.codec_profile_id = layout.codec_profile_id;
            created.video_color_profile_id = layout.video_color_profile_id;
            created.resize_policy_id = layout.resize_policy_id;
            created.is_active = false;
            const std::wstring layoutId = created.id;
            state_.layouts.push_back(created);

            // The ids are collected first so that the second loop holds no iterator or reference
            // into state_.scene_items while it calls a function that works on the session.
            std::vector<std::wstring> items;
            for (const SceneItemRecord& item : state_.scene_items)
            {
                if (SceneBelongsToCollection(state_, item.scene_id, collectionId))
                {
                    items.push_back(item.id);
                }
            }
            for (const std::wstring& itemId : items)
            {
                if (CoreResult result = EnsureSceneItemLayoutStateForLayout(layoutId, itemId); result.Failed())
                {
                    return result;
                }
            }
            if (CoreResult result = EnsureSeedState(); result.Failed())
            {
                return result;
            }
            CoreResult result = ValidateState();
            if (result.Succeeded())
            {
                // The output is written only on success; after a failure the caller's record is
                // unchanged. It receives the record as built above, not one read back from state_.
                createdLayout = std::move(created);
            }
            return result;
        });
}

} // namespace Orvex::Native::Core
