/*
 * Supplies the records and rules that a collection starts out with: source groups, scene
 * transitions, spotlight settings, brand colours and the choice of the active layout. The
 * functions keep no session state and work on the records, vectors or snapshot passed in. Ids come
 * from the random source the caller hands over, except in the short CreateDefaultSceneTransition
 * overload, which uses the secure one. Spotlight defaults are looked up in the snapshot, so a
 * collection's transitions have to be stored there first.
 */
#include "runtime/core/workspace/CollectionDefaults.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace Orvex::Native::Core
{
namespace
{

// One row of the group table below; the position of a row decides the display order of the group
// made from it.
struct SeedDynamicSourceGroup
{
    const wchar_t* name;
    std::int32_t behavior;
};

// The default group, one that shows all its sources and one that shows one at a time.
constexpr std::array<SeedDynamicSourceGroup, 3> kSeedDynamicSourceGroups = {{
    {kDefaultDynamicSourceGroupName, kDynamicSourceGroupBehaviorDefault},
    {L"Show All", kDynamicSourceGroupBehaviorShowAll},
    {L"Show One", kDynamicSourceGroupBehaviorShowOne},
}};

} // namespace

// Fills gaps only. A spotlight transition that the scene can still resolve is kept, and so is a
// duration other than zero: with `durationMs` 300, a stored 0 becomes 300 and a stored 450 stays.
void ApplySceneSpotlightDefaults(const DomainSnapshot& snapshot, SceneRecord& scene, std::uint32_t durationMs)
{
    if (scene.spotlight_transition.empty() || !HasSceneTransition(snapshot, scene, scene.spotlight_transition))
    {
        // When the collection has no default spotlight transition the scene keeps the value it
        // had, even one that did not resolve.
        if (const SavedSceneTransitionRecord* spotlight =
                FindDefaultSceneSpotlightTransition(snapshot, scene.collection_id))
        {
            scene.spotlight_transition = spotlight->id;
        }
    }
    if (scene.spotlight_transition_duration_ms == 0)
    {
        scene.spotlight_transition_duration_ms = durationMs;
    }
}

SavedSceneTransitionRecord CreateDefaultSceneTransition(const std::wstring& collectionId,
                                                        const SeedSceneTransitionDefinition& definition)
{
    return CreateDefaultSceneTransition(collectionId, definition, SecureDomainIdRandomSource());
}

SavedSceneTransitionRecord CreateDefaultSceneTransition(const std::wstring& collectionId,
                                                        const SeedSceneTransitionDefinition& definition,
                                                        DomainIdRandomSource& random)
{
    SavedSceneTransitionRecord transition;
    // The definition's id goes in where the group seeding passes its fixed prefix, so collections
    // seeded from the same definition depend on `random` for different ids.
    transition.id = GenerateDomainId(definition.id.c_str(), random);
    transition.collection_id = collectionId;
    transition.name = definition.name;
    transition.is_active = true;
    transition.is_default = definition.isDefault;
    transition.is_quick_transition = definition.isQuickTransition;
    transition.transition_kind = TransitionKindValue(definition.kind);
    transition.easing = static_cast<std::int32_t>(definition.easing);
    transition.shader.shader_preset = static_cast<std::int32_t>(definition.shaderPreset);
    transition.luma_wipe_name = definition.lumaWipeName;
    // A cut takes no time and the other kinds get 300 ms. The quick duration repeats that value
    // for quick transitions only: a quick fade gets 300 and 300, a quick cut 0 and 0, and a fade
    // that is not quick 300 and 0.
    transition.duration_ms = definition.kind == SceneTransitionKind::Cut ? 0 : 300;
    transition.quick_duration_ms = definition.isQuickTransition ? transition.duration_ms : 0;
    return transition;
}

// Adds all the groups or none. They are built in a separate vector, so a failed id halfway through
// leaves `groups` as it was.
CoreResult SeedDynamicSourceGroups(const std::wstring& collectionId, std::vector<DynamicSourceGroupRecord>& groups,
                                   DomainIdRandomSource& random)
{
    std::vector<DynamicSourceGroupRecord> made;
    made.reserve(kSeedDynamicSourceGroups.size());
    for (const SeedDynamicSourceGroup& seed : kSeedDynamicSourceGroups)
    {
        DynamicSourceGroupRecord group;
        group.id = GenerateDomainId(L"dsg", random);
        if (group.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"native.a4cac841fdef971c");
        }
        group.collection_id = collectionId;
        group.name = seed.name;
        group.behavior = seed.behavior;
        // The number of groups made so far, giving 0, 1, 2. Groups of other collections already in
        // `groups` do not shift it.
        group.display_order = static_cast<std::int64_t>(made.size());
        made.push_back(std::move(group));
    }
    groups.insert(groups.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    return CoreOk();
}

// The catalog is built on the first call and shared by later ones. The reference stays good until
// the program ends, so callers may loop over it without a copy.
const std::vector<SeedSceneTransitionDefinition>& DefaultSceneTransitions()
{
    static const std::vector<SeedSceneTransitionDefinition> catalog = BuildSeedSceneTransitionCatalog();
    return catalog;
}

// The pro level allows any combination of options. The normal level passes only with floating UI
// and glass blur both off, and a level that is neither of the two is refused.
bool IsAllowedCollectionFunctionality(const CollectionProfileRecord& profile) noexcept
{
    const std::int32_t level = profile.functionality_level;
    if (level == kProFunctionalityLevel)
    {
        return true;
    }
    return level == kNormalFunctionalityLevel && !profile.use_floating_ui && !profile.use_glass_blur;
}

void AssignCollectionBrandColors(CollectionRecord& collection, std::wstring_view primary, std::wstring_view secondary,
                                 std::wstring_view primaryText, std::wstring_view secondaryText)
{
    // Each colour is normalised before it is stored, so views of the stored colours work.
    collection.brand_primary_color = NormalizeCollectionBrandColor(primary, kDefaultCollectionBrandPrimaryColor);
    collection.brand_secondary_color = NormalizeCollectionBrandColor(secondary, kDefaultCollectionBrandSecondaryColor);
    collection.brand_primary_text_color =
        NormalizeCollectionBrandColor(primaryText, kDefaultCollectionBrandPrimaryTextColor);
    collection.brand_secondary_text_color =
        NormalizeCollectionBrandColor(secondaryText, kDefaultCollectionBrandSecondaryTextColor);
}

// Makes the collection's first layout active, where first means the earliest in the vector.
// Returns false and changes nothing when the collection has no layout, so the active collection
// and layout stay as they were.
bool ActivateCollectionWithFirstLayout(DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    const auto first = std::find_if(snapshot.layouts.begin(), snapshot.layouts.end(),
                                    [&](const LayoutRecord& layout) { return layout.collection_id == collectionId; });
    if (first == snapshot.layouts.end())
    {
        return false;
    }
    for (CollectionRecord& collection : snapshot.collections)
    {
        collection.is_active = collection.id == collectionId;
    }
    // Runs over the layouts of all collections, so that one layout is active in the whole
    // snapshot. Comparing iterators and not ids marks exactly the one found above.
    for (auto layout = snapshot.layouts.begin(); layout != snapshot.layouts.end(); ++layout)
    {
        layout->is_active = layout == first;
    }
    return true;
}

} // namespace Orvex::Native::Core
